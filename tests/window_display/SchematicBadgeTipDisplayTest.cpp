// In a real GTK window: the host badge of a plug-in host in the lower right
// corner, the minimise button of a module whose front panel is toggled away,
// and the tool tip in its own font. The pictures go into the build folder.
// The display tests skip without a display; the minimised state is also
// checked headless.
#include "tests/support/WindowTestSupport.h"
#include "tests/window_display/PanelBuilder.h"
#include "tests/window_display/WindowTestSupport.h"

#include "components/Registry.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/ModuleContents.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"
#include "settings/ProcessFlags.h"
#include "window/VQToolTipCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
gfx::ARGB PicturePixel(const std::string& png, int x, int y)
{
    std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
    gfx::Color c;
    if (!pPicture || pPicture->GetPixel(x, y, &c) != gfx::Ok)
        return 0;
    return c.GetValue();
}

TEST(MinimisedPanelTest, AModuleWhosePanelIsToggledAwayIsMinimised)
{
    InitUserInterface(false);
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CWindowHarness h(WindowBackend::Headless, true, 400, 300);
    ASSERT_TRUE(h.IsCreated());
    CInstModStart* pStart = nullptr;
    CInstCustom* pModule = AddPanelModule(&h.Synth(), h.Root(), "Panel", &pStart);
    ASSERT_NE(nullptr, pStart);
    EXPECT_FALSE(CInstRef(pModule).IsPanelMinimized());
    pModule->ShowGuiPanel();
    EXPECT_TRUE(CInstRef(pModule).IsPanelMinimized());
    pModule->ShowGuiPanel();
    EXPECT_FALSE(CInstRef(pModule).IsPanelMinimized());
    // Modules without panel starts and plain components never are.
    EXPECT_FALSE(CInstRef(h.Probe()).IsPanelMinimized());
    h.Wnd().ReplaceSelection({});
    h.Root()->GetContents()->RemoveInst(pModule);
    delete pModule;
}

TEST(BadgeTipDisplayTest, TheHostBadgeTheMinimisedButtonAndTheToolTip)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    const int savedHost = GetHXHostFlag();
    SetHXHostFlag(1);
    {
        CWindowHarness h(WindowBackend::Gtk, true, 500, 300);
        ASSERT_TRUE(h.IsCreated());
        ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
        h.Root()->SetZoom(16.0f);
        CInstModStart* pStart = nullptr;
        CInstCustom* pModule = AddPanelModule(&h.Synth(), h.Root(), "Panel", &pStart);
        ASSERT_NE(nullptr, pStart);
        pModule->ShowGuiPanel();
        ASSERT_TRUE(CInstRef(pModule).IsPanelMinimized());
        h.Wnd().ReplaceSelection({ CInstRef(pModule) });
        h.Wnd().RedrawAllNow();
        RunMainLoopFor(200);
        const std::string png = BuildFolderFile("schematic-host-badge-minimised.png");
        ASSERT_TRUE(h.Wnd().SaveScreenPicture(png.c_str()));
        EXPECT_EQ(0xFF000000u, PicturePixel(png, 500 - 155, 300 - 4));

        CVQToolTipCtrl& tip = h.Wnd().GetToolTip();
        tip.SetDelays(1000, 3000);
        tip.Show("Panel\nModule component - these are built from low-level primitives and other modules. "
                 "Double-click to go inside",
                 CRect(0, 0, 500, 300));
        tip.RelayMouseMove(CPoint(250, 150));
        tip.OnTimer(CVQToolTipCtrl::kShowTimer);
        ASSERT_TRUE(tip.IsShown());
        RunMainLoopFor(300);
        const std::string tipPng = BuildFolderFile("schematic-tooltip.png");
        ASSERT_TRUE(tip.GetWindow().SaveScreenPicture(tipPng.c_str()));
        // The pale ground at the lower right inside the frame.
        const CRect r = tip.GetWindow().GetClientRect();
        const gfx::ARGB ground = PicturePixel(tipPng, r.Width() - 3, r.Height() - 3);
        EXPECT_GT((ground >> 16) & 0xFF, 0xE0u) << std::hex << ground;
        EXPECT_LT(ground & 0xFF, 0xE8u) << std::hex << ground;
        tip.Hide();
        h.Wnd().ReplaceSelection({});
        h.Root()->GetContents()->RemoveInst(pModule);
        delete pModule;
    }
    SetHXHostFlag(savedHost);
}
}

