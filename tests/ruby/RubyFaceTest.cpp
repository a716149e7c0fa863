// The Ruby code component's face: its size and connector rule, the window's
// cursor zones and hit tests, the painting of body, status area and thumb,
// and the gestures on tab, grips and separator.
#include "ruby/RubyTestSupport.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Graphics.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "tests/components/data/FakeSchematicWnd.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"

#include <algorithm>
#include <string>

namespace
{
// The component's grid position and the zoom. One grid unit is 8 pixels, so the component's origin
// falls on view pixel (32, 24). The pixel positions written out in the tests below rest on these
// three values and have to change with them.
constexpr int kX = 4, kY = 3;
constexpr float kZoom = 8.0f;

// Holds the window the synth points to while a test runs. The tests follow one pattern: Face
// builds a component, Mouse or a setter changes it, and a getter or a pixel of Paint's bitmap
// shows the effect. Mouse works in grid units, the bitmap in pixels.
class RubyFaceTest : public CRubyTest
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_window.CreateTopLevel("schematic", CRect(0, 0, 600, 400), WindowBackend::Headless));
        s.Synth().SetSchematicWnd(&m_window);
        s.Module()->SetZoom(kZoom);
    }
    void TearDown() override
    {
        // The synth lets go of the window before it is destroyed, so that it is not left with a
        // pointer to a dead one. The capture is released as well, since a gesture that stops
        // between press and release would leave it held. Queued work runs last, once the window is
        // gone.
        s.Synth().SetSchematicWnd(nullptr);
        CWnd::ReleaseCapture();
        m_window.DestroyWindow();
        RunPendingWork();
    }
    // A component at (kX, kY), loaded from the record, then sized as a new
    // one is (outer 44 x 27).
    CInstRubyEditE* Face(const std::string& code, int inputs = 1, int outputs = 1)
    {
        CRubyRecordSpec spec;
        spec.code = code;
        spec.inputs.assign(size_t(inputs), CRubyConnector { ConnString, "" });
        spec.outputs.assign(size_t(outputs), CRubyConnector { ConnString, "" });
        CInst* pInst = Place(s.Module(), kRubyKind, kX, kY);
        auto* p = dynamic_cast<CInstRubyEditE*>(pInst);
        // Null when nothing was placed or the placed component is of another class; callers assert
        // on the result before using it.
        if (!p)
            return nullptr;
        // The record goes in before the size because the connector count sets the least height:
        // with 13 inputs an outer height of 27 gives 26, not 25. The script has also run by the
        // time Face returns, as the message tests read its result with no further call.
        LoadSavedData(p, RubyRecord(spec), kNewestRubyVersion);
        p->Resize(44.0f, 27.0f);
        return p;
    }
    // Hands the event straight to the component, so the caller chooses the captured kinds itself
    // once a drag has begun. The position is in grid units of the schematic, with kX and kY
    // included, not an offset within the component.
    static void Mouse(CInstRubyEditE* p, int kind, float x, float y)
    {
        MouseEvent e {};
        e.m_kind = kind;
        e.m_x = x;
        e.m_y = y;
        p->OnEditMouse(&e);
    }
    // The face painted at zoom 8 on grey; saved when named.
    static std::unique_ptr<gfx::Bitmap> Paint(CInstRubyEditE* p, const char* name = nullptr)
    {
        // The margins leave room for what is drawn outside the body, such as the output
        // connectors. A new component of 40 by 25 gives (4 + 40 + 8) * 8 = 416 by (3 + 25 + 4) * 8
        // = 256 pixels.
        auto canvas = gfxtest::Canvas(int((kX + p->GetWidth() + 8) * kZoom), int((kY + p->GetHeight() + 4) * kZoom),
                                      0xFF505050);
        {
            // The inner scope ends the drawing object before the bitmap is saved or its pixels are
            // read.
            gfx::Graphics g(canvas.get());
            // Painting also brings the component's status figures up to date: tests call Paint,
            // with the bitmap unused, before they read the content height or the scroll position.
            p->Draw(g, kZoom, nullptr, nullptr);
        }
        if (name)
        {
            EXPECT_EQ(gfx::Ok, canvas->Save(BuildFolderFile(name).c_str(), "image/png"));
        }
        return canvas;
    }

    CFakeSchematicWnd m_window;
};

