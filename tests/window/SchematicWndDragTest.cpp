// The schematic window's editing gestures, headless: the edit a link drag's
// release makes, the automatic-link sequence of a move (timers 1, 2, 3) and
// where its links land on the undo stack, the rubber band, resizing and the
// connector commands. Presses, moves and releases go through the window's
// handlers as the system would send them.
#include "tests/window/HeadlessGestureFixture.h"

#include "catalogue/ConnType.h"
#include "editor/actions/ComponentActions.h"
#include "editor/actions/ConnectorActions.h"
#include "editor/actions/LinkActions.h"
#include "editor/actions/UndoStack.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/KeyState.h"
#include "platform/window/StatusBar.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"
#include "tests/core/SchematicTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ResizableComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// An empty reference becomes "none", so Describe can name a component without checking it first.
std::string Name(const CInstRef& item)
{
    return item.IsEmpty() ? std::string("none") : std::string(item.GetCaption().GetString());
}

// The action's class and what it was made with.
std::string Describe(const Action* pAction)
{
    // Stays "other" for an action of a class not listed below and for a null pointer, which fails
    // each cast. Longer texts are cut to fit. The strings made by Name last until the snprintf
    // call that uses them has ended.
    char text[160] = "other";
    if (const auto* p = dynamic_cast<const ActCreateNewLink*>(pAction))
        snprintf(text, sizeof text, "ActCreateNewLink(%s, %d, %s, %d, %s)", Name(p->upstream).c_str(),
                 int(p->outputIndex), Name(p->downstream).c_str(), int(p->inputIndex),
                 p->relativeOutput ? "output number" : "combined");
    else if (const auto* p = dynamic_cast<const ActDeleteTopLink*>(pAction))
        snprintf(text, sizeof text, "ActDeleteTopLink(%s, %d)", Name(p->component).c_str(), int(p->inputIndex));
    else if (const auto* p = dynamic_cast<const ActMoveLinkPos*>(pAction))
        snprintf(text, sizeof text, "ActMoveLinkPos(%s, %d, %d, %d)", Name(p->component).c_str(),
                 int(p->inputIndex), int(p->from), int(p->to));
    else if (const auto* p = dynamic_cast<const ActMoveLink*>(pAction))
        snprintf(text, sizeof text, "ActMoveLink(%s, %d, %s, %d)", Name(p->first).c_str(), int(p->firstInput),
                 Name(p->second).c_str(), int(p->secondInput));
    else if (const auto* p = dynamic_cast<const ActOffsetSelected*>(pAction))
        snprintf(text, sizeof text, "ActOffsetSelected(%g, %g)", double(p->dx), double(p->dy));
    else if (const auto* p = dynamic_cast<const ActDropItems*>(pAction))
        snprintf(text, sizeof text, "ActDropItems(%d, %d, %s)", p->dx, p->dy,
                 p->items.size() == 1 ? Name(p->items.front()).c_str() : "several");
    else if (const auto* p = dynamic_cast<const ActResizeSelected*>(pAction))
        snprintf(text, sizeof text, "ActResizeSelected(%d x %d -> %d x %d)", p->oldRect.Width, p->oldRect.Height,
                 p->newRect.Width, p->newRect.Height);
    else if (const auto* p = dynamic_cast<const ActDeleteConnector*>(pAction))
        snprintf(text, sizeof text, "ActDeleteConnector(%s, %d)", Name(p->component).c_str(), int(p->index));
    else if (const auto* p = dynamic_cast<const ActAddConnector*>(pAction))
        snprintf(text, sizeof text, "ActAddConnector(%s, %d)", Name(p->component).c_str(), int(p->index));
    else if (const auto* p = dynamic_cast<const ActMoveConnector*>(pAction))
        snprintf(text, sizeof text, "ActMoveConnector(%s, %d, %s)", Name(p->component).c_str(), int(p->index),
                 p->direction ? "up" : "down");
    return text;
}

