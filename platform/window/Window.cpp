// CWnd's shared logic: creation and the window tree, focus and capture,
// routing of input to handlers, invalid areas and the screen surface,
// timers and messages. The back ends only show windows and feed input in.
#include "platform/window/Window.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "platform/window/WindowBackend.h"

#include <algorithm>

namespace
{
// Runs the life of a window on top of a replaceable back end. The Create functions choose the back
// end and meet in CreateWith; DestroyWindow takes the window down again. Drawing goes to an
// off-screen picture, m_screen: invalid areas gather in m_updateRect, the back end is asked once
// for a paint, DeliverPaint calls OnPaint, and the graphics helpers hand the result back for
// display. Input enters through the Deliver functions, which send it by capture, focus or the
// window itself. Focus, capture and the modal window are shared by the whole process.
CWnd* s_focus = nullptr;
// Points only at a window with a back end, since DestroyWindow clears it; SetCapture and
// ReleaseCapture use pOld->m_pBackend untested on that ground.
CWnd* s_capture = nullptr;
// When false, headless windows keep no m_screen, so the graphics helpers hold no Graphics and
// painters must test for that.
bool s_headlessPicturesKept = true;
CWnd* s_modal = nullptr;

enum MouseMessage : unsigned
{
    kLButtonDown,
    kLButtonUp,
    kLButtonDblClk,
    kMButtonDown,
    kMButtonUp,
    kRButtonDown,
    kRButtonUp,
    kRButtonDblClk,
    kMouseMove,
};

unsigned ButtonKey(int button)
{
    if (button == 1)
        return VK_LBUTTON;
    if (button == 2)
        return VK_MBUTTON;
    return VK_RBUTTON;
}

// A Double counts as a press, so the second press of the middle button arrives as another plain
// down.
unsigned ButtonMessage(int button, CWnd::ButtonAction action)
{
    const bool down = action != CWnd::ButtonAction::Up;
    const bool dbl = action == CWnd::ButtonAction::Double;
    switch (button)
    {
    case 1:
        return dbl ? kLButtonDblClk : down ? kLButtonDown : kLButtonUp;
    case 2:
        // The middle button has no double click of its own here.
        return down ? kMButtonDown : kMButtonUp;
    default:
        return dbl ? kRButtonDblClk : down ? kRButtonDown : kRButtonUp;
    }
}
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // A derived window destroys itself in its own destructor so that its
    // OnDestroy still runs; this is the last resort for the native side.
    DestroyWindow();
}

// ---- Creation

bool CWnd::CreateTopLevel(const CString& title, const CRect& clientRect, WindowBackend backend)
{
    if (IsCreated() || !IsMainThread())
        return false;
    if (backend == WindowBackend::Automatic)
        backend = HasDisplay() ? WindowBackend::Gtk : WindowBackend::Headless;
    std::unique_ptr<CWndBackend> pBackend =
        backend == WindowBackend::Gtk ? CreateGtkBackend() : CreateHeadlessBackend();
    if (!pBackend)
        return false;
    // Set before CreateWith, because OnCreate runs inside it and DrawMenuBar, SetOpacity and
    // others test this flag.
    m_topLevel = true;
    return CreateWith(std::move(pBackend), nullptr, title, clientRect, true, false);
}

// Takes the same kind of back end as the owner and starts hidden. The owner is not its parent: the
// popup is absent from the owner's m_children, and GetTopLevel answers the popup itself.
bool CWnd::CreatePopup(CWnd* pOwner, const CRect& screenRect)
{
    if (IsCreated() || !pOwner || !pOwner->IsCreated() || !IsMainThread())
        return false;
    std::unique_ptr<CWndBackend> pBackend = pOwner->IsHeadless() ? CreateHeadlessBackend() : CreateGtkBackend();
    if (!pBackend)
        return false;
    m_topLevel = true;
    m_pOwner = pOwner;
    return CreateWith(std::move(pBackend), nullptr, CString(), screenRect, false, true);
}

