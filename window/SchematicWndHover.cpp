// CSchematicWnd's hover feedback: what a press would do where the pointer
// rests, told by the cursor, the frame around a connector, the item's
// tooltip and the status bar's text.
#include "window/SchematicWnd.h"

#include "audio/Synth.h"
#include "drawing/GraphicsQualityGuard.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/window/Controls.h"
#include "platform/window/KeyState.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"
#include "window/SchematicCursors.h"

#include <cmath>

namespace
{
// The cursors the hover rules name.
constexpr int kCursorDrop = 105;
constexpr int kCursorPanelEdgeWE = 142;
constexpr int kCursorPanning = 155;
constexpr int kCursorPanReady = 156;
constexpr int kCursorPressing = 157;
constexpr int kCursorLinkStart = 158;
constexpr int kCursorNoTarget = 163;
constexpr int kCursorLinkEnd = 164;
constexpr int kCursorNoLink = 165;
constexpr int kCursorNoDrop = 167;
constexpr int kCursorLabel = 169;
constexpr int kCursorProperties = 175;
constexpr int kCursorPaintModule = 177;
constexpr int kCursorPaint = 178;
// The alpha 0x64 is 100 of 255, so the ring is white at roughly two fifths strength.
constexpr gfx::ARGB kConnectorFrame = 0x64FFFFFF;
constexpr float kMinExtent = 1.1920929e-7f;
// BuildStatusText adds its diagnostics only when the m_internal setting equals this value.
constexpr int kDiagnosticsCode = 4826;

bool KeyDown(int vk)
{
    // The sign bit tells that the key is down; the toggle bit does not make the value negative and
    // is ignored.
    return GetKeyState(vk) < 0;
}

// The status hints of the action-button kinds.
const char* const kActionHints[] = {
    "Delete the selected components",
    "Set the name of the selected component",
    "Go inside the selected module",
    "Make a module from the selected components",
    "Link the selected components from left to right",
    "Add the selected module to the toolbox",
    "Lock or unlock the front panels of the selected modules for editing",
    "Show or hide the front panels of the selected modules in their parent",
    "Show or hide the properties of the selected module",
    "Create a plug-in from the selected module",
    "Create a plug-in from the selected module",
    "Turn automatic synchronisation on or off",
    "Give the selected module a front panel, or take it away",
    "Minimise or restore the front panel of the selected module",
    "Create a stand-alone program from the selected module",
    "Show only the front panel of the selected module",
};
}

// ---- The cursor

int CSchematicWnd::ChooseCursorId(unsigned flags, int x, int y) const
{
    // The checks run by precedence: synchronise painter, item drop, link drag, panning, then the
    // item hit, with a hovered link able to override the last. The first three modes return early,
    // so their order matters.
    const bool space = KeyDown(VK_SPACE);
    const bool panTest = ((flags & MK_RBUTTON) || space) && m_allowEdit;
    // Zero means no special cursor. It is the result when only the right button is down and
    // panning has not begun; holding space already shows the ready cursor.
    const auto panCursor = [&] { return m_panning ? kCursorPanning : space ? kCursorPanReady : 0; };
    const CPoint v = ToViewPoint(CPoint(x, y));
    const float z = m_pModel->GetZoom();
    CInstRef hit;
    const bool hitSomething = m_pModel->HitTest(v.x, v.y, hit);

    if (m_syncPainter)
    {
        // Panning stays possible while the painter is on, so it is tested before the paint
        // cursors.
        if (panTest || m_panActive)
            return panCursor();
        if (KeyDown(VK_CONTROL))
            return 0;
        return hitSomething && hit.IsModule() ? kCursorPaintModule : kCursorPaint;
    }
    if (m_dropping)
    {
        // The pointer can be outside the client area here because BeginItemDrag captures the
        // mouse.
        if (!GetClientRect().PtInRect(CPoint(x, y)))
            return kCursorNoDrop;
        return m_dropPending ? kCursorDrop : m_panning ? kCursorPressing : 0;
    }
    if (m_linkDragging)
        return m_targetBand.IsActive() ? kCursorLinkEnd : kCursorNoTarget;
    if (panTest || m_panActive)
        return panCursor();
    int id = 0;
    // This test has to stay first: the branches after it ask questions of hit, which is only
    // filled when something was hit. In application mode only modules count as hit.
    if (!hitSomething || (m_pModel->IsApplicationMode() && !hit.IsModule()))
        id = 0;
    else if (hit.HitTestResizeHandle(v.x, v.y, z))
        id = kDiagonalSizeCursor;
    else if (hit.HitTestPropertiesButton(v.x, v.y, z))
        id = kCursorProperties;
    else if (hit.IsModule() && hit.IsPanelVisible() && m_pModel->IsSelected(hit) && hit.IsInsidePanel(v.x, v.y, z))
        id = 0;
    else if (m_labelHover)
        id = (!hit.GetCaption().IsEmpty() || KeyDown(VK_CONTROL)) &&
                m_pModel->MeasureItemLabel(hit, z).Contains(float(v.x), float(v.y))
            ? kCursorLabel
            : 0;
    else if (hit.HitTestControl(v.x, v.y, z))
        id = hit.GetCursorId(v.x, v.y);
    else if (!CanEdit())
        id = 0;
    else
    {
        const int connector = hit.HitTestConnector(v.x, v.y, z);
        // The same condition as in UpdateConnectorHover, so this cursor and the connector's frame
        // go together: any output qualifies, an input only when it is linked.
        if (connector >= 0 && (hit.IsOutputIndex(connector) || hit.IsConnectorLinked(connector)))
            id = kCursorLinkEnd;
        else if (!m_linkHover)
            id = m_panning ? kCursorPressing : kCursorLinkStart;
    }
    // The link under the pointer decides last.
    if (m_linkHover)
    {
        const int linkId = ChooseLinkCursorId(flags, CPoint(x, y));
        // A negative answer leaves the item's cursor in place, while zero replaces it with no
        // special cursor.
        if (linkId >= 0)
            id = linkId;
    }
    return id;
}

