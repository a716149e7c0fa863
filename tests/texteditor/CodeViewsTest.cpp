// The program's code and text views and their edit windows, headless: who
// is told of edits (a paste or cut twice, a copy once), the two wheel
// rules, the end of an edit (told once, with its flags), painting without
// a window (overflow), the font of a zoom, the dark setting's colours.
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Clipboard.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "tests/support/HeadlessKeys.h"
#include "settings/AppSettings.h"
#include "texteditor/CodeEditWnd.h"
#include "texteditor/MultiLineEditWnd.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// Drives the code and text edit windows headless, with recording owners in the place of the
// components that hear of edits. The shared fixture creates a parent window, opens an edit window
// over it and takes everything down again. Tests send keys, wheel notches and presses, then
// compare what the owner logged or what the view reports. Modifiers are set without naming a
// window, so the key helper clears them after its press, or later keys would count as Control keys
// too.
void Control(CWnd* p, unsigned vk)
{
    HeadlessSetModifiers(false, true, false);
    PressKey(p, vk);
    HeadlessSetModifiers(false, false, false);
}

// A code component as the views see it: it reads the text back through its
// window at each notification, as the real one does.
class CCodeOwner : public ICodeEditOwner
{
public:
    int GetCodeKind() const override { return m_kind; }
    // Takes the text at the moment of the call, so a notification sent before the edit is done
    // would log the old text. The window pointer is null until the fixture's Open sets it, and an
    // empty string is logged until then.
    void OnCodeEdited() override { m_seen.push_back(m_pWnd ? m_pWnd->GetText().GetString() : ""); }
    // Logs one end of an edit as old|new|flags, such as start|startab|10 for Tab. std::to_string
    // makes digits of the uint8_t flags, which a stream would write as characters.
    void NotifyCodeChange(const CString& oldText, const CString& newText, uint8_t tabbed,
                          uint8_t clickedOutside) override
    {
        m_ends.push_back(std::string(oldText.GetString()) + "|" + newText.GetString() + "|" +
                         std::to_string(tabbed) + std::to_string(clickedOutside));
    }
    int m_kind = 1;
    CCodeEditWnd* m_pWnd = nullptr;
    std::vector<std::string> m_seen;
    std::vector<std::string> m_ends;
};

class CTextOwner : public ITextWindowOwner
{
public:
    void OnTextChanged() override { m_changes++; }
    void NotifyEditChange(const CString& before, const CString& after, uint8_t tabbed, uint8_t clicked) override
    {
        m_ends.push_back(std::string(before.GetString()) + "|" + after.GetString() + "|" + std::to_string(tabbed) +
                         std::to_string(clicked));
    }
    int m_changes = 0;
    std::vector<std::string> m_ends;
};

// Joins the numbers 0 to count - 1 with line breaks between them and none at the end, which would
// add an empty line to the count the tests rely on. A count of 0 gives an empty text.
CString Lines(int count)
{
    CString text;
    for (int i = 0; i < count; i++)
    {
        if (i > 0)
            text += "\r\n";
        text += CString(std::to_string(i));
    }
    return text;
}

