// CSchematicWnd's mouse: the left button and moves (the front-panel click
// road, component capture and hover), the right button and double clicks
// on controls, the middle button's view reset, the mouse leaving the
// window and the capture moving elsewhere. The editing gestures start and
// end here and run in SchematicWndDrag*.cpp; labels and front-panel editing
// come with their own work.
#include "window/SchematicWnd.h"

#include "audio/Synth.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/KeyState.h"
#include "settings/ProcessFlags.h"

#include <cmath>

namespace
{
// The position of the last move handled, for the whole process: a move to
// the same point (a window's synthetic move, a second window) is ignored.
CPoint s_lastMovePos(-1000000, -1000000);

constexpr CPoint kLeavePoint(-999, -999);

// Component dispatch runs under the global audio lock, then the engine's
// trigger lock (in that order everywhere, so the audio thread, which takes
// them in the same order, cannot deadlock with the window).
class CDispatchLocks
{
public:
    explicit CDispatchLocks(CSynth* pSynth) : m_pSynth(pSynth)
    {
        if (!m_pSynth)
            return;
        GlobalAudioLock();
        m_pSynth->LockTriggers();
    }
    ~CDispatchLocks()
    {
        if (!m_pSynth)
            return;
        m_pSynth->UnlockTriggers();
        GlobalAudioUnlock();
    }
    CDispatchLocks(const CDispatchLocks&) = delete;
    CDispatchLocks& operator=(const CDispatchLocks&) = delete;

private:
    CSynth* m_pSynth;
};
}

CPoint CSchematicWnd::ToViewPoint(CPoint client) const
{
    const gfx::PointF v = m_pModel->ClientPointToView(client.x, client.y);
    return CPoint(static_cast<int>(v.X), static_cast<int>(v.Y));
}

bool CSchematicWnd::IsDocumentBusy() const
{
    CSynth* pSynth = GetSynth();
    return pSynth && pSynth->IsBusy();
}

// ---- Left button