// Ink of the status area: pixels clearly darker than its white ground.
struct Ink
{
    int count = 0;
    // Start values beyond any pixel, so the first ink found replaces both. With no ink left stays
    // greater than right and their midpoint means nothing, hence the check of count first.
    int left = 1 << 30, right = -1;
};

// Counts over a half-open rectangle: column x1 and row y1 are left out. The test looks at the
// lowest byte, blue, where white is 0xFF; the limit of 0xF0 lets nearly white edge pixels pass as
// ground. Ink with full blue would not be counted.
Ink InkIn(const gfx::Bitmap& b, int x0, int y0, int x1, int y1)
{
    Ink ink;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if ((gfxtest::Px(b, x, y) & 0xFF) < 0xF0)
            {
                ink.count++;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}
}

// ---- Size

struct CSizeCase
{
    const char* name;
    int inputs, outputs;
    float w, h;
    float width, height, status;
};
// GoogleTest finds this by the argument's type and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const CSizeCase& c, std::ostream* os) { *os << c.name; }

class RubyFaceSizeTest : public RubyFaceTest, public ::testing::WithParamInterface<CSizeCase>
{
};

TEST_P(RubyFaceSizeTest, TheSizeFollowsTheConnectors)
{
    const CSizeCase& c = GetParam();
    CInstRubyEditE* p = Face("", c.inputs, c.outputs);
    ASSERT_NE(nullptr, p);
    // A second resize, over the one Face made, so the expected figures come from the case's outer
    // size and the connectors already loaded.
    p->Resize(c.w, c.h);
    EXPECT_FLOAT_EQ(c.width, p->GetWidth());
    EXPECT_FLOAT_EQ(c.height, p->GetHeight());
    EXPECT_FLOAT_EQ(c.status, p->GetStatusHeight());
    for (int i = 0; i < p->GetOutputCount(); i++)
    {
        // Connector offsets are whole numbers, so a fractional width is cut: 40.6 + 2 gives column
        // 42. Down the side each connector takes two units and sits in the middle of them, at 1,
        // 3, 5 and so on.
        EXPECT_EQ(int(c.width + 2), p->GetOutputAt(short(i))->GetXOffset());
        EXPECT_EQ(2 * i + 1, p->GetOutputAt(short(i))->GetYOffset());
    }
}

