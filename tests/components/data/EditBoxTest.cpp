// The value boxes of the data constants on a headless schematic window:
// the box width, the edit box laid over the value field (its rectangle,
// the triggers while typing, the one notification at its end, closing with
// the component), the handle drag of Float and Int, the Boolean click and
// the drawing of the box and its handle.
#include "DataTestSupport.h"
#include "FakeSchematicWnd.h"

#include "audio/RedrawQueue.h"
#include "components/data/InstAllEdit.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "tests/support/StreamHarness.h"
#include "texteditor/EditChangeNotify.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

// Exercises the value boxes by sending mouse, key and focus events to a headless window and
// reading back the text, the triggers and the notifications. The fixture hands a recording window
// to the synth; Box places a constant whose output feeds a recording sink, Press sends grid
// positions to it, and Open, Type and Key work the edit box that a press brings up. Expected
// rectangles are in pixels while presses are in grid units, and kZoom converts between them. The
// last test leaves the window out and checks that a typed number reaches a compiled stream.
constexpr int kFloat = 11;
constexpr int kInt = 29;
constexpr int kString = 88;
constexpr int kBoolean = 406;
// Pixels per grid unit. The pixel rectangles and drag distances in the tests below are worked out
// for 8 and have to change with it.
constexpr float kZoom = 8.0f;

// Builds an event at a grid position, not a pixel position, with the same point as view and panel
// coordinates.
MouseEvent Mouse(int kind, float gx, float gy)
{
    MouseEvent e {};
    e.m_x = e.m_panelX = gx;
    e.m_y = e.m_panelY = gy;
    e.m_zoom = kZoom;
    e.m_kind = kind;
    return e;
}

}

class EditBoxTest : public CDataTest
{
protected:
    // The window is created before the synth learns of it, and the module gets the same zoom that
    // the mouse events carry.
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_window.CreateTopLevel("schematic", CRect(0, 0, 400, 300), WindowBackend::Headless));
        s.Synth().SetSchematicWnd(&m_window);
        s.Module()->SetZoom(kZoom);
    }
    // The modifier keys and the mouse capture are not part of the fixture, so they are reset here
    // or they would reach the next test. The synth lets go of the window before it is destroyed,
    // and work still queued is run last.
    void TearDown() override
    {
        HeadlessSetModifiers(false, false, false);
        s.Synth().SetSchematicWnd(nullptr);
        CWnd::ReleaseCapture();
        m_window.DestroyWindow();
        RunPendingWork();
    }
    // A constant at grid (4, 6) whose output feeds a recording sink.
    CInstAllEdit* Box(int typeId)
    {
        CInstAllEdit* p = MakeAs<CInstAllEdit>(typeId, 4, 6);
        // Each call replaces m_sink, so after a second Box the counts belong to the newer
        // component alone.
        m_sink = Sink(1, ConnTrigger);
        Link(p, 0, m_sink, 0);
        return p;
    }
    void Press(CInstAllEdit* p, int kind, float gx, float gy)
    {
        MouseEvent e = Mouse(kind, gx, gy);
        p->OnEditMouse(&e);
    }
    // Opens the box by a press on the value field's left part.
    CVQEdit* Open(CInstAllEdit* p)
    {
        // For a box at (4, 6) this is grid (6, 7), pixel (48, 56), inside the field and well left
        // of the handle column. The result is null when the press opened nothing.
        Press(p, MouseLDown, p->GetX() + 2.0f, p->GetY() + 1.0f);
        return p->GetEditBox();
    }
    void Type(CWnd* pBox, const char* text)
    {
        // The cast keeps bytes above 0x7F from turning negative where char is signed.
        for (const char* c = text; *c; c++)
            HeadlessChar(pBox, static_cast<unsigned char>(*c));
    }
    // Sends the press and the release, as a real key stroke would.
    void Key(CWnd* pBox, unsigned vk)
    {
        HeadlessKey(pBox, vk, true);
        HeadlessKey(pBox, vk, false);
    }

    CFakeSchematicWnd m_window;
    CTestSink* m_sink = nullptr;
};

