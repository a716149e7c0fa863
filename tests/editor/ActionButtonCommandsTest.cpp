// The selection's action buttons clicked in a headless editing window: the
// pointer rests on the button (its caption in the tooltip), the click runs
// its kind, edits land on the undo stack; the connector name command, the
// label hover, and modules dragged out onto the toolbox panel.
#include "tests/editor/support/EditorWindowFixture.h"

#include "core/InstGuiObject.h"
#include "editor/actions/UndoStack.h"
#include "platform/graphics/Image.h"
#include "platform/window/Menu.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "tests/support/BuildFolder.h"
#include "platform/window/StatusBar.h"
#include "window/DragImageList.h"
#include "window/ToolboxPanel.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
// Drives the selection's action buttons through the editing window with headless mouse and key
// events, as a user would. A test places items and selects them; ButtonOf finds a button by its
// kind, and Click moves there, presses and releases. The results are read from the module's
// contents, the undo stack, the tooltip and two recorders, one for the status text and one for
// what the toolbox panel receives. Link creation runs on timers, which the tests fire by hand. The
// fixture attaches the status recorder after the base has made the window and detaches it before
// the base tears the window down.
class CStatusRecorder : public CStatusBar
{
public:
    void SetPaneText(int pane, const CString& text) override
    {
        // Only the first pane is recorded; text for other panes is dropped.
        if (pane == 0)
            m_text = static_cast<const char*>(text);
    }
    std::string m_text;
};

// A toolbox panel that keeps what it is handed; its screen area is given.
class CRecordingToolbox : public CToolboxPanel
{
public:
    // The panel's other duties are stubbed out, as the tests look only at what is handed over and
    // where.
    void SetSchematicWnd(CSchematicWnd*) override {}
    void UseRecentItem(int, CPoint) override {}
    void UseMarkedItem(int, CPoint) override {}
    void RedrawNow() override {}
    bool IsItemWindow(const CWnd*) const override { return false; }
    void ReceiveModules(CPoint screen, const std::vector<CInstRef>& items) override
    {
        // Both lists grow together, so the same index in each belongs to one hand-over.
        m_points.push_back(screen);
        m_received.push_back(items);
    }
    // PtInRect leaves out the right and bottom edges, which matters when a test lays the area
    // beside the window.
    bool ContainsScreenPoint(CPoint screen) const override { return m_area.PtInRect(screen); }

    CRect m_area;
    std::vector<CPoint> m_points;
    std::vector<std::vector<CInstRef>> m_received;
};

