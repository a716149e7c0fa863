// Colour Detect: a red square found by its HSV range (rectangle, count,
// centroid, map), regions under MinArea dropped, hue bounds in degrees, and
// bounds with fewer than three numbers.
#include "components/io/vision/ColourDetect.h"
#include "core/Area.h"
#include "tests/components/io/vision/VisionTestSupport.h"

namespace
{
// Feeds one image source into the detector. In(0) and In(1) hold the lower and upper bounds as
// hue, saturation and value, and In(2) the smallest area. The tests set these first and then fire
// the image, which runs the step; the sink records the order of the outputs.
class ColourDetectTest : public CVisionTest
{
protected:
    void SetUp() override
    {
        CVisionTest::SetUp();
        m_pDetect = FedWithImage(598, { ConnString, ConnString, ConnInt });
        SetBounds({ 0, 100, 100 }, { 20, 255, 255 });
        m_pSink = s.Add<CTestSink>(s.MakeKind({ ConnTrigger, ConnTrigger, ConnTrigger, ConnTrigger, ConnTrigger }, {}, 906));
        for (int output = 0; output < 5; ++output)
            Link(m_pDetect, output, m_pSink, output);
        // Starts the record empty, so the lists compared later hold only what firing the image
        // causes.
        m_pSink->m_triggers.clear();
    }
    void SetBounds(FloatVector low, FloatVector upper)
    {
        In(0)->m_floats = std::move(low);
        In(1)->m_floats = std::move(upper);
    }
    int Int(int output) { return PullInt(m_pDetect, output); }
    Area* AreaOut() { return m_pDetect->GetOutputAt(1)->R2L_GetArea(Id()); }

