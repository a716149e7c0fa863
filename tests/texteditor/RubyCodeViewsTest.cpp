// The Ruby code component's edit window and renderer, headless, with a
// stand-in owner that colours as a script's parse would: colouring asked
// only for text, a press outside commits once, no key ends the edit, the
// wheel, lines past the records drawn plainly and uncovered characters not
// at all, a copy that changes nothing runs nothing.
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Clipboard.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "texteditor/CodeEditWndRubyE.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/HeadlessKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr uint32_t kRed = 0x0000FF;     // COLORREF: red in the low byte

// The component as the views see it. Its "parse" colours the first
// `colouredLines` lines: characters 0..1 red, the rest left uncovered.
class CRubyOwner : public IRubyCodeEditOwner
{
public:
    // Adds m_colouredLines records whatever the number of lines in the text. EndLine is not called
    // on them, so characters from 2 on stay without a run, which the drawing test needs.
    bool PostParseText(const CString& text, std::vector<LineColourRecord>* pLines) override
    {
        // Each request is logged, so the size of m_parsed shows how often colouring was asked for.
        m_parsed.push_back(text.GetString());
        for (int i = 0; i < m_colouredLines; i++)
        {
            pLines->emplace_back();
            pLines->back().AddRun(0, 1, kRed);
        }
        return true;
    }
    void OnCodeEdited() override { m_edited++; }
    void CommitCodeEdit(const CString& before, const CString& after, uint8_t a, uint8_t b) override
    {
        // The two flags are written as digits at the end; a press outside the view gives "01".
        m_commits.push_back(std::string(before.GetString()) + "|" + after.GetString() + "|" + std::to_string(a) +
                            std::to_string(b));
    }
    // Has to be set before SetText, since the records are made during that call.
    int m_colouredLines = 1;
    int m_edited = 0;
    std::vector<std::string> m_parsed;
    std::vector<std::string> m_commits;
};

// The break goes before every line but the first, so the text has exactly count lines and no empty
// one at the end.
CString Lines(int count)
{
    CString text;
    for (int i = 0; i < count; i++)
        text += CString(i > 0 ? "\r\n" : "") + CString(("line" + std::to_string(i)).c_str());
    return text;
}

class RubyCodeViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_parent.CreateTopLevel("schematic", CRect(0, 0, 400, 300), WindowBackend::Headless));
    }
    void TearDown() override
    {
        CWnd::ReleaseCapture();
        // m_live is a member of the fixture and outlives the parent's window, so it is detached
        // before that window is destroyed.
        m_live.Detach();
        m_parent.DestroyWindow();
        RunPendingWork();
    }
    // Over (20, 20)-(220, 180) at zoom 5: 10-pixel lines, 16 of them.
    void Open(const CString& text)
    {
        // The text and its colouring are in place before the window is created.
        m_live.SetText(text, true);
        // In this helper a failed ASSERT returns from Open alone; the calling test goes on.
        ASSERT_TRUE(m_live.Create(&m_parent, CRect(20, 20, 220, 180), 2, 5.0f));
        m_live.ShowWindow(true);
        m_live.SetFocus();
    }

    CWnd m_parent;
    // Declared before the two views, which hold its address, so it is destroyed after them.
    CRubyOwner m_owner;
    CCodeEditWndRubyE m_live { &m_owner };
    // Gets no window in these tests: it is given text and draws through RenderCode.
    CCodeEditWndRubyE m_renderer { &m_owner };
};

struct CWheelCase
{
    const char* name;
    int top;
    short delta;
    int newTop;
};
void PrintTo(const CWheelCase& c, std::ostream* os) { *os << c.name; }

class RubyCodeViewWheel : public RubyCodeViewsTest, public ::testing::WithParamInterface<CWheelCase>
{
};
}

// With 30 lines of text and 16 on the screen, the largest top line is 14.
TEST_P(RubyCodeViewWheel, ANotchScrollsThreeLinesWithinTheText)
{
    const CWheelCase& c = GetParam();
    Open(Lines(30));
    CVQRichEditRubyE& view = m_live.GetView();
    // The expected limit of 14 rests on this count, so the case stops if the view shows another
    // number of lines.
    ASSERT_EQ(16, view.GetScreenLines());
    view.SetTopLine(c.top);
    HeadlessMouseWheel(&view, c.delta, CPoint(50, 50));
    EXPECT_EQ(c.newTop, view.GetTopLine());
}