TEST_F(EditBoxTest, ResizeKeepsTheBoxAtLeastOneWideAndMovesTheOutput)
{
    struct Case
    {
        float w;
        float width;
        int column;
    };
    // The box is four narrower than the given width but not below 1: 9.5 gives 5.5, while 2 gives
    // 1. The output sits two columns past the box with the fraction dropped, so 5.5 + 2 = 7.5
    // lands in column 7.
    for (const Case& c : { Case { 5.0f, 1.0f, 3 }, Case { 2.0f, 1.0f, 3 }, Case { 9.5f, 5.5f, 7 },
                           Case { 14.0f, 10.0f, 12 } })
    {
        CInstAllEdit* p = MakeAs<CInstAllEdit>(kInt, 0, 0);
        p->Resize(c.w, 4.0f);
        EXPECT_FLOAT_EQ(c.width, p->GetBoxWidth()) << c.w;
        EXPECT_EQ(c.column, p->GetOutputAt(0)->GetXOffset()) << c.w;
    }
}

TEST_F(EditBoxTest, TheControlHitCoversTheValueFieldOnly)
{
    CInstAllEdit* p = MakeAs<CInstAllEdit>(kString, 0, 0);
    struct Case
    {
        float x, y;
        bool hit;
    };
    // The field spans x from 1 up to 11 and y from 0 up to 2. Its left and top edges belong to it
    // and its right and bottom edges do not, hence the pairs just on either side of a border.
    for (const Case& c : { Case { 1.0f, 0.0f, true }, Case { 10.99f, 1.99f, true }, Case { 0.99f, 1.0f, false },
                           Case { 11.0f, 1.0f, false }, Case { 5.0f, 2.0f, false }, Case { 5.0f, -0.01f, false } })
        EXPECT_EQ(c.hit, p->HitTestControl(c.x, c.y)) << c.x << "," << c.y;
}

TEST_F(EditBoxTest, TheEditBoxCoversTheFieldAndSparesTheHandleOfNumbers)
{
    // At zoom 8 the field of a box at (4, 6) spans x 40..120, y 48..64.
    struct Case
    {
        int typeId;
        CRect rect;
    };
    // The edit box is the field less one pixel on each side, 41..119 by 49..63. For numbers it
    // ends at 111 instead, which leaves one 8 pixel grid column for the drag handle.
    for (const Case& c : { Case { kString, CRect(41, 49, 119, 63) }, Case { kFloat, CRect(41, 49, 111, 63) },
                           Case { kInt, CRect(41, 49, 111, 63) } })
    {
        CInstAllEdit* p = Box(c.typeId);
        CVQEdit* pBox = Open(p);
        ASSERT_NE(nullptr, pBox) << c.typeId;
        EXPECT_EQ(c.rect, pBox->GetPlacement()) << c.typeId;
        EXPECT_TRUE(pBox->HasFocus());
        // Closes the box so that the next case starts with none open in the shared window.
        Key(pBox, VK_RETURN);
        EXPECT_EQ(nullptr, p->GetEditBox());
    }
}

TEST_F(EditBoxTest, OpeningSendsNothingAndEachKeystrokeOneTrigger)
{
    CInstAllEdit* p = Box(kString);
    TypeLine(p, "old");
    // Taken after TypeLine, so that triggers sent while setting the old text do not count.
    const int before = m_sink->Count();
    CVQEdit* pBox = Open(p);
    ASSERT_NE(nullptr, pBox);
    EXPECT_EQ(before, m_sink->Count());
    int start = -1, end = -1;
    // Opening selects the whole of "old", positions 0 to 3, which is why the first typed character
    // replaces it.
    pBox->GetSel(&start, &end);
    EXPECT_EQ(0, start);
    EXPECT_EQ(3, end);
    // Typing replaces the selected text, one trigger a key.
    Type(pBox, "abc");
    EXPECT_EQ(before + 3, m_sink->Count());
    EXPECT_STREQ("abc", p->GetText().GetString());
    Key(pBox, VK_BACK);
    EXPECT_EQ(before + 4, m_sink->Count());
    // Read through the output this time, to show that a reader downstream already sees the text
    // while the box is still open.
    EXPECT_STREQ("ab", PullText(p).GetString());
    // A second press while open opens nothing new.
    Open(p);
    EXPECT_EQ(pBox, p->GetEditBox());
    Key(pBox, VK_RETURN);
    // Four keystrokes sent four triggers but make a single notification, which spans the whole
    // edit from the text at opening to the text at the end.
    ASSERT_EQ(1u, m_window.m_edits.size());
    EXPECT_EQ(kEditBoxNotifyId, m_window.m_edits[0].id);
    EXPECT_EQ("old", m_window.m_edits[0].before);
    EXPECT_EQ("ab", m_window.m_edits[0].after);
}

