// The symbols of the frame buffering and tracking components in a real GTK
// window: Video Delay feeding Motion Detect, CamShift Tracker and Video
// Save, drawn by the schematic window; the picture goes into the build
// folder. Skipped without a display.
#include "tests/support/WindowTestSupport.h"
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
CInst* PlaceKind(CInstCustom* pRoot, int typeId, int x, int y)
{
    CInst* p = pRoot->NewInst(pRoot->GetSynth(), pRoot, typeId, x, y);
    EXPECT_NE(nullptr, p) << "type id " << typeId;
    if (p)
        pRoot->GetContents()->AddInstance(p);
    return p;
}

TEST(VisionTrackingDisplayTest, TheWindowShowsTheBufferingAndTrackingSymbols)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CWindowHarness h(WindowBackend::Gtk, true, 640, 420);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    CInstCustom* pRoot = h.Root();
    CInst* pDelay = PlaceKind(pRoot, 602, 4, 26);
    CInst* pMotion = PlaceKind(pRoot, 599, 20, 4);
    CInst* pTrack = PlaceKind(pRoot, 597, 36, 4);
    CInst* pSave = PlaceKind(pRoot, 600, 52, 4);
    ASSERT_TRUE(pDelay && pMotion && pTrack && pSave);
    for (CInst* pTo : { pMotion, pTrack, pSave })
        ASSERT_NE(nullptr, pRoot->AddLink(pDelay, pTo, 0, 0));
    h.Wnd().RepaintBackBuffer();
    h.Wnd().Invalidate(false);
    Settle(300);
    const std::string png = BuildFolderFile("vision-tracking-symbols.png");
    ASSERT_TRUE(h.Wnd().SaveScreenPicture(png.c_str()));
    // Each body is drawn dark over the pale grid: sample below each title.
    const auto brightness = [&](int x, int y) {
        const gfx::ARGB c = h.ScreenPixel(x, y);
        return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
    };
    const int ground = brightness(600, 400);
    for (CInst* p : { pDelay, pMotion, pTrack, pSave })
    {
        int x = 0, y = 0, w = 0, hgt = 0;
        p->GetRect(&x, &y, &w, &hgt, pRoot->GetZoom());
        const int px = x + w / 2;
        const int py = y + hgt - static_cast<int>(pRoot->GetZoom());
        EXPECT_LT(brightness(px, py), ground * 2 / 3) << p->GetDisplayName().Std() << " at " << px << ", " << py;
    }
}
}
