// The probe module, the window harness, the headless input driver and the
// click scenario shared by the headless and the display tests.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/DLLWarningDlg.h"
#include "core/ModuleContents.h"
#include "core/ModuleSmallComponents.h"
#include "core/VQCustomDlg.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/WindowHeadless.h"
#include "settings/ProcessFlags.h"
#include "window/InstRef.h"

#include <gtest/gtest.h>

#include <filesystem>

// Probes record the mouse events and draws a window hands them, and scripted scenarios compare
// these records and the window's pixels with what is expected. The harness builds a window over a
// synth with one probe module in it, and each scenario moves and clicks through a CInputDriver, so
// the same steps can run with different kinds of input. Input is followed by Settle, because the
// checks read only what has been delivered by then. The two dialog scenarios post their steps
// before they open the dialog, since opening it blocks until it closes.
void CProbeModule::OnEditMouse(MouseEvent* pEvent)
{
    // Plain values are copied, and of the graphics object only whether there was one, so the
    // record can be checked after the event is over.
    m_events.push_back({ pEvent->m_kind, pEvent->m_x, pEvent->m_y, pEvent->m_panelX, pEvent->m_panelY,
                         pEvent->m_zoom, pEvent->m_pixel[0], pEvent->m_pixel[1], pEvent->m_graphics != nullptr });
    if (m_handles)
        pEvent->m_handled = 1;
    // The press point is kept in the event's grid units, and Draw scales it. The redraw is
    // requested at once so that the mark shows without waiting for another repaint.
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

// Fills the component's rectangle and, once a press has come, a mark over it. The mark is 6 pixels
// wide at each scale and centred on the press: grid (8.75, 5.5) at scale 8 is pixel (70, 44), so
// it starts at (67, 41).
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

// The probe enters the module's contents and links itself to pSource, so a caller only has to
// create it. The order of creation matters where several components hang on one source, as in the
// nested scenario.
CPanelProbe::CPanelProbe(CInstCustom* pModule, CInst* pSource)
    // "To Child MGUIs" has exactly one View input.
    : CInst(pModule->GetSynth(), pModule, GetSymbolByKind(187), 0, 12)
{
    pModule->GetContents()->AddInstance(this);
    pModule->AddLink(pSource, this, 0, 0);
}

// Fills from 500 pixels before the origin to 1500 beyond it, far more than the panels used here.
// What stays visible is therefore decided by the clip of the caller, which is what the pixel
// checks look at.
void CPanelProbe::L2R_Draw(uint32_t, gfx::Graphics* pGraphics, float originX, float originY, float scale, int,
                           void*, const Area*)
{
    m_draws++;
    gfx::SolidBrush fill{gfx::Color(m_colour)};
    pGraphics->FillRectangle(&fill, gfx::RectF(originX * scale - 500, originY * scale - 500, 2000, 2000));
}

// Each event is marked handled, but passing it on is stopped only with m_stops set. The nested
// scenario sets it on the inner probe to keep a press from the outer one.
void CPanelProbe::L2R_Mouse(uint32_t, MouseEvent* pEvent, int)
{
    m_events.push_back({ pEvent->m_kind, pEvent->m_x, pEvent->m_y, pEvent->m_panelX, pEvent->m_panelY,
                         pEvent->m_zoom, pEvent->m_pixel[0], pEvent->m_pixel[1], pEvent->m_graphics != nullptr });
    pEvent->m_handled = 1;
    if (m_stops)
        pEvent->m_stop = 1;
}

// The modes are saved in the initialiser list, before the body changes them, so the destructor can
// put them back. If either window cannot be made, the constructor returns early and m_created is
// not set; a test has to look at that before it uses the window.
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
    // The synth is attached before the first painting, so that the back buffer already shows the
    // probe module added above.
    m_wnd.AttachDocument(&m_synth);
    m_wnd.RepaintBackBuffer();
    m_wnd.Invalidate(false);
    m_created = true;
}

// The inner window goes before the frame that holds it. The saved modes come back last, so that
// the next test in the same process starts with the modes this one found.
CWindowHarness::~CWindowHarness()
{
    m_wnd.DestroyWindow();
    m_frame.DestroyWindow();
    SetApplicationMode(m_savedApplicationMode);
    SetStandAlone(m_savedStandAlone);
}