class ActionButtonTest : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // One float input and one float output, so instances can be chained one to the next.
        m_pass = Kind({ ConnFloat }, { ConnFloat });
        Wnd().SetStatusBar(&m_status);
    }
    void TearDown() override
    {
        // The recorder is a member of this class and is destroyed before the base's members, so
        // the window must not keep pointing at it.
        Wnd().SetStatusBar(nullptr);
        Wnd().SetToolboxPanel(nullptr);
        EditorWindowTest::TearDown();
    }
    void Select(std::initializer_list<CInst*> items)
    {
        Modifier().ClearSelection(false);
        for (CInst* p : items)
            Modifier().SetItemSelected(CInstRef(p), true);
    }
    // The centre of the selection's button of the kind, in client pixels;
    // (-1, -1) when the bar offers no such button.
    CPoint ButtonOf(int kind)
    {
        // Positions in the bar shift with the selection, so the button is looked up by its kind.
        for (int16_t i = 0; i < Modifier().GetItemCount(); i++)
        {
            if (Modifier().GetItemAt(i) != kind)
                continue;
            const gfx::RectF b = Modifier().GetActionButtonRect(i);
            // Button rectangles are in view coordinates, while mouse events want client pixels.
            const gfx::RectF c = Modifier().ViewRectToClient(b.X, b.Y, b.Width, b.Height);
            return CPoint(static_cast<int>(c.X + c.Width / 2), static_cast<int>(c.Y + c.Height / 2));
        }
        return CPoint(-1, -1);
    }
    // Rests on the kind's button and clicks it.
    void Click(int kind)
    {
        const CPoint p = ButtonOf(kind);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(-1, p.x) << "the bar offers no button of kind " << kind;
        // The move comes first because it makes the button the hovered one, which is checked
        // before the press.
        HeadlessMouseMove(&Wnd(), p);
        ASSERT_NE(-1, Wnd().GetHoveredActionButton()) << "kind " << kind;
        HeadlessMouseButton(&Wnd(), 1, true, p);
        HeadlessMouseButton(&Wnd(), 1, false, p);
    }
    // Counts the edits that can be undone; opening an editor or handing items to the toolbox must
    // leave it alone.
    size_t UndoDepth() { return Wnd().GetUndoStack().GetDoneActions().size(); }
    // Runs the editing timers until none is left (the flashes of proposed
    // links, then their creation).
    void RunEditTimers()
    {
        // The timer is read anew in each round because handling one may start the next. The limit
        // of 20 keeps a timer that never stops from hanging the test.
        for (int i = 0; i < 20 && Wnd().GetEditTimer() != 0; i++)
            Wnd().OnTimer(Wnd().GetEditTimer());
    }
    // A left press just inside the item's top-left corner; its point.
    CPoint PressOn(CInst* pItem)
    {
        const gfx::RectF r = CInstRef(pItem).GetRect(Modifier().GetZoom());
        const gfx::RectF c = Modifier().ViewRectToClient(r.X, r.Y, r.Width, r.Height);
        const CPoint press(static_cast<int>(c.X + 4), static_cast<int>(c.Y + 4));
        HeadlessMouseMove(&Wnd(), press);
        // The button stays down so that a drag can follow; the caller has to release it.
        HeadlessMouseButton(&Wnd(), 1, true, press);
        return press;
    }
    CInstCustom* PanelModule(int x, int y)
    {
        CInstCustom* pModule = PlaceModule(x, y);
        // The panel toggle needs a front-panel object inside the module; an empty module would be
        // passed over.
        pModule->GetContents()->AddInstance(
            new CInstModStart(&Synth(), pModule, GetSymbolByKind(CInstModStart::kTypeId), 0, 0, 1));
        return pModule;
    }

    CSymbol* m_pass = nullptr;
    CStatusRecorder m_status;
};

TEST_F(ActionButtonTest, RestingOnAButtonShowsItsCaptionAndLeavingItForgetsIt)
{
    CInst* a = Place(ComponentKinds::kAddKind, 10, 10);
    Select({ a });
    HeadlessMouseMove(&Wnd(), ButtonOf(0));
    EXPECT_EQ(0, Wnd().GetHoveredActionButton());
    EXPECT_STREQ("Delete", static_cast<const char*>(Wnd().GetToolTip().GetText()));
    // A far corner of the window, clear of the items and the bar.
    HeadlessMouseMove(&Wnd(), CPoint(390, 290));
    EXPECT_EQ(-1, Wnd().GetHoveredActionButton());
}

TEST_F(ActionButtonTest, DeleteAndMakeModuleAreUndoableEdits)
{
    CInst* a = Place(ComponentKinds::kAddKind, 10, 10);
    CInst* b = Place(ComponentKinds::kAddKind, 30, 10);
    const int count = Top()->GetContents()->GetInstCount();
    Select({ a, b });
    Click(3);
    // Two items go and one module comes, hence one less.
    EXPECT_EQ(count - 1, Top()->GetContents()->GetInstCount()) << "two items became one module";
    // A single entry on the stack, so one undo has to bring back both items and remove the module.
    ASSERT_EQ(1u, UndoDepth());
    Wnd().UndoEdit();
    EXPECT_EQ(count, Top()->GetContents()->GetInstCount());

    // The old pointers are used again here, so the undo has to bring back the same instances and
    // not copies.
    Select({ a, b });
    Click(0);
    EXPECT_EQ(count - 2, Top()->GetContents()->GetInstCount());
    Wnd().UndoEdit();
    EXPECT_EQ(count, Top()->GetContents()->GetInstCount());
}

