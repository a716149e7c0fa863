// CSchematicWnd's link gestures: dragging a new link out of an output,
// picking up an input's newest link and dropping it elsewhere or away, the
// automatic links proposed while one item moves (timers 1-3 flash and make
// them), the connector editor's commands, and the drawing of the dragged
// link and the proposals. The edits are the model's.
#include "window/SchematicWnd.h"

#include "core/Inst.h"
#include "core/Link.h"
#include "core/LinkDrawing.h"
#include "drawing/GraphicsQualityGuard.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
// A link on its way: dashed in translucent black.
constexpr gfx::ARGB kDraggedLinkColour = 0x64000000;

// The connector under a view point: its item and combined index (-1: none).
struct ConnectorAt
{
    CInstRef item;
    int index = -1;
};

// A hit on an item's body away from its connectors fills in the item but leaves the index at -1,
// so callers test the index before they treat the result as a connector.
ConnectorAt FindConnector(const CSchematicModel& model, CPoint view)
{
    ConnectorAt at;
    if (model.HitTest(view.x, view.y, at.item))
        at.index = at.item.HitTestConnector(view.x, view.y, model.GetZoom());
    return at;
}

// The points may come in any order, since a drag can run up or left. From (50, 40) to (10, 20)
// with a grow of 4, normalizing gives 10, 20, 50, 40 and inflating gives 6, 16, 54, 44.
CRect SpanRect(CPoint a, CPoint b, int grow)
{
    CRect r(a.x, a.y, b.x, b.y);
    r.NormalizeRect();
    r.InflateRect(grow, grow);
    return r;
}
}

// ---- Link drags

void CSchematicWnd::BeginLinkDrag(CPoint start, CPoint point)
{
    // The back buffer is brought up to date before the TrackLinkDrag call below, which already
    // redraws parts of the window.
    if (m_backBufferStale)
    {
        RepaintBackBuffer();
        m_backBufferStale = false;
    }
    m_tooltip.Activate(false);
    m_linkDragging = true;
    SetCapture();
    m_linkDragFrom = start;
    // There is no earlier pointer position yet, so the press point stands in for it too.
    TrackLinkDrag(point, point);
}

// Both ends are looked up afresh from their points on each step; no item is held between steps.
// The target counts as valid until a connector refuses it, so empty canvas stays valid: dropping a
// picked-up link there is how it is deleted.
void CSchematicWnd::TrackLinkDrag(CPoint previous, CPoint point)
{
    const float z = m_pModel->GetZoom();
    const CPoint v = ToViewPoint(point);
    m_linkTargetValid = true;
    m_linkDropPoint = point;
    gfx::RectF target;
    const ConnectorAt over = FindConnector(*m_pModel, v);
    const ConnectorAt pressed = FindConnector(*m_pModel, ToViewPoint(m_dragStart));
    if (over.index >= 0 && over.item.IsInputIndex(over.index))
    {
        if (m_pModel->CanDropLink(pressed.item, pressed.index, over.item, over.index))
        {
            // Only an accepted input fills this rectangle. Otherwise its size stays zero, which
            // switches the target band off below.
            target = over.item.GetConnectorRect(over.index, z);
            const gfx::PointF c = over.item.GetConnectorCenter(over.index, z);
            const gfx::PointF o = m_pModel->GetScrollOrigin();
            // Connector centres are in view coordinates, the drop point in client ones. A centre
            // at (300, 120) with the scroll origin at (200, 100) becomes (100, 20).
            m_linkDropPoint = RoundPointF(gfx::PointF(c.X - o.X, c.Y - o.Y));
            // DrawDraggedLink draws to m_mousePos, so overwriting it makes the line snap to the
            // connector's centre.
            m_mousePos = m_linkDropPoint;
        }
        else
        {
            m_linkTargetValid = false;
        }
    }
    else if (over.index >= 0)
    {
        // A link cannot end on an output, so releasing here makes no edit, even on the output the
        // drag began from.
        m_linkTargetValid = false;
    }
    const gfx::RectF c = m_pModel->ViewRectToClient(target.X - z, target.Y - z, target.Width + 2 * z,
                                                     target.Height + 2 * z);
    m_targetBand.Set(target.Width > 0 && target.Height > 0, c, false);
    if (m_targetBand.IsActive())
        RedrawRectNow(RectFToClientRect(c));

    // The press's item went away (an edit of a component): nothing to drag.
    if (pressed.item.IsEmpty())
    {
        // EndLinkDrag looks up the press point again, and with no connector there it only clears
        // the drag state.
        EndLinkDrag();
        return;
    }
    const int grow = static_cast<int>(2 * z);
    CRect area;
    // The union covers the line as it ran to the previous point, to the drop point, which may be
    // snapped, and to the raw pointer. Leaving out the first would let traces of the old line stay
    // behind.
    area.UnionRect(SpanRect(m_linkDragFrom, previous, grow), SpanRect(m_linkDragFrom, m_linkDropPoint, grow));
    area.UnionRect(area, SpanRect(m_linkDragFrom, point, grow));
    RedrawRectNow(area);
}