// The pointer is cleared because the component it names is gone after DeleteInst.
void CWindowHarness::RemoveProbe()
{
    CInstRef(m_pProbe).DeleteInst();
    m_pProbe = nullptr;
}

// Answers 0 when there is no surface or the pixel cannot be read. That value has alpha 0, so it
// cannot equal an opaque colour such as 0xFFC06020.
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
// Feeds mouse input straight to one window, in that window's client coordinates. The window is not
// owned and has to outlive the driver.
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
    // Gives the main loop a short run, so that posted work and repaints are carried out before the
    // scenario checks anything.
    void Settle() override { RunMainLoopFor(5); }

private:
    CWnd* m_pWnd;
};

// Compares one record with the client point that caused it: (70, 44) must arrive as grid (8.75,
// 5.5). Panel coordinates must equal the grid ones here, and the pixel must be the client point
// unchanged. The step name is added to the message of a failed check.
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

// Resolves the name beside the running executable, so the result does not depend on the folder the
// test was started from. When the link cannot be read, the current folder is used instead.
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

// Hovers over the probe, presses, drags out of its box, releases outside and then clicks on empty
// ground. This shows that the probe keeps receiving moves while it is captured, and nothing once
// the button is up.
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
    // The exact count matters as much as the kinds: the press at the hover point must add no
    // second move, and the last move and click at beside must not reach the probe at all. It is an
    // ASSERT because the lines below index up to e[6].
    ASSERT_EQ(7u, e.size());
    ExpectEvent(e[0], MouseMove, on, "hover");
    ExpectEvent(e[1], MouseLDown, on, "press");
    ExpectEvent(e[2], MouseMoveCaptured, inside, "move inside");
    ExpectEvent(e[3], MouseMoveCaptured, outside, "move outside");
    // The release point is reached by a last move before the release.
    ExpectEvent(e[4], MouseMoveCaptured, release, "move to the release");
    ExpectEvent(e[5], MouseLUpCaptured, release, "captured release");
    // One button release gives two events, the captured one and then the plain one, both to the
    // probe although the point lies outside its box.
    ExpectEvent(e[6], MouseLUp, release, "release");
    EXPECT_FALSE(h.Wnd().IsComponentCaptured());

    // The picture is saved and loaded again, so the colours below are checked in the file as well
    // as drawn on the surface.
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(pngPath.c_str()));
    std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(pngPath.c_str()));
    ASSERT_TRUE(pPicture && pPicture->GetWidth() > 0);
    gfx::Color c;
    // The middle of the box, well away from the press mark, which covers about (67, 41) to (73,
    // 47).
    pPicture->GetPixel(96, 52, &c);
    EXPECT_EQ(CProbeModule::kColour, c.GetValue()) << "the probe's box";
    // The press asked for an immediate redraw of the probe with its mark.
    pPicture->GetPixel(on.x, on.y, &c);
    EXPECT_EQ(CProbeModule::kMarkColour, c.GetValue()) << "the press mark";
    pPicture->GetPixel(20, 20, &c);
    EXPECT_EQ(0xFFFFFFFFu, c.GetValue()) << "the white ground around the front panel";
}

