// The engine switching the shown module in a real GTK window (under Xvfb
// when there is no display): the Multi-line Edit of the module left loses
// its control window, the one of the module shown gets its own, which takes
// keys typed through the X server; switching back shows the root's probe
// and edit again. Pictures of both views go to the build folder. Skipped
// without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/gui/InstEditML.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>

namespace
{

constexpr int kMultiLineEdit = 25;
constexpr float kZoom = 8.0f;

CInstEditML* AddEdit(CInstCustom* pModule, int x, int y)
{
    CInst* p = pModule->NewInst(pModule->GetSynth(), pModule, kMultiLineEdit, x, y);
    if (p)
        pModule->GetContents()->AddInstance(p);
    return dynamic_cast<CInstEditML*>(p);
}

bool HasVisibleWindow(const CInstEditML* p)
{
    return p->GetWindow() && p->GetWindow()->IsCreated() && p->GetWindow()->IsWindowVisible();
}

}

TEST(ModuleSwitchDisplayTest, TheShownModulesEditControlsAreTheOnesOnScreen)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CWindowHarness h(WindowBackend::Gtk, true, 400, 300);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));

    // The root: the probe at grid (10, 5) and an edit at (20, 12); the
    // inner module (at (30, 5)) holds an edit at (2, 2).
    CInstEditML* pOuterEdit = AddEdit(h.Root(), 20, 12);
    auto* pInner = new CInstCustom(&h.Synth(), h.Root(), GetSymbolByKind(1), 30, 5);
    h.Root()->GetContents()->AddInstance(pInner);
    pInner->SetZoom(kZoom);
    CInstEditML* pInnerEdit = AddEdit(pInner, 2, 2);
    ASSERT_NE(nullptr, pOuterEdit);
    ASSERT_NE(nullptr, pInnerEdit);
    h.Synth().CreateControlWindows(&h.Wnd(), kZoom, 0, 0);
    Settle();
    ASSERT_TRUE(HasVisibleWindow(pOuterEdit));
    const CPoint probeCentre(104, 52);
    ASSERT_EQ(CProbeModule::kColour, h.ScreenPixel(probeCentre.x, probeCentre.y));

    h.Synth().ShowModule(pInner, &h.Wnd(), kZoom, 0, 0);
    h.Wnd().RedrawAllNow();
    Settle();
    EXPECT_EQ(nullptr, pOuterEdit->GetWindow()) << "the module left drops its control";
    ASSERT_TRUE(HasVisibleWindow(pInnerEdit));
    EXPECT_NE(CProbeModule::kColour, h.ScreenPixel(probeCentre.x, probeCentre.y)) << "the root is not drawn";
    // The inner edit lies from (32, 32): typed keys reach it.
    Click(h.Wnd(), CPoint(60, 60));
    TypeText("inside");
    EXPECT_STREQ("inside", pInnerEdit->GetText().GetString());
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("module-switch-inner.png").c_str()));

    h.Synth().ShowModule(h.Root(), &h.Wnd(), kZoom, 0, 0);
    h.Wnd().RedrawAllNow();
    Settle();
    EXPECT_EQ(nullptr, pInnerEdit->GetWindow());
    EXPECT_TRUE(HasVisibleWindow(pOuterEdit));
    EXPECT_EQ(CProbeModule::kColour, h.ScreenPixel(probeCentre.x, probeCentre.y));
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("module-switch-root.png").c_str()));
    // The edits' windows go before the schematic window that holds them.
    h.Root()->GetContents()->DestroyControlWindows();
}
