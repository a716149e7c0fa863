// Brushes: settings, blends and the hatch pattern table. Patterns for Cairo
// are made in detail/BrushPattern.cpp.
#include "platform/graphics/Brush.h"

#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/detail/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace gfx
{

namespace
{

// Eight rows per style, bit 7 the leftmost pixel; the foreground colour
// where a bit is set.
const uint8_t kHatchPatterns[HatchStyleTotal][8] = {
    { 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 },     // horizontal
    { 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80 },     // vertical
    { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 },     // forward diagonal
    { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 },     // backward diagonal
    { 0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80 },     // cross
    { 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 },     // diagonal cross
    { 0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00 },     // 5 percent
    { 0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00 },     // 10
    { 0x88, 0x10, 0x22, 0x01, 0x88, 0x10, 0x22, 0x01 },     // 20
    { 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22 },     // 25
    { 0xAA, 0x44, 0x88, 0x11, 0xAA, 0x44, 0x88, 0x11 },     // 30
    { 0xAA, 0x55, 0xAA, 0x44, 0xAA, 0x55, 0xAA, 0x11 },     // 40
    { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 },     // 50
    { 0x55, 0xAA, 0x55, 0xBB, 0x55, 0xAA, 0x55, 0xEE },     // 60
    { 0x55, 0xBB, 0x77, 0xEE, 0x55, 0xBB, 0x77, 0xEE },     // 70
    { 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD },     // 75
    { 0x77, 0xEF, 0xDD, 0xFE, 0x77, 0xEF, 0xDD, 0xFE },     // 80
    { 0x7F, 0xFF, 0xDD, 0xFF, 0xF7, 0xFF, 0xDD, 0xFF },     // 90
    { 0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11 },     // light downward diagonal
    { 0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88 },     // light upward diagonal
    { 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99 },     // dark downward diagonal
    { 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99 },     // dark upward diagonal
    { 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83, 0xC1 },     // wide downward diagonal
    { 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1, 0x83 },     // wide upward diagonal
    { 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88 },     // light vertical
    { 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00 },     // light horizontal
    { 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA },     // narrow vertical
    { 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00 },     // narrow horizontal
    { 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC },     // dark vertical
    { 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00 },     // dark horizontal
    { 0x00, 0x00, 0x88, 0x44, 0x22, 0x11, 0x00, 0x00 },     // dashed downward diagonal
    { 0x00, 0x00, 0x11, 0x22, 0x44, 0x88, 0x00, 0x00 },     // dashed upward diagonal
    { 0xF0, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00 },     // dashed horizontal
    { 0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08 },     // dashed vertical
    { 0x80, 0x10, 0x02, 0x20, 0x01, 0x08, 0x40, 0x04 },     // small confetti
    { 0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D },     // large confetti
    { 0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18 },     // zigzag
    { 0x00, 0x18, 0xA4, 0x03, 0x00, 0x18, 0xA4, 0x03 },     // wave
    { 0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81 },     // diagonal brick
    { 0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08 },     // horizontal brick
    { 0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51 },     // weave
    { 0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0 },     // plaid
    { 0x00, 0x10, 0x08, 0x10, 0x00, 0x01, 0x80, 0x01 },     // divot
    { 0xAA, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00 },     // dotted grid
    { 0x80, 0x00, 0x22, 0x00, 0x08, 0x00, 0x22, 0x00 },     // dotted diamond
    { 0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01 },     // shingle
    { 0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99 },     // trellis
    { 0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8 },     // sphere
    { 0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88 },     // small grid
    { 0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99 },     // small checker board
    { 0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F },     // large checker board
    { 0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x80 },     // outlined diamond
    { 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00 },     // solid diamond
};

// The difference is taken in double, so falling ranges work too, and the result is rounded: from 0
// to 255 at 0.5 gives 127.5, hence 128. t must lie in 0..1, or the cast could wrap; LerpColor sees
// to that.
uint8_t Lerp8(uint8_t a, uint8_t b, double t)
{
    return uint8_t(std::lround(a + (double(b) - a) * t));
}

// Blends alpha and the colour channels separately, without weighting the colours by alpha. The
// clamp lets callers pass a t outside 0..1, which gives the nearer end colour.
Color LerpColor(Color a, Color b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return Color(Lerp8(a.GetA(), b.GetA(), t), Lerp8(a.GetR(), b.GetR(), t), Lerp8(a.GetG(), b.GetG(), t),
        Lerp8(a.GetB(), b.GetB(), t));
}

// Piecewise-linear value of (positions, values) at t.
double Interpolate(const std::vector<REAL>& positions, const std::vector<double>& values, double t)
{
    // A single value holds for the whole range, whatever its position.
    if (values.size() == 1)
        return values[0];
    // Finds the first position not below t and interpolates from the one before it. With positions
    // 0, 0.5, 1 and values 0, 1, 0, t = 0.25 gives u = 0.5 and the answer 0.5. Where two positions
    // are equal, t exactly on them takes the earlier value and anything above starts from the
    // later one, which makes a hard step.
    for (size_t i = 1; i < positions.size(); ++i)
    {
        if (t <= positions[i])
        {
            double span = positions[i] - positions[i - 1];
            // A zero span can be reached only at the first pair, since for later pairs t is
            // already above positions[i - 1]. It then answers the second value instead of dividing
            // by zero.
            double u = span > 0 ? (t - positions[i - 1]) / span : 1.0;
            return values[i - 1] + (values[i] - values[i - 1]) * std::clamp(u, 0.0, 1.0);
        }
    }
    // Reached when t lies past the last position.
    return values.back();
}

// Several positions must start at exactly 0, end at exactly 1 and never fall; equal neighbours are
// allowed. A single position may have any value. It reads the first and last elements, so callers
// test for null and for count < 1 beforehand.
bool ValidPositions(const REAL* positions, int count)
{
    if (count == 1)
        return true;
    if (positions[0] != 0 || positions[count - 1] != 1)
        return false;
    for (int i = 1; i < count; ++i)
        if (positions[i] < positions[i - 1])
            return false;
    return true;
}

// The share of a standard normal distribution below x, written with erfc: x = 0 gives 0.5, x = -2
// about 0.023.
double NormalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Rises smoothly from 0 at u = 0 to 1 at u = 1 (a normal curve's flank).
double BellFlank(double u)
{
    // The flank covers -2 to 2 standard deviations. The curve is not yet 0 or 1 there (about 0.023
    // and 0.977), so it is shifted by lo and stretched by hi - lo to meet both ends. u = 0.5 gives
    // 0.5, u = 0.25 about 0.14.
    const double k = 4.0;
    double lo = NormalCdf(-k / 2), hi = NormalCdf(k / 2);
    return (NormalCdf((u - 0.5) * k) - lo) / (hi - lo);
}

} // namespace

// ---- SolidBrush ----

Status SolidBrush::GetColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    *color = m_color;
    return Ok;
}

// ---- HatchBrush ----

HatchBrush::HatchBrush(HatchStyle style, const Color& foreColor, const Color& backColor)
    : Brush(BrushTypeHatchFill), m_style(style), m_fore(foreColor), m_back(backColor)
{
    // The style serves as a row index into kHatchPatterns, so a style out of range is replaced by
    // a valid one as well as reported.
    if (style < HatchStyleMin || style > HatchStyleMax)
    {
        m_style = HatchStyleHorizontal;
        SetStatus(InvalidParameter);
    }
}

Status HatchBrush::GetForegroundColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    *color = m_fore;
    return Ok;
}

