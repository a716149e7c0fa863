// The in-place edit boxes on a headless parent: how an edit ends (Enter,
// Tab, Esc, a click outside, focus loss), told once; the text at focus;
// the clipboard keys; the front-panel edit window's end call.
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/Clipboard.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "texteditor/EditChangeNotify.h"
#include "texteditor/InPlaceEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Keeps the idFrom of each InPlaceEditNotify that reaches the parent. The length of m_ends tells
// how often the end was notified, its values tell for which control.
class CParent : public CWnd
{
public:
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override
    {
        // The cast gives null for other kinds of notify record, so those pass without being
        // counted.
        if (auto* p = dynamic_cast<InPlaceEditNotify*>(&record))
            m_ends.push_back(p->idFrom);
        return 0;
    }
    std::vector<int> m_ends;
};

class COwner : public IEditBoxOwner
{
public:
    void OnEditChanged() override { m_changes++; }
    void SendEditNotify(const CString& before, const CString& after, uint8_t tabbed, uint8_t clicked) override
    {
        // std::to_string takes the uint8_t flags as integers, so they become digits: tabbed 1 and
        // clicked 0 read "10" after the second bar.
        m_ends.push_back(std::string(before.GetString()) + "|" + after.GetString() + "|" + std::to_string(tabbed) +
                         std::to_string(clicked));
    }
    void EditBoxClosed() override { m_closed++; }
    int m_changes = 0;
    int m_closed = 0;
    std::vector<std::string> m_ends;
};

class CGuiOwner : public IGuiEditOwner
{
public:
    void OnTextChanged() override { m_changes++; }
    void OnEditEnded(const CString& before, const CString& after, uint8_t tabbed, uint8_t clicked) override
    {
        m_ends.push_back(std::string(before.GetString()) + "|" + after.GetString() + "|" + std::to_string(tabbed) +
                         std::to_string(clicked));
    }
    int m_changes = 0;
    std::vector<std::string> m_ends;
};

void Key(CWnd* p, unsigned vk)
{
    HeadlessKey(p, vk, true);
    HeadlessKey(p, vk, false);
}

// Sends character events without key presses. The cast to unsigned char keeps a byte above 0x7F
// from being sign-extended into a huge code.
void Type(CWnd* p, const char* text)
{
    for (const char* c = text; *c; c++)
        HeadlessChar(p, static_cast<unsigned char>(*c));
}

}

class InPlaceEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_parent.CreateTopLevel("parent", CRect(0, 0, 300, 200), WindowBackend::Headless));
    }
    void TearDown() override
    {
        // The modifiers and the mouse capture belong to no single test object, so they are put
        // back here before the parent goes.
        HeadlessSetModifiers(false, false, false);
        CWnd::ReleaseCapture();
        m_parent.DestroyWindow();
        // Work still queued runs now, while m_owner and m_parent exist; both are destroyed after
        // TearDown.
        RunPendingWork();
    }
    // A value box with "start" in it, focused, all selected.
    CVQEdit* OpenBox(const char* start = "start")
    {
        // No test deletes the box. Once an edit has ended, the tests look at m_owner and m_parent
        // and leave this pointer alone.
        auto* p = new CVQEdit(&m_owner);
        EXPECT_TRUE(p->Create(&m_parent, CRect(10, 10, 110, 26), 1));
        p->SetText(start);
        p->SetFocus();
        // With everything selected, the first typed character replaces the old text: typing "ab"
        // gives "ab", not "startab".
        p->SetSel(0, -1);
        // Setting up the box must not count, so m_changes starts from the test's own input.
        m_owner.m_changes = 0;
        return p;
    }

    CParent m_parent;
    COwner m_owner;
};

TEST_F(InPlaceEditTest, EachWayOfEndingIsToldOnceWithItsFlags)
{
    struct Case
    {
        const char* name;
        const char* end;
    };
    // Tab sets the first flag and a click outside the second; Enter and focus loss set neither.
    // Escape reports the old text as the new one, so "ab" is dropped.
    const Case cases[] = {
        { "enter", "start|ab|00" },
        { "tab", "start|ab|10" },
        { "escape", "start|start|00" },
        { "click outside", "start|ab|01" },
        { "focus loss", "start|ab|00" },
    };
    for (const Case& c : cases)
    {
        // All cases share one fixture, so the records of the previous case are cleared before the
        // next box opens.
        m_owner.m_ends.clear();
        m_parent.m_ends.clear();
        m_owner.m_closed = 0;
        CVQEdit* p = OpenBox();
        EXPECT_EQ(p, CWnd::GetCapture()) << c.name;
        Type(p, "ab");
        // One change per character; replacing the selected text with "a" adds no extra one.
        EXPECT_EQ(2, m_owner.m_changes) << c.name;
        const std::string name = c.name;
        if (name == "enter")
            Key(p, VK_RETURN);
        else if (name == "tab")
            Key(p, VK_TAB);
        else if (name == "escape")
            Key(p, VK_ESCAPE);
        else if (name == "click outside")
            HeadlessMouseButton(&m_parent, 1, true, CPoint(200, 150));
        else
            m_parent.SetFocus();
        // A second end (the focus leaving after Enter) is not told again.
        m_parent.SetFocus();
        // Every case gets the release, so the press of "click outside" does not leave the button
        // down for the next case.
        HeadlessMouseButton(&m_parent, 1, false, CPoint(200, 150));
        EXPECT_EQ(std::vector<std::string> { c.end }, m_owner.m_ends) << c.name;
        // The single 1 is the control id OpenBox gave the box; a second notification would make
        // the list longer.
        EXPECT_EQ(std::vector<int> { 1 }, m_parent.m_ends) << c.name;
        EXPECT_EQ(1, m_owner.m_closed) << c.name;
        EXPECT_TRUE(m_parent.GetChildren().empty()) << c.name;
        // What the closed box left queued is run before the next case opens its own.
        RunPendingWork();
    }
}

