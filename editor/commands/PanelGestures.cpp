// CSchematicWnd's front-panel editing in a selected module's box: the left
// press, drag and release (the area's edges, one object's size, moving the
// selected objects, a band), the arrow-key nudges and the layer menu. The
// drags change the panel live; the release takes the live change back and
// makes it one edit action, so that the action's Do and Undo see the panel
// as the press found it.
#include "editor/actions/PanelActions.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/PanelObjects.h"
#include "window/SchematicWnd.h"

#include "platform/graphics/Graphics.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace
{
gfx::Rect ToPixels(const gfx::RectF& r)
{
    const auto round = [](float v) { return static_cast<int>(std::lround(v)); };
    return gfx::Rect(round(r.X), round(r.Y), round(r.Width), round(r.Height));
}
}

bool CSchematicWnd::IsSelectedPanelModule(const CInstRef& item) const
{
    return item.IsModule() && !item.IsPanelFlagClear() && m_pModel->IsSelected(item);
}

// The test runs on a temporary overlay built for this module, so m_panelOverlay keeps its own
// module and selection until a press really begins an edit.
bool CSchematicWnd::HitTestPanelOverlay(const CInstRef& module, CPoint view)
{
    if (!IsSelectedPanelModule(module))
        return false;
    return CPanelEditOverlay(module).HitTestPanelArea(view.x, view.y, m_pModel->GetZoom());
}

// ---- Press

void CSchematicWnd::BeginPanelEdit(const CInstRef& module, unsigned flags, CPoint point)
{
    // With the capture held, moves and the release still arrive here when the pointer leaves the
    // window.
    SetCapture();
    m_panelOverlay.SetModule(module);
    const CPoint v = ToViewPoint(point);
    const float z = m_pModel->GetZoom();
    // The order of the tests decides what a press means where targets overlap: panel edge,
    // readout, resize handle, item, and last the empty panel, which starts a band.
    const int edge = m_panelOverlay.HitTestPanelEdge(v.x, v.y, z);
    if (edge != kPanelEdgeNone)
    {
        m_panelEdge = edge;
        // Each move and the release measure from this rectangle, not from the last live one, so
        // rounding does not add up during the drag. It also restores the area at the release.
        m_panelAreaAtPress = module.GetPanelRect(z);
        m_panelAreaResize = true;
        m_panelPress = true;
        return;
    }
    CClientGraphics client(this);
    if (client.Get() && m_panelOverlay.HitTestReadout(v.x, v.y, z, *client.Get()))
    {
        // A switch, not a handle: nothing follows the pointer after it.
        CAppSettings& settings = CAppSettings::Instance();
        settings.m_showMeasurementsInPixels = !settings.m_showMeasurementsInPixels;
        // This branch leaves before m_panelPress is set, so it has to give back the capture taken
        // above itself.
        ReleaseCapture();
        RedrawAllNow();
        return;
    }
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    if (m_panelOverlay.GetSelectionCount() == 1 && m_panelOverlay.HitTestResizeHandle(v.x, v.y, z))
    {
        m_panelItemResize = true;
        m_panelItemRectAtPress = GuiObjectGetScaledRect(m_panelOverlay.GetSelection().front(), z);
        // The anchor is the selection's origin in client coordinates. The new size is later the
        // snapped pointer minus this point, not a change added to the old size.
        m_panelResizeAnchor = m_panelOverlay.GetSelectionClientOrigin(z, o.X, o.Y);
        m_panelPress = true;
        return;
    }
    if (m_panelOverlay.ClickItem(flags, v.x, v.y, z))
    {
        m_panelItemPressed = true;
    }
    else
    {
        // Shift keeps what is selected. The base is copied after this step, so without Shift the
        // band starts from an empty selection.
        if (!(flags & MK_SHIFT))
            m_panelOverlay.ClearSelection();
        m_panelBand = true;
        m_panelBandBase = m_panelOverlay.GetSelection();
    }
    m_panelOverlay.StoreAnchor(z);
    // Stays true until a move has applied an offset, so that a click without movement makes no
    // edit at the release.
    m_panelNoOffset = true;
    m_panelLiveOffset = gfx::PointF();
    m_panelPress = true;
    RedrawAllNow();
}

// ---- Drag

