// CLinkRef: link geometry, bend-point edits, hit tests and the pulse.
#include "editor/geometry/LinkRef.h"

#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/LinkPoints.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kPulseStep = 10;
constexpr int kPulseTop = 99;       // above it the pulse turns down
constexpr int kPulseFloor = 70;     // at or below it the pulse turns up
// The curve is flattened to within one grid unit: the window's link
// tolerance is one grid unit, so a click on the drawn curve lands on the
// segment that carries it.
constexpr float kFlatness = 1.0f;
constexpr float kBoardMax = 32767.0f;

// Pixels to a stored grid coordinate: divide, add 0.5, truncate.
int16_t ToGrid(float pixels, float zoom)
{
    // At zoom 8, pixel 43 gives 5.375 + 0.5 = 5.875, stored as 5, and pixel 44 gives 6.0, stored
    // as 6.
    return static_cast<int16_t>(static_cast<int>(pixels / zoom + 0.5f));
}

gfx::PointF Scaled(const gfx::PointF& p, float scale)
{
    return gfx::PointF(p.X * scale, p.Y * scale);
}

// The cardinal spline through the points with the user's curvature.
gfx::GraphicsPath CurveThrough(const std::vector<gfx::PointF>& points)
{
    gfx::GraphicsPath path(gfx::FillModeAlternate);
    path.AddCurve(points.data(), static_cast<int>(points.size()), CAppSettings::Instance().m_linkCurvature);
    return path;
}

// The first segment of the polyline passing strictly closer than r to q
// (the foot within the segment); zero-length segments never match.
int HitPolyline(const std::vector<gfx::PointF>& p, gfx::PointF q, float r, gfx::PointF* pOut, float* pT)
{
    for (size_t i = 0; i + 1 < p.size(); i++)
    {
        const float dx = p[i + 1].X - p[i].X;
        const float dy = p[i + 1].Y - p[i].Y;
        const float length2 = dx * dx + dy * dy;
        // Two equal neighbouring points would make the divisions by length2 below divide by zero.
        if (length2 <= 0.0f)
            continue;
        // Projects q onto the segment: t is 0 at p[i] and 1 at p[i + 1]. For (0, 0) to (10, 0) and
        // q = (4, 3), t is 40 / 100 = 0.4 and the distance below is 30 / 100 * 10 = 3.
        const float t = ((q.X - p[i].X) * dx + (q.Y - p[i].Y) * dy) / length2;
        if (t < 0.0f || t > 1.0f)
            continue;
        const float distance = std::fabs(((p[i].Y - q.Y) * dx - (p[i].X - q.X) * dy) / length2) * std::sqrt(length2);
        // The first segment close enough wins, even if a later one is nearer; a radius of 0
        // matches nothing.
        if (r > distance)
        {
            if (pOut)
                *pOut = gfx::PointF(p[i].X + t * dx, p[i].Y + t * dy);
            if (pT)
                *pT = t;
            return static_cast<int>(i);
        }
    }
    return -1;
}
}

// ---- The link

bool CLinkRef::HasBendPoints() const
{
    return m_pLink && m_pLink->GetPoints();
}

bool CLinkRef::HasError() const
{
    return m_pLink && m_pLink->HasError();
}

int CLinkRef::GetOutputPosition() const
{
    return m_pLink ? m_pLink->GetOutputPosition() : -1;
}

int CLinkRef::GetInputPosition() const
{
    return m_pLink ? m_pLink->GetInputPosition() : -1;
}

int CLinkRef::GetOutputType() const
{
    CInstOutput* pOutput = m_pLink ? m_pLink->GetOutput() : nullptr;
    return pOutput ? pOutput->GetType() : -1;
}

int CLinkRef::GetInputType() const
{
    CInstInput* pInput = m_pLink ? m_pLink->GetInput() : nullptr;
    return pInput ? pInput->GetType() : -1;
}

LinkEnds CLinkRef::GetLinkEnds() const
{
    CInstOutput* pOutput = m_pLink ? m_pLink->GetOutput() : nullptr;
    CInstInput* pInput = m_pLink ? m_pLink->GetInput() : nullptr;
    // A link with an end missing, or an end without an owner, gives the same default record as an
    // empty reference.
    if (!pOutput || !pInput || !pOutput->GetOwner() || !pInput->GetOwner())
        return LinkEnds();
    CInst* pFrom = pOutput->GetOwner();
    // In the combined index the inputs come first: output 1 of an instance with 3 inputs is 3 + 1
    // = 4, while an input keeps its own index.
    return LinkEnds(CInstRef(pFrom), pFrom->GetInputCount() + pOutput->GetIndex(), CInstRef(pInput->GetOwner()),
                    pInput->GetIndex());
}

// ---- Points

