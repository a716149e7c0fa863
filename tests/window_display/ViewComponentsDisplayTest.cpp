// Draw and mouse components on a module's front panel in a real GTK window
// (under Xvfb when there is no display): one of each drawing kind, and a
// knob made of a Mouse Area, an X Drag Accumulate and a Text Draw that a
// drag synthesised by the X server turns; a key pressed through the server
// reaches Is Key Pressed. Screenshots before and after go to the build
// folder. Skipped without a display.
#include "tests/window_display/PanelBuilder.h"
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/gui/InstDragAccumulators.h"
#include "core/Area.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "core/PointArray.h"
#include "platform/graphics/Pen.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/KeyState.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <memory>
#include <vector>

#include <X11/keysym.h>

namespace
{
TEST(ViewComponentsDisplayTest, APanelOfDrawKindsAndAKnobTurnedByADrag)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk, false, 400, 260);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());

    // The module at grid (1, 9); its panel area (1, 1, 36, 14) covers the
    // client pixels (16, 80) to (304, 192) at zoom 8.
    CInstModStart* pStart = nullptr;
    CInstCustom* pModule = AddPanelModule(&h.Synth(), h.Root(), "Panel", &pStart);
    ASSERT_NE(nullptr, pStart);
    {
        CPanelBuilder b(&h.Synth(), pModule, pStart);
        // Background, then the shapes in a row.
        b.Shape(218, Area { 0, 0, 36, 14 }, true, 0xFFF0F0E8);
        b.Shape(219, Area { 1, 1, 3, 3 }, false, 0xFFC00000);
        b.Shape(221, Area { 5, 1, 3, 3 }, false, 0xFF0000C0);
        CInst* pRound = b.Shape(98, Area { 9, 1, 3, 3 }, false, 0xFF008000);
        (void)pRound;
        CInst* pArc = b.Shape(109, Area { 13, 1, 3, 3 }, false, 0xFF800080);
        b.Value(pArc, 4, ConnFloat)->m_float = 270;
        b.Shape(62, Area { 17, 1, 3, 3 }, false, 0xFF000000);
        b.Shape(218, Area { 21, 1, 3, 3 }, true, 0xFFE08000);
        b.Shape(220, Area { 25, 1, 3, 3 }, true, 0xFF00A0A0);
        b.Shape(53, Area { 29, 1, 3, 3 }, true, 0xFFA0A000);

        // Graphs.
        FloatVector wave;
        for (int i = 0; i < 24; i++)
            wave.push_back(0.8f * std::sin(i * 0.5f));
        CInst* pLines = b.Add(163);
        b.Value(pLines, 1, ConnFloatArray)->m_floats = wave;
        b.Value(pLines, 2, ConnArea)->m_area = Area { 1, 5, 6, 3 };
        b.Value(pLines, 3, ConnPen)->m_pen = gfx::Pen(gfx::Color(0xFF0000C0), 0.2f);
        CInst* pFilled = b.Add(230);
        FloatVector ramp;
        for (int i = 0; i < 12; i++)
            ramp.push_back(i / 12.0f);
        b.Value(pFilled, 1, ConnFloatArray)->m_floats = ramp;
        b.Value(pFilled, 2, ConnArea)->m_area = Area { 8, 5, 6, 3 };
        b.Value(pFilled, 3, ConnPen)->m_pen = gfx::Pen(gfx::Color(0xFF008000), 0.2f);
        b.Value(pFilled, 7, ConnInt)->m_float = 2;
        CInst* pDots = b.Add(618);
        b.Value(pDots, 1, ConnFloatArray)->m_floats = wave;
        b.Value(pDots, 2, ConnArea)->m_area = Area { 15, 5, 5, 3 };
        b.Value(pDots, 3, ConnColour)->m_colour = 0xFFC00000;
        b.Value(pDots, 4, ConnFloat)->m_float = 0.15f;
        CInst* pPoints = b.Add(241);
        b.Value(pPoints, 1, ConnArea)->m_area = Area { 21, 5, 5, 3 };
        CPanelValue* pArray = b.Value(pPoints, 2, ConnPointArray);
        pArray->m_xs = { 0, 0.3f, 0.6f, 1 };
        pArray->m_ys = { 0, 1, 0.2f, 0.8f };
        b.Value(pPoints, 3, ConnPen)->m_pen = gfx::Pen(gfx::Color(0xFF800080), 0.2f);
        b.Value(pPoints, 5, ConnBoolean)->m_float = 1;

        // Gradients.
        CInst* pLinear = b.Add(446);
        b.Value(pLinear, 1, ConnArea)->m_area = Area { 27, 5, 3, 3 };
        b.Value(pLinear, 3, ConnColour)->m_colour = 0xFFFF0000;
        b.Value(pLinear, 4, ConnColour)->m_colour = 0xFF0000FF;
        CInst* pSun = b.Add(447);
        b.Value(pSun, 1, ConnArea)->m_area = Area { 31, 5, 2, 3 };
        b.Value(pSun, 3, ConnColour)->m_colour = 0xFFFFFF00;
        b.Value(pSun, 4, ConnColour)->m_colour = 0xFF008000;

        // Transforms and clip, each with a shape behind it.
        CInst* pTranslate = b.Add(84);
        b.Value(pTranslate, 1, ConnFloat)->m_float = 1;
        b.Shape(218, Area { 12, 10, 2, 2 }, true, 0xFF4040FF, pTranslate);
        CInst* pRotate = b.Add(107);
        b.Value(pRotate, 1, ConnFloat)->m_float = 18;
        b.Value(pRotate, 2, ConnFloat)->m_float = 11;
        b.Value(pRotate, 3, ConnFloat)->m_float = 30;
        b.Shape(219, Area { 17, 10, 2, 2 }, false, 0xFFC00000, pRotate);
        CInst* pClip = b.Add(428);
        b.Value(pClip, 1, ConnArea)->m_area = Area { 21, 10, 2, 3 };
        b.Shape(220, Area { 21, 10, 3, 3 }, true, 0xFF00A000, pClip);
        CInst* pSmooth = b.Add(224);
        b.Value(pSmooth, 1, ConnBoolean)->m_float = 1;
        b.Shape(221, Area { 26, 10, 3, 3 }, false, 0xFF000000, pSmooth);

        // The knob: a Mouse Area, an X Drag Accumulate (0..1, 0.05 a grid
        // unit), its value as text, a Redraw on every change.
        b.Shape(53, Area { 1, 10, 8, 3 }, true, 0xFF303840);
        CInst* pMouseArea = b.Add(65);
        b.Value(pMouseArea, 1, ConnArea)->m_area = Area { 1, 10, 8, 3 };
        auto* pKnob = static_cast<CInstMouseDragAcu*>(b.Add(110, pMouseArea));
        b.Value(pKnob, 2, ConnFloat)->m_float = 1;
        b.Value(pKnob, 3, ConnFloat)->m_float = 0.05f;
        CPanelValue* pSet = b.Value(pKnob, 4, ConnFloat);
        pSet->m_float = 0.2f;
        pKnob->L2R_TriggerId(h.Synth().NewTriggerId(), 4);
        CInst* pText = b.Add(96);
        b.Value(pText, 1, ConnArea)->m_area = Area { 1, 10, 8, 3 };
        b.Value(pText, 2, ConnColour)->m_colour = 0xFFFFFFFF;
        b.Link(pKnob, 0, pText, 3);
        CInst* pRedraw = b.Add(132);
        b.Link(pKnob, 2, pRedraw, 1);

        // Is Key Pressed "a".
        CInst* pKey = b.Add(253, nullptr, false);
        b.Value(pKey, 0, ConnString)->m_text = "a";

        h.Wnd().RepaintBackBuffer();
        h.Wnd().Invalidate(false);
        Settle();
        EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("view-components-before.png").c_str()));
        EXPECT_EQ(0xFFE08000u, h.ScreenPixel(16 + 22 * 8 + 4, 80 + 2 * 8)) << "the filled rectangle";
        EXPECT_EQ(0xFF4040FFu, h.ScreenPixel(16 + 14 * 8, 80 + 11 * 8)) << "translated by one grid unit";

        // Drag the knob 6 grid units to the right: 0.2 + 6 × 0.05 = 0.5.
        const CPoint press(16 + 5 * 8, 80 + 11 * 8 + 4);
        MoveTo(h.Wnd(), press);
        Settle();
        ServerButton(true);
        Settle();
        for (int step = 1; step <= 6; step++)
        {
            MoveTo(h.Wnd(), CPoint(press.x + step * 8, press.y));
            Settle();
        }
        ServerButton(false);
        Settle();
        EXPECT_NEAR(0.5f, pKnob->GetValue(0), 0.02f);
        EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());

        // A key through the server.
        h.Wnd().SetFocus();
        Settle();
        ServerKey(XK_a, true);
        Settle();
        EXPECT_TRUE(pKey->GetOutputAt(0)->R2L_GetBoolean(h.Synth().NewTriggerId())) << "a held";
        ServerKey(XK_a, false);
        Settle();
        EXPECT_FALSE(pKey->GetOutputAt(0)->R2L_GetBoolean(h.Synth().NewTriggerId())) << "a released";

        RunMainLoopFor(100);
        Settle();
        EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("view-components-after.png").c_str()));

        h.Root()->GetContents()->RemoveInst(pModule);
        delete pModule;             // before the builder's kinds go
    }
    h.Wnd().RepaintBackBuffer();
}
}