gfx::PointF CSchematicWnd::PanelDragOffset(unsigned flags, CPoint point) const
{
    // The offset runs from the press to the pointer, not from the previous move. The view distance
    // is then passed through SnapOffset, with Ctrl switching its fourth argument off.
    const CPoint from = ToViewPoint(m_dragStart), to = ToViewPoint(point);
    float dx = static_cast<float>(to.x - from.x), dy = static_cast<float>(to.y - from.y);
    m_panelOverlay.SnapOffset(dx, dy, m_pModel->GetZoom(), !(flags & MK_CONTROL), false);
    return gfx::PointF(dx, dy);
}

gfx::Rect CSchematicWnd::PanelAreaDraggedTo(CPoint point) const
{
    // Both ends are snapped before they are subtracted, so the edge moves by the distance between
    // two grid positions and not straight to the pointer.
    const CPoint from = SnapPointToGrid(m_dragStart), to = SnapPointToGrid(point);
    const float dx = static_cast<float>(to.x - from.x), dy = static_cast<float>(to.y - from.y);
    gfx::RectF a = m_panelAreaAtPress;
    switch (m_panelEdge)
    {
    case kPanelEdgeLeft:
        // Moving X and shrinking Width by the same amount holds the right edge still: X 100 and
        // Width 200 with dx 20 become 120 and 180, and the right edge stays at 300. The top edge
        // works the same way.
        a.X += dx;
        a.Width -= dx;
        break;
    case kPanelEdgeTop:
        a.Y += dy;
        a.Height -= dy;
        break;
    case kPanelEdgeRight:
        a.Width += dx;
        break;
    case kPanelEdgeBottom:
        a.Height += dy;
        break;
    default:
        break;
    }
    return ToPixels(a);
}

void CSchematicWnd::SelectPanelBand(CPoint point, bool add)
{
    CRect band(m_dragStart.x, m_dragStart.y, point.x, point.y);
    // A drag up or to the left gives a reversed rectangle: from (50, 60) to (20, 10) becomes left
    // 20, top 10, right 50, bottom 60.
    band.NormalizeRect();
    const CPoint a = ToViewPoint(CPoint(band.left, band.top)), b = ToViewPoint(CPoint(band.right, band.bottom));
    m_bandRect = CRect(a.x, a.y, b.x, b.y);
    const float z = m_pModel->GetZoom();
    // Each step starts again from the selection the press left, so an item drops out once the band
    // no longer reaches it.
    m_panelOverlay.ReplaceSelection(m_panelBandBase);
    if (CAppSettings::Instance().m_dragSelectEnclose)
        m_panelOverlay.SelectItemsInsideBand(a.x, a.y, b.x, b.y, z, add);
    else
        m_panelOverlay.SelectItemsTouchingBand(a.x, a.y, b.x, b.y, z, add);
}

// Call it after the change, with the selection's client rectangle from before it. The union of
// both covers the place the objects left as well as the one they now take.
void CSchematicWnd::RedrawPanelChange(const CRect& before)
{
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    CRect changed = m_panelOverlay.GetSelectionClientRect(m_pModel->GetZoom(), o.X, o.Y);
    changed.UnionRect(changed, before);
    // The content below the overlay changed too: that part of the cache is
    // drawn again before the window shows it.
    gfx::Graphics* pCache = m_contentCache.HasBitmap() ? m_contentCache.GetGraphics() : nullptr;
    if (!pCache)
    {
        RedrawAllNow();
        return;
    }
    const CRect client = GetClientRect();
    const gfx::GraphicsState state = pCache->Save();
    // The model is asked to draw the whole client area, and the clip limits that to the changed
    // part. The saved state is restored afterwards so that the clip does not stay on the cache.
    pCache->SetClip(gfx::RectF(static_cast<float>(changed.left), static_cast<float>(changed.top),
                               static_cast<float>(changed.Width()), static_cast<float>(changed.Height())));
    m_pModel->DrawModuleView(*pCache, gfx::RectF(0, 0, static_cast<float>(client.Width()),
                                                 static_cast<float>(client.Height())));
    pCache->Restore(state);
    RedrawRectNow(changed);
}

