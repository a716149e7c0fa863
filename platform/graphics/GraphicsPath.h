// GraphicsPath: figures of lines and cubic Beziers, stored as points with
// point types as the drawing model keeps them; arcs, ellipses and cardinal
// splines become Beziers when added. Regions are in Region.h.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

#include <vector>

namespace gfx
{

class FontFamily;
class Graphics;
class Matrix;
class Pen;
class StringFormat;

class GraphicsPath : public StatusHolder
{
public:
    explicit GraphicsPath(FillMode fillMode = FillModeAlternate);
    // Points with their PathPointType bytes (start, line, Bezier, flags).
    GraphicsPath(const PointF* points, const uint8_t* types, int count, FillMode fillMode = FillModeAlternate);

    GraphicsPath* Clone() const { return new GraphicsPath(*this); }
    Status Reset();     // empty, alternate fill mode

    FillMode GetFillMode() const { return m_fillMode; }
    Status SetFillMode(FillMode mode);

    // The next item starts a new figure instead of joining the current one.
    Status StartFigure();
    Status CloseFigure();
    Status CloseAllFigures();

    // Open items join the current figure with a straight line from its last
    // point; closed items (rectangles, ellipses, pies, polygons, closed
    // curves) are figures of their own.
    Status AddLine(const PointF& p1, const PointF& p2);
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLines(const PointF* points, int count);
    // Angles in degrees, clockwise from the positive x axis (y down), on the
    // ellipse inside the rectangle; a sweep beyond 360 is cut to 360.
    Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
    Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
    Status AddBeziers(const PointF* points, int count);    // 3n + 1 points
    // Cardinal splines through the points; tension 0.5 unless given.
    Status AddCurve(const PointF* points, int count);
    Status AddCurve(const PointF* points, int count, REAL tension);
    Status AddCurve(const PointF* points, int count, int offset, int numberOfSegments, REAL tension);
    Status AddClosedCurve(const PointF* points, int count);
    Status AddClosedCurve(const PointF* points, int count, REAL tension);
    Status AddRectangle(const RectF& rect);
    Status AddRectangles(const RectF* rects, int count);
    Status AddEllipse(const RectF& rect);
    Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
    Status AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddPolygon(const PointF* points, int count);
    // Appends path's figures; with connect its first figure joins the
    // current open figure.
    Status AddPath(const GraphicsPath* path, bool connect);
    // The outlines of the text's glyphs laid out as Graphics::DrawString
    // lays them out; emSize is in world units. 8-bit (Windows-1252) text.
    Status AddString(const char* text, int length, const FontFamily* family, int style, REAL emSize,
        const RectF& layoutRect, const StringFormat* format);
    Status AddString(const char* text, int length, const FontFamily* family, int style, REAL emSize,
        const PointF& origin, const StringFormat* format);

    Status Transform(const Matrix* matrix);
    // Replaces curves by lines within flatness, after the optional matrix.
    Status Flatten(const Matrix* matrix = nullptr, REAL flatness = 0.25f);
    // Replaces the path by the area its outline covers when drawn with pen
    // (non-zero fill). The outline is the union of one quadrilateral per
    // flattened segment plus joins and caps, so it fills and hit-tests as
    // the stroke but has more figures than a traced outline would.
    Status Widen(const Pen* pen, const Matrix* matrix = nullptr, REAL flatness = 0.25f);

    // Bounds of the flattened path after the optional matrix, grown by half
    // the pen's width when a pen is given. An empty path gives (0,0,0,0).
    Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    // Inside test with the path's fill mode. The Graphics is not consulted
    // (its clip does not matter), as with the drawing model.
    bool IsVisible(const PointF& point, const Graphics* g = nullptr) const;
    bool IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const { return IsVisible(PointF(x, y), g); }
    // True when the point lies on the outline drawn with pen.
    bool IsOutlineVisible(const PointF& point, const Pen* pen, const Graphics* g = nullptr) const;
    bool IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics* g = nullptr) const
    {
        return IsOutlineVisible(PointF(x, y), pen, g);
    }

    int GetPointCount() const { return int(m_points.size()); }
    Status GetPathPoints(PointF* points, int count) const;
    Status GetPathTypes(uint8_t* types, int count) const;
    Status GetLastPoint(PointF* lastPoint) const;
    const std::vector<PointF>& Points() const { return m_points; }
    const std::vector<uint8_t>& Types() const { return m_types; }

private:
    void BeginOpenItem(const PointF& first);
    void AddBezierControls(const std::vector<PointF>& controls);
    void CloseCurrent();

    std::vector<PointF> m_points;
    std::vector<uint8_t> m_types;
    FillMode m_fillMode;
    bool m_newFigure = true;
};

} // namespace gfx