Status HatchBrush::GetBackgroundColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    *color = m_back;
    return Ok;
}

// Checks the style again because it is a parameter here and need not come from a constructed
// brush.
uint8_t HatchBrush::PatternRow(HatchStyle style, int y)
{
    if (style < HatchStyleMin || style > HatchStyleMax)
        style = HatchStyleHorizontal;
    // The mask repeats the pattern every eight rows, also above the origin: y = 8 gives row 0 and
    // y = -1 gives row 7.
    return kHatchPatterns[style][y & 7];
}

// ---- TransformableBrush ----

Status TransformableBrush::SetTransform(const Matrix* matrix)
{
    // A matrix without an inverse is refused, and the transform in use stays as it was.
    if (!matrix || !matrix->IsInvertible())
        return SetStatus(InvalidParameter);
    m_transform = *matrix;
    return Ok;
}

Status TransformableBrush::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    *matrix = m_transform;
    return Ok;
}

Status TransformableBrush::ResetTransform()
{
    return m_transform.Reset();
}

// Only the null case is decided here; otherwise the answer is whatever Matrix::Multiply returns,
// as with the other methods that pass their work to m_transform.
Status TransformableBrush::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    return m_transform.Multiply(matrix, order);
}

Status TransformableBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    return m_transform.Translate(dx, dy, order);
}

