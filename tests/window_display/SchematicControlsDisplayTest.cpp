// A Slider and an ADSR envelope editor in the schematic window of a real
// GTK window (under Xvfb when there is no display): drags made by the X
// server move the slider's handle and the envelope's decay/sustain corner;
// the values follow, the window shows them, and a record saved after the
// drag loads into a twin with the same values. Pictures before and after
// go to the build folder. Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/gui/InstSchematicControls.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

namespace
{
constexpr float kZoom = 8.0f;      // the harness window's zoom, origin (0, 0)

// The client pixel of a body point (grid units) of a control.
CPoint BodyPixel(CInst* p, float bx, float by)
{
    return CPoint(static_cast<int>(kZoom * (p->GetX() + 1 + bx)), static_cast<int>(kZoom * (p->GetY() + 1 + by)));
}

std::vector<uint8_t> Saved(CInst* p)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        p->SaveData(ar);
        ar.Close();
    }
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength());
}

void Load(CInst* p, std::vector<uint8_t> bytes)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    p->LoadData(ar, 0);
}

template <class T>
T* Place(CWindowHarness& h, short typeId, int x, int y)
{
    CInst* pInst = h.Root()->NewInst(&h.Synth(), h.Root(), typeId, x, y);
    if (!pInst)
        return nullptr;
    h.Root()->GetContents()->AddInstance(pInst);
    return dynamic_cast<T*>(pInst);
}
}

TEST(SchematicControlsDisplayTest, ServerDragsMoveTheSliderAndTheEnvelopeCorner)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CWindowHarness h(WindowBackend::Gtk, true);     // the editor: a control takes the press
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));

    auto* pSlider = Place<CInstGuiSlider>(h, 71, 2, 10);
    auto* pAdsr = Place<CInstGuiADSR2>(h, 50, 24, 9);
    ASSERT_NE(nullptr, pSlider);
    ASSERT_NE(nullptr, pAdsr);
    h.Wnd().RedrawAllNow();
    RunMainLoopFor(200);
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("schematic-controls-before.png").c_str()));

    // The slider's handle from the middle to a quarter of its 18 units.
    ServerDrag(h.Wnd(), BodyPixel(pSlider, 9, 1), BodyPixel(pSlider, 4.5f, 1.5f));
    EXPECT_NEAR(0.25f, pSlider->GetValue(), 1.0f / (18 * kZoom));
    EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());

    // The corner (decay point 0.25, sustain 0.5) up and right on the
    // 12 by 7 body: decay point 0.3, sustain 0.75.
    ServerDrag(h.Wnd(), BodyPixel(pAdsr, 3, 3.5f), BodyPixel(pAdsr, 3.6f, 1.75f));
    EXPECT_NEAR(0.75f, pAdsr->GetSustain(), 1.0f / (7 * kZoom));
    EXPECT_NEAR(0.7f, pAdsr->GetDecay(), 4.0f / (12 * kZoom));
    EXPECT_EQ(0.5f, pAdsr->GetAttack());
    EXPECT_EQ(0.5f, pAdsr->GetRelease());
    EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());

    // No redraw asked for here: the end of each drag brought the window's
    // picture up to date.
    RunMainLoopFor(200);
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("schematic-controls-after.png").c_str()));
    // The slider's value line now crosses the body at a quarter.
    const CPoint line = BodyPixel(pSlider, pSlider->GetValue() * 18, 1);
    const gfx::ARGB shown = h.ScreenPixel(line.x, line.y);
    EXPECT_GT((shown >> 16) & 0xFF, 0xC0u);
    EXPECT_LT(shown & 0xFF, 0x60u);
    const gfx::ARGB oldPlace = h.ScreenPixel(BodyPixel(pSlider, 9, 1).x, BodyPixel(pSlider, 9, 1).y);
    EXPECT_EQ(0xFF000000, oldPlace);

    // Saved and loaded, the values stay.
    auto* pSliderTwin = Place<CInstGuiSlider>(h, 71, 2, 18);
    auto* pAdsrTwin = Place<CInstGuiADSR2>(h, 50, 24, 20);
    ASSERT_NE(nullptr, pSliderTwin);
    ASSERT_NE(nullptr, pAdsrTwin);
    Load(pSliderTwin, Saved(pSlider));
    Load(pAdsrTwin, Saved(pAdsr));
    EXPECT_EQ(pSlider->GetValue(), pSliderTwin->GetValue());
    EXPECT_EQ(pAdsr->GetSustain(), pAdsrTwin->GetSustain());
    EXPECT_EQ(pAdsr->GetDecay(), pAdsrTwin->GetDecay());
}
