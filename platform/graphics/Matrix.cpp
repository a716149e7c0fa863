// Matrix: composition, inversion and point mapping. Prepend means the new
// transform is applied to points before the existing one.
#include "platform/graphics/Matrix.h"

#include <cmath>

namespace gfx
{

// Holds an affine transform as six doubles and builds, combines, inverts and applies it.
// Translate, Scale, Rotate, RotateAt and Shear each set up a small element array and pass it to
// Combine, as Multiply does with another matrix; Combine turns the order into the operand order
// for MultiplyElements. Public values are REAL, but the arithmetic stays in double, so rounding to
// REAL or int happens just where results leave.
Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
    : m_m{ m11, m12, m21, m22, dx, dy }
{
}

Matrix::Matrix(const RectF& rect, const PointF* dstPlg)
{
    if (!dstPlg || rect.Width == 0 || rect.Height == 0)
    {
        // The matrix stays the identity from the member initialiser.
        SetStatus(InvalidParameter);
        return;
    }
    // Unit square to the parallelogram, after rect to unit square.
    double ux = (double(dstPlg[1].X) - dstPlg[0].X) / rect.Width;
    double uy = (double(dstPlg[1].Y) - dstPlg[0].Y) / rect.Width;
    double vx = (double(dstPlg[2].X) - dstPlg[0].X) / rect.Height;
    double vy = (double(dstPlg[2].Y) - dstPlg[0].Y) / rect.Height;
    m_m[0] = ux;
    m_m[1] = uy;
    m_m[2] = vx;
    m_m[3] = vy;
    // The offset makes rect's own corner land on dstPlg[0]. For rect (10, 20, 100, 50) and points
    // (0, 0), (200, 0), (0, 50), ux is 2 and vy is 1, so both offsets are -20 and (10, 20) maps to
    // (0, 0).
    m_m[4] = dstPlg[0].X - (rect.X * ux + rect.Y * vx);
    m_m[5] = dstPlg[0].Y - (rect.X * uy + rect.Y * vy);
}

void Matrix::GetElements(REAL* m) const
{
    for (int i = 0; i < 6; ++i)
        m[i] = REAL(m_m[i]);
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    double v[6] = { m11, m12, m21, m22, dx, dy };
    for (int i = 0; i < 6; ++i)
        m_m[i] = v[i];
    return Ok;
}

Status Matrix::Reset()
{
    double id[6] = { 1, 0, 0, 1, 0, 0 };
    for (int i = 0; i < 6; ++i)
        m_m[i] = id[i];
    return Ok;
}

void Matrix::MultiplyElements(const double* a, const double* b)
{
    // Gathered apart from m_m because a or b may be m_m itself, as when a matrix is multiplied by
    // itself.
    double r[6];
    r[0] = a[0] * b[0] + a[1] * b[2];
    r[1] = a[0] * b[1] + a[1] * b[3];
    r[2] = a[2] * b[0] + a[3] * b[2];
    r[3] = a[2] * b[1] + a[3] * b[3];
    r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
    r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
    for (int i = 0; i < 6; ++i)
        m_m[i] = r[i];
}

Status Matrix::Combine(const double* other, MatrixOrder order)
{
    double self[6];
    for (int i = 0; i < 6; ++i)
        self[i] = m_m[i];
    // The operand applied to points first goes on the left: the present transform for append, the
    // new one for prepend.
    if (order == MatrixOrderAppend)
        MultiplyElements(self, other);
    else
        MultiplyElements(other, self);
    return Ok;
}

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return SetStatus(InvalidParameter);
    return Combine(matrix->m_m, order);
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order)
{
    double t[6] = { 1, 0, 0, 1, dx, dy };
    return Combine(t, order);
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order)
{
    double s[6] = { sx, 0, 0, sy, 0, 0 };
    return Combine(s, order);
}

