// CSchematicWnd: life cycle, the document link, the small services other
// code calls, focus and the active window, commands. Painting is in
// SchematicWndPaint.cpp, the mouse in SchematicWndMouse.cpp, zoom, scrolling
// and timers in SchematicWndZoom.cpp.
#include "window/SchematicWnd.h"

#include "audio/AsioDriverHost.h"
#include "audio/DXLMain.h"
#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "platform/graphics/Image.h"
#include "platform/window/Menu.h"
#include "platform/window/StatusBar.h"
#include "settings/ProcessFlags.h"
#include "texteditor/EditChangeNotify.h"
#include "window/ToolboxPanel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
// The window that last took the focus; its engine has the audio output.
CSchematicWnd* s_activeWnd = nullptr;
// The pure editor's memory of the window the focus came from.
CWnd* s_lastFocusSource = nullptr;

constexpr unsigned kToolTipInitialMs = 1000;
constexpr unsigned kToolTipDisplayMs = 60000;
constexpr int kCpuPane = 3;
constexpr float kCpuLimit = 100.0f;
// Module flag bits that lock a module against editing.
constexpr uint8_t kLockBits = 0x18;
// WM_NOTIFY id of an in-place editor that closed: the back buffer is
// repainted.
constexpr uintptr_t kEditorClosedNotifyId = 999;
}

CSchematicWnd::CSchematicWnd(SchematicModelMaker makeModel) : m_tooltip(this)
{
    // The other methods use m_pModel without testing it, so a window without a model must never
    // come into being.
    if (!makeModel)
        throw std::invalid_argument("CSchematicWnd needs the maker of its editing model");
    // While the maker runs, m_pModel is still empty: it may keep the window pointer, but must not
    // call back into methods that use the model.
    m_pModel = makeModel(this);
    m_tooltip.SetDelays(kToolTipInitialMs, kToolTipDisplayMs);
}

CSchematicWnd::~CSchematicWnd()
{
    if (!m_pModel->IsApplicationMode())
    {
        // The undo stack empties as the window goes (under the global audio
        // lock: undone removals free their components), before the model.
        m_edits.reset();
        if (m_toolbox)
            m_toolbox->SetSchematicWnd(nullptr);
        StopTimer(kTimerRedraw);
    }
    // In application mode too: a deleted window must not stay the active
    // one, nor the engine's window.
    if (s_activeWnd == this)
        s_activeWnd = nullptr;
    if (s_lastFocusSource == this)
        s_lastFocusSource = nullptr;
    // The synth is released only if it still names this window; another window may have attached
    // to it since, and its link must survive.
    if (CSynth* pSynth = GetSynth(); pSynth && pSynth->GetSchematicWnd() == this)
    {
        // No release can reach a drag through a closed window.
        EndComponentCapture(m_mousePos);
        pSynth->SetSchematicWnd(nullptr);
    }
    *m_alive = false;
    DestroyWindow();
}

// ---- Life cycle

bool CSchematicWnd::Create(CWnd* pParent, int controlId, const CRect& rect)
{
    return CreateChild(pParent, controlId, rect, true);
}

// Moves the window from its present document to pSynth; null only detaches. The capture and hover
// references belong to the old document's components, so they are dropped before the model changes
// over. The new synth learns of the window last, when the model already has its document.
void CSchematicWnd::AttachDocument(CSynth* pSynth)
{
    CSynth* pOld = GetSynth();
    if (pOld && pOld->GetSchematicWnd() == this)
    {
        // The old document's drags end while its view still delivers.
        EndComponentCapture(m_mousePos);
        pOld->SetSchematicWnd(nullptr);
    }
    m_mouseCaptured = false;
    m_captureRef.Clear();
    m_mouseOver = false;
    m_mouseOverRef.Clear();
    m_pModel->SetDocument(pSynth);
    if (pSynth)
        pSynth->SetSchematicWnd(this);
}

int CSchematicWnd::OnCreate()
{
    m_tooltip.Create();
    // A nonzero timer field means the timer is already running, so it is not started twice.
    if (!IsApplicationMode() && GetHXHostFlag() == 0 && m_cpuTimer == 0)
        StartTimer(kTimerCpuLoad, kCpuLoadMs);
    if (m_clockTimer == 0)
        StartTimer(kTimerClock, kClockMs);
    StartTimer(kTimerRedraw, kRedrawMs);
    return 0;
}