void CSchematicWnd::OnLButtonDown(unsigned flags, CPoint point)
{
    if (m_synthesizedClick)
    {
        m_synthesizedClick = false;
        return;
    }
    if (IsDocumentBusy())
        return;
    if (!HasFocus())
        m_forcePaint = true;
    if (m_menuCallback)
    {
        SetMenuCallback(nullptr, nullptr);
        RedrawAllNow();
    }
    if (m_menuPending)
    {
        m_menuPending = false;
        RedrawAllNow();
    }
    SetFocus();
    m_actionButtonNote = false;
    m_panning = true;
    m_dragStart = point;
    m_prevMousePos = m_mousePos;
    m_mousePos = point;

    if (GetKeyState(VK_SPACE) < 0)
    {
        BeginPan(true);
        return;
    }
    if (m_hoverKind != -1)
    {
        m_pressedOnActionButton = true;
        return;
    }

    const CPoint v = ToViewPoint(point);
    const float z = m_pModel->GetZoom();
    const bool application = m_pModel->IsApplicationMode();
    CInstRef hit;
    if (!m_pModel->HitTest(v.x, v.y, hit))
    {
        // A link under the point: Ctrl deletes it, Shift straightens it,
        // else one of its bend points is dragged.
        if (PressOnLink(flags, point))
            UpdateCursor(flags, point.x, point.y);
        else if (((flags & MK_RBUTTON) || GetKeyState(VK_SPACE) < 0) && CanEdit())
            BeginPan(false);
        else if (!m_syncPainter && (CanEdit() || CanNavigate()))
        {
            if (!(flags & MK_SHIFT) && !m_pModel->GetSelection().empty())
            {
                ClearSelectionAndWireless();
                RedrawAllNow();
            }
            if (!application)
                BeginRubberBand(point);
        }
        return;
    }

    const bool onHandle = hit.HitTestResizeHandle(v.x, v.y, z);
    if (!onHandle && !m_syncPainter && !application && CanEdit())
        BeginLinkDragAt(hit, v, point);
    // A selected module whose panel is edited in its box: the press edits
    // the panel.
    if (!m_linkDragging && !onHandle && !m_syncPainter && !application && CanEdit() && HitTestPanelOverlay(hit, v))
    {
        BeginPanelEdit(hit, flags, point);
        UpdateCursor(flags, point.x, point.y);
        return;
    }
    // A link over an unselected item is the link's, as on empty space.
    if (!m_linkDragging && !onHandle && !application && !m_pModel->IsSelected(hit) && PressOnLink(flags, point))
    {
        UpdateCursor(flags, point.x, point.y);
        return;
    }
    // A press on a connector drags a link, nothing else.
    const bool controlHit = !m_linkDragging && hit.HitTestControl(v.x, v.y, z);
    int labelConnector = -1;
    const bool labelHit = !m_linkDragging && !application && HitTestLabelAt(hit, v, flags, &labelConnector);
    const bool paintsSync = m_syncPainter && hit.IsModule() && !(flags & MK_CONTROL);
    if (!application && (!controlHit || paintsSync) && !labelHit && (CanEdit() || CanNavigate()))
        SelectPressedItem(hit, v, flags);
    if (m_syncPainter)
    {
        if (paintsSync)
            PaintSync();
        return;
    }
    // In application mode only the module gets the press: the run-time
    // shows a root whose one item is the top module.
    if (controlHit && (!application || hit.IsModule()))
    {
        CDispatchLocks locks(GetSynth());
        CClientGraphics client(this);
        if (!m_mouseCaptured)
        {
            m_mouseCaptured = true;
            m_captureRef = hit;
        }
        hit.SendMouseLDown(v.x, v.y, z, client.Get());
        // A press that opened an edit box hands the mouse to it: the box
        // holds it until the edit ends.
        CWnd* pFocus = GetFocus();
        if (pFocus && pFocus != this && pFocus->GetParent() == this && GetCapture() == pFocus)
        {
            m_mouseCaptured = false;
            m_captureRef.Clear();
        }
        return;
    }
    // Nothing took the press: the item is resized, its label edited, its
    // panel applied, or the selection moved.
    if (application || m_linkDragging || !CanEdit())
        return;
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    if (onHandle && selection.size() == 1)
    {
        BeginResize();
        return;
    }
    if (labelHit)
    {
        SetLabelTarget(hit, labelConnector);
        BeginLabelEdit();
        return;
    }
    if (hit.HitTestPropertiesButton(v.x, v.y, z))
    {
        PressPropertiesButton(hit, flags);
        return;
    }
    m_dropItems = selection;
    if (selection.size() == 1)
        UpdateLinkCandidates();
    BeginItemDrag(point);
}

bool CSchematicWnd::HitTestLabelAt(const CInstRef& hit, CPoint view, unsigned flags, int* pConnector) const
{
    // An empty label is only hit with Ctrl: that is how a name is added.
    const bool ctrl = (flags & MK_CONTROL) != 0;
    const float z = m_pModel->GetZoom();
    *pConnector = -1;
    const gfx::PointF p(static_cast<float>(view.x), static_cast<float>(view.y));
    if ((!hit.GetCaption().IsEmpty() || ctrl) && m_pModel->MeasureItemLabel(hit, z).Contains(p.X, p.Y))
        return true;
    if (!m_pModel->IsSelected(hit) || !hit.IsRubyEdit())
        return false;
    // A selected script component names its connectors in tabs beside it.
    const int n = hit.GetConnectorCount();
    for (int i = 0; i < n; i++)
    {
        if (m_pModel->GetConnectorLabelRect(hit, i).Contains(p.X, p.Y) && (!hit.GetConnectorName(i).IsEmpty() || ctrl))
        {
            *pConnector = i;
            return true;
        }
    }
    return false;
}

void CSchematicWnd::SelectPressedItem(const CInstRef& hit, CPoint view, unsigned flags)
{
    if (flags & MK_SHIFT)
    {
        m_pModel->SelectAt(view.x, view.y, true);
        RedrawAllNow();
        return;
    }
    if (m_pModel->IsSelected(hit))
        return;
    const CRect before = GetSelectionClientRect(true);
    m_pModel->SelectAt(view.x, view.y, false);
    CRect after = GetSelectionClientRect(true);
    after.UnionRect(after, before);
    RepaintBackBuffer();
    RedrawRectNow(after);
}

