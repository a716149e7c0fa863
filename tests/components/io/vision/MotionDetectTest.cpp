// Motion Detect: a square moving 20 px a frame in each direction, a still
// scene, regions too small to count, the parameters' defaults, a change of
// frame size, and the history's clock.
#include "components/io/vision/MotionDetect.h"
#include "components/io/vision/OpenCVBase.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/io/vision/FrameSourceSupport.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr int kRows = 240;
constexpr int kCols = 320;
const cv::Scalar kWhite(255, 255, 255);

class MotionDetectTest : public CVisionTest
{
protected:
    // The sink's inputs do not match the output numbers: its input 1 takes output 1 and its input
    // 2 takes output 6, which the firing order test depends on. ASSERT_NE leaves SetUp at once if
    // the instance could not be made, before anything uses the pointer.
    void SetUp() override
    {
        CVisionTest::SetUp();
        m_pDetect = MakeAs<CInstMotionDetect>(599);
        ASSERT_NE(nullptr, m_pDetect);
        // The lambda captures the fixture and calls m_clock at each request for the time, so the
        // history's ageing follows the test's own clock and not how fast the machine runs.
        m_pDetect->SetClock([this] { return m_clock(); });
        m_pSource = ImageSource();
        Link(m_pSource, 0, m_pDetect, 0);
        m_pSink = Sink(3);
        Link(m_pDetect, 0, m_pSink, 0);
        Link(m_pDetect, 1, m_pSink, 1);
        Link(m_pDetect, 6, m_pSink, 2);
    }
    // Moves a square of side `side` from (x, y) by (dx, dy) a frame.
    void Move(int x, int y, int dx, int dy, int side, int frames)
    {
        // Frame 0 shows the square at its start, so n frames make n - 1 moves: Move(20, 90, 20, 0,
        // 60, 4) ends with the square at x = 80.
        for (int k = 0; k < frames; k++)
            Send(FrameWithSquare(kRows, kCols, x + k * dx, y + k * dy, side, kWhite));
    }
    void Send(const cv::Mat& frame) { SendFrame(m_pSource, frame); }
    // Returns a copy, so a result kept by a test does not change when further frames are sent. The
    // output must answer a non-null array, since the pointer is dereferenced directly.
    FloatVector Array(int out) { return *m_pDetect->R2L_GetFloatArray(Id(), out); }
    bool Movement() { return m_pDetect->R2L_GetBoolean(Id(), 1); }

    SteppingClock m_clock;
    CInstMotionDetect* m_pDetect = nullptr;
    CTestImageSource* m_pSource = nullptr;
    CTestSink* m_pSink = nullptr;
};

// One path of the square. Image rows count downwards while the angle has y up, so moving up is dy
// = -20 with direction 90.
struct DirectionCase
{
    const char* name;
    int x, y, dx, dy;
    float direction;    // degrees, counter-clockwise from the right, y up
};
// GoogleTest finds this overload by argument lookup and prints the name in its messages instead of
// the struct's raw bytes.
void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class MotionDirectionTest : public MotionDetectTest, public ::testing::WithParamInterface<DirectionCase>
{
};