// Each step starts from a text that the step makes wrong: the bar must be
// rewritten without a pointer move.
TEST_F(ActionButtonTest, TheStatusTextFollowsTheSelectionThroughMakeModuleUndoAndRedo)
{
    CInst* a = Place(ComponentKinds::kAddKind, 10, 10);
    CInst* b = Place(ComponentKinds::kAddKind, 30, 10);
    CInst* c = Place(ComponentKinds::kAddKind, 50, 10);
    const auto selectNow = [&](std::initializer_list<CInst*> items) {
        Select(items);
        // Sets the text for the new selection without moving the pointer, which gives each step a
        // known text to start from.
        Wnd().OnSetCursor();
    };
    selectNow({ a, b, c });
    ASSERT_EQ("3 Components Selected", m_status.m_text);
    Click(3);
    EXPECT_TRUE(Modifier().GetSelection().empty()) << "the gathered items are gone";
    EXPECT_EQ("Ready", m_status.m_text) << "after make module";

    // The module just made is the last instance in the contents.
    CInst* pMade = Top()->GetContents()->GetInstAt(Top()->GetContents()->GetInstCount() - 1);
    ASSERT_TRUE(pMade && pMade->IsModule());
    selectNow({ pMade });
    ASSERT_EQ("1 Module Selected", m_status.m_text);
    ASSERT_TRUE(Wnd().UndoEdit());
    EXPECT_EQ("Ready", m_status.m_text) << "after undo, the module gone";

    selectNow({ a, b });
    ASSERT_EQ("2 Components Selected", m_status.m_text);
    // The redo gathers all three items again, among them the two now selected, so the selection
    // empties and the text with it.
    ASSERT_TRUE(Wnd().RedoEdit());
    EXPECT_EQ("Ready", m_status.m_text) << "after redo, the items gathered again";

    // The items are inside the module after the redo; undoing brings them back so that one can be
    // chosen.
    Wnd().UndoEdit();
    Wnd().ReplaceSelection({ CInstRef(a) });
    EXPECT_EQ("1 Component Selected", m_status.m_text) << "a command choosing items";
    HeadlessMouseMove(&Wnd(), CPoint(390, 290));
}

TEST_F(ActionButtonTest, SetNameOpensTheCaptionEditorAndItsCommitIsTheEdit)
{
    CInst* a = Place(ComponentKinds::kAddKind, 10, 10);
    Select({ a });
    Click(1);
    CLabelEdit* pEdit = Wnd().GetLabelEdit();
    ASSERT_TRUE(pEdit && pEdit->IsCreated());
    EXPECT_EQ(a, Wnd().GetLabelTarget().Get());
    // The edit is recorded when Return commits the text, not when the editor opens.
    EXPECT_EQ(0u, UndoDepth()) << "opening the editor changes nothing";
    pEdit->SetText("Level");
    HeadlessKey(pEdit, VK_RETURN, true);
    EXPECT_STREQ("Level", static_cast<const char*>(CInstRef(a).GetCaption()));
    Wnd().UndoEdit();
    // The item had no caption before, so one undo returns it to empty.
    EXPECT_TRUE(CInstRef(a).GetCaption().IsEmpty());
}

TEST_F(ActionButtonTest, MoveIntoModuleShowsIt)
{
    CInstCustom* pModule = PlaceModule(10, 10);
    Select({ pModule });
    Click(2);
    EXPECT_EQ(pModule, Modifier().GetCurrentModule().Get());
}