// Checks a panel shown on a module: its coordinates, the hover switch, the limit on presses and
// the clipping. The probe hangs on the panel's start component, so it sees only what that
// component passes on.
void RunPanelScenario(CWindowHarness& h, CInputDriver& input, const std::string& pngPath)
{
    // The module at grid (2, 12), zoom 8: its panel area covers the client
    // pixels (32, 112) to (80, 144).
    SymbolLibrary::Build();
    // The symbols and kinds are set up before the module and its contents are made from kind
    // numbers below.
    RegisterCoreKinds(CInstFactory::Instance());
    auto* pModule = new CInstCustom(&h.Synth(), h.Root(), GetSymbolByKind(1), 2, 12);
    pModule->SetCaption("Panel");
    h.Root()->GetContents()->AddInstance(pModule);
    CInst* pInst = pModule->NewInst(&h.Synth(), pModule, 16, 0, 0);
    ASSERT_NE(nullptr, pInst);
    pModule->GetContents()->AddInstance(pInst);
    // The cast is unchecked and relies on kind 16 being CInstModStart; the null check above covers
    // only a failed creation.
    auto* pStart = static_cast<CInstModStart*>(pInst);
    ASSERT_EQ(pStart, pModule->GetShownPanel());
    pStart->SetPanelSize(12, 8);
    pStart->SetArea(2, 2, 6, 4, true);
    // Called after size and area are set, so that the module takes over the new panel geometry
    // before anything is drawn or clicked.
    pModule->RefreshPanel();
    auto* pProbe = new CPanelProbe(pModule, pStart);
    h.Wnd().RepaintBackBuffer();
    h.Wnd().Invalidate(false);
    input.Settle();

    const CPoint inside(48, 128);       // grid (6, 16): panel (2, 2)
    const CPoint outside(20, 128);      // in the module's box, left of the area
    input.Move(inside);
    input.Settle();
    // Two pixels further on and still inside the area, so a real move takes place that would be
    // recorded if hover were on.
    input.Move(CPoint(50, 128));
    input.Settle();
    EXPECT_TRUE(pProbe->m_events.empty()) << "no hover without mouse moves";
    input.Press(inside);
    input.Settle();
    input.Release(inside);
    input.Settle();
    input.Press(outside);
    input.Settle();
    input.Release(outside);
    input.Settle();
    // Remembered so that the hover check further down can demand a new event, not one left from
    // the clicks.
    const size_t clicks = pProbe->m_events.size();
    ASSERT_GE(clicks, 1u);
    const CProbeEvent& press = pProbe->m_events[0];
    EXPECT_EQ(MouseLDown, press.kind);
    // Panel coordinates count from the area's top left corner, here grid (4, 14): client (48, 128)
    // is grid (6, 16), which leaves (2, 2).
    EXPECT_FLOAT_EQ(2.0f, press.x) << "panel coordinates";
    EXPECT_FLOAT_EQ(2.0f, press.y);
    int presses = 0;
    for (const CProbeEvent& e : pProbe->m_events)
    {
        EXPECT_NE(MouseMove, e.kind) << "no hover without mouse moves";
        presses += e.kind == MouseLDown ? 1 : 0;
    }
    EXPECT_EQ(1, presses) << "the press outside the area reaches nothing";

    // The same kind of move that was silent above must now reach the probe. The newest record is
    // the one to read, because events are appended.
    pStart->SetMouseMovesDefault(true);
    input.Move(CPoint(56, 136));        // panel (3, 3)
    input.Settle();
    ASSERT_GT(pProbe->m_events.size(), clicks);
    const CProbeEvent& hover = pProbe->m_events.back();
    EXPECT_EQ(MouseMove, hover.kind);
    EXPECT_FLOAT_EQ(3.0f, hover.x);
    EXPECT_FLOAT_EQ(3.0f, hover.y);

    h.Wnd().RepaintBackBuffer();
    h.Wnd().Invalidate(false);
    input.Settle();
    EXPECT_GT(pProbe->m_draws, 0);
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(pngPath.c_str()));
    // The probe paints far past its area, so these points find the clip edges: the first two lie
    // one pixel inside the corners of (32, 112) to (80, 144), the other three about two pixels
    // outside an edge.
    EXPECT_EQ(CPanelProbe::kColour, h.ScreenPixel(33, 113)) << "the area's top left";
    EXPECT_EQ(CPanelProbe::kColour, h.ScreenPixel(79, 143)) << "the area's bottom right";
    EXPECT_NE(CPanelProbe::kColour, h.ScreenPixel(30, 128)) << "clipped left of the area";
    EXPECT_NE(CPanelProbe::kColour, h.ScreenPixel(82, 128)) << "clipped right of the area";
    EXPECT_NE(CPanelProbe::kColour, h.ScreenPixel(56, 146)) << "clipped below the area";

    // The module leaves the root's contents before it is deleted, so the root keeps no pointer to
    // it. The repaint then clears its picture from the back buffer for whatever the test does
    // next.
    h.Root()->GetContents()->RemoveInst(pModule);
    delete pModule;
    h.Wnd().RepaintBackBuffer();
}