TEST_F(EditBoxTest, HowTheEditEndsIsReportedOnce)
{
    struct Case
    {
        const char* name;
        int tabbed, clicked;
        const char* after;
    };
    // Tab and the outside click are the endings that carry a flag of their own. Escape is the one
    // that puts the old "5" back; the others keep the "12" typed so far.
    const Case cases[] = {
        { "enter", 0, 0, "12" },
        { "tab", 1, 0, "12" },
        { "escape", 0, 0, "5" },
        { "click outside", 0, 1, "12" },
        { "focus loss", 0, 0, "12" },
    };
    for (const Case& c : cases)
    {
        // One window serves all five cases, so its record is emptied before each.
        m_window.m_edits.clear();
        m_window.m_boxEnds = 0;
        CInstAllEdit* p = Box(kInt);
        TypeLine(p, "5");
        CVQEdit* pBox = Open(p);
        ASSERT_NE(nullptr, pBox) << c.name;
        Type(pBox, "12");
        // A std::string, so that the comparisons below look at the characters and not at pointers.
        const std::string name = c.name;
        if (name == "enter")
            Key(pBox, VK_RETURN);
        else if (name == "tab")
            Key(pBox, VK_TAB);
        else if (name == "escape")
            Key(pBox, VK_ESCAPE);
        else if (name == "click outside")
            HeadlessMouseButton(&m_window, 1, true, CPoint(300, 200));
        else
            HeadlessFocus(pBox, false);
        // A focus loss after the end (Enter, then the focus leaves) adds
        // nothing.
        HeadlessFocus(&m_window, true);
        // Runs deferred work before counting, so that a second report that arrives late would be
        // caught here.
        RunPendingWork();
        ASSERT_EQ(1u, m_window.m_edits.size()) << c.name;
        EXPECT_EQ(c.tabbed, m_window.m_edits[0].tabbed) << c.name;
        EXPECT_EQ(c.clicked, m_window.m_edits[0].clicked) << c.name;
        EXPECT_EQ("5", m_window.m_edits[0].before) << c.name;
        EXPECT_EQ(c.after, m_window.m_edits[0].after) << c.name;
        EXPECT_STREQ(c.after, p->GetText().GetString()) << c.name;
        // m_boxEnds counts the notifications that are not an EditChangeNotify; the end of the box
        // must send exactly one of those too.
        EXPECT_EQ(1, m_window.m_boxEnds) << c.name;
        EXPECT_EQ(nullptr, p->GetEditBox()) << c.name;
        EXPECT_EQ(nullptr, CWnd::GetCapture()) << c.name;
        // Lets go of the button pressed by the "click outside" case. It is sent after each ending
        // so that the next one starts with the button up.
        HeadlessMouseButton(&m_window, 1, false, CPoint(300, 200));
    }
}

TEST_F(EditBoxTest, DeletingTheComponentClosesItsBoxFirst)
{
    CInstAllEdit* p = MakeAs<CInstAllEdit>(kString, 4, 6);
    CVQEdit* pBox = Open(p);
    ASSERT_NE(nullptr, pBox);
    // Confirms that the open box is a child of the window, otherwise the empty list after the
    // delete would prove nothing.
    ASSERT_EQ(1u, m_window.GetChildren().size());
    s.Module()->GetContents()->RemoveInst(p);
    delete p;
    EXPECT_TRUE(m_window.GetChildren().empty());
    // Closing with the component is no finished edit: the window hears of no change.
    EXPECT_TRUE(m_window.m_edits.empty());
    RunPendingWork();
    // Keys after the close reach nothing of the component.
    HeadlessChar(&m_window, 'x');
    EXPECT_TRUE(m_window.m_edits.empty());
}

