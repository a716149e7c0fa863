// The schematic window's editing gestures in a real GTK window, with the
// pointer and its button moved by the X server: a link dragged from an
// output to an input, a rubber band, and a move that ends with its item's
// output held opposite an input until the automatic link is made. Each step
// leaves a picture in the build folder. Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstInput.h"
#include "core/ModuleContents.h"
#include "editor/actions/UndoStack.h"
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
}

TEST(SchematicGestureDisplayTest, ALinkDragARubberBandAndAMoveWithAnAutomaticLink)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    CAppSettings& settings = CAppSettings::Instance();
    const bool savedAutoLink = settings.m_enableAutoLink;
    const bool savedAutoComplete = settings.m_autoComplete;
    const bool savedEnclose = settings.m_dragSelectEnclose;
    const int32_t savedProximity = settings.m_autoLinkProximity;
    settings.m_enableAutoLink = true;
    settings.m_autoComplete = true;
    settings.m_dragSelectEnclose = true;
    settings.m_autoLinkProximity = 8;
    // The kinds outlive the harness's engine and its components.
    const std::unique_ptr<CSymbol> pOneOne = BoxKind(960, 1, 1);
    const std::unique_ptr<CSymbol> pTwoOne = BoxKind(961, 2, 1);
    const std::unique_ptr<CSymbol> pOut = BoxKind(962, 0, 1);

    CWindowHarness h(WindowBackend::Gtk, true, 480, 320);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    CInstCustom* pRoot = h.Root();
    pRoot->SetZoom(8.0f);
    const auto add = [&](CSymbol* pKind, int x, int y, const char* caption) {
        CInst* p = new CInst(&h.Synth(), pRoot, pKind, x, y);
        p->SetCaption(caption);
        pRoot->GetContents()->AddInstance(p);
        return p;
    };
    // As in the headless gesture tests: source's output at (80, 120),
    // sink's inputs at (160, 120) and (160, 136), mover's output at (80, 248).
    CInst* pSource = add(pOneOne.get(), 4, 14, "source");
    CInst* pSink = add(pTwoOne.get(), 20, 14, "sink");
    CInst* pMover = add(pOut.get(), 4, 30, "mover");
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
    EXPECT_EQ(pSource, selected.front().Get());

    // 3. mover dragged so that its output faces sink's second input, held
    // until the proposal has flashed and the link is made, then let go.
    PressAndHold(h.Wnd(), CPoint(50, 250), CPoint(82, 194), CPoint(114, 138));
    Settle(settings.m_completeDelay + 100 + 5 * 50 + 400);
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

    settings.m_enableAutoLink = savedAutoLink;
    settings.m_autoComplete = savedAutoComplete;
    settings.m_dragSelectEnclose = savedEnclose;
    settings.m_autoLinkProximity = savedProximity;
}
