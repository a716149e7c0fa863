// Pen and CustomLineCap: settings with their validity checks. How a pen's
// settings become a stroke is Graphics' (GraphicsDraw.cpp).
#include "platform/graphics/Pen.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/GraphicsPath.h"

#include <cmath>

namespace gfx
{

// ---- CustomLineCap ----

CustomLineCap::CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath, LineCap baseCap,
    REAL baseInset)
    : m_baseCap(baseCap), m_baseInset(baseInset)
{
    // The cap owns clones, so the caller keeps ownership of the paths passed in. A null path
    // leaves that part of the cap empty.
    if (fillPath)
        m_fillPath.reset(fillPath->Clone());
    if (strokePath)
        m_strokePath.reset(strokePath->Clone());
}

// m_baseCap and m_baseInset have no default initialiser and get their values from the assignment.
CustomLineCap::CustomLineCap(const CustomLineCap& other)
{
    *this = other;
}

// Written by hand because the paths are held by unique_ptr and need cloning. A new field has to be
// added here too, or copies and Clone lose it; the status is not carried over.
CustomLineCap& CustomLineCap::operator=(const CustomLineCap& other)
{
    if (this == &other)
        return *this;
    m_fillPath.reset(other.m_fillPath ? other.m_fillPath->Clone() : nullptr);
    m_strokePath.reset(other.m_strokePath ? other.m_strokePath->Clone() : nullptr);
    m_baseCap = other.m_baseCap;
    m_baseInset = other.m_baseInset;
    m_widthScale = other.m_widthScale;
    m_strokeStartCap = other.m_strokeStartCap;
    m_strokeEndCap = other.m_strokeEndCap;
    m_strokeJoin = other.m_strokeJoin;
    return *this;
}

// Defined here, where GraphicsPath is complete: the header just declares it, and unique_ptr needs
// the full type to delete it.
CustomLineCap::~CustomLineCap() = default;

Status CustomLineCap::SetStrokeCaps(LineCap startCap, LineCap endCap)
{
    // Anchor caps and LineCapCustom lie above LineCapTriangle and are refused, though a Pen takes
    // them. Both caps are checked before either is stored.
    if (startCap > LineCapTriangle || endCap > LineCapTriangle)
        return SetStatus(InvalidParameter);
    m_strokeStartCap = startCap;
    m_strokeEndCap = endCap;
    return Ok;
}

Status CustomLineCap::GetStrokeCaps(LineCap* startCap, LineCap* endCap) const
{
    if (!startCap || !endCap)
        return SetStatus(InvalidParameter);
    *startCap = m_strokeStartCap;
    *endCap = m_strokeEndCap;
    return Ok;
}

Status CustomLineCap::SetStrokeJoin(LineJoin join)
{
    if (join < LineJoinMiter || join > LineJoinMiterClipped)
        return SetStatus(InvalidParameter);
    m_strokeJoin = join;
    return Ok;
}

Status CustomLineCap::SetBaseCap(LineCap baseCap)
{
    if (baseCap > LineCapTriangle)
        return SetStatus(InvalidParameter);
    m_baseCap = baseCap;
    return Ok;
}

Status CustomLineCap::SetBaseInset(REAL inset)
{
    if (!std::isfinite(inset))
        return SetStatus(InvalidParameter);
    m_baseInset = inset;
    return Ok;
}

Status CustomLineCap::SetWidthScale(REAL widthScale)
{
    if (!std::isfinite(widthScale))
        return SetStatus(InvalidParameter);
    m_widthScale = widthScale;
    return Ok;
}

// ---- Pen ----

Pen::Pen(const Color& color, REAL width) : m_color(color), m_width(width)
{
    // A bad width, NaN included, still leaves a usable pen of width 1, with the error kept in the
    // status. Zero is accepted.
    if (!std::isfinite(width) || width < 0)
    {
        m_width = 1;
        SetStatus(InvalidParameter);
    }
}

// The black colour holds until SetBrush replaces it, and remains the pen's colour when brush is
// null. An error recorded for the width by the first constructor is not cleared by a successful
// SetBrush.
Pen::Pen(const Brush* brush, REAL width) : Pen(Color(Color::Black), width)
{
    if (!brush)
    {
        SetStatus(InvalidParameter);
        return;
    }
    SetBrush(brush);
}

Pen::Pen(const Pen& other)
{
    *this = other;
}