struct CommandCase
{
    const char* name;
    unsigned key;           // with Control
    int told;
    const char* text;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

struct WheelCase
{
    const char* name;
    bool code;
    int top;
    short delta;
    int newTop;
};

void PrintTo(const WheelCase& c, std::ostream* os)
{
    *os << c.name;
}

// Not a GoogleTest class itself: the derived fixtures add Test or TestWithParam, and a Test base
// here would give them two. Each of them has to call Open and Close from SetUp and TearDown.
class CViewsFixture
{
protected:
    void Open()
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_parent.CreateTopLevel("schematic", CRect(0, 0, 400, 300), WindowBackend::Headless));
        m_owner.m_pWnd = &m_code;
    }
    void Close()
    {
        // Modifiers and mouse capture belong to no single window object, so without these two
        // calls they could carry over into the next test.
        HeadlessSetModifiers(false, false, false);
        CWnd::ReleaseCapture();
        // The edit windows are detached while their parent still exists, and pending work runs
        // last, before the fixture's objects are destroyed.
        m_code.Detach();
        m_text.Detach();
        m_parent.DestroyWindow();
        RunPendingWork();
    }
    // The code window over (20, 20)-(220, 180) at zoom 5: 10-pixel lines,
    // 16 of them.
    void OpenCode(const CString& text)
    {
        m_code.SetText(text, true);
        ASSERT_TRUE(m_code.Create(&m_parent, CRect(20, 20, 220, 180), 2, 5.0f));
        m_code.ShowWindow(true);
        m_code.SetFocus();
        // Whatever opening the window told the owner is dropped, so a test counts only its own
        // notifications.
        m_owner.m_seen.clear();
    }
    void OpenText(const CString& text)
    {
        m_text.SetText(text);
        ASSERT_TRUE(m_text.Create(&m_parent, CRect(20, 20, 220, 180), 1, 5.0f));
        m_text.ShowWindow(true);
        m_text.SetFocus();
    }

    CWnd m_parent;
    CCodeOwner m_owner;
    // Declared after the owner whose address it takes, so it is also destroyed before that owner.
    CCodeEditWnd m_code{ &m_owner };
    CTextOwner m_textOwner;
    CMultiLineEditWnd m_text{ &m_textOwner };
};

class CodeViewCommands : public CViewsFixture, public ::testing::TestWithParam<CommandCase>
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

class ViewWheel : public CViewsFixture, public ::testing::TestWithParam<WheelCase>
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

class CodeViewsTest : public CViewsFixture, public ::testing::Test
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

}

// The commands act on the selected b of abc while the clipboard holds XY: paste gives aXYc, cut
// gives ac and copy leaves the text as it was.
TEST_P(CodeViewCommands, TheOwnerHearsOfEachEditAndEachCommand)
{
    const CommandCase& c = GetParam();
    OpenCode("abc");
    SetClipboardText("XY");
    CVQRichEdit& view = m_code.GetView();
    ASSERT_TRUE(view.HasFocus());
    view.SetSelection(CTextPos{ 0, 1 }, CTextPos{ 0, 2 });
    // Undo and redo need a history first. Typing q over the selected b gives aqc, which undo takes
    // back to abc; redo needs that undo done beforehand. The log is then cleared so that the
    // preparation does not count.
    if (c.key == 'Z' || c.key == 'Y')
    {
        HeadlessChar(&view, 'q');
        if (c.key == 'Y')
            Control(&view, 'Z');
        m_owner.m_seen.clear();
    }
    Control(&view, c.key);
    ASSERT_EQ(size_t(c.told), m_owner.m_seen.size());
    for (const std::string& seen : m_owner.m_seen)
        EXPECT_EQ(c.text, seen) << "every notification sees the text as it is after the command";
}

