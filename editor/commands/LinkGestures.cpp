// CSchematicWnd's link hover and bend-point gestures: the link under the
// pointer (highlighted, pulsing, its bend points as handles), a press on it
// (Ctrl deletes, Shift straightens, else a bend point is dragged: one edit
// at the release, Escape or a right press put it back), and the link
// menu's commands. They work on the editor's link geometry (CLinkRef) and
// make its actions, so they are defined here rather than in window/.
#include "editor/actions/ActChangeLinkPoints.h"
#include "editor/actions/LinkActions.h"
#include "editor/geometry/LinkRef.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/SchematicWnd.h"

#include "core/Link.h"
#include "core/LinkDrawing.h"
#include "core/ModuleContents.h"
#include "drawing/GraphicsQualityGuard.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/window/KeyState.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const kFrozenLinkText =
    "Frozen Link\nLinks shown as dotted red lines have been frozen by the software because they form part of an "
    "infinite loop.\nIn most cases you should remove such links from your schematic. If more than one link is "
    "frozen it may be that only the link that feeds back needs to be removed, the others may then unfreeze when "
    "the next message passes through them";

// The cursors a hovered link gives.
constexpr int kCursorBendPoint = 160;
constexpr int kCursorBendDrag = 171;
constexpr int kCursorLink = 172;
constexpr int kCursorStraighten = 174;

constexpr unsigned kLinkPulseMs = 100;
constexpr gfx::ARGB kDarkInk = 0xFF606060;
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;

bool KeyDown(int vk)
{
    return GetKeyState(vk) < 0;
}

// 0.59 G + 0.3 R + 0.11 B: a light link gets dark marks, a dark one white.
float Luminance(gfx::ARGB colour)
{
    const float r = static_cast<float>((colour >> 16) & 0xFF);
    const float g = static_cast<float>((colour >> 8) & 0xFF);
    const float b = static_cast<float>(colour & 0xFF);
    return 0.59f * g + 0.3f * r + 0.11f * b;
}

// The hit tolerance round a link, in pixels.
float LinkTolerance(float zoom)
{
    return zoom / 8 + 4;
}

// The client area the hovered link and its marks cover: its bounds grown by
// a zoom, and by the pointer's tolerance, which the Ctrl marker reaches.
CRect HoveredLinkArea(const CSchematicModel& model, const CLinkRef& link)
{
    const float z = model.GetZoom();
    const gfx::RectF b = link.GetBounds(z);
    const float grow = z + LinkTolerance(z) + 1;
    const gfx::RectF c = model.ViewRectToClient(b.X - grow, b.Y - grow, b.Width + 2 * grow, b.Height + 2 * grow);
    return CRect(static_cast<int>(std::floor(c.X)), static_cast<int>(std::floor(c.Y)),
                 static_cast<int>(c.GetRight() + 0.5f), static_cast<int>(c.GetBottom() + 0.5f));
}
}

// ---- The hovered link

void CSchematicWnd::CLinkRefDeleter::operator()(CLinkRef* pLink) const
{
    delete pLink;
}

CLinkRef& CSchematicWnd::HoverLinkRef()
{
    if (!m_hoverLink)
        m_hoverLink.reset(new CLinkRef());
    return *m_hoverLink;
}

CLink* CSchematicWnd::HitTestLink(CPoint point) const
{
    const auto* pModifier = dynamic_cast<const CSchematicModifier*>(m_pModel.get());
    if (!pModifier || !pModifier->GetDocument())
        return nullptr;
    const float z = pModifier->GetZoom();
    const gfx::PointF v = pModifier->ClientPointToView(point.x, point.y);
    for (const CLinkRef& link : pModifier->CollectModuleLinks())
        if (link.HitTestSegment(v.X, v.Y, LinkTolerance(z), z, nullptr, nullptr) >= 0)
            return link.Get();
    return nullptr;
}

CLink* CSchematicWnd::GetHoveredLink() const
{
    if (!m_hoverLink || m_hoverLink->IsEmpty())
        return nullptr;
    // An edit, an undo or the engine may have removed the link since it was
    // hovered: only a link still in the shown module counts.
    const auto* pModifier = dynamic_cast<const CSchematicModifier*>(m_pModel.get());
    if (!pModifier)
        return nullptr;
    for (const CLinkRef& link : pModifier->CollectModuleLinks())
        if (link == *m_hoverLink)
            return link.Get();
    return nullptr;
}

