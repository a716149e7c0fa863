// A Ruby code component drawing a knob on a module's front panel in a real
// GTK window (under Xvfb when there is no display): the script paints a path
// gradient, a pointer, its value as text and a bitmap; a drag synthesised by
// the X server turns it through the script's captured mouse methods, its
// value leaves an output, the pointer over it is the hand; saved and loaded
// again, its state (value, Color, Pen, Font) is back and it draws the same.
// Screenshots go to the build folder. Skipped without a display.
#include "tests/ruby/RubyTestSupport.h"
#include "tests/window_display/PanelBuilder.h"
#include "tests/window_display/WindowTestSupport.h"

#include "components/Registry.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// The knob at grid (1, 1, 10, 10) of the panel; 0.05 a grid unit dragged up.
std::string KnobScript(const std::string& badgeFile)
{
    return "def init\n"
           "  @value ||= 0.25\n"
           "  @colour ||= Color.new(192, 0, 0)\n"
           "  @pen ||= Pen.new(@colour, 0.4)\n"
           "  @font ||= Font.new('Arial', 1.2, 'Bold')\n"
           "  @badge = Bitmap.new('" + badgeFile + "')\n"
           "end\n"
           "def draw(v)\n"
           "  v.setSmoothingMode('on')\n"
           "  v.drawRectangle(Brush.new(Color.new(230, 230, 220)), [0, 0, 36, 14])\n"
           "  path = GraphicsPath.new\n"
           "  path.addEllipse([1, 1, 10, 10])\n"
           "  shade = PathGradientBrush.new(path)\n"
           "  shade.setCenterColor(Color.new(255, 255, 255))\n"
           "  shade.setSurroundColors([Color.new(40, 60, 160)])\n"
           "  v.drawPath(path, shade)\n"
           "  a = (@value * 270 - 225) * Math::PI / 180\n"
           "  v.drawLine(@pen, [6, 6], [6 + 4.5 * Math.cos(a), 6 + 4.5 * Math.sin(a)])\n"
           "  v.drawString(format('%.2f', @value), @font, StringFormat.new, [1.5, 11.2], Brush.new(Color.new(0, 0, 0)))\n"
           "  v.drawBitmap(@badge, [12, 1])\n"
           "end\n"
           "def isInMousePoint(x, y)\n  (x - 6) ** 2 + (y - 6) ** 2 < 25\nend\n"
           "def mouseCursor(x, y)\n  'HandPointer'\nend\n"
           "def mouseLDown(x, y)\n  @fromY = y; @fromValue = @value; captureMouse; 1\nend\n"
           "def mouseMoveCaptured(x, y)\n"
           "  @value = [[@fromValue + (@fromY - y) * 0.05, 0.0].max, 1.0].min\n"
           "  output 0, @value\n"
           "  redraw\n"
           "end\n"
           "def mouseLUpCaptured(x, y)\n  releaseMouse\nend\n"
           "def describe\n  \"#{@value.round(2)} #{@colour.getARGB} #{@pen.getWidth} #{@font._dump(0)}\"\nend\n"
           "def saveState\n  [@value, @colour, @pen, @font]\nend\n"
           "def loadState(v)\n  @value, @colour, @pen, @font = v\nend\n";
}

constexpr int kPanelX = 16;     // the panel's client pixels at zoom 8
constexpr int kPanelY = 80;

CPoint GridPoint(float x, float y)
{
    return CPoint(kPanelX + int(x * 8), kPanelY + int(y * 8));
}

TEST(RubyKnobDisplayTest, AScriptKnobDrawsTurnsUnderADragAndComesBackFromItsRecord)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk, false, 400, 260);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());

    const std::string badgeFile = BuildFolderFile("ruby-knob-badge.png");
    {
        gfx::Bitmap badge(16, 16);
        std::unique_ptr<gfx::Graphics> g(gfx::Graphics::FromImage(&badge));
        g->Clear(gfx::Color(32, 160, 32));
        ASSERT_EQ(gfx::Ok, badge.Save(badgeFile.c_str(), "image/png"));
    }

    CInstModStart* pStart = nullptr;
    CInstCustom* pModule = AddPanelModule(&h.Synth(), h.Root(), "Knob", &pStart);
    ASSERT_NE(nullptr, pStart);
    CPanelBuilder b(&h.Synth(), pModule, pStart);
    CRubyRecordSpec spec;
    spec.code = KnobScript(badgeFile);
    spec.inputs = { { ConnView, "view" } };
    spec.outputs = { { ConnFloat, "value" } };
    auto* pKnob = static_cast<CInstRubyEditE*>(b.AddAt(kRubyKind, 20, 2));
    LoadSavedData(pKnob, RubyRecord(spec), kNewestRubyVersion);
    b.Link(pStart, 0, pKnob, 0);
    ASSERT_EQ(CString(), pKnob->GetErrorText());

    auto paint = [&](const char* picture) {
        h.Wnd().RepaintBackBuffer();
        h.Wnd().Invalidate(false);
        Settle();
        EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile(picture).c_str()));
    };
    paint("ruby-knob-before.png");
    // At 0.25 the pointer goes to the upper left; at 0.45 nearly straight up.
    const CPoint upPointer = GridPoint(5.3f, 2.6f);
    EXPECT_NE(0xFFC00000u, h.ScreenPixel(upPointer.x, upPointer.y));
    EXPECT_EQ(0xFF20A020u, h.ScreenPixel(kPanelX + 12 * 8 + 8, kPanelY + 8 + 8)) << "the bitmap, 16 pixels at zoom 8";
    const CPoint centre = GridPoint(6, 6);
    const gfx::Color rim(h.ScreenPixel(kPanelX + 8 + 2, centre.y));
    EXPECT_GT(rim.GetB(), rim.GetR()) << "the gradient's blue rim";

    // The hand over the knob; the drag 4 grid units up.
    MoveTo(h.Wnd(), centre);
    Settle();
    EXPECT_EQ(176, h.Wnd().GetCursorId()) << "the hand pointer";
    ServerButton(true);
    Settle();
    for (int step = 1; step <= 4; step++)
    {
        MoveTo(h.Wnd(), CPoint(centre.x, centre.y - step * 8));
        Settle();
    }
    ServerButton(false);
    Settle();
    EXPECT_NEAR(0.45f, pKnob->GetOutputAt(0)->R2L_GetFloat(h.Synth().NewTriggerId()), 0.001f);
    EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());
    paint("ruby-knob-turned.png");
    EXPECT_EQ(0xFFC00000u, h.ScreenPixel(upPointer.x, upPointer.y)) << "the pointer turned up";
    const std::string described = pKnob->PostCallMethod("describe", 0, nullptr).text.Std();
    EXPECT_EQ(0u, described.rfind("0.45 ", 0)) << described;

    // Saved and loaded into a new component in its place.
    const Bytes record = SavedData(pKnob);
    pModule->GetContents()->RemoveInst(pKnob);
    delete pKnob;
    auto* pLoaded = static_cast<CInstRubyEditE*>(b.AddAt(kRubyKind, 20, 2));
    LoadSavedData(pLoaded, record, kNewestRubyVersion);
    b.Link(pStart, 0, pLoaded, 0);
    EXPECT_EQ(described, pLoaded->PostCallMethod("describe", 0, nullptr).text.Std());
    paint("ruby-knob-reloaded.png");
    EXPECT_EQ(0xFFC00000u, h.ScreenPixel(upPointer.x, upPointer.y)) << "drawn as it was left";

    h.Root()->GetContents()->RemoveInst(pModule);
    delete pModule;
    h.Wnd().RepaintBackBuffer();
}

}
