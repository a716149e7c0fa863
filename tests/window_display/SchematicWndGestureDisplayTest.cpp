// The schematic window's editing gestures in a real GTK window, with the
// pointer and its button moved by the X server: a link dragged from an
// output to an input, a rubber band, and a move that ends with its item's
// output held opposite an input until the automatic link is made; a link
// hovered, a bend point dragged out of it, and an item held with its
// proposed link. Each step leaves a picture in the build folder. Skipped
// without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstInput.h"
#include "core/ModuleContents.h"
#include "editor/actions/UndoStack.h"
#include "editor/geometry/LinkRef.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr gfx::ARGB kBoxColour = 0xFF2080C0;

// A 6-unit wide kind drawn as a filled box, its inputs and outputs of type
// Float one per row from row 1.
std::unique_ptr<CSymbol> BoxKind(int id, int inputs, int outputs)
{
    auto pKind = std::make_unique<CSymbol>();
    pKind->m_kindId = static_cast<int16_t>(id);
    const int rows = std::max(inputs, outputs);
    pKind->SetBounds(0, 0, 6, static_cast<float>(2 * rows + 1));
    for (int i = 0; i < inputs; i++)
        pKind->AddInputAt(ConnFloat, 0, 1.0f + 2 * i, "");
    for (int i = 0; i < outputs; i++)
        pKind->AddOutputAt(ConnFloat, 6, 1.0f + 2 * i, "");
    pKind->AddRoundRectARGB(0.5f, 0, 6, static_cast<float>(2 * rows + 1), 0xFF, 0x20, 0x80, 0xC0);
    return pKind;
}

// The button pressed at one client point and moved through another to a
// third, where it stays down; settling after each.
void PressAndHold(CWnd& wnd, CPoint press, CPoint via, CPoint to)
{
    MoveTo(wnd, press);
    Settle();
    ServerButton(true);
    Settle();
    MoveTo(wnd, via);
    Settle();
    MoveTo(wnd, to);
    Settle();
}

gfx::ARGB PixelOf(const std::string& png, CPoint p)
{
    std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
    gfx::Color c;
    if (!pPicture || pPicture->GetPixel(p.x, p.y, &c) != gfx::Ok)
        return 0;
    return c.GetValue();
}

// Automatic links on (made by waiting when autoComplete), a band selecting
// what it encloses; the settings go back at the end of the test.
class GestureSettings
{
public:
    explicit GestureSettings(bool autoComplete)
    {
        CAppSettings& settings = CAppSettings::Instance();
        m_saved = { settings.m_enableAutoLink, settings.m_autoComplete, settings.m_dragSelectEnclose,
                    settings.m_autoLinkProximity };
        settings.m_enableAutoLink = true;
        settings.m_autoComplete = autoComplete;
        settings.m_dragSelectEnclose = true;
        settings.m_autoLinkProximity = 8;
    }
    ~GestureSettings()
    {
        CAppSettings& settings = CAppSettings::Instance();
        settings.m_enableAutoLink = m_saved.autoLink;
        settings.m_autoComplete = m_saved.autoComplete;
        settings.m_dragSelectEnclose = m_saved.enclose;
        settings.m_autoLinkProximity = m_saved.proximity;
    }
    GestureSettings(const GestureSettings&) = delete;
    GestureSettings& operator=(const GestureSettings&) = delete;

private:
    struct Saved
    {
        bool autoLink, autoComplete, enclose;
        int32_t proximity;
    } m_saved {};
};

// A shown editor window at zoom 8 with three boxes, as in the headless
// gesture tests: source's output at (80, 120), sink's inputs at (160, 120)
// and (160, 136), mover's output at (80, 248). The kinds outlive the
// harness's engine and its components.
struct GestureBoard
{
    std::unique_ptr<CSymbol> oneOne = BoxKind(960, 1, 1);
    std::unique_ptr<CSymbol> twoOne = BoxKind(961, 2, 1);
    std::unique_ptr<CSymbol> out = BoxKind(962, 0, 1);
    CWindowHarness h { WindowBackend::Gtk, true, 480, 320 };
    CInst* source = nullptr;
    CInst* sink = nullptr;
    CInst* mover = nullptr;

    // False when the window did not show.
    bool Open()
    {
        if (!h.IsCreated() || !WaitUntilShown(&h.Wnd(), 5000))
            return false;
        h.Root()->SetZoom(8.0f);
        source = Add(oneOne.get(), 4, 14, "source");
        sink = Add(twoOne.get(), 20, 14, "sink");
        mover = Add(out.get(), 4, 30, "mover");
        return true;
    }
    CInst* Add(CSymbol* pKind, int x, int y, const char* caption)
    {
        CInst* p = new CInst(&h.Synth(), h.Root(), pKind, x, y);
        p->SetCaption(caption);
        h.Root()->GetContents()->AddInstance(p);
        return p;
    }
};
}

