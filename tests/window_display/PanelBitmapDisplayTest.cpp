// Pictures on a module's front panel in a real GTK window (under Xvfb when
// there is no display): Bitmap Draw opaque and at half alpha, Bitmap Area,
// Bitmap Draw Transform through a colour matrix, shapes and text, and a
// picture that a drag moves (Mouse Area, X Drag Accumulate, Float to Area,
// Bitmap Draw). The press, the moves and the release are synthesised
// through GDK. Screenshots before and after go to the build folder.
// Skipped without a display.
#include "tests/support/WindowTestSupport.h"
#include "tests/window_display/PanelBuilder.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/gui/InstDragAccumulators.h"
#include "core/Area.h"
#include "core/ColourMatrix.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/ModuleContents.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace
{

constexpr ArgbColour kBackground = 0xFFF0F0E8;
constexpr ArgbColour kPictureRed = 0xFFD03030;
constexpr ArgbColour kPictureBlue = 0xFF3040D0;

// 32 x 16: red on the left half, blue on the right, a yellow diagonal.
std::unique_ptr<gfx::Bitmap> Picture()
{
    auto pBitmap = std::make_unique<gfx::Bitmap>(32, 16, gfx::PixelFormat32bppARGB);
    gfx::Graphics graphics(pBitmap.get());
    gfx::SolidBrush red { gfx::Color(kPictureRed) };
    gfx::SolidBrush blue { gfx::Color(kPictureBlue) };
    graphics.FillRectangle(&red, gfx::Rect(0, 0, 16, 16));
    graphics.FillRectangle(&blue, gfx::Rect(16, 0, 16, 16));
    gfx::Pen yellow { gfx::Color(0xFFFFE000), 2.0f };
    graphics.DrawLine(&yellow, 18.0f, 2.0f, 30.0f, 14.0f);
    return pBitmap;
}

// A pointer event put into GDK's queue for the client window at client
// point (x, y); GTK dispatches it as it would the server's.
void PutPointerEvent(GdkWindow* pWindow, GdkEventType type, CPoint client)
{
    GdkEvent* pEvent = gdk_event_new(type);
    GdkDevice* pPointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(pWindow)));
    int rootX = 0, rootY = 0;
    gdk_window_get_root_coords(pWindow, client.x, client.y, &rootX, &rootY);
    if (type == GDK_MOTION_NOTIFY)
    {
        pEvent->motion.window = GDK_WINDOW(g_object_ref(pWindow));
        pEvent->motion.send_event = TRUE;
        pEvent->motion.time = GDK_CURRENT_TIME;
        pEvent->motion.x = client.x;
        pEvent->motion.y = client.y;
        pEvent->motion.x_root = rootX;
        pEvent->motion.y_root = rootY;
        pEvent->motion.state = GDK_BUTTON1_MASK;
    }
    else
    {
        pEvent->button.window = GDK_WINDOW(g_object_ref(pWindow));
        pEvent->button.send_event = TRUE;
        pEvent->button.time = GDK_CURRENT_TIME;
        pEvent->button.x = client.x;
        pEvent->button.y = client.y;
        pEvent->button.x_root = rootX;
        pEvent->button.y_root = rootY;
        pEvent->button.button = 1;
        pEvent->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    }
    gdk_event_set_device(pEvent, pPointer);
    gdk_event_put(pEvent);
    gdk_event_free(pEvent);
}

bool Near(ArgbColour a, ArgbColour b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance)
            return false;
    }
    return true;
}

}

