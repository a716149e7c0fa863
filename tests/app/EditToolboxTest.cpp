// The editor's toolbox panel, headless: the list's rows (recent section,
// filter ranking, selection over headers, scrolling), marks and the menu's
// marked list, the kinds it offers, a cut row shown whole in a tip on
// hover, entries used by Enter, a double click,
// the window's menu, a quick insert and a drag into the schematic window
// (one edit each; the entry first in the recent list, recent.dat rewritten
// and read back by the next frame), a drag let go outside, and the records
// sent for modules handed to the panel.
#include "app/EditFrame.h"
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "app/ToolboxHost.h"
#include "app/ToolboxKinds.h"
#include "app/ToolboxList.h"
#include "catalogue/KindHint.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "editor/actions/UndoStack.h"
#include "platform/file/PosixPath.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"

#include "core/ModuleTestSupport.h"

#include "support/AppTestSupport.h"
#include "support/CaseNames.h"
#include "support/ComponentKinds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace
{
// ---- The list over a host of named entries

class CNamed : public CStoredModule
{
public:
    // A name is all the list tests need from a module: it is what the rows show and what the
    // filter matches.
    explicit CNamed(const char* name) : m_name(name) {}
    // Null will do here, since these tests record uses and marks but place nothing in a schematic.
    CInstCustom* CreateInstance(CInstCustom*, int, int, float) override { return nullptr; }
    CString GetName() const override { return m_name; }

private:
    CString m_name;
};

// Fixture for the list without a window: a host in a temporary folder holds six named entries. The
// tests address them by index, so Entry(0) is Add, Entry(2) Delay, Entry(4) Saw and Entry(5) Sine;
// a change to the names shifts the expected rows too.
class ToolboxListTest : public ::testing::Test
{
protected:
    ToolboxListTest()
    {
        // The names are in alphabetical order and picked so that "add" meets an exact name, a name
        // starting with it and a name holding it further in.
        for (const char* name : { "Add", "Adder Bank", "Delay", "Mono Add", "Saw", "Sine" })
            m_named.push_back(std::make_unique<CNamed>(name));
        // The items hold plain pointers to the modules; m_named owns them and must not lose any
        // while a test uses the host.
        std::vector<ToolboxItem> entries;
        for (const auto& pNamed : m_named)
            entries.push_back(ToolboxItem { nullptr, pNamed.get(), nullptr });
        m_host.SetEntries(entries);
        // The settings object is shared by the whole process, so the destructor puts the length
        // back for the tests that follow.
        m_savedLength = CAppSettings::Instance().m_recentToolboxItemsSize;
    }
    ~ToolboxListTest() override { CAppSettings::Instance().m_recentToolboxItemsSize = m_savedLength; }

    const ToolboxItem& Entry(size_t i) const { return m_host.GetEntries()[i]; }
    // Turns the rows into strings that compare in one step. A header has a negative entry index
    // and gets "# " in front, so it can't be mistaken for an entry with the same text.
    std::vector<std::string> Texts(const CToolboxList& list) const
    {
        std::vector<std::string> texts;
        for (const CToolboxList::Row& row : list.GetRows())
            texts.push_back((row.entry < 0 ? "# " : "") + row.text.Std());
        return texts;
    }

    // Must stand before m_host, whose initializer asks this folder for its path.
    CAppTempFolder m_folder;
    CToolboxHost m_host { m_folder.SystemPath("") };
    std::vector<std::unique_ptr<CNamed>> m_named;
    int32_t m_savedLength = 20;
};

struct FilterCase
{
    const char* name;
    const char* filter;
    std::vector<std::string> rows;
};
// GoogleTest finds this by its name and argument types and then reports a failing row by its name.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolboxFilterTest : public ToolboxListTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(ToolboxFilterTest, NarrowsTheListExactNamesFirstThenStartsThenTheRest)
{
    CToolboxList list(m_host);
    list.SetFilter(GetParam().filter);
    EXPECT_EQ(GetParam().rows, Texts(list));
    // With an empty filter row 0 is a header, which can't be selected, and with no match there is
    // no row at all; so the selection is checked just for a filter that found something.
    if (!GetParam().rows.empty() && *GetParam().filter != '\0')
    {
        EXPECT_EQ(0, list.GetSelected()) << "Enter takes the best match";
    }
}

// For "a" the two names that start with it come first, then Delay, Mono Add and Saw, which hold it
// further in; within each group the list's order stays. Filtered results carry no header row.
INSTANTIATE_TEST_SUITE_P(
    Filters, ToolboxFilterTest,
    ::testing::Values(
        FilterCase { "Empty", "", { "# All Components", "Add", "Adder Bank", "Delay", "Mono Add", "Saw", "Sine" } },
        FilterCase { "ExactThenStartThenInside", "add", { "Add", "Adder Bank", "Mono Add" } },
        FilterCase { "AnyCase", "SI", { "Sine" } },
        FilterCase { "StartsBeforeInsideEachInListOrder", "a", { "Add", "Adder Bank", "Delay", "Mono Add", "Saw" } },
        FilterCase { "NoMatch", "xyz", {} }),
    RowName());

TEST_F(ToolboxListTest, RecentEntriesComeFirstInTheirOwnSectionWhileNoFilterIsSet)
{
    CAppSettings::Instance().m_recentToolboxItemsSize = 20;
    CToolboxList list(m_host);
    // The list already exists when these uses happen, so it needs the Rebuild below to show them.
    // Saw is used first and Delay second, and the latest use leads the section.
    m_host.UseItems({ Entry(4) });
    m_host.UseItems({ Entry(2) });
    list.Rebuild();
    // A recent entry is shown twice: Delay and Saw keep their places in the full section as well.
    EXPECT_EQ((std::vector<std::string> { "# Recently Used", "Delay", "Saw", "# All Components", "Add", "Adder Bank",
                                          "Delay", "Mono Add", "Saw", "Sine" }),
              Texts(list));
    // Saw is recent and matches, yet appears once, because a filter drops the recent section
    // instead of searching it too.
    list.SetFilter("s");
    EXPECT_EQ((std::vector<std::string> { "Saw", "Sine" }), Texts(list)) << "no recent section";
    list.SetFilter("");
    EXPECT_EQ("# Recently Used", Texts(list).front());
}

TEST_F(ToolboxListTest, SelectionSkipsHeadersAndStaysOnItsEntryWhenTheListChanges)
{
    CAppSettings::Instance().m_recentToolboxItemsSize = 20;
    // With Sine recent the rows are: 0 header, 1 Sine, 2 header, 3 Add, 4 Adder Bank, 5 Delay, 6
    // Mono Add, 7 Saw, 8 Sine.
    m_host.UseItems({ Entry(5) });
    CToolboxList list(m_host);
    list.Select(0);
    EXPECT_EQ(-1, list.GetSelected()) << "a header is not selected";
    // From no selection at all, one step down passes the header in row 0 and lands on row 1.
    list.MoveSelection(1);
    EXPECT_EQ(1, list.GetSelected()) << "the first entry";
    list.MoveSelection(1);
    EXPECT_EQ(3, list.GetSelected()) << "over the second header";
    // Compared by address: the row must lead to the host's own entry, not to an equal copy.
    EXPECT_EQ(&Entry(0), list.GetEntryOfRow(3));
    // A step past either end stops at the outermost entry. Going up that is row 1, since row 0 is
    // a header.
    list.MoveSelection(-10);
    EXPECT_EQ(1, list.GetSelected()) << "stays on the first entry";
    list.MoveSelection(100);
    EXPECT_EQ(8, list.GetSelected()) << "stays on the last";
    // A use puts Add into the recent section: Sine stays selected below.
    m_host.UseItems({ Entry(0) });
    // Now Add is row 1, the recent Sine row 2, the second header row 3 and Add again row 4, so the
    // lower Sine moves from 8 to 9. Keeping the row number would select Saw, and looking for the
    // first Sine would jump up to row 2.
    list.Rebuild();
    EXPECT_EQ(&Entry(5), list.GetEntryOfRow(list.GetSelected()));
    EXPECT_EQ(9, list.GetSelected());
}

TEST_F(ToolboxListTest, RowsLieAtFixedPlacesAndScrollWithinTheirHeight)
{
    CToolboxList list(m_host);
    // Nothing is recent, so there are seven rows, one header and six entries. Three of them fit,
    // which leaves four row heights to scroll.
    list.SetViewHeight(3 * CToolboxList::kRowHeight);
    EXPECT_TRUE(list.NeedsScrollBar());
    EXPECT_EQ(4 * CToolboxList::kRowHeight, list.GetMaxScroll());
    EXPECT_EQ(CToolboxList::kListTop + 2 * CToolboxList::kRowHeight, list.RowTop(2));
    EXPECT_EQ(-1, list.RowAt(CToolboxList::kListTop - 1));
    // Three pixels into the second row still belong to row 1.
    EXPECT_EQ(1, list.RowAt(CToolboxList::kListTop + CToolboxList::kRowHeight + 3));
    list.ScrollTo(1000);
    EXPECT_EQ(list.GetMaxScroll(), list.GetScroll());
    // Scrolled down by four rows, the top of the view shows row 4: hits are counted with the
    // scroll included.
    EXPECT_EQ(4, list.RowAt(CToolboxList::kListTop));
    list.ScrollTo(-5);
    EXPECT_EQ(0, list.GetScroll());
    list.Select(6);
    // Row 6 ends at seven row heights; less the three in view, that is a scroll of four, the least
    // that shows it whole.
    list.EnsureVisible(6);
    EXPECT_EQ(4 * CToolboxList::kRowHeight, list.GetScroll()) << "the last row at the bottom";
    int top = 0;
    int height = 0;
    // The bar is 70 pixels long and the list is scrolled to its end, so the thumb's lower edge
    // must meet the bar's end exactly.
    list.GetThumb(70, &top, &height);
    EXPECT_EQ(70, top + height) << "the thumb at the end of the bar";
    // At this scroll the point would fall on row 7, one past the last row, so it hits nothing.
    EXPECT_EQ(-1, list.RowAt(CToolboxList::kListTop + 3 * CToolboxList::kRowHeight)) << "below the last row";
    // Once all seven rows fit, the old scroll of four rows has to go back to 0, or the list would
    // stay shifted with no bar to bring it back.
    list.SetViewHeight(20 * CToolboxList::kRowHeight);
    EXPECT_FALSE(list.NeedsScrollBar());
    EXPECT_EQ(0, list.GetScroll());
}

TEST_F(ToolboxListTest, MarksFlipPerEntryAndFeedTheMarkedList)
{
    CToolboxList list(m_host);
    list.ToggleMark(0);     // the header
    EXPECT_TRUE(m_host.GetMarkedItems().empty());
    // Row 5 is Saw and row 3 is Delay. They are marked in reverse on purpose, to show that the
    // marked list follows the entries' order and not the order of marking.
    list.ToggleMark(5);
    list.ToggleMark(3);
    ASSERT_EQ(2u, m_host.GetMarkedItems().size());
    EXPECT_EQ(CString("Delay"), m_host.GetMarkedItems()[0].GetName()) << "in the list's order";
    EXPECT_EQ(CString("Saw"), m_host.GetMarkedItems()[1].GetName());
    // A second toggle of the same row takes its mark off and leaves the other one alone.
    list.ToggleMark(5);
    ASSERT_EQ(1u, m_host.GetMarkedItems().size());
    EXPECT_EQ(CString("Delay"), m_host.GetMarkedItems()[0].GetName());
}

// ---- The panel in a headless edit frame

std::string FileBytes(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // string, which then fails the comparison with the expected bytes.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// recent.dat for template entries: version 131, per entry its index, kind
// 1 and the type id, then the end mark.
std::string RecentBytes(const std::vector<std::pair<int, int>>& entries)
{
    // The length is given because the second byte is zero: without it the string would end after
    // the first. The two bytes are 131 with the low byte first.
    std::string out("\x83\x00", 2);
    // Appends four bytes, the lowest first: 17 becomes 11 00 00 00 in hex. The cast to unsigned
    // makes the shifts well defined for -1, which becomes four FF bytes.
    const auto put = [&out](int32_t value) {
        for (int i = 0; i < 4; i++)
            out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
    };
    for (const auto& [index, typeId] : entries)
    {
        // The entries follow one another with no count before them, twelve bytes each. A file with
        // one entry has 2 + 12 + 4 = 18 bytes.
        put(index);
        put(1);
        put(typeId);
    }
    // The end mark stands where the next entry's index would be; no index is negative, so the two
    // can't be confused.
    put(-1);
    return out;
}

class CRecordOwner : public CWnd
{
public:
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override
    {
        // The cast is unchecked, so this window may be made the owner of a toolbox panel but not
        // of controls that send other records.
        auto& r = static_cast<CToolboxNotifyRecord&>(record);
        notices.push_back(std::to_string(wParam) + ":" + std::to_string(r.action) + ":" +
                          (r.module.IsEmpty() ? std::string("-") : r.module.GetCaption().Std()));
        return 0;
    }
    std::vector<std::string> notices;
};

// Fixture for the panel inside a whole edit frame without a screen. Mouse and key events go to the
// panel or its filter box, and the results are read from the top module, the undo stack and
// recent.dat. The file lies in the application's data folder, which the tests share, so each test
// removes it before and after.
class EditToolboxTest : public ::testing::Test
{
protected:
    // Runs once for the suite, before the first frame: the symbols and the kinds are kept for the
    // whole process and needn't be built again per test.
    static void SetUpTestSuite()
    {
        InitUserInterface(false);
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }
    void SetUp() override
    {
        m_savedMode = IsApplicationMode();
        SetApplicationMode(false);
        m_savedLength = CAppSettings::Instance().m_recentToolboxItemsSize;
        CAppSettings::Instance().m_recentToolboxItemsSize = 20;
        // A short-lived host is made just to ask where the file lies, so the test doesn't have to
        // spell out the path itself.
        m_recentPath = MapToPosixPath(CToolboxHost(GetAppDataFolder()).GetRecentPath());
        // Must come before Open, since a new frame reads the file and would start with entries
        // left from an earlier run. Removing a file that isn't there is no error.
        std::filesystem::remove(m_recentPath);
        Open();
    }
    void TearDown() override
    {
        // The frame goes first, while the settings and mode it was opened under still hold and
        // before its file is removed.
        m_editing.reset();
        std::filesystem::remove(m_recentPath);
        CAppSettings::Instance().m_recentToolboxItemsSize = m_savedLength;
        SetApplicationMode(m_savedMode);
        // A loaded document names the About box after its title.
        SetAboutText("");
        SetAboutTitle("About This Application");
    }

    // The frame keeps working on the document, so the document is declared first: members are
    // destroyed in reverse order and the frame goes before it.
    struct CEditing
    {
        CEXEDoc doc;
        CEditFrame frame { doc };
    };
    void Open()
    {
        // The old frame must be gone before the new one is built; the assignment below alone would
        // have both alive at once for a moment.
        m_editing.reset();
        m_editing = std::make_unique<CEditing>();
        CString error;
        ASSERT_TRUE(m_editing->doc.OpenForEdit(m_folder / "new.kvb", &error)) << error.Std();
        ASSERT_TRUE(m_editing->frame.Create(WindowBackend::Headless));
    }
    CEditToolbox& Panel() { return m_editing->frame.GetToolbox(); }
    CToolboxHost& Host() { return m_editing->frame.GetToolboxHost(); }
    CSchematicWnd& Wnd() { return m_editing->frame.GetSchematicWnd(); }
    const std::string& RecentPath() const { return m_recentPath; }
    // Asked for anew on each call, because Open replaces the document and a kept pointer would
    // dangle.
    CModuleContents* Top() { return m_editing->doc.GetTopModule()->GetContents(); }
    // Counts the actions that can be undone, so a test can tell one combined edit from several.
    size_t Edits() { return Wnd().CanUndo() ? Wnd().GetUndoStack().GetDoneActions().size() : 0; }
    // The entry's index in the host's list, found by kind.
    int IndexOfKind(int typeId)
    {
        // Gives -1 for a kind the toolbox doesn't offer, which one test relies on. Check the
        // result before using it as an index.
        const std::vector<ToolboxItem>& entries = Host().GetEntries();
        for (size_t i = 0; i < entries.size(); i++)
            if (entries[i].GetTypeId() == typeId)
                return static_cast<int>(i);
        return -1;
    }
    // The filter set to the kind's title: its entry is row 0.
    CPoint FilterTo(int typeId)
    {
        // A full title is an exact match and ranks first. Titles can be shared, as by the four
        // Adds, so the next line checks that the wanted kind leads among its namesakes.
        Panel().GetFilterEdit().SetText(GetSymbolByKind(typeId)->m_title);
        EXPECT_EQ(IndexOfKind(typeId), Panel().GetList().GetRows().front().entry);
        // The middle of row 0 in the panel's client coordinates, ready for a click or the start of
        // a drag.
        return CPoint(40, CToolboxList::kListTop + CToolboxList::kRowHeight / 2);
    }
    std::string TopRecentName() { return Host().GetRecentItems().empty() ? "" : Host().GetRecentItems()[0].GetName().Std(); }

    CAppTempFolder m_folder;
    CMessageRecorder m_messages;
    std::unique_ptr<CEditing> m_editing;
    std::string m_recentPath;
    bool m_savedMode = false;
    int32_t m_savedLength = 20;
};

TEST_F(EditToolboxTest, OffersTheInsertableKindsByNameAndNotTheOnesKeptOutOfTheToolbox)
{
    const std::vector<ToolboxItem>& entries = Host().GetEntries();
    ASSERT_GT(entries.size(), 100u);
    EXPECT_GE(IndexOfKind(ComponentKinds::kAddKind), 0);
    EXPECT_GE(IndexOfKind(17), 0);
    EXPECT_EQ(-1, IndexOfKind(ComponentKinds::kMidiToPolyKind)) << "tagged notool";
    // Neighbours are compared without regard to case, and equal names are allowed, since several
    // kinds share a title.
    for (size_t i = 1; i < entries.size(); i++)
        EXPECT_LE(entries[i - 1].GetName().CompareNoCase(entries[i].GetName().GetString()), 0) << i;
    for (const ToolboxItem& entry : entries)
    {
        EXPECT_TRUE(IsToolboxKind(entry.pSymbol));
        // Fatal, because the next line follows this pointer.
        ASSERT_NE(nullptr, entry.pInst) << "a template names the kind in recent.dat";
        EXPECT_EQ(entry.pSymbol, entry.pInst->GetSymbol());
    }
}

TEST_F(EditToolboxTest, SameNamedEntriesShowWhatTellsThemApartBesideTheUnchangedName)
{
    // Over the whole catalogue: a name no other entry has shows its kind's
    // hint beside it, or nothing; same-named entries show pairwise
    // different details.
    const std::vector<ToolboxItem>& entries = Host().GetEntries();
    std::map<std::string, std::set<std::string>> detailsByName;
    std::map<std::string, int> named;
    std::map<std::string, std::string> hints;
    CToolboxList& list = Panel().GetList();
    for (const CToolboxList::Row& row : list.GetRows())
    {
        // Recent rows repeat entries from the full section and would be counted twice.
        if (row.entry < 0 || row.recent)
            continue;
        named[row.text.Std()]++;
        // A set drops repeats, so its size reaches the count of rows below just when no two
        // same-named rows show the same detail.
        detailsByName[row.text.Std()].insert(row.detail.Std());
        const char* pHint = FindKindHint(entries[static_cast<size_t>(row.entry)].GetTypeId());
        hints[row.text.Std()] = pHint ? pHint : "";
        EXPECT_EQ(entries[static_cast<size_t>(row.entry)].GetName(), row.text) << "the name stays the title";
    }
    for (const auto& [name, count] : named)
    {
        if (count == 1)
        {
            EXPECT_EQ(std::set<std::string> { hints[name] }, detailsByName[name]) << name;
            continue;
        }
        EXPECT_EQ(static_cast<size_t>(count), detailsByName[name].size()) << name << ": all told apart";
        EXPECT_EQ(0u, detailsByName[name].count("")) << name << ": each with a detail";
    }

    // What the rows say: the four Adds by their connectors; a module's
    // input and output by the side their connector is on; two kinds with
    // the same connectors by type id.
    struct Case
    {
        const char* filter;
        std::vector<std::string> details;
    };
    // The details are expected in list order. A number before a type stands for that many
    // connectors, as in "2 Stream"; "#528" and "#608" appear because the text after them is the
    // same in both rows.
    for (const Case& c : { Case { "Add", { "2 Stream -> Stream", "2 Template -> Template", "FloatArray,Float -> FloatArray",
                                           "2 PolyInt -> PolyInt" } },
                           Case { "Area", { "-> Area", "Area ->", "View -> Area" } },
                           Case { "Read", { "MemStereo,Poly -> 2 Poly", "MemMono,Poly -> Poly", "MemArray,2 Stream -> Stream",
                                            "Mem,Stream -> 2 Stream", "MemArray,2 Stream -> 2 Stream",
                                            "#528 2 Stream,Mem,StreamBoolean -> Stream",
                                            "#608 2 Stream,Mem,StreamBoolean -> Stream" } } })
    {
        Panel().GetFilterEdit().SetText(c.filter);
        std::vector<std::string> shown;
        // The filter also lets through names that merely contain the word, so rows with other
        // names are skipped.
        for (const CToolboxList::Row& row : list.GetRows())
            if (row.text == c.filter)
                shown.push_back(row.detail.Std());
        EXPECT_EQ(c.details, shown) << c.filter;
    }
}

// The three entries whose titles start "VST" name three different things:
// each row says which beside its name.
TEST_F(EditToolboxTest, TheVstEntriesEachSayWhatTheyAre)
{
    const std::map<std::string, std::string> expected { { "VST", "plug-in export defaults" },
                                                         { "VST Plugin", "hosts a plug-in" },
                                                         { "VSTparam", "a plug-in's parameter" } };
    Panel().GetFilterEdit().SetText("VST");
    // Other titles may match "VST" as well; just the three names in the expected map are gathered.
    std::map<std::string, std::string> shown;
    for (const CToolboxList::Row& row : Panel().GetList().GetRows())
        if (row.entry >= 0 && expected.count(row.text.Std()))
            shown[row.text.Std()] = row.detail.Std();
    EXPECT_EQ(expected, shown);
}

// A row the panel's width cuts ("VSTparam" and its hint) shows whole in a
// tool tip while the pointer rests on it; a row shown whole, the header
// and the pointer's leaving show none.
TEST_F(EditToolboxTest, ARowCutAtThePanelsWidthShowsWholeInATipOnHover)
{
    Panel().GetFilterEdit().SetText("VST");
    // A reference to the list's own rows, so the filter must not change while it is in use.
    const std::vector<CToolboxList::Row>& rows = Panel().GetList().GetRows();
    // -1 means not found, and the assertions below stop the test before such a row is turned into
    // a point.
    int cut = -1, whole = -1;
    for (size_t i = 0; i < rows.size(); i++)
    {
        cut = rows[i].text == "VSTparam" ? int(i) : cut;
        whole = rows[i].text == "VST" ? int(i) : whole;
    }
    ASSERT_GE(cut, 0);
    ASSERT_GE(whole, 0);
    const CToolTipWindow& tip = Panel().GetTip();
    const auto rowPoint = [&](int row) { return CPoint(40, Panel().GetList().RowTop(row) + CToolboxList::kRowHeight / 2); };

    HeadlessMouseMove(&Panel(), rowPoint(cut));
    EXPECT_TRUE(tip.IsShown());
    EXPECT_EQ("VSTparam: a plug-in's parameter", tip.GetText().Std());
    const CRect panel = Panel().GetPlacement();
    EXPECT_GT(tip.GetPlacement().Width(), panel.Width()) << "wider than the panel that cut it";

    // Moving straight from a cut row to one that fits has to close the tip, not leave the old text
    // standing.
    HeadlessMouseMove(&Panel(), rowPoint(whole));
    EXPECT_FALSE(tip.IsShown()) << "\"VST: plug-in export defaults\" fits";
    HeadlessMouseMove(&Panel(), rowPoint(cut));
    EXPECT_TRUE(tip.IsShown());
    HeadlessMouseLeave(&Panel(), CPoint(-5, 5));
    EXPECT_FALSE(tip.IsShown()) << "the pointer left the panel";
}

TEST_F(EditToolboxTest, EnterAndDoubleClickInsertTheEntryAsOneEditAndMakeItRecent)
{
    FilterTo(ComponentKinds::kAddKind);
    // The key goes to the filter box, not the list: typing a filter selects row 0 and Enter there
    // inserts it, with no need to move the focus.
    HeadlessKey(&Panel().GetFilterEdit(), VK_RETURN, true);
    HeadlessKey(&Panel().GetFilterEdit(), VK_RETURN, false);
    ASSERT_EQ(1, Top()->GetInstCount());
    EXPECT_EQ(ComponentKinds::kAddKind, CInstRef(Top()->GetInstAt(0)).GetTypeId());
    EXPECT_EQ(1u, Edits());
    EXPECT_EQ(RecentBytes({ { IndexOfKind(ComponentKinds::kAddKind), ComponentKinds::kAddKind } }),
              FileBytes(RecentPath()));

    const CPoint row = FilterTo(17);
    // The order in which the platform reports a double click: down, up, double click, up. The
    // count of two below shows that the first plain click inserts nothing.
    HeadlessMouseButton(&Panel(), 1, true, row);
    HeadlessMouseButton(&Panel(), 1, false, row);
    HeadlessMouseDoubleClick(&Panel(), 1, row);
    HeadlessMouseButton(&Panel(), 1, false, row);
    ASSERT_EQ(2, Top()->GetInstCount());
    EXPECT_EQ(17, CInstRef(Top()->GetInstAt(1)).GetTypeId());
    EXPECT_EQ(2u, Edits());
    // The newest use is written first, so 17 goes in front of the Add kind.
    EXPECT_EQ(RecentBytes({ { IndexOfKind(17), 17 }, { IndexOfKind(ComponentKinds::kAddKind), ComponentKinds::kAddKind } }),
              FileBytes(RecentPath()));
    EXPECT_EQ((std::vector<CString> { GetSymbolByKind(17)->m_title, GetSymbolByKind(ComponentKinds::kAddKind)->m_title }),
              Panel().GetRecentItemNames());
    Wnd().UndoEdit();
    EXPECT_EQ(1, Top()->GetInstCount()) << "undo takes the insert back";
}

TEST_F(EditToolboxTest, TheMenusEntriesAndQuickInsertUseTheListsAndTheNextFrameReadsThemBack)
{
    const int add = IndexOfKind(ComponentKinds::kAddKind);
    const int trigger = IndexOfKind(17);
    // Records the use alone and inserts nothing, for a caller that has already placed the
    // component.
    Panel().UseItemOfType(17);
    EXPECT_EQ(GetSymbolByKind(17)->m_title.Std(), TopRecentName());
    EXPECT_EQ(0, Top()->GetInstCount()) << "a quick insert placed it itself";

    // Marked by a right click: the window's menu lists it and inserts it.
    FilterTo(ComponentKinds::kAddKind);
    // Button 3 is the right one. The point lies four pixels into row 0, which the filter has given
    // to the Add kind.
    HeadlessMouseButton(&Panel(), 3, true, CPoint(40, CToolboxList::kListTop + 4));
    HeadlessMouseButton(&Panel(), 3, false, CPoint(40, CToolboxList::kListTop + 4));
    EXPECT_EQ(std::vector<CString> { GetSymbolByKind(ComponentKinds::kAddKind)->m_title }, Panel().GetMarkedItemNames());
    // One entry is marked, so index 1 is just past the end and must be ignored.
    Panel().UseMarkedItem(1, CPoint());
    EXPECT_EQ(0, Top()->GetInstCount()) << "outside the list: nothing";
    Panel().UseMarkedItem(0, CPoint());
    ASSERT_EQ(1, Top()->GetInstCount());
    EXPECT_EQ(ComponentKinds::kAddKind, CInstRef(Top()->GetInstAt(0)).GetTypeId());
    // After the marked insert the recent list is Add, then 17, so index 1 is 17. Using it moves it
    // back to the front without a second copy, which gives the order written below.
    Panel().UseRecentItem(1, CPoint());
    ASSERT_EQ(2, Top()->GetInstCount());
    EXPECT_EQ(17, CInstRef(Top()->GetInstAt(1)).GetTypeId());
    const std::string written = RecentBytes({ { trigger, 17 }, { add, ComponentKinds::kAddKind } });
    EXPECT_EQ(written, FileBytes(RecentPath()));

    // A new frame with a new host: whatever it knows of recent entries must come from the file.
    Open();
    EXPECT_EQ(written, FileBytes(RecentPath())) << "reading leaves the file";
    EXPECT_EQ((std::vector<CString> { GetSymbolByKind(17)->m_title, GetSymbolByKind(ComponentKinds::kAddKind)->m_title }),
              Panel().GetRecentItemNames());
    EXPECT_EQ("Recently Used", Panel().GetList().GetRows().front().text.Std());
    EXPECT_TRUE(Panel().GetMarkedItemNames().empty()) << "marks last for the session";
}

TEST_F(EditToolboxTest, AnEntryDraggedIntoTheWindowIsPlacedWhereItIsLetGoInOneEdit)
{
    const CPoint row = FilterTo(ComponentKinds::kAddKind);
    // The schematic window lies right of the panel: panel client points
    // beyond its width are over it.
    const int wndLeft = Wnd().GetPlacement().left;
    // The button goes down on the panel, and all later moves and the release are sent there too,
    // in its coordinates, even when the pointer is over the schematic.
    HeadlessMouseButton(&Panel(), 1, true, row);
    HeadlessMouseMove(&Panel(), row + CPoint(30, 0));
    HeadlessMouseMove(&Panel(), CPoint(wndLeft + 100, 200));
    EXPECT_TRUE(Wnd().IsMovingSelection()) << "the window took the drag";
    // During the drag the component is already in the module, but the undo stack doesn't know of
    // it until the release.
    EXPECT_EQ(1, Top()->GetInstCount());
    EXPECT_EQ(0u, Edits()) << "nothing placed yet";
    HeadlessMouseMove(&Panel(), CPoint(wndLeft + 180, 240));
    HeadlessMouseButton(&Panel(), 1, false, CPoint(wndLeft + 180, 240));
    EXPECT_FALSE(Wnd().IsMovingSelection());
    ASSERT_EQ(1, Top()->GetInstCount());
    EXPECT_EQ(1u, Edits());
    // Pixels divided by the zoom give schematic units, and adding 0.5 before the cut rounds to the
    // nearest. At a zoom of 8, say, x would be 22.5 + 0.5 = 23 and y 30.
    const float z = Wnd().GetModifier().GetZoom();
    CInst* pAdded = Top()->GetInstAt(0);
    EXPECT_EQ(static_cast<int>(180 / z + 0.5f), pAdded->GetX()) << "where it was let go";
    EXPECT_EQ(static_cast<int>(240 / z + 0.5f), pAdded->GetY());
    EXPECT_EQ(GetSymbolByKind(ComponentKinds::kAddKind)->m_title.Std(), TopRecentName());
    Wnd().UndoEdit();
    EXPECT_EQ(0, Top()->GetInstCount());
}

TEST_F(EditToolboxTest, AnEntryLandsAtTheGridPointNearestToWhereItIsLetGo)
{
    // The pointer enters the window half a unit past a grid point (the
    // entry is put at the next one), then comes back less than a unit,
    // with or without a move before the release: the component's corner
    // is the grid point nearest to the release, as the menu's entries
    // place theirs at the menu's point.
    const int z = static_cast<int>(Wnd().GetModifier().GetZoom());
    const int wndLeft = Wnd().GetPlacement().left;
    struct Case
    {
        CPoint enter, release;
        bool moveFirst;
    };
    // With 8 pixels to a unit the last case enters at x 243 and is let go at 247, which is unit
    // 31; its y of 68 lies exactly between 8 and 9 and goes to 9.
    for (const Case& c : { Case { CPoint(70 * z + z / 2, 8 * z + z / 2), CPoint(70 * z, 8 * z), true },
                           Case { CPoint(40 * z + z / 2, 20 * z + z / 2), CPoint(40 * z + 1, 20 * z + 2), false },
                           Case { CPoint(12 * z, 25 * z), CPoint(12 * z, 25 * z), false },
                           Case { CPoint(30 * z + z / 2 - 1, 9 * z + 1), CPoint(31 * z - 1, 8 * z + z / 2), true } })
    {
        const CPoint row = FilterTo(ComponentKinds::kAddKind);
        // Components from earlier cases stay in the module, so the new one is found at the index
        // equal to the old count.
        const int before = Top()->GetInstCount();
        HeadlessMouseButton(&Panel(), 1, true, row);
        HeadlessMouseMove(&Panel(), row + CPoint(30, 0));
        HeadlessMouseMove(&Panel(), CPoint(wndLeft + c.enter.x, c.enter.y));
        // Without this move the release itself has to bring the component to its last place.
        if (c.moveFirst)
            HeadlessMouseMove(&Panel(), CPoint(wndLeft + c.release.x, c.release.y));
        HeadlessMouseButton(&Panel(), 1, false, CPoint(wndLeft + c.release.x, c.release.y));
        ASSERT_EQ(before + 1, Top()->GetInstCount());
        CInst* pAdded = Top()->GetInstAt(before);
        // Rounds to the nearest unit in whole numbers: half a unit is added before dividing, and
        // both sides are doubled to avoid a fraction. For x 247 and z 8 that is (494 + 8) / 16 =
        // 31.
        const CPoint expected((2 * c.release.x + z) / (2 * z), (2 * c.release.y + z) / (2 * z));
        EXPECT_EQ(expected.x, pAdded->GetX()) << "entered at " << c.enter.x << ", let go at " << c.release.x;
        EXPECT_EQ(expected.y, pAdded->GetY()) << "entered at " << c.enter.y << ", let go at " << c.release.y;
    }
}

TEST_F(EditToolboxTest, AnEntryDraggedBackOutOfTheWindowLeavesNothing)
{
    const CPoint row = FilterTo(ComponentKinds::kAddKind);
    const int wndLeft = Wnd().GetPlacement().left;
    HeadlessMouseButton(&Panel(), 1, true, row);
    HeadlessMouseMove(&Panel(), CPoint(wndLeft + 100, 200));
    // Back over the panel the drag must take its component out of the module again, and the
    // release then records neither an edit nor a use.
    HeadlessMouseMove(&Panel(), row);
    HeadlessMouseButton(&Panel(), 1, false, row);
    EXPECT_EQ(0, Top()->GetInstCount());
    EXPECT_EQ(0u, Edits());
    EXPECT_TRUE(Host().GetRecentItems().empty());
    // The next edit is no drop from the toolbox.
    Panel().UseItemOfType(17);
    // Exactly one: if the abandoned drag were still pending, its Add entry could turn up here
    // beside 17.
    ASSERT_EQ(1u, Host().GetRecentItems().size());
}

TEST_F(EditToolboxTest, AKindTheSchematicHoldsOnlyOnceIsNotInsertedTwice)
{
    constexpr int kLeftOutKind = 9;         // the engine's one left output
    ASSERT_GE(IndexOfKind(kLeftOutKind), 0);
    const ToolboxItem entry = Host().GetEntries()[static_cast<size_t>(IndexOfKind(kLeftOutKind))];
    EXPECT_TRUE(Panel().IsEntryAllowed(entry));
    FilterTo(kLeftOutKind);
    HeadlessKey(&Panel().GetFilterEdit(), VK_RETURN, true);
    ASSERT_EQ(1, Top()->GetInstCount());
    EXPECT_FALSE(Panel().IsEntryAllowed(entry)) << "drawn grey now";
    // The filter still shows the same entry, so this asks for it a second time. It has to be
    // refused by Enter here and by the drag below.
    HeadlessKey(&Panel().GetFilterEdit(), VK_RETURN, true);
    const CPoint row(40, CToolboxList::kListTop + CToolboxList::kRowHeight / 2);
    HeadlessMouseButton(&Panel(), 1, true, row);
    HeadlessMouseMove(&Panel(), CPoint(Wnd().GetPlacement().left + 100, 200));
    HeadlessMouseButton(&Panel(), 1, false, CPoint(Wnd().GetPlacement().left + 100, 200));
    EXPECT_EQ(1, Top()->GetInstCount());
    EXPECT_EQ(1u, Edits());
}

TEST_F(EditToolboxTest, ModulesHandedToThePanelAreAnnouncedOneByOneThenOnceMore)
{
    CRecordOwner owner;
    ASSERT_TRUE(owner.CreateTopLevel("owner", CRect(0, 0, 10, 10), WindowBackend::Headless));
    // From here on the panel's notices go to this window instead of the frame.
    Panel().SetOwner(&owner);
    CInstCustom* pTop = m_editing->doc.GetTopModule();
    CInst* pFirst = Place(pTop, ComponentKinds::kModuleKind, 4, 4, "first");
    CInst* pAdder = Place(pTop, ComponentKinds::kAddKind, 20, 4, "adder");
    CInst* pSecond = Place(pTop, ComponentKinds::kModuleKind, 40, 4, "second");
    // The adder lies between the two modules on purpose: it is no module, so it gets no notice and
    // doesn't end the run.
    Panel().ReceiveModules(CPoint(), { CInstRef(pFirst), CInstRef(pAdder), CInstRef(pSecond) });
    const std::string id = std::to_string(CEditFrame::kToolboxId);
    // Action 0 comes once per module, in the order handed over, and a single action 4 without a
    // module closes the sequence.
    EXPECT_EQ((std::vector<std::string> { id + ":0:first", id + ":0:second", id + ":4:-" }), owner.notices);
    // The owner is a local and is destroyed before the fixture's frame, so the panel must let go
    // of its pointer first.
    Panel().SetOwner(nullptr);
}
}