namespace
{

// A module in pIn at grid (x, y) with a Module GUI of the given panel size
// and area; its panel is shown.
CInstModStart* AddPanelModule(CSynth& synth, CInstCustom* pIn, int x, int y, const char* caption, int panelWidth,
                              int panelHeight, const Area& area)
{
    auto* pModule = new CInstCustom(&synth, pIn, GetSymbolByKind(1), x, y);
    pModule->SetCaption(caption);
    pIn->GetContents()->AddInstance(pModule);
    CInst* pInst = pModule->NewInst(&synth, pModule, CInstModStart::kTypeId, 0, 0);
    // The null is passed on, and the scenario stops at its ASSERT on the returned pointer.
    if (!pInst)
        return nullptr;
    pModule->GetContents()->AddInstance(pInst);
    auto* pStart = static_cast<CInstModStart*>(pInst);
    pStart->SetPanelSize(panelWidth, panelHeight);
    pStart->SetArea(area.x, area.y, area.width, area.height, true);
    // Comes after the size and the area, which the module reads for its shown panel.
    pModule->RefreshPanel();
    return pStart;
}

}

// Puts one module's panel inside another's and checks who gets a press, in which coordinates, and
// whose colour shows where. Both probes overpaint their areas, so each border between colours
// comes from clipping and drawing order.
void RunNestedPanelScenario(CWindowHarness& h, CInputDriver& input, const std::string& pngPath)
{
    constexpr int kViewModuleInput = 60;
    constexpr float kZoom = 8.0f;
    // Differs from the inner probe's colour, so that a pixel tells which of the two probes painted
    // it.
    constexpr gfx::ARGB kOuterColour = 0xFFC06020;
    SymbolLibrary::Build();
    RegisterCoreKinds(CInstFactory::Instance());

    // Outer at grid (2, 12): area (2, 2, 20, 10) of a 26 by 13 panel.
    CInstModStart* pOuterStart = AddPanelModule(h.Synth(), h.Root(), 2, 12, "Outer", 26, 13, Area { 2, 2, 20, 10 });
    ASSERT_NE(nullptr, pOuterStart);
    CInstCustom* pOuter = pOuterStart->GetParent();
    ASSERT_EQ(pOuterStart, pOuter->GetShownPanel());
    ASSERT_FLOAT_EQ(20.0f, pOuterStart->GetArea().width);
    auto* pOuterProbe = new CPanelProbe(pOuter, pOuterStart);
    pOuterProbe->m_colour = kOuterColour;

    // Inner: area (1, 1, 6, 4) of a 10 by 6 panel, placed at (4, 3) of
    // the outer panel; it takes the View through its module input.
    CInstModStart* pInnerStart = AddPanelModule(h.Synth(), pOuter, 10, 20, "Inner", 10, 6, Area { 1, 1, 6, 4 });
    ASSERT_NE(nullptr, pInnerStart);
    ASSERT_FLOAT_EQ(6.0f, pInnerStart->GetArea().width);
    CInstCustom* pInner = pInnerStart->GetParent();
    // The inner area of 6 by 4 then covers x 4 to 10 and y 3 to 7 of the outer panel, the bounds
    // that the pixel table below tests.
    pInnerStart->SetOrigin(4, 3);
    CInst* pViewIn = pInner->NewInst(&h.Synth(), pInner, kViewModuleInput, 0, 6);
    ASSERT_NE(nullptr, pViewIn);
    pInner->GetContents()->AddInstance(pViewIn);
    ASSERT_NE(nullptr, pInner->AddLink(pViewIn, pInnerStart, 0, 0));
    // The module input just added becomes a connector of the inner module here; the link from the
    // outer panel needs it as input 0.
    pInner->UpdateConnectors();
    ASSERT_EQ(1, pInner->GetInputCount());
    auto* pInnerProbe = new CPanelProbe(pInner, pInnerStart);
    // Without the stop, the press on the inner panel would go on to the outer probe and appear in
    // its list too.
    pInnerProbe->m_stops = true;
    // Linked after the outer probe: drawn over it and asked first for the
    // mouse, which it keeps.
    ASSERT_NE(nullptr, pOuter->AddLink(pOuterStart, pInner, 0, 0));
    h.Wnd().RepaintBackBuffer();
    h.Wnd().Invalidate(false);
    input.Settle();

    // Client pixel of an outer panel point (its (0, 0) is the area's
    // top-left, where the module draws its panel).
    const float left = (pOuter->GetX() + pOuter->GetPanelOffsetX()) * kZoom;
    const float top = (pOuter->GetY() + pOuter->GetPanelOffsetY()) * kZoom;
    // Turns outer panel units into client pixels, cutting off fractions: (7, 5) lies 56 pixels
    // right of and 40 below the area's corner.
    auto client = [&](float x, float y) { return CPoint(int(left + x * kZoom), int(top + y * kZoom)); };

    // The inner panel starts at (4, 3), so its probe must see (7, 5) as (3, 2).
    const CPoint onInner = client(7, 5);        // inner panel (3, 2)
    const CPoint besideInner = client(2, 2);    // left of the inner panel
    for (const CPoint& point : { onInner, besideInner })
    {
        input.Press(point);
        input.Settle();
        input.Release(point);
        input.Settle();
    }
    h.Wnd().RepaintBackBuffer();
    h.Wnd().Invalidate(false);
    input.Settle();
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(pngPath.c_str()));
    EXPECT_GT(pInnerProbe->m_draws, 0);

    // Each row holds the complete list of presses a probe may have. A press that reached both
    // probes, or the wrong one, makes a list differ.
    struct { const char* what; CPanelProbe* pProbe; std::vector<std::pair<float, float>> presses; } probes[] = {
        { "inner probe: the press on its panel, in its coordinates", pInnerProbe, { { 3.0f, 2.0f } } },
        { "outer probe: only the press beside the inner panel", pOuterProbe, { { 2.0f, 2.0f } } },
    };
    for (const auto& p : probes)
    {
        std::vector<std::pair<float, float>> presses;
        // Only presses are compared; moves and releases depend on the driver and are left out.
        for (const CProbeEvent& e : p.pProbe->m_events)
            if (e.kind == MouseLDown)
                presses.push_back({ e.x, e.y });
        EXPECT_EQ(p.presses, presses) << p.what;
    }

    // The offsets of 0.1 stay within one pixel of an edge: 4.1 is 32.8 pixels, cut to 32, the
    // first column of the inner area, and 9.9 is 79.2, cut to 79, its last.
    struct { float x; float y; bool inner; bool outer; const char* what; } pixels[] = {
        { 4.1f, 3.1f, true, false, "the inner area's top left" },
        { 9.9f, 6.9f, true, false, "the inner area's bottom right" },
        { 3.6f, 5.0f, false, true, "left of the inner area" },
        { 10.4f, 5.0f, false, true, "right of the inner area" },
        { 7.0f, 7.4f, false, true, "below the inner area" },
        { 0.1f, 0.1f, false, true, "the outer area's top left" },
        { 19.9f, 9.9f, false, true, "the outer area's bottom right" },
        { -0.5f, 5.0f, false, false, "left of the outer area" },
        { 20.5f, 5.0f, false, false, "right of the outer area" },
    };
    for (const auto& p : pixels)
    {
        const CPoint at = client(p.x, p.y);
        const gfx::ARGB colour = h.ScreenPixel(at.x, at.y);
        // Comparing the flags tests both directions: a colour that is missing fails, and so does
        // one that shows where it should not. The last two rows allow neither colour.
        EXPECT_EQ(p.inner, colour == CPanelProbe::kColour) << p.what;
        EXPECT_EQ(p.outer, colour == kOuterColour) << p.what;
    }

    h.Root()->GetContents()->RemoveInst(pOuter);
    delete pOuter;
    h.Wnd().RepaintBackBuffer();
}