TEST_F(ActionButtonTest, LinkSelectedFlashesThenLinksEveryPairAsOneUndoableStep)
{
    CInst* a = Add(m_pass, 2, 10);
    CInst* b = Add(m_pass, 20, 10);
    CInst* c = Add(m_pass, 38, 10);
    Select({ a, b, c });
    HeadlessMouseMove(&Wnd(), ButtonOf(4));
    // Three items in a row give two proposals, first to second and second to third.
    EXPECT_EQ(2u, Wnd().GetLinkCandidates().size()) << "the links are shown while the button is hovered";
    Click(4);
    // The release leaves the proposals flashing.
    EXPECT_EQ(CSchematicWnd::kTimerLinkFlash, Wnd().GetEditTimer());
    // The click alone creates nothing; the links appear once the flashing timers have run.
    EXPECT_FALSE(CInstRef(b).IsInputLinked(0));
    RunEditTimers();
    EXPECT_TRUE(CInstRef(b).IsInputLinked(0));
    EXPECT_TRUE(CInstRef(c).IsInputLinked(0));
    Wnd().UndoEdit();
    EXPECT_FALSE(CInstRef(b).IsInputLinked(0)) << "one undo takes both links back";
    EXPECT_FALSE(CInstRef(c).IsInputLinked(0));
    Wnd().RedoEdit();
    EXPECT_TRUE(CInstRef(b).IsInputLinked(0));
    EXPECT_TRUE(CInstRef(c).IsInputLinked(0));
}

TEST_F(ActionButtonTest, AddToToolboxHandsTheSelectionToThePanel)
{
    CRecordingToolbox toolbox;
    Wnd().SetToolboxPanel(&toolbox);
    CInstCustom* pModule = PlaceModule(10, 10);
    Select({ pModule });
    Click(5);
    ASSERT_EQ(1u, toolbox.m_received.size());
    // A click has no drop position, so the panel is handed the origin instead of a screen point.
    EXPECT_EQ(CPoint(0, 0), toolbox.m_points.front());
    EXPECT_EQ(std::vector<CInstRef> { CInstRef(pModule) }, toolbox.m_received.front());
    // Handing modules over does not change the document.
    EXPECT_EQ(0u, UndoDepth());
}

// The centre pixel of an item in the back buffer, repainted whole.
gfx::ARGB CentrePixel(CSchematicWnd& wnd, CSchematicModifier& modifier, CInst* pItem)
{
    // Painting anew puts the current hover state into the buffer before it is read.
    wnd.RepaintBackBuffer();
    const gfx::RectF r = CInstRef(pItem).GetRect(modifier.GetZoom());
    const gfx::RectF c = modifier.ViewRectToClient(r.X, r.Y, r.Width, r.Height);
    gfx::Color colour;
    const gfx::Bitmap* pBitmap = wnd.GetBackBuffer().GetBitmap();
    // Zero stands for failure; the caller checks that its reference colour is not zero before
    // comparing.
    if (!pBitmap || pBitmap->GetPixel(int(c.X + c.Width / 2), int(c.Y + c.Height / 2), &colour) != gfx::Ok)
        return 0;
    return colour.GetValue();
}

// Only modules go to the toolbox: while its button is hovered the other
// selected items are greyed. The button is found by its kind, wherever the
// bar puts it.
TEST_F(ActionButtonTest, HoveringAddToToolboxGreysTheItemsThatAreNoModules)
{
    CInstCustom* pModule = PlaceModule(10, 10);
    CInstCustom* pOther = PlaceModule(40, 10);
    CInst* pPlain = Place(ComponentKinds::kAddKind, 10, 30);
    Select({ pModule, pPlain });
    const gfx::ARGB plain = CentrePixel(Wnd(), Modifier(), pPlain);
    ASSERT_NE(0u, plain);
    // Other buttons hovered with the same selection must leave the plain item's colour exactly as
    // it was.
    for (int kind : { 0, 3, 4 })
    {
        HeadlessMouseMove(&Wnd(), ButtonOf(kind));
        EXPECT_FALSE(Wnd().IsToolboxHandOverHovered()) << kind;
        EXPECT_EQ(plain, CentrePixel(Wnd(), Modifier(), pPlain)) << kind;
    }
    HeadlessMouseMove(&Wnd(), ButtonOf(5));
    EXPECT_TRUE(Wnd().IsToolboxHandOverHovered());
    const gfx::ARGB greyed = CentrePixel(Wnd(), Modifier(), pPlain);
    EXPECT_NE(plain, greyed);
    // A veil of grey 0x80 at alpha 0x4B over the item's own colour.
    for (int shift : { 16, 8, 0 })
    {
        const int under = static_cast<int>((plain >> shift) & 0xFF);
        // A channel of 255 becomes 255 + (128 - 255) * 75 / 255 = 218. The tolerance of 2 allows
        // for rounding in the blend.
        const int veiled = under + (0x80 - under) * 0x4B / 0xFF;
        EXPECT_NEAR(veiled, static_cast<int>((greyed >> shift) & 0xFF), 2)
            << std::hex << plain << " -> " << greyed << ", channel at bit " << std::dec << shift;
    }

    Select({ pModule, pOther });
    // The pointer leaves the bar first, so the hover is worked out anew for the changed selection.
    HeadlessMouseMove(&Wnd(), CPoint(390, 290));
    HeadlessMouseMove(&Wnd(), ButtonOf(5));
    EXPECT_NE(-1, Wnd().GetHoveredActionButton());
    EXPECT_FALSE(Wnd().IsToolboxHandOverHovered()) << "modules only: nothing to grey";
}