namespace
{
// A tool tip goes when the pointer leaves the board, whether it is an
// item's or a button's of the selection's action bar (which no hovered item
// tracks): it does not stay over whatever the pointer went to for its whole
// display time.
TEST(BadgeTipDisplayTest, AToolTipGoesWhenThePointerLeavesTheBoard)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CWindowHarness h(WindowBackend::Gtk, true, 400, 240);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    h.Root()->SetZoom(8.0f);
    CInst* pBox = h.Root()->NewInst(&h.Synth(), h.Root(), 11, 6, 6);
    ASSERT_NE(nullptr, pBox);
    h.Root()->GetContents()->AddInstance(pBox);
    h.Wnd().RedrawAllNow();
    Settle();
    CVQToolTipCtrl& tip = h.Wnd().GetToolTip();
    // On the box's input circle (no control there): the item's tip.
    const CPoint onBox(int(float(pBox->GetInputAt(0)->GetGridX()) * 8), int(float(pBox->GetInputAt(0)->GetGridY()) * 8));
    // Out of the window, well below its bottom right corner.
    const CRect client = h.Wnd().GetClientRect();
    const CPoint outside = h.Wnd().ClientToScreen(CPoint(client.right + 60, client.bottom + 60));
    const auto rest = [&] {
        MoveTo(h.Wnd(), CPoint(onBox.x + 1, onBox.y + 1));
        Settle(50);
        MoveTo(h.Wnd(), onBox);
        Settle(50);
    };
    // Shown, then left.
    tip.SetDelays(100, 60000);
    rest();
    RunMainLoopUntil([&] { return tip.IsShown(); }, 3000);
    ASSERT_TRUE(tip.IsShown());
    ASSERT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("schematic-tip-before-leaving.png").c_str()));
    ServerMove(outside);
    Settle(300);
    EXPECT_FALSE(tip.IsShown());
    // The same for the tip of a button of the selection's action bar.
    h.Wnd().ReplaceSelection({ CInstRef(pBox) });
    h.Wnd().RedrawAllNow();
    Settle();
    const gfx::RectF button = h.Wnd().GetModifier().GetActionButtonRect(0);
    const CPoint onButton(int(button.X + button.Width / 2), int(button.Y + button.Height / 2));
    MoveTo(h.Wnd(), CPoint(onButton.x + 1, onButton.y));
    Settle(50);
    MoveTo(h.Wnd(), onButton);
    RunMainLoopUntil([&] { return tip.IsShown(); }, 3000);
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(CString("Delete"), tip.GetText());
    ASSERT_TRUE(tip.GetWindow().SaveScreenPicture(BuildFolderFile("schematic-tip-action-button.png").c_str()));
    ServerMove(outside);
    Settle(300);
    EXPECT_FALSE(tip.IsShown());
}
}

namespace
{
// A double click into a module changes the view under a resting pointer:
// the module's tip, shown or on its way, goes with the view it described
// (it stayed over the module's inside until the pointer moved) and does not
// come back there.
TEST(BadgeTipDisplayTest, AModulesToolTipGoesWhenADoubleClickOpensTheModule)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CWindowHarness h(WindowBackend::Gtk, true, 400, 240);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    h.Root()->SetZoom(8.0f);
    auto* pModule = new CInstCustom(&h.Synth(), h.Root(), GetSymbolByKind(1), 20, 10);
    h.Root()->GetContents()->AddInstance(pModule);
    // Inside, a box away from where the pointer rests.
    CInst* pInner = pModule->NewInst(&h.Synth(), pModule, 11, 30, 2);
    ASSERT_NE(nullptr, pInner);
    pModule->GetContents()->AddInstance(pInner);
    h.Wnd().RedrawAllNow();
    Settle();
    CVQToolTipCtrl& tip = h.Wnd().GetToolTip();
    const gfx::RectF box = CInstRef(pModule).GetRect(8.0f);
    const CPoint onModule(int(box.X + box.Width / 2), int(box.Y + box.Height / 2));
    MoveTo(h.Wnd(), CPoint(onModule.x + 1, onModule.y + 1));
    Settle(50);
    MoveTo(h.Wnd(), onModule);
    ASSERT_TRUE(RunMainLoopUntil([&] { return tip.IsShown(); }, 3000)) << "the module's tip never showed";
    const CString moduleTip = tip.GetText();
    ASSERT_NE(-1, moduleTip.Find("Double-click to go inside")) << moduleTip.Std();
    ASSERT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("schematic-tip-before-opening.png").c_str()));

    ServerClicks(1, 2);
    ASSERT_TRUE(RunMainLoopUntil([&] { return h.Synth().GetCurrentModule() == pModule; }, 3000))
        << "the double click did not open the module";
    // Longer than the tip's delay: a tip on its way would show by now.
    RunMainLoopFor(int(tip.GetInitialDelay()) + 500);
    ASSERT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("schematic-tip-after-opening.png").c_str()));
    EXPECT_FALSE(tip.IsShown() && tip.GetText() == moduleTip) << "the module's tip stays over its inside";
    EXPECT_FALSE(tip.IsShown()) << "a tip over the inside's empty board: " << tip.GetText().Std();
    h.Wnd().ReplaceSelection({});
}
}