void CSchematicWnd::UpdateCursor(unsigned flags, int x, int y)
{
    const int id = ChooseCursorId(flags, x, y);
    // Zero and negative ids are both stored as 0, which OnSetCursor reads as no particular cursor
    // chosen.
    m_cursorId = id > 0 ? id : 0;
    // The resize cursor is a standard window shape, so it does not go through
    // ApplySchematicCursor.
    if (id == kDiagonalSizeCursor)
        SetCursor(CursorShape::SizeNWSE);
    else
        ApplySchematicCursor(*this, id);
}

// ---- The connector frame

void CSchematicWnd::RedrawBand(const gfx::RectF& band)
{
    // The left and top are cut to whole pixels, the right and bottom rounded: 10.3 to 20.6 becomes
    // 10 to 21. The ring reaches only three eighths of the zoom beyond the connector, well inside
    // the band's full zoom unit, so rounding does not clip it.
    RedrawRectNow(CRect(int(band.X), int(band.Y), int(band.GetRight() + 0.5f), int(band.GetBottom() + 0.5f)));
}

void CSchematicWnd::UpdateConnectorHover(unsigned flags, int x, int y)
{
    if (m_pModel->IsApplicationMode() || m_hoverKind != -1)
        return;
    const CPoint v = ToViewPoint(CPoint(x, y));
    const float z = m_pModel->GetZoom();
    CInstRef hit;
    bool candidate = false;
    gfx::RectF frame;
    // The resize handle wins over a connector lying under the same point, as it does in
    // ChooseCursorId.
    if (m_pModel->HitTest(v.x, v.y, hit) && !hit.HitTestResizeHandle(v.x, v.y, z))
    {
        const int n = hit.HitTestConnector(v.x, v.y, z);
        if (n >= 0 && (hit.IsOutputIndex(n) || hit.IsConnectorLinked(n)))
        {
            const gfx::RectF r = hit.GetConnectorRect(n, z);
            // One zoom unit is added on every side; DrawConnectorHighlight takes the same amount
            // off again, so the two must change together.
            frame = m_pModel->ViewRectToClient(r.X - z, r.Y - z, r.Width + 2 * z, r.Height + 2 * z);
            candidate = true;
        }
    }
    // Moving within the same connector gives an equal frame and no repaint. Otherwise it changes
    // when a frame appears, goes away or moves to another place.
    const bool changed = candidate != m_connectorBandActive || (candidate && !frame.Equals(m_connectorBand));
    // With no frame shown before, the new one stands in, so that the first redraw below has a
    // valid area.
    const gfx::RectF previous = m_connectorBandActive ? m_connectorBand : frame;
    m_connectorBandActive = candidate;
    if (candidate)
        m_connectorBand = frame;
    if (changed && IsCreated())
    {
        // Both members are already updated at this point, so repainting the old place draws it
        // without its frame.
        RedrawBand(previous);
        if (candidate)
            RedrawBand(frame);
    }
    if (candidate)
        UpdateCursor(flags, x, y);
}