TEST(PanelBitmapDisplayTest, PicturesOnAPanelAndOneMovedByADrag)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk, false, 400, 260);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    GdkWindow* pClient = GetClientGdkWindow(&h.Wnd());
    ASSERT_NE(nullptr, pClient);
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    std::unique_ptr<gfx::Bitmap> pPicture = Picture();

    // The module at grid (1, 9); its panel area (1, 1, 36, 14) covers the
    // client pixels (16, 80) to (304, 192) at zoom 8: panel point (gx, gy)
    // is client (16 + 8 gx, 80 + 8 gy).
    CInstModStart* pStart = nullptr;
    CInstCustom* pModule = AddPanelModule(&h.Synth(), h.Root(), "Pictures", &pStart);
    ASSERT_NE(nullptr, pStart);
    const auto client = [](float gx, float gy)
    {
        return CPoint(16 + static_cast<int>(gx * 8), 80 + static_cast<int>(gy * 8));
    };
    {
        CPanelBuilder b(&h.Synth(), pModule, pStart);
        b.Shape(218, Area { 0, 0, 36, 14 }, true, kBackground);

        // The picture opaque, at half alpha, a part of it, and recoloured.
        CInst* pOpaque = b.Add(106);
        b.Value(pOpaque, 1, ConnArea)->m_area = Area { 1, 1, 8, 4 };
        b.Value(pOpaque, 2, ConnBitmap)->m_pBitmap = pPicture.get();
        CInst* pHalf = b.Add(106);
        b.Value(pHalf, 1, ConnArea)->m_area = Area { 10, 1, 8, 4 };
        b.Value(pHalf, 2, ConnBitmap)->m_pBitmap = pPicture.get();
        b.Value(pHalf, 3, ConnInt)->m_float = 128;
        CInst* pPart = b.Add(172);
        b.Value(pPart, 1, ConnBitmap)->m_pBitmap = pPicture.get();
        b.Value(pPart, 2, ConnArea)->m_area = Area { 0, 0, 16, 16 };
        b.Value(pPart, 3, ConnArea)->m_area = Area { 19, 1, 4, 4 };
        CInst* pSwapped = b.Add(372);
        b.Value(pSwapped, 1, ConnArea)->m_area = Area { 24, 1, 8, 4 };
        b.Value(pSwapped, 2, ConnBitmap)->m_pBitmap = pPicture.get();
        CPanelValue* pMatrix = b.Value(pSwapped, 3, ConnColourMatrix);
        pMatrix->m_matrix.m[0] = 0;         // red in, blue out and back
        pMatrix->m_matrix.m[2] = 1;
        pMatrix->m_matrix.m[12] = 0;
        pMatrix->m_matrix.m[10] = 1;

        // Shapes and text.
        CInst* pEllipse = b.Add(221);
        b.Value(pEllipse, 1, ConnArea)->m_area = Area { 32.5f, 1, 1.4f, 4 };
        b.Value(pEllipse, 2, ConnPen)->m_pen = gfx::Pen(gfx::Color(0xFF008000), 0.25f);
        CInst* pTitle = b.Add(96);
        b.Value(pTitle, 1, ConnArea)->m_area = Area { 1, 6, 18, 3 };
        b.Value(pTitle, 2, ConnColour)->m_colour = 0xFF202020;
        b.Value(pTitle, 3, ConnString)->m_text = "Drag the picture";

        // The moving picture: a Mouse Area over the strip, an X Drag
        // Accumulate (1..27, one per grid unit) as the picture's x.
        CInst* pMouseArea = b.Add(65);
        b.Value(pMouseArea, 1, ConnArea)->m_area = Area { 0, 10, 36, 4 };
        auto* pKnob = static_cast<CInstMouseDragAcu*>(b.Add(110, pMouseArea));
        b.Value(pKnob, 1, ConnFloat)->m_float = 1;
        b.Value(pKnob, 2, ConnFloat)->m_float = 27;
        b.Value(pKnob, 3, ConnFloat)->m_float = 1;
        b.Value(pKnob, 4, ConnFloat)->m_float = 1;
        pKnob->L2R_TriggerId(h.Synth().NewTriggerId(), 4);
        CInst* pPlace = b.Add(54, nullptr, false);
        b.Link(pKnob, 0, pPlace, 0);
        b.Value(pPlace, 1, ConnFloat)->m_float = 10;
        b.Value(pPlace, 2, ConnFloat)->m_float = 8;
        b.Value(pPlace, 3, ConnFloat)->m_float = 4;
        CInst* pMoving = b.Add(106);
        b.Link(pPlace, 0, pMoving, 1);
        b.Value(pMoving, 2, ConnBitmap)->m_pBitmap = pPicture.get();
        CInst* pValueText = b.Add(96);
        b.Value(pValueText, 1, ConnArea)->m_area = Area { 20, 6, 8, 3 };
        b.Value(pValueText, 2, ConnColour)->m_colour = 0xFF202020;
        b.Link(pKnob, 0, pValueText, 3);
        CInst* pRedraw = b.Add(132);
        b.Link(pKnob, 2, pRedraw, 1);

        h.Wnd().RepaintBackBuffer();
        h.Wnd().Invalidate(false);
        Settle();
        EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("panel-bitmaps-before.png").c_str()));
        const CPoint opaqueRed = client(2, 2);
        const CPoint opaqueBlue = client(7.5f, 1.5f);
        EXPECT_TRUE(Near(kPictureRed, h.ScreenPixel(opaqueRed.x, opaqueRed.y), 2)) << "opaque, red half";
        EXPECT_TRUE(Near(kPictureBlue, h.ScreenPixel(opaqueBlue.x, opaqueBlue.y), 2)) << "opaque, blue half";
        const CPoint half = client(11, 2);
        EXPECT_TRUE(Near(0xFFE09090, h.ScreenPixel(half.x, half.y), 6)) << "half alpha over the background";
        const CPoint part = client(21, 3);
        EXPECT_TRUE(Near(kPictureRed, h.ScreenPixel(part.x, part.y), 2)) << "the left half only";
        const CPoint swapped = client(25, 2);
        EXPECT_TRUE(Near(0xFF3030D0, h.ScreenPixel(swapped.x, swapped.y), 2)) << "red became blue";
        const CPoint before = client(11, 11);
        EXPECT_TRUE(Near(kPictureRed, h.ScreenPixel(client(2, 11).x, client(2, 11).y), 2)) << "the picture at x 1";
        EXPECT_EQ(kBackground, h.ScreenPixel(before.x, before.y));

        // Press on the picture, drag it 9 grid units to the right, release.
        const CPoint press = client(3, 12);
        PutPointerEvent(pClient, GDK_BUTTON_PRESS, press);
        Settle();
        EXPECT_EQ(pKnob, h.Synth().GetCaptureInst());
        for (int step = 1; step <= 9; step++)
        {
            PutPointerEvent(pClient, GDK_MOTION_NOTIFY, CPoint(press.x + step * 8, press.y));
            Settle();
        }
        PutPointerEvent(pClient, GDK_BUTTON_RELEASE, CPoint(press.x + 9 * 8, press.y));
        Settle();
        EXPECT_NEAR(10.0f, pKnob->GetValue(0), 0.01f);
        EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());
        EXPECT_TRUE(h.Synth().GetDragInsts().empty());

        RunMainLoopFor(100);
        Settle();
        EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("panel-bitmaps-after.png").c_str()));
        EXPECT_TRUE(Near(kPictureRed, h.ScreenPixel(before.x, before.y), 2)) << "the picture moved to x 10";
        EXPECT_EQ(kBackground, h.ScreenPixel(client(2, 11).x, client(2, 11).y));

        h.Root()->GetContents()->RemoveInst(pModule);
        delete pModule;             // before the panel's kinds go
    }
    h.Wnd().RepaintBackBuffer();
}