Status TransformableBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    return m_transform.Scale(sx, sy, order);
}

Status TransformableBrush::RotateTransform(REAL angle, MatrixOrder order)
{
    return m_transform.Rotate(angle, order);
}

// ---- TextureBrush ----

TextureBrush::TextureBrush(const Image* image, WrapMode wrapMode) : TransformableBrush(BrushTypeTextureFill, wrapMode)
{
    if (!image || !image->GetStore() || wrapMode < WrapModeTile || wrapMode > WrapModeClamp)
    {
        // The brush exists all the same but holds no image, so users of m_image must allow for
        // null after a failed construction.
        SetStatus(InvalidParameter);
        return;
    }
    // The brush owns a clone and does not keep the caller's pointer, so the caller may delete the
    // image afterwards. An image that has a store is treated as a Bitmap, here and in the
    // constructor below.
    m_image.reset(static_cast<Bitmap*>(image->Clone()));
}

TextureBrush::TextureBrush(const Image* image, WrapMode wrapMode, const RectF& dstRect)
    : TransformableBrush(BrushTypeTextureFill, wrapMode)
{
    if (!image || !image->GetStore() || wrapMode < WrapModeTile || wrapMode > WrapModeClamp)
    {
        SetStatus(InvalidParameter);
        return;
    }
    const auto* bitmap = static_cast<const Bitmap*>(image);
    // Only the part inside dstRect is cloned, in the bitmap's own pixel format. A null answer, for
    // a rectangle Clone does not accept, is reported as a bad parameter.
    Bitmap* part = bitmap->Clone(dstRect, bitmap->GetPixelFormat());
    if (!part)
    {
        SetStatus(InvalidParameter);
        return;
    }
    m_image.reset(part);
}

Status TextureBrush::SetWrapMode(WrapMode wrapMode)
{
    // Clamp is allowed for textures, while LinearGradientBrush::SetWrapMode refuses it.
    if (wrapMode < WrapModeTile || wrapMode > WrapModeClamp)
        return SetStatus(InvalidParameter);
    m_wrapMode = wrapMode;
    return Ok;
}

// ---- GradientBrush ----

Status GradientBrush::SetBlend(const REAL* blendFactors, const REAL* blendPositions, int count)
{
    // The order of the tests matters: ValidPositions may run only once the pointer and the count
    // are known to be usable. Nothing is stored before all tests pass, so a refused call leaves
    // the old blend.
    if (!blendFactors || !blendPositions || count < 1 || !ValidPositions(blendPositions, count))
        return SetStatus(InvalidParameter);
    m_blend.factors.assign(blendFactors, blendFactors + count);
    m_blend.positions.assign(blendPositions, blendPositions + count);
    // Factors and preset colours exclude each other. ColorAt looks at the preset first, so one
    // left in place would hide the new blend; SetInterpolationColors clears the blend in turn.
    m_preset = GradientPreset();
    return Ok;
}

Status GradientBrush::GetBlend(REAL* blendFactors, REAL* blendPositions, int count) const
{
    // count is the room in the caller's arrays. It may exceed the stored number, and the elements
    // beyond that are left untouched.
    if (!blendFactors || !blendPositions || count < GetBlendCount())
        return SetStatus(InvalidParameter);
    std::copy(m_blend.factors.begin(), m_blend.factors.end(), blendFactors);
    std::copy(m_blend.positions.begin(), m_blend.positions.end(), blendPositions);
    return Ok;
}

Status GradientBrush::SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, int count)
{
    if (!presetColors || !blendPositions || count < 1 || !ValidPositions(blendPositions, count))
        return SetStatus(InvalidParameter);
    m_preset.colors.assign(presetColors, presetColors + count);
    m_preset.positions.assign(blendPositions, blendPositions + count);
    m_blend = GradientBlend();
    return Ok;
}

