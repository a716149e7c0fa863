// The code component's editor and display windows on a headless schematic
// window: the editor opens over the code area with the caret at the press,
// typing reaches the component, the end is reported once with both texts
// (control id 101); the code area shows the text coloured by the mode's
// grammar.
#include "tests/components/stream/CodeEditFixture.h"

#include "core/MouseEvent.h"
#include "platform/graphics/Graphics.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "tests/support/HeadlessKeys.h"
#include "tests/components/data/FakeSchematicWnd.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"

#include <algorithm>
#include <string>

namespace
{

// Drives a code component's editor without a real display: the first three tests add a component
// through the fixture, press it, and read the outcome from the component, its edit window and the
// fake schematic window. That one schematic window receives the editor and also records finished
// edits in m_edits, so it has to exist and be known to the synth before a press. The last test
// leaves the editor out and counts coloured pixels in a drawing of the component.
constexpr int kX = 4, kY = 2;
constexpr char kCode[] = "streamin a;\r\nstreamout b;\r\nb = a * 2;";

class CodeEditWindowTest : public CodeEditFixture
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_window.CreateTopLevel("schematic", CRect(0, 0, 500, 400), WindowBackend::Headless));
        m_h.Synth().SetSchematicWnd(&m_window);
        // The pixel figures in the tests rest on this zoom: grid x 5 is pixel 40, and a text line
        // is 16 pixels high.
        m_h.Module()->SetZoom(8.0f);
    }
    void TearDown() override
    {
        // The synth lets go of the window before it is destroyed. As a member of the derived
        // class, m_window also dies before the base fixture's m_h, which must not be left pointing
        // at it.
        m_h.Synth().SetSchematicWnd(nullptr);
        CWnd::ReleaseCapture();
        m_window.DestroyWindow();
        RunPendingWork();
    }
    // A left press of the editor at grid (x, y).
    static void Press(CInstCodeEdit* p, float x, float y)
    {
        MouseEvent e{};
        e.m_kind = 0;
        // The position is in grid units, not pixels; the component applies the zoom.
        e.m_x = x;
        e.m_y = y;
        p->OnEditMouse(&e);
    }
    // Pixels of clear colour (not grey) in the code area of a drawing at zoom z.
    static int ColouredPixels(CInstCodeEdit* p, int z, const char* name)
    {
        auto canvas = gfxtest::Canvas(int((kX + p->GetCodeWidth() + 8) * z), int((kY + p->GetCodeHeight() + 3) * z),
                                      0xFF505050);
        {
            // The Graphics ends with this block, so drawing is over before the canvas is saved and
            // its pixels are read.
            gfx::Graphics g(canvas.get());
            p->Draw(g, float(z), nullptr, nullptr);
        }
        EXPECT_EQ(gfx::Ok, canvas->Save(BuildFolderFile(name).c_str(), "image/png"));
        int n = 0;
        for (int y = kY * z + 2; y < int((kY + p->GetCodeHeight()) * z) - 2; y++)
            for (int x = (kX + 1) * z + 6; x < int((kX + 1 + p->GetCodeWidth()) * z) - 2; x++)
            {
                const gfx::ARGB px = gfxtest::Px(*canvas, x, y);
                const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
                // The spread between the strongest and weakest channel is 0 for a pure grey, the
                // 0x505050 background included. A pixel of (200, 80, 80) has a spread of 120 and
                // counts.
                n += std::max({ r, g, b }) - std::min({ r, g, b }) > 60 ? 1 : 0;
            }
        return n;
    }

    CFakeSchematicWnd m_window;
};

}

TEST_F(CodeEditWindowTest, ThePressOpensTheEditorOverTheCodeAreaWithTheCaretThere)
{
    CInstCodeEdit* p = AddCodeEdit(154, kCode, kX, kY);
    ASSERT_NE(nullptr, p);
    // Line 1 (16-pixel lines at zoom 8), a few characters in.
    const float gx = kX + 1 + 3.0f, gy = kY + 2.5f;
    Press(p, gx, gy);
    CCodeEditWnd& wnd = p->GetEditWindow();
    ASSERT_TRUE(wnd.IsCreated());
    int l, t, r, b;
    p->GetCodeAreaRect(&l, &t, &r, &b, 8.0f, 0.0f, 0.0f);
    EXPECT_EQ(CRect(l, t, r, b), wnd.GetPlacement());
    // Left is 8 * (4 + 1) + 1 = 41 and top is 8 * 2 + 1 = 17: the area starts one grid unit right
    // of the component's x and one pixel further in.
    EXPECT_EQ(CRect(41, 17, 199, 159), wnd.GetPlacement());
    CVQRichEdit& view = wnd.GetView();
    EXPECT_TRUE(view.HasFocus());
    EXPECT_EQ(16, view.GetFont().height);
    const CPoint pixel(int(gx * 8 + 0.5f - 8 * (kX + 1)), int(0.5f + 8 * gy - 8 * kY));
    EXPECT_EQ(view.PositionAt(pixel), view.GetCursorPos());
    EXPECT_EQ(1, view.GetCursorPos().line);
    EXPECT_GT(view.GetCursorPos().col, 0);
    // A second press on the open editor opens nothing new.
    Press(p, gx, gy);
    EXPECT_EQ(CRect(l, t, r, b), wnd.GetPlacement());
}