int CSchematicWnd::GetHoveredLinkPulse() const
{
    return m_hoverLink ? m_hoverLink->GetPulse() : 0;
}

void CSchematicWnd::RedrawHoveredLink()
{
    CLink* pLink = GetHoveredLink();
    if (!pLink || !GetSynth() || !IsCreated())
        return;
    RedrawRectNow(HoveredLinkArea(*m_pModel, CLinkRef(pLink)));
}

void CSchematicWnd::ClearLinkHover()
{
    if (!m_linkHover)
        return;
    const CLink* pLink = GetHoveredLink();
    const CRect area = pLink ? HoveredLinkArea(*m_pModel, *m_hoverLink) : CRect();
    m_linkHover = false;
    if (!area.IsRectEmpty() && GetSynth() && IsCreated())
        RedrawRectNow(area);
}

void CSchematicWnd::UpdateLinkHover(CPoint point)
{
    if (m_pModel->IsApplicationMode())
        return;
    const CPoint v = ToViewPoint(point);
    const float z = m_pModel->GetZoom();
    // A selected item, a resize handle, an action button or a framed
    // connector is what a click there would take.
    bool covered = m_hoverKind != -1 || m_connectorBandActive;
    CInstRef hit;
    if (!covered && m_pModel->HitTest(v.x, v.y, hit))
        covered = hit.HitTestResizeHandle(v.x, v.y, z) || m_pModel->IsSelected(hit);
    CLink* pLink = covered ? nullptr : HitTestLink(point);
    if (covered && m_linkHover)
    {
        ClearLinkHover();
        if (m_hoverKind == -1)
            m_tooltip.Activate(false);
        return;
    }
    if (pLink)
    {
        if (m_backBufferStale)
        {
            RepaintBackBuffer();
            m_backBufferStale = false;
        }
        if (CLinkRef(pLink).HasError())
            m_tooltip.Show(kFrozenLinkText, CRect(point.x - 3, point.y - 3, point.x + 3, point.y + 3));
        if (m_linkHover && GetHoveredLink() == pLink)
        {
            // The marks follow the pointer along the link.
            RedrawHoveredLink();
        }
        else
        {
            ClearLinkHover();
            HoverLinkRef() = CLinkRef(pLink);
            m_linkHover = true;
            RedrawHoveredLink();
            // The pulse shares the editing timer: it waits while the
            // automatic links or the panel timer hold it.
            const bool slotFree = m_editTimer == 0 || m_editTimer == kTimerLinkPulse;
            if (!m_bendDragging && slotFree)
                ArmEditTimer(kTimerLinkPulse, kLinkPulseMs);
        }
    }
    else if (m_linkHover)
    {
        ClearLinkHover();
        m_tooltip.Activate(false);
    }
    if (!covered)
        UpdateCursor(0, point.x, point.y);
}

void CSchematicWnd::StepLinkPulse()
{
    KillEditTimer();
    if (!m_linkHover || !GetHoveredLink())
    {
        m_linkHover = false;
        return;
    }
    if (!m_bendDragging)
    {
        m_hoverLink->StepPulse();
        RedrawHoveredLink();
    }
    ArmEditTimer(kTimerLinkPulse, kLinkPulseMs);
}

int CSchematicWnd::ChooseLinkCursorId(unsigned flags, CPoint point) const
{
    const CLink* pLink = GetHoveredLink();
    if (!pLink)
        return -1;
    const CLinkRef link(const_cast<CLink*>(pLink));
    if (KeyDown(VK_SHIFT) && link.HasBendPoints())
        return kCursorStraighten;
    if (KeyDown(VK_CONTROL))
        return 0;
    if (m_bendDragging)
        return kCursorBendDrag;
    const float z = m_pModel->GetZoom();
    const gfx::PointF v = m_pModel->ClientPointToView(point.x, point.y);
    if (link.HitTestBendPoint(v.X, v.Y, z / 2, z, nullptr) >= 0)
        return kCursorBendPoint;
    (void)flags;
    return kCursorLink;
}

// ---- Drawing the hovered link

