// CWnd: one window of the window layer, on GTK 3 or headless. The shared
// logic is here (tree, focus, capture, input routing, invalid areas and the
// screen surface, timers, commands and notifications); each back end
// (WindowGtk.cpp, WindowHeadless.cpp) shows the window and feeds it input.
#pragma once
#include "platform/base/String.h"
#include "platform/graphics/Types.h"
#include "platform/thread/Timers.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gfx
{
class Bitmap;
class Graphics;
}

class CMenu;
class CWndBackend;

// The monitors, the primary one first, in screen pixels (the GTK display's
// when the user interface runs with one, else the headless screen's).
std::vector<CRect> GetMonitorRects();
// The primary monitor's work area: its rectangle less the desktop's panels
// and docks (the whole first monitor headless, or when the display tells
// no work area).
CRect GetWorkArea();

// Which back end shows a top-level window (children take their parent's).
// Automatic: GTK when the user interface runs with a display, else headless.
enum class WindowBackend
{
    Automatic,
    Gtk,
    Headless,
};

// A WM_NOTIFY record: the first 32-bit word is the command code. Records
// that carry more derive from this one; receivers cast by the code they
// know.
struct CNotifyRecord
{
    int32_t code = 0;
    CNotifyRecord() = default;
    explicit CNotifyRecord(int32_t c) : code(c) {}
    virtual ~CNotifyRecord() = default;
};