TEST_F(EditBoxTest, WithoutAWindowNothingOpens)
{
    CInstAllEdit* p = Box(kString);
    s.Synth().SetSchematicWnd(nullptr);
    EXPECT_EQ(nullptr, Open(p));
    EXPECT_TRUE(m_window.GetChildren().empty());
    s.Synth().SetSchematicWnd(&m_window);
    // The same component opens normally once a window is back, so the refused press has left
    // nothing behind that blocks it.
    EXPECT_NE(nullptr, Open(p));
}

namespace
{

// One drag: the distances are in pixels from the press, negative upwards, and are divided by the
// zoom before they are sent. start is used as a number for Int; for Float it just selects between
// the texts "1.5" and "0".
struct DragCase
{
    const char* name;
    int typeId;
    float start;
    float dxPixels, dyPixels;
    bool control;
    const char* shown;
};

}

// Sideways movement sets the step and upward movement the number of steps. 64 px right and 24 px
// up on an Int is 3 steps of 100, so 300; 16 px right on a Float is 3 steps of 2, so 6; 80 px left
// is 3 steps of 0.1. Up and down are not mirror images for Int: 24 px up gains 3 but 24 px down
// loses 2, and 8 px up changes nothing.
TEST_F(EditBoxTest, DraggingTheHandleChangesTheValue)
{
    // The handle of a box at (4, 6) at zoom 8: the last column, x 112..119.
    const DragCase cases[] = {
        { "Int up 24 px gains 3", kInt, 10, 0, -24, false, "13" },
        { "Int down 24 px loses 2", kInt, 10, 0, 24, false, "8" },
        { "Int within 8 px stays", kInt, 10, 0, -8, false, "10" },
        { "Int right 64 px up 24: step 10^2", kInt, 0, 64, -24, false, "300" },
        { "Int with Ctrl right 32 px: step 10", kInt, 0, 32, -24, true, "30" },
        { "Float straight up stays", kFloat, 1.5f, 0, -40, false, "1.5" },
        { "Float with Ctrl 1 per 8 px", kFloat, 1.5f, 0, -40, true, "6.5" },
        { "Float right 16 px: step 2", kFloat, 0, 16, -24, false, "6" },
        { "Float left 80 px: step 0.1", kFloat, 0, -80, -24, false, "0.3" },
    };
    for (const DragCase& c : cases)
    {
        CInstAllEdit* p = Box(c.typeId);
        // The temporary string lives until the end of this statement, so its c_str() stays valid
        // for the call.
        TypeLine(p, c.typeId == kInt ? std::to_string(int(c.start)).c_str() : "1.5");
        if (c.typeId == kFloat && c.start == 0)
            TypeLine(p, "0");
        HeadlessSetModifiers(false, c.control, false);
        // Grid (14.5, 7) is pixel (116, 56), in the middle of the handle column.
        const float x0 = 14.5f, y0 = 7.0f;
        Press(p, MouseLDown, x0, y0);
        ASSERT_TRUE(p->IsDragging()) << c.name;
        EXPECT_TRUE(m_window.m_captured) << c.name;
        EXPECT_EQ(nullptr, p->GetEditBox()) << c.name;
        // Taken after the press, so the difference below covers just the move and the release.
        const int before = m_sink->Count();
        Press(p, MouseMoveCaptured, x0 + c.dxPixels / kZoom, y0 + c.dyPixels / kZoom);
        Press(p, MouseLUpCaptured, x0 + c.dxPixels / kZoom, y0 + c.dyPixels / kZoom);
        EXPECT_FALSE(p->IsDragging()) << c.name;
        EXPECT_FALSE(m_window.m_captured) << c.name;
        EXPECT_STREQ(c.shown, p->GetText().GetString()) << c.name;
        // The move and the release send one trigger each, also in the cases where the value stays
        // as it was.
        EXPECT_EQ(before + 2, m_sink->Count()) << c.name;
        HeadlessSetModifiers(false, false, false);
    }
}

