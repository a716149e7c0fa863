// The spatial board's bearing, tilt and averaging, and its data rate.
#include "components/io/phidgets/SpatialOrientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace
{
// One row: an acceleration, a field and the bearing in degrees they should give. Pitch and roll
// are expected to be 0 for all rows, so a tilted board can't be added to this table.
struct BearingCase
{
    const char* name;
    double acceleration[3];
    double field[3];
    double bearing;
};
void PrintTo(const BearingCase& c, std::ostream* os) { *os << c.name; }

class SpatialBearingTest : public ::testing::TestWithParam<BearingCase>
{
};

TEST_P(SpatialBearingTest, PointsWhereTheFieldPoints)
{
    const BearingCase& c = GetParam();
    // A new object for each row: its history is empty, so the average after one Update is that
    // reading itself.
    CSpatialOrientation orientation;
    orientation.Update(c.acceleration, c.field);
    EXPECT_NEAR(c.bearing, orientation.GetBearing(), 1e-3);
    EXPECT_NEAR(0.0, orientation.GetPitch(), 1e-6);
    EXPECT_NEAR(0.0, orientation.GetRoll(), 1e-6);
}

// Turning the board upside down mirrors the field along x, from 90 to 270. With no field the
// result is 0 on a level board but 360 on an upturned one, so callers have to expect both ends of
// the range. No acceleration at all must still give 0 and not a NaN.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpatialBearingTest,
    ::testing::Values(BearingCase { "FieldAlongX", { 0, 0, 1 }, { 0.5, 0, 0 }, 90 },
                      BearingCase { "FieldAgainstX", { 0, 0, 1 }, { -0.5, 0, 0 }, 270 },
                      BearingCase { "FieldAlongY", { 0, 0, 1 }, { 0, 0.5, 0 }, 0 },
                      BearingCase { "FieldAgainstY", { 0, 0, 1 }, { 0, -0.5, 0 }, 180 },
                      BearingCase { "UpsideDown", { 0, 0, -1 }, { 0.5, 0, 0 }, 270 },
                      BearingCase { "NoFieldUpsideDown", { 0, 0, -1 }, { 0, 0, 0 }, 360 },
                      BearingCase { "NoFieldAtAll", { 0, 0, 1 }, { 0, 0, 0 }, 0 },
                      BearingCase { "NoAccelerationEither", { 0, 0, 0 }, { 0, 0, 0 }, 0 }),
    [](const ::testing::TestParamInfo<BearingCase>& info) { return std::string(info.param.name); });

TEST(SpatialOrientation, TiltAboutOneAxisGivesThePitch)
{
    CSpatialOrientation orientation;
    // A vector of length 1 tilted by 30 degrees: sin 30 = 0.5 along x and cos 30 = sqrt(0.75)
    // along z. With nothing along y the roll stays 0.
    const double acceleration[3] = { 0.5, 0, std::sqrt(0.75) };
    const double field[3] = { 0, 0.5, 0 };
    orientation.Update(acceleration, field);
    EXPECT_NEAR(30.0, orientation.GetPitch(), 1e-3);
    EXPECT_NEAR(0.0, orientation.GetRoll(), 1e-6);
}

TEST(SpatialOrientation, AveragesTheLastTwentyReadings)
{
    CSpatialOrientation orientation;
    const double field[3] = { 0, 0.5, 0 };
    // Five readings tilted 30 degrees, then twenty level ones: the tilt is gone.
    const double tilted[3] = { 0.5, 0, std::sqrt(0.75) };
    const double level[3] = { 0, 0, 1 };
    for (int i = 0; i < 5; ++i)
        orientation.Update(tilted, field);
    // After 5 tilted and 19 level readings the last 20 hold one tilted reading, so the pitch is 30
    // / 20 = 1.5. The next level reading pushes that one out and the pitch returns to 0.
    for (int i = 0; i < 19; ++i)
        orientation.Update(level, field);
    EXPECT_NEAR(30.0 / 20, orientation.GetPitch(), 1e-3);      // one tilted reading still held
    orientation.Update(level, field);
    EXPECT_NEAR(0.0, orientation.GetPitch(), 1e-6);
}

// The field of a level board that gives a bearing of `radians`.
void FieldFor(double radians, double field[3])
{
    // On a level board P = my and Q = -mx.
    field[0] = std::sin(radians);
    // A quarter turn gives the field (1, 0, 0), which the table above expects at 90 degrees.
    field[1] = std::cos(radians);
    field[2] = 0;
}

TEST(SpatialOrientation, BearingsEitherSideOfNorthAverageNearNorth)
{
    CSpatialOrientation orientation;
    const double level[3] = { 0, 0, 1 };
    // The readings alternate between 355.2 and 5.7 degrees, whose plain mean of about 180 would
    // point south. Forty of them check the average while the history of twenty fills and also
    // while old readings are being replaced.
    for (int i = 0; i < 40; ++i)
    {
        double field[3];
        FieldFor(i % 2 ? 0.1 : 6.2, field);
        orientation.Update(level, field);
        const double degrees = orientation.GetBearing();
        // The distance from north is taken both ways round, so 355 counts as 5 and not as 355.
        const double fromNorth = std::min(std::fabs(degrees), std::fabs(degrees - 360.0));
        EXPECT_LT(fromNorth, 10.0) << "reading " << i << " averaged " << degrees;
    }
}

TEST(SpatialOrientation, HelperFieldGivesItsBearing)
{
    for (double radians : { 0.1, 1.0, 2.5, 4.0, 6.2 })
    {
        // A new object for each angle, since readings kept from the angle before would be averaged
        // in.
        CSpatialOrientation orientation;
        const double level[3] = { 0, 0, 1 };
        double field[3];
        FieldFor(radians, field);
        // A first bearing beyond 2 radians moves nothing: the history is empty.
        orientation.Update(level, field);
        EXPECT_NEAR(radians * 57.2958, orientation.GetBearing(), 0.05) << radians;
    }
}

TEST(SpatialDataRate, RoundsToEightsAndNeverBelowEight)
{
    // Halves go up: 12 / 8 = 1.5 gives 16, while 11 / 8 = 1.375 gives 8. The largest int would
    // round up to 2147483648, which an int can't hold, so the greatest multiple of 8 below it is
    // expected.
    const std::pair<int, int> cases[] = { { 20, 24 }, { 1, 8 }, { 0, 8 }, { -100, 8 }, { 8, 8 }, { 11, 8 },
                                          { 12, 16 }, { 1000, 1000 }, { 2147483647, 2147483640 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, SpatialDataRate(c.first)) << c.first;
}
}