bool CWnd::CreateChild(CWnd* pParent, int controlId, const CRect& rect, bool visible)
{
    if (IsCreated() || !pParent || !pParent->IsCreated() || !IsMainThread())
        return false;
    std::unique_ptr<CWndBackend> pBackend = pParent->IsHeadless() ? CreateHeadlessBackend() : CreateGtkBackend();
    if (!pBackend)
        return false;
    m_topLevel = false;
    m_controlId = controlId;
    return CreateWith(std::move(pBackend), pParent, CString(), rect, visible, false);
}

// Fills in the geometry first, so that the back end and OnCreate already see it, and keeps the
// back end only once its Create succeeds. Ends with the window sized, shown if asked, and due for
// a full paint.
bool CWnd::CreateWith(std::unique_ptr<CWndBackend> pBackend, CWnd* pParent, const CString& title,
                      const CRect& rect, bool visible, bool popup)
{
    CRect r = rect;
    r.NormalizeRect();
    m_x = r.left;
    m_y = r.top;
    m_width = r.Width();
    m_height = r.Height();
    m_pParent = pParent;
    if (!pBackend->Create(this, pParent, title, r, popup))
        return false;
    m_pBackend = std::move(pBackend);
    if (pParent)
        pParent->m_children.push_back(this);
    if (OnCreate() == -1)
    {
        DestroyWindow();
        return false;
    }
    EnsureScreen();
    // As the system does, the new window learns its size at once.
    RunReportingExceptions([this] { OnSize(m_width, m_height); });
    // Shown only after OnSize, when the handler has laid out its contents. The Invalidate below
    // matters for a hidden window, as ShowWindow asks for a paint only when showing.
    ShowWindow(visible);
    Invalidate(true);
    return true;
}

void CWnd::DestroyWindow()
{
    if (!IsCreated())
        return;
    // A copy, because each child removes itself from m_children as it goes.
    const std::vector<CWnd*> children = m_children;
    for (CWnd* pChild : children)
        pChild->DestroyWindow();
    // The children have been taken down by now, while this window's back end and parent link still
    // stand for the handler.
    OnDestroy();
    // The timer callbacks hold a plain this pointer, so none may outlive the window.
    KillTimers(this);
    if (s_capture == this)
    {
        m_pBackend->Grab(false);
        s_capture = nullptr;
    }
    if (s_focus == this)
        s_focus = nullptr;
    m_pBackend->Destroy();
    m_pBackend.reset();
    DetachFromTree();
    m_screen.reset();
    m_updateRect = CRect();
    m_paintScheduled = false;
    m_trackLeave = false;
}

void CWnd::DetachFromTree()
{
    if (m_pParent)
        std::erase(m_pParent->m_children, this);
    m_pParent = nullptr;
}

bool CWnd::IsHeadless() const
{
    return m_pBackend && m_pBackend->IsHeadless();
}

void CWnd::SetWindowText(const CString& text)
{
    if (m_pBackend)
        m_pBackend->SetTitle(text);
}

// ---- Tree

CWnd* CWnd::GetDlgItem(int controlId) const
{
    for (CWnd* pChild : m_children)
    {
        if (pChild->m_controlId == controlId)
            return pChild;
    }
    return nullptr;
}

CWnd* CWnd::GetTopLevel()
{
    CWnd* p = this;
    while (p->m_pParent)
        p = p->m_pParent;
    return p;
}

// ---- Geometry

void CWnd::MoveWindow(const CRect& rect)
{
    CRect r = rect;
    r.NormalizeRect();
    m_x = r.left;
    m_y = r.top;
    if (m_pBackend)
        m_pBackend->Move(r);
    // A pure move changes neither width nor height, so DeliverSize returns at once without OnSize
    // or a repaint request.
    DeliverSize(r.Width(), r.Height());
}

void CWnd::ShowWindow(bool show)
{
    m_visible = show;
    if (!m_pBackend)
        return;
    m_pBackend->Show(show);
    if (show)
        Invalidate(true);
}

