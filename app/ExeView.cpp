// CEXEView: the first tick's load with its progress bar, painting while
// loading and for an empty document, full screen, the context menu, the
// components' notifications and the view's commands.
#include "app/ExeView.h"

#include "app/AppResources.h"
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "app/MainFrame.h"
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Menu.h"

#include <algorithm>

namespace
{
// The engine's host callback code for one module loaded.
constexpr int kModuleLoadedCode = 10;
constexpr int kProgressWidth = 100;
constexpr int kProgressHeight = 4;

gfx::Color BackgroundOf(const CEXEDoc& doc)
{
    return gfx::Color(doc.GetBackgroundColour());
}
}

// Counts one more module and answers whether the bar must be redrawn, which is when the whole
// percentage has grown. With 300 modules, going from 2 to 3 moves it from 0 to 1 percent, and the
// next two calls answer false. The count stops at total, so surplus calls draw nothing, and a
// total of 0 or less resets it. On false the rectangles are left as they were.
bool ProgressStepRects(int total, int& count, int width, int height, CProgressBarRects& rects)
{
    const int old = count;
    count = std::min(old + 1, total);
    if (total <= 0)
    {
        count = 0;
        return false;
    }
    // Whole percent, truncated; exact in integers (300 modules: a step
    // every third module).
    const int oldPercent = int(int64_t(old) * 100 / total);
    const int percent = int(int64_t(count) * 100 / total);
    if (percent <= oldPercent)
        return false;
    // The bar is 100 pixels wide, so one percent is one pixel. In a client area of 800 by 600 it
    // starts at x 350, y 306, below the top of the loading picture at y 296.
    const int x = (width - kProgressWidth) / 2;
    const int y = (height - kProgressHeight) / 2 + 8;
    // At 100 percent nothing remains, and the empty rectangle tells ProgressStep to skip the light
    // part.
    rects.rest = percent < 100 ? CRect(x + percent, y, x + kProgressWidth, y + kProgressHeight) : CRect();
    rects.done = CRect(x, y, x + percent, y + kProgressHeight);
    return true;
}

CEXEView::CEXEView(CEXEDoc& doc, CMainFrame& frame)
    : m_doc(doc), m_frame(frame), m_schematicWnd(&MakeSchematicModifier)
{
}

CEXEView::~CEXEView()
{
    // The callback set by LoadDocument captures this view, so it must not outlive it. The window
    // is destroyed here in the body, while members such as m_schematicWnd still exist.
    if (m_doc.GetSynth().HasHostCallback())
        m_doc.GetSynth().SetHostCallback(nullptr);
    DestroyWindow();
}

bool CEXEView::Create()
{
    return CreateChild(&m_frame, 0, m_frame.GetClientRect(), true);
}

int CEXEView::OnCreate()
{
    // Pictures for a view that is seen only: a console run draws nothing.
    if (KeepsPicture())
    {
        m_loadingBitmap = LoadAppBitmap(kLoadingBitmap);
        m_emptyBitmap = LoadAppBitmap(kEmptyDocumentBitmap);
    }
    // Without the panel window the view is of no use, so its failure is reported as a failed
    // creation.
    return m_schematicWnd.Create(this, kSchematicWndId, GetClientRect()) ? 0 : -1;
}

void CEXEView::OnInitialUpdate()
{
    m_schematicWnd.AttachDocument(&m_doc.GetSynth());
    m_schematicWnd.ShowWindow(!m_doc.IsEmpty());
    // The load waits for this timer instead of running here, so this call returns before the long
    // work starts.
    SetTimer(kLoadTimer, kLoadDelayMs);
}

void CEXEView::OnTimer(TimerId id)
{
    if (id != kLoadTimer)
        return;
    // Stopped before the load, not after it: loading calls RunPendingWork, and a tick handled then
    // would find m_loading still true and start a second load.
    KillTimer(kLoadTimer);
    if (m_loading)
        LoadDocument();
}