    CInst* m_pDetect = nullptr;
    CTestSink* m_pSink = nullptr;
};

// Covers columns 30 to 69 and rows 20 to 59, which the expected centre is worked out from.
const cv::Rect kSquare(30, 20, 40, 40);

TEST_F(ColourDetectTest, ARedSquareGivesItsRectangleCountOneAndItsCentre)
{
    m_pImage->Set(SquareFrame(120, 160, kSquare, cv::Scalar(0, 0, 255)));
    m_pImage->Fire();

    Area* pArea = AreaOut();
    ASSERT_NE(nullptr, pArea);
    EXPECT_EQ(30.0f, pArea->x);
    EXPECT_EQ(20.0f, pArea->y);
    EXPECT_EQ(40.0f, pArea->width);
    EXPECT_EQ(40.0f, pArea->height);
    EXPECT_EQ(1, Int(2));
    // The mean of the outline's pixels: (30 + 69) / 2 and (20 + 59) / 2,
    // truncated.
    EXPECT_EQ(49, Int(3));
    // The mean row is 39.5 and the mean column 49.5; both lose the half.
    EXPECT_EQ(39, Int(4));
    // Outputs 1 to 4 fire inside the step, output 0 after it.
    EXPECT_EQ((std::vector<int> { 1, 2, 3, 4, 0 }), m_pSink->Inputs());

    cv::Mat* pMap = PullImage(m_pDetect);
    ASSERT_NE(nullptr, pMap);
    cv::Mat grey;
    // boundingRect and the single-byte reads need one channel, while the map comes with four.
    cv::cvtColor(*pMap, grey, cv::COLOR_BGRA2GRAY);
    // at takes the row first, so this is the reported centre, column 49 and row 39.
    EXPECT_EQ(255, grey.at<uint8_t>(39, 49));
    EXPECT_EQ(0, grey.at<uint8_t>(5, 5));
    EXPECT_EQ(kSquare, cv::boundingRect(grey));
}

TEST_F(ColourDetectTest, AMinAreaAboveEveryRegionGivesNothingButStillFires)
{
    // 1601, one more than the 1600 pixels of the square.
    In(2)->m_int = 40 * 40 + 1;
    m_pImage->Set(SquareFrame(120, 160, kSquare, cv::Scalar(0, 0, 255)));
    m_pImage->Fire();
    EXPECT_EQ(nullptr, AreaOut());
    EXPECT_EQ(0, Int(2));
    EXPECT_EQ(0, Int(3));
    EXPECT_EQ(0, Int(4));
    EXPECT_EQ((std::vector<int> { 1, 2, 3, 4, 0 }), m_pSink->Inputs());
    cv::Mat* pMap = PullImage(m_pDetect);
    ASSERT_NE(nullptr, pMap);
    // reshape(1) lays the channels side by side, because countNonZero takes only one channel. The
    // fourth channel is counted with the others, so it has to be 0 too.
    EXPECT_EQ(0, cv::countNonZero(pMap->reshape(1)));
}

TEST_F(ColourDetectTest, TheLargestOfSeveralRegionsIsReportedAndAllAreCounted)
{
    // 400 pixels, against 2000 for the rectangle added next. The smaller region comes first in the
    // frame, so reporting simply the first one found would fail.
    cv::Mat frame = SquareFrame(120, 160, cv::Rect(5, 5, 20, 20), cv::Scalar(0, 0, 255));
    cv::rectangle(frame, cv::Rect(90, 50, 50, 40), cv::Scalar(0, 0, 255), cv::FILLED);
    m_pImage->Set(frame);
    m_pImage->Fire();
    EXPECT_EQ(2, Int(2));
    Area* pArea = AreaOut();
    ASSERT_NE(nullptr, pArea);
    EXPECT_EQ(90.0f, pArea->x);
    EXPECT_EQ(50.0f, pArea->width);
}

TEST_F(ColourDetectTest, BoundsWithFewerThanThreeNumbersStopTheStep)
{
    // Only the lower bound is short; the upper one stays complete.
    SetBounds({ 0, 100 }, { 20, 255, 255 });
    m_pImage->Set(SquareFrame(120, 160, kSquare, cv::Scalar(0, 0, 255)));
    m_pImage->Fire();
    EXPECT_EQ(0, Int(2));
    // The step ends before outputs 1 to 4 fire, and output 0 still follows.
    EXPECT_EQ(std::vector<int> { 0 }, m_pSink->Inputs());
}

struct HueCase
{
    const char* name;
    // OpenCV stores the hue of 8-bit images as half the degrees, so that it fits in a byte.
    int libraryHue;     // 0..180
    bool selected;
};
void PrintTo(const HueCase& c, std::ostream* os) { *os << c.name; }

class ColourDetectHueTest : public ColourDetectTest, public ::testing::WithParamInterface<HueCase>
{
};

// Low hue 20 and Upp hue 40 (degrees) select library hues 10 to 20.
TEST_P(ColourDetectHueTest, HueBoundsInDegreesSelectHalfTheirValueInclusive)
{
    SetBounds({ 20, 100, 100 }, { 40, 255, 255 });
    // The ground has hue 90, far outside the range, so only the square can be counted.
    cv::Mat hsv(100, 100, CV_8UC3, cv::Scalar(90, 255, 255));
    cv::rectangle(hsv, kSquare, cv::Scalar(GetParam().libraryHue, 255, 255), cv::FILLED);
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    cv::Mat back;
    cv::cvtColor(bgr, back, cv::COLOR_BGR2HSV);
    // Rounding in the two conversions could shift the hue by one, and the cases at 9, 10, 20 and
    // 21 would then test something else. Row 40, column 50 lies inside the square.
    ASSERT_EQ(GetParam().libraryHue, back.at<cv::Vec3b>(40, 50)[0]) << "the test colour survives the round trip";
    m_pImage->Set(bgr);
    m_pImage->Fire();
    EXPECT_EQ(GetParam().selected ? 1 : 0, Int(2));
}

// 10 and 20 are the bounds themselves, and 9 and 21 lie one step outside, so a bound that was not
// inclusive or was rounded differently shows up.
INSTANTIATE_TEST_SUITE_P(Hues, ColourDetectHueTest,
                         ::testing::Values(HueCase { "Nine", 9, false }, HueCase { "Ten", 10, true },
                                           HueCase { "Fifteen", 15, true }, HueCase { "Twenty", 20, true },
                                           HueCase { "TwentyOne", 21, false }),
                         [](const auto& info) { return std::string(info.param.name); });
}
