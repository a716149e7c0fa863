// The probe module, the window harness, the headless input driver and the
// click scenario shared by the headless and the display tests.
#include "tests/support/WindowTestSupport.h"

#include "core/ModuleContents.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/WindowHeadless.h"
#include "settings/ProcessFlags.h"

#include <gtest/gtest.h>

#include <filesystem>

void CProbeModule::OnEditMouse(MouseEvent* pEvent)
{
    m_events.push_back({ pEvent->m_kind, pEvent->m_x, pEvent->m_y, pEvent->m_panelX, pEvent->m_panelY,
                         pEvent->m_zoom, pEvent->m_pixel[0], pEvent->m_pixel[1], pEvent->m_graphics != nullptr });
    if (m_handles)
        pEvent->m_handled = 1;
    if (pEvent->m_kind == MouseLDown)
    {
        m_pressed = true;
        m_pressX = pEvent->m_x;
        m_pressY = pEvent->m_y;
        RedrawRequest request;
        request.item = this;
        GetSynth()->RedrawNow(request);
    }
}

void CProbeModule::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    m_draws++;
    int x = 0, y = 0, w = 0, h = 0;
    GetRect(&x, &y, &w, &h, scale);
    gfx::SolidBrush fill{gfx::Color(m_colour)};
    graphics.FillRectangle(&fill, gfx::Rect(x, y, w, h));
    if (m_pressed)
    {
        gfx::SolidBrush mark{gfx::Color(kMarkColour)};
        graphics.FillRectangle(&mark, gfx::RectF(m_pressX * scale - 3, m_pressY * scale - 3, 6, 6));
    }
}

CWindowHarness::CWindowHarness(WindowBackend backend, bool editor, int width, int height)
    : m_savedApplicationMode(IsApplicationMode()), m_savedStandAlone(IsStandAlone())
{
    // Windows are made on the main thread only.
    InitMainThread();
    SetApplicationMode(!editor);
    SetStandAlone(!editor);
    m_pProbe = new CProbeModule(&m_synth, Root(), 10, 5);
    Root()->GetContents()->AddInstance(m_pProbe);
    if (!m_frame.CreateTopLevel("Schematic window test", CRect(0, 0, width, height), backend))
        return;
    if (!m_wnd.Create(&m_frame, 1, CRect(0, 0, width, height)))
        return;
    m_wnd.AttachDocument(&m_synth);
    m_wnd.RepaintBackBuffer();
    m_wnd.Invalidate(false);
    m_created = true;
}

CWindowHarness::~CWindowHarness()
{
    m_wnd.DestroyWindow();
    m_frame.DestroyWindow();
    SetApplicationMode(m_savedApplicationMode);
    SetStandAlone(m_savedStandAlone);
}

gfx::ARGB CWindowHarness::ScreenPixel(int x, int y) const
{
    const gfx::Bitmap* pScreen = m_wnd.GetScreenSurface();
    gfx::Color c;
    if (!pScreen || pScreen->GetPixel(x, y, &c) != gfx::Ok)
        return 0;
    return c.GetValue();
}

namespace
{
class CHeadlessInput : public CInputDriver
{
public:
    explicit CHeadlessInput(CWnd* pWnd) : m_pWnd(pWnd) {}
    // A real pointer moves to where it clicks: the same here.
    void Press(CPoint client) override
    {
        HeadlessMouseMove(m_pWnd, client);
        HeadlessMouseButton(m_pWnd, 1, true, client);
    }
    void Move(CPoint client) override { HeadlessMouseMove(m_pWnd, client); }
    void Release(CPoint client) override
    {
        HeadlessMouseMove(m_pWnd, client);
        HeadlessMouseButton(m_pWnd, 1, false, client);
    }
    void Settle() override { RunMainLoopFor(5); }

private:
    CWnd* m_pWnd;
};

void ExpectEvent(const CProbeEvent& e, int kind, CPoint client, const char* step)
{
    SCOPED_TRACE(step);
    EXPECT_EQ(kind, e.kind);
    // Zoom 8, origin (0, 0): the grid point is the client point over 8.
    EXPECT_FLOAT_EQ(client.x / 8.0f, e.x);
    EXPECT_FLOAT_EQ(client.y / 8.0f, e.y);
    EXPECT_FLOAT_EQ(e.x, e.panelX);
    EXPECT_FLOAT_EQ(e.y, e.panelY);
    EXPECT_FLOAT_EQ(8.0f, e.zoom);
    EXPECT_EQ(client.x, e.pixelX);
    EXPECT_EQ(client.y, e.pixelY);
    EXPECT_TRUE(e.hadGraphics);
}
}

std::string BuildFolderFile(const std::string& name)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ((ec ? std::filesystem::current_path() : exe.parent_path()) / name).string();
}

std::unique_ptr<CInputDriver> MakeHeadlessInput(CWnd* pWnd)
{
    return std::make_unique<CHeadlessInput>(pWnd);
}

void RunClickScenario(CWindowHarness& h, CInputDriver& input, const std::string& pngPath)
{
    CProbeModule* pProbe = h.Probe();
    // The probe's box at zoom 8 is (64, 40) to (128, 64) in client pixels.
    const CPoint on(70, 44);
    const CPoint inside(90, 50);
    const CPoint outside(200, 150);
    const CPoint release(210, 160);
    const CPoint beside(250, 20);

    input.Move(on);
    input.Settle();
    input.Press(on);
    input.Settle();
    input.Move(inside);
    input.Settle();
    input.Move(outside);
    input.Settle();
    input.Release(release);
    input.Settle();
    input.Move(beside);
    input.Settle();
    input.Press(beside);
    input.Settle();
    input.Release(beside);
    input.Settle();

    const std::vector<CProbeEvent>& e = pProbe->m_events;
    ASSERT_EQ(7u, e.size());
    ExpectEvent(e[0], MouseMove, on, "hover");
    ExpectEvent(e[1], MouseLDown, on, "press");
    ExpectEvent(e[2], MouseMoveCaptured, inside, "move inside");
    ExpectEvent(e[3], MouseMoveCaptured, outside, "move outside");
    // The release point is reached by a last move before the release.
    ExpectEvent(e[4], MouseMoveCaptured, release, "move to the release");
    ExpectEvent(e[5], MouseLUpCaptured, release, "captured release");
    ExpectEvent(e[6], MouseLUp, release, "release");
    EXPECT_FALSE(h.Wnd().IsComponentCaptured());

    EXPECT_TRUE(h.Wnd().SaveScreenPicture(pngPath.c_str()));
    std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(pngPath.c_str()));
    ASSERT_TRUE(pPicture && pPicture->GetWidth() > 0);
    gfx::Color c;
    pPicture->GetPixel(96, 52, &c);
    EXPECT_EQ(CProbeModule::kColour, c.GetValue()) << "the probe's box";
    // The press asked for an immediate redraw of the probe with its mark.
    pPicture->GetPixel(on.x, on.y, &c);
    EXPECT_EQ(CProbeModule::kMarkColour, c.GetValue()) << "the press mark";
    pPicture->GetPixel(20, 20, &c);
    EXPECT_EQ(0xFFFFFFFFu, c.GetValue()) << "the white ground around the front panel";
}