void CSchematicWnd::OnDestroy()
{
    m_tooltip.DestroyWindow();
    // The zeros matter if the window is created or focused again: OnCreate and OnSetFocus start
    // the CPU and clock timers only when these fields are zero.
    m_cpuTimer = 0;
    m_clockTimer = 0;
    m_redrawTimer = 0;
    m_editTimer = 0;
}

void CSchematicWnd::OnSize(int width, int height)
{
    m_backBuffer.Resize(width, height);
    // In application mode the content cache is given no area; only the back buffer follows the
    // window's size.
    if (m_pModel->IsApplicationMode())
        m_contentCache.Resize(0, 0);
    else
        m_contentCache.Resize(width, height);
    CSynth* pSynth = GetSynth();
    // Having no document counts as not running, so the navigator is updated then too.
    if (!(pSynth && pSynth->GetRunFlag()))
        m_pModel->UpdateNavigator(false);
}

CSchematicWnd* CSchematicWnd::GetActiveWnd()
{
    return s_activeWnd;
}

// ---- Services

void CSchematicWnd::CreateControlWindows()
{
    if (GetSynth())
        m_pModel->CreateControlWindows(this);
}

// Arms a callback for the next command: OnCommand hands it that command's index and forgets it.
// Panning and any component capture end here, since the menu takes over the mouse.
void CSchematicWnd::SetMenuCallback(MenuCallback callback, void* context)
{
    m_menuCallback = callback;
    m_menuContext = context;
    m_panning = false;
    m_mouseCaptured = false;
    m_captureRef.Clear();
    // Capture held by another window is left alone.
    if (GetCapture() == this)
        ReleaseCapture();
}

// Turns a rectangle from the module's panel, in grid units, into client pixels, in place. All four
// pointers are both input and output and must not be null; on false they are unchanged. Only a
// module directly inside the shown one, with its panel showing, has a place in this view.
bool CSchematicWnd::PanelToClient(CInstCustom* pModule, float* pX, float* pY, float* pW, float* pH)
{
    CSynth* pSynth = GetSynth();
    if (!pModule || !pSynth || !pModule->GetShownPanel() || pModule->GetParent() != pSynth->GetCurrentModule())
        return false;
    // The panel is drawn at the module's place plus its panel offset
    // (CInstCustom::DrawShownPanel), in view pixels of the current zoom.
    const float z = m_pModel->GetZoom();
    // With the module at 10, a panel offset of 2, *pX = 3 and zoom 8, x is 15 * 8 = 120 view
    // pixels; a scroll origin of 20 then makes it 100 in the client area.
    const float x = (pModule->GetX() + pModule->GetPanelOffsetX() + *pX) * z;
    const float y = (pModule->GetY() + pModule->GetPanelOffsetY() + *pY) * z;
    const gfx::RectF c = m_pModel->ViewRectToClient(x, y, *pW * z, *pH * z);
    *pX = c.X;
    *pY = c.Y;
    *pW = c.Width;
    *pH = c.Height;
    return true;
}

// A forced paint goes ahead even during a gesture; otherwise a running gesture holds painting
// back.
bool CSchematicWnd::IsPaintAllowed() const
{
    if (m_forcePaint)
        return true;
    return !IsGestureRunning();
}

void CSchematicWnd::ShowPopupMenu(const CMenu* pMenu, int subMenu, int x, int y)
{
    const CMenu* pShown = pMenu ? pMenu->GetSubMenu(subMenu) : nullptr;
    if (!pShown)
        return;
    // Both are set before the menu opens, because OnCommand needs them when the choice arrives:
    // the flag to accept it as a toolbox command, the position to say where the item goes.
    m_menuPending = true;
    m_mousePos = CPoint(x, y);
    pShown->TrackPopupMenu(ClientToScreen(CPoint(x, y)), this);
}

void CSchematicWnd::RedrawToolbox()
{
    if (m_toolbox)
        m_toolbox->RedrawNow();
}

void CSchematicWnd::SetToolboxPanel(CToolboxPanel* pPanel)
{
    if (pPanel == m_toolbox)
        return;
    m_toolbox = pPanel;
    if (pPanel)
        pPanel->SetSchematicWnd(this);
}