void CSchematicWnd::PressPropertiesButton(const CInstRef& module, unsigned flags)
{
    RepaintBackBuffer();
    if (!(flags & MK_CONTROL))
    {
        m_pModel->ApplyModuleFrontPanels();
        m_applyLater = module.HasPropertiesPanel();
        return;
    }
    if (module.HasPropertiesPanel())
    {
        // Ctrl turns the selected modules' panel switch to the opposite of
        // the pressed one's.
        m_pModel->SetSelectedModulesFlag(!module.GetKeepGuiPanel());
        return;
    }
    m_pModel->ApplyModuleFrontPanels();
    m_pModel->SetSelectedModulesFlag(true);
    m_applyLater = true;
}

void CSchematicWnd::BeginLinkDragAt(const CInstRef& hit, CPoint view, CPoint point)
{
    // From an output's centre; from an input with links, its newest link is
    // picked up at the output that feeds it.
    const float z = m_pModel->GetZoom();
    const int n = hit.HitTestConnector(view.x, view.y, z);
    gfx::PointF from;
    if (hit.IsOutputIndex(n))
    {
        from = hit.GetConnectorCenter(n, z);
    }
    else if (hit.IsInputLinked(n))
    {
        const gfx::RectF source = hit.GetInputSourceRect(n, z);
        from = gfx::PointF(source.X + source.Width / 2, source.Y + source.Height / 2);
    }
    else
    {
        return;
    }
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    BeginLinkDrag(CPoint(static_cast<int>(from.X - o.X + 0.5f), static_cast<int>(from.Y - o.Y + 0.5f)), point);
}

void CSchematicWnd::OnLButtonUp(unsigned flags, CPoint point)
{
    if (IsDocumentBusy())
        return;
    CDispatchLocks locks(GetSynth());
    CClientGraphics client(this);
    if (GetCapture() == this)
        ReleaseCapture();
    m_prevMousePos = m_mousePos;
    m_mousePos = point;
    bool changed = true;
    bool ranActionButton = false;
    const CPoint v = ToViewPoint(point);
    const float z = m_pModel->GetZoom();

    if (m_mouseCaptured)
    {
        EndComponentCapture(point);
        changed = false;
        // The engine's own component captures end here once components
        // take them.
    }
    else if (m_panelPress)
    {
        EndPanelEdit(flags, point);
    }
    else if (m_dropping)
    {
        changed = DropSelection(point);
    }
    else if (m_hoverKind != -1 && m_pressedOnActionButton)
    {
        // The double click that may follow belongs to this click.
        m_actionButtonNote = true;
        ranActionButton = true;
        changed = RunActionButton(m_hoverKind);
        m_pressedOnActionButton = false;
    }
    else if (m_bandSelecting)
    {
        EndRubberBand((flags & MK_SHIFT) != 0);
    }
    else if (m_linkDragging)
    {
        // The release point is the end, snapped to an input as the moves are.
        TrackLinkDrag(m_prevMousePos, point);
        if (m_linkDragging)
            EndLinkDrag();
    }
    else if (m_resizing)
    {
        EndResize();
    }
    else if (m_bendDragging)
    {
        // The bend point's new place is one edit.
        EndBendDrag();
    }
    else
    {
        CInstRef hit;
        if (m_pModel->HitTest(v.x, v.y, hit) && hit.HitTestControl(v.x, v.y, z))
            hit.SendMouseLUp(v.x, v.y, z, client.Get());
    }
    EndPan();
    // "Link Selected" leaves its links flashing until they are made.
    if (m_hoverKind == -1 && !ranActionButton)
        ResetLinkCandidates();
    if (!m_pModel->IsApplicationMode() && changed)
    {
        RedrawAllNow();
        m_pModel->UpdateNavigator(true);
    }
    m_panning = false;
    m_dropItems.clear();
}

// ---- Moves

