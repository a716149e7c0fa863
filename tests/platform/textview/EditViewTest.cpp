// The kit's edit view in a headless window: typing and Enter's indent, the
// caret keys with and without Shift, deleting, the clipboard commands,
// undo and redo through keys, a text drag, and the one painter drawing the
// same lines live and without a window.
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/textview/CrystalEditView.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Clipboard.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "tests/support/HeadlessKeys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

CTextPos At(int line, int col)
{
    return CTextPos{ line, col };
}

// What a sequence of keys leaves: the text and the selection.
struct KeyCase
{
    // Also becomes part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    const char* text;
    CTextPos caret;
    std::vector<unsigned> keys;       // 0x100 | vk: with Shift
    const char* after;
    CTextPos selStart;
    CTextPos selEnd;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of KeyCase. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Lies just above the low byte, so a table entry can carry the key code and the Shift flag in one
// number; Press takes them apart again.
constexpr unsigned kShift = 0x100;

// Does not derive from ::testing::Test, because TestWithParam already does and EditViewKeys would
// otherwise contain that base twice.
class CEditViewFixture
{
protected:
    void Open()
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_parent.CreateTopLevel("parent", CRect(0, 0, 300, 200), WindowBackend::Headless));
        m_view.BindBuffer(&m_buffer);
        ASSERT_TRUE(m_view.CreateChild(&m_parent, 3, CRect(0, 0, 200, 100)));
        CTextViewFont font;
        // Ten pixels a line makes exactly ten lines fit the view's height of 100. Another height
        // would break the paging, row and scroll bar numbers below.
        font.height = 10;
        m_view.SetFont(font);
        m_view.SetFocus();
    }
    void Close()
    {
        // The modifier state is set without naming a window, so it could outlast this view and
        // turn the next test's keys into Shift or Ctrl combinations.
        HeadlessSetModifiers(false, false, false);
        m_view.DestroyWindow();
        m_view.UnbindBuffer();
        m_parent.DestroyWindow();
        // Lets queued work run while the windows and the buffer are still alive as objects.
        RunPendingWork();
    }
    // Splits the table's number: kShift | VK_RIGHT sets Shift and sends VK_RIGHT alone. The
    // modifiers are cleared afterwards so that the next key starts without them.
    void Press(unsigned key)
    {
        HeadlessSetModifiers((key & kShift) != 0, false, false);
        PressKey(&m_view, key & 0xFF);
        HeadlessSetModifiers(false, false, false);
    }
    // Letter keys have their upper-case character as key code, so 'Z' can be passed directly.
    void Control(unsigned vk)
    {
        HeadlessSetModifiers(false, true, false);
        PressKey(&m_view, vk);
        HeadlessSetModifiers(false, false, false);
    }
    std::string Text() const { return m_buffer.GetAllText().GetString(); }

    // Members are destroyed in reverse order, so the view goes first, while its buffer and parent
    // still exist.
    CWnd m_parent;
    CCrystalTextBuffer m_buffer;
    CCrystalEditView m_view;
};

class EditViewKeys : public CEditViewFixture, public ::testing::TestWithParam<KeyCase>
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

class EditViewTest : public CEditViewFixture, public ::testing::Test
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

}

TEST_P(EditViewKeys, KeysMoveSelectAndDelete)
{
    const KeyCase& c = GetParam();
    m_buffer.ReplaceAll(nullptr, c.text);
    m_view.SetCursorPos(c.caret);
    for (unsigned key : c.keys)
        Press(key);
    EXPECT_EQ(c.after, Text());
    CTextPos start, end;
    // The ends come in text order, not in the order of selecting: Shift+Home from column 2 gives
    // (0,0) to (0,2). With nothing selected both ends are the caret, which is how the table states
    // a plain caret position.
    m_view.GetSelection(&start, &end);
    EXPECT_EQ(c.selStart, start);
    EXPECT_EQ(c.selEnd, end);
}