bool CWnd::IsWindowVisible() const
{
    if (!m_pBackend || !m_visible)
        return false;
    // A hidden ancestor hides the child though its own m_visible stays true; a popup's owner is
    // not asked.
    return !m_pParent || m_pParent->IsWindowVisible();
}

CPoint CWnd::ClientToScreen(CPoint p) const
{
    return m_pBackend ? p + m_pBackend->GetClientOrigin() : p;
}

CPoint CWnd::ScreenToClient(CPoint p) const
{
    return m_pBackend ? p - m_pBackend->GetClientOrigin() : p;
}

CPoint CWnd::GetCursorPos()
{
    if (HasDisplay())
    {
        bool known = false;
        const CPoint p = GetGtkCursorPos(&known);
        if (known)
            return p;
    }
    return GetHeadlessCursorPos();
}

// ---- Painting

void CWnd::Invalidate(bool erase)
{
    InvalidateRect(GetClientRect(), erase);
}

void CWnd::InvalidateRect(const CRect& rect, bool erase)
{
    if (!m_pBackend)
        return;
    CRect r;
    if (!r.IntersectRect(rect, GetClientRect()))
        return;
    // One bounding rectangle, not a list: two 10-pixel squares at (0, 0) and (90, 90) make the
    // whole 100 by 100 area invalid.
    m_updateRect.UnionRect(m_updateRect, r);
    // One request to erase holds for the whole next paint, whatever later requests say.
    m_eraseRequested = m_eraseRequested || erase;
    SchedulePaint();
}

// Keeps one request open at a time until DeliverPaint clears the flag, so many invalidations cost
// one paint.
void CWnd::SchedulePaint()
{
    if (m_paintScheduled || !m_pBackend)
        return;
    m_paintScheduled = true;
    m_pBackend->SchedulePaint();
}

void CWnd::UpdateWindow()
{
    if (!m_updateRect.IsRectEmpty())
        DeliverPaint();
}

void CWnd::DeliverPaint()
{
    m_paintScheduled = false;
    if (!m_pBackend || m_inPaint || m_updateRect.IsRectEmpty())
        return;
    m_inPaint = true;
    RunReportingExceptions([this] { OnPaint(); });
    m_inPaint = false;
    // A handler that painted without a paint step would be asked forever.
    m_updateRect = CRect();
    m_eraseRequested = false;
}

// Even a window that draws nothing needs the helper: it takes the invalid area, erases it if
// asked, and shows it when it goes out of scope.
void CWnd::OnPaint()
{
    CPaintGraphics paint(this);
}

bool CWnd::OnEraseBkgnd(gfx::Graphics& graphics)
{
    graphics.Clear(gfx::Color(m_background));
    return true;
}

void SetHeadlessPicturesKept(bool kept)
{
    s_headlessPicturesKept = kept;
}

bool CWnd::KeepsPicture() const
{
    return m_pBackend && (s_headlessPicturesKept || !m_pBackend->IsHeadless());
}

// Makes m_screen match the client size and answers whether there is one to draw on. An empty
// window, or a headless one whose pictures are not kept, gives its picture up.
bool CWnd::EnsureScreen()
{
    if (m_width <= 0 || m_height <= 0 || !KeepsPicture())
    {
        m_screen.reset();
        return false;
    }
    if (m_screen && static_cast<int>(m_screen->GetWidth()) == m_width &&
        static_cast<int>(m_screen->GetHeight()) == m_height)
        return true;
    auto pNew = std::make_unique<gfx::Bitmap>(m_width, m_height, gfx::PixelFormat32bppPARGB);
    if (pNew->GetWidth() == 0)
    {
        m_screen.reset();
        return false;
    }
    {
        // The inner block ends this Graphics before the bitmap becomes m_screen. A window grown
        // from 100 to 120 wide shows background in the new 20 columns and the old picture beside
        // it.
        gfx::Graphics g(pNew.get());
        g.Clear(gfx::Color(m_background));
        // What was shown stays where it was until the next paint.
        if (m_screen)
            g.DrawImage(m_screen.get(), 0.0f, 0.0f);
    }
    m_screen = std::move(pNew);
    return true;
}