Status Matrix::Rotate(REAL angle, MatrixOrder order)
{
    double rad = double(angle) * M_PI / 180.0;
    double c = std::cos(rad), s = std::sin(rad);
    // Exact quarter turns keep axis-aligned rectangles exact.
    if (std::fabs(c) < 1e-12)
        c = 0;
    if (std::fabs(s) < 1e-12)
        s = 0;
    // At 90 degrees c is 0 and s is 1, so (1, 0) maps to (0, 1).
    double r[6] = { c, s, -s, c, 0, 0 };
    return Combine(r, order);
}

Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order)
{
    // Built separately, so that order places the whole turn about center before or after the
    // existing transform. The steps inside must be appended: center to the origin, turn, and back.
    Matrix r;
    r.Translate(-center.X, -center.Y, MatrixOrderAppend);
    r.Rotate(angle, MatrixOrderAppend);
    r.Translate(center.X, center.Y, MatrixOrderAppend);
    return Combine(r.m_m, order);
}

Status Matrix::Shear(REAL shearX, REAL shearY, MatrixOrder order)
{
    // x gains shearX times y, and y gains shearY times x.
    double s[6] = { 1, shearY, shearX, 1, 0, 0 };
    return Combine(s, order);
}

bool Matrix::IsInvertible() const
{
    double det = Determinant();
    // The finite test also turns away NaN and overflowed elements; the small bound keeps Invert
    // from dividing by nearly zero.
    return std::isfinite(det) && std::fabs(det) > 1e-30;
}

Status Matrix::Invert()
{
    if (!IsInvertible())
        return SetStatus(InvalidParameter);
    double det = Determinant();
    // Copied first, since each assignment below overwrites an element that later ones still need.
    double a = m_m[0], b = m_m[1], c = m_m[2], d = m_m[3], e = m_m[4], f = m_m[5];
    m_m[0] = d / det;
    m_m[1] = -b / det;
    m_m[2] = -c / det;
    m_m[3] = a / det;
    // The new offset undoes the old one in the inverted space: scale 2 with offset (10, 6) has det
    // 4 and gives offset (-5, -3).
    m_m[4] = (c * f - d * e) / det;
    m_m[5] = (b * e - a * f) / det;
    return Ok;
}

void Matrix::TransformPoint(double& x, double& y) const
{
    // Both results are worked out before x is replaced, as ny needs the old x.
    double nx = m_m[0] * x + m_m[2] * y + m_m[4];
    double ny = m_m[1] * x + m_m[3] * y + m_m[5];
    x = nx;
    y = ny;
}

void Matrix::TransformVector(double& x, double& y) const
{
    double nx = m_m[0] * x + m_m[2] * y;
    double ny = m_m[1] * x + m_m[3] * y;
    x = nx;
    y = ny;
}

Status Matrix::TransformPoints(PointF* pts, int count) const
{
    if (!pts || count < 0)
        return SetStatus(InvalidParameter);
    for (int i = 0; i < count; ++i)
    {
        double x = pts[i].X, y = pts[i].Y;
        TransformPoint(x, y);
        pts[i] = PointF(REAL(x), REAL(y));
    }
    return Ok;
}

Status Matrix::TransformPoints(Point* pts, int count) const
{
    if (!pts || count < 0)
        return SetStatus(InvalidParameter);
    for (int i = 0; i < count; ++i)
    {
        double x = pts[i].X, y = pts[i].Y;
        TransformPoint(x, y);
        // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        pts[i] = Point(int(std::lround(x)), int(std::lround(y)));
    }
    return Ok;
}

Status Matrix::TransformVectors(PointF* pts, int count) const
{
    if (!pts || count < 0)
        return SetStatus(InvalidParameter);
    for (int i = 0; i < count; ++i)
    {
        double x = pts[i].X, y = pts[i].Y;
        TransformVector(x, y);
        pts[i] = PointF(REAL(x), REAL(y));
    }
    return Ok;
}

bool Matrix::IsIdentity() const
{
    // An exact test, unlike Equals: an element off by a rounding error makes this false.
    return m_m[0] == 1 && m_m[1] == 0 && m_m[2] == 0 && m_m[3] == 1 && m_m[4] == 0 && m_m[5] == 0;
}

bool Matrix::Equals(const Matrix* matrix) const
{
    if (!matrix)
        return false;
    // The tolerance is absolute and applies to scale elements and offsets alike.
    for (int i = 0; i < 6; ++i)
        if (std::fabs(m_m[i] - matrix->m_m[i]) > 1e-6)
            return false;
    return true;
}

} // namespace gfx