Status GradientBrush::GetInterpolationColors(Color* presetColors, REAL* blendPositions, int count) const
{
    if (!presetColors || !blendPositions || count < GetInterpolationColorCount())
        return SetStatus(InvalidParameter);
    std::copy(m_preset.colors.begin(), m_preset.colors.end(), presetColors);
    std::copy(m_preset.positions.begin(), m_preset.positions.end(), blendPositions);
    return Ok;
}

// Builds a blend that rises from 0 to scale at the focus and falls back to 0. Focus 0.5 with scale
// 1 gives positions 0, 0.5, 1 and factors 0, 1, 0.
Status GradientBrush::SetBlendTriangularShape(REAL focus, REAL scale)
{
    // Written as a negated range test so that NaN, for which each comparison is false, is refused
    // too.
    if (!(focus >= 0 && focus <= 1 && scale >= 0 && scale <= 1))
        return SetStatus(InvalidParameter);
    std::vector<REAL> f, p;
    // At focus 0 or 1 the outer point on that side is left out, since the focus itself is then the
    // end point. Focus 0 gives positions 0, 1 and factors scale, 0: a plain fall.
    if (focus > 0)
    {
        p.push_back(0);
        f.push_back(0);
    }
    p.push_back(focus);
    f.push_back(scale);
    if (focus < 1)
    {
        p.push_back(1);
        f.push_back(0);
    }
    return SetBlend(f.data(), p.data(), int(f.size()));
}

// As the triangular shape, but each flank follows BellFlank, sampled at 16 steps and joined by
// straight lines. A focus strictly inside the range gives 16 + 1 + 16 = 33 points, one at either
// end 17.
Status GradientBrush::SetBlendBellShape(REAL focus, REAL scale)
{
    if (!(focus >= 0 && focus <= 1 && scale >= 0 && scale <= 1))
        return SetStatus(InvalidParameter);
    const int steps = 16;
    std::vector<REAL> f, p;
    // u runs from 0 to 15/16; the peak at u = 1 is added once, after the loop. With focus 0.5 the
    // positions are 0, 0.03125 and so on up to 0.46875.
    if (focus > 0)
        for (int i = 0; i < steps; ++i)
        {
            double u = double(i) / steps;
            p.push_back(REAL(u * focus));
            f.push_back(REAL(scale * BellFlank(u)));
        }
    p.push_back(focus);
    f.push_back(scale);
    // Mirrors the rising flank. The index runs downwards so that the positions still rise: with
    // focus 0.5 from 0.53125 to exactly 1 at i = 0, where the factor is 0. ValidPositions depends
    // on both.
    if (focus < 1)
        for (int i = steps - 1; i >= 0; --i)
        {
            double u = double(i) / steps;
            p.push_back(REAL(1 - u * (1 - focus)));
            f.push_back(REAL(scale * BellFlank(u)));
        }
    return SetBlend(f.data(), p.data(), int(f.size()));
}

// The colour at t along the gradient, t = 0 being the start. Preset colours, when set, replace
// start and end entirely; otherwise t, reshaped by the blend factors if there are any, is the
// weight of end against start.
Color GradientBrush::ColorAt(Color start, Color end, REAL t) const
{
    if (!m_preset.colors.empty())
    {
        const auto& pos = m_preset.positions;
        const auto& cols = m_preset.colors;
        if (cols.size() == 1 || t <= pos.front())
            return cols.front();
        // The same search as in Interpolate, on colours: with red, green and blue at 0, 0.5 and 1,
        // t = 0.75 lies halfway between green and blue.
        for (size_t i = 1; i < pos.size(); ++i)
            if (t <= pos[i])
            {
                double span = pos[i] - pos[i - 1];
                return LerpColor(cols[i - 1], cols[i], span > 0 ? (t - pos[i - 1]) / span : 1.0);
            }
        return cols.back();
    }
    // Without a blend the factor is t itself; LerpColor limits it to 0..1.
    double factor = t;
    if (!m_blend.factors.empty())
    {
        std::vector<double> values(m_blend.factors.begin(), m_blend.factors.end());
        factor = Interpolate(m_blend.positions, values, t);
    }
    return LerpColor(start, end, factor);
}

// ---- LinearGradientBrush ----

