// The editor's schematic layer in a real GTK window at zoom 8 and 16: one
// selected component with its tab-shaped fill, connector name tabs and
// action bar, beside a synchronised module with its badge; the pointer over
// an output takes the link cursor's picture. The pictures go into the build
// folder. Skipped without a display.
#include "tests/support/WindowTestSupport.h"
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/ModuleContents.h"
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
class SelectionDisplayTest : public ::testing::TestWithParam<int>
{
};

TEST_P(SelectionDisplayTest, TheSelectionShowsItsTabBarAndBadge)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    const int zoom = GetParam();
    CSymbol kind;
    kind.m_kindId = 971;
    kind.SetBounds(0, 0, 6, 5);
    kind.AddInputAt(ConnFloat, 0, 1, "freq");
    kind.AddInputAt(ConnFloat, 0, 3, "");
    kind.AddOutputAt(ConnFloat, 6, 1, "out");
    kind.AddRoundRectARGB(0.5f, 0, 5, 5, 0xFF, 0x20, 0x80, 0xC0);
    const bool savedStatistics = CAppSettings::Instance().m_showModuleStatistics;
    CAppSettings::Instance().m_showModuleStatistics = true;

    CWindowHarness h(WindowBackend::Gtk, true, 800, 500);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    CInstCustom* pRoot = h.Root();
    pRoot->SetZoom(float(zoom));
    CInst* pSelected = new CInst(&h.Synth(), pRoot, &kind, 36, 4);
    pSelected->SetCaption("Osc");
    pRoot->GetContents()->AddInstance(pSelected);
    auto* pModule = static_cast<CInstCustom*>(pRoot->NewInst(&h.Synth(), pRoot, 1, 36, 18));
    pRoot->GetContents()->AddInstance(pModule);
    auto* pCopy = static_cast<CInstCustom*>(pRoot->NewInst(&h.Synth(), pRoot, 1, 60, 18));
    pRoot->GetContents()->AddInstance(pCopy);
    for (int i = 0; i < 3; i++)
        pModule->GetContents()->AddInstance(new CInst(&h.Synth(), pModule, &kind, 2 + 10 * i, 2));
    CInstRef(pModule).SetSyncId(9);
    CInstRef(pCopy).SetSyncId(9);
    h.Wnd().ReplaceSelection({ CInstRef(pSelected) });
    h.Wnd().RedrawAllNow();
    RunMainLoopFor(200);

    const std::string png = BuildFolderFile("schematic-selection-z" + std::to_string(zoom) + ".png");
    ASSERT_TRUE(h.Wnd().SaveScreenPicture(png.c_str()));
    std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
    ASSERT_NE(nullptr, pPicture);
    gfx::Color c;
    // The bar's plate under the selection's lower-left corner.
    const int barY = (4 + 5) * zoom + 1 + zoom;
    pPicture->GetPixel(36 * zoom + zoom / 4, barY, &c);
    EXPECT_GT(c.GetValue() & 0xFF, 0xE0u) << std::hex << c.GetValue();

    h.Wnd().ReplaceSelection({ CInstRef(pModule), CInstRef(pCopy) });
    h.Wnd().RedrawAllNow();
    RunMainLoopFor(200);
    const std::string badge = BuildFolderFile("schematic-badge-z" + std::to_string(zoom) + ".png");
    ASSERT_TRUE(h.Wnd().SaveScreenPicture(badge.c_str()));

    MoveTo(h.Wnd(), CPoint(42 * zoom - 1, 5 * zoom));     // the box's right edge is outside it
    Settle();
    EXPECT_EQ(164, h.Wnd().GetCursorPictureKey()) << "the pointer over an output";
    CAppSettings::Instance().m_showModuleStatistics = savedStatistics;
}

INSTANTIATE_TEST_SUITE_P(Zooms, SelectionDisplayTest, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Zoom" + std::to_string(info.param);
                         });
}