gfx::PointF CLinkRef::GetStartPoint(float scale) const
{
    CInstOutput* pOutput = m_pLink ? m_pLink->GetOutput() : nullptr;
    return pOutput ? gfx::PointF(pOutput->GetX() * scale, pOutput->GetY() * scale) : gfx::PointF();
}

gfx::PointF CLinkRef::GetEndPoint(float scale) const
{
    CInstInput* pInput = m_pLink ? m_pLink->GetInput() : nullptr;
    return pInput ? gfx::PointF(pInput->GetX() * scale, pInput->GetY() * scale) : gfx::PointF();
}

std::vector<gfx::PointF> CLinkRef::GetBendPoints(float scale) const
{
    std::vector<gfx::PointF> points;
    const CLinkPoints* pBends = m_pLink ? m_pLink->GetPoints() : nullptr;
    // A straight link has no point list, so the null test in the loop condition makes it answer an
    // empty vector, as an empty reference does.
    for (int i = 0; pBends && i < pBends->GetCount(); i++)
        points.emplace_back(pBends->GetX(i) * scale, pBends->GetY(i) * scale);
    return points;
}

std::vector<gfx::PointF> CLinkRef::GetPathPoints(float scale) const
{
    if (!m_pLink)
        return {};
    std::vector<gfx::PointF> points = GetBendPoints(scale);
    // With the start in front, bend point i is path point i + 1.
    points.insert(points.begin(), GetStartPoint(scale));
    points.push_back(GetEndPoint(scale));
    return points;
}

std::vector<gfx::PointF> CLinkRef::GetFlattenedPath(float scale) const
{
    if (!HasBendPoints())
        return { GetStartPoint(scale), GetEndPoint(scale) };
    // Flattened in grid units, so that the tolerance is one grid unit at
    // every zoom.
    gfx::GraphicsPath path = CurveThrough(GetPathPoints(1.0f));
    // From here on Points() holds vertices of a polyline; before it, the path holds Bezier control
    // points, which need not lie on the curve.
    path.Flatten(nullptr, kFlatness);
    std::vector<gfx::PointF> points;
    points.reserve(path.Points().size());
    for (const gfx::PointF& p : path.Points())
        points.push_back(Scaled(p, scale));
    return points;
}

gfx::RectF CLinkRef::GetBounds(float scale) const
{
    if (!m_pLink)
        return gfx::RectF();
    // The curve can swing outside the points it passes through, so its box is taken from the path
    // and not from the extremes of the points.
    if (HasBendPoints())
    {
        gfx::RectF bounds;
        CurveThrough(GetPathPoints(scale)).GetBounds(&bounds);
        return bounds;
    }
    const gfx::PointF a = GetStartPoint(scale);
    const gfx::PointF b = GetEndPoint(scale);
    return gfx::RectF(std::min(a.X, b.X), std::min(a.Y, b.Y), std::fabs(a.X - b.X), std::fabs(a.Y - b.Y));
}

// ---- Bend-point edits

void CLinkRef::SetBendPoints(const std::vector<gfx::PointF>& points, float zoom)
{
    if (!m_pLink)
        return;
    if (points.empty())
    {
        // The list is deleted, not just emptied, because HasBendPoints only asks whether a list
        // exists; an empty one would still count as bent.
        m_pLink->DeletePoints();
        return;
    }
    CLinkPoints& bends = m_pLink->GetOrCreatePoints();
    // The link may already have a list, and AddPoint would add to its old points.
    bends.Clear();
    for (const gfx::PointF& p : points)
        bends.AddPoint(ToGrid(p.X, zoom), ToGrid(p.Y, zoom));
}

void CLinkRef::MoveBendPoint(int index, float x, float y, float zoom)
{
    CLinkPoints* pBends = m_pLink ? m_pLink->GetPoints() : nullptr;
    if (!pBends || index < 0 || index >= pBends->GetCount())
        return;
    const auto onBoard = [zoom](float v) {
        // The clamp comes before the casts, so a far drag stops at the edge instead of wrapping in
        // 16 bits. At zoom 10, -35 gives -3.0 and is stored as 0, and 400000 gives 40000.5 and is
        // stored as 32767.
        return static_cast<int16_t>(static_cast<int>(std::clamp(v / zoom + 0.5f, 0.0f, kBoardMax)));
    };
    pBends->SetPoint(index, onBoard(x), onBoard(y));
}

void CLinkRef::RemoveBendPoint(int index)
{
    CLinkPoints* pBends = m_pLink ? m_pLink->GetPoints() : nullptr;
    if (!pBends || index < 0 || index >= pBends->GetCount())
        return;
    pBends->RemovePoint(index);
    // Keeps the rule that a link without bend points has no list, on which HasBendPoints relies.
    if (pBends->GetCount() == 0)
        m_pLink->DeletePoints();
}

