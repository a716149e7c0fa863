// CSchematicWnd's selection gestures: moving the selection (a live offset
// while the button is down, one edit at the release), placing items that
// come from the toolbox, resizing the single selected item and the rubber
// band. The edits are the model's; the link gestures are
// SchematicWndDragLinks.cpp.
#include "window/SchematicWnd.h"

#include "audio/Synth.h"
#include "settings/AppSettings.h"
#include "window/DragImageList.h"

#include <algorithm>

namespace
{
const char* const kAutoLinkHint =
    "Auto link by holding connectors opposite each other. Right-click to create the link immediately";

bool HasModule(const std::vector<CInstRef>& items)
{
    return std::any_of(items.begin(), items.end(), [](const CInstRef& item) { return item.IsModule(); });
}
}

// ---- Moving the selection

CPoint CSchematicWnd::ConstrainDragPoint(CPoint point) const
{
    const CRect client = GetClientRect();
    return CPoint(std::clamp(point.x, 0, std::max(client.right - 1, 0)),
                  std::clamp(point.y, 0, std::max(client.bottom - 1, 0)));
}

void CSchematicWnd::OffsetMovingSet(CPoint by)
{
    if (by.x == 0 && by.y == 0)
        return;
    m_pModel->OffsetItems(m_pModel->GetSelection(), static_cast<float>(by.x), static_cast<float>(by.y));
    m_liveOffset = m_liveOffset + by;
}

void CSchematicWnd::BeginItemDrag(CPoint point)
{
    SetCapture();
    m_backBufferStale = false;
    // Moving first: the content cache is drawn without the moving items.
    m_dropping = true;
    m_dropPlaced = true;
    RepaintBackBuffer();
    m_liveOffset = CPoint();
    // The press point on the grid, so that every step moves whole units;
    // items from the toolbox were put at the grid point nearest to where
    // the pointer entered, which is their start.
    if (m_dropSnap || m_dropPending)
        m_dragStart = SnapPointToGrid(point);
    const gfx::RectF r = m_pModel->GetSelectionRect(false, false, false);
    const CPoint v = ToViewPoint(m_dragStart);
    m_dragAnchor = CPoint(static_cast<int>(v.x - r.X + 0.5f), static_cast<int>(v.y - r.Y + 0.5f));
}

void CSchematicWnd::BeginToolboxDrop(const std::vector<CInstRef>& items, CPoint point)
{
    ReplaceSelection(items);
    m_dropItems = items;
    m_dropPending = true;
    BeginItemDrag(point);
}

void CSchematicWnd::PlaceDroppedItems(CPoint point)
{
    if (m_dropPlaced)
        return;
    OffsetMovingSet(CPoint(-m_liveOffset.x, -m_liveOffset.y));
    m_dropPlaced = true;
    RedrawAllNow();
    (void)point;
}

CPoint CSchematicWnd::MovingPoint(CPoint point) const
{
    // Items from the toolbox follow the grid point nearest to the pointer
    // (where they land), whatever the snap switch says of moves.
    const CPoint p = ConstrainDragPoint(point);
    return m_dropSnap || m_dropPending ? SnapPointToGrid(p) : p;
}

void CSchematicWnd::MoveSelectionStep(unsigned flags, CPoint previous, CPoint point)
{
    if (!m_dropPlaced && CAppSettings::Instance().m_enableAutoLink)
        SetStatusText(kAutoLinkHint);
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    if (!m_dropPending && !GetClientRect().PtInRect(point) && HasModule(selection))
    {
        // Modules dragged out of the window go back to their place while
        // the pointer is outside (the toolbox panel may take them); their
        // picture follows the pointer.
        PlaceDroppedItems(point);
        ShowDragImage(point);
        return;
    }
    if (m_dragImage)
        m_dragImage->ShowImage(false);
    if (point == previous)
        return;
    // The moving items are drawn at each step: their captions move too.
    const auto movingArea = [this] {
        CRect area = GetSelectionClientRect(true);
        CRect labelled = ToClientRect(m_pModel->GetSelectionRect(true, true, false));
        labelled.InflateRect(1, 1);
        area.UnionRect(area, labelled);
        return area;
    };
    CRect before = movingArea();
    // Items move by whole grid units: the live offset is kept as the pixels
    // of the units moved, so that taking it back is exact.
    const CPoint target = MovingPoint(point) - m_dragStart;
    const int z = static_cast<int>(m_pModel->GetZoom());
    OffsetMovingSet(CPoint(target.x / z * z, target.y / z * z) - m_liveOffset);
    m_dropPlaced = false;

    HideLinkCandidates();
    if (selection.size() == 1 && point != m_dragStart)
        UpdateLinkCandidates();
    CRect area;
    area.UnionRect(before, movingArea());
    RedrawRectNow(area);
    RedrawLinkCandidates();
    (void)flags;
}

bool CSchematicWnd::DropSelection(CPoint point)
{
    bool handled = false;
    if (m_dropPending && !GetClientRect().PtInRect(point))
    {
        // Toolbox items let go outside the window are not placed at all.
        m_pModel->DiscardKeptAutoLinks();
        const std::vector<CInstRef> items = m_pModel->GetSelection();
        m_pModel->ClearSelection(false);
        for (CInstRef item : items)
            item.DeleteInst();
        m_dropPending = false;
        handled = true;
    }
    if (!handled && DropModulesOnToolbox(point))
    {
        // The modules stay where they were; links made during the move
        // still become edits.
        m_pModel->PerformKeptAutoLinks();
        handled = true;
    }
    if (!handled)
    {
        const CPoint offset = MovingPoint(point) - m_dragStart;
        // Items from the toolbox land where they are let go, though no
        // move came there first.
        if (m_dropPending)
            OffsetMovingSet(offset - m_liveOffset);
        FinishMove(offset.x, offset.y, false);
    }
    EndDrop();
    return handled || point != m_dragStart;
}