LinearGradientBrush::LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1,
    const Color& color2)
    : GradientBrush(BrushTypeLinearGradient, WrapModeTile), m_colors{ color1, color2 }
{
    double dx = point2.X - point1.X, dy = point2.Y - point1.Y;
    // Coinciding points give no direction. Besides the status, a unit length along x is put in
    // place, so that the matrix below keeps an inverse.
    if (dx == 0 && dy == 0)
    {
        SetStatus(OutOfMemory);     // what the drawing model answers for a degenerate gradient
        dx = 1;
    }
    // Maps the gradient's own axes to the world: (0, 0) goes to point1, (1, 0) to point2, and the
    // y axis runs square to that line with the same length. Points (10, 20) and (40, 60) give 30,
    // 40, -40, 30, 10, 20.
    m_gradient = Matrix(REAL(dx), REAL(dy), REAL(-dy), REAL(dx), point1.X, point1.Y);
    // The box spanned by the two points, whatever their order. A horizontal or vertical line gives
    // a height or width of 0.
    m_rect = RectF(std::min(point1.X, point2.X), std::min(point1.Y, point2.Y), REAL(std::fabs(dx)),
        REAL(std::fabs(dy)));
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2,
    LinearGradientMode mode)
    : GradientBrush(BrushTypeLinearGradient, WrapModeTile), m_colors{ color1, color2 }
{
    switch (mode)
    {
    case LinearGradientModeHorizontal:
        SetupAngle(rect, 0, false);
        break;
    case LinearGradientModeVertical:
        SetupAngle(rect, 90, false);
        break;
    case LinearGradientModeForwardDiagonal:
        // The diagonal modes use the scalable form, so the gradient runs from corner to corner
        // whatever the proportions of the rectangle, and the halfway colour passes through the
        // other two corners.
        SetupAngle(rect, 45, true);
        break;
    case LinearGradientModeBackwardDiagonal:
        SetupAngle(rect, 135, true);
        break;
    default:
        // An unknown mode is reported, yet the brush is still set up as horizontal so that its
        // rectangle and matrix are filled in.
        SetStatus(InvalidParameter);
        SetupAngle(rect, 0, false);
        break;
    }
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
    bool isAngleScalable)
    : GradientBrush(BrushTypeLinearGradient, WrapModeTile), m_colors{ color1, color2 }
{
    SetupAngle(rect, angle, isAngleScalable);
}

void LinearGradientBrush::SetupAngle(const RectF& rect, REAL angle, bool scalable)
{
    m_rect = rect;
    // A rectangle without area cannot be spanned; the matrix becomes a plain shift to its corner,
    // which still has an inverse.
    if (!(rect.Width != 0 && rect.Height != 0))
    {
        SetStatus(OutOfMemory);     // as for a degenerate gradient
        m_gradient = Matrix(1, 0, 0, 1, rect.X, rect.Y);
        return;
    }
    // In the unit square (scalable) or in world units, the direction at the
    // angle; the gradient spans from the corner first reached along it to
    // the corner last reached, with colour lines across it.
    double rad = double(angle) * M_PI / 180;
    double dx = std::cos(rad), dy = std::sin(rad);
    double w = scalable ? 1.0 : rect.Width, h = scalable ? 1.0 : rect.Height;
    double corners[4][2] = { { 0, 0 }, { w, 0 }, { 0, h }, { w, h } };
    double lo = 1e300, hi = -1e300;
    int loIndex = 0;
    for (int i = 0; i < 4; ++i)
    {
        // The distance of the corner along the direction. The lowest one becomes the origin, and
        // on a tie the first in the list stays.
        double d = corners[i][0] * dx + corners[i][1] * dy;
        if (d < lo)
        {
            lo = d;
            loIndex = i;
        }
        hi = std::max(hi, d);
    }
    // For a 100 by 50 rectangle at 45 degrees, not scalable, the distances run from 0 to about
    // 106.07, so the x axis becomes (75, 75). The far corner (100, 50) lies off that line but on
    // the colour line through its end, so it gets exactly the second colour.
    double len = hi - lo;
    Matrix unit(REAL(dx * len), REAL(dy * len), REAL(-dy * len), REAL(dx * len), REAL(corners[loIndex][0]),
        REAL(corners[loIndex][1]));
    // Stretches the unit square to the rectangle. This must come before the translation, or the
    // offset would be scaled as well. The colour lines are then no longer square to the direction
    // unless the rectangle is a square.
    if (scalable)
        unit.Scale(rect.Width, rect.Height, MatrixOrderAppend);
    unit.Translate(rect.X, rect.Y, MatrixOrderAppend);
    m_gradient = unit;
}