// At zoom 8 with the origin at (0, 0), client pixels are grid units x 8.
// source (4, 14): input 0 at (32, 120), output (combined 1) at (80, 120).
// sink (20, 14): inputs 0 and 1 at (160, 120) and (160, 136), output
// (combined 2) at (208, 120). Output 1 of source feeds input 0 of sink.
// mover (4, 30): one output at (80, 248). The probe module of the harness
// lies at (72..136, 40..64).
constexpr CPoint kSourceOut(78, 120);
constexpr CPoint kSinkIn0(162, 120);
constexpr CPoint kSinkIn1(162, 136);
constexpr CPoint kSinkOut(206, 120);
// Clear of source, sink, mover and the probe, so a link released here has no connector to land on.
constexpr CPoint kEmpty(300, 250);
// Inside mover's rectangle (32..80, 240..264) but outside the square around its output, which
// begins at x = 72. A press here takes hold of the body and not of the connector.
constexpr CPoint kMoverBody(50, 250);

// Each test starts with the same three components, one link and fixed editing settings. The pixel
// positions in the constants and in the tests hold for zoom 8 and origin (0, 0), which SetUp sets.
class DragFixture : public CHeadlessGestureFixture
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(h.IsCreated());
        // Buttons another test left down (a headless double click has no
        // release) would make a press a pan.
        ClearKeyState();
        SymbolLibrary::Build();
        CAppSettings& settings = CAppSettings::Instance();
        // Settings are shared by the whole process. They are kept here before the first one is
        // changed, and TearDown puts them back; the order follows the fields of Saved.
        m_saved = { settings.m_enableAutoLink, settings.m_autoComplete, settings.m_dragSelectEnclose,
                    settings.m_autoLinkProximity };
        settings.m_enableAutoLink = true;
        settings.m_autoComplete = true;
        settings.m_dragSelectEnclose = true;
        settings.m_autoLinkProximity = 8;
        h.Root()->SetZoom(8.0f);
        h.Root()->SetViewOrigin(0.0f, 0.0f);
        m_source = Add(Kind({ ConnFloat }, { ConnFloat }), 4, 14, "source");
        m_sink = Add(Kind({ ConnFloat, ConnFloat }, { ConnFloat }), 20, 14, "sink");
        m_mover = Add(Kind({}, { ConnFloat }), 4, 30, "mover");
        // Linked directly and not through an edit, so the undo stack is still empty when a test
        // begins. Source has one input, hence combined index 1 for its output.
        CInstRef(m_source).LinkTo(1, CInstRef(m_sink), 0, false, -1, -1);
        h.Wnd().RedrawAllNow();
        // The last move position is the process's: start from a point no
        // test moves to.
        HeadlessMouseMove(&h.Wnd(), CPoint(1, 1));
        HeadlessMouseMove(&h.Wnd(), CPoint(2, 1));
    }
    void TearDown() override
    {
        // The rubber-band tests may leave shift held, which would change the presses of a later
        // test.
        HeadlessSetModifiers(false, false, false);
        CAppSettings& settings = CAppSettings::Instance();
        settings.m_enableAutoLink = m_saved.autoLink;
        settings.m_autoComplete = m_saved.autoComplete;
        settings.m_dragSelectEnclose = m_saved.enclose;
        settings.m_autoLinkProximity = m_saved.proximity;
    }

    // Makes a kind with the given connectors and keeps it in m_kinds, since components refer to
    // their kind. The height leaves two units for each row and one over: sink with two inputs and
    // one output gets 2 * 2 + 1 = 5, mover gets 3.
    CSymbol* Kind(std::initializer_list<int> inputs, std::initializer_list<int> outputs)
    {
        m_kinds.push_back(MakeConnectorKind(inputs, outputs, 900 + int(m_kinds.size()), 1));
        CSymbol* pKind = m_kinds.back().get();
        pKind->SetBounds(0, 0, 6, static_cast<float>(2 * std::max(inputs.size(), outputs.size()) + 1));
        return pKind;
    }
    // A repeated move to one point is ignored by the window, so the middle point lies one pixel
    // lower. A drag that ends where it began, such as (162, 120) to itself, thus still moves to
    // (162, 121) and back.
    void Drag(CPoint from, CPoint to)
    {
        Press(from);
        Move(CPoint((from.x + to.x) / 2, (from.y + to.y) / 2 + 1));
        Move(to);
        Release(to);
    }

    // The edits made so far, oldest first.
    std::vector<std::string> Edits() { return DescribedEdits(Describe); }
    std::string Selected()
    {
        // Names appear in the order of the selection, which the shift case relies on: "sink,
        // source" when sink was selected first.
        std::string names;
        for (const CInstRef& item : Model().GetSelection())
            names += (names.empty() ? "" : ", ") + Name(item);
        return names;
    }
    // "in0 n, in1 m": the links of the sink's two inputs.
    std::string SinkLinks()
    {
        // Only counts, so a link moved from one input to the other shows as one number falling and
        // the other rising.
        return "in0 " + std::to_string(m_sink->GetInputAt(0)->GetLinkCount()) + ", in1 " +
            std::to_string(m_sink->GetInputAt(1)->GetLinkCount());
    }

    // Filled by position in SetUp, so a new field has to be added in the same place there.
    struct Saved
    {
        bool autoLink, autoComplete, enclose;
        int32_t proximity;
    } m_saved {};
    CInst* m_source = nullptr;
    CInst* m_sink = nullptr;
    CInst* m_mover = nullptr;
};