// Every window is made and used on the main thread only. A CWnd object is
// owned by whoever made it (often as a member); destroying a window destroys
// its children's windows first (their objects stay, uncreated).
class CWnd
{
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

// ---- Creation
    // A top-level window whose client area is width x height pixels at the
    // screen point (x, y). False when the back end cannot run here or
    // OnCreate answers -1 (nothing is left then).
    bool CreateTopLevel(const CString& title, const CRect& clientRect, WindowBackend backend = WindowBackend::Automatic);
    // A window without frame above the others (tool tips, drag images) at
    // screen rect, on pOwner's back end; it never takes the focus.
    bool CreatePopup(CWnd* pOwner, const CRect& screenRect);
    // A child of pParent at rect (the parent's client pixels), with its
    // control id, on the parent's back end.
    bool CreateChild(CWnd* pParent, int controlId, const CRect& rect, bool visible = true);
    // OnDestroy of the children, then of this window; kills its timers,
    // releases capture and focus it holds.
    void DestroyWindow();
    bool IsCreated() const { return m_pBackend != nullptr; }
    bool IsHeadless() const;
    bool IsTopLevel() const { return m_topLevel; }
    void SetWindowText(const CString& text);

// ---- Tree
    CWnd* GetParent() const { return m_pParent; }
    // The owner when one was set, else null (the system's GetOwner).
    CWnd* GetOwner() const { return m_pOwner; }
    void SetOwner(CWnd* pOwner) { m_pOwner = pOwner; }
    int GetDlgCtrlID() const { return m_controlId; }
    // The direct child with the control id, or null.
    CWnd* GetDlgItem(int controlId) const;
    const std::vector<CWnd*>& GetChildren() const { return m_children; }
    // The top-level window this one lies in (itself for a top level).
    CWnd* GetTopLevel();

// ---- Geometry
    // (0, 0, client width, client height).
    CRect GetClientRect() const { return CRect(0, 0, m_width, m_height); }
    // The window's place: in its parent's client pixels for a child, on the
    // screen for a top level.
    CRect GetPlacement() const { return CRect(m_x, m_y, m_x + m_width, m_y + m_height); }
    // Moves and sizes the window; OnSize follows when the size changed.
    void MoveWindow(const CRect& rect);
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    CPoint ClientToScreen(CPoint p) const;
    CPoint ScreenToClient(CPoint p) const;
    // The pointer's screen point.
    static CPoint GetCursorPos();

// ---- Painting. Each window keeps a screen surface of its client size: a
// client graphics draws into it and the back end shows it (GTK) or keeps it
// (headless). OnPaint runs from the loop after an invalidation, or at once
// through UpdateWindow.
    void Invalidate(bool erase = true);
    void InvalidateRect(const CRect& rect, bool erase = true);
    // OnPaint now when part of the client area is invalid.
    void UpdateWindow();
    // The invalid part of the client area (empty when none).
    CRect GetUpdateRect() const { return m_updateRect; }
    // Null before the first paint or when the surface could not be made.
    const gfx::Bitmap* GetScreenSurface() const { return m_screen.get(); }
    // False for a headless window while headless pictures are not kept
    // (SetHeadlessPicturesKept): nothing it paints is ever seen, so it has
    // no screen surface and its painting may be left out.
    bool KeepsPicture() const;
    // What the display shows of the client area (GTK), else the screen
    // surface, written as a PNG file; false when there is nothing to write
    // or the file cannot be written.
    bool SaveScreenPicture(const char* pngPath) const;
    // Filled behind the client area by the default OnEraseBkgnd.
    void SetBackgroundColour(gfx::ARGB colour) { m_background = colour; }

// ---- Top-level frame services (the application's main window)
    // A copy of the menu becomes the menu bar above the client area (null
    // removes it); chosen items reach OnCommand. The client area keeps its
    // size: the window grows by the bar.
    void SetMenuBar(const CMenu* pMenu);
    // The bar's menu, for changes that DrawMenuBar then shows; null when
    // there is none.
    CMenu* GetMenuBar() const { return m_pMenuBar.get(); }
    void DrawMenuBar();
    // 0 transparent .. 255 opaque (the system's layered window).
    void SetOpacity(int alpha);
    int GetOpacity() const { return m_opacity; }
    // Top levels: the pictures the desktop shows as the window's icon (it
    // picks the size it needs); none: the desktop's default icon.
    void SetIconPictures(std::vector<std::shared_ptr<const gfx::Bitmap>> pictures);
    const std::vector<std::shared_ptr<const gfx::Bitmap>>& GetIconPictures() const { return m_iconPictures; }
    // On: without caption, border and menu bar, the client area covering
    // screenRect; off: framed again, the client area at screenRect.
    void SetFullScreen(bool on, const CRect& screenRect);
    bool IsFullScreen() const { return m_fullScreen; }
    // The user cannot resize the window (no sizing border).
    void SetFixedSize(bool fixed);

// ---- Focus, capture, pointer
    void SetFocus();
    static CWnd* GetFocus();
    bool HasFocus() const { return GetFocus() == this; }
    void SetCapture();
    static void ReleaseCapture();
    static CWnd* GetCapture();
    // The next time the pointer leaves the client area, OnMouseLeave runs
    // once.
    void TrackMouseLeave();
    bool IsTrackingMouseLeave() const { return m_trackLeave; }
    void SetCursor(CursorShape shape);
    CursorShape GetCursor() const { return m_cursor; }
    // A picture of the program's own as the pointer, its hot spot a point
    // of the picture; key names it (a cursor id), 0 while a system shape
    // shows.
    void SetCursorPicture(int key, const gfx::Bitmap& picture, CPoint hotSpot);
    int GetCursorPictureKey() const { return m_cursorPicture; }
    // The top level of the innermost modal run (CDialog::DoModal), or null.
    // While there is one, mouse and keys reach only the windows inside it;
    // the dialog sets it and puts the one before it back.
    static CWnd* GetModalWindow();
    static void SetModalWindow(CWnd* pWnd);

// ---- Timers: window timers named by id, OnTimer on the main thread.
    TimerId SetTimer(TimerId id, unsigned periodMs);
    bool KillTimer(TimerId id);

// ---- Messages between windows
    // Calls the target's OnNotify (the system's WM_NOTIFY); 0 without one.
    static intptr_t SendNotify(CWnd* pTarget, uintptr_t wParam, CNotifyRecord& record);
    // Calls OnCommand (the system's WM_COMMAND).
    bool SendCommand(unsigned id, unsigned code = 0, CWnd* pFrom = nullptr);
    // Kept per bar (SB_HORZ, SB_VERT); the layer draws no bar.
    void SetScrollPos(int bar, int pos, bool redraw = true);
    int GetScrollPos(int bar) const;

// ---- Message handlers. Defaults do nothing unless said.
    // After the window exists and before it shows; -1 ends the creation.
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    virtual void OnSize(int width, int height) {}
    // Top level only: the user asks to close; the default destroys.
    virtual void OnClose() { DestroyWindow(); }
    // The default paints nothing (the erase has filled the invalid part).
    virtual void OnPaint();
    // Fills the invalid part with the background colour; true when it erased.
    virtual bool OnEraseBkgnd(gfx::Graphics& graphics);
    virtual void OnSetFocus(CWnd* pOldWnd) {}
    virtual void OnKillFocus(CWnd* pNewWnd) {}
    // This window lost the mouse capture to pNewWnd (null: to nobody).
    virtual void OnCaptureChanged(CWnd* pNewWnd) {}
    // The answer is the message's result, which the layer does not use.
    virtual intptr_t OnMouseLeave() { return 0; }
    virtual void OnLButtonDown(unsigned flags, CPoint point) {}
    virtual void OnLButtonUp(unsigned flags, CPoint point) {}
    virtual void OnLButtonDblClk(unsigned flags, CPoint point) {}
    virtual void OnRButtonDown(unsigned flags, CPoint point) {}
    virtual void OnRButtonUp(unsigned flags, CPoint point) {}
    virtual void OnRButtonDblClk(unsigned flags, CPoint point) {}
    virtual void OnMButtonDown(unsigned flags, CPoint point) {}
    virtual void OnMButtonUp(unsigned flags, CPoint point) {}
    virtual void OnMouseMove(unsigned flags, CPoint point) {}
    // delta: 120 per notch, positive forward; the point is on the screen.
    virtual bool OnMouseWheel(unsigned flags, short delta, CPoint screenPoint) { return false; }
    virtual void OnHScroll(int code, int position) {}
    virtual void OnVScroll(int code, int position) {}
    // Top level: a key pressed anywhere in the window, before the focus
    // window sees it; true when it ran a command (the key goes no further).
    virtual bool TranslateAccelerator(unsigned vk) { return false; }
    // True for a focus window that takes every key itself (an edit child):
    // the top level's accelerators are then skipped.
    virtual bool WantsAllKeys() const { return false; }
    virtual void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) {}
    virtual void OnKeyUp(unsigned vk, unsigned repeat, unsigned flags) {}
    // A character typed, Windows-1252.
    virtual void OnChar(unsigned ch, unsigned repeat, unsigned flags) {}
    virtual void OnTimer(TimerId id) {}
    // True when handled.
    virtual bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) { return false; }
    virtual intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) { return 0; }

