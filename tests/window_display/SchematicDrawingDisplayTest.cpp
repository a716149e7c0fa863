// A schematic with boxes, links (one bent, one with an error, three from
// one output), a module showing its connector names and a display fed a
// sine, drawn by the schematic window in a real GTK window; the picture the
// window shows goes into the build folder. Skipped without a display.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/gui/InstDispWave.h"
#include "components/stream/PolyDisplay.h"
#include "core/InstModuleIO.h"
#include "core/Link.h"
#include "core/LinkPoints.h"
#include "core/ModuleContents.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
class CSineSource : public CInst
{
public:
    using CInst::CInst;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_values; }
    FloatVector m_values;
};

CInst* Place(CInstCustom* pModule, CInst* p, const char* caption)
{
    p->SetCaption(caption);
    pModule->GetContents()->AddInstance(p);
    return p;
}
}

TEST(SchematicDrawingDisplayTest, TheWindowShowsBoxesLinksModulesAndDisplays)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    CSymbol kind;               // outlives the harness and its components
    kind.m_kindId = 970;
    kind.SetBounds(0, 0, 6, 5);
    kind.AddInputAt(ConnFloat, 0, 1, "a");
    kind.AddInputAt(ConnFloat, 0, 3, "b");
    kind.AddOutputAt(ConnFloat, 6, 1, "x");
    kind.AddOutputAt(ConnFloatArray, 6, 3, "y");
    kind.AddRoundRectARGB(0.5f, 0, 5, 5, 0xFF, 0x20, 0x80, 0xC0);

    CWindowHarness h(WindowBackend::Gtk, true, 720, 400);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    CInstCustom* pRoot = h.Root();
    CSynth* pSynth = &h.Synth();
    const auto box = [&](int x, int y, const char* caption) {
        return Place(pRoot, new CInst(pSynth, pRoot, &kind, x, y), caption);
    };
    CInst* pA = box(2, 14, "A");
    CInst* pB = box(22, 12, "B");
    CInst* pC = box(22, 20, "C");
    CInst* pD = box(22, 28, "D");
    pRoot->AddLink(pA, pB, 0, 0);
    pRoot->AddLink(pA, pC, 0, 0);
    pRoot->AddLink(pA, pD, 0, 0);
    CLink* pBent = pRoot->AddLink(pB, pD, 0, 1);
    pBent->GetOrCreatePoints().AddPoint(34, 14);
    pBent->GetOrCreatePoints().AddPoint(34, 24);
    pRoot->AddLink(pB, pC, 1, 1)->SetErrorBits(true, false);

    auto* pSource = static_cast<CSineSource*>(Place(pRoot, new CSineSource(pSynth, pRoot, &kind, 2, 34), "Sine"));
    for (int i = 0; i < 256; i++)
        pSource->m_values.push_back(std::sin(2 * 3.14159265f * 4 * i / 256));
    CInst* pWave = Place(pRoot, new CInstDispWave(pSynth, pRoot, GetSymbolByKind(51), 44, 14), "Wave");
    pRoot->AddLink(pSource, pWave, 1, 0);
    pWave->L2R_TriggerId(pSynth->NewTriggerId(), 0);

    auto* pSub = static_cast<CInstCustom*>(pRoot->NewInst(pSynth, pRoot, 1, 44, 38));
    Place(pRoot, pSub, "Filter");
    Place(pSub, pSub->NewInst(pSynth, pSub, 138, 2, 2), "Cutoff");
    Place(pSub, pSub->NewInst(pSynth, pSub, 139, 20, 2), "Out");
    pSub->UpdateConnectors();
    pSub->Resize(14, 6);
    pRoot->AddLink(pD, pSub, 0, 0);

    h.Wnd().RedrawAllNow();
    RunMainLoopFor(200);
    const std::string png = BuildFolderFile("schematic-drawing-window.png");
    ASSERT_TRUE(h.Wnd().SaveScreenPicture(png.c_str()));
    std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
    ASSERT_NE(nullptr, pPicture);
    gfx::Color c;
    // Box A's body and the display's black body.
    pPicture->GetPixel(5 * 8, 17 * 8, &c);
    EXPECT_EQ(0xFF2080C0u, c.GetValue());
    pPicture->GetPixel(45 * 8, 24 * 8, &c);
    EXPECT_EQ(0xFF000000u, c.GetValue());
}

// A Poly Display in the window: its box and, before any capture, the curve
// of 100 zero samples as a yellow line 20 pixels under its top.
TEST(SchematicDrawingDisplayTest, APolyDisplayDrawsItsCaptureCurve)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    CWindowHarness h(WindowBackend::Gtk, true, 400, 240);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    CInstCustom* pRoot = h.Root();
    auto* pDisplay = new CInstPolyDisplay(&h.Synth(), pRoot, GetSymbolByKind(21), 10, 8);
    Place(pRoot, pDisplay, "Voices");
    h.Wnd().RedrawAllNow();
    RunMainLoopFor(200);
    const std::string png = BuildFolderFile("poly-display-window.png");
    ASSERT_TRUE(h.Wnd().SaveScreenPicture(png.c_str()));
    std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
    ASSERT_NE(nullptr, pPicture);
    // The line: x from 2s + s gx, y = 2s + s gy + 20 at s = 8.
    const int left = 16 + 80;
    const int y = 16 + 64 + 20;
    int lit = 0;
    for (int x = left + 2; x < left + 98; x += 4)
    {
        for (int dy : { -1, 0, 1 })
        {
            gfx::Color c;
            pPicture->GetPixel(x, y + dy, &c);
            const gfx::ARGB v = c.GetValue();
            const unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            if (r > 0x60 && g > 0x60 && 2 * b < r)
            {
                lit++;
                break;
            }
        }
    }
    EXPECT_GT(lit, 20);
}