// Runs the load from start to end on the timer's tick, with ProgressStep called back for each
// module. The order matters: full screen comes first, then the load, then the menus and title that
// depend on the loaded document, and the observers last.
void CEXEView::LoadDocument()
{
    CSynth& synth = m_doc.GetSynth();
    synth.SetHostCallback([this](int code, int) {
        if (code == kModuleLoadedCode)
            ProgressStep();
    });
    // Done before loading so that the progress bar, which is placed by the client area, is drawn
    // at the window's final size.
    if (IsFullScreenStart())
    {
        ToggleFullScreen(false);
        RunPendingWork();
    }
    m_schematicWnd.AttachDocument(&synth);
    m_frame.SetDocument(&m_doc);
    m_doc.LoadFromPayload();
    // From here on painting and erasing take their branches for a finished document, so this must
    // precede the repaints below.
    m_loading = false;
    // Modules created after the load must not move the progress bar or draw over the panel.
    synth.SetHostCallback(nullptr);

    if (CMenu* pBar = m_frame.GetMenuBar())
    {
        m_doc.BuildAudioMenu(*pBar);
        m_doc.BuildMidiOutMenu(*pBar);
        m_doc.BuildMidiInMenu(*pBar);
    }
    m_doc.UpdateTitle(m_frame);
    m_frame.OnUpdateFrameTitle();
    // The run-time shows the panel only: no editing, scrolling or zooming
    // of the schematic by the window itself.
    m_schematicWnd.SetEditingAllowed(false);
    m_schematicWnd.SetNavigationAllowed(false);
    m_schematicWnd.AttachDocument(&synth);
    // An empty document keeps the panel hidden, which leaves the view visible for its own picture
    // in OnPaint.
    m_schematicWnd.ShowWindow(!m_doc.IsEmpty());
    // The view kept the keyboard while the panel was hidden: from now on
    // the panel's key components hear it.
    if (GetFocus() == this)
        FocusSchematicWnd();
    m_schematicWnd.ApplyModuleView();
    m_schematicWnd.RepaintBackBuffer();
    // A full-screen start has no menu bar showing, so there is none to refresh.
    if (!IsFullScreenStart())
        m_frame.UpdateMenuBar();
    m_frame.OnCommand(AppCommand::kFitToDocument, 0, this);
    Invalidate(true);
    if (m_loaded)
        m_loaded();
    m_frame.OnLoadFinished();
}

// Called by the engine in the middle of loading, once for each module, though most calls draw
// nothing in a large document.
void CEXEView::ProgressStep()
{
    CProgressBarRects rects;
    const CRect client = GetClientRect();
    if (ProgressStepRects(m_doc.GetProgressTotal(), m_progressCount, client.Width(), client.Height(), rects))
    {
        // Straight to the screen: the view is not invalidated mid-load.
        CClientGraphics client(this);
        if (gfx::Graphics* pGraphics = client.Get())
        {
            gfx::SolidBrush light(gfx::Color(192, 192, 192));
            gfx::SolidBrush dark(gfx::Color(64, 64, 64));
            if (!rects.rest.IsRectEmpty())
                pGraphics->FillRectangle(&light, gfx::Rect(rects.rest.left, rects.rest.top, rects.rest.Width(),
                                                           rects.rest.Height()));
            if (!rects.done.IsRectEmpty())
                pGraphics->FillRectangle(&dark, gfx::Rect(rects.done.left, rects.done.top, rects.done.Width(),
                                                          rects.done.Height()));
        }
    }
    // The done part is empty unless a new percentage was reached, so pending work runs at whole
    // steps and not after each module, which would slow a large load.
    if (!rects.done.IsRectEmpty())
        RunPendingWork();
    // Told about each module, even when the bar did not move.
    if (m_stepObserver)
        m_stepObserver();
}

// ---- Painting

void CEXEView::FillBackground(gfx::Graphics& graphics)
{
    gfx::SolidBrush brush(BackgroundOf(m_doc));
    const CRect client = GetClientRect();
    graphics.FillRectangle(&brush, gfx::Rect(0, 0, client.Width(), client.Height()));
}

void CEXEView::DrawLoading(gfx::Graphics& graphics)
{
    const CRect client = GetClientRect();
    if (m_loadingBitmap)
        graphics.DrawImage(m_loadingBitmap.get(), float((client.Width() - kProgressWidth) / 2),
                           float(client.Height() / 2 - 4));
}

// While loading, the picture is drawn right after the fill so that an erase does not leave a blank
// view. An empty document is left to the base class, and OnPaint then adds its picture.
bool CEXEView::OnEraseBkgnd(gfx::Graphics& graphics)
{
    if (m_loading)
    {
        FillBackground(graphics);
        DrawLoading(graphics);
        return true;
    }
    if (m_doc.IsEmpty())
        return CWnd::OnEraseBkgnd(graphics);
    FillBackground(graphics);
    return true;
}