// Width is the outer width less 4, at least 1; height is the outer height less 2, at least two
// units for each connector on the fuller side. The status area gets its 6 units or what the rows
// leave, with two units kept even without connectors: outer height 7 gives 5, and 5 - 2 leaves 3.
// Thirteen connectors need all 26 units and leave 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RubyFaceSizeTest,
    ::testing::Values(CSizeCase { "NewComponent", 1, 1, 44, 27, 40, 25, 6 },
                      CSizeCase { "NoConnectorsKeepTwoRows", 0, 0, 44, 10, 40, 8, 6 },
                      CSizeCase { "NoConnectorsSmall", 0, 0, 44, 7, 40, 5, 3 },
                      CSizeCase { "ThirteenInputsLeaveNoStatus", 13, 1, 44, 27, 40, 26, 0 },
                      CSizeCase { "ThirteenOutputsToo", 2, 13, 44, 27, 40, 26, 0 },
                      CSizeCase { "TooSmallKeepsOneUnitAndTheRows", 3, 1, 2, 2, 1, 6, 0 },
                      CSizeCase { "OutputsAtTheTruncatedColumn", 1, 2, 44.6f, 27, 40.6f, 25, 6 }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Zones

struct CZoneCase
{
    const char* name;
    int inputs;
    int px, py;         // view pixels at zoom 8, component at (4, 3)
    int zone;
    bool control;       // HitTestControl at the same point
};
void PrintTo(const CZoneCase& c, std::ostream* os) { *os << c.name; }

class RubyFaceZoneTest : public RubyFaceTest, public ::testing::WithParamInterface<CZoneCase>
{
};

TEST_P(RubyFaceZoneTest, ThePointerFindsTheZone)
{
    const CZoneCase& c = GetParam();
    CInstRubyEditE* p = Face("", c.inputs);
    ASSERT_NE(nullptr, p);
    // The two questions use different coordinates: the zone takes view pixels, the control test
    // grid units from the component's origin. Pixel (340, 212) becomes (38.5, 23.5). They may also
    // disagree: two pixels below the bar the zone is still the separator's, while the control test
    // says no.
    EXPECT_EQ(c.zone, p->IsOutsideEditRect(c.px, c.py));
    EXPECT_EQ(c.control, p->HitTestControl(c.px / kZoom - kX, c.py / kZoom - kY));
}

// Width 40, height 25, status 6: code y 24..176, bar 176..180, status text
// 180..224, corner x 336..360 y 208..224, input grip x 28..37 y 42..50.
INSTANTIATE_TEST_SUITE_P(
    Zones, RubyFaceZoneTest,
    ::testing::Values(CZoneCase { "Code", 1, 100, 100, 1, true },
                      CZoneCase { "CornerTab", 1, 340, 212, 3, true },
                      CZoneCase { "SeparatorBar", 1, 100, 178, 9, true },
                      CZoneCase { "SeparatorTwoPixelsBelow", 1, 100, 181, 9, false },
                      CZoneCase { "InputGrip", 1, 30, 45, 7, true },
                      CZoneCase { "OutputGrip", 1, 366, 45, 7, true },
                      CZoneCase { "StatusStrip", 1, 352, 200, 2, false },
                      CZoneCase { "StatusText", 1, 100, 200, 0, false },
                      CZoneCase { "BodyEdge", 1, 35, 100, 0, false },
                      // Thirteen inputs: height 26, no status area, the grip
                      // under the last input at y 234..242.
                      CZoneCase { "GripWithoutStatusArea", 13, 30, 236, 7, false },
                      CZoneCase { "BarAlongTheCodeBottom", 13, 100, 233, 9, false }),
    [](const auto& info) { return std::string(info.param.name); });

// The component has a View output but its one input is a String, so there is no view to ask. The
// questions must come back with false and null, and the last call, which returns nothing to
// compare, has to get through without a view.
TEST_F(RubyFaceTest, WithoutAViewInputViewQuestionsGetNoAnswer)
{
    CInstRubyEditE* p = Face("");
    ASSERT_NE(nullptr, p);
    p->SetOutputType(0, ConnView);
    float x = 1, y = 2, w = 3, h = 4;
    EXPECT_FALSE(p->R2L_GetWndArea(1, &x, &y, &w, &h, 0));
    EXPECT_EQ(nullptr, p->R2L_GetViewArea(1, 0));
    p->R2L_Invalidate(1, 0);        // dropped: nothing to reach
}

// ---- Painting

TEST_F(RubyFaceTest, TheBodyIsDarkRedWhileOnAndGreyWhileOff)
{
    CInstRubyEditE* p = Face("");
    ASSERT_NE(nullptr, p);
    auto on = Paint(p, "ruby-face-on.png");
    // Pixel x 36 lies half a unit right of the component's origin, on the body's edge left of the
    // white code area that starts at x 40. Colours are ARGB with full alpha.
    EXPECT_EQ(0xFF600000u, gfxtest::Px(*on, 36, 150));
    EXPECT_EQ(0xFFFFFFFFu, gfxtest::Px(*on, 100, 100)) << "the code area is white";
    p->SetOff(true, false);
    auto off = Paint(p, "ruby-face-off.png");
    EXPECT_EQ(0xFF606060u, gfxtest::Px(*off, 36, 150));
}

struct CMessageCase
{
    const char* name;
    const char* code;
    bool off;
    const char* message;        // null: the error text
};
void PrintTo(const CMessageCase& c, std::ostream* os) { *os << c.name; }

class RubyFaceMessageTest : public RubyFaceTest, public ::testing::WithParamInterface<CMessageCase>
{
};

// Checks which text wins: being off hides the script's outcome, an error or a result is shown as
// it is, and a nil result gives the standing message. An empty string counts as a result, so it
// leaves the area blank.
TEST_P(RubyFaceMessageTest, TheStatusAreaSaysWhatHappened)
{
    const CMessageCase& c = GetParam();
    CInstRubyEditE* p = Face(c.code);
    ASSERT_NE(nullptr, p);
    if (c.off)
        p->SetOff(true, false);
    if (c.message)
        EXPECT_EQ(CString(c.message), p->GetStatusMessage());
    else
    {
        // The error has to be non-empty first, or two empty texts would pass as equal. Its wording
        // is not compared.
        EXPECT_FALSE(p->GetErrorText().IsEmpty());
        EXPECT_EQ(p->GetErrorText(), p->GetStatusMessage());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RubyFaceMessageTest,
    ::testing::Values(CMessageCase { "NothingToSay", "x = nil", false, "No Errors Found" },
                      CMessageCase { "Off", "x = nil", true, "Ruby Interpreter OFF" },
                      CMessageCase { "TheResult", "6 * 7", false, "42" },
                      CMessageCase { "AnEmptyResultSaysNothing", "''", false, "" },
                      CMessageCase { "TheError", "raise 'boom'", false, nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RubyFaceTest, NoErrorsFoundIsCentredInGrey)
{
    CInstRubyEditE* p = Face("x = nil");
    ASSERT_NE(nullptr, p);
    auto canvas = Paint(p, "ruby-face-no-errors.png");
    // The status text region: x 40..360, y 180..224; the tab from y 208.
    const Ink ink = InkIn(*canvas, 41, 181, 359, 207);
    // Enough ink for a line of text, and a guard for the midpoint below: the text region runs from
    // x 40 to 360, so its centre is 200.
    ASSERT_GT(ink.count, 20);
    EXPECT_NEAR(200, (ink.left + ink.right) / 2, 6) << "centred";
    // The standing message does not count as content, so there is nothing to scroll.
    EXPECT_FLOAT_EQ(0.0f, p->GetStatusContentHeight());
}

TEST_F(RubyFaceTest, ManyWatchesMakeTheStatusContentTallerAndShowTheThumb)
{
    CInstRubyEditE* p = Face("x = nil");
    ASSERT_NE(nullptr, p);
    auto plain = Paint(p);
    // The same pixel is read before and after the watches are set, so the later grey can come from
    // nothing but the added content.
    EXPECT_EQ(0xFFFFFFFFu, gfxtest::Px(*plain, 354, 184)) << "no thumb while everything shows";
    for (int i = 0; i < 8; i++)
        p->SetWatch(CString("w") + CString(std::to_string(i).c_str()), "1");
    auto canvas = Paint(p, "ruby-face-watches.png");
    EXPECT_GT(p->GetStatusContentHeight(), p->GetStatusHeight());
    const gfx::ARGB thumb = gfxtest::Px(*canvas, 354, 184);
    // Half of 255 is 127.5; the tolerance takes either rounding.
    EXPECT_NEAR(0x7F, int(thumb & 0xFF), 2) << "half black over white";
    // The region stops at x 330, short of the corner tab at 336 and the thumb's strip at 352, so
    // neither is counted as text.
    EXPECT_GT(InkIn(*canvas, 41, 181, 330, 223).count, 20) << "the watches are written";
}

TEST_F(RubyFaceTest, ALongWatchNamePutsItsValueOnTheNextLine)
{
    CInstRubyEditE* pShort = Face("x = nil");
    ASSERT_NE(nullptr, pShort);
    pShort->SetWatch("a", "1");
    Paint(pShort);
    CInstRubyEditE* pLong = Face("x = nil");
    ASSERT_NE(nullptr, pLong);
    pLong->SetWatch("a_watch_name_wider_than_ten_units", "1");
    Paint(pLong, "ruby-face-long-watch.png");
    EXPECT_GT(pShort->GetStatusContentHeight(), 2.0f);
    // Both components hold one watch with the same value, so the extra height comes from the name
    // alone: more than one unit, as the value needs a line of its own.
    EXPECT_GT(pLong->GetStatusContentHeight(), pShort->GetStatusContentHeight() + 1.0f);
}

TEST_F(RubyFaceTest, AScrollPastTheContentFallsBackToZero)
{
    CInstRubyEditE* p = Face("x = nil");
    ASSERT_NE(nullptr, p);
    p->SetWatch("a", "1");
    p->SetStatusScroll(5.0f);
    Paint(p);
    // Confirms that 5 really lies past the end of the content; otherwise the scroll could rightly
    // stay where it was set.
    ASSERT_LT(p->GetStatusContentHeight(), 5.0f);
    EXPECT_FLOAT_EQ(0.0f, p->GetStatusScroll());
}

// ---- Gestures

TEST_F(RubyFaceTest, TheTabSwitchesTheScriptOffAndOnWithoutTheExcessiveText)
{
    CInstRubyEditE* p = Face("x = nil");
    ASSERT_NE(nullptr, p);
    // This is view pixel (340, 212), the tab in the zone cases. The press alone switches the
    // script; no release is sent.
    Mouse(p, MouseLDown, kX + 38.5f, kY + 23.5f);
    EXPECT_TRUE(p->IsOff());
    // A script stopped for running too long carries an error text. One switched off by hand must
    // not, and the status area shows the plain message instead.
    EXPECT_EQ(CString(), p->GetErrorText());
    EXPECT_EQ(CString("Ruby Interpreter OFF"), p->GetStatusMessage());
    Mouse(p, MouseLDown, kX + 38.5f, kY + 23.5f);
    EXPECT_FALSE(p->IsOff());
}

struct CGripCase
{
    const char* name;
    bool outputs;
    float dy;           // grid units the grip is dragged
    int change;         // connectors gained on that side
};
void PrintTo(const CGripCase& c, std::ostream* os) { *os << c.name; }

class RubyFaceGripTest : public RubyFaceTest, public ::testing::WithParamInterface<CGripCase>
{
};

TEST_P(RubyFaceGripTest, DraggingAGripAddsOrDeletesTheLastConnector)
{
    const CGripCase& c = GetParam();
    CInstRubyEditE* p = Face("def inputs\n @ins.size\nend", 2, 2);
    ASSERT_NE(nullptr, p);
    // The grip sits below the last of the two connectors: they take 2 * 2 = 4 units, and half a
    // unit more lands inside it. The output grip lies in the connectors' column, two units right
    // of the body.
    const float gripY = kY + 2 * 2 + 0.5f;
    const float gripX = c.outputs ? kX + p->GetWidth() + 2.0f : kX;
    Mouse(p, MouseLDown, gripX, gripY);
    EXPECT_TRUE(m_window.m_captured);
    Mouse(p, MouseMoveCaptured, gripX, gripY + c.dy);
    Mouse(p, MouseLUpCaptured, gripX, gripY + c.dy);
    EXPECT_FALSE(m_window.m_captured);
    const int inputs = 2 + (c.outputs ? 0 : c.change), outputs = 2 + (c.outputs ? c.change : 0);
    ASSERT_EQ(inputs, p->GetInputCount());
    ASSERT_EQ(outputs, p->GetOutputCount());
    // Asks the script itself for the size of its @ins, so that a component whose connectors
    // changed without the script being told would fail here.
    EXPECT_EQ(inputs, p->PostCallMethod("inputs", 0, nullptr).i) << "the script's inputs follow";
    if (c.change > 0 && c.outputs)
    {
        EXPECT_EQ(ConnString, p->GetOutputAt(2)->GetType());
        EXPECT_EQ(42, p->GetOutputAt(2)->GetXOffset()) << "in the outputs' column";
        // The third connector, index 2, sits at 2 * 2 + 1 = 5, following the same spacing as those
        // loaded from the record.
        EXPECT_EQ(5, p->GetOutputAt(2)->GetYOffset());
    }
    else if (c.change > 0)
    {
        EXPECT_EQ(ConnString, p->GetInputAt(2)->GetType());
        EXPECT_EQ(5, p->GetInputAt(2)->GetYOffset());
    }
}

// Connectors are two units apart, so a drag counts once it covers a whole step: 1 unit adds
// nothing, 2 add one, and -2 takes the last one away.
INSTANTIATE_TEST_SUITE_P(
    Grips, RubyFaceGripTest,
    ::testing::Values(CGripCase { "InputOneUnitAddsNothing", false, 1.0f, 0 },
                      CGripCase { "InputTwoUnitsAddsOne", false, 2.0f, 1 },
                      CGripCase { "InputUpTwoDeletesTheLast", false, -2.0f, -1 },
                      CGripCase { "OutputTwoUnitsAddsOne", true, 2.0f, 1 },
                      CGripCase { "OutputUpTwoDeletesTheLast", true, -2.0f, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RubyFaceTest, DraggingTheSeparatorSetsTheStatusHeight)
{
    CInstRubyEditE* p = Face("x = nil");
    ASSERT_NE(nullptr, p);
    // Height 25 less status 6 puts the separator at 19; the extra 0.25 lands in the middle of its
    // half-unit bar.
    Mouse(p, MouseLDown, kX + 10, kY + 19.25f);
    EXPECT_TRUE(p->IsDraggingSeparator());
    Mouse(p, MouseMoveCaptured, kX + 10, kY + 15);
    // The new height runs from the pointer to the bottom edge, 25 - 15 = 10, whatever part of the
    // bar was grabbed.
    EXPECT_FLOAT_EQ(10.0f, p->GetStatusHeight());
    Mouse(p, MouseMoveCaptured, kX + 10, kY - 40);
    // The pointer is far above the component, but one connector on each side keeps two units, so
    // the height stops at 25 - 2 = 23.
    EXPECT_FLOAT_EQ(23.0f, p->GetStatusHeight()) << "the connectors' rows stay";
    Mouse(p, MouseLUpCaptured, kX + 10, kY - 40);
    EXPECT_FALSE(p->IsDraggingSeparator());
    // A drag changes the current height and leaves the saved one, which double-clicks swap in, at
    // 0.5.
    EXPECT_FLOAT_EQ(0.5f, p->GetStatusHeightSaved());
}

TEST_F(RubyFaceTest, SeparatorDoubleClicksGrowToTheTextThenSwapBack)
{
    CInstRubyEditE* p = Face("x = nil");
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 5; i++)
        p->SetWatch(CString("w") + CString(std::to_string(i).c_str()), "1");
    // The content height is measured while painting, so it has to be painted once before the
    // double-click can grow the area to it.
    Paint(p);
    const float content = p->GetStatusContentHeight();
    ASSERT_GT(content, 6.0f);
    Mouse(p, MouseLDouble, kX + 10, kY + 19.25f);
    // The wanted height is what was asked for; GetStatusHeight gives what the connectors' rows
    // leave of it.
    EXPECT_FLOAT_EQ(content, p->GetStatusHeightWanted()) << "grown to show everything";
    Paint(p);
    // The bar has moved with the new height, so its position is worked out again from the height
    // in effect rather than the wanted one.
    const float barY = kY + p->GetHeight() - p->GetStatusHeight() + 0.25f;
    Mouse(p, MouseLDouble, kX + 10, barY);
    EXPECT_FLOAT_EQ(0.5f, p->GetStatusHeightWanted()) << "swapped with the saved height";
    EXPECT_FLOAT_EQ(content, p->GetStatusHeightSaved());
    Paint(p);
    // At a status height of 0.5 the bar is all that is left of the area, so a quarter unit above
    // the bottom edge is its middle.
    Mouse(p, MouseLDouble, kX + 10, kY + p->GetHeight() - 0.25f);
    EXPECT_FLOAT_EQ(content, p->GetStatusHeightWanted()) << "and back";
}