TEST_F(ActionButtonTest, TogglingEditPanelMakesAllModulesAgreeAndASecondClickReverses)
{
    CInstCustom* first = PanelModule(10, 10);
    CInstCustom* second = PanelModule(40, 10);
    // The two modules start out disagreeing, the first clear and the second set, whatever their
    // initial state was.
    if (!CInstRef(first).IsPanelFlagClear())
        CInstRef(first).TogglePanelFlag();
    if (CInstRef(second).IsPanelFlagClear())
        CInstRef(second).TogglePanelFlag();
    Select({ first, second });
    Click(6);
    // From a mixed start the first click sets the flag in both; the second finds them agreeing and
    // clears both.
    EXPECT_FALSE(CInstRef(first).IsPanelFlagClear());
    EXPECT_FALSE(CInstRef(second).IsPanelFlagClear());
    EXPECT_NE(-1, Wnd().GetHoveredActionButton()) << "the button stays hovered for the second click";
    Click(6);
    EXPECT_TRUE(CInstRef(first).IsPanelFlagClear());
    EXPECT_TRUE(CInstRef(second).IsPanelFlagClear());
}

TEST_F(ActionButtonTest, TheExportButtonsHintsSayWhatTheyMake)
{
    CInstCustom* pModule = PlaceModule(10, 10);
    Select({ pModule });
    const CPoint program = ButtonOf(14);
    ASSERT_NE(-1, program.x);
    HeadlessMouseMove(&Wnd(), program);
    EXPECT_STREQ("Create a stand-alone program from the selected module", Wnd().BuildStatusText().GetString());
    // These kinds depend on the module, so they are checked only when offered, while kind 14 is
    // required above.
    for (int kind : { 9, 10 })
    {
        const CPoint plugin = ButtonOf(kind);
        if (plugin.x == -1)
            continue;       // not offered for this module
        HeadlessMouseMove(&Wnd(), plugin);
        EXPECT_STREQ("Create a plug-in from the selected module", Wnd().BuildStatusText().GetString()) << kind;
    }
    HeadlessMouseMove(&Wnd(), CPoint(390, 290));
}