// The angle between two directions, 0..180.
double AngleBetween(double a, double b)
{
    // Folds the difference into one turn and then takes the shorter way round: 350 against 0 gives
    // 350, then 360 - 350 = 10. Without this, a rightward motion measured just below 360 degrees
    // would seem far from 0.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

TEST_P(MotionDirectionTest, SeesASquareMoving20PixelsAFrame)
{
    const DirectionCase& c = GetParam();
    constexpr int kSide = 60;
    constexpr int kFrames = 6;
    // Five moves of 20 px shift the 60 px square by 100 px, and each case's start keeps it inside
    // the frame: Left ends at x = 140, Down at y = 110, where its last row is 169.
    Move(c.x, c.y, c.dx, c.dy, kSide, kFrames);
    EXPECT_TRUE(Movement());
    const FloatVector x = Array(2), y = Array(3), w = Array(4), h = Array(5), dir = Array(6);
    // The five outputs are parallel arrays with one entry per region. The sizes are asserted
    // because element 0 is read from each of them below.
    ASSERT_EQ(1u, x.size());
    ASSERT_EQ(1u, y.size());
    ASSERT_EQ(1u, w.size());
    ASSERT_EQ(1u, h.size());
    ASSERT_EQ(1u, dir.size());
    EXPECT_LT(AngleBetween(c.direction, dir[0]), 30.0) << "Dir " << dir[0];
    // The region covers the square's last positions.
    const int lastX = c.x + (kFrames - 1) * c.dx;
    const int lastY = c.y + (kFrames - 1) * c.dy;
    // x and y are the region's centre, so half the size on either side gives its edges. For Right,
    // lastX is 20 + 5 * 20 = 120, and the region must reach from 120 or less to 179 or more.
    EXPECT_GE(x[0] + w[0] / 2, lastX + kSide - 1);
    EXPECT_LE(x[0] - w[0] / 2, lastX);
    EXPECT_GE(y[0] + h[0] / 2, lastY + kSide - 1);
    EXPECT_LE(y[0] - h[0] / 2, lastY);
    // Keeps the region from passing by simply being huge: the limit is 120 + 120 + 2 = 242, while
    // the whole frame would give 320 + 240 = 560.
    EXPECT_LT(w[0] + h[0], 2 * kSide + 3 * 20 * 2 + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionDirectionTest,
                         ::testing::Values(DirectionCase { "Right", 20, 90, 20, 0, 0.0f },
                                           DirectionCase { "Left", 240, 90, -20, 0, 180.0f },
                                           DirectionCase { "Up", 130, 170, 0, -20, 90.0f },
                                           DirectionCase { "Down", 130, 10, 0, 20, 270.0f }));

TEST_F(MotionDetectTest, FiresMovtToDirAfterComputingAndMHIAfterThem)
{
    Move(20, 90, 20, 0, 60, 2);
    // These are sink inputs, so each 1, 2, 0 stands for outputs 1, 6 and 0. Both triples are
    // expected in full, so the very first frame fires all three too. Outputs 2 to 5 are not linked
    // here and leave no trace in the list.
    EXPECT_EQ((std::vector<int> { 1, 2, 0, 1, 2, 0 }), m_pSink->Inputs());
}

struct StillCase
{
    const char* name;
    int side, dx, dy;
};
void PrintTo(const StillCase& c, std::ostream* os) { *os << c.name; }

class MotionStillTest : public MotionDetectTest, public ::testing::WithParamInterface<StillCase>
{
};

TEST_P(MotionStillTest, IsNoMovementOnceTheFirstFramesAreOut)
{
    const StillCase& c = GetParam();
    // Movement is judged after the sixth frame, so whatever the square's first appearance causes
    // does not count. Even the whole path of the small square is 5 * 10 + 20 = 70 px long and 20
    // px across, 90 in sum.
    Move(100, 100, c.dx, c.dy, c.side, 6);
    EXPECT_FALSE(Movement());
    for (int out = 2; out <= 6; out++)
        EXPECT_TRUE(Array(out).empty()) << "output " << out;
}

// The small square's region stays below 100 px of width plus height.
INSTANTIATE_TEST_SUITE_P(Cases, MotionStillTest,
                         ::testing::Values(StillCase { "StillSquare", 60, 0, 0 },
                                           StillCase { "SmallSquareMoving", 20, 10, 0 },
                                           StillCase { "SmallSquareMovingDown", 20, 0, 10 }));

TEST_F(MotionDetectTest, TheHistoryShowsInTheBlueChannelOfMHI)
{
    Move(20, 90, 20, 0, 60, 4);
    const cv::Mat* pMhi = m_pDetect->R2L_GetImage(Id(), 0);
    ASSERT_NE(nullptr, pMhi);
    ASSERT_EQ(kRows, pMhi->rows);
    ASSERT_EQ(kCols, pMhi->cols);
    cv::Mat channels[4];
    cv::split(*pMhi, channels);
    // The fourth frame's square covers columns 80 to 139 and rows 90 to 149. Column 139 is its
    // leading edge, which the frame before, ending at column 119, did not reach, so the full 255
    // there can come from the last frame alone.
    EXPECT_EQ(255, channels[0].at<uint8_t>(100, 20 + 3 * 20 + 59)) << "the newest motion";
    EXPECT_EQ(0, channels[0].at<uint8_t>(10, 10)) << "no motion";
    for (int c = 1; c < pMhi->channels(); c++)
        EXPECT_EQ(0, cv::countNonZero(channels[c])) << "channel " << c;
}

TEST_F(MotionDetectTest, UnlinkedParametersTakeTheirDefaultsAndLinkedOnesTheirValueEvenZero)
{
    Move(20, 90, 20, 0, 60, 1);
    // A frame has gone through before each group of checks, so they see the values a step used.
    // The cast to float lets the comparison hold whether the default was written as a float or as
    // a double.
    EXPECT_DOUBLE_EQ(1.0, m_pDetect->History().m_times.duration);
    EXPECT_FLOAT_EQ(0.05f, static_cast<float>(m_pDetect->History().m_times.minTimeDelta));
    EXPECT_FLOAT_EQ(0.5f, static_cast<float>(m_pDetect->History().m_times.maxTimeDelta));

    // Zero is the telling value here: a linked input that answers 0 must not be taken for an
    // unlinked one and replaced by the default.
    for (int in = 2; in <= 4; in++)
        Link(Source(ConnFloat), 0, m_pDetect, in);    // each answers 0
    Move(20, 90, 20, 0, 60, 1);
    EXPECT_EQ(0.0, m_pDetect->History().m_times.duration);
    EXPECT_EQ(0.0, m_pDetect->History().m_times.minTimeDelta);
    EXPECT_EQ(0.0, m_pDetect->History().m_times.maxTimeDelta);
}

TEST_F(MotionDetectTest, DeltaIsTheThresholdOfAChangedPixel)
{
    // A square of grey 20 on black appearing and vanishing: below the
    // default threshold of 30, above a linked one of 10.
    auto flicker = [this] {
        for (int k = 0; k < 6; k++)
            Send(FrameWithSquare(kRows, kCols, 100, 80, 80, cv::Scalar::all(k % 2 ? 20 : 0)));
    };
    // Black and grey alternate, so successive frames differ by 20 inside the square, and the sixth
    // frame (k = 5) is a grey one. The same sequence is run twice, so the linked threshold alone
    // explains the different outcome.
    flicker();
    EXPECT_FALSE(Movement());
    CTestSource* pDelta = Source(ConnInt);
    pDelta->m_int = 10;
    Link(pDelta, 0, m_pDetect, 1);
    flicker();
    EXPECT_TRUE(Movement());
}

TEST_F(MotionDetectTest, AFrameOfAnotherSizeStartsAnEmptyHistory)
{
    Move(20, 90, 20, 0, 60, 4);
    ASSERT_TRUE(Movement());
    Send(FrameWithSquare(kRows / 2, kCols / 2, 0, 0, 60, kWhite));
    // Against an all-zero ring the square counts as changed, and nothing of
    // the old history is left.
    const cv::Mat* pMhi = m_pDetect->R2L_GetImage(Id(), 0);
    ASSERT_NE(nullptr, pMhi);
    EXPECT_EQ(kRows / 2, pMhi->rows);
    // countNonZero takes one channel, hence reshape(1). The white square counts three times per
    // pixel, 60 * 60 * 3 / 3 = 3600, while the history is drawn in one channel and counts once. A
    // leftover of the old motion would raise the second number.
    EXPECT_EQ(cv::countNonZero(FrameWithSquare(kRows / 2, kCols / 2, 0, 0, 60, kWhite).reshape(1)) / 3,
              cv::countNonZero(pMhi->reshape(1)));
}

struct ChannelCase
{
    const char* name;
    int conversion;    // from the colour frame; -1: none
    bool usable;
};
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

class MotionFrameKindTest : public MotionDetectTest, public ::testing::WithParamInterface<ChannelCase>
{
};

// Grey and four-channel frames are seen as colour ones are; frames of
// another depth are reported once and detect nothing.
TEST_P(MotionFrameKindTest, SeesTheSquareInEveryEightBitFrameAndRefusesOthers)
{
    const ChannelCase& c = GetParam();
    // The error is reported once until reset, so without this an earlier test could have used up
    // the report and the count of messages below would be 0.
    ResetOpenCvErrorReport();
    for (int k = 0; k < 6; k++)
    {
        cv::Mat frame = FrameWithSquare(kRows, kCols, 20 + 20 * k, 90, 60, kWhite);
        if (c.conversion >= 0)
            cv::cvtColor(frame, frame, c.conversion);
        else
            frame.convertTo(frame, CV_16UC3);
        Send(frame);
    }
    EXPECT_EQ(c.usable, Movement());
    EXPECT_EQ(c.usable ? 1u : 0u, Array(2).size());
    // Six unusable frames must leave one message between them, and usable ones none.
    EXPECT_EQ(c.usable ? 0u : 1u, s.Messages().GetCount());
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionFrameKindTest,
                         ::testing::Values(ChannelCase { "Grey", cv::COLOR_BGR2GRAY, true },
                                           ChannelCase { "FourChannels", cv::COLOR_BGR2BGRA, true },
                                           ChannelCase { "SixteenBit", -1, false }));

// Uses the real clock, not the fixture's. A sleeping thread uses next to no processor time, so a
// clock counting that would stay near 0. The 10 ms between the sleep and the limit leave room for
// coarse timers.
TEST(MotionDetectClockTest, CountsWallTimeNotProcessorTime)
{
    const double before = CInstMotionDetect::SecondsSinceStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const double slept = CInstMotionDetect::SecondsSinceStart() - before;
    EXPECT_GE(slept, 0.03);
}
}
