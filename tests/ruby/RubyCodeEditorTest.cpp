// The Ruby code component's editor on a headless schematic window: a press
// on the code opens it over the code text region with the script's parse
// colouring it, typing runs the code anew, a press outside commits once to
// the schematic window (id 101), the tab and scroll triangles hide while
// the status area is small.
#include "ruby/RubyTestSupport.h"

#include "core/MouseEvent.h"
#include "platform/graphics/Graphics.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "tests/components/data/FakeSchematicWnd.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/HeadlessKeys.h"

namespace
{
constexpr int kX = 4, kY = 3;
// Colours the first two characters of every line red.
constexpr char kCode[] =
    "def parse t, f\r\n"
    "  t.each_line { |l| f.newLine; f.addSection(0, 1, [255, 0, 0]); f.endLine(l.chomp.length) }\r\n"
    "end";

class RubyCodeEditorTest : public CRubyTest
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_window.CreateTopLevel("schematic", CRect(0, 0, 600, 400), WindowBackend::Headless));
        s.Synth().SetSchematicWnd(&m_window);
        s.Module()->SetZoom(8.0f);
        CRubyRecordSpec spec;
        spec.code = kCode;
        CInst* pInst = Place(s.Module(), kRubyKind, kX, kY);
        m_p = dynamic_cast<CInstRubyEditE*>(pInst);
        ASSERT_NE(nullptr, m_p);
        LoadSavedData(m_p, RubyRecord(spec), kNewestRubyVersion);
        m_p->Resize(44.0f, 27.0f);
    }
    void TearDown() override
    {
        s.Synth().SetSchematicWnd(nullptr);
        CWnd::ReleaseCapture();
        m_window.DestroyWindow();
        RunPendingWork();
    }
    void Mouse(int kind, float x, float y)
    {
        MouseEvent e {};
        e.m_kind = kind;
        e.m_x = x;
        e.m_y = y;
        m_p->OnEditMouse(&e);
    }
    static bool HasRedStart(const std::vector<LineColourRecord>& lines)
    {
        return !lines.empty() && !lines[0].Runs().empty() && lines[0].Runs()[0] == ColourRun { 0, 1, 0x0000FF };
    }

    CFakeSchematicWnd m_window;
    CInstRubyEditE* m_p = nullptr;
};
}

TEST_F(RubyCodeEditorTest, TheFirstPaintColoursTheCodeByTheScriptsParse)
{
    auto canvas = gfxtest::Canvas(420, 260, 0xFF505050);
    gfx::Graphics g(canvas.get());
    m_p->Draw(g, 8.0f, nullptr, nullptr);
    EXPECT_TRUE(HasRedStart(m_p->GetRenderer().GetView().GetLineColours()));
    EXPECT_EQ(3u, m_p->GetRenderer().GetView().GetLineColours().size()) << "one record per line";
}

TEST_F(RubyCodeEditorTest, APressOnTheCodeOpensTheEditorTypingRecolours)
{
    // The schematic shows the component first: its first paint colours.
    auto canvas = gfxtest::Canvas(420, 260, 0xFF505050);
    {
        gfx::Graphics g(canvas.get());
        m_p->Draw(g, 8.0f, nullptr, nullptr);
    }
    Mouse(MouseLDown, kX + 1 + 3.0f, kY + 2.5f);
    CCodeEditWndRubyE& live = m_p->GetLiveEditor();
    ASSERT_TRUE(live.IsCreated());
    // The code text region at zoom 8: (40, 24, 320, 152), one pixel inside.
    EXPECT_EQ(CRect(41, 25, 359, 175), live.GetPlacement());
    CVQRichEditRubyE& view = live.GetView();
    EXPECT_TRUE(view.HasFocus());
    EXPECT_EQ(1, view.GetCursorPos().line) << "the caret goes where the press was";
    EXPECT_TRUE(HasRedStart(view.GetLineColours()));

    view.SetCursorPos(CTextPos { 2, 3 });
    HeadlessChar(&view, '\r');
    HeadlessChar(&view, '#');
    const CString typed = CString(kCode) + "\r\n#";
    EXPECT_EQ(typed, m_p->GetCode()) << "each keystroke reaches the component";
    EXPECT_EQ(4u, view.GetLineColours().size()) << "and parse colours the new line";
    EXPECT_EQ(CString(), m_p->GetErrorText());

    HeadlessMouseButton(&m_window, 1, true, CPoint(590, 390));
    EXPECT_FALSE(live.IsCreated());
    ASSERT_EQ(1u, m_window.m_edits.size()) << "committed once";
    EXPECT_EQ(kTextNotifyId, m_window.m_edits[0].id);
    EXPECT_EQ(std::string(kCode), m_window.m_edits[0].before);
    EXPECT_EQ(std::string(typed.GetString()), m_window.m_edits[0].after);
    EXPECT_EQ(1, m_window.m_edits[0].clicked);
    HeadlessMouseButton(&m_window, 1, false, CPoint(590, 390));
}

TEST_F(RubyCodeEditorTest, ASmallStatusAreaHidesTheTabWhileEditing)
{
    // The separator's double click swaps in the saved height 0.5.
    Mouse(MouseLDouble, kX + 10, kY + 19.25f);
    ASSERT_FLOAT_EQ(0.5f, m_p->GetStatusHeightWanted());
    Mouse(MouseLDown, kX + 5, kY + 5);
    ASSERT_TRUE(m_p->GetLiveEditor().IsCreated());
    EXPECT_FALSE(m_p->AreDecorationsShown());
    m_p->GetLiveEditor().EndEdit(0, 0);
    EXPECT_TRUE(m_p->AreDecorationsShown());
    EXPECT_EQ(1u, m_window.m_edits.size());
}