INSTANTIATE_TEST_SUITE_P(CodeView, CodeViewCommands,
                         ::testing::Values(CommandCase{ "PasteTellsTwice", 'V', 2, "aXYc" },
                                           CommandCase{ "CutTellsTwice", 'X', 2, "ac" },
                                           CommandCase{ "CopyTellsOnceThoughNothingChanged", 'C', 1, "abc" },
                                           CommandCase{ "UndoTellsOnce", 'Z', 1, "abc" },
                                           CommandCase{ "RedoTellsOnce", 'Y', 1, "aqc" }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ViewWheel, OneNotchMovesThreeLinesWithinTheViewsLimit)
{
    const WheelCase& c = GetParam();
    // 30 lines, 16 on the screen.
    if (c.code)
        OpenCode(Lines(30));
    else
        OpenText(Lines(30));
    // The two views have different classes, so one side is cast to their common base to give the
    // conditional a single type.
    CCrystalTextView& view = c.code ? static_cast<CCrystalTextView&>(m_code.GetView()) : m_text.GetView();
    // The limits in the table rest on this number: 30 lines less 16 on the screen make 14 the code
    // view's last top line.
    ASSERT_EQ(16, view.GetScreenLines());
    view.SetTopLine(c.top);
    HeadlessMouseWheel(&view, c.delta, CPoint(50, 50));
    EXPECT_EQ(c.newTop, view.GetTopLine());
}

// One notch is 120, and a negative delta moves towards the end. The code view stops at the last
// full page, so 13 + 3 is cut to 14. The text view goes on until its last line is on top: 14 + 3 =
// 17 is allowed and 28 + 3 is cut to 29. The delta of 240 is two notches, and 1 - 6 is cut to 0.
INSTANTIATE_TEST_SUITE_P(Views, ViewWheel,
                         ::testing::Values(WheelCase{ "CodeDown", true, 0, -120, 3 },
                                           WheelCase{ "CodeUpStopsAtTheTop", true, 2, 120, 0 },
                                           WheelCase{ "CodeDownStopsAtTheLastPage", true, 13, -120, 14 },
                                           WheelCase{ "CodeOnTheLastPageStays", true, 14, -120, 14 },
                                           WheelCase{ "TextDownPastTheLastPage", false, 14, -120, 17 },
                                           WheelCase{ "TextDownToTheLastLine", false, 28, -120, 29 },
                                           WheelCase{ "TextUpStopsAtTheTop", false, 1, 240, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodeViewsTest, EachWayOfEndingTellsTheOwnerOnce)
{
    struct Case
    {
        const char* name;
        const char* end;
    };
    const Case cases[] = {
        { "tab", "start|startab|10" },
        { "escape", "start|startab|00" },
        { "click outside", "start|startab|01" },
        { "focus loss", "start|startab|00" },
    };
    for (const Case& c : cases)
    {
        m_owner.m_ends.clear();
        OpenCode("start");
        CVQRichEdit& view = m_code.GetView();
        EXPECT_EQ(&m_code.GetView(), CWnd::GetCapture()) << c.name;
        EXPECT_TRUE(view.HasFocus()) << "the frame gives the focus to its view without ending: " << c.name;
        view.SetCursorPos(CTextPos{ 0, 5 });
        HeadlessChar(&view, 'a');
        HeadlessChar(&view, 'b');
        const std::string name = c.name;
        if (name == "tab")
            PressKey(&view, VK_TAB);
        else if (name == "escape")
            PressKey(&view, VK_ESCAPE);
        else if (name == "click outside")
            HeadlessMouseButton(&m_parent, 1, true, CPoint(300, 250));
        else
            m_parent.SetFocus();
        // The edit should have ended by now. A further loss of focus and a direct EndEdit are
        // tried on top, and neither may add a second entry to the log.
        m_parent.SetFocus();
        m_code.EndEdit(0, 0);
        EXPECT_FALSE(m_code.IsCreated()) << c.name;
        EXPECT_EQ((std::vector<std::string>{ c.end }), m_owner.m_ends) << c.name;
        HeadlessMouseButton(&m_parent, 1, false, CPoint(300, 250));
    }
}

TEST_F(CodeViewsTest, APressInsideReachesTheViewAndPlacesTheCaret)
{
    OpenCode("first\r\nsecond");
    CVQRichEdit& view = m_code.GetView();
    // The point comes from the view's own layout, so the test holds no font metrics. The small
    // offset added to it aims inside the character cell instead of at its corner.
    const CPoint p = view.PointOf(CTextPos{ 1, 3 });
    // The view holds the mouse for its frame.
    HeadlessMouseButton(&m_code, 1, true, CPoint(p.x + 1, p.y + 2));
    HeadlessMouseButton(&m_code, 1, false, CPoint(p.x + 1, p.y + 2));
    EXPECT_EQ((CTextPos{ 1, 3 }), view.GetCursorPos());
    EXPECT_TRUE(m_code.IsCreated());
    EXPECT_EQ(&view, CWnd::GetCapture()) << "the view keeps the mouse for the next press outside";
}

TEST_F(CodeViewsTest, PaintingWithoutAWindowRecordsOverflowAndNothingWhileOpen)
{
    gfx::Bitmap picture(300, 300);
    gfx::Graphics g(&picture);
    // Zoom 5: 10-pixel lines; 100 pixels hold 10 of them.
    m_text.SetText(Lines(30));
    m_text.DrawToGraphics(g, 0, 0, 200, 100, 5.0f);
    EXPECT_TRUE(m_text.OverflowsRect());
    // Ten 10-pixel lines fill the 100 pixels exactly, which must not count as overflow.
    m_text.SetText(Lines(10));
    m_text.DrawToGraphics(g, 0, 0, 200, 100, 5.0f);
    EXPECT_FALSE(m_text.OverflowsRect());
    m_text.SetText(Lines(30));
    m_text.SetTopLine(20);
    m_text.DrawToGraphics(g, 0, 0, 200, 100, 5.0f);
    EXPECT_FALSE(m_text.OverflowsRect()) << "the last ten lines fit from line 20";
    EXPECT_EQ(20, m_text.GetTopLine()) << "painting keeps the scroll position";

    OpenText(Lines(30));
    m_text.DrawToGraphics(g, 0, 0, 200, 100, 5.0f);
    EXPECT_FALSE(m_text.OverflowsRect()) << "painting while the window is open changes nothing";
}

TEST_F(CodeViewsTest, TheViewFontIsTwiceTheZoomHigh)
{
    struct Case
    {
        float zoom;
        int height;
    };
    // Twice the zoom is rounded, not cut off: 6.3 gives 12.6 and so 13.
    for (const Case& c : { Case{ 8.0f, 16 }, Case{ 5.0f, 10 }, Case{ 6.3f, 13 } })
    {
        ASSERT_TRUE(m_code.Create(&m_parent, CRect(0, 0, 100, 100), 2, c.zoom));
        EXPECT_EQ(c.height, m_code.GetView().GetFont().height) << c.zoom;
        EXPECT_STREQ("Courier New", m_code.GetView().GetFont().face.GetString());
        m_code.Detach();
    }
}

TEST_F(CodeViewsTest, TheDarkSettingGivesTheCodeViewABlackGroundAndWhiteText)
{
    CAppSettings& settings = CAppSettings::Instance();
    // The fixture does not restore this setting, so the test does it itself. The checks in between
    // are EXPECT ones, which do not return on failure, so the restoring line at the end is still
    // reached.
    const bool was = settings.m_blackBackgroundInRubyEdit;
    CVQRichEdit& code = m_code.GetView();
    CVQMLRichEdit& text = m_text.GetView();
    settings.m_blackBackgroundInRubyEdit = false;
    EXPECT_EQ(0xFFFFFFu, code.ColourOf(CCrystalTextView::COLORINDEX_BKGND));
    EXPECT_EQ(0x000000u, code.ColourOf(CCrystalTextView::COLORINDEX_NORMALTEXT));
    // The views are not reopened between the two settings, so ColourOf has to follow the setting
    // as it stands at the call.
    settings.m_blackBackgroundInRubyEdit = true;
    EXPECT_EQ(0x000000u, code.ColourOf(CCrystalTextView::COLORINDEX_BKGND));
    EXPECT_EQ(0xFFFFFFu, code.ColourOf(CCrystalTextView::COLORINDEX_NORMALTEXT));
    EXPECT_EQ(0xC36932u, code.ColourOf(CCrystalTextView::COLORINDEX_SELBKGND));
    EXPECT_EQ(0xFFFFFFu, text.ColourOf(CCrystalTextView::COLORINDEX_BKGND)) << "the Text view keeps its colours";

    // A kind without a grammar: no records, every line drawn plainly.
    m_code.SetText("plain\r\ntext", true);
    EXPECT_TRUE(code.GetLineColours().empty());
    settings.m_blackBackgroundInRubyEdit = was;
}