// Brush and custom caps are cloned, so the two pens share no owned object. Each new setting must
// be copied here, since the copy constructor and Clone rely on it.
Pen& Pen::operator=(const Pen& other)
{
    if (this == &other)
        return *this;
    m_color = other.m_color;
    m_brush.reset(other.m_brush ? other.m_brush->Clone() : nullptr);
    m_width = other.m_width;
    m_unit = other.m_unit;
    m_startCap = other.m_startCap;
    m_endCap = other.m_endCap;
    m_dashCap = other.m_dashCap;
    m_customStart.reset(other.m_customStart ? other.m_customStart->Clone() : nullptr);
    m_customEnd.reset(other.m_customEnd ? other.m_customEnd->Clone() : nullptr);
    m_lineJoin = other.m_lineJoin;
    m_miterLimit = other.m_miterLimit;
    m_alignment = other.m_alignment;
    m_dashStyle = other.m_dashStyle;
    m_customDash = other.m_customDash;
    m_dashOffset = other.m_dashOffset;
    m_transform = other.m_transform;
    return *this;
}

Pen::~Pen() = default;

Status Pen::SetWidth(REAL width)
{
    if (!std::isfinite(width) || width < 0)
        return SetStatus(InvalidParameter);
    m_width = width;
    return Ok;
}

Status Pen::SetUnit(Unit unit)
{
    // UnitDisplay has to be named because the range test alone would let it through.
    if (unit == UnitDisplay || unit < UnitWorld || unit > UnitMillimeter)
        return SetStatus(InvalidParameter);
    m_unit = unit;
    return Ok;
}

Status Pen::SetColor(const Color& color)
{
    m_color = color;
    // A null m_brush is what marks a colour pen, so an old brush must go or it would still win
    // over m_color in GetBrush and GetPenType.
    m_brush.reset();
    return Ok;
}

Status Pen::GetColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    if (m_brush)
    {
        if (m_brush->GetType() != BrushTypeSolidColor)
            return SetStatus(WrongState);
        return static_cast<const SolidBrush*>(m_brush.get())->GetColor(color);
    }
    *color = m_color;
    return Ok;
}

Status Pen::SetBrush(const Brush* brush)
{
    if (!brush)
        return SetStatus(InvalidParameter);
    // Solid brushes are reduced to their colour, so m_brush holds just the other kinds and
    // PeekBrush gives null for a solid pen.
    if (brush->GetType() == BrushTypeSolidColor)
        return SetColor(static_cast<const SolidBrush*>(brush)->GetColorValue());
    // The clone is made before reset deletes the old brush, so brush may be the one PeekBrush
    // returned.
    m_brush.reset(brush->Clone());
    return Ok;
}

Brush* Pen::GetBrush() const
{
    if (m_brush)
        return m_brush->Clone();
    return new SolidBrush(m_color);
}

PenType Pen::GetPenType() const
{
    // The cast needs PenType and BrushType to use the same values for matching kinds.
    return m_brush ? PenType(m_brush->GetType()) : PenTypeSolidColor;
}

bool Pen::IsValidCap(LineCap cap)
{
    // Two separate ranges, as the values between LineCapTriangle and LineCapNoAnchor are not caps.
    return (cap >= LineCapFlat && cap <= LineCapTriangle) || (cap >= LineCapNoAnchor && cap <= LineCapArrowAnchor)
        || cap == LineCapCustom;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap)
{
    if (!IsValidCap(startCap) || !IsValidCap(endCap))
        return SetStatus(InvalidParameter);
    // The end caps are already checked and the dash cap is the last thing that can fail, so a
    // refused call changes none of the three.
    Status s = SetDashCap(dashCap);
    if (s != Ok)
        return s;
    m_startCap = startCap;
    m_endCap = endCap;
    return Ok;
}

Status Pen::SetStartCap(LineCap cap)
{
    if (!IsValidCap(cap))
        return SetStatus(InvalidParameter);
    // m_customStart is left alone: after a change to another cap, GetCustomStartCap still returns
    // the earlier custom one.
    m_startCap = cap;
    return Ok;
}

Status Pen::SetEndCap(LineCap cap)
{
    if (!IsValidCap(cap))
        return SetStatus(InvalidParameter);
    m_endCap = cap;
    return Ok;
}

Status Pen::SetDashCap(DashCap cap)
{
    if (cap != DashCapFlat && cap != DashCapRound && cap != DashCapTriangle)
        return SetStatus(InvalidParameter);
    m_dashCap = cap;
    return Ok;
}

Status Pen::SetCustomStartCap(const CustomLineCap* cap)
{
    if (!cap)
        return SetStatus(InvalidParameter);
    // The pen keeps its own clone, so later changes to cap do not reach it; call again to apply
    // them.
    m_customStart.reset(cap->Clone());
    m_startCap = LineCapCustom;
    return Ok;
}