void CSchematicWnd::DrawHoveredLink(gfx::Graphics& graphics)
{
    CLink* pLink = GetHoveredLink();
    if (!pLink)
        return;
    const CLinkRef& link = *m_hoverLink;
    const float z = m_pModel->GetZoom();
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    GraphicsQualityGuard quality(graphics);
    link.Draw(graphics, o.X, o.Y, z, m_bendDragging, 0.0f, 0.0f);
    if (m_syncPainter)
        return;
    const gfx::ARGB colour = GetLinkColour(*pLink);
    const float luminance = Luminance(colour);
    const gfx::PointF v = m_pModel->ClientPointToView(m_mousePos.x, m_mousePos.y);
    const auto toClient = [&](gfx::PointF p) { return gfx::PointF(p.X - o.X, p.Y - o.Y); };
    if (KeyDown(VK_SHIFT) && link.HasBendPoints())
    {
        // The line the link would take without the bend point under the
        // pointer; off every bend point, the straight line Shift+click
        // leaves.
        const std::vector<gfx::PointF> path = link.GetPathPoints(z);
        const int i = link.HitTestBendPoint(v.X, v.Y, z / 2, z, nullptr);
        const gfx::PointF a = i >= 0 ? path[i] : path.front();
        const gfx::PointF b = i >= 0 ? path[i + 2] : path.back();
        gfx::Pen dashed(gfx::Color((colour & 0x00FFFFFF) | 0x40000000), z / 4);
        dashed.SetDashStyle(gfx::DashStyleDash);
        graphics.DrawLine(&dashed, toClient(a), toClient(b));
        return;
    }
    if (KeyDown(VK_CONTROL))
    {
        // The delete marker: a disc in the link's colour with a cross.
        const gfx::RectF box(m_mousePos.x - 5 * z / 8, m_mousePos.y - 5 * z / 8, 10 * z / 8 + 1, 10 * z / 8 + 1);
        gfx::SolidBrush fill{gfx::Color(colour)};
        gfx::Pen rim(gfx::Color(colour), 3 * z / 8);
        graphics.FillEllipse(&fill, box);
        graphics.DrawEllipse(&rim, box);
        const float in = 3 * z / 8;
        gfx::Pen cross(gfx::Color(luminance > 128 ? kDarkInk : kWhite), 1.6f * z / 8);
        graphics.DrawLine(&cross, box.X + in, box.Y + in, box.GetRight() - in, box.GetBottom() - in);
        graphics.DrawLine(&cross, box.GetRight() - in, box.Y + in, box.X + in, box.GetBottom() - in);
        return;
    }
    gfx::SolidBrush handle{gfx::Color(luminance < 129 ? kWhite : kDarkInk)};
    const float side = 3 * z / 8;
    for (const gfx::PointF& p : link.GetBendPoints(z))
    {
        const gfx::PointF c = toClient(p);
        graphics.FillRectangle(&handle, c.X - side / 2, c.Y - side / 2, side, side);
    }
}

// ---- Presses on a link and bend drags

bool CSchematicWnd::PressOnLink(unsigned flags, CPoint point)
{
    if (m_syncPainter || m_pModel->IsApplicationMode() || !CanEdit())
        return false;
    CLink* pLink = HitTestLink(point);
    if (!pLink)
        return false;
    if (GetHoveredLink() != pLink)
        HoverLinkRef() = CLinkRef(pLink);
    m_linkHover = true;
    if (flags & MK_CONTROL)
        DeleteHoveredLink();
    else if (flags & MK_SHIFT)
        OnStraightenLink();
    else
        BeginBendDrag(point);
    return true;
}

void CSchematicWnd::BeginBendDrag(CPoint point)
{
    if (!GetHoveredLink())
        return;
    if (m_backBufferStale)
    {
        RepaintBackBuffer();
        m_backBufferStale = false;
    }
    SetCapture();
    ClearSelectionAndWireless();
    RedrawAllNow();
    m_bendDragging = true;
    CLinkRef& link = *m_hoverLink;
    const float z = m_pModel->GetZoom();
    m_bendStartPoints = link.GetBendPoints(z);
    const gfx::PointF v = m_pModel->ClientPointToView(point.x, point.y);
    m_bendIndex = link.HitTestBendPoint(v.X, v.Y, z / 2, z, nullptr);
    // A new point lands on the grid point nearest the press (the insertion
    // rounds to whole grid units), between the points around it.
    if (m_bendIndex < 0)
        m_bendIndex = link.InsertBendPoint(v.X, v.Y, z);
    MoveBendPointAndRedraw(point);
}