// Both exports first make the "Plugins Folder" they write into; a window
// without the application's exporter then says nothing can be made.
TEST_F(ActionButtonTest, ExportsMakeThePluginsFolderThenSayWithoutAnExporterNothingIsMade)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path root = BuildFolderFile("plugins-folder-test-" + std::to_string(getpid()));
    // Leftovers go first, so a folder found later was made by the export.
    std::filesystem::remove_all(root);
    const CString saved = CAppSettings::Instance().m_pluginsFolder;
    CInstCustom* pModule = PlaceModule(10, 10);
    Select({ pModule });
    struct Export
    {
        int kind;
        const char* folder;
    };
    // The first path has two missing levels, so the export has to create parent folders too.
    for (const Export& e : { Export { 14, "program/nested" }, Export { 10, "plugin" } })
    {
        const std::filesystem::path folder = root / e.folder;
        // The setting holds a path in the application's own form, while the test checks the folder
        // through the POSIX path.
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(folder.string());
        // Emptied so that the message found below comes from this export and not from the one
        // before.
        m_status.m_text.clear();
        if (e.kind == 14)
            Click(e.kind);
        else
            Wnd().DoActionButtonCode(e.kind);
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << e.kind;
        EXPECT_NE(std::string::npos, m_status.m_text.find("not available")) << e.kind << ": " << m_status.m_text;
    }
    // The settings are shared by the whole process, so the old folder is put back for later tests.
    CAppSettings::Instance().m_pluginsFolder = saved;
    std::filesystem::remove_all(root);
    EXPECT_EQ(0u, UndoDepth());
    HeadlessMouseMove(&Wnd(), CPoint(390, 290));
}

TEST_F(ActionButtonTest, ButtonsDoNothingInALockedModuleExceptOpening)
{
    CInstCustom* pInner = PlaceModule(10, 10);
    CInstCustom* pLocked = PlaceModule(40, 10);
    // Shows the module's inside, so the lock that counts here is that of the module being edited,
    // not that of a selected one.
    Show(pLocked);
    (void)pInner;
    // The item is placed before the lock is set.
    CInst* a = Place(ComponentKinds::kAddKind, 10, 10, pLocked);
    pLocked->SetFlags(pLocked->GetFlags() | CInstCustom::kFlagLocked);
    Select({ a });
    EXPECT_FALSE(Wnd().DoActionButtonCode(0));
    // The refused delete leaves the one item in place.
    EXPECT_EQ(1, pLocked->GetContents()->GetInstCount());
}

TEST_F(ActionButtonTest, DoubleClickAfterAButtonClickBelongsToTheClick)
{
    CInstCustom* pModule = PlaceModule(10, 10);
    Select({ pModule });
    // The point is kept because the button is gone after the click, and the double click has to
    // land on the same spot.
    const CPoint p = ButtonOf(0);
    HeadlessMouseMove(&Wnd(), p);
    HeadlessMouseButton(&Wnd(), 1, true, p);
    HeadlessMouseButton(&Wnd(), 1, false, p);
    // Counted after the delete, so any further change can only come from the double click.
    const int count = Top()->GetContents()->GetInstCount();
    // The module is gone: the double click lands on empty space, which
    // would go up a level or start a band; it does neither.
    HeadlessMouseDoubleClick(&Wnd(), 1, p);
    EXPECT_EQ(count, Top()->GetContents()->GetInstCount());
    EXPECT_EQ(Top(), Modifier().GetCurrentModule().Get());
    EXPECT_EQ(1u, UndoDepth());
}

// ---- Connector commands

TEST_F(ActionButtonTest, NameCommandOpensTheEditorOnTheConnectorAndRenamesIt)
{
    CInst* a = Add(m_pass, 10, 10);
    // The symbol has one input and one output, so connector 1 is the second of its two connectors.
    Wnd().DoConnectorCommand(CInstRef(a), 1, "*Name");
    CLabelEdit* pEdit = Wnd().GetLabelEdit();
    ASSERT_TRUE(pEdit && pEdit->IsCreated());
    EXPECT_EQ(1, Wnd().GetLabelConnector());
    pEdit->SetText("gain");
    HeadlessKey(pEdit, VK_RETURN, true);
    EXPECT_STREQ("gain", static_cast<const char*>(CInstRef(a).GetConnectorName(1)));
    Wnd().UndoEdit();
    // Compared only against the new name, as the test does not fix what the connector was called
    // before.
    EXPECT_STRNE("gain", static_cast<const char*>(CInstRef(a).GetConnectorName(1)));
}

// ---- Label hover