void CSchematicWnd::DrawConnectorHighlight(gfx::Graphics& graphics, const gfx::RectF& band)
{
    const float z = m_pModel->GetZoom();
    // The band is the connector grown by the zoom; the ring sits just
    // outside the connector itself.
    const gfx::RectF r(band.X + z, band.Y + z, band.Width - 2 * z, band.Height - 2 * z);
    // Taking the margin off can leave nothing to draw around, for instance with an empty band.
    if (r.Width <= kMinExtent || r.Height <= kMinExtent)
        return;
    GraphicsQualityGuard quality(graphics);
    gfx::Pen pen(gfx::Color(kConnectorFrame), z / 4);
    // At zoom 8 a connector 8 wide gets an ellipse 12 wide drawn with a pen of 2, so the ring
    // covers 1 to 3 pixels outside the connector.
    graphics.DrawEllipse(&pen, r.X - z / 4, r.Y - z / 4, r.Width + z / 2, r.Height + z / 2);
}

// ---- Tooltip and status

void CSchematicWnd::UpdateModuleHint(int x, int y)
{
    // While an action button is hovered the tooltip shows that button's caption and must not be
    // replaced here.
    if (m_pModel->IsApplicationMode() || m_hoverKind != -1)
        return;
    // A drop counts only once the items have left their place: BeginItemDrag sets m_dropPlaced and
    // MoveSelectionStep clears it, so a press alone does not hide the tooltip.
    const bool interacting = m_linkHover || (m_dropping && !m_dropPlaced) || m_resizing || m_linkDragging ||
        m_bandSelecting || m_bendDragging || m_panelPress || m_panelBand || m_panelKeyMove;
    if (interacting)
    {
        m_tooltipShown = false;
        // While a link is merely hovered the tooltip is left as it is; bending the link turns it
        // off.
        if (!m_linkHover || m_bendDragging)
            m_tooltip.Activate(false);
        return;
    }
    const CPoint v = ToViewPoint(CPoint(x, y));
    const float z = m_pModel->GetZoom();
    CInstRef hit;
    const bool hitSomething = m_pModel->HitTest(v.x, v.y, hit);
    const bool panelShown = hitSomething && hit.IsModule() && hit.IsPanelVisible() && m_pModel->IsSelected(hit);
    // The order protects hit, which is only asked about a control when something was hit. Controls
    // and the shown panel of a selected module get no item tooltip.
    if (!hitSomething || panelShown || hit.HitTestControl(v.x, v.y, z))
    {
        m_tooltipShown = false;
        m_tooltip.Activate(false);
        return;
    }
    const gfx::RectF box = hit.GetRect(z);
    if (hit.HitTestPropertiesButton(v.x, v.y, z))
    {
        // A square of two zoom units, one unit in from the right edge and flush with the bottom.
        // At zoom 8, with the box ending at 100 and 60, it spans 76 to 92 and 44 to 60.
        const gfx::RectF b(box.X + box.Width - 3 * z, box.Y + box.Height - 2 * z, 2 * z, 2 * z);
        const bool showing = hit.HasPropertiesPanel();
        m_tooltip.Show(showing ? "Hide Module Properties" : "Show Module Properties", ToClientRect(b));
    }
    else
    {
        m_tooltip.Show(hit.GetInfoText(), ToClientRect(box));
    }
    // Tells ResetActionButtonState that the tooltip now belongs to an item and must stay active.
    m_tooltipShown = true;
}

void CSchematicWnd::DropToolTip()
{
    m_tooltipShown = false;
    m_tooltip.Activate(false);
}

