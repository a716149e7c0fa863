// CSchematicWnd's editor hover states that lead to commands: the selection's
// action button under the pointer (its caption in the tooltip, the links
// "Link Selected" would make drawn as proposals) and the caption or
// connector label a click would edit. Each changes only what it repaints.
#include "window/SchematicWnd.h"

#include "drawing/GraphicsQualityGuard.h"
#include "drawing/RoundRect.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "platform/window/KeyState.h"

#include <algorithm>
#include <cmath>

namespace
{
// The action-button kind that links the selected items.
constexpr int16_t kLinkSelectedKind = 4;
// Hovering it marks the selected modules: the whole selection repaints.
constexpr int16_t kAddToToolboxKind = 5;
// Used as a strict lower bound by HasArea: a side of this length or less counts as no extent.
constexpr float kMinExtent = 1.1920929e-7f;
// The hovered label's box: white while edited, faint white for an empty
// label offered with Ctrl, outlined in translucent grey.
constexpr gfx::ARGB kLabelFill = 0xFFFFFFFF;
// The alpha byte comes first: 0x20 is 32 of 255, so about an eighth of the white covers what lies
// below.
constexpr gfx::ARGB kLabelFaintFill = 0x20FFFFFF;
constexpr gfx::ARGB kLabelOutline = 0x40404040;

// Both sides must exceed the minimum, so a default-constructed RectF fails. That is how
// m_hoverRect says that no button is hovered.
bool HasArea(const gfx::RectF& r)
{
    return r.Width > kMinExtent && r.Height > kMinExtent;
}

// Rounds outwards before adding the margin, so the integer rectangle covers the whole float one.
// With X 10.4, right edge 20.2 and margin 1 the result runs from 9 to 22.
CRect Grown(const gfx::RectF& r, int margin)
{
    return CRect(static_cast<int>(std::floor(r.X)) - margin, static_cast<int>(std::floor(r.Y)) - margin,
                 static_cast<int>(std::ceil(r.GetRight())) + margin, static_cast<int>(std::ceil(r.GetBottom())) + margin);
}
}

// ---- Action buttons

void CSchematicWnd::UpdateActionButtonHover(unsigned flags, CPoint point)
{
    if (m_pModel->IsApplicationMode())
        return;
    (void)flags;
    const CPoint v = ToViewPoint(point);
    const int index = m_pModel->HitTestActionButton(v.x, v.y);
    // The reset repaints the selection, so it runs only when a button was hovered before; moving
    // over empty ground costs nothing here.
    if (index < 0)
    {
        if (m_hoverKind != -1)
            ResetActionButtonState();
        return;
    }
    // Copied before m_hoverRect is replaced, because the frame around the previous button has to
    // be repainted as well.
    const gfx::RectF old = m_hoverRect;
    // m_hoverKind holds the button's index from the hit test, with -1 for none. The button's kind
    // is looked up from that index with GetItemAt wherever it is needed.
    if (index != m_hoverKind)
    {
        const gfx::RectF b = m_pModel->GetActionButtonRect(index);
        m_hoverRect = m_pModel->ViewRectToClient(b.X, b.Y, b.Width, b.Height);
        m_tooltip.Show(m_pModel->GetActionText(m_pModel->GetItemAt(static_cast<int16_t>(index))),
                       Grown(m_hoverRect, 0));
        m_hoverKind = index;
    }
    const int16_t kind = m_pModel->GetItemAt(static_cast<int16_t>(index));
    // The number of proposals before this call decides further down whether repainting the button
    // frames is enough.
    const size_t before = m_linkCandidates.size();
    // Linking needs at least two selected items. Over any other button the proposals are dropped,
    // which changes the count and so leads to the wider repaint.
    if (m_pModel->GetSelection().size() >= 2 && kind == kLinkSelectedKind)
        m_linkCandidates = m_pModel->GetLinkSelectedLinks();
    else if (!m_linkCandidates.empty())
        m_linkCandidates.clear();
    // The flag must cover just the redraws below. An early return added before it is cleared would
    // leave it set for later painting.
    m_suppressItemRedraws = true;
    const float z = m_pModel->GetZoom();
    if (m_linkCandidates.size() == before && kind != kAddToToolboxKind)
    {
        // Only the button frames changed.
        CRect area = Grown(m_hoverRect, static_cast<int>(z * 0.125f + 0.5f) + 1);
        // On the first hover there is no old frame to add. The margin is an eighth of the zoom,
        // rounded, plus one pixel: at zoom 8 that is 1 + 1 = 2 pixels on each side.
        if (HasArea(old))
            area.UnionRect(area, Grown(old, static_cast<int>(z * 0.125f + 0.5f) + 1));
        RedrawRectNow(area);
    }
    else
    {
        RedrawRectNow(GetSelectionClientRect(true));
        RedrawLinkCandidates();
    }
    m_suppressItemRedraws = false;
}