CRect CSchematicWnd::GetSelectionClientRect(bool withItemLinks)
{
    // The whole of the selection's feedback: its action bar, connector
    // tabs and wireless circle too.
    const gfx::RectF v = m_pModel->GetSelectionBounds(withItemLinks);
    return ToClientRect(v);
}

void CSchematicWnd::ForgetRememberedItems()
{
    m_mouseOver = false;
    m_mouseOverRef.Clear();
    m_labelTarget.Clear();
}

void CSchematicWnd::RepaintAfterCommand()
{
    // Both buffers are invalidated before the redraw, or it could show the picture from before the
    // command.
    m_backBuffer.Reset();
    m_contentCache.Reset();
    RedrawAllNow();
    m_pModel->UpdateNavigator(true);
}

void CSchematicWnd::BeginSyncPainter(const CInstRef& source)
{
    if (!source.IsModule() || !CanEdit())
        return;
    // The mode is switched on before the status call, which replaces any text with the painter's
    // hint while the mode lasts; the empty string passed there is never shown.
    m_syncPainter = true;
    m_syncSource = source;
    SetStatusText(CString());
}

void CSchematicWnd::EndSyncPainter()
{
    m_syncPainter = false;
    m_syncSource.Clear();
}

void CSchematicWnd::ClearSelectionAndWireless()
{
    m_pModel->ClearSelection(true);
    if (m_pModel->HasWirelessHighlight())
    {
        // The navigator is refreshed only if a highlight was really removed.
        m_pModel->ClearWirelessHighlight();
        m_pModel->UpdateNavigator(true);
    }
    RefreshStatusText();
}

// Editing needs the window's own switch and a shown module with neither lock bit set. With no
// module shown, only the switch counts. CanNavigate applies the same lock with its own switch.
bool CSchematicWnd::CanEdit() const
{
    const CInstRef shown = m_pModel->GetCurrentModule();
    const auto* pModule = static_cast<const CInstCustom*>(shown.Get());
    return m_allowEdit && !(pModule && (pModule->GetFlags() & kLockBits));
}

bool CSchematicWnd::CanNavigate() const
{
    const CInstRef shown = m_pModel->GetCurrentModule();
    const auto* pModule = static_cast<const CInstCustom*>(shown.Get());
    return m_allowNavigate && !(pModule && (pModule->GetFlags() & kLockBits));
}

void CSchematicWnd::SetStatusText(const CString& text)
{
    if (!m_statusBar)
        return;
    CString shown = text;
    if (m_syncPainter)
        shown = "Synchronise Painter On: press Escape to exit";
    else if (shown.IsEmpty())
        shown = "Ready";
    m_statusBar->SetPaneText(0, shown);
}

void CSchematicWnd::ShowCpuLoad(float percent)
{
    if (!m_statusBar)
        return;
    CString text;
    // A negative value blanks the pane, and a reading above the limit is capped: 137.5 is shown as
    // 100.0%.
    if (percent >= 0)
        text.Format("CPU = %.1f%%", static_cast<double>(std::min(percent, kCpuLimit)));
    m_statusBar->SetPaneText(kCpuPane, text);
}

void CSchematicWnd::NotifyOwner(int32_t code)
{
    CNotifyRecord record(code);
    // The owner is preferred; the parent receives the notification only when there is no owner.
    SendNotify(GetOwner() ? GetOwner() : GetParent(), 1, record);
}

// Moves a client point to the nearest grid crossing. Grid lines are counted from the board's
// origin, so the scroll origin is added before rounding and taken off again after.
CPoint CSchematicWnd::SnapPointToGrid(CPoint point) const
{
    const float z = m_pModel->GetZoom();
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    const float limitX = kGridExtent * z - o.X;
    const float limitY = kGridExtent * z - o.Y;
    const auto snap = [z](float client, float origin, float limit) {
        // With zoom 8 and origin 20, client 50 is 70 on the board, 8.75 units; that rounds to 9,
        // or 72, and gives client 52.
        float p = std::round((client + origin) / z) * z - origin;
        // A crossing left of or above the client area is pulled back to 0, which need not lie on a
        // grid line. The limit is the board's far edge and is applied last, so it wins if the two
        // conflict.
        p = std::max(p, 0.0f);
        return static_cast<int>(std::min(p, limit));
    };
    return CPoint(snap(static_cast<float>(point.x), o.X, limitX), snap(static_cast<float>(point.y), o.Y, limitY));
}