TEST_F(EditBoxTest, ShiftKeepsTheStepOfThePreviousDragStep)
{
    CInstAllEdit* p = Box(kInt);
    const float x0 = 14.5f, y0 = 7.0f;
    Press(p, MouseLDown, x0, y0);
    // Right 64 px gives the step 100; with Shift the step stays while the
    // pointer moves back left.
    Press(p, MouseMoveCaptured, x0 + 8.0f, y0 - 3.0f);
    // 3 grid units up with the step 100 give 300.
    EXPECT_STREQ("300", p->GetText().GetString());
    HeadlessSetModifiers(true, false, false);
    Press(p, MouseMoveCaptured, x0, y0 - 4.0f);
    // The height is measured from the press and not from the last move: 4 units up times the kept
    // step of 100 is 400, although the pointer is back at its starting column.
    EXPECT_STREQ("400", p->GetText().GetString());
    Press(p, MouseLUpCaptured, x0, y0 - 4.0f);

    // Shift from the first step: the step is 0, the value does not move.
    CInstAllEdit* pOther = Box(kInt);
    TypeLine(pOther, "7");
    // Shift is still down from the first box, as nothing has released it since. The step of 100
    // kept there does not carry over to this box.
    Press(pOther, MouseLDown, x0, y0);
    Press(pOther, MouseMoveCaptured, x0, y0 - 5.0f);
    Press(pOther, MouseLUpCaptured, x0, y0 - 5.0f);
    EXPECT_STREQ("7", pOther->GetText().GetString());
}

TEST_F(EditBoxTest, CursorZonesMarkTheHandleAndTheBoolean)
{
    CInstAllEdit* pInt = Box(kInt);
    CRect handle;
    ASSERT_TRUE(pInt->GetEditRect(&handle));
    // The handle starts at x 111, exactly where the edit box of a number ends, so the two share an
    // edge and do not overlap.
    EXPECT_EQ(CRect(111, 49, 119, 63), handle);
    // These positions are in window pixels; 0 means that the point is on the part that reacts to
    // the mouse. A string has no such part, and a Boolean answers 0 even at (0, 0), far from its
    // box.
    EXPECT_EQ(0, pInt->IsOutsideEditRect(115, 55));
    EXPECT_EQ(1, pInt->IsOutsideEditRect(100, 55));
    EXPECT_EQ(1, Box(kString)->IsOutsideEditRect(115, 55));
    EXPECT_EQ(0, Box(kBoolean)->IsOutsideEditRect(0, 0));
}

TEST_F(EditBoxTest, ABooleanClickTogglesAndNotifiesTheWindow)
{
    CInstAllEdit* p = Box(kBoolean);
    // No edit box is involved: the press itself flips the value, sends the trigger and reports the
    // change under the same id that a finished edit uses.
    Press(p, MouseLDown, 6.0f, 7.0f);
    EXPECT_TRUE(p->GetBoolValue());
    EXPECT_STREQ("True", p->GetText().GetString());
    EXPECT_EQ(1, m_sink->Count());
    ASSERT_EQ(1u, m_window.m_edits.size());
    EXPECT_EQ(kEditBoxNotifyId, m_window.m_edits[0].id);
    EXPECT_EQ("False", m_window.m_edits[0].before);
    EXPECT_EQ("True", m_window.m_edits[0].after);
    // Releases and moves do nothing; the next press toggles back.
    Press(p, MouseLUp, 6.0f, 7.0f);
    Press(p, MouseLDown, 6.0f, 7.0f);
    EXPECT_FALSE(p->GetBoolValue());
    // Two presses and one release have sent two triggers, so the release added none.
    EXPECT_EQ(2, m_sink->Count());
    EXPECT_EQ(nullptr, p->GetEditBox());
}

TEST_F(EditBoxTest, DrawingShowsTheFieldTheTextAndTheHandle)
{
    CInstAllEdit* p = Box(kFloat);
    TypeLine(p, "42");
    gfx::Bitmap bitmap(200, 120);
    gfx::Graphics g(&bitmap);
    // Starts from opaque black, so that the white and the green found below must have been painted
    // by Draw.
    g.Clear(gfx::Color(0xFF000000));
    p->Draw(g, kZoom, nullptr, nullptr);
    gfx::Color c;
    // The green frame left of the field, the white field, the grey handle.
    bitmap.GetPixel(60, 46, &c);
    EXPECT_EQ(0xFF006000u, c.GetValue());
    // Far enough right that the short text "42" does not reach this point.
    bitmap.GetPixel(100, 60, &c);
    EXPECT_EQ(0xFFFFFFFFu, c.GetValue());
    bitmap.GetPixel(113, 51, &c);
    EXPECT_NE(0xFFFFFFFFu, c.GetValue());
    // Equal red and blue stand for grey here, which leaves the exact shade open.
    EXPECT_EQ(c.GetR(), c.GetB());
    // Some dark text in the field's left part.
    int dark = 0;
    for (int y = 49; y < 63; y++)
        for (int x = 41; x < 70; x++)
        {
            bitmap.GetPixel(x, y, &c);
            // Adds 1 for each pixel with little red. The limit of more than 5 is low on purpose,
            // since the exact number depends on how the font is rendered.
            dark += c.GetR() < 100;
        }
    EXPECT_GT(dark, 5);
}