// ---- Link drags: the press and release connectors choose the edit

struct LinkDropCase
{
    const char* name;
    CPoint press;
    CPoint release;
    const char* edit;       // the one edit made; "" none
    const char* links;      // the sink's links afterwards
};

// GoogleTest would otherwise print the struct's bytes, which include pointers that change from run
// to run.
void PrintTo(const LinkDropCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkDropTest : public DragFixture, public ::testing::WithParamInterface<LinkDropCase>
{
};

// Besides the edit, the release has to end the drag completely: no link on the pointer, no frame
// around an input, no mouse capture.
TEST_P(LinkDropTest, ReleaseMakesTheEditOfItsConnectors)
{
    const LinkDropCase& c = GetParam();
    Drag(c.press, c.release);
    EXPECT_FALSE(h.Wnd().IsLinkDragging());
    EXPECT_FALSE(h.Wnd().GetTargetBand().IsActive());
    EXPECT_NE(&h.Wnd(), CWnd::GetCapture());
    const std::vector<std::string> edits = Edits();
    // An empty text stands for no edit. In the other branch edits.front() is evaluated only when
    // the check has failed, and then the list is not empty.
    if (*c.edit)
        EXPECT_EQ(std::vector<std::string> { c.edit }, edits);
    else
        EXPECT_TRUE(edits.empty()) << edits.front();
    EXPECT_EQ(c.links, SinkLinks());
}

// A press on source's output starts a new link; a press on sink's input 0 picks up the link
// already there. The links column starts from "in0 1, in1 0", so a case without an edit must end
// with just that text. This also shows that a picked-up link dropped on an output goes back to its
// input.
INSTANTIATE_TEST_SUITE_P(
    Ends, LinkDropTest,
    ::testing::Values(
        LinkDropCase { "NewLinkOnAnInput", kSourceOut, kSinkIn1, "ActCreateNewLink(source, 1, sink, 1, combined)",
                       "in0 1, in1 1" },
        LinkDropCase { "NewLinkOnNothing", kSourceOut, kEmpty, "", "in0 1, in1 0" },
        LinkDropCase { "NewLinkOnAnOutput", kSourceOut, kSinkOut, "", "in0 1, in1 0" },
        LinkDropCase { "NewLinkOnTheInputItFeedsAlready", kSourceOut, kSinkIn0, "", "in0 1, in1 0" },
        LinkDropCase { "PickedUpLinkOnNothing", kSinkIn0, kEmpty, "ActDeleteTopLink(sink, 0)", "in0 0, in1 0" },
        // Its input's only link to the front of that input: the reorder
        // changes nothing, so no edit is kept.
        LinkDropCase { "LoneLinkBackOnItsInputKeepsNoEdit", kSinkIn0, kSinkIn0, "", "in0 1, in1 0" },
        LinkDropCase { "PickedUpLinkOnAnotherInput", kSinkIn0, kSinkIn1, "ActMoveLink(sink, 0, sink, 1)",
                       "in0 0, in1 1" },
        LinkDropCase { "PickedUpLinkOnAnOutput", kSinkIn0, kSinkOut, "", "in0 1, in1 0" }),
    [](const ::testing::TestParamInfo<LinkDropCase>& info) { return std::string(info.param.name); });

// The pointer at (165, 138) is near the input's point (160, 136) and not exactly on it, so the
// frame follows the connector and not the mouse. Growing by 8 on each side turns x 152 into 144, y
// 128 into 120 and the side 16 into 32.
TEST_F(DragFixture, TheTargetBandFramesTheInputTheLinkWouldLandOnGrownByTheZoom)
{
    Press(kSourceOut);
    Move(CPoint(165, 138));
    ASSERT_TRUE(h.Wnd().IsLinkDragging());
    // Input 1 of sink: its square (152, 128, 16, 16) grown by 8.
    const gfx::RectF band = h.Wnd().GetTargetBand().GetRect();
    EXPECT_TRUE(h.Wnd().GetTargetBand().IsActive());
    EXPECT_EQ(144.0f, band.X);
    EXPECT_EQ(120.0f, band.Y);
    EXPECT_EQ(32.0f, band.Width);
    EXPECT_EQ(32.0f, band.Height);
    // Away from an input the frame disappears while the drag still goes on.
    Move(kEmpty);
    EXPECT_FALSE(h.Wnd().GetTargetBand().IsActive());
    Release(kEmpty);
}

// ---- Moving the selection with automatic links

TEST_F(DragFixture, AMoveIsOneEditOfTheWholeOffset)
{
    // Each point is rounded to the nearest grid point: (50, 250) is (6, 31) and (87, 229) is (11,
    // 29), a move of 5 and -2 units or 40 and -16 pixels. Rounding the offset of -21 pixels alone
    // would have given -3 units. The two moves of the drag are joined in one edit.
    Drag(kMoverBody, kMoverBody + CPoint(37, -21));
    // Both points snap to the grid: 5 units right, 2 up.
    EXPECT_EQ(std::vector<std::string> { "ActOffsetSelected(40, -16)" }, Edits());
    EXPECT_EQ(9, m_mover->GetX());
    EXPECT_EQ(28, m_mover->GetY());
    EXPECT_FALSE(h.Wnd().IsMovingSelection());
}

// Follows a proposed link from its discovery to the undo stack. The timer handlers are called
// directly, so the sequence does not depend on real time. The offset of 8 units right and 14 up
// brings mover's output to grid (18, 17), opposite sink's input 1 at (20, 17).
TEST_F(DragFixture, AutoLinksRunTimersOneTwoFiveTimesAndThreeAndFollowTheMoveOnTheStack)
{
    // Held with its output level with input 1 of sink, 2 units to its left.
    const CPoint held = kMoverBody + CPoint(64, -112);
    Press(kMoverBody);
    Move(kMoverBody + CPoint(30, -50));
    Move(held);
    ASSERT_EQ(1u, h.Wnd().GetLinkCandidates().size());
    EXPECT_EQ(CSchematicWnd::kTimerAutoLink, h.Wnd().GetEditTimer());
    // Notes which timer is set before each of the five flashes and once after the last: the flash
    // timer sets itself again until the fifth call, which sets the one that makes the links.
    std::vector<TimerId> armed;
    h.Wnd().OnTimer(CSchematicWnd::kTimerAutoLink);
    for (int i = 0; i < 5; i++)
    {
        armed.push_back(h.Wnd().GetEditTimer());
        h.Wnd().OnTimer(CSchematicWnd::kTimerLinkFlash);
    }
    armed.push_back(h.Wnd().GetEditTimer());
    EXPECT_EQ((std::vector<TimerId> { 2, 2, 2, 2, 2, 3 }), armed);
    h.Wnd().OnTimer(CSchematicWnd::kTimerCreateLinks);
    // Made at once while the move goes on, not yet an edit of its own.
    EXPECT_EQ("in0 1, in1 1", SinkLinks());
    EXPECT_TRUE(Edits().empty());
    // Zero means that no timer is set, so the sequence does not start over while the item is still
    // held.
    EXPECT_EQ(0u, h.Wnd().GetEditTimer());
    Release(held);
    // The move comes first although the link was made before the release. Undoing from the newest
    // edit then takes the link away before mover goes back. The link's output is given by its own
    // number here, unlike the combined index that a link drag records.
    EXPECT_EQ((std::vector<std::string> { "ActOffsetSelected(64, -112)",
                                          "ActCreateNewLink(mover, 0, sink, 1, output number)" }),
              Edits());
    EXPECT_EQ("in0 1, in1 1", SinkLinks());
    EXPECT_TRUE(h.Wnd().GetLinkCandidates().empty());
}

// The proposal is found as before, but no timer is set, so holding still never makes the link. The
// right click comes while the left button is still down, and the move goes on until that one is
// released.
TEST_F(DragFixture, WithoutAutoCompleteOnlyARightPressMakesTheProposedLink)
{
    CAppSettings::Instance().m_autoComplete = false;
    const CPoint held = kMoverBody + CPoint(64, -112);
    Press(kMoverBody);
    Move(held);
    ASSERT_EQ(1u, h.Wnd().GetLinkCandidates().size());
    EXPECT_EQ(0u, h.Wnd().GetEditTimer()) << "nothing is made by waiting";
    HeadlessMouseButton(&h.Wnd(), 3, true, held);     // the right button
    HeadlessMouseButton(&h.Wnd(), 3, false, held);
    EXPECT_EQ("in0 1, in1 1", SinkLinks());
    Release(held);
    EXPECT_EQ((std::vector<std::string> { "ActOffsetSelected(64, -112)",
                                          "ActCreateNewLink(mover, 0, sink, 1, output number)" }),
              Edits());
}

// Released before a timer has run: the candidate and its timer are both dropped, and the move is
// the only edit.
TEST_F(DragFixture, AProposalNotMadeIsDroppedAtTheRelease)
{
    const CPoint held = kMoverBody + CPoint(64, -112);
    Press(kMoverBody);
    Move(held);
    ASSERT_EQ(1u, h.Wnd().GetLinkCandidates().size());
    Release(held);
    EXPECT_TRUE(h.Wnd().GetLinkCandidates().empty());
    EXPECT_EQ(0u, h.Wnd().GetEditTimer());
    EXPECT_EQ("in0 1, in1 0", SinkLinks());
    EXPECT_EQ(std::vector<std::string> { "ActOffsetSelected(64, -112)" }, Edits());
}

// ---- Items from the toolbox

TEST_F(DragFixture, ToolboxItemsLetGoInsideAreOneDropEdit)
{
    // At (40, 5) the item covers the pixels from (320, 40), so the starting point (330, 50) lies
    // on it.
    CInst* pNew = Add(Kind({}, { ConnFloat }), 40, 5, "new");
    // This call starts the gesture in place of a press; the moves and the release that follow are
    // the ordinary ones.
    h.Wnd().BeginToolboxDrop({ CInstRef(pNew) }, CPoint(330, 50));
    Move(CPoint(345, 62));
    Move(CPoint(362, 74));
    Release(CPoint(362, 74));
    // The edit carries an offset of 0, 0 although the item has travelled 4 and 3 units: the
    // gesture itself has already moved it to its final place.
    EXPECT_EQ(std::vector<std::string> { "ActDropItems(0, 0, new)" }, Edits());
    // Not snapped: 32 pixels right, 24 down.
    EXPECT_EQ(44, pNew->GetX());
    EXPECT_EQ(8, pNew->GetY());
    EXPECT_FALSE(h.Wnd().IsMovingSelection());
}

TEST_F(DragFixture, ToolboxItemsLetGoOutsideAreDeletedAndLeaveNoEdit)
{
    CInst* pNew = Add(Kind({}, { ConnFloat }), 40, 5, "new");
    // Counted with the new item included, so one less at the end means that it is gone. pNew must
    // not be used after the release.
    const int before = h.Root()->GetContents()->GetInstCount();
    h.Wnd().BeginToolboxDrop({ CInstRef(pNew) }, CPoint(330, 50));
    Move(CPoint(400, 40));
    Move(CPoint(500, 30));
    Release(CPoint(500, 30));
    EXPECT_TRUE(Edits().empty());
    EXPECT_EQ(before - 1, h.Root()->GetContents()->GetInstCount());
    // The selection is emptied as well, so it keeps no reference to the deleted item.
    EXPECT_TRUE(Model().GetSelection().empty());
}

// ---- Resizing

TEST_F(DragFixture, ADragFromTheHandleResizesInOneEdit)
{
    // The kind's size of 6 by 3 is also given to the box, whose own m_w and m_h are what resizing
    // changes. At (30, 14) its lower right corner is the pixel (288, 136).
    CSymbol* pKind = Kind({ ConnFloat }, {});
    auto* pBox = new CResizable(&h.Synth(), h.Root(), pKind, 30, 14);
    pBox->m_w = 6;
    pBox->m_h = 3;
    pBox->SetCaption("box");
    h.Root()->GetContents()->AddInstance(pBox);
    // The handle: the square of side 9 at the box's lower right (280, 128).
    Press(CPoint(284, 132));
    EXPECT_TRUE(h.Wnd().IsResizing());
    // The release lies 16 and 24 pixels from the press, which is 2 and 3 units: 6 x 3 becomes 8 x
    // 6. The step in between, with 13 pixels down, must not leave an edit of its own.
    Move(CPoint(292, 145));
    Move(CPoint(300, 156));
    Release(CPoint(300, 156));
    EXPECT_FALSE(h.Wnd().IsResizing());
    EXPECT_EQ(std::vector<std::string> { "ActResizeSelected(6 x 3 -> 8 x 6)" }, Edits());
    EXPECT_EQ(8, CInstRef(pBox).GetGridRect().Width);
    EXPECT_EQ(6, CInstRef(pBox).GetGridRect().Height);
}

// ---- The automatic-link hint in the status bar

// Every text pane 0 was given, in order.
class CStatusHistory : public CStatusBar
{
public:
    // Records instead of drawing: the base class is not called, and texts for other panes are
    // dropped.
    void SetPaneText(int pane, const CString& text) override
    {
        if (pane == 0)
            m_texts.emplace_back(text.GetString());
    }
    std::vector<std::string> m_texts;
};

// Runs the same drag with the setting on and off. The first step of 16 pixels shows nothing yet;
// the hint is due with the second. With automatic links off, the text about the selection is the
// only one.
TEST_F(DragFixture, TheAutoLinkHintShowsOnceTheItemHasLeftItsPlaceAndOnlyWithAutoLinksOn)
{
    const std::string hint =
        "Auto link by holding connectors opposite each other. Right-click to create the link immediately";
    for (const bool on : { true, false })
    {
        CAppSettings::Instance().m_enableAutoLink = on;
        CStatusHistory status;
        h.Wnd().SetStatusBar(&status);
        // The second press finds mover where the first move left it.
        const CPoint start = kMoverBody + CPoint(on ? 0 : 24, 0);
        Press(start);
        Move(start + CPoint(16, 0));
        EXPECT_TRUE(status.m_texts.empty()) << "the first step leaves the press place";
        Move(start + CPoint(24, 0));
        Release(start + CPoint(24, 0));
        // The status bar lives for one turn of the loop, so the window has to let go of it before
        // that turn ends.
        h.Wnd().SetStatusBar(nullptr);
        // The release gives the bar back to the selection (the moved item).
        const std::vector<std::string> expected = on ? std::vector<std::string> { hint, "1 Component Selected" }
                                                     : std::vector<std::string> { "1 Component Selected" };
        EXPECT_EQ(expected, status.m_texts) << (on ? "on" : "off");
    }
}

// ---- The rubber band

struct BandCase
{
    const char* name;
    bool enclose;
    bool shift;
    const char* before;     // selected before the band: "" none, or "sink"
    const char* selected;
};

void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandTest : public DragFixture, public ::testing::WithParamInterface<BandCase>
{
};

// The band covers (20, 100) to (180, 200). Source at (32..80, 112..136) lies wholly inside; sink
// begins at x = 160 and ends at 208, so it is only touched. Mover starts at y = 240 and the probe
// ends at y = 64, so neither takes part.
TEST_P(BandTest, SelectsWhatTheSettingAsks)
{
    const BandCase& c = GetParam();
    CAppSettings::Instance().m_dragSelectEnclose = c.enclose;
    if (*c.before)
        Model().SetItemSelected(CInstRef(m_sink), true);
    // Set before the press, so that the key is down during the whole gesture.
    HeadlessSetModifiers(c.shift, false, false);
    CStatusHistory status;
    // Attached after the preselection, so the recorded texts come from the band's gesture.
    h.Wnd().SetStatusBar(&status);
    // Round source whole, across sink's left half.
    Press(CPoint(20, 100));
    Move(CPoint(100, 150));
    Move(CPoint(180, 200));
    EXPECT_TRUE(h.Wnd().IsBandSelecting());
    EXPECT_EQ(CRect(20, 100, 180, 200), h.Wnd().GetBandRect());
    Release(CPoint(180, 200));
    EXPECT_FALSE(h.Wnd().IsBandSelecting());
    EXPECT_TRUE(h.Wnd().GetBandRect().IsRectEmpty());
    EXPECT_EQ(c.selected, Selected());
    // Selecting is not an edit and must leave nothing to undo.
    EXPECT_TRUE(Edits().empty());
    // Taken off before the ASSERT below, which may leave the function while the window would still
    // hold a pointer to the local bar.
    h.Wnd().SetStatusBar(nullptr);
    // One more than the commas in the expected names: "sink, source" gives 2. This holds because
    // no case expects an empty selection.
    const size_t count = 1 + std::count(c.selected, c.selected + std::strlen(c.selected), ',');
    ASSERT_FALSE(status.m_texts.empty());
    EXPECT_EQ(count == 1 ? std::string("1 Component Selected") : std::to_string(count) + " Components Selected",
              status.m_texts.back())
        << "the status bar follows the band's selection";
}

// Sink comes before source in the shift case because it was selected first and the band adds to
// the end. Without shift the earlier selection is dropped, even though the band touches sink.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, BandTest,
    ::testing::Values(BandCase { "EncloseTakesWhatLiesInside", true, false, "", "source" },
                      BandCase { "TouchingIsEnoughWithEncloseOff", false, false, "", "source, sink" },
                      BandCase { "ShiftAddsToTheSelection", true, true, "sink", "sink, source" },
                      BandCase { "WithoutShiftTheBandReplacesIt", true, false, "sink", "source" }),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

// ---- Connector commands

struct ConnectorCommandCase
{
    const char* name;
    const char* command;
    int connector;
    const char* edit;       // "" none; a moved connector's action names the place it went to
};

void PrintTo(const ConnectorCommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConnectorCommandTest : public DragFixture, public ::testing::WithParamInterface<ConnectorCommandCase>
{
};

// Passes the command text straight to the window, with no menu opened. An unknown text or a move
// past the end must make no edit at all, since an edit without effect would still cost the user
// one undo step.
TEST_P(ConnectorCommandTest, TextChoosesTheEdit)
{
    const ConnectorCommandCase& c = GetParam();
    h.Wnd().DoConnectorCommand(CInstRef(m_sink), c.connector, c.command);
    const std::vector<std::string> edits = Edits();
    if (*c.edit)
        EXPECT_EQ(std::vector<std::string> { c.edit }, edits);
    else
        EXPECT_TRUE(edits.empty()) << edits.front();
}

// Input 0 moved down is recorded as 1 and input 1 moved up as 0, the places they arrive at.
// Deleting and adding record the index that was given.
INSTANTIATE_TEST_SUITE_P(
    Commands, ConnectorCommandTest,
    ::testing::Values(ConnectorCommandCase { "Delete", "*Delete", 1, "ActDeleteConnector(sink, 1)" },
                      ConnectorCommandCase { "Add", "*Add", 1, "ActAddConnector(sink, 1)" },
                      ConnectorCommandCase { "MoveDown", "*MoveDn", 0, "ActMoveConnector(sink, 1, down)" },
                      ConnectorCommandCase { "MoveUp", "*MoveUp", 1, "ActMoveConnector(sink, 0, up)" },
                      ConnectorCommandCase { "UpFromTheTopIsRefused", "*MoveUp", 0, "" },
                      ConnectorCommandCase { "AnythingElse", "*Rename", 0, "" }),
    [](const ::testing::TestParamInfo<ConnectorCommandCase>& info) { return std::string(info.param.name); });

// ---- Losing the focus

class CNotifyFrame : public CWnd
{
public:
    // Destroys the window while this class and its list still exist, so a notice sent during the
    // destruction still finds OnNotify and m_notices intact.
    ~CNotifyFrame() override { DestroyWindow(); }
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override
    {
        // Written as "id:code". The window below is created with the id 1, so a loss of focus with
        // code 3 reads "1:3".
        m_notices.push_back(std::to_string(wParam) + ":" + std::to_string(record.code));
        return 0;
    }
    std::vector<std::string> m_notices;
};

// The window gains and loses the focus twice, once in each mode. Only the first loss may reach the
// frame, so the count has to stay at 1 after the second.
TEST(FocusLossTest, OnlyAStandAloneWindowTellsItsOwnerWithCodeThree)
{
    InitUserInterface(false);
    CWindowHarness h { WindowBackend::Headless };   // application mode, stand-alone
    CNotifyFrame frame;
    ASSERT_TRUE(frame.CreateTopLevel("frame", CRect(0, 0, 200, 100), WindowBackend::Headless));
    CSchematicWnd wnd { &MakeSchematicModifier };
    ASSERT_TRUE(wnd.Create(&frame, 1, CRect(0, 0, 200, 100)));
    wnd.AttachDocument(&h.Synth());
    HeadlessFocus(&wnd, true);
    HeadlessFocus(&wnd, false);
    EXPECT_EQ(std::vector<std::string> { "1:3" }, frame.m_notices);
    SetStandAlone(false);
    HeadlessFocus(&wnd, true);
    HeadlessFocus(&wnd, false);
    // The flag belongs to the process, so it is put back before the check and before other tests
    // run.
    SetStandAlone(true);
    EXPECT_EQ(1u, frame.m_notices.size());
    // The document belongs to the harness and not to this window, so it is detached before the
    // window is destroyed.
    wnd.AttachDocument(nullptr);
    wnd.DestroyWindow();
}
}
