// The bend-point list: edits by point index, reads past the end, the shift
// of every point, and the ceiling of 16383 points.
#include "core/LinkPoints.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<int> Values(const CLinkPoints& points)
{
    std::vector<int> values;
    for (int i = 0; i < points.GetCount(); i++)
    {
        values.push_back(points.GetX(i));
        values.push_back(points.GetY(i));
    }
    return values;
}

TEST(LinkPoints, EditsByPointIndex)
{
    CLinkPoints points;
    points.AddPoint(1, 2);
    points.AddPoint(3, 4);
    points.InsertPoint(1, 9, 9);            // before point 1
    EXPECT_EQ((std::vector<int> { 1, 2, 9, 9, 3, 4 }), Values(points));
    points.InsertPoint(3, 7, 7);            // no point 3: nothing
    points.SetPoint(0, 5, 6);
    points.SetPoint(3, 0, 0);               // nothing
    points.RemovePoint(1);
    EXPECT_EQ((std::vector<int> { 5, 6, 3, 4 }), Values(points));
    points.RemovePoint(2);                  // nothing
    points.OffsetAll(10, -1);
    EXPECT_EQ((std::vector<int> { 15, 5, 13, 3 }), Values(points));
    EXPECT_EQ(0, points.GetX(2));
    EXPECT_EQ(0, points.GetY(-1));
    points.RemovePoint(0);
    points.RemovePoint(0);
    EXPECT_EQ(0, points.GetCount());
    points.AddPoint(8, 8);
    points.Clear();
    EXPECT_EQ(0, points.GetCount());
    EXPECT_EQ(0, points.GetX(0));
}

TEST(LinkPoints, StopsGrowingAt16383Points)
{
    CLinkPoints points;
    for (int i = 0; i < 16400; i++)
        points.AddPoint(static_cast<int16_t>(i), 0);
    EXPECT_EQ(16383, points.GetCount());
    EXPECT_EQ(16382, points.GetX(16382));
    points.InsertPoint(0, 1, 1);            // full: refused as well
    EXPECT_EQ(16383, points.GetCount());
}

}