TEST_F(EditBoxTest, ItemEditorsKeepTheirKindAndTypeAndSpareTheHandle)
{
    struct Case
    {
        int typeId;
        int type;
        const char* name;
        const char* description;
        const char* typed;
        const char* shown;
    };
    // The typed texts show what each kind does with its input: a string keeps its outer blanks, a
    // float drops the trailing zero and an int cuts 3.7 to 3.
    const Case cases[] = {
        { 117, ConnString, "String", "Text string data component", " a b ", " a b " },
        { 118, ConnFloat, "Float", "Floating point data component", "0.50", "0.5" },
        { 119, ConnInt, "Int", "Integer data component", "3.7", "3" },
    };
    for (const Case& c : cases)
    {
        CInstAllEdit* p = Box(c.typeId);
        ASSERT_NE(nullptr, p) << c.typeId;
        EXPECT_EQ(c.typeId, p->GetSymbol()->m_kindId);
        EXPECT_EQ(c.type, p->GetValueType());
        EXPECT_STREQ(c.name, p->GetDisplayName().GetString());
        EXPECT_STREQ(c.description, p->GetDescription().GetString());
        // Asks for another type; the value type and the kind id must both stay, unlike a component
        // that adapts to what is linked to it.
        p->SetInputType(0, ConnBoolean);
        EXPECT_EQ(c.type, p->GetValueType()) << c.typeId;
        EXPECT_EQ(c.typeId, p->GetSymbol()->m_kindId);
        TypeLine(p, c.typed);
        EXPECT_STREQ(c.shown, p->GetText().GetString()) << c.typeId;
        CVQEdit* pBox = Open(p);
        ASSERT_NE(nullptr, pBox);
        // The string editor ends at 111 as well, whereas the plain string constant above uses the
        // field up to 119.
        EXPECT_EQ(CRect(41, 49, 111, 63), pBox->GetPlacement()) << c.typeId;
        Key(pBox, VK_ESCAPE);
        // The record reads back.
        CInstAllEdit* pCopy = MakeAs<CInstAllEdit>(c.typeId);
        // Saves the edited component and loads the record into a fresh one, which must then show
        // the same text.
        LoadSavedData(pCopy, SavedData(p), 60);
        EXPECT_STREQ(c.shown, pCopy->GetText().GetString()) << c.typeId;
    }
}