void CControlProbe::L2R_Draw(uint32_t, gfx::Graphics* pGraphics, float originX, float originY, float scale, int,
                             void*, const Area*)
{
    m_draws++;
    gfx::SolidBrush fill{gfx::Color(kColour)};
    pGraphics->FillRectangle(&fill, gfx::RectF((originX + 2) * scale, (originY + 2) * scale, 6 * scale, 4 * scale));
}

// The same box that L2R_Draw fills, so a click hits exactly where the control is seen. The far
// edges are excluded: x = 2 hits, x = 8 does not.
bool CControlProbe::L2R_HitTest(int, uint32_t, float x, float y, int)
{
    return x >= 2 && x < 8 && y >= 2 && y < 6;
}

namespace
{
// Records the kind of every event the dialog sends the component.
class CRecordingCustomDlg : public CInstCustomDlg
{
public:
    using CInstCustomDlg::CInstCustomDlg;
    // The kind is noted first and the event then goes to the base class, so the component still
    // works as usual while it is recorded.
    void OnEditMouse(MouseEvent* pEvent) override
    {
        // Hover moves without the button come and go with the pointer's
        // path; the checked sequence is the buttons and captured moves.
        if (pEvent->m_kind != MouseMove)
            m_kinds.push_back(pEvent->m_kind);
        CInstCustomDlg::OnEditMouse(pEvent);
    }
    std::vector<int> m_kinds;
};
}

