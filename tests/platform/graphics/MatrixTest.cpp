// Matrix: composition order, rotation direction, inversion and the
// parallelogram constructor.
#include "platform/graphics/Matrix.h"

#include <gtest/gtest.h>

using namespace gfx;

namespace
{

// Checks matrices by the points they produce, mostly without looking at their elements. Map takes
// its point by value, transforms that copy in place and returns it, so calls can be nested;
// ExpectPoint then allows 1e-4 on each axis for float rounding. The tests build their own matrices
// and share no state.
PointF Map(const Matrix& m, PointF p)
{
    m.TransformPoints(&p, 1);
    return p;
}

void ExpectPoint(PointF expected, PointF got)
{
    EXPECT_NEAR(expected.X, got.X, 1e-4);
    EXPECT_NEAR(expected.Y, got.Y, 1e-4);
}

} // namespace

TEST(MatrixTest, PrependAppliesNewTransformFirstAppendLast)
{
    Matrix prepend;
    prepend.Translate(10, 0);
    prepend.Scale(2, 2);    // prepend: scale first, then translate
    ExpectPoint(PointF(12, 2), Map(prepend, PointF(1, 1)));

    Matrix append;
    append.Translate(10, 0);
    append.Scale(2, 2, MatrixOrderAppend);     // translate first, then scale
    ExpectPoint(PointF(22, 2), Map(append, PointF(1, 1)));
}

TEST(MatrixTest, RotationIsClockwiseInYDownSpace)
{
    Matrix m;
    m.Rotate(90);
    ExpectPoint(PointF(0, 1), Map(m, PointF(1, 0)));
    ExpectPoint(PointF(-1, 0), Map(m, PointF(0, 1)));

    Matrix at;
    at.RotateAt(180, PointF(5, 5));
    // A half turn about (5, 5) sends the origin to 2 * 5 - 0 = 10 on both axes.
    ExpectPoint(PointF(10, 10), Map(at, PointF(0, 0)));
}

TEST(MatrixTest, InvertUndoesAndSingularIsRefused)
{
    Matrix m;
    m.Translate(3, -4);
    m.Rotate(30);
    m.Scale(2, 0.5f);
    Matrix inverse = m;
    ASSERT_EQ(Ok, inverse.Invert());
    ExpectPoint(PointF(7, 9), Map(inverse, Map(m, PointF(7, 9))));

    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0.
    Matrix singular(1, 2, 2, 4, 0, 0);
    EXPECT_FALSE(singular.IsInvertible());
    EXPECT_EQ(InvalidParameter, singular.Invert());
    REAL e[6];
    singular.GetElements(e);
    EXPECT_EQ(4, e[3]) << "a refused inversion leaves the matrix unchanged";
}

TEST(MatrixTest, ParallelogramConstructorMapsCorners)
{
    // The order is top-left, top-right, bottom-left. The fourth corner follows from these three,
    // so it is not given.
    PointF plg[3] = { PointF(100, 50), PointF(140, 60), PointF(90, 90) };
    Matrix m(RectF(10, 20, 4, 8), plg);
    ExpectPoint(plg[0], Map(m, PointF(10, 20)));
    ExpectPoint(plg[1], Map(m, PointF(14, 20)));
    ExpectPoint(plg[2], Map(m, PointF(10, 28)));
}