TEST_F(InPlaceEditTest, AClickInsideMovesTheCaretAndKeepsEditing)
{
    CVQEdit* p = OpenBox("abcdef");
    // The point is in parent coordinates: two pixels inside the left edge of the box at
    // (10,10)-(110,26), so the caret lands before "a".
    HeadlessMouseButton(&m_parent, 1, true, CPoint(12, 18));
    HeadlessMouseButton(&m_parent, 1, false, CPoint(12, 18));
    EXPECT_TRUE(p->IsCreated());
    EXPECT_EQ(p, CWnd::GetCapture());
    int start = -1, end = -1;
    p->GetSel(&start, &end);
    EXPECT_EQ(0, start);
    EXPECT_EQ(0, end);
    // The click has dropped the selection, so "x" is inserted rather than replacing "abcdef".
    Type(p, "x");
    EXPECT_STREQ("xabcdef", p->GetText().GetString());
    Key(p, VK_RETURN);
}

TEST_F(InPlaceEditTest, CtrlVPastesAndCtrlZDoesNothing)
{
    ASSERT_TRUE(SetClipboardText("pasted"));
    CVQEdit* p = OpenBox("old");
    // End drops the selection and puts the caret after "old"; otherwise the paste would replace
    // the word.
    Key(p, VK_END);
    HeadlessSetModifiers(false, true, false);
    Key(p, 'V');
    EXPECT_STREQ("oldpasted", p->GetText().GetString());
    // The whole paste counts as one change, not one per character.
    EXPECT_EQ(1, m_owner.m_changes);
    Key(p, 'Z');
    // Both the key and its character are sent while Ctrl is down: neither may undo the paste or
    // insert a "z".
    HeadlessChar(p, 'z');
    EXPECT_STREQ("oldpasted", p->GetText().GetString());
    // Ctrl+A then Ctrl+X: all on the clipboard, the box empty.
    Key(p, 'A');
    Key(p, 'X');
    HeadlessSetModifiers(false, false, false);
    EXPECT_STREQ("", p->GetText().GetString());
    CString clip;
    ASSERT_TRUE(GetClipboardText(&clip));
    EXPECT_STREQ("oldpasted", clip.GetString());
    Key(p, VK_RETURN);
}

TEST_F(InPlaceEditTest, FontHeightComesFromTheClientWhenZero)
{
    CVQEdit* p = OpenBox();
    // The box runs from y 10 to 26, so its client height of 16 stands in for the unset font
    // height.
    EXPECT_EQ(16, p->GetFontHeight());
    p->SetFont("Tahoma", 1, 9.6f);
    // The height 9.6 is reported rounded, as 10.
    EXPECT_EQ(10, p->GetFontHeight());
    EXPECT_TRUE(p->IsBold());
    // The new style replaces the old one, so bold goes when italic comes, and height 0 brings back
    // the 16 of the client.
    p->SetFont("Tahoma", 2, 0.0f);
    EXPECT_EQ(16, p->GetFontHeight());
    EXPECT_TRUE(p->IsItalic());
    EXPECT_FALSE(p->IsBold());
    Key(p, VK_RETURN);
}

TEST_F(InPlaceEditTest, TheFrontPanelWindowEndsOnceAndStaysWithItsOwner)
{
    // The owner is declared first and so outlives the edit that points to it. The edit is a local
    // object, which is why it can still be asked about its state after its window has closed.
    CGuiOwner owner;
    CVQGuiEdit edit(&owner);
    ASSERT_TRUE(edit.Create(&m_parent, CRect(10, 40, 110, 56), 4));
    edit.SetText("one");
    edit.SetFocus();
    // Nothing is selected here and the caret is at the start, so the key gives "2one".
    Type(&edit, "2");
    EXPECT_EQ(2, owner.m_changes);      // the text set, then the key
    Key(&edit, VK_TAB);
    m_parent.SetFocus();
    EXPECT_EQ(std::vector<std::string> { "one|2one|10" }, owner.m_ends);
    EXPECT_TRUE(edit.IsEnding());
    EXPECT_FALSE(edit.IsCreated());
}