// The connector under the press decides the edit. From an input, its top link is deleted, moved to
// the front or moved to another input; from an output, a link is created, and only when the drop
// is on an input. The drag state is cleared whether or not an edit was made.
void CSchematicWnd::EndLinkDrag()
{
    if (GetCapture() == this)
        ReleaseCapture();
    m_linkDragging = false;
    if (m_linkTargetValid && CanEdit())
    {
        const ConnectorAt start = FindConnector(*m_pModel, ToViewPoint(m_dragStart));
        // A snapped drop point is the connector's centre, so this lookup uses the spot the user
        // saw the line jump to.
        const ConnectorAt end = FindConnector(*m_pModel, ToViewPoint(m_linkDropPoint));
        const bool endIsInput = end.index >= 0 && end.item.IsInputIndex(end.index);
        if (start.index >= 0 && start.item.IsInputIndex(start.index))
        {
            // This covers empty canvas as well as an item's body beside its connectors.
            if (end.index < 0)
                m_pModel->PerformLinkEdit(LinkEdit::DeleteTopLink, start.item, start.index, CInstRef(), -1);
            else if (end.item == start.item && end.index == start.index)
                m_pModel->PerformLinkEdit(LinkEdit::MoveToFront, start.item, start.index, CInstRef(), -1);
            else if (endIsInput)
                m_pModel->PerformLinkEdit(LinkEdit::MoveToInput, start.item, start.index, end.item, end.index);
        }
        else if (start.index >= 0 && endIsInput)
        {
            m_pModel->PerformLinkEdit(LinkEdit::CreateLink, start.item, start.index, end.item, end.index);
        }
    }
    // With the flag down, a second call without another tracking step makes no edit.
    m_linkTargetValid = false;
    m_targetBand.Clear(true);
    RedrawAllNow();
}

// ---- Automatic links

void CSchematicWnd::UpdateLinkCandidates()
{
    const CAppSettings& settings = CAppSettings::Instance();
    if (!settings.m_enableAutoLink)
        return;
    // The pending timer is dropped and armed again on each update, so the completion delay counts
    // from the latest one.
    KillEditTimer();
    m_blinkCount = 0;
    // A negative delay is raised to 0 first, because the cast to unsigned would turn it into an
    // enormous one.
    if (settings.m_autoComplete)
        ArmEditTimer(kTimerAutoLink, static_cast<unsigned>(std::max(settings.m_completeDelay, 0)));
    std::vector<LinkEnds> found = m_pModel->FindAutoLinks(m_pModel->GetSelection());
    if (found != m_linkCandidates)
        m_linkCandidates = std::move(found);
}

// Each area encloses one proposed line in client coordinates, with half a zoom unit to spare on
// every side, so a level or upright line still gets a real area. At zoom 8 and no scrolling, a
// line from (100, 50) to (60, 90) gives left 56, top 46, width 48 and height 48.
std::vector<CRect> CSchematicWnd::LinkCandidateAreas() const
{
    const float z = m_pModel->GetZoom();
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    std::vector<CRect> areas;
    for (const LinkEnds& link : m_linkCandidates)
    {
        const gfx::PointF a = link.from.GetConnectorCenter(link.fromIndex, z);
        const gfx::PointF b = link.to.GetConnectorCenter(link.toIndex, z);
        areas.push_back(RectFToClientRect(gfx::RectF(std::min(a.X, b.X) - o.X - z / 2,
                                                     std::min(a.Y, b.Y) - o.Y - z / 2, std::fabs(b.X - a.X) + z,
                                                     std::fabs(b.Y - a.Y) + z)));
    }
    return areas;
}

void CSchematicWnd::RedrawLinkCandidates()
{
    for (const CRect& area : LinkCandidateAreas())
        RedrawRectNow(area);
}

void CSchematicWnd::HideLinkCandidates()
{
    // The areas are painted while the list is empty, so without the
    // proposals; the list then comes back.
    const std::vector<CRect> areas = LinkCandidateAreas();
    std::vector<LinkEnds> shown = std::move(m_linkCandidates);
    // A moved-from vector has no guaranteed content, so it is cleared to be surely empty while the
    // areas are painted.
    m_linkCandidates.clear();
    for (const CRect& area : areas)
        RedrawRectNow(area);
    m_linkCandidates = std::move(shown);
}