// Call this once the model has the new zoom but still the old scroll origin. It then moves the
// origin so that one fixed point, the selection's centre or else the middle of the window, stays
// where it was on screen.
void CSchematicWnd::RecentreAfterZoom(float oldZoom)
{
    const float z = m_pModel->GetZoom();
    const CRect client = GetClientRect();
    gfx::PointF centre(client.Width() / 2.0f, client.Height() / 2.0f);
    if (!m_pModel->GetSelection().empty() && oldZoom > 0)
    {
        // The selection's bounds at the old zoom, in client pixels.
        const gfx::RectF now = m_pModel->GetSelectionRect(true, false, false);
        const gfx::PointF o = m_pModel->GetScrollOrigin();
        // The selection is measured at the new zoom, so it is scaled back first: a centre at 640
        // for zoom 16 was at 320 for zoom 8, and with origin 100 it stood at client 220.
        const float k = oldZoom / z;
        centre = gfx::PointF((now.X + now.Width / 2) * k - o.X, (now.Y + now.Height / 2) * k - o.Y);
    }
    if (oldZoom > 0)
    {
        const gfx::PointF o = m_pModel->GetScrollOrigin();
        const float k = z / oldZoom;
        const float limit = z * (kGridExtent - kScrollMargin);
        // From zoom 8 to 16 with origin 100 and centre 200, the new origin is 300 * 2 - 200 = 400,
        // so the same board point lands on 200 again. Near the board's edges the clamp takes
        // precedence and the point shifts.
        m_pModel->SetScrollOrigin(std::clamp((o.X + centre.X) * k - centre.X, 0.0f, limit),
                                   std::clamp((o.Y + centre.Y) * k - centre.Y, 0.0f, limit));
    }
    RedrawAllNow();
}

CPoint CSchematicWnd::ClientToFrame(CPoint point) const
{
    const CWnd* pTop = this;
    while (pTop->GetParent())
        pTop = pTop->GetParent();
    // Taking the difference of two screen positions gives the point relative to the client origin
    // of the topmost window, however many parents lie between.
    return ClientToScreen(point) - pTop->ClientToScreen(CPoint(0, 0));
}

void CSchematicWnd::ReplaceSelection(const std::vector<CInstRef>& items)
{
    m_pModel->ClearSelection(false);
    for (const CInstRef& item : items)
        m_pModel->SetItemSelected(item, true);
    RefreshStatusText();
}

void CSchematicWnd::MoveSelectionBy(int dx, int dy)
{
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    if (selection.empty())
        return;
    const float z = m_pModel->GetZoom();
    // dx and dy are grid units, while OffsetItems takes pixels: one step at zoom 8 is 8 pixels.
    // The items move directly, without the edit that PerformOffsetSelected would make.
    m_pModel->OffsetItems(selection, dx * z, dy * z);
    m_pModel->UpdateNavigator(false);
}

