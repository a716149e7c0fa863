// Matrix: a 3x2 affine transform in the row-vector convention of the
// drawing model: [x y 1] times the matrix, so x' = m11 x + m21 y + dx and
// y' = m12 x + m22 y + dy. Angles are degrees, clockwise in a y-down space.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

namespace gfx
{

class Matrix : public StatusHolder
{
public:
    Matrix() = default;     // identity
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    // The transform that maps rect's corners to dstPlg[0] (top-left),
    // dstPlg[1] (top-right) and dstPlg[2] (bottom-left).
    Matrix(const RectF& rect, const PointF* dstPlg);

    Matrix* Clone() const { return new Matrix(*this); }

    void GetElements(REAL* m) const;        // six values: m11 m12 m21 m22 dx dy
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    REAL OffsetX() const { return REAL(m_m[4]); }
    REAL OffsetY() const { return REAL(m_m[5]); }

    Status Reset();
    Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
    Status Shear(REAL shearX, REAL shearY, MatrixOrder order = MatrixOrderPrepend);
    Status Invert();        // InvalidParameter and unchanged when singular

    Status TransformPoints(PointF* pts, int count = 1) const;
    Status TransformPoints(Point* pts, int count = 1) const;    // rounded
    Status TransformVectors(PointF* pts, int count = 1) const;  // no offset

    bool IsInvertible() const;
    bool IsIdentity() const;
    bool Equals(const Matrix* matrix) const;

    // Double-precision access for the layer's own geometry.
    double Get(int i) const { return m_m[i]; }
    void TransformPoint(double& x, double& y) const;
    void TransformVector(double& x, double& y) const;
    double Determinant() const { return m_m[0] * m_m[3] - m_m[1] * m_m[2]; }

private:
    void MultiplyElements(const double* a, const double* b);   // this = a then b
    Status Combine(const double* other, MatrixOrder order);

    double m_m[6] = { 1, 0, 0, 1, 0, 0 };
};

} // namespace gfx