// A delta of 0 counts as down: 0 becomes 3. From 13 a notch down would reach 16 and is held at 14;
// from 2 a notch up would reach -1 and is held at 0. Test names allow no spaces, hence the joined
// words.
INSTANTIATE_TEST_SUITE_P(Wheel, RubyCodeViewWheel,
                         ::testing::Values(CWheelCase { "DeltaZeroScrollsDown", 0, 0, 3 },
                                           CWheelCase { "DownStopsAtTheLastPage", 13, -120, 14 },
                                           CWheelCase { "UpStopsAtTheTop", 2, 120, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RubyCodeViewsTest, AnEmptyTextAsksNoColouringAndLeavesNoRecords)
{
    m_renderer.SetText("", true);
    EXPECT_TRUE(m_owner.m_parsed.empty());
    EXPECT_TRUE(m_renderer.GetView().GetLineColours().empty());
    m_renderer.SetText("puts 1", true);
    EXPECT_EQ((std::vector<std::string> { "puts 1" }), m_owner.m_parsed);
    // One record, because the owner colours one line by default.
    EXPECT_EQ(1u, m_renderer.GetView().GetLineColours().size());
    m_renderer.SetText("puts 2", false);
    EXPECT_EQ(1u, m_owner.m_parsed.size()) << "without recolouring nothing is asked";
}

TEST_F(RubyCodeViewsTest, APressOutsideCommitsOnceAndNoKeyEndsTheEdit)
{
    Open("ab");
    CVQRichEditRubyE& view = m_live.GetView();
    // Positions are line first, then character, so this is the end of "ab".
    view.SetCursorPos(CTextPos { 0, 2 });
    PressKey(&view, VK_ESCAPE);
    PressKey(&view, VK_TAB);
    EXPECT_TRUE(m_live.IsCreated()) << "Esc and Tab do not end a script's edit";
    HeadlessChar(&view, 'c');
    EXPECT_GT(m_owner.m_edited, 0) << "each edit reaches the owner";
    // The point is inside the parent but outside the view at (20,20)-(220,180).
    HeadlessMouseButton(&m_parent, 1, true, CPoint(300, 250));
    EXPECT_FALSE(m_live.IsCreated());
    // A second end with other flags: it must neither add a commit nor change the "01" checked
    // below.
    m_live.EndEdit(0, 0);
    ASSERT_EQ(1u, m_owner.m_commits.size()) << "committed once";
    const std::string& commit = m_owner.m_commits[0];
    // A find result of 0 means the commit begins with this text; the flags are checked apart, as
    // its last two characters.
    EXPECT_EQ(0u, commit.find("ab|ab")) << commit;
    EXPECT_EQ("01", commit.substr(commit.size() - 2)) << "ended by a press outside";
    HeadlessMouseButton(&m_parent, 1, false, CPoint(300, 250));
}

// Button 3 is the right one. Nothing is typed, so this also shows that an unchanged text is still
// committed.
TEST_F(RubyCodeViewsTest, ARightPressOutsideCommitsToo)
{
    Open("x");
    HeadlessMouseButton(&m_parent, 3, true, CPoint(300, 250));
    EXPECT_FALSE(m_live.IsCreated());
    EXPECT_EQ((std::vector<std::string> { "x|x|01" }), m_owner.m_commits);
    HeadlessMouseButton(&m_parent, 3, false, CPoint(300, 250));
}

TEST_F(RubyCodeViewsTest, ACopyRunsNothingWhileACutRunsTheCodeAgain)
{
    Open("abc");
    SetClipboardText("");
    CVQRichEditRubyE& view = m_live.GetView();
    view.SetSelection(CTextPos { 0, 1 }, CTextPos { 0, 2 });
    // Cleared after the set-up, so that the counts below come from the two commands.
    m_owner.m_edited = 0;
    view.OnCommand(CCrystalTextView::ID_EDIT_COPY, 0, nullptr);
    EXPECT_EQ(0, m_owner.m_edited);
    view.OnCommand(CCrystalTextView::ID_EDIT_CUT, 0, nullptr);
    EXPECT_GT(m_owner.m_edited, 0);
    // The end of the selection is exclusive: from 1 to 2 takes out just the "b".
    EXPECT_EQ(CString("ac"), m_live.GetText());
}

TEST_F(RubyCodeViewsTest, RecordsColourTheirRunsOnlyAndLinesPastThemArePlain)
{
    // One record for two lines of text, which leaves the second line past the records.
    m_owner.m_colouredLines = 1;
    m_renderer.SetText("XXXX\r\nYYYY", true);
    ASSERT_EQ(1u, m_renderer.GetView().GetLineColours().size());
    // The mid-grey ground has 128 in each channel, so it is neither above 150 nor below 100 and
    // none of the three counters takes it for text.
    auto canvas = gfxtest::Canvas(200, 60, 0xFF808080);
    {
        // The inner block ends the Graphics object before the canvas is saved and its pixels are
        // read.
        gfx::Graphics g(canvas.get());
        m_renderer.RenderCode(g, 0, 0, 200, 60, 10.0f);
    }
    ASSERT_EQ(gfx::Ok, canvas->Save(BuildFolderFile("ruby-code-records.png").c_str(), "image/png"));
    // Lines are 20 pixels high; characters about 12 wide.
    int red = 0, dark = 0, line0Tail = 0;
    // Two lines of 20 pixels make 40 rows: y below 20 is the coloured line, the rest is the one
    // without a record.
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 200; x++)
        {
            const gfx::ARGB px = gfxtest::Px(*canvas, x, y);
            const int r = (px >> 16) & 0xFF, gr = (px >> 8) & 0xFF, b = px & 0xFF;
            if (y < 20 && r > 150 && gr < 100 && b < 100)
                red++;
            // The two red characters end near x = 24, so starting past 40 leaves room for wider
            // glyphs; any dark pixel there would be text that no run covers.
            if (y < 20 && x > 40 && r < 100)
                line0Tail++;
            if (y >= 20 && r < 100 && gr < 100 && b < 100)
                dark++;
        }
    // A low threshold is enough to show that text was drawn, without depending on exact glyph
    // shapes.
    EXPECT_GT(red, 10) << "the run's two characters are red";
    EXPECT_EQ(0, line0Tail) << "characters no run covers are not drawn";
    EXPECT_GT(dark, 10) << "the line past the records is drawn plainly, black";
    // The two lines take 40 of the 60 pixels, so nothing is left below.
    EXPECT_FALSE(m_renderer.MoreBelow());
}