// Answers the index of the encoder whose type matches exactly, including case. If there is none,
// or mimeType is null, it answers -1 and leaves *pEncoder as it was.
int CSchematicWnd::FindImageEncoder(const char* mimeType, std::string* pEncoder)
{
    const std::vector<std::string> encoders = gfx::GetImageEncoderMimeTypes();
    for (size_t i = 0; i < encoders.size(); i++)
    {
        if (mimeType && encoders[i] == mimeType)
        {
            if (pEncoder)
                *pEncoder = encoders[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- Focus

void CSchematicWnd::OnSetFocus(CWnd* pOldWnd)
{
    CSynth* pSynth = GetSynth();
    // Before the view attaches an engine there is nothing to activate.
    if (!pSynth)
        return;
    const bool engineApp = pSynth->GetRunFlag();
    // The global flag of the process, not the member of the same name; the model's own mode is
    // asked separately below.
    const bool appFlag = ::IsApplicationMode();
    const bool standAlone = IsStandAlone();
    const bool hxHost = GetHXHostFlag() != 0;

    if (!engineApp && !m_prevFocusWnd && !standAlone && (hxHost || appFlag))
        m_prevFocusWnd = pOldWnd;
    // The focus is passed straight back to the remembered window, and the back buffer is marked
    // stale. The function still carries on, so this window can become the active one without
    // keeping the focus.
    if (m_prevFocusWnd && (engineApp || (m_pModel->IsApplicationMode() && !standAlone)))
    {
        m_backBufferStale = true;
        m_prevFocusWnd->SetFocus();
    }

    {
        // The change of active window, with the CPU timer stopping in the old one and starting
        // here, is made as one step under the audio lock.
        CGlobalAudioLock audioLock;
        if (s_activeWnd != this)
        {
            if (!appFlag && !hxHost)
            {
                if (s_activeWnd)
                    s_activeWnd->StopTimer(kTimerCpuLoad);
                if (m_cpuTimer == 0)
                    StartTimer(kTimerCpuLoad, kCpuLoadMs);
            }
            if (m_clockTimer == 0)
                StartTimer(kTimerClock, kClockMs);
            s_activeWnd = this;
        }
    }

    if (!appFlag && !standAlone && !hxHost)
    {
        // Focus arriving from the same window as last time ends here, so the audio drivers are not
        // handed over again.
        if (pOldWnd == s_lastFocusSource)
            return;
        s_lastFocusSource = pOldWnd;
    }
    else
    {
        // When the block above has just stored pOldWnd as m_prevFocusWnd, the two are equal and
        // the handler returns here, before the drivers are touched.
        if (pOldWnd == m_prevFocusWnd && !standAlone)
            return;
        if (!engineApp)
            m_prevFocusWnd = pOldWnd;
    }

    // Focus that moves while components are deleted (a window closing its
    // undo records) does not hand the drivers over.
    if (!hxHost && !pSynth->IsDeletingComponent())
    {
        CDXLMain::Instance().SetActiveSynth(pSynth);
        CAsioDriverHost::Instance().SetActiveSynth(pSynth);
    }
    // Reopening the MIDI devices for this engine comes with the MIDI work.
    RedrawToolbox();
}

// ---- Commands

bool CSchematicWnd::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    if (code == kEditChangeCode && static_cast<int>(id) >= kFirstEditControl &&
        static_cast<int>(id) <= kLastEditControl)
    {
        // The in-schematic edit controls report their changes to the editor
        // once those controls exist.
        return true;
    }
    // An armed callback takes the next command whatever its id, ahead of the toolbox and the
    // editor. It needs a non-null context as well.
    if (m_menuCallback && m_menuContext)
    {
        MenuCallback callback = m_menuCallback;
        void* context = m_menuContext;
        // The fields are cleared before the call, so the callback runs once and may itself arm
        // another without having it wiped afterwards.
        m_menuCallback = nullptr;
        m_menuContext = nullptr;
        // Both ids are cast to int first; an id below the base then gives a negative index instead
        // of wrapping round as unsigned.
        callback(context, static_cast<int>(id) - static_cast<int>(kFirstPopupCommand));
        return true;
    }
    if (id >= kFirstPopupCommand && m_menuPending)
    {
        // One menu yields one toolbox command. The command counts as handled even if it falls in
        // neither range or there is no toolbox.
        m_menuPending = false;
        if (m_toolbox && id <= kLastRecentCommand)
            m_toolbox->UseRecentItem(static_cast<int>(id - kFirstPopupCommand), m_mousePos);
        else if (m_toolbox && id >= kFirstMarkedCommand && id <= kLastMarkedCommand)
            m_toolbox->UseMarkedItem(static_cast<int>(id - kFirstMarkedCommand), m_mousePos);
        return true;
    }
    // What remains goes to the editor's commands first, and to the base window only if they
    // decline it.
    if (RunEditorCommand(id))
        return true;
    return CWnd::OnCommand(id, code, pFrom);
}

intptr_t CSchematicWnd::OnNotify(uintptr_t wParam, CNotifyRecord& record)
{
    if (wParam == kTextNotifyId)
    {
        // A code edit ended: the Text component sends what it held before
        // and after.
        if (auto* pEdit = dynamic_cast<EditChangeNotify*>(&record))
            CommitCodeEdit(pEdit->sender, pEdit->oldText, pEdit->newText);
        // The notification counts as handled even when the record is of another type and nothing
        // was committed.
        return 1;
    }
    if (wParam == kEditorClosedNotifyId)
    {
        RepaintBackBuffer();
        return 1;
    }
    return CWnd::OnNotify(wParam, record);
}
