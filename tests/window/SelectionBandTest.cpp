// The editing surface's point and rectangle rounding: add a half, truncate
// toward zero, so points just left of or above the origin land on it.
#include "window/SelectionBand.h"

#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

namespace
{

struct RoundCase
{
    const char* name;
    float x, y;
    int expectedX, expectedY;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

const RoundCase kRoundCases[] = {
    { "JustLeftOfTheOrigin", -0.7f, 2.5f, 0, 3 },
    { "HalvesGoUp", 0.5f, 1.5f, 1, 2 },
    { "BelowAHalfGoesDown", 0.49f, 3.2f, 0, 3 },
    { "SmallNegativesAreZero", -0.49f, -0.2f, 0, 0 },
    { "FurtherLeftTruncatesTowardZero", -1.7f, -2.6f, -1, -2 },
};

class RoundPointTest : public ::testing::TestWithParam<RoundCase> {};

}

TEST_P(RoundPointTest, AddsAHalfAndTruncatesTowardZero)
{
    const RoundCase& c = GetParam();
    const CPoint p = RoundPointF(gfx::PointF(c.x, c.y));
    EXPECT_EQ(c.expectedX, p.x);
    EXPECT_EQ(c.expectedY, p.y);
    // The band's rectangles round their edges the same way.
    const CRect r = RectFToClientRect(gfx::RectF(c.x, c.y, 0.0f, 0.0f));
    EXPECT_EQ(c.expectedX, r.left);
    EXPECT_EQ(c.expectedY, r.top);
}

INSTANTIATE_TEST_SUITE_P(Points, RoundPointTest, ::testing::ValuesIn(kRoundCases), RowName());