void CSchematicWnd::HoverMove(const CInstRef& hit, bool hitSomething, CPoint view, gfx::Graphics* pGraphics)
{
    const float z = m_pModel->GetZoom();
    if (m_mouseOver && !m_mouseOverRef.IsEmpty() && !m_mouseCaptured)
        m_mouseOverRef.SendMouseMove(view.x, view.y, z, pGraphics);
    if (m_dropping || !hitSomething)
    {
        m_mouseOver = false;
        m_mouseOverRef.Clear();
    }
    else if (hit != m_mouseOverRef && (!m_pModel->IsApplicationMode() || hit.IsModule()))
    {
        hit.SendMouseMove(view.x, view.y, z, pGraphics);
        m_mouseOverRef = hit;
        m_mouseOver = true;
        // The hover must end when the pointer leaves the window.
        TrackMouseLeave();
    }
}

void CSchematicWnd::PanBy(CPoint point)
{
    SetCapture();
    m_bandSelecting = false;
    const float z = m_pModel->GetZoom();
    const CRect client = GetClientRect();
    float dx = static_cast<float>(m_dragStart.x - point.x);
    float dy = static_cast<float>(m_dragStart.y - point.y);
    if (z * kGridExtent < client.Width())
        dx = 0;
    if (z * kGridExtent < client.Height())
        dy = 0;
    m_pModel->ScrollBy(dx, dy);
    m_dragStart = point;
    RedrawAllNow();
    m_pModel->UpdateNavigator(false);
}

void CSchematicWnd::OnMouseMove(unsigned flags, CPoint point)
{
    if (point == s_lastMovePos || IsDocumentBusy())
        return;
    s_lastMovePos = point;
    if (GetDlgItem(kLabelEditId))
        return;

    CDispatchLocks locks(GetSynth());
    CClientGraphics client(this);
    m_prevMousePos = m_mousePos;
    m_mousePos = point;
    const CPoint v = ToViewPoint(point);
    const float z = m_pModel->GetZoom();
    CInstRef hit;
    const bool hitSomething = m_pModel->HitTest(v.x, v.y, hit);
    HoverMove(hit, hitSomething, v, client.Get());

    if (m_mouseCaptured)
    {
        SetCapture();
        m_tooltip.Activate(false);
        m_captureRef.SendMouseMoveCaptured(v.x, v.y, z, client.Get());
        return;
    }
    m_tooltip.RelayMouseMove(point);
    // A tip shown or on its way is hidden when the pointer leaves the board.
    if (!IsTrackingMouseLeave())
        TrackMouseLeave();
    // A module under the synchronise painter is a target, not a tip.
    if ((m_syncPainter && m_mouseOverRef.IsModule()) || !CanNavigate())
        m_tooltip.Activate(false);
    if (m_panning && m_panActive && m_bandRect.IsRectEmpty())
    {
        PanBy(point);
        return;
    }
    // The running gesture takes the move (front-panel items come with
    // their own work); else the hover feedback.
    if (m_panelPress)
    {
        TrackPanelEdit(flags, point);
        return;
    }
    if (m_dropping)
    {
        MoveSelectionStep(flags, m_prevMousePos, point);
        return;
    }
    if (m_linkDragging)
    {
        TrackLinkDrag(m_prevMousePos, point);
        return;
    }
    if (m_resizing)
    {
        TrackResize(m_prevMousePos, point);
        return;
    }
    if (m_bendDragging)
    {
        MoveBendPointAndRedraw(point);
        return;
    }
    if (m_bandSelecting)
    {
        UpdateBandSelection(m_prevMousePos, point);
        return;
    }
    if ((CanEdit() || CanNavigate()) && !GetDlgItem(kLabelEditId) && GetHXHostFlag() == 0)
        SetFocus();
    UpdateHoverFeedback(flags, point);
    if (!m_mouseOver && !m_mouseCaptured && GetCapture() == this)
        ReleaseCapture();
}

// ---- Ending a capture

void CSchematicWnd::EndComponentCapture(CPoint client)
{
    CSynth* pSynth = GetSynth();
    const bool dragging = pSynth && !pSynth->GetDragInsts().empty();
    if (!m_mouseCaptured && !dragging)
        return;
    CDispatchLocks locks(pSynth);
    if (m_mouseCaptured)
    {
        CClientGraphics graphics(this);
        const CPoint v = ToViewPoint(client);
        const float z = m_pModel->GetZoom();
        m_mouseCaptured = false;
        const CInstRef captured = m_captureRef;
        m_captureRef.Clear();
        captured.SendMouseLUpCaptured(v.x, v.y, z, graphics.Get());
        captured.SendMouseLUp(v.x, v.y, z, graphics.Get());
    }
    // Drags the release did not reach (their item is no longer the captured
    // one, or the window lost the press) end here too.
    if (pSynth)
        pSynth->EndAllDrags();
}