// Opens the component's dialog and tests it from inside its own modal loop. The makeInput function
// is called there, because the window to drive does not exist before.
void RunCustomDialogScenario(CWindowHarness& h, const std::function<std::unique_ptr<CInputDriver>(CWnd*)>& makeInput,
                             const std::string& pngPath)
{
    SymbolLibrary::Build();
    auto* pComponent = new CRecordingCustomDlg(&h.Synth(), h.Root(), GetSymbolByKind(285), 30, 2);
    h.Root()->GetContents()->AddInstance(pComponent);
    auto* pProbe = new CControlProbe(h.Root(), pComponent);
    h.Frame().SetFocus();

    bool ran = false;
    // Posted before the trigger below, which does not return while the dialog is open. The
    // references to locals stay valid because this function waits for the dialog to end.
    PostToMainThread([&] {
        // A failed assertion below still closes the dialog.
        struct CCloser
        {
            CInstCustomDlg* pComponent;
            // This is also how the dialog closes when all goes well: the closer is destroyed as
            // the posted work ends.
            ~CCloser()
            {
                if (pComponent->GetOpenDialog())
                    pComponent->GetOpenDialog()->EndDialog(IDOK);
            }
        } closer{ pComponent };
        CVQCustomDlg* pDialog = pComponent->GetOpenDialog();
        ASSERT_NE(nullptr, pDialog) << "the posted work runs in the dialog's modal loop";
        EXPECT_EQ(CRect(0, 0, CVQCustomDlg::kDefaultSize, CVQCustomDlg::kDefaultSize), pDialog->GetClientRect());
        EXPECT_EQ(pDialog, CWnd::GetModalWindow());
        std::unique_ptr<CInputDriver> input = makeInput(pDialog);
        const CPoint beside(80, 80);
        const CPoint on(20, 20);
        input->Move(beside);
        input->Settle();
        input->Press(beside);
        input->Settle();
        input->Release(beside);
        input->Settle();
        // A press that hits no control captures nothing, so the release arrives as a plain
        // MouseLUp. Compare the captured release below.
        EXPECT_EQ((std::vector<int>{ MouseLDown, MouseLUp }), pComponent->m_kinds) << "beside the control";
        EXPECT_FALSE(pDialog->IsPressed());
        pComponent->m_kinds.clear();

        input->Move(on);
        input->Settle();
        input->Press(on);
        input->Settle();
        EXPECT_TRUE(pDialog->IsPressed());
        input->Move(CPoint(30, 24));
        input->Settle();
        input->Move(CPoint(90, 90));        // off the control, still pressed
        input->Settle();
        input->Release(CPoint(90, 90));
        input->Settle();
        const std::vector<int>& k = pComponent->m_kinds;
        // Press, two moves and release make at least four. Some drivers may add moves, so the ends
        // are checked by position and all between must be captured moves.
        ASSERT_GE(k.size(), 4u);
        EXPECT_EQ(MouseLDown, k.front());
        EXPECT_EQ(MouseLUpCaptured, k.back());
        for (size_t i = 1; i + 1 < k.size(); ++i)
            EXPECT_EQ(MouseMoveCaptured, k[i]) << "move " << i << " while pressed";
        EXPECT_FALSE(pDialog->IsPressed());

        // The engine's redraw of the component repaints the dialog.
        const int draws = pProbe->m_draws;
        // The count was taken just before, so a higher one after Settle comes from this request.
        pComponent->R2L_Invalidate(0, 0);
        input->Settle();
        EXPECT_GT(pProbe->m_draws, draws);
        const gfx::Bitmap* pSurface = pDialog->GetScreenSurface();
        ASSERT_NE(nullptr, pSurface);
        gfx::Color inside, outside;
        pSurface->GetPixel(40, 30, &inside);
        pSurface->GetPixel(80, 80, &outside);
        EXPECT_EQ(CPanelProbe::kColour, inside.GetValue());
        EXPECT_NE(CPanelProbe::kColour, outside.GetValue());
        EXPECT_TRUE(pDialog->SaveScreenPicture(pngPath.c_str()));
        // A failed ASSERT leaves only the posted function, not the scenario. Reaching this line is
        // what tells the outer code that the steps were carried out.
        ran = true;
    });
    // Opens the dialog and comes back only after it has closed; the posted steps run in between.
    pComponent->L2R_TriggerId(pComponent->NewTriggerId(), 3);
    EXPECT_TRUE(ran);
    EXPECT_EQ(nullptr, pComponent->GetOpenDialog());
    EXPECT_EQ(nullptr, CWnd::GetModalWindow());
}