// ---- Top-level frame services

std::vector<CRect> GetMonitorRects()
{
    std::vector<CRect> monitors = HasDisplay() ? GetGtkMonitorRects() : GetHeadlessMonitorRects();
    if (monitors.empty())
        monitors = GetHeadlessMonitorRects();
    return monitors;
}

CRect GetWorkArea()
{
    const CRect area = HasDisplay() ? GetGtkWorkArea() : CRect();
    return area.IsRectEmpty() ? GetMonitorRects().front() : area;
}

void CWnd::SetMenuBar(const CMenu* pMenu)
{
    m_pMenuBar = pMenu ? std::make_unique<CMenu>(*pMenu) : nullptr;
    DrawMenuBar();
}

void CWnd::DrawMenuBar()
{
    // Full screen takes the bar off the window but keeps m_pMenuBar, so leaving it brings the bar
    // back.
    if (m_pBackend && m_topLevel)
        m_pBackend->SetMenuBar(m_fullScreen ? nullptr : m_pMenuBar.get());
}

void CWnd::SetOpacity(int alpha)
{
    m_opacity = std::clamp(alpha, 0, 255);
    if (m_pBackend && m_topLevel)
        m_pBackend->SetOpacity(m_opacity);
}

void CWnd::SetIconPictures(std::vector<std::shared_ptr<const gfx::Bitmap>> pictures)
{
    m_iconPictures = std::move(pictures);
    if (m_pBackend && m_topLevel)
        m_pBackend->SetIconPictures(m_iconPictures);
}

void CWnd::SetFullScreen(bool on, const CRect& screenRect)
{
    if (!m_pBackend || !m_topLevel)
        return;
    // DrawMenuBar reads this flag, so it is set first; the move comes last, and on leaving full
    // screen screenRect is the place to return to.
    m_fullScreen = on;
    m_pBackend->SetFullScreen(on);
    DrawMenuBar();
    MoveWindow(screenRect);
}

void CWnd::SetFixedSize(bool fixed)
{
    if (m_pBackend && m_topLevel)
        m_pBackend->SetFixedSize(fixed);
}

bool CWnd::SaveScreenPicture(const char* pngPath) const
{
    if (!m_pBackend)
        return false;
    std::unique_ptr<gfx::Bitmap> pShown = m_pBackend->CaptureDisplay();
    const gfx::Bitmap* pPicture = pShown ? pShown.get() : m_screen.get();
    return pPicture && pPicture->Save(pngPath, "image/png") == gfx::Ok;
}

void CWnd::ScreenChanged(const CRect& rect)
{
    if (m_pBackend && !rect.IsRectEmpty())
        m_pBackend->ShowScreen(rect);
}

CClientGraphics::CClientGraphics(CWnd* pWnd) : m_pWnd(pWnd)
{
    if (pWnd && pWnd->IsCreated() && pWnd->EnsureScreen())
        m_pGraphics = std::make_unique<gfx::Graphics>(pWnd->m_screen.get());
}

CClientGraphics::~CClientGraphics()
{
    if (!m_pGraphics)
        return;
    // The Graphics ends before the picture is handed over for display. What was drawn is not
    // tracked, so the whole client area is shown.
    m_pGraphics.reset();
    m_pWnd->ScreenChanged(m_pWnd->GetClientRect());
}

CPaintGraphics::CPaintGraphics(CWnd* pWnd) : m_pWnd(pWnd)
{
    if (!pWnd)
        return;
    m_rect = pWnd->m_updateRect;
    const bool erase = pWnd->m_eraseRequested;
    // Taking the area here is what marks the paint as done; a second helper in the same OnPaint
    // finds it empty and holds no Graphics.
    pWnd->m_updateRect = CRect();
    pWnd->m_eraseRequested = false;
    if (m_rect.IsRectEmpty() || !pWnd->IsCreated() || !pWnd->EnsureScreen())
        return;
    m_pGraphics = std::make_unique<gfx::Graphics>(pWnd->m_screen.get());
    m_pGraphics->SetClip(gfx::Rect(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height()));
    // The clip is set first so that erasing is held to the invalid area. The handler's answer is
    // not used.
    if (erase)
        pWnd->OnEraseBkgnd(*m_pGraphics);
}