// ---- Right button and double clicks. Like the left press they reach the
// components under the dispatch locks: a component's handler runs its
// triggers as it would from a left press, serialised with the engine's
// timers and the audio thread.

void CSchematicWnd::ReturnFocusOnPress()
{
    CSynth* pSynth = GetSynth();
    const bool engineApp = pSynth && pSynth->GetRunFlag();
    if (m_prevFocusWnd && (engineApp || (::IsApplicationMode() && !IsStandAlone())))
        m_prevFocusWnd->SetFocus();
}

bool CSchematicWnd::HitControl(CPoint view, CInstRef& hit) const
{
    if (!m_pModel->HitTest(view.x, view.y, hit) || m_syncPainter)
        return false;
    // In application mode only the module gets the mouse, as on the left.
    if (m_pModel->IsApplicationMode() && !hit.IsModule())
        return false;
    return hit.HitTestControl(view.x, view.y, m_pModel->GetZoom());
}

bool CSchematicWnd::SendToControl(const CInstRef& hit, CPoint view, MouseSend first, MouseSend second)
{
    CDispatchLocks locks(GetSynth());
    CClientGraphics client(this);
    const float z = m_pModel->GetZoom();
    if (!m_mouseCaptured)
    {
        m_mouseCaptured = true;
        m_captureRef = hit;
    }
    bool handled = (hit.*first)(view.x, view.y, z, client.Get());
    if (second)
        handled = (hit.*second)(view.x, view.y, z, client.Get());
    return handled;
}

void CSchematicWnd::OnRButtonDown(unsigned flags, CPoint point)
{
    if (IsDocumentBusy())
        return;
    ReturnFocusOnPress();
    // While the selection moves, the proposed links are made at once.
    if (m_dropping)
    {
        CreateLinkCandidatesNow();
        return;
    }
    // A right press while a bend point is dragged puts the link back.
    if (m_bendDragging)
    {
        CancelBendDrag();
        return;
    }
    bool handled = false;
    // The connector editors, the item and empty-space menus and a right
    // press that pans while the left button is held come with the editor's
    // gestures; here a control under the point takes the press.
    if (!m_resizing && !m_linkDragging && !m_mouseCaptured && m_bandRect.IsRectEmpty())
    {
        const CPoint v = ToViewPoint(point);
        CInstRef hit;
        const bool onItem = m_pModel->HitTest(v.x, v.y, hit);
        const int connector = onItem ? hit.HitTestConnector(v.x, v.y, m_pModel->GetZoom()) : -1;
        if (connector >= 0 && OpenConnectorEditor(hit, connector, point))
        {
            handled = true;
        }
        else if (onItem && !m_syncPainter && CanEdit() && HitTestPanelOverlay(hit, v)
                 && ShowPanelItemMenu(hit, flags, point))
        {
            // The layer under the press restacks from its menu.
            handled = true;
        }
        else if (HitControl(v, hit))
        {
            handled = SendToControl(hit, v, &CInstRef::SendMouseRDown);
            // A stand-alone program's panel keeps every press on a control:
            // its context menu must not open over it.
            handled = handled || IsStandAlone();
        }
        else if (IsEditingSchematic())
            handled = (!onItem && m_linkHover && ShowLinkMenu(point)) || ShowEditorMenuAt(point);
    }
    if (!IsStandAlone() || handled)
        return;
    // The parent (the program's view) opens its context menu. A component
    // still holding the mouse ends its press first: the menu takes the
    // release away.
    EndComponentCapture(point);
    m_mouseCaptured = false;
    m_captureRef.Clear();
    if (GetCapture() == this)
        ReleaseCapture();
    if (CWnd* pParent = GetParent())
        pParent->OnRButtonDown(0, pParent->ScreenToClient(ClientToScreen(point)));
    (void)flags;
}