// ---- For the back ends (WindowBackend.h): input and display events.
    enum class ButtonAction
    {
        Down,
        Up,
        Double,
    };
    // button: 1 left, 2 middle, 3 right. Screen point; the mouse goes to the
    // capture window when there is one, else to this window.
    void DeliverButton(int button, ButtonAction action, CPoint screen);
    void DeliverMove(CPoint screen);
    void DeliverWheel(short delta, CPoint screen);
    void DeliverLeave();
    // Keys go to the focus window when there is one.
    void DeliverKey(unsigned vk, bool down, bool repeat);
    void DeliverChar(unsigned ch);
    // The system gave this window the keyboard focus, or took it away.
    void DeliverFocus(bool in);
    // The back end's client area has this size now.
    void DeliverSize(int width, int height);
    // Paints what is invalid (OnPaint) into the screen surface.
    void DeliverPaint();
    CWndBackend* GetBackend() const { return m_pBackend.get(); }

private:
    friend class CClientGraphics;
    friend class CPaintGraphics;

    bool CreateWith(std::unique_ptr<CWndBackend> pBackend, CWnd* pParent, const CString& title, const CRect& rect,
                    bool visible, bool popup);
    // The screen surface at the client size (made or remade); false when it
    // cannot be made.
    bool EnsureScreen();
    // The back end shows the changed part of the screen surface.
    void ScreenChanged(const CRect& rect);
    void SchedulePaint();
    void DispatchMouse(unsigned message, CPoint screen);
    void DetachFromTree();

    std::unique_ptr<CWndBackend> m_pBackend;
    CWnd* m_pParent = nullptr;
    CWnd* m_pOwner = nullptr;
    std::vector<CWnd*> m_children;      // not owned
    int m_controlId = 0;
    bool m_topLevel = false;
    bool m_visible = false;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    CRect m_updateRect;
    bool m_eraseRequested = false;
    bool m_paintScheduled = false;
    bool m_inPaint = false;
    std::unique_ptr<gfx::Bitmap> m_screen;
    gfx::ARGB m_background = 0xFFF0F0F0;
    bool m_trackLeave = false;
    CursorShape m_cursor = CursorShape::Arrow;
    int m_cursorPicture = 0;
    int m_scrollPos[2] = { 0, 0 };
    std::unique_ptr<CMenu> m_pMenuBar;
    int m_opacity = 255;
    std::vector<std::shared_ptr<const gfx::Bitmap>> m_iconPictures;
    bool m_fullScreen = false;
};

// A Graphics over the whole client area's screen surface (the system's
// client DC). Drawing shows when this object goes. Null graphics when the
// window has no surface (uncreated, or too large to make one).
// Whether headless windows keep a picture of what they paint (on until
// turned off: tests look at those pictures). A program without a display
// that nobody can look at turns it off, so that its windows paint nothing and
// it loads no drawing or font library for pictures nobody sees. Main thread.
void SetHeadlessPicturesKept(bool kept);

class CClientGraphics
{
public:
    explicit CClientGraphics(CWnd* pWnd);
    ~CClientGraphics();
    CClientGraphics(const CClientGraphics&) = delete;
    CClientGraphics& operator=(const CClientGraphics&) = delete;
    gfx::Graphics* Get() const { return m_pGraphics.get(); }

private:
    CWnd* m_pWnd;
    std::unique_ptr<gfx::Graphics> m_pGraphics;
};

// The paint step (the system's paint DC): takes the window's invalid part
// (the window is valid afterwards) and gives a Graphics clipped to it.
class CPaintGraphics
{
public:
    explicit CPaintGraphics(CWnd* pWnd);
    ~CPaintGraphics();
    CPaintGraphics(const CPaintGraphics&) = delete;
    CPaintGraphics& operator=(const CPaintGraphics&) = delete;
    gfx::Graphics* Get() const { return m_pGraphics.get(); }
    const CRect& GetPaintRect() const { return m_rect; }

private:
    CWnd* m_pWnd;
    CRect m_rect;
    std::unique_ptr<gfx::Graphics> m_pGraphics;
};