// The first matching state decides the text: the painter, then a hovered button, link or label,
// and only then the selection. An empty selection gives an empty text, which clears the earlier
// hint.
CString CSchematicWnd::BuildStatusText() const
{
    if (m_syncPainter)
        return "Synchronise Painter On: press Escape to exit";
    if (m_hoverKind != -1)
    {
        const int16_t kind = m_pModel->GetItemAt(static_cast<int16_t>(m_hoverKind));
        const int count = static_cast<int>(sizeof(kActionHints) / sizeof(kActionHints[0]));
        // The hints are indexed by kind, so the order of kActionHints has to match the kinds: 4
        // links the selection and 5 adds to the toolbox. A kind outside the table falls through to
        // the later texts.
        if (kind >= 0 && kind < count)
            return kActionHints[kind];
    }
    if (m_linkHover)
        return "Click and drag to bend the link; CTRL + click to delete; SHIFT + click to straighten";
    if (m_labelHover)
        return "Click to set or change the name for the component. You can then tab between name fields";
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    CString text;
    if (selection.empty())
        return text;
    if (selection.size() >= 2)
    {
        text.Format("%d Components Selected", static_cast<int>(selection.size()));
        return text;
    }
    const CInstRef& item = selection.front();
    if (item.IsModule() && item.HasFrontPanel())
    {
        const float z = m_pModel->GetZoom();
        // The panel is measured twice: at the current zoom for pixels, and at zoom 1, where one
        // unit is one grid square.
        const gfx::RectF p = item.GetPanelRect(z);
        const gfx::RectF g = item.GetPanelRect(1.0f);
        text.Format("1 Module Selected, %d x %d pixels (%d x %d grid squares)", int(p.Width), int(p.Height),
                    int(g.Width), int(g.Height));
    }
    else if (item.IsModule())
    {
        text = "1 Module Selected";
    }
    else if (m_pModel->HasWirelessHighlight())
    {
        int count = 0;
        bool sourceIsInput = false;
        const int index = m_pModel->GetWirelessPartnerIndex(&count, &sourceIsInput);
        if (count == 0)
            text = "No wireless links for selected";
        else if (index == 0)
            text.Format("Source wireless %s selected", sourceIsInput ? "input" : "output");
        else
            text.Format("Connected wireless %s %d of %d selected", sourceIsInput ? "output" : "input", index, count);
    }
    else
    {
        text = "1 Component Selected";
    }
    // Only a single selected item gets this far, as an empty or multiple selection has already
    // returned.
    if (CAppSettings::Instance().m_internal == kDiagnosticsCode)
    {
        // A module also tells what it is made of and where it sits.
        CString diagnostics;
        if (item.IsModule())
        {
            int components = 0;
            int links = 0;
            item.CountContents(&components, &links);
            diagnostics.Format(", made from %d components index %d", components, item.GetIndexInParent());
            text += diagnostics;
        }
        diagnostics.Format(", index = %d", item.GetIndexInParent());
        text += diagnostics;
    }
    return text;
}

void CSchematicWnd::OnSetCursor()
{
    // Acts only when no special cursor was chosen, so an id stored by UpdateCursor is left alone.
    // During a resize the diagonal shape is kept even when the pointer runs off the handle.
    if (m_cursorId == 0 && m_resizing)
        SetCursor(CursorShape::SizeNWSE);
    else if (m_cursorId == 0 && GetCursorPictureKey() != 0)
        SetCursor(CursorShape::Arrow);
    SetStatusText(BuildStatusText());
}

void CSchematicWnd::RefreshStatusText()
{
    // During a drop the status bar keeps the hint set by MoveSelectionStep. EndDrop clears
    // m_dropping before it calls this, so the normal text returns then.
    if (!m_dropping)
        SetStatusText(BuildStatusText());
}

void CSchematicWnd::UpdateHoverFeedback(unsigned flags, CPoint point)
{
    if (!m_pModel->IsApplicationMode())
    {
        // The buttons go first, since the connector, label and tooltip steps all read m_hoverKind.
        // The connector follows because UpdateLabelHover gives way to its frame.
        UpdateActionButtonHover(flags, point);
        UpdateConnectorHover(flags, point.x, point.y);
    }
    UpdateCursor(flags, point.x, point.y);
    UpdateLinkHover(point);
    UpdateLabelHover(flags, point);
    // Comes after UpdateLinkHover, as the tooltip is handled differently while m_linkHover is set.
    if (!m_pModel->IsApplicationMode())
        UpdateModuleHint(point.x, point.y);
    // Runs last, so that the status text is built from the hover states settled above.
    OnSetCursor();
}