// Clicks through the library notice: the check box, the link and OK, each with a driver of its
// own, since the points are client coordinates of that control.
void RunLibraryNoticeScenario(CWnd& owner, const std::function<std::unique_ptr<CInputDriver>(CWnd*)>& makeInput,
                              const std::string& pngPath)
{
    std::vector<std::string> opened;
    // Takes the place of opening a browser: the address is only noted, and true reports success.
    CStaticLink::SetOpener([&](const CString& address) {
        opened.emplace_back(address.GetString());
        return true;
    });
    CDLLWarningDlg dialog({ "Libraries needed", "The exported module uses external libraries. Ship them beside it.",
                            "Where the libraries come from", "https://example.org/libraries" },
                          &owner);
    bool ran = false;
    PostToMainThread([&] {
        auto* pCheck = static_cast<CButton*>(dialog.GetDlgItem(CDLLWarningDlg::kDontShowAgainId));
        auto* pLink = static_cast<CStaticLink*>(dialog.GetDlgItem(CDLLWarningDlg::kLinkId));
        CWnd* pOk = dialog.GetDlgItem(static_cast<int>(IDOK));
        // Without its controls the notice could not be clicked away, so it is cancelled here;
        // otherwise DoModal would wait on.
        if (!pCheck || !pLink || !pOk)
        {
            ADD_FAILURE() << "the notice's controls";
            dialog.EndDialog(IDCANCEL);
            return;
        }
        EXPECT_EQ(0, pCheck->GetCheck());
        const CPoint centre(8, 9);
        std::unique_ptr<CInputDriver> check = makeInput(pCheck);
        check->Press(centre);
        check->Settle();
        check->Release(centre);
        check->Settle();
        EXPECT_EQ(1, pCheck->GetCheck());
        std::unique_ptr<CInputDriver> link = makeInput(pLink);
        link->Press(CPoint(20, 9));
        link->Settle();
        link->Release(CPoint(20, 9));
        link->Settle();
        // Compares the whole list, so the click must open this address once and no other.
        EXPECT_EQ(std::vector<std::string>{ "https://example.org/libraries" }, opened);
        EXPECT_TRUE(pLink->IsVisited());
        // Dialog and children are repainted now, so that the picture shows the ticked box and the
        // visited link.
        dialog.UpdateWindow();
        for (CWnd* pChild : dialog.GetChildren())
            pChild->UpdateWindow();
        check->Settle();
        EXPECT_TRUE(dialog.SaveScreenPicture(pngPath.c_str()));
        std::unique_ptr<CInputDriver> ok = makeInput(pOk);
        ok->Press(CPoint(40, 12));
        ok->Settle();
        ok->Release(CPoint(40, 12));
        ok->Settle();
        ran = true;
        // If the click on OK had no effect, the dialog is cancelled so that DoModal returns and
        // the test fails instead of hanging.
        if (!dialog.IsEnded())
        {
            ADD_FAILURE() << "OK ends the dialog";
            dialog.EndDialog(IDCANCEL);
        }
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_TRUE(ran);
    EXPECT_EQ(1, dialog.dontShowAgain) << "read back after the dialog closed";
    EXPECT_FALSE(dialog.IsCreated());
    // The opener refers to the local list opened, so it must be taken away before this function
    // returns.
    CStaticLink::SetOpener(nullptr);
}