bool CSchematicWnd::IsToolboxHandOverHovered() const
{
    // The area test comes first because ResetActionButtonState empties the rectangle together with
    // setting the index to -1, so GetItemAt is not asked about -1 after a reset.
    if (!HasArea(m_hoverRect) || m_pModel->GetItemAt(static_cast<int16_t>(m_hoverKind)) != kAddToToolboxKind)
        return false;
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    // One selected item that is not a module is enough for true; an empty selection gives false.
    return std::any_of(selection.begin(), selection.end(), [](const CInstRef& item) { return !item.IsModule(); });
}

// Clears the hover state first and repaints afterwards, so that painting already finds no hovered
// button. The old rectangle is kept in a local for that repaint.
void CSchematicWnd::ResetActionButtonState()
{
    const bool hadLinks = !m_linkCandidates.empty();
    const gfx::RectF old = m_hoverRect;
    // Called while m_linkCandidates still holds the proposals; the list is emptied only below.
    if (hadLinks)
        HideLinkCandidates();
    m_hoverRect = gfx::RectF();
    m_hoverKind = -1;
    m_linkCandidates.clear();
    // The tooltip is shared. It stays up while a link is hovered or while UpdateModuleHint has
    // marked it as showing an item's text.
    if (!m_linkHover && !m_tooltipShown)
        m_tooltip.Activate(false);
    // The state above is reset even without a window; only the repainting needs one.
    if (!IsCreated())
        return;
    m_suppressItemRedraws = true;
    if (HasArea(old))
        RedrawRectNow(Grown(old, static_cast<int>(m_pModel->GetZoom() * 0.125f + 0.5f) + 1));
    RedrawRectNow(GetSelectionClientRect(true));
    m_suppressItemRedraws = false;
}

// ---- Labels

void CSchematicWnd::RedrawHoveredLabel()
{
    if (m_labelTarget.IsEmpty() || !IsCreated())
        return;
    // A connector index of -1 stands for the item's own caption, 0 and above for one of its
    // connectors.
    const gfx::RectF r = m_labelConnector == -1 ? m_pModel->MeasureItemLabel(m_labelTarget, m_pModel->GetZoom())
                                                : m_pModel->GetConnectorLabelRect(m_labelTarget, m_labelConnector);
    if (!HasArea(r))
        return;
    const gfx::RectF c = m_pModel->ViewRectToClient(r.X, r.Y, r.Width, r.Height);
    // The margin is one zoom unit rounded up, which leaves ample room for the outline: at zoom 8
    // it is 8 pixels, while the pen is 1.2 wide.
    RedrawRectNow(Grown(c, static_cast<int>(std::ceil(m_pModel->GetZoom()))));
}