void CSchematicWnd::TrackPanelEdit(unsigned flags, CPoint point)
{
    m_tooltip.Activate(false);
    const float z = m_pModel->GetZoom();
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    const CInstRef module = m_panelOverlay.GetModule();
    if (m_panelAreaResize)
    {
        const gfx::Rect a = PanelAreaDraggedTo(point);
        module.SetPanelArea(static_cast<float>(a.X), static_cast<float>(a.Y), static_cast<float>(a.Width),
                            static_cast<float>(a.Height), z);
        m_panelOverlay.SetModule(module);
        RedrawAllNow();
        return;
    }
    if (m_panelItemResize)
    {
        const CPoint to = SnapPointToGrid(point);
        // Must be read before the resize, or the strip an object gives up when it shrinks would
        // not be redrawn.
        const CRect before = m_panelOverlay.GetSelectionClientRect(z, o.X, o.Y);
        // The arguments are the full new size: an anchor at (100, 80) and a snapped pointer at
        // (160, 120) give 60 by 40.
        m_panelOverlay.ResizeSingleSelection(static_cast<float>(to.x - m_panelResizeAnchor.x),
                                             static_cast<float>(to.y - m_panelResizeAnchor.y), z);
        RedrawPanelChange(before);
        return;
    }
    if (m_panelBand)
    {
        SelectPanelBand(point, (flags & MK_SHIFT) != 0);
        RedrawAllNow();
        return;
    }
    // Mouse move messages can arrive without movement. Leaving here keeps them from turning a
    // plain click into a move.
    if (point == m_prevMousePos)
        return;
    const CRect before = m_panelOverlay.GetSelectionClientRect(z, o.X, o.Y);
    // What was applied is taken back exactly, whatever the keys say now.
    m_panelOverlay.OffsetSelection(-m_panelLiveOffset.X, -m_panelLiveOffset.Y, z);
    // The new offset is again the total since the press: with 10 applied and 16 wanted, 10 is
    // taken off and 16 put on, so the objects end 16 from where they began.
    m_panelLiveOffset = PanelDragOffset(flags, point);
    m_panelOverlay.OffsetSelection(m_panelLiveOffset.X, m_panelLiveOffset.Y, z);
    m_panelNoOffset = false;
    RedrawPanelChange(before);
}

// ---- Release

void CSchematicWnd::EndPanelEdit(unsigned flags, CPoint point)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    const float z = m_pModel->GetZoom();
    const CInstRef module = m_panelOverlay.GetModule();
    if (m_panelAreaResize)
    {
        const gfx::Rect before = ToPixels(m_panelAreaAtPress);
        const gfx::Rect after = PanelAreaDraggedTo(point);
        // The unrounded rectangle is put back, while the action gets the rounded one. This has to
        // come before PerformAction, which must find the area as it was at the press.
        module.SetPanelArea(m_panelAreaAtPress.X, m_panelAreaAtPress.Y, m_panelAreaAtPress.Width,
                            m_panelAreaAtPress.Height, z);
        PerformAction(std::make_unique<ActResizeGuiClientArea>(pModifier, module, before, after));
    }
    else if (m_panelItemResize)
    {
        const CPoint to = SnapPointToGrid(point);
        m_panelOverlay.ResizeSingleSelection(m_panelItemRectAtPress.Width, m_panelItemRectAtPress.Height, z);
        if (m_panelOverlay.GetSelectionCount() == 1)
            PerformAction(std::make_unique<ActResizeGuiObject>(
                pModifier, m_panelOverlay.GetSelection().front(),
                static_cast<float>(to.x - m_panelResizeAnchor.x) / z,
                static_cast<float>(to.y - m_panelResizeAnchor.y) / z));
    }
    else if (m_panelBand)
    {
        SelectPanelBand(point, (flags & MK_SHIFT) != 0);
        m_panelBandBase.clear();
        m_bandRect = CRect();
        // Cleared here because the common reset below leaves the band flag alone.
        m_panelBand = false;
    }
    else if (!m_panelNoOffset)
    {
        m_panelOverlay.OffsetSelection(-m_panelLiveOffset.X, -m_panelLiveOffset.Y, z);
        // Worked out afresh from the release point and keys, after the live offset is gone. A drag
        // that ends where it began gives zero and makes no edit.
        const gfx::PointF offset = PanelDragOffset(flags, point);
        if (offset.X != 0.0f || offset.Y != 0.0f)
            PerformAction(std::make_unique<ActOffsetGuiSelection>(pModifier, m_panelOverlay.GetSelection(), offset.X,
                                                                  offset.Y));
    }
    m_panelLiveOffset = gfx::PointF();
    m_panelNoOffset = true;
    m_panelPress = false;
    m_panelItemPressed = false;
    m_panelAreaResize = false;
    m_panelItemResize = false;
    m_panelOverlay.SetModule(module);
}