TEST_F(EditBoxTest, AStringConstantAnswersTheTextForms)
{
    CInstAllEdit* p = MakeAs<CInstAllEdit>(kString);
    struct ColourCase
    {
        const char* text;
        uint32_t argb;
    };
    // The four numbers are alpha, red, green and blue, each held within 0..255: 300 becomes 255
    // and -5 becomes 0. Text that does not fit, such as three numbers or a name with a leading
    // blank, gives opaque white.
    for (const ColourCase& c : { ColourCase { "(0:255:0:0)", 0x00FF0000u }, ColourCase { "(255:300:-5:0)", 0xFFFF0000u },
                                 ColourCase { "(1:2:3)", 0xFFFFFFFFu }, ColourCase { "red", 0xFFFF0000u },
                                 ColourCase { " red", 0xFFFFFFFFu } })
    {
        TypeLine(p, c.text);
        ArgbColour* pColour = p->R2L_GetColor(Id(), 0);
        ASSERT_NE(nullptr, pColour) << c.text;
        EXPECT_EQ(c.argb, *pColour) << c.text;
    }
    struct FontCase
    {
        const char* text;
        const char* family;
        float size;
        int style;
    };
    // The size is multiplied by the 8.0 passed to R2L_GetFont, so 2 gives 16 and 1.5 gives 12. The
    // style may be words or a number. A family without a size is not enough and gives Arial at 8.
    for (const FontCase& c : { FontCase { "Tahoma,2,BOLD ITALIC", "Tahoma", 16.0f, 3 },
                               FontCase { "Tahoma", "Arial", 8.0f, 0 }, FontCase { "Arial,1.5,6", "Arial", 12.0f, 6 } })
    {
        TypeLine(p, c.text);
        gfx::Font* pFont = p->R2L_GetFont(Id(), 8.0f, 0);
        ASSERT_NE(nullptr, pFont) << c.text;
        EXPECT_EQ(c.family, pFont->Family().GetName()) << c.text;
        EXPECT_FLOAT_EQ(c.size, pFont->GetSize()) << c.text;
        EXPECT_EQ(c.style, pFont->GetStyle()) << c.text;
    }
    // With just two numbers the first is x and the second the height, while y is 0.
    TypeLine(p, "1,2");
    const Area* pArea = p->R2L_GetArea(Id(), 0);
    ASSERT_NE(nullptr, pArea);
    EXPECT_EQ(1.0f, pArea->x);
    EXPECT_EQ(0.0f, pArea->y);
    EXPECT_EQ(2.0f, pArea->height);
    // Arrays follow the value: rebuilt after each change.
    TypeLine(p, "1, 2,,3");
    ASSERT_NE(nullptr, p->R2L_GetFloatArray(Id(), 0));
    EXPECT_EQ((FloatVector { 1, 2, 0, 3 }), *p->R2L_GetFloatArray(Id(), 0));
    ASSERT_NE(nullptr, p->R2L_GetStringArray(Id(), 0));
    EXPECT_EQ(4u, p->R2L_GetStringArray(Id(), 0)->size());
    EXPECT_STREQ("", (*p->R2L_GetStringArray(Id(), 0))[2].GetString());
    // A line break separates items like a comma does, and CR LF counts as one separator, not two.
    TypeLine(p, "1\r\n2");
    EXPECT_EQ((IntVector { 1, 2 }), *p->R2L_GetIntArray(Id(), 0));
    // Empty text gives null and not an empty array, so a caller has to check before it reads.
    TypeLine(p, "");
    EXPECT_EQ(nullptr, p->R2L_GetGraph(Id(), 0));
    EXPECT_EQ(nullptr, p->R2L_GetFloatArray(Id(), 0));
}

TEST(EditBoxStreamTest, EveryNumberBoxOnAStreamInputFillsAllFourLanes)
{
    // There is no CDataTest fixture here, so the kinds have to be registered before Place can
    // create one by its id.
    RegisterAllKinds(CInstFactory::Instance());
    struct Case
    {
        int typeId;
        const char* first;
        float firstLane;
        const char* second;
        float secondLane;
    };
    // 0.5 and -0.25 are exact in binary, which allows the lanes to be compared without a
    // tolerance.
    const Case cases[] = {
        { kInt, "69", 69.0f, "-3", -3.0f },
        { 119, "5", 5.0f, "6", 6.0f },
        { 118, "0.5", 0.5f, "-0.25", -0.25f },
    };
    for (const Case& c : cases)
    {
        CStreamHarness h;
        CInst* p = Place(h.Module(), c.typeId, 2, 2);
        ASSERT_NE(nullptr, p);
        TypeLine(p, c.first);
        CTestStreamSink* pSink = h.AddSink();
        ASSERT_NE(nullptr, h.Link(p, 0, pSink, 0));
        ASSERT_TRUE(h.Compile());
        EXPECT_EQ((CLanes { c.firstLane, c.firstLane, c.firstLane, c.firstLane }), h.SinkLanes(pSink)) << c.typeId;
        // Typed after Compile and with no second one: the new value has to reach the stream that
        // is already built.
        TypeLine(p, c.second);
        EXPECT_EQ((CLanes { c.secondLane, c.secondLane, c.secondLane, c.secondLane }), h.SinkLanes(pSink))
            << c.typeId;
    }
}