void CSchematicWnd::MoveBendPointAndRedraw(CPoint point)
{
    if (!m_bendDragging || !GetHoveredLink())
        return;
    CLinkRef& link = *m_hoverLink;
    const float z = m_pModel->GetZoom();
    CRect area = HoveredLinkArea(*m_pModel, link);
    // The point lands on the grid point nearest the pointer.
    const gfx::PointF v = m_pModel->ClientPointToView(point.x, point.y);
    link.MoveBendPoint(m_bendIndex, v.X, v.Y, z);
    area.UnionRect(area, HoveredLinkArea(*m_pModel, link));
    RedrawRectNow(area);
}

void CSchematicWnd::EndBendDrag()
{
    if (!m_bendDragging)
        return;
    m_bendDragging = false;
    if (GetCapture() == this)
        ReleaseCapture();
    std::vector<gfx::PointF> before = std::move(m_bendStartPoints);
    m_bendStartPoints.clear();
    CLink* pLink = GetHoveredLink();
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pLink || !pModifier)
        return;
    std::vector<gfx::PointF> after = m_hoverLink->GetBendPoints(pModifier->GetZoom());
    const bool same = before.size() == after.size() &&
        std::equal(before.begin(), before.end(), after.begin(),
                   [](const gfx::PointF& a, const gfx::PointF& b) { return a.Equals(b); });
    // A press on a bend point that did not move it changes nothing.
    if (!same)
        PerformAction(std::make_unique<ActChangeLinkPoints>(pModifier, *m_hoverLink, std::move(before),
                                                             std::move(after)));
}

void CSchematicWnd::CancelBendDrag()
{
    if (!m_bendDragging)
        return;
    m_bendDragging = false;
    if (GetCapture() == this)
        ReleaseCapture();
    if (GetHoveredLink())
        m_hoverLink->SetBendPoints(m_bendStartPoints, m_pModel->GetZoom());
    m_bendStartPoints.clear();
    RedrawAllNow();
}

// ---- The link commands (the menu opened at m_mousePos)

void CSchematicWnd::DeleteHoveredLink()
{
    CLink* pLink = GetHoveredLink();
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pLink || !pModifier)
        return;
    const LinkEnds ends = m_hoverLink->GetLinkEnds();
    ClearLinkHover();
    if (!ends.from.IsEmpty() && !ends.to.IsEmpty())
        PerformAction(std::make_unique<ActDeleteLink>(pModifier, ends.from, ends.fromIndex, ends.to, ends.toIndex));
    RepaintAfterCommand();
}

int CSchematicWnd::EditHoveredLinkPoints(int (*edit)(CLinkRef& link, gfx::PointF at, float zoom))
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!GetHoveredLink() || !pModifier)
        return -1;
    CLinkRef& link = *m_hoverLink;
    const float z = pModifier->GetZoom();
    const gfx::PointF v = pModifier->ClientPointToView(m_mousePos.x, m_mousePos.y);
    std::vector<gfx::PointF> before = link.GetBendPoints(z);
    const int index = edit(link, v, z);
    if (index < 0)
        return -1;
    PerformAction(std::make_unique<ActChangeLinkPoints>(pModifier, link, std::move(before), link.GetBendPoints(z)));
    RepaintAfterCommand();
    return index;
}

void CSchematicWnd::OnRemoveBendPoint()
{
    EditHoveredLinkPoints([](CLinkRef& link, gfx::PointF v, float z) {
        const int i = link.HitTestBendPoint(v.X, v.Y, z / 2, z, nullptr);
        if (i >= 0)
            link.RemoveBendPoint(i);
        return i;
    });
}

void CSchematicWnd::OnAddBendPoint()
{
    // The point is stored on the grid point nearest the pointer.
    const int index = EditHoveredLinkPoints(
        [](CLinkRef& link, gfx::PointF v, float z) { return link.InsertBendPoint(v.X, v.Y, z); });
    if (index >= 0)
        m_bendIndex = index;
}

void CSchematicWnd::OnStraightenLink()
{
    // A straight link stays as it is: no edit.
    EditHoveredLinkPoints([](CLinkRef& link, gfx::PointF, float z) {
        if (!link.HasBendPoints())
            return -1;
        link.SetBendPoints({}, z);
        return 0;
    });
}

bool CSchematicWnd::RunLinkCommand(unsigned id)
{
    switch (id)
    {
    case kCmdDeleteLink:
        DeleteHoveredLink();
        return true;
    case kCmdRemoveBendPoint:
        OnRemoveBendPoint();
        return true;
    case kCmdRemoveBendPoints:
        OnStraightenLink();
        return true;
    case kCmdAddBendPoint:
        OnAddBendPoint();
        return true;
    default:
        return false;
    }
}