void CSchematicWnd::FinishMove(int dx, int dy, bool immediate)
{
    if (!CanEdit())
        return;
    if (m_dropPending)
    {
        // New items stay where they were let go; the edit makes them part
        // of the schematic.
        m_pModel->PerformDropItems(m_pModel->GetSelection());
        RedrawToolbox();
        m_dropPending = false;
    }
    else
    {
        // The edit moves the items itself: they go back first.
        OffsetMovingSet(CPoint(-m_liveOffset.x, -m_liveOffset.y));
        if (immediate || dx != 0 || dy != 0)
            m_pModel->PerformOffsetSelected(static_cast<float>(dx), static_cast<float>(dy));
    }
    m_pModel->PerformKeptAutoLinks();
}

void CSchematicWnd::EndDrop()
{
    if (GetCapture() == this)
        ReleaseCapture();
    EndDragImage();
    m_dropping = false;
    // The cache was drawn without the moved items.
    m_contentCache.Reset();
    m_dropPlaced = false;
    m_dropPending = false;
    m_liveOffset = CPoint();
    // The move's hint gives way to what is selected now.
    RefreshStatusText();
}

// ---- Resizing

void CSchematicWnd::BeginResize()
{
    RedrawAllNow();
    if (m_backBufferStale)
    {
        RepaintBackBuffer();
        m_backBufferStale = false;
    }
    m_resizing = true;
    SetCapture();
    m_resizeStartRect = m_pModel->GetSelection().front().GetGridRect();
}

void CSchematicWnd::TrackResize(CPoint previous, CPoint point)
{
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    if (selection.size() != 1)
        return;
    const CRect before = GetSelectionClientRect(true);
    // The item's own box, not the selection's feedback around it (its
    // action bar hangs below it).
    const CRect box = ToClientRect(selection.front().GetRect(m_pModel->GetZoom()));
    const CPoint from = SnapPointToGrid(previous);
    const CPoint to = SnapPointToGrid(point);
    CPoint step = to - from;
    // The item never grows while the pointer is still inside it.
    if (step.x > 0 && box.right > point.x)
        step.x = 0;
    if (step.y > 0 && box.bottom > point.y)
        step.y = 0;
    m_pModel->ResizeSelectionBy(static_cast<float>(step.x), static_cast<float>(step.y));
    CRect area;
    area.UnionRect(before, GetSelectionClientRect(true));
    RedrawRectNow(area);
}

void CSchematicWnd::EndResize()
{
    m_resizing = false;
    m_bandRect = CRect();
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    if (selection.size() != 1)
        return;
    const gfx::Rect now = selection.front().GetGridRect();
    // The edit gives the item its new size itself.
    selection.front().Resize(m_resizeStartRect);
    m_pModel->PerformResizeSelected(m_resizeStartRect, now);
    m_pModel->UpdateNavigator(true);
}

// ---- The rubber band

void CSchematicWnd::BeginRubberBand(CPoint point)
{
    RepaintBackBuffer();
    SetCapture();
    m_bandSelecting = true;
    m_bandBaseSelection = m_pModel->GetSelection();
    m_mouseCaptured = false;
    m_captureRef.Clear();
    const CPoint v = ToViewPoint(point);
    m_bandRect = CRect(v.x, v.y, v.x, v.y);
}

void CSchematicWnd::UpdateBandSelection(CPoint previous, CPoint point)
{
    const CRect old = ToClientRect(gfx::RectF(static_cast<float>(m_bandRect.left), static_cast<float>(m_bandRect.top),
                                              static_cast<float>(m_bandRect.Width()),
                                              static_cast<float>(m_bandRect.Height())));
    const CPoint a = ToViewPoint(m_dragStart);
    const CPoint b = ToViewPoint(point);
    m_bandRect = CRect(a.x, a.y, b.x, b.y);
    m_bandRect.NormalizeRect();
    CRect area = ToClientRect(gfx::RectF(static_cast<float>(m_bandRect.left), static_cast<float>(m_bandRect.top),
                                         static_cast<float>(m_bandRect.Width()),
                                         static_cast<float>(m_bandRect.Height())));
    area.UnionRect(area, old);
    area.InflateRect(2, 2);
    RedrawRectNow(area);
    (void)previous;
}

void CSchematicWnd::EndRubberBand(bool add)
{
    if (GetCapture() == this)
        ReleaseCapture();
    // Timers and tickers fire triggers and repaint under the same lock.
    CSynth* pSynth = GetSynth();
    if (pSynth)
        pSynth->LockTriggers();
    ReplaceSelection(m_bandBaseSelection);
    const CRect& r = m_bandRect;
    if (CAppSettings::Instance().m_dragSelectEnclose)
        m_pModel->SelectItemsInsideRect(r.left, r.top, r.right, r.bottom, add);
    else
        m_pModel->SelectItemsTouchingRect(r.left, r.top, r.right, r.bottom, add);
    m_bandBaseSelection.clear();
    m_bandRect = CRect();
    m_bandSelecting = false;
    // The model chose the items itself: the bar still counts the old ones.
    RefreshStatusText();
    RedrawAllNow();
    if (pSynth)
        pSynth->UnlockTriggers();
}
