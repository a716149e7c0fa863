// The layer's edit control, headless: typing, moving and selecting with
// the keys, deleting, one line against several, and change reports.
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/EditChild.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"

#include <gtest/gtest.h>

namespace
{

// Counts the change reports. The inherited constructors let a test pass the style flags straight
// to the base class.
class CCountingEdit : public CEditChild
{
public:
    using CEditChild::CEditChild;
    int m_changes = 0;

protected:
    void OnTextChanged() override { m_changes++; }
};

// Sends the key alone, without the character a keyboard would add; characters go through
// HeadlessChar.
void Key(CWnd* p, unsigned vk)
{
    HeadlessKey(p, vk, true);
    HeadlessKey(p, vk, false);
}

}

class EditChildTest : public ::testing::Test
{
protected:
    // The window must exist before a test starts, as each edit is created as its child.
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_top.CreateTopLevel("top", CRect(0, 0, 300, 200), WindowBackend::Headless));
    }
    void TearDown() override
    {
        // The modifiers are global to the headless back end, so a Shift left down by one test
        // would reach the next.
        HeadlessSetModifiers(false, false, false);
        m_top.DestroyWindow();
    }
    CWnd m_top;
};

TEST_F(EditChildTest, KeysEditTheTextAroundTheCaret)
{
    struct Case
    {
        const char* start;
        std::vector<unsigned> keys;     // below 0x100: a character typed; else 0x100 + VK
        bool shift;
        const char* result;
    };
    // The offset keeps keys and characters apart, because their codes overlap: VK_DELETE is 0x2E,
    // which is also the full stop.
    const unsigned L = 0x100 + VK_LEFT, H = 0x100 + VK_HOME, E = 0x100 + VK_END, B = 0x100 + VK_BACK,
                   D = 0x100 + VK_DELETE;
    // The caret starts at the end of the text. In the "aycd" case two times Left puts it before
    // the "c", Backspace takes the "b", and "y" goes in there. Backspace at the start and Delete
    // at the end change nothing.
    const Case cases[] = {
        { "", { 'a', 'b', 'c' }, false, "abc" },
        { "abc", { L, 'x' }, false, "abxc" },
        { "abc", { H, D }, false, "bc" },
        { "abc", { B }, false, "ab" },
        { "abc", { H, B }, false, "abc" },
        { "abc", { E, D }, false, "abc" },
        { "abcd", { L, L, B, 'y' }, false, "aycd" },
        // Shift+Left twice selects "cd", typing replaces it.
        { "abcd", { L, L, 'z' }, true, "abz" },
    };
    for (const Case& c : cases)
    {
        CCountingEdit edit;
        ASSERT_TRUE(edit.CreateChild(&m_top, 1, CRect(0, 0, 200, 20)));
        edit.SetText(c.start);
        edit.SetFocus();
        edit.SetSel(-1, -1);
        Key(&edit, VK_END);
        for (unsigned k : c.keys)
        {
            const bool typed = k < 0x100;
            // Shift is held for the moving keys alone and let go for the typed ones, so the
            // selection is made with it and then replaced without it.
            HeadlessSetModifiers(c.shift && !typed, false, false);
            if (typed)
                HeadlessChar(&edit, k);
            else
                Key(&edit, k - 0x100);
        }
        HeadlessSetModifiers(false, false, false);
        EXPECT_STREQ(c.result, edit.GetText().GetString()) << c.start;
    }
}

TEST_F(EditChildTest, OneLineReportsSetTextSeveralLinesDoNot)
{
    CCountingEdit one;
    ASSERT_TRUE(one.CreateChild(&m_top, 1, CRect(0, 0, 200, 20)));
    one.SetText("x");
    EXPECT_EQ(1, one.m_changes);
    CCountingEdit many(CEditChild::kMultiLine | CEditChild::kAutoVScroll);
    ASSERT_TRUE(many.CreateChild(&m_top, 2, CRect(0, 30, 200, 90)));
    many.SetText("a\r\nb");
    // Setting the text of a several-line edit is silent, so the two changes counted below are the
    // Return and the "c".
    EXPECT_EQ(0, many.m_changes);
    EXPECT_EQ(2, many.GetLineCount());
    many.SetFocus();
    Key(&many, VK_END);         // end of line 1
    Key(&many, VK_DOWN);        // line 2
    Key(&many, VK_RETURN);
    HeadlessChar(&many, 'c');
    EXPECT_STREQ("a\r\nb\r\nc", many.GetText().GetString());
    EXPECT_EQ(2, many.m_changes);
    // Backspace over a line break removes both of its bytes.
    Key(&many, VK_BACK);
    Key(&many, VK_BACK);
    EXPECT_STREQ("a\r\nb", many.GetText().GetString());
    // One line keeps the first line of a pasted text.
    one.SetSel(0, -1);
    // Everything is selected, so the old "x" goes, and the inserted text is cut at its first line
    // break.
    one.ReplaceSel("first\r\nsecond");
    EXPECT_STREQ("first", one.GetText().GetString());
}

TEST_F(EditChildTest, ControlKeysTypeNothingAndEditsTakeAllKeys)
{
    CCountingEdit edit;
    ASSERT_TRUE(edit.CreateChild(&m_top, 1, CRect(0, 0, 200, 20)));
    edit.SetFocus();
    // Escape, Tab, Return and Backspace also arrive as characters. Their work belongs to the key
    // press; taken as text they would leave control bytes in the edit.
    for (unsigned ch : { 0x1Bu, 0x09u, 0x0Du, 0x08u })
        HeadlessChar(&edit, ch);
    EXPECT_STREQ("", edit.GetText().GetString());
    EXPECT_TRUE(edit.WantsAllKeys());
}

TEST_F(EditChildTest, TopLineAndOverflowFollowTheDrawing)
{
    CEditChild edit(CEditChild::kMultiLine);
    ASSERT_TRUE(edit.CreateChild(&m_top, 1, CRect(0, 0, 100, 40)));
    edit.SetFont("Arial", 10, false, false);
    edit.SetText("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    edit.UpdateWindow();
    EXPECT_TRUE(edit.OverflowsRect());
    edit.SetTopLine(3);
    // Drawn again before asking: with line index 3 on top just the last three lines remain, and
    // they fit into the 40 pixels.
    edit.UpdateWindow();
    EXPECT_EQ(3, edit.GetTopLine());
    EXPECT_FALSE(edit.OverflowsRect());
    edit.SetTopLine(99);
    // Line indexes start at 0, so the six lines end at 5, and 99 is held to that.
    EXPECT_EQ(5, edit.GetTopLine());
}