// A loaded document needs nothing here, because the panel window draws it.
void CEXEView::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* pGraphics = paint.Get();
    if (pGraphics == nullptr)
        return;
    if (m_loading)
    {
        DrawLoading(*pGraphics);
    }
    else if (m_doc.IsEmpty() && m_emptyBitmap)
    {
        pGraphics->SetSmoothingMode(gfx::SmoothingModeAntiAlias);
        pGraphics->DrawImage(m_emptyBitmap.get(), 0.0f, 0.0f);
    }
}

void CEXEView::OnSize(int width, int height)
{
    // Size changes can arrive before the panel has been created. It first fills the view, and
    // centring then shifts it where that is wanted.
    if (m_schematicWnd.IsCreated())
        m_schematicWnd.MoveWindow(CRect(0, 0, width, height));
    if (m_fullScreen && m_centre)
        CentreSchematicWindow();
}

void CEXEView::OnSetFocus(CWnd* /*pOldWnd*/)
{
    FocusSchematicWnd();
}

void CEXEView::FocusSchematicWnd()
{
    // A hidden panel does not take the focus, so the view keeps the keyboard during the load and
    // LoadDocument calls this again once the panel shows.
    if (m_schematicWnd.IsCreated() && m_schematicWnd.IsWindowVisible())
        m_schematicWnd.SetFocus();
}

// The panel's back buffer is renewed first, so that the painting that follows shows the new state.
// UpdateWindow paints the view at once, before the panel is redrawn on top.
void CEXEView::RepaintAll()
{
    m_schematicWnd.RepaintBackBuffer();
    Invalidate(true);
    UpdateWindow();
    m_schematicWnd.RedrawAllNow();
}

// Hint 1 repaints everything, after centring the panel if needed; hint 2 only fits the view to the
// frame; other values just redraw the panel.
void CEXEView::OnUpdate(int hint)
{
    if (hint == 1)
    {
        if (m_centre && m_fullScreen)
            CentreSchematicWindow();
        RepaintAll();
    }
    else if (hint == 2)
    {
        MoveWindow(m_frame.GetClientRect());
    }
    else
    {
        m_schematicWnd.RedrawAllNow();
    }
}

// ---- Full screen

void CEXEView::ToggleFullScreen(bool /*topmost*/)
{
    if (!m_fullScreen)
    {
        // The frame itself covers its monitor, without caption, border or
        // menu bar; the view fills it.
        m_framedPlacement = m_frame.GetPlacement();
        // Set before the frame changes size, so that an OnSize caused by the change already
        // centres the panel.
        m_fullScreen = true;
        const CRect monitor = m_frame.GetFrameMonitor();
        m_frame.SetFullScreen(true, monitor);
        m_frame.SetOpacity(255);
        MoveWindow(m_frame.GetClientRect());
        if (m_centre)
            CentreSchematicWindow();
        m_frame.OnEnterFullScreen();
        OnUpdate(1);
        return;
    }
    m_fullScreen = false;
    m_frame.SetFullScreen(false, m_framedPlacement);
    MoveWindow(m_frame.GetClientRect());
    // Takes back the shift that centring gave the panel, which has no place in a framed window.
    m_schematicWnd.MoveWindow(GetClientRect());
    m_frame.OnLeaveFullScreen();
    // The view is fitted before it is repainted. Since m_fullScreen is already false, the second
    // call does not centre the panel again.
    OnUpdate(2);
    OnUpdate(1);
}

// Shifts the panel so that its zoomed content sits in the middle. Content of 400 by 300 at zoom
// 1.5 takes 600 by 450, and in a client area of 1000 by 800 the panel starts at 200, 175.
void CEXEView::CentreSchematicWindow()
{
    const CRect client = GetClientRect();
    int width = 0;
    int height = 0;
    GetWindowSize(&width, &height);
    const float zoom = m_frame.GetZoom();
    const int w = int(float(width) * zoom);
    const int h = int(float(height) * zoom);
    // Content larger than the view would give a negative shift, which would hide its left or top
    // edge, so it starts at 0 instead.
    const int dx = std::max(0, int(float(client.Width() - w) / 2.0f + 0.5f));
    const int dy = std::max(0, int(float(client.Height() - h) / 2.0f + 0.5f));
    // The window keeps the full client size and only its corner moves, so the part beyond the
    // view's edge is cut off.
    m_schematicWnd.MoveWindow(CRect(dx, dy, dx + client.Width(), dy + client.Height()));
}