void CLinkRef::OffsetBendPoints(float dx, float dy)
{
    // The offsets are already in grid units, so no zoom is applied. Truncation goes towards zero:
    // 2.9 moves by 2 and -2.9 by -2.
    if (CLinkPoints* pBends = m_pLink ? m_pLink->GetPoints() : nullptr)
        pBends->OffsetAll(static_cast<int16_t>(static_cast<int>(dx)), static_cast<int16_t>(static_cast<int>(dy)));
}

void CLinkRef::CopyBendPointsFrom(const CLinkRef& other)
{
    if (!m_pLink)
        return;
    const CLinkPoints* pFrom = other.m_pLink ? other.m_pLink->GetPoints() : nullptr;
    if (!pFrom)
    {
        m_pLink->DeletePoints();
        return;
    }
    CLinkPoints& bends = m_pLink->GetOrCreatePoints();
    bends.Clear();
    // Stored grid units are copied directly; going through pixels and back could round them
    // differently.
    for (int i = 0; i < pFrom->GetCount(); i++)
        bends.AddPoint(pFrom->GetX(i), pFrom->GetY(i));
}

int CLinkRef::InsertBendPoint(float x, float y, float zoom)
{
    if (!m_pLink)
        return -1;
    // Where the click and each existing bend point lie along the line, on
    // the line as it is drawn now.
    const std::vector<gfx::PointF> line = GetFlattenedPath(zoom);
    float clickT = 0.0f;
    // The radius equals the zoom because one grid unit is that many pixels. The segment index and
    // clickT together give the click's place along the line.
    const int clickSegment = HitPolyline(line, gfx::PointF(x, y), zoom, nullptr, &clickT);
    if (clickSegment == -1)
        return -1;
    const std::vector<gfx::PointF> bends = GetBendPoints(zoom);
    // Fetched only after the hit is certain: a miss must not leave a straight link with an empty
    // list.
    CLinkPoints& points = m_pLink->GetOrCreatePoints();
    const int16_t gx = ToGrid(x, zoom);
    const int16_t gy = ToGrid(y, zoom);
    for (size_t i = 0; i < bends.size(); i++)
    {
        float bendT = 0.0f;
        const int bendSegment = HitPolyline(line, bends[i], 1.0f, nullptr, &bendT);
        // The new point goes before the first bend that lies further along the line. With bends on
        // segments 2 and 6 and a click on segment 4, the second bend is the first one beyond, so
        // the point gets index 1.
        if (clickSegment < bendSegment || (clickSegment == bendSegment && bendT > clickT))
        {
            // Refused like an append when the list is full.
            points.InsertPoint(static_cast<int>(i), gx, gy);
            return static_cast<int>(i);
        }
    }
    // No bend lies beyond the click, or the link was straight: the point goes last, and its index
    // is the number of bends before the insertion.
    points.AddPoint(gx, gy);
    return static_cast<int>(bends.size());
}

// ---- Hit tests

int CLinkRef::HitTestBendPoint(float x, float y, float half, float scale, gfx::PointF* pOut) const
{
    if (pOut)
        *pOut = gfx::PointF();
    const std::vector<gfx::PointF> bends = GetBendPoints(scale);
    for (size_t i = 0; i < bends.size(); i++)
    {
        const gfx::PointF& p = bends[i];
        // The lower edges belong to the square and the upper ones do not: with half = 4 around x =
        // 100, 96 hits and 104 misses.
        if (x >= p.X - half && x < p.X + half && y >= p.Y - half && y < p.Y + half)
        {
            if (pOut)
                *pOut = p;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CLinkRef::HitTestSegment(float x, float y, float tolerance, float scale, gfx::PointF* pOut, float* pT) const
{
    // Only pOut is reset for a miss; *pT keeps the value the caller gave it.
    if (pOut)
        *pOut = gfx::PointF();
    if (!m_pLink)
        return -1;
    return HitPolyline(GetFlattenedPath(scale), gfx::PointF(x, y), tolerance, pOut, pT);
}

// ---- Pulse and drawing

void CLinkRef::StepPulse()
{
    m_pulse += m_pulseRising ? kPulseStep : -kPulseStep;
    // The direction changes only at the limits: 100 is above 99, so the pulse turns down; 90 and
    // 80 leave it falling; 70 turns it up again. The first climb from 0 also passes the lower
    // test, which just confirms that it is rising.
    if (m_pulse > kPulseTop || m_pulse <= kPulseFloor)
        m_pulseRising = m_pulse <= kPulseTop;
}

void CLinkRef::Draw(gfx::Graphics& graphics, float originX, float originY, float scale, bool dragging, float endX,
                    float endY) const
{
    if (!m_pLink)
        return;
    graphics.TranslateTransform(-originX, -originY);
    m_pLink->Draw(graphics, scale, dragging, endX, endY, m_pulse);
    // The opposite shift cancels the first, so the next drawing on the same graphics does not
    // start displaced.
    graphics.TranslateTransform(originX, originY);
}