TEST_F(CodeEditWindowTest, TypingReachesTheComponentAndTheEndIsReportedOnceWithBothTexts)
{
    CInstCodeEdit* p = AddCodeEdit(154, kCode, kX, kY);
    Press(p, 0, 0);
    CCodeEditWnd& wnd = p->GetEditWindow();
    ASSERT_TRUE(wnd.IsCreated());
    CVQRichEdit& view = wnd.GetView();
    EXPECT_EQ((CTextPos{ 0, 0 }), view.GetCursorPos()) << "no press point: the caret stays at the start";
    view.SetCursorPos(CTextPos{ 2, 10 });
    HeadlessChar(&view, '+');
    HeadlessChar(&view, '1');
    const std::string edited = std::string(kCode) + "+1";
    EXPECT_EQ(edited, p->GetSource().GetString()) << "each keystroke reaches the component";
    EXPECT_FALSE(view.GetLineColours().empty()) << "and the view is coloured again";

    // The point lies outside the editor, whose area ends at (199, 159). The button is still down
    // when the focus moves, and the end is reported as clicked, not tabbed; the release follows
    // the checks.
    HeadlessMouseButton(&m_window, 1, true, CPoint(450, 350));
    m_window.SetFocus();
    EXPECT_FALSE(wnd.IsCreated());
    ASSERT_EQ(1u, m_window.m_edits.size());
    EXPECT_EQ(kTextNotifyId, m_window.m_edits[0].id);
    EXPECT_EQ(kCode, m_window.m_edits[0].before);
    EXPECT_EQ(edited, m_window.m_edits[0].after);
    EXPECT_EQ(0, m_window.m_edits[0].tabbed);
    EXPECT_EQ(1, m_window.m_edits[0].clicked);
    HeadlessMouseButton(&m_window, 1, false, CPoint(450, 350));
}

TEST_F(CodeEditWindowTest, TheEditorsScrollPositionStaysWithTheDisplay)
{
    std::string text;
    for (int i = 0; i < 40; i++)
        text += "// line " + std::to_string(i) + "\r\n";
    CInstCodeEdit* p = AddCodeEdit(154, text.c_str(), kX, kY);
    Press(p, 0, 0);
    ASSERT_TRUE(p->GetEditWindow().IsCreated());
    HeadlessMouseWheel(&p->GetEditWindow().GetView(), -120, CPoint(20, 20));
    EXPECT_EQ(3, p->GetEditWindow().GetTopLine());
    // Tab ends the edit as well, and the end is reported even though no text was changed.
    PressKey(&p->GetEditWindow().GetView(), VK_TAB);
    EXPECT_FALSE(p->GetEditWindow().IsCreated());
    EXPECT_EQ(3, p->GetFirstVisibleLine());
    ASSERT_EQ(1u, m_window.m_edits.size());
    EXPECT_EQ(1, m_window.m_edits[0].tabbed);
    // Opening again starts where the display stands.
    Press(p, 0, 0);
    EXPECT_EQ(3, p->GetEditWindow().GetTopLine());
}

TEST_F(CodeEditWindowTest, TheCodeAreaIsColouredByTheModesGrammar)
{
    CInstCodeEdit* pCode = AddCodeEdit(154, kCode, kX, kY);
    EXPECT_GT(ColouredPixels(pCode, 8, "code-window-coloured-8.png"), 20);
    // Same text and position, only the kind differs, so colour here could not be blamed on the
    // code itself.
    CInstCodeEdit* pText = AddCodeEdit(69, kCode, kX, kY);
    EXPECT_EQ(0, ColouredPixels(pText, 8, "code-window-plain-8.png")) << "the text-only kind has no grammar";
}