TEST_F(ActionButtonTest, CaptionUnderThePointerIsHoveredAnEmptyOneOnlyWithCtrl)
{
    CInst* a = Place(ComponentKinds::kAddKind, 10, 10);
    // An empty caption still has a measured area, which gives the pointer a place to aim at.
    const gfx::RectF v = Modifier().MeasureItemLabel(CInstRef(a), Modifier().GetZoom());
    const gfx::RectF c = Modifier().ViewRectToClient(v.X, v.Y, v.Width, v.Height);
    const CPoint on(static_cast<int>(c.X + c.Width / 2), static_cast<int>(c.Y + c.Height / 2));
    HeadlessMouseMove(&Wnd(), on);
    EXPECT_FALSE(Wnd().IsLabelHovered()) << "an empty caption without Ctrl";
    HeadlessMouseMove(&Wnd(), CPoint(390, 290));
    // The pointer has already moved away, so coming back with Ctrl held is a new entry into the
    // caption's area.
    HeadlessSetModifiers(false, true, false);
    HeadlessMouseMove(&Wnd(), on);
    EXPECT_TRUE(Wnd().IsLabelHovered());
    EXPECT_EQ(a, Wnd().GetLabelTarget().Get());
    // Released here so that the last part shows a caption with text being hovered without Ctrl.
    HeadlessSetModifiers(false, false, false);
    HeadlessMouseMove(&Wnd(), CPoint(390, 290));
    EXPECT_FALSE(Wnd().IsLabelHovered());

    CInstRef(a).SetCaption("Sum");
    HeadlessMouseMove(&Wnd(), on);
    EXPECT_TRUE(Wnd().IsLabelHovered());
}

// ---- Modules dragged out of the window

TEST_F(ActionButtonTest, ModulesDraggedOutShowAPictureAndDropOnTheToolboxPanel)
{
    CRecordingToolbox toolbox;
    Wnd().SetToolboxPanel(&toolbox);
    const CPoint outside(-40, 100);
    // The panel's area is given in screen points. It spans client x from -80 to -2, just left of
    // the window, and so contains the drop point at (-40, 100).
    const CPoint corner = Wnd().ClientToScreen(CPoint(-80, 0));
    toolbox.m_area = CRect(corner.x, corner.y, corner.x + 79, corner.y + 300);
    CInstCustom* pModule = PlaceModule(10, 10);
    const int x = pModule->GetX();
    Select({ pModule });
    const CPoint press = PressOn(pModule);
    // A first move of 30 pixels starts the drag before the next one takes it outside the window.
    HeadlessMouseMove(&Wnd(), press + CPoint(-30, 0));
    HeadlessMouseMove(&Wnd(), outside);
    ASSERT_NE(nullptr, Wnd().GetDragImage());
    EXPECT_TRUE(Wnd().GetDragImage()->IsDragging());
    HeadlessMouseButton(&Wnd(), 1, false, outside);
    // The release ends the drag and must also drop the picture.
    EXPECT_EQ(nullptr, Wnd().GetDragImage());
    ASSERT_EQ(1u, toolbox.m_received.size());
    EXPECT_EQ(std::vector<CInstRef> { CInstRef(pModule) }, toolbox.m_received.front());
    // The drag moves the module along at first, so a drop on the panel has to leave its position
    // unchanged and record no edit.
    EXPECT_EQ(x, pModule->GetX()) << "the module stays where it was";
    EXPECT_EQ(0u, UndoDepth());
}

TEST_F(ActionButtonTest, PlainItemsDraggedOutGetNoPicture)
{
    CInst* a = Place(ComponentKinds::kAddKind, 10, 10);
    Select({ a });
    PressOn(a);
    HeadlessMouseMove(&Wnd(), CPoint(-40, 100));
    // Only modules can be handed to the toolbox, so a plain item leaving the window gets no drag
    // picture.
    EXPECT_EQ(nullptr, Wnd().GetDragImage());
    // The release ends the drag, so the fixture is not torn down with the button held.
    HeadlessMouseButton(&Wnd(), 1, false, CPoint(-40, 100));
}
}