void CSchematicWnd::UpdateLabelHover(unsigned flags, CPoint point)
{
    // While the label's edit control exists the hover state is frozen, so the label being edited
    // stays the target.
    if (m_pModel->IsApplicationMode() || GetDlgItem(kLabelEditId))
        return;
    // Ctrl counts if either the mouse flags or the keyboard state report it; GetKeyState is
    // negative while a key is down.
    const bool ctrl = (flags & MK_CONTROL) != 0 || GetKeyState(VK_CONTROL) < 0;
    const CPoint v = ToViewPoint(point);
    const gfx::PointF p(static_cast<float>(v.x), static_cast<float>(v.y));
    CInstRef hit;
    int connector = -2;     // none
    if (m_pModel->HitTest(v.x, v.y, hit))
    {
        // The caption is tried first. A point inside it never reaches the connector labels, even
        // when the caption is empty and Ctrl is up.
        if (m_pModel->MeasureItemLabel(hit, m_pModel->GetZoom()).Contains(p.X, p.Y))
        {
            if (!hit.GetCaption().IsEmpty() || ctrl)
                connector = -1;
        }
        else if (hit.IsRubyEdit() && m_pModel->IsSelected(hit))
        {
            // Connector names are edited in place on a selected code
            // component only; the last label holding the point wins.
            for (int i = 0; i < hit.GetConnectorCount(); i++)
                if (m_pModel->GetConnectorLabelRect(hit, i).Contains(p.X, p.Y) &&
                    (!hit.GetConnectorName(i).IsEmpty() || ctrl))
                    connector = i;
        }
    }
    // A hovered action button or a framed connector takes precedence over labels; a label hovered
    // until then is released at the end.
    if (connector != -2 && m_hoverKind == -1 && !m_connectorBandActive)
    {
        if (m_labelHover && (m_labelTarget != hit || m_labelConnector != connector))
        {
            // The flag is cleared and the old label repainted before SetLabelTarget changes the
            // target, since RedrawHoveredLabel finds its area from the target.
            m_labelHover = false;
            RedrawHoveredLabel();
        }
        if (!m_labelHover)
        {
            SetLabelTarget(hit, connector);
            m_labelHover = true;
        }
        // Repainted even when the label is the same, because DrawLabelHighlight reads the Ctrl key
        // while painting and its look may have changed.
        RedrawHoveredLabel();
        return;
    }
    if (m_labelHover)
    {
        // The target itself is kept, so the repaint still knows which area to restore.
        m_labelHover = false;
        RedrawHoveredLabel();
    }
}

void CSchematicWnd::DrawLabelHighlight(gfx::Graphics& graphics, bool editing)
{
    if (m_labelTarget.IsEmpty())
        return;
    const float z = m_pModel->GetZoom();
    const bool caption = m_labelConnector == -1;
    const gfx::RectF v = caption ? m_pModel->MeasureItemLabel(m_labelTarget, z)
                                 : m_pModel->GetConnectorLabelRect(m_labelTarget, m_labelConnector);
    if (!HasArea(v))
        return;
    const gfx::RectF r = m_pModel->ViewRectToClient(v.X, v.Y, v.Width, v.Height);
    GraphicsQualityGuard quality(graphics);
    gfx::SolidBrush white{gfx::Color(kLabelFill)};
    gfx::SolidBrush faint{gfx::Color(kLabelFaintFill)};
    gfx::Pen pen(gfx::Color(kLabelOutline), 1.2f * z / 8);
    const float radius = 0.2f * r.Height;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Asks for the caption or the connector's name, whichever the target means; an unnamed label
    // gets its faint box only while Ctrl is held.
    const bool unnamed = caption ? m_labelTarget.GetCaption().IsEmpty()
                                 : m_labelTarget.GetConnectorName(m_labelConnector).IsEmpty();
    if (editing || (unnamed && ctrl))
        FillRoundRectPath(graphics, editing ? white : faint, r.X, r.Y, r.Width, r.Height, radius);
    // Captions, edited labels and unnamed ones offered with Ctrl get a closed rounded box. Only a
    // named connector label that is not being edited goes on to the tab shape.
    if (caption || editing || (unnamed && ctrl))
    {
        DrawRoundRectPath(graphics, &pen, r.X, r.Y, r.Width, r.Height, radius);
        return;
    }
    // A named connector label: a tab closed by a half circle at the
    // connector's end (the left for an input, the right for an output).
    const bool input = m_labelConnector < m_labelTarget.GetInputCount();
    // The label's height is also the diameter of the half circle, so the straight edges stop h / 2
    // short of the rounded end.
    const float h = r.Height;
    gfx::GraphicsPath tab;
    if (input)
    {
        tab.AddLine(r.GetRight(), r.Y, r.X + h / 2, r.Y);
        // Starts at the top of the circle and sweeps backwards through its left side to the
        // bottom. With X 10 and height 10 the circle spans 10 to 20 and the straight edges begin
        // at 15.
        tab.AddArc(r.X, r.Y, h, h, 270, -180);
        tab.AddLine(r.X + h / 2, r.GetBottom(), r.GetRight(), r.GetBottom());
    }
    else
    {
        tab.AddLine(r.X, r.Y, r.GetRight() - h / 2, r.Y);
        // The mirror image: the positive sweep passes through the right side. The path is not
        // closed in either case, so the end opposite the half circle has no line.
        tab.AddArc(r.GetRight() - h, r.Y, h, h, 270, 180);
        tab.AddLine(r.GetRight() - h / 2, r.GetBottom(), r.X, r.GetBottom());
    }
    graphics.DrawPath(&pen, &tab);
}