// ---- Keys

void CSchematicWnd::NudgePanelSelection(unsigned vk)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier)
        return;
    m_panelKeyMove = true;
    m_tooltip.Activate(false);
    const float z = m_pModel->GetZoom();
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // An arrow moves by one zoom, Ctrl by the zoom over the default zoom, and Ctrl+Shift by 1. At
    // zoom 16 with a default of 8 that is 16, 2 and 1. Shift alone changes nothing.
    float step = z;
    if (ctrl)
        step = shift ? 1.0f : z / CAppSettings::Instance().m_defaultZoom;
    float dx = vk == VK_LEFT ? -step : (vk == VK_RIGHT ? step : 0.0f);
    float dy = vk == VK_UP ? -step : (vk == VK_DOWN ? step : 0.0f);
    m_panelOverlay.StoreAnchor(z);
    m_panelOverlay.SnapOffset(dx, dy, z, !ctrl, false);
    if (dx == 0.0f && dy == 0.0f)
        return;
    // Nothing was moved live here, so unlike a drag there is no offset to take back before the
    // action runs.
    PerformAction(std::make_unique<ActOffsetGuiSelection>(pModifier, m_panelOverlay.GetSelection(), dx, dy));
    m_panelOverlay.SetModule(m_panelOverlay.GetModule());
    RedrawAllNow();
    m_pModel->UpdateNavigator(false);
}

// ---- Layer menu

void CSchematicWnd::EnablePanelLayerMenu(CMenu& layerMenu, bool hasNext, bool hasPrevious)
{
    // The two commands towards the end need a layer after the clicked one, the two towards the
    // start a layer before it.
    layerMenu.EnableItem(kCmdLayerToEnd, hasNext);
    layerMenu.EnableItem(kCmdLayerLater, hasNext);
    layerMenu.EnableItem(kCmdLayerToStart, hasPrevious);
    layerMenu.EnableItem(kCmdLayerEarlier, hasPrevious);
}

bool CSchematicWnd::ShowPanelItemMenu(const CInstRef& module, unsigned /*flags*/, CPoint point)
{
    m_panelOverlay.SetModule(module);
    const CPoint v = ToViewPoint(point);
    // ClickLayer comes before the menu is built, since the item states and RunPanelLayerCommand
    // both ask the overlay for the clicked layer. False means no layer was hit and no menu was
    // shown.
    if (!m_panelOverlay.ClickLayer(v.x, v.y, m_pModel->GetZoom()))
        return false;
    RedrawAllNow();
    std::unique_ptr<CMenu> menu = BuildEditorMenu({}, {});
    if (CMenu* pLayerMenu = menu->GetSubMenuForEdit(kPanelLayerSubMenu))
        EnablePanelLayerMenu(*pLayerMenu, m_panelOverlay.ClickedLayerHasNext(),
                             m_panelOverlay.ClickedLayerHasPrevious());
    ShowPopupMenu(menu.get(), kPanelLayerSubMenu, point.x, point.y);
    return true;
}

bool CSchematicWnd::RunPanelLayerCommand(unsigned id)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    const CGuiItemRef layer = m_panelOverlay.GetClickedLayer();
    const int order = layer.GetOrder();
    // Orders count from 0. For a layer at 2 with a highest order of 4, the commands give 4 for the
    // end, 0 for the start, 3 for later and 1 for earlier.
    int to = order;
    switch (id)
    {
    case kCmdLayerToEnd:
        to = layer.GetMaxOrder();
        break;
    case kCmdLayerToStart:
        to = 0;
        break;
    case kCmdLayerLater:
        to = order + 1;
        break;
    case kCmdLayerEarlier:
        to = order - 1;
        break;
    default:
        // An id that is not a layer command returns before m_menuPending is touched.
        return false;
    }
    m_menuPending = false;
    // The command still counts as handled when there is no modifier or the layer has a negative
    // order, but no edit is made.
    if (!pModifier || order < 0)
        return true;
    PerformAction(std::make_unique<ActReorderGuiItem>(pModifier, layer, static_cast<int16_t>(to)));
    m_panelOverlay.SetModule(m_panelOverlay.GetModule());
    RedrawAllNow();
    return true;
}