CPaintGraphics::~CPaintGraphics()
{
    if (!m_pGraphics)
        return;
    m_pGraphics.reset();
    m_pWnd->ScreenChanged(m_rect);
}

// ---- Focus, capture, pointer

void CWnd::SetFocus()
{
    if (!m_pBackend)
        return;
    m_pBackend->TakeFocus();
    DeliverFocus(true);
}

CWnd* CWnd::GetFocus()
{
    return s_focus;
}

void CWnd::DeliverFocus(bool in)
{
    if (in)
    {
        if (s_focus == this || !m_pBackend)
            return;
        CWnd* pOld = s_focus;
        s_focus = this;
        if (pOld)
            pOld->OnKillFocus(this);
        // The old window's handler may have moved the focus on already.
        if (s_focus == this)
            OnSetFocus(pOld);
        return;
    }
    // A late report for a window that has lost the focus already must not clear the new holder.
    if (s_focus != this)
        return;
    s_focus = nullptr;
    OnKillFocus(nullptr);
}

void CWnd::SetCapture()
{
    if (!m_pBackend || s_capture == this)
        return;
    CWnd* pOld = s_capture;
    // Stored before the old window is told, so GetCapture inside its OnCaptureChanged already
    // names the new holder.
    s_capture = this;
    if (pOld)
    {
        pOld->m_pBackend->Grab(false);
        pOld->OnCaptureChanged(this);
    }
    m_pBackend->Grab(true);
}

void CWnd::ReleaseCapture()
{
    CWnd* pOld = s_capture;
    if (!pOld)
        return;
    // Cleared first, so the handler below may take the capture again.
    s_capture = nullptr;
    pOld->m_pBackend->Grab(false);
    pOld->OnCaptureChanged(nullptr);
}

CWnd* CWnd::GetCapture()
{
    return s_capture;
}

void CWnd::TrackMouseLeave()
{
    if (m_pBackend)
        m_trackLeave = true;
}

void CWnd::SetCursor(CursorShape shape)
{
    m_cursor = shape;
    m_cursorPicture = 0;
    if (m_pBackend)
        m_pBackend->SetCursor(shape);
}

void CWnd::SetCursorPicture(int key, const gfx::Bitmap& picture, CPoint hotSpot)
{
    m_cursor = CursorShape::Arrow;
    m_cursorPicture = key;
    if (m_pBackend)
        m_pBackend->SetCursorPicture(picture, hotSpot);
}

// ---- Timers

TimerId CWnd::SetTimer(TimerId id, unsigned periodMs)
{
    if (!m_pBackend || id == 0)
        return 0;
    return ::SetTimer(this, id, periodMs, [this](TimerId timer) { OnTimer(timer); });
}

bool CWnd::KillTimer(TimerId id)
{
    return ::KillTimer(this, id);
}

// ---- Messages

intptr_t CWnd::SendNotify(CWnd* pTarget, uintptr_t wParam, CNotifyRecord& record)
{
    return pTarget ? pTarget->OnNotify(wParam, record) : 0;
}

bool CWnd::SendCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    return OnCommand(id, code, pFrom);
}

void CWnd::SetScrollPos(int bar, int pos, bool /*redraw*/)
{
    if (bar == SB_HORZ || bar == SB_VERT)
        m_scrollPos[bar] = pos;
}

int CWnd::GetScrollPos(int bar) const
{
    return bar == SB_HORZ || bar == SB_VERT ? m_scrollPos[bar] : 0;
}

// ---- Input from the back ends

CWnd* CWnd::GetModalWindow()
{
    return s_modal;
}

// Takes a top-level window, or null to end the modal state: BlockedByModal compares with
// GetTopLevel, which a child would never equal.
void CWnd::SetModalWindow(CWnd* pWnd)
{
    s_modal = pWnd;
}