Status LinearGradientBrush::SetLinearColors(const Color& color1, const Color& color2)
{
    m_colors[0] = color1;
    m_colors[1] = color2;
    return Ok;
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const
{
    // The array must have room for two colours; no count is passed to check it.
    if (!colors)
        return SetStatus(InvalidParameter);
    colors[0] = m_colors[0];
    colors[1] = m_colors[1];
    return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const
{
    if (!rect)
        return SetStatus(InvalidParameter);
    *rect = m_rect;
    return Ok;
}

Status LinearGradientBrush::SetWrapMode(WrapMode wrapMode)
{
    // The upper bound is exclusive here: clamp is refused for a linear gradient.
    if (wrapMode < WrapModeTile || wrapMode >= WrapModeClamp)
        return SetStatus(InvalidParameter);
    m_wrapMode = wrapMode;
    return Ok;
}

// ---- PathGradientBrush ----

PathGradientBrush::PathGradientBrush(const PointF* points, int count, WrapMode wrapMode)
    : GradientBrush(BrushTypePathGradient, wrapMode), m_path(std::make_unique<GraphicsPath>())
{
    if (!points || count < 2 || wrapMode < WrapModeTile || wrapMode > WrapModeClamp)
    {
        // Too few points is reported as OutOfMemory, even when the pointer is null as well; null
        // points with a sufficient count, or a bad wrap mode, as InvalidParameter.
        SetStatus(count < 2 ? OutOfMemory : InvalidParameter);
        // Returns only when there is nothing to read. In the other failed cases the boundary is
        // still built from the points given. m_path itself exists either way, and the other
        // methods use it without testing for null.
        if (!points || count < 1)
            return;
    }
    if (count >= 3)
        m_path->AddPolygon(points, count);
    else
    {
        // Two points make no polygon, so they are added as a line and the figure is closed by
        // hand.
        m_path->AddLines(points, count);
        m_path->CloseFigure();
    }
    InitCenter();
}

PathGradientBrush::PathGradientBrush(const GraphicsPath* path)
    : GradientBrush(BrushTypePathGradient, WrapModeClamp), m_path(std::make_unique<GraphicsPath>())
{
    if (!path || path->GetPointCount() < 2)
    {
        SetStatus(path ? OutOfMemory : InvalidParameter);
        // A path with fewer than two points is still cloned below despite the status; only for
        // null does the brush keep its empty path.
        if (!path)
            return;
    }
    m_path.reset(path->Clone());
    InitCenter();
}

// Copies the base here and leaves the rest to the assignment operator, which creates the path this
// constructor does not.
PathGradientBrush::PathGradientBrush(const PathGradientBrush& other) : GradientBrush(other)
{
    *this = other;
}

// Gives each brush its own clone of the boundary. The fields are copied one by one, so a field
// added to the class must be added here as well, or both ways of copying will lose it.
PathGradientBrush& PathGradientBrush::operator=(const PathGradientBrush& other)
{
    if (this == &other)
        return *this;
    GradientBrush::operator=(other);
    m_path.reset(other.m_path->Clone());
    m_center = other.m_center;
    m_centerPoint = other.m_centerPoint;
    m_surround = other.m_surround;
    m_focusX = other.m_focusX;
    m_focusY = other.m_focusY;
    return *this;
}

// Defined where GraphicsPath.h is included, since deleting the owned path needs the complete type.
PathGradientBrush::~PathGradientBrush() = default;

// Sets the default centre point from the flattened outline. With no points at all, m_centerPoint
// is left as it was.
void PathGradientBrush::InitCenter()
{
    // The centroid of the area the boundary encloses; the mean of its
    // points when it encloses none.
    std::vector<detail::Polyline> figures = detail::FlattenPath(m_path->Points(), m_path->Types(), nullptr, 0.25);
    double area = 0, cx = 0, cy = 0, sx = 0, sy = 0;
    size_t n = 0;
    for (const detail::Polyline& f : figures)
        for (size_t i = 0; i < f.pts.size(); ++i)
        {
            // The modulo joins the last point to the first, so each figure counts as closed even
            // if it was left open.
            detail::Pt a = f.pts[i], b = f.pts[(i + 1) % f.pts.size()];
            double cross = a.x * b.y - b.x * a.y;
            // Adds up twice the signed area. Figures that run the opposite way subtract, so a hole
            // wound against its outline pulls the centre away from itself.
            area += cross;
            cx += (a.x + b.x) * cross;
            cy += (a.y + b.y) * cross;
            sx += a.x;
            sy += a.y;
            ++n;
        }
    // As area is doubled, the centroid's usual divisor of six times the area becomes 3 * area. A
    // square from (0, 0) to (2, 2) gives area 8 and cx 24, so x = 24 / 24 = 1. The threshold keeps
    // an outline without area, such as a line, from being divided by almost 0.
    if (std::fabs(area) > 1e-9)
        m_centerPoint = PointF(REAL(cx / (3 * area)), REAL(cy / (3 * area)));
    else if (n > 0)
        m_centerPoint = PointF(REAL(sx / double(n)), REAL(sy / double(n)));
}

Status PathGradientBrush::SetCenterColor(const Color& color)
{
    m_center = color;
    return Ok;
}

Status PathGradientBrush::GetCenterColor(Color* color) const
{
    if (!color)
        return SetStatus(InvalidParameter);
    *color = m_center;
    return Ok;
}

Status PathGradientBrush::SetCenterPoint(const PointF& point)
{
    // Only infinities and NaN are refused; the point may lie outside the boundary.
    if (!std::isfinite(point.X) || !std::isfinite(point.Y))
        return SetStatus(InvalidParameter);
    m_centerPoint = point;
    return Ok;
}

Status PathGradientBrush::GetCenterPoint(PointF* point) const
{
    if (!point)
        return SetStatus(InvalidParameter);
    *point = m_centerPoint;
    return Ok;
}

// count is read but not written here. It must lie between 1 and the number of boundary points; a
// refused call keeps the earlier colours.
Status PathGradientBrush::SetSurroundColors(const Color* colors, int* count)
{
    if (!colors || !count || *count < 1 || *count > GetPointCount())
        return SetStatus(InvalidParameter);
    m_surround.assign(colors, colors + *count);
    return Ok;
}

// On entry *count is the room in colors, on success the number of colours written. When the room
// is too small, neither is changed.
Status PathGradientBrush::GetSurroundColors(Color* colors, int* count) const
{
    if (!colors || !count || *count < int(m_surround.size()))
        return SetStatus(InvalidParameter);
    std::copy(m_surround.begin(), m_surround.end(), colors);
    *count = int(m_surround.size());
    return Ok;
}

int PathGradientBrush::GetPointCount() const
{
    return m_path->GetPointCount();
}

Status PathGradientBrush::GetRectangle(RectF* rect) const
{
    return m_path->GetBounds(rect);
}

// Assigns to the caller's path object; m_path itself, which the brush owns, is not handed out.
Status PathGradientBrush::GetGraphicsPath(GraphicsPath* path) const
{
    if (!path)
        return SetStatus(InvalidParameter);
    *path = *m_path;
    return Ok;
}

Status PathGradientBrush::SetFocusScales(REAL xScale, REAL yScale)
{
    // Both scales are tested before either is stored, so a refused call cannot change just one of
    // them. There is no limit on their range beyond being finite.
    if (!std::isfinite(xScale) || !std::isfinite(yScale))
        return SetStatus(InvalidParameter);
    m_focusX = xScale;
    m_focusY = yScale;
    return Ok;
}

Status PathGradientBrush::GetFocusScales(REAL* xScale, REAL* yScale) const
{
    if (!xScale || !yScale)
        return SetStatus(InvalidParameter);
    *xScale = m_focusX;
    *yScale = m_focusY;
    return Ok;
}

Status PathGradientBrush::SetWrapMode(WrapMode wrapMode)
{
    // Clamp is allowed here, unlike for the linear gradient; it is also the mode a brush made from
    // a path starts with.
    if (wrapMode < WrapModeTile || wrapMode > WrapModeClamp)
        return SetStatus(InvalidParameter);
    m_wrapMode = wrapMode;
    return Ok;
}

} // namespace gfx