void CEXEView::OnToggleCentre()
{
    // Tests the old value of m_centre, which is flipped below. Outside full screen the panel fills
    // the view either way, and the new setting takes effect on the next switch to full screen.
    if (m_centre || !m_fullScreen)
        m_schematicWnd.MoveWindow(GetClientRect());
    else
        CentreSchematicWindow();
    m_centre = !m_centre;
    m_schematicWnd.RepaintBackBuffer();
    Invalidate(true);
}

// ---- Input and commands

void CEXEView::OnRButtonDown(unsigned /*flags*/, CPoint point)
{
    if ((GetOptionBits() & kOptionNoContextMenu) != 0)
        return;
    m_doc.GetSynth().RedrawNow(RedrawRequest());
    const CMenu menu = BuildContextMenu();
    // The menu resource holds one submenu for each state: the first for full screen, the second
    // for a framed window.
    const CMenu* pSub = menu.GetSubMenu(m_fullScreen ? 0 : 1);
    CMenu shown = *pSub;
    for (int i = 0; i < shown.GetItemCount(); i++)
    {
        const unsigned id = shown.GetItem(i).id;
        // Items with id 0, such as separators, carry no command to ask the frame about.
        if (id != 0)
            shown.CheckItem(id, m_frame.IsCommandChecked(id));
    }
    // The frame is the menu's owner, so the chosen command goes there and not straight to this
    // view.
    shown.TrackPopupMenu(ClientToScreen(point), &m_frame);
}

void CEXEView::OnExit()
{
    m_frame.OnCommand(AppCommand::kAppExit, 0, this);
}

void CEXEView::OnEscape()
{
    if ((GetOptionBits() & kOptionEscapeQuits) != 0)
        OnExit();
}

// Answers false for a command it does not know, so the caller can tell that it was not handled.
bool CEXEView::OnCommand(unsigned id, unsigned /*code*/, CWnd* /*pFrom*/)
{
    switch (id)
    {
    case AppCommand::kFullScreen:
        ToggleFullScreen(false);
        return true;
    case AppCommand::kToggleCentre:
        OnToggleCentre();
        return true;
    case AppCommand::kViewExit:
        OnExit();
        return true;
    case AppCommand::kEscape:
        OnEscape();
        return true;
    default:
        return false;
    }
}

intptr_t CEXEView::OnNotify(uintptr_t /*wParam*/, CNotifyRecord& record)
{
    // Indexed by the distance from kNotifyZoom25, so the order must match the notification codes,
    // which have to run without gaps up to kNotifyZoom200.
    static const unsigned s_zoomByCode[] = { AppCommand::kZoom25, AppCommand::kZoom50, AppCommand::kZoom75,
                                             AppCommand::kZoom100, AppCommand::kZoom125, AppCommand::kZoom150,
                                             AppCommand::kZoom200 };
    const int32_t code = record.code;
    if (code == kNotifyFullScreen)
    {
        ToggleFullScreen(false);
        // Raised only around this repaint, so later ones are not affected by it.
        m_eraseRequested = true;
        RepaintAll();
        m_eraseRequested = false;
    }
    else if (code >= kNotifyZoom25 && code <= kNotifyZoom200)
    {
        m_frame.OnCommand(s_zoomByCode[code - kNotifyZoom25], 0, this);
    }
    else if (code == kNotifyFitScreen)
    {
        if (m_frame.IsFullScreenMode())
            m_frame.OnCommand(AppCommand::kFitScreen, 0, this);
    }
    else if (code == kNotifyQuit)
    {
        // Posted: the component that sent it is still on the stack.
        std::weak_ptr<bool> alive = m_alive;
        // The task may run after the view is gone. It holds only a weak pointer, and when lock
        // finds m_alive released it does nothing and never touches this.
        PostToMainThread([this, alive] {
            if (auto p = alive.lock())
                OnCommand(AppCommand::kViewExit, 0, this);
        });
    }
    return 0;
}