namespace
{
// Input meant for pWnd is dropped while a modal run holds another top level.
bool BlockedByModal(CWnd* pWnd)
{
    return s_modal && pWnd && pWnd->GetTopLevel() != s_modal;
}
}

void CWnd::DeliverButton(int button, ButtonAction action, CPoint screen)
{
    // The key state is kept up to date even when a modal run drops the message, and it is set
    // before DispatchMouse reads the flags.
    SetKeyDown(ButtonKey(button), action != ButtonAction::Up);
    DispatchMouse(ButtonMessage(button, action), screen);
}

void CWnd::DeliverMove(CPoint screen)
{
    DispatchMouse(kMouseMove, screen);
}

void CWnd::DispatchMouse(unsigned message, CPoint screen)
{
    // Capture redirects before the modal test, so the window that holds it is the one tested.
    CWnd* pTarget = s_capture ? s_capture : this;
    if (!pTarget->IsCreated() || BlockedByModal(pTarget))
        return;
    const CPoint p = pTarget->ScreenToClient(screen);
    const unsigned flags = GetMouseKeyFlags();
    RunReportingExceptions([&] {
        switch (message)
        {
        case kLButtonDown: pTarget->OnLButtonDown(flags, p); break;
        case kLButtonUp: pTarget->OnLButtonUp(flags, p); break;
        case kLButtonDblClk: pTarget->OnLButtonDblClk(flags, p); break;
        case kMButtonDown: pTarget->OnMButtonDown(flags, p); break;
        case kMButtonUp: pTarget->OnMButtonUp(flags, p); break;
        case kRButtonDown: pTarget->OnRButtonDown(flags, p); break;
        case kRButtonUp: pTarget->OnRButtonUp(flags, p); break;
        case kRButtonDblClk: pTarget->OnRButtonDblClk(flags, p); break;
        default: pTarget->OnMouseMove(flags, p); break;
        }
    });
}

void CWnd::DeliverWheel(short delta, CPoint screen)
{
    if (!IsCreated() || BlockedByModal(this))
        return;
    const unsigned flags = GetMouseKeyFlags();
    // The wheel ignores the capture, and its point stays in screen coordinates, unlike those of
    // the button and move handlers.
    RunReportingExceptions([&] { OnMouseWheel(flags, delta, screen); });
}

void CWnd::DeliverLeave()
{
    if (!m_trackLeave)
        return;
    // Cleared first, so OnMouseLeave may ask for the next leave by TrackMouseLeave.
    m_trackLeave = false;
    RunReportingExceptions([this] { OnMouseLeave(); });
}

void CWnd::DeliverKey(unsigned vk, bool down, bool repeat)
{
    SetKeyDown(vk, down);
    CWnd* pTarget = s_focus ? s_focus : this;
    if (BlockedByModal(pTarget))
        return;
    // Bit 14 of the flags: the key was down before this message.
    const unsigned flags = repeat ? 0x4000u : 0u;
    RunReportingExceptions([&] {
        // The top level's accelerators come before the focus window.
        CWnd* pTop = pTarget->GetTopLevel();
        // An accelerator swallows the press but not the release, so OnKeyUp can come without an
        // OnKeyDown.
        if (down && pTop && !pTarget->WantsAllKeys() && pTop->TranslateAccelerator(vk))
            return;
        // A release adds 0xC000: bit 15 for the key going up, bit 14 for having been down.
        if (down)
            pTarget->OnKeyDown(vk, 1, flags);
        else
            pTarget->OnKeyUp(vk, 1, flags | 0xC000u);
    });
}

void CWnd::DeliverChar(unsigned ch)
{
    CWnd* pTarget = s_focus ? s_focus : this;
    if (BlockedByModal(pTarget))
        return;
    RunReportingExceptions([&] { pTarget->OnChar(ch, 1, 0); });
}

void CWnd::DeliverSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // The picture is resized before OnSize and the paint is asked for after it, so the handler can
    // draw at the new size and the paint shows its new layout.
    EnsureScreen();
    RunReportingExceptions([&] { OnSize(m_width, m_height); });
    Invalidate(true);
}
