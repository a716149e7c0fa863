// Pen: how outlines are drawn (colour or brush, width in world units, dash
// pattern, caps, joins, alignment) and CustomLineCap, a cap made from a
// path. Drawing with them is Graphics'; the stroke outline for hit tests is
// detail/StrokeOutline.cpp.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Types.h"

#include <memory>
#include <vector>

namespace gfx
{

class Brush;
class GraphicsPath;

// A cap drawn from paths given in cap space: the origin is the line's end
// point, +y points away from the line along its direction and one unit is
// the pen's width times the width scale. The fill path is filled and the
// stroke path outlined; the line is shortened by base inset pen widths.
class CustomLineCap : public StatusHolder
{
public:
    CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath,
        LineCap baseCap = LineCapFlat, REAL baseInset = 0);
    CustomLineCap(const CustomLineCap& other);
    CustomLineCap& operator=(const CustomLineCap& other);
    ~CustomLineCap();

    CustomLineCap* Clone() const { return new CustomLineCap(*this); }

    Status SetStrokeCaps(LineCap startCap, LineCap endCap);
    Status GetStrokeCaps(LineCap* startCap, LineCap* endCap) const;
    Status SetStrokeJoin(LineJoin join);
    LineJoin GetStrokeJoin() const { return m_strokeJoin; }
    Status SetBaseCap(LineCap baseCap);
    LineCap GetBaseCap() const { return m_baseCap; }
    Status SetBaseInset(REAL inset);
    REAL GetBaseInset() const { return m_baseInset; }
    Status SetWidthScale(REAL widthScale);
    REAL GetWidthScale() const { return m_widthScale; }

    const GraphicsPath* GetFillPath() const { return m_fillPath.get(); }
    const GraphicsPath* GetStrokePath() const { return m_strokePath.get(); }

private:
    std::unique_ptr<GraphicsPath> m_fillPath;
    std::unique_ptr<GraphicsPath> m_strokePath;
    LineCap m_baseCap;
    REAL m_baseInset;
    REAL m_widthScale = 1;
    LineCap m_strokeStartCap = LineCapFlat;
    LineCap m_strokeEndCap = LineCapFlat;
    LineJoin m_strokeJoin = LineJoinMiter;
};

class Pen : public StatusHolder
{
public:
    // A width of 0 draws one device pixel wide whatever the transform.
    Pen(const Color& color, REAL width = 1.0f);
    Pen(const Brush* brush, REAL width = 1.0f);
    Pen(const Pen& other);
    Pen& operator=(const Pen& other);
    ~Pen();

    Pen* Clone() const { return new Pen(*this); }

    Status SetWidth(REAL width);
    REAL GetWidth() const { return m_width; }
    Status SetUnit(Unit unit);
    Unit GetUnit() const { return m_unit; }

    // A solid colour; replaces any brush.
    Status SetColor(const Color& color);
    Status GetColor(Color* color) const;    // WrongState for a brush pen
    // A copy of brush fills the outline.
    Status SetBrush(const Brush* brush);
    // A new copy of the pen's brush (a solid brush for a colour pen); the
    // caller deletes it.
    Brush* GetBrush() const;
    const Brush* PeekBrush() const { return m_brush.get(); }   // null for a colour pen
    PenType GetPenType() const;

    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    Status SetStartCap(LineCap cap);
    Status SetEndCap(LineCap cap);
    Status SetDashCap(DashCap cap);
    LineCap GetStartCap() const { return m_startCap; }
    LineCap GetEndCap() const { return m_endCap; }
    DashCap GetDashCap() const { return m_dashCap; }
    Status SetCustomStartCap(const CustomLineCap* cap);   // sets LineCapCustom
    Status SetCustomEndCap(const CustomLineCap* cap);
    const CustomLineCap* GetCustomStartCap() const { return m_customStart.get(); }
    const CustomLineCap* GetCustomEndCap() const { return m_customEnd.get(); }

    Status SetLineJoin(LineJoin join);
    LineJoin GetLineJoin() const { return m_lineJoin; }
    Status SetMiterLimit(REAL limit);
    REAL GetMiterLimit() const { return m_miterLimit; }
    Status SetAlignment(PenAlignment alignment);
    PenAlignment GetAlignment() const { return m_alignment; }

    // Dash lengths are multiples of the width, as are custom patterns.
    Status SetDashStyle(DashStyle style);
    DashStyle GetDashStyle() const { return m_dashStyle; }
    Status SetDashPattern(const REAL* dashArray, int count);  // sets DashStyleCustom
    int GetDashPatternCount() const { return int(DashUnits().size()); }
    Status GetDashPattern(REAL* dashArray, int count) const;
    Status SetDashOffset(REAL offset);      // in widths
    REAL GetDashOffset() const { return m_dashOffset; }
    // The pattern of the current style in widths; empty for a solid pen.
    std::vector<REAL> DashUnits() const;

    // A transform of the pen's shape (its width), applied after the world
    // transform's scaling of the width.
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    const Matrix& Transform() const { return m_transform; }

private:
    static bool IsValidCap(LineCap cap);

    Color m_color;
    std::unique_ptr<Brush> m_brush;
    REAL m_width;
    Unit m_unit = UnitWorld;
    LineCap m_startCap = LineCapFlat;
    LineCap m_endCap = LineCapFlat;
    DashCap m_dashCap = DashCapFlat;
    std::unique_ptr<CustomLineCap> m_customStart;
    std::unique_ptr<CustomLineCap> m_customEnd;
    LineJoin m_lineJoin = LineJoinMiter;
    REAL m_miterLimit = 10;
    PenAlignment m_alignment = PenAlignmentCenter;
    DashStyle m_dashStyle = DashStyleSolid;
    std::vector<REAL> m_customDash;
    REAL m_dashOffset = 0;
    Matrix m_transform;
};

} // namespace gfx