TEST(SchematicGestureDisplayTest, ALinkDragARubberBandAndAMoveWithAnAutomaticLink)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    const GestureSettings settings(true);
    GestureBoard board;
    ASSERT_TRUE(board.Open());
    CWindowHarness& h = board.h;
    CInst* pSink = board.sink;
    CInst* pMover = board.mover;
    h.Wnd().RedrawAllNow();
    Settle();
    auto& model = static_cast<CSchematicModifier&>(h.Wnd().GetModifier());
    const UndoStack& stack = model.GetUndoStack();

    // 1. A link from source's output to sink's first input.
    ServerDrag(h.Wnd(), CPoint(78, 120), CPoint(162, 120));
    EXPECT_EQ(1, pSink->GetInputAt(0)->GetLinkCount());
    EXPECT_EQ(1u, stack.GetDoneActions().size());
    const std::string linked = BuildFolderFile("gesture-1-link-dragged.png");
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(linked.c_str()));

    // 2. A rubber band round source, across sink: the picture while it is
    // drawn, then the selection it leaves.
    PressAndHold(h.Wnd(), CPoint(20, 100), CPoint(100, 150), CPoint(180, 200));
    EXPECT_TRUE(h.Wnd().IsBandSelecting());
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("gesture-2-band.png").c_str()));
    ServerButton(false);
    Settle();
    const std::vector<CInstRef> selected = model.GetSelection();
    ASSERT_EQ(1u, selected.size());
    EXPECT_EQ(board.source, selected.front().Get());

    // 3. mover dragged so that its output faces sink's second input, held
    // until the proposal has flashed and the link is made, then let go.
    PressAndHold(h.Wnd(), CPoint(50, 250), CPoint(82, 194), CPoint(114, 138));
    Settle(CAppSettings::Instance().m_completeDelay + 100 + 5 * 50 + 400);
    EXPECT_EQ(1, pSink->GetInputAt(1)->GetLinkCount()) << "made while the button is still down";
    ServerButton(false);
    Settle();
    EXPECT_EQ(12, pMover->GetX());
    EXPECT_EQ(16, pMover->GetY());
    EXPECT_EQ(3u, stack.GetDoneActions().size()) << "the link, the move, then the automatic link";
    h.Wnd().RedrawAllNow();
    Settle();
    const std::string moved = BuildFolderFile("gesture-3-moved-with-auto-link.png");
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(moved.c_str()));
    // mover's box at its new place, its old place empty.
    EXPECT_EQ(kBoxColour, PixelOf(moved, CPoint(12 * 8 + 20, 16 * 8 + 8)));
    EXPECT_NE(kBoxColour, PixelOf(moved, CPoint(4 * 8 + 20, 30 * 8 + 8)));
}

TEST(SchematicGestureDisplayTest, ALinkHoveredABendPointDraggedAndAHeldItemWithItsProposal)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    // The proposal stays on the screen while the item is held.
    const GestureSettings settings(false);
    GestureBoard board;
    ASSERT_TRUE(board.Open());
    CWindowHarness& h = board.h;
    CInst* pSource = board.source;
    CInst* pSink = board.sink;
    CInst* pMover = board.mover;
    CLink* pLink = CInstRef(pSource).LinkTo(1, CInstRef(pSink), 0, false, -1, -1);
    ASSERT_NE(nullptr, pLink);
    h.Wnd().RedrawAllNow();
    Settle();
    auto& model = static_cast<CSchematicModifier&>(h.Wnd().GetModifier());
    const UndoStack& stack = model.GetUndoStack();

    // 1. The pointer on the link (which runs along y = 120) hovers it.
    MoveTo(h.Wnd(), CPoint(118, 122));
    Settle();
    MoveTo(h.Wnd(), CPoint(120, 121));
    Settle();
    EXPECT_TRUE(h.Wnd().IsLinkHovered());
    EXPECT_EQ(172, h.Wnd().GetCursorId());
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("links-1-hovered.png").c_str()));

    // 2. Pressed there and dragged down: a new bend point follows the
    // pointer, the link drawn dashed through it.
    PressAndHold(h.Wnd(), CPoint(120, 121), CPoint(122, 150), CPoint(128, 184));
    EXPECT_TRUE(h.Wnd().IsBendDragging());
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("links-2-bend-dragged.png").c_str()));
    ServerButton(false);
    Settle();
    EXPECT_FALSE(h.Wnd().IsBendDragging());
    ASSERT_EQ(1u, stack.GetDoneActions().size());
    const std::vector<gfx::PointF> bends = CLinkRef(pLink).GetBendPoints(1.0f);
    ASSERT_EQ(1u, bends.size());
    EXPECT_EQ(16.0f, bends.front().X);
    EXPECT_EQ(23.0f, bends.front().Y);

    // 3. Back on the bend point: its handle and the bend-point cursor.
    MoveTo(h.Wnd(), CPoint(127, 183));
    Settle();
    MoveTo(h.Wnd(), CPoint(128, 184));
    Settle();
    EXPECT_TRUE(h.Wnd().IsLinkHovered());
    EXPECT_EQ(160, h.Wnd().GetCursorId());
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("links-3-bend-point-hovered.png").c_str()));

    // 4. mover held with its output facing sink's free input: the moving
    // item is drawn at the pointer, not at its old place, with the
    // proposed link beside it.
    PressAndHold(h.Wnd(), CPoint(50, 250), CPoint(82, 194), CPoint(114, 138));
    EXPECT_TRUE(h.Wnd().IsMovingSelection());
    EXPECT_EQ(1u, h.Wnd().GetLinkCandidates().size());
    const std::string held = BuildFolderFile("links-4-held-with-proposal.png");
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(held.c_str()));
    EXPECT_EQ(kBoxColour, PixelOf(held, CPoint(12 * 8 + 20, 16 * 8 + 8)));
    EXPECT_NE(kBoxColour, PixelOf(held, CPoint(4 * 8 + 20, 30 * 8 + 8)));
    ServerButton(false);
    Settle();
    EXPECT_EQ(12, pMover->GetX());
    EXPECT_EQ(0, pSink->GetInputAt(1)->GetLinkCount()) << "a proposal not made goes with the release";
}