void CSchematicWnd::OnRButtonUp(unsigned flags, CPoint point)
{
    EndPan();
    if (m_panelPress || !m_mouseCaptured)
        return;
    const CPoint v = ToViewPoint(point);
    const CInstRef captured = m_captureRef;
    SendToControl(captured, v, &CInstRef::SendMouseRUp);
    // A component that took the engine's capture keeps the mouse until it
    // lets go itself.
    CSynth* pSynth = GetSynth();
    if (!(pSynth && pSynth->GetCaptureInst()))
    {
        m_mouseCaptured = false;
        m_captureRef.Clear();
    }
    (void)flags;
}

void CSchematicWnd::OnLButtonDblClk(unsigned flags, CPoint point)
{
    if (IsDocumentBusy())
        return;
    ReturnFocusOnPress();
    // The second click of a click on an action button is that click's.
    if (m_actionButtonNote)
    {
        m_actionButtonNote = false;
        return;
    }
    // A double click on a link is two presses on it (bend points).
    if (m_hoverKind != -1 || m_linkDragging || m_linkHover)
        return;
    // Opening modules, going up a level and the front-panel editor's
    // selection come with the editor's gestures.
    const CPoint v = ToViewPoint(point);
    CInstRef hit;
    if (HitControl(v, hit))
        SendToControl(hit, v, &CInstRef::SendMouseLDown, &CInstRef::SendMouseLDouble);
    else
        EditorDoubleClick(flags, point);
}

void CSchematicWnd::OnRButtonDblClk(unsigned flags, CPoint point)
{
    if (IsDocumentBusy())
        return;
    ReturnFocusOnPress();
    const CPoint v = ToViewPoint(point);
    CInstRef hit;
    if (HitControl(v, hit))
        SendToControl(hit, v, &CInstRef::SendMouseRDown, &CInstRef::SendMouseRDouble);
    // Elsewhere the editor goes up a module level (its gestures).
    (void)flags;
}

// ---- Middle button

void CSchematicWnd::OnMButtonDown(unsigned /*flags*/, CPoint /*point*/)
{
    if ((CanEdit() || CanNavigate()) && !IsApplicationMode())
        ResetView();
}

// ---- The mouse leaving, the capture moving

intptr_t CSchematicWnd::OnMouseLeave()
{
    // Nothing under the pointer here any more: no tip of it stays.
    m_tooltip.Hide();
    if (m_mouseOver && !m_mouseOverRef.IsEmpty() && !m_mouseCaptured)
    {
        CDispatchLocks locks(GetSynth());
        CClientGraphics client(this);
        const float z = m_pModel->GetZoom();
        const CPoint v = ToViewPoint(ScreenToClient(GetCursorPos()));
        const CInstRef hovered = m_mouseOverRef;
        hovered.SendMouseMove(v.x, v.y, z, client.Get());
        hovered.SendMouseMove(kLeavePoint.x, kLeavePoint.y, z, client.Get());
        m_mouseOver = false;
        m_mouseOverRef.Clear();
    }
    return 1;
}

void CSchematicWnd::OnCaptureChanged(CWnd* pNewWnd)
{
    if (!m_mouseCaptured || pNewWnd == this || HasFocus())
        return;
    EndComponentCapture(m_mousePos);
}

// ---- Losing the focus

void CSchematicWnd::OnKillFocus(CWnd* pNewWnd)
{
    // A component pressed in this window gets its release now, as when the
    // capture moves away: the release itself may go to another window.
    EndComponentCapture(m_mousePos);
    EndPan();
    // A bend drag whose release will not come here puts the link back.
    CancelBendDrag();
    if (m_hoverKind == -1)
        m_tooltip.Activate(false);
    ClearLinkHover();
    m_panning = false;
    m_dropItems.clear();
    m_forcePaint = true;
    if (IsStandAlone())
    {
        CNotifyRecord record(kFocusLostCode);
        SendNotify(GetOwner() ? GetOwner() : GetParent(), 1, record);
    }
    (void)pNewWnd;
}

// ---- Captures asked for by components

void CSchematicWnd::CaptureMouse(bool on)
{
    if (on)
        SetCapture();
    else if (!m_mouseCaptured && GetCapture() == this)
        ReleaseCapture();
}