void CSchematicWnd::CreateLinkCandidatesNow()
{
    // Links queued by CreateProposedLinksLater may already be waiting, so the current proposals
    // join them without duplicates: A, B queued and B, C proposed give A, B, C.
    for (const LinkEnds& link : m_linkCandidates)
        if (std::find(m_autoLinks.begin(), m_autoLinks.end(), link) == m_autoLinks.end())
            m_autoLinks.push_back(link);
    if (m_autoLinks.empty())
        return;
    const int made = m_pModel->CreateAutoLinks(m_autoLinks, m_directAutoLinks);
    m_autoLinks.clear();
    // Both lists are emptied before the redraw, which therefore shows no proposals beside the
    // links just made.
    m_linkCandidates.clear();
    m_blinkCount = 0;
    if (made > 0)
    {
        m_directAutoLinks = true;
        RedrawAllNow();
    }
}

void CSchematicWnd::CreateProposedLinksLater()
{
    // The queue gets a copy, because DrawLinkCandidates still needs the proposals for the flash,
    // and later changes to them leave the queue intact.
    m_autoLinks = m_linkCandidates;
    KillEditTimer();
    m_directAutoLinks = false;
    m_blinkCount = 2;
    ArmEditTimer(kTimerLinkFlash, 50);
}

// ---- Connector commands

void CSchematicWnd::DoConnectorCommand(const CInstRef& item, int connector, const CString& command)
{
    // Commands match exactly, and any other text is ignored.
    if (command == "*Delete")
        m_pModel->PerformConnectorEdit(ConnectorEdit::Delete, item, connector);
    else if (command == "*Add")
        m_pModel->PerformConnectorEdit(ConnectorEdit::Add, item, connector);
    else if (command == "*MoveUp")
        m_pModel->PerformConnectorEdit(ConnectorEdit::MoveUp, item, connector);
    else if (command == "*MoveDn")
        m_pModel->PerformConnectorEdit(ConnectorEdit::MoveDown, item, connector);
    else if (command == "*Name")
    {
        // Renaming is the label editor's: its commit is the edit.
        SetLabelTarget(item, connector);
        BeginLabelEdit();
    }
}

// ---- Drawing the gestures

void CSchematicWnd::DrawDraggedLink(gfx::Graphics& graphics)
{
    const float z = m_pModel->GetZoom();
    const ConnectorAt pressed = FindConnector(*m_pModel, ToViewPoint(m_dragStart));
    GraphicsQualityGuard quality(graphics);
    if (pressed.index >= 0 && pressed.item.IsInputIndex(pressed.index))
    {
        // The picked-up link keeps its bend points; its end follows the
        // pointer.
        CLink* pLink = pressed.item.GetTopInputLink(pressed.index);
        // An input without a link has nothing to pick up, so nothing is drawn.
        if (!pLink)
            return;
        const gfx::PointF o = m_pModel->GetScrollOrigin();
        const gfx::PointF end = m_pModel->ClientPointToView(m_mousePos.x, m_mousePos.y);
        // The link is drawn in view coordinates, so the origin is shifted for it and shifted back
        // afterwards. The plain line below already has client coordinates and needs no shift.
        graphics.TranslateTransform(-o.X, -o.Y);
        pLink->Draw(graphics, z, true, end.X, end.Y, 0);
        graphics.TranslateTransform(o.X, o.Y);
        return;
    }
    gfx::Pen dashed(gfx::Color(kDraggedLinkColour), z / 4);
    dashed.SetDashStyle(gfx::DashStyleDash);
    graphics.DrawLine(&dashed, m_linkDragFrom.x, m_linkDragFrom.y, m_mousePos.x, m_mousePos.y);
}

void CSchematicWnd::DrawLinkCandidates(gfx::Graphics& graphics)
{
    if (m_linkCandidates.empty())
        return;
    const float z = m_pModel->GetZoom();
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    GraphicsQualityGuard quality(graphics);
    gfx::Pen dashed(gfx::Color(kDraggedLinkColour), z / 4);
    dashed.SetDashStyle(gfx::DashStyleDash);
    for (const LinkEnds& link : m_linkCandidates)
    {
        CInst* pFrom = link.from.Get();
        if (!pFrom || link.to.IsEmpty())
            continue;
        // Combined indexes count the inputs first and then the outputs: with 3 inputs, index 5 is
        // output 2.
        CInstOutput* pOutput = pFrom->GetOutputAt(static_cast<short>(link.fromIndex - pFrom->GetInputCount()));
        gfx::Pen solid(gfx::Color(GetOutputLinkColour(pOutput)), z / 4);
        const gfx::PointF a = link.from.GetConnectorCenter(link.fromIndex, z);
        const gfx::PointF b = link.to.GetConnectorCenter(link.toIndex, z);
        // Solid and dashed in turn as the flash counter steps.
        graphics.DrawLine(m_blinkCount % 2 == 0 ? &solid : &dashed, a.X - o.X, a.Y - o.Y, b.X - o.X, b.Y - o.Y);
    }
}