Status Pen::SetCustomEndCap(const CustomLineCap* cap)
{
    if (!cap)
        return SetStatus(InvalidParameter);
    m_customEnd.reset(cap->Clone());
    m_endCap = LineCapCustom;
    return Ok;
}

Status Pen::SetLineJoin(LineJoin join)
{
    if (join < LineJoinMiter || join > LineJoinMiterClipped)
        return SetStatus(InvalidParameter);
    m_lineJoin = join;
    return Ok;
}

Status Pen::SetMiterLimit(REAL limit)
{
    if (!std::isfinite(limit))
        return SetStatus(InvalidParameter);
    // A miter is never shorter than the line is wide, so a smaller limit has no meaning and is
    // raised: 0.5 is stored as 1.
    m_miterLimit = limit < 1 ? 1 : limit;
    return Ok;
}

Status Pen::SetAlignment(PenAlignment alignment)
{
    if (alignment != PenAlignmentCenter && alignment != PenAlignmentInset)
        return SetStatus(InvalidParameter);
    m_alignment = alignment;
    return Ok;
}

Status Pen::SetDashStyle(DashStyle style)
{
    if (style < DashStyleSolid || style > DashStyleCustom)
        return SetStatus(InvalidParameter);
    m_dashStyle = style;
    return Ok;
}

Status Pen::SetDashPattern(const REAL* dashArray, int count)
{
    if (!dashArray || count <= 0)
        return SetStatus(InvalidParameter);
    std::vector<REAL> pattern(dashArray, dashArray + count);
    // Written as !(v > 0) so that NaN fails along with zero and negative lengths. The check runs
    // on a local copy, so a refused pattern leaves the old one and the style as they were.
    for (REAL v : pattern)
        if (!(v > 0) || !std::isfinite(v))
            return SetStatus(InvalidParameter);
    m_customDash = std::move(pattern);
    m_dashStyle = DashStyleCustom;
    return Ok;
}

Status Pen::GetDashPattern(REAL* dashArray, int count) const
{
    std::vector<REAL> units = DashUnits();
    // The array may be longer than needed and its tail is left untouched; a dash-dot pen needs
    // room for 4. GetDashPatternCount gives the size to allocate.
    if (!dashArray || count < int(units.size()))
        return SetStatus(InvalidParameter);
    for (size_t i = 0; i < units.size(); ++i)
        dashArray[i] = units[i];
    return Ok;
}

Status Pen::SetDashOffset(REAL offset)
{
    if (!std::isfinite(offset))
        return SetStatus(InvalidParameter);
    m_dashOffset = offset;
    return Ok;
}

// Lengths alternate between dash and gap, starting with a dash. In DashStyleDash a pen of width 2
// draws 6 and skips 2.
std::vector<REAL> Pen::DashUnits() const
{
    switch (m_dashStyle)
    {
    case DashStyleDash:
        return { 3, 1 };
    case DashStyleDot:
        return { 1, 1 };
    case DashStyleDashDot:
        return { 3, 1, 1, 1 };
    case DashStyleDashDotDot:
        return { 3, 1, 1, 1, 1, 1 };
    case DashStyleCustom:
        // Kept while another style is chosen, so going back to DashStyleCustom brings the same
        // pattern back.
        return m_customDash;
    default:
        return {};
    }
}

Status Pen::SetTransform(const Matrix* matrix)
{
    if (!matrix || !matrix->IsInvertible())
        return SetStatus(InvalidParameter);
    m_transform = *matrix;
    return Ok;
}

Status Pen::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    *matrix = m_transform;
    return Ok;
}

Status Pen::ResetTransform()
{
    return m_transform.Reset();
}

Status Pen::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    // Checked here so that the error is recorded on the pen and not on its inner matrix.
    if (!matrix)
        return SetStatus(InvalidParameter);
    return m_transform.Multiply(matrix, order);
}

Status Pen::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    // By default the new step acts before those already held: after ScaleTransform(2, 1),
    // TranslateTransform(5, 0) sends (0, 0) to (10, 0), whereas MatrixOrderAppend would give (5,
    // 0).
    return m_transform.Translate(dx, dy, order);
}

Status Pen::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    return m_transform.Scale(sx, sy, order);
}

Status Pen::RotateTransform(REAL angle, MatrixOrder order)
{
    return m_transform.Rotate(angle, order);
}

} // namespace gfx