INSTANTIATE_TEST_SUITE_P(
    EditView, EditViewKeys,
    ::testing::Values(
        KeyCase{ "LeftWrapsToTheLineAbove", "ab\r\ncd", At(1, 0), { VK_LEFT }, "ab\r\ncd", At(0, 2), At(0, 2) },
        KeyCase{ "RightWrapsToTheLineBelow", "ab\r\ncd", At(0, 2), { VK_RIGHT }, "ab\r\ncd", At(1, 0), At(1, 0) },
        KeyCase{ "ShiftRightSelects", "abc", At(0, 0), { kShift | VK_RIGHT, kShift | VK_RIGHT }, "abc", At(0, 0),
                 At(0, 2) },
        KeyCase{ "ShiftHomeSelectsBack", "abc", At(0, 2), { kShift | VK_HOME }, "abc", At(0, 0), At(0, 2) },
        KeyCase{ "EndGoesToTheLineEnd", "abc\r\nd", At(0, 1), { VK_END }, "abc\r\nd", At(0, 3), At(0, 3) },
        KeyCase{ "DownKeepsTheColumnOverAShortLine", "abcd\r\na\r\nabcd", At(0, 3), { VK_DOWN, VK_DOWN },
                 "abcd\r\na\r\nabcd", At(2, 3), At(2, 3) },
        KeyCase{ "ShiftDownSelectsALine", "ab\r\ncd", At(0, 1), { kShift | VK_DOWN }, "ab\r\ncd", At(0, 1), At(1, 1) },
        KeyCase{ "PageDownGoesAPageOfLines", "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12",
                 At(0, 0), { VK_NEXT }, "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12", At(9, 0),
                 At(9, 0) },
        KeyCase{ "BackspaceJoinsLines", "ab\r\ncd", At(1, 0), { VK_BACK }, "abcd", At(0, 2), At(0, 2) },
        KeyCase{ "BackspaceAtTheStartDoesNothing", "ab", At(0, 0), { VK_BACK }, "ab", At(0, 0), At(0, 0) },
        KeyCase{ "DeleteJoinsLines", "ab\r\ncd", At(0, 2), { VK_DELETE }, "abcd", At(0, 2), At(0, 2) },
        KeyCase{ "DeleteAtTheEndDoesNothing", "ab", At(0, 2), { VK_DELETE }, "ab", At(0, 2), At(0, 2) },
        KeyCase{ "DeleteTakesTheSelection", "abcd", At(0, 1), { kShift | VK_RIGHT, kShift | VK_RIGHT, VK_DELETE },
                 "ad", At(0, 1), At(0, 1) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditViewTest, TypingReplacesTheSelectionAndEnterIndentsLikeTheLineAbove)
{
    m_buffer.ReplaceAll(nullptr, "  if x");
    // Columns 5 to 6 hold the "x", which the first typed letter must replace.
    m_view.SetSelection(At(0, 5), At(0, 6));
    TypeText(&m_view, "y");
    PressKey(&m_view, VK_RETURN);
    // Enter reaches a window as a key and then as a character. The text below has one line break,
    // so the two together must not insert two.
    HeadlessChar(&m_view, '\r');
    TypeText(&m_view, "z\t");
    HeadlessChar(&m_view, 0x1B);
    EXPECT_EQ("  if y\r\n  z", Text()) << "Tab and Esc are keys, not text";
    // Two columns of copied indent and the "z".
    EXPECT_EQ(At(1, 3), m_view.GetCursorPos());

    m_view.SetAutoIndent(false);
    // With the indent switched off the new line stays empty, although the line above starts with
    // two spaces.
    HeadlessChar(&m_view, '\r');
    EXPECT_EQ("  if y\r\n  z\r\n", Text());
    m_view.SetOverwriteMode(true);
    m_view.SetCursorPos(At(0, 2));
    // Typing over "if" keeps the line at its length; in insert mode it would have become "  IFif
    // y".
    TypeText(&m_view, "IF");
    EXPECT_EQ("  IF y\r\n  z\r\n", Text());
}

TEST_F(EditViewTest, UndoAndRedoKeysTakeBackOneEditEach)
{
    TypeText(&m_view, "ab");
    HeadlessChar(&m_view, '\r');
    TypeText(&m_view, "c");
    // Takes back just the "c", since the Enter before it ended the earlier edit. The second undo
    // then removes the line break.
    Control('Z');
    EXPECT_EQ("ab\r\n", Text());
    Control('Z');
    EXPECT_EQ("ab", Text()) << "Enter was one edit";
    EXPECT_EQ(At(0, 2), m_view.GetCursorPos());
    Control('Y');
    Control('Y');
    EXPECT_EQ("ab\r\nc", Text());
    EXPECT_EQ(At(1, 1), m_view.GetCursorPos());
}

TEST_F(EditViewTest, CutCopyAndPasteGoThroughThePlainTextClipboard)
{
    m_buffer.ReplaceAll(nullptr, "one\r\ntwo");
    m_view.SetSelection(At(0, 1), At(1, 1));
    // Copying is checked before the cut, because Ctrl+X puts the same text on the clipboard and
    // would hide a copy that did nothing.
    Control('C');
    CString clip;
    ASSERT_TRUE(GetClipboardText(&clip));
    EXPECT_STREQ("ne\r\nt", clip.GetString());
    Control('X');
    // The cut joins what is left on both lines: "o" from "one" and "wo" from "two".
    EXPECT_EQ("owo", Text());
    m_view.SetCursorPos(At(0, 3));
    Control('V');
    // Pasting "ne", a line break and "t" at the end of "owo" splits the line again and leaves the
    // caret after the "t".
    EXPECT_EQ("owone\r\nt", Text());
    EXPECT_EQ(At(1, 1), m_view.GetCursorPos());
    Control('Z');
    EXPECT_EQ("owo", Text()) << "the paste undoes as one";
}

TEST_F(EditViewTest, ClicksPlaceTheCaretAndADragMovesTheSelectedText)
{
    m_buffer.ReplaceAll(nullptr, "abcdef\r\nxyz");
    const CPoint d = m_view.PointOf(At(0, 3));
    // One pixel into the column and five down hits the character near its left edge and the line
    // at half its height, clear of the neighbours on both sides.
    HeadlessMouseButton(&m_view, 1, true, CPoint(d.x + 1, d.y + 5));
    HeadlessMouseButton(&m_view, 1, false, CPoint(d.x + 1, d.y + 5));
    EXPECT_EQ(At(0, 3), m_view.GetCursorPos());

    // Select "bc" with the mouse, then drag it behind "xyz".
    const CPoint b = m_view.PointOf(At(0, 1));
    HeadlessMouseButton(&m_view, 1, true, CPoint(b.x + 1, b.y + 5));
    HeadlessMouseMove(&m_view, CPoint(d.x + 1, d.y + 5));
    HeadlessMouseButton(&m_view, 1, false, CPoint(d.x + 1, d.y + 5));
    CTextPos start, end;
    m_view.GetSelection(&start, &end);
    ASSERT_EQ(At(0, 1), start);
    ASSERT_EQ(At(0, 3), end);
    const CPoint mid = m_view.PointOf(At(0, 2));
    const CPoint drop = m_view.PointOf(At(1, 3));
    // The press falls inside the selected "bc", which makes it the start of a text drag. Outside
    // the selection it would place the caret and begin a new selection.
    HeadlessMouseButton(&m_view, 1, true, CPoint(mid.x + 1, mid.y + 5));
    HeadlessMouseMove(&m_view, CPoint(drop.x + 1, drop.y + 5));
    HeadlessMouseButton(&m_view, 1, false, CPoint(drop.x + 1, drop.y + 5));
    EXPECT_EQ("adef\r\nxyzbc", Text());
    Control('Z');
    EXPECT_EQ("abcdef\r\nxyz", Text()) << "the drag undoes as one";
}

TEST_F(EditViewTest, TheLiveViewAndPaintToDrawTheSameLines)
{
    m_buffer.ReplaceAll(nullptr, "MMMM\r\n\r\nMM");
    m_view.UpdateWindow();
    m_view.Invalidate();
    m_view.UpdateWindow();
    const gfx::Bitmap* pLive = m_view.GetScreenSurface();
    ASSERT_NE(nullptr, pLive);

    // Same size as the view, so a pixel position means the same place in both pictures.
    gfx::Bitmap picture(200, 100);
    {
        gfx::Graphics g(&picture);
        m_view.PaintTo(g, 0, 0, 200, 100, true);
    }
    // Dark pixels per row: text on lines 0 and 2, none on line 1, the same
    // in both pictures (the caret aside, which sits at the text's start).
    auto darkInRows = [](const gfx::Bitmap& b, int top, int bottom, int left) {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < 200; x++)
            {
                gfx::Color c;
                // The live surface comes as a pointer to const, while GetPixel is called on a
                // non-const bitmap; the loop just reads.
                const_cast<gfx::Bitmap&>(b).GetPixel(x, y, &c);
                n += c.GetR() < 100 ? 1 : 0;
            }
        return n;
    };
    // Skips the first 8 columns, where the caret of the live view stands, so that it cannot count
    // as text.
    const int caretClear = 8;
    EXPECT_GT(darkInRows(picture, 0, 10, caretClear), 0);
    EXPECT_EQ(0, darkInRows(picture, 10, 20, 0));
    EXPECT_GT(darkInRows(picture, 20, 30, caretClear), 0);
    for (int row = 0; row < 3; row++)
        EXPECT_EQ(darkInRows(picture, row * 10, row * 10 + 10, caretClear),
                  darkInRows(*pLive, row * 10, row * 10 + 10, caretClear))
            << "row " << row;
}

// View 200 × 100 at 10-pixel lines: 10 lines show. 30 lines bring the bar:
// presses below and above the thumb page (9 lines, stopping where the last
// line reaches the bottom), the thumb drags, and a press on the bar leaves
// the caret. 10 lines fit: no bar, a press at the right edge places the
// caret.
TEST_F(EditViewTest, TheScrollBarPagesAndDragsWhenTheLinesDoNotFit)
{
    // Line breaks are put between the numbers and not after the last, because a final one would
    // add a 31st line.
    std::string text = "0";
    for (int i = 1; i < 30; i++)
        text += "\r\n" + std::to_string(i);
    m_buffer.ReplaceAll(nullptr, text.c_str());
    ASSERT_TRUE(m_view.HasScrollBar());
    // The middle of the bar, so presses there are clearly on it.
    const int barX = 200 - CCrystalTextView::kScrollBarWidth / 2;
    CRect thumb = m_view.GetThumbRect();
    EXPECT_EQ(0, thumb.top);
    // The thumb takes the share of the height that the visible lines have in the text: 100 * 10 /
    // 30 is 33 pixels.
    EXPECT_EQ(100 * 10 / 30, thumb.Height());
    auto press = [&](int y) {
        HeadlessMouseButton(&m_view, 1, true, CPoint(barX, y));
        HeadlessMouseButton(&m_view, 1, false, CPoint(barX, y));
    };
    // The thumb ends at 33, so 90 is below it and pages down by 9 lines.
    press(90);
    EXPECT_EQ(9, m_view.GetTopLine());
    press(95);
    press(95);
    // From 9 the two presses would lead to 18 and 27, but the last possible top line is 30 - 10 =
    // 20.
    EXPECT_EQ(20, m_view.GetTopLine()) << "the last page ends at the last line";
    EXPECT_EQ(100, m_view.GetThumbRect().bottom);
    press(2);
    // The press at 2 is above the thumb and pages back: 20 - 9 = 11.
    EXPECT_EQ(11, m_view.GetTopLine());
    EXPECT_EQ(At(0, 0), m_view.GetCursorPos()) << "the bar leaves the caret";

    // The thumb dragged from its middle to the top and to the bottom.
    thumb = m_view.GetThumbRect();
    const int grab = thumb.top + thumb.Height() / 2;
    HeadlessMouseButton(&m_view, 1, true, CPoint(barX, grab));
    HeadlessMouseMove(&m_view, CPoint(barX, grab - thumb.top));
    EXPECT_EQ(0, m_view.GetTopLine());
    // The grab point lies 16 pixels into the thumb, so this asks for an upper edge at 83. The
    // thumb can go no lower than 67, where the last page shows.
    HeadlessMouseMove(&m_view, CPoint(barX, 99));
    EXPECT_EQ(20, m_view.GetTopLine());
    HeadlessMouseButton(&m_view, 1, false, CPoint(barX, 99));
    HeadlessMouseMove(&m_view, CPoint(barX, 0));
    EXPECT_EQ(20, m_view.GetTopLine()) << "the drag ended with the release";

    // Nine short lines and a long tenth make exactly ten, the most that fit without a bar. The
    // long one puts text on the line that is pressed at the right edge below.
    m_buffer.ReplaceAll(nullptr, "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n123456789012345678901234567890");
    m_view.SetTopLine(0);
    EXPECT_FALSE(m_view.HasScrollBar());
    EXPECT_TRUE(m_view.GetThumbRect().IsRectEmpty());
    HeadlessMouseButton(&m_view, 1, true, CPoint(barX, 95));
    HeadlessMouseButton(&m_view, 1, false, CPoint(barX, 95));
    // Pixel row 95 lies in the tenth line, number 9. The press acted on the text because no bar is
    // there to take it.
    EXPECT_EQ(9, m_view.GetCursorPos().line);
    EXPECT_GT(m_view.GetCursorPos().col, 0);
}
