// CamShift Tracker: the first Start from Rect, following a coloured square
// from frame to frame past a square of another colour, stop, a missing Rect
// or frame, and frames that do not fit the tracker.
#include "components/io/vision/CamShift.h"
#include "components/io/vision/OpenCVBase.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/io/vision/FrameSourceSupport.h"

#include <cmath>

namespace
{
const cv::Scalar kRed(0, 0, 255);
const cv::Scalar kGreen(0, 255, 0);
constexpr int kRows = 120;
constexpr int kCols = 160;

// Wires a tracker to a frame source and a Rect source and sends its three outputs, Area, Angle and
// Track, to one sink. Input 2 starts and input 3 stops. The tests drive it only through StartWith,
// which begins tracking the first time and takes it one frame further on later calls.
class CamShiftTest : public CVisionTest
{
protected:
    void SetUp() override
    {
        CVisionTest::SetUp();
        // Errors are reported once, so a report left from an earlier test could hide the message
        // that a test here counts.
        ResetOpenCvErrorReport();
        m_pTracker = MakeAs<CInstCamShift>(597);
        ASSERT_NE(nullptr, m_pTracker);
        m_pFrames = ImageSource();
        m_pRect = s.Add<CTestAreaSource>(s.MakeKind({}, { ConnArea }, 904));
        Link(m_pFrames, 0, m_pTracker, 0);
        Link(m_pRect, 0, m_pTracker, 1);
        m_pSink = Sink(3);
        // Output n goes to sink input n, so the sink's list of inputs reads directly as the order
        // in which the outputs fired.
        for (int out = 0; out < 3; out++)
            Link(m_pTracker, out, m_pSink, out);
    }
    void SetRect(float x, float y, float w, float h)
    {
        m_pRect->Set(Area { x, y, w, h });
    }
    // Offers the frame (no trigger reaches the tracker from In) and Starts.
    void StartWith(const cv::Mat& frame)
    {
        m_pFrames->m_image = frame;
        // An empty Mat makes the source offer no image at all, which is how a test leaves the
        // frame out.
        m_pFrames->m_hasImage = !frame.empty();
        m_pTracker->L2R_TriggerId(Id(), 2);
    }
    // Points into the tracker's own result, so a test that compares across frames has to copy the
    // Area first.
    const Area* TrackedArea() { return m_pTracker->R2L_GetArea(Id(), 0); }
    float Angle() { return m_pTracker->R2L_GetFloat(Id(), 1); }
    bool Tracking() { return m_pTracker->R2L_GetBoolean(Id(), 2); }

    CInstCamShift* m_pTracker = nullptr;
    CTestImageSource* m_pFrames = nullptr;
    CTestAreaSource* m_pRect = nullptr;
    CTestSink* m_pSink = nullptr;
};

TEST_F(CamShiftTest, TheFirstStartBeginsAtTheWholePixelsOfRectAndReportsRectItself)
{
    // Fractions tell the two results apart: the window drops them (10.9 becomes 10 and 30.7
    // becomes 30, not 11 and 31), while the Area output keeps Rect's values as given.
    SetRect(10.9f, 20.2f, 30.7f, 40.0f);
    StartWith(FrameWithSquare(kRows, kCols, 15, 25, 20, kRed));
    const VisionRect window = m_pTracker->Tracker().TrackWindow();
    EXPECT_EQ(10, window.x);
    EXPECT_EQ(20, window.y);
    EXPECT_EQ(30, window.width);
    EXPECT_EQ(40, window.height);
    const Area* pArea = TrackedArea();
    ASSERT_NE(nullptr, pArea);
    EXPECT_FLOAT_EQ(10.9f, pArea->x);
    EXPECT_FLOAT_EQ(20.2f, pArea->y);
    EXPECT_FLOAT_EQ(30.7f, pArea->width);
    EXPECT_FLOAT_EQ(40.0f, pArea->height);
    EXPECT_EQ(0.0f, Angle());
    EXPECT_TRUE(Tracking());
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), m_pSink->Inputs()) << "Area, Angle, Track in this order";
}

TEST_F(CamShiftTest, FollowsTheRedSquareAndNotTheGreenOne)
{
    // The black ground has hue 0 like red: saturation and value bounds
    // keep it out of the colour mask.
    CTestSource* pSmin = Source(ConnInt);
    CTestSource* pVmin = Source(ConnInt);
    // Black has saturation and value 0 and falls below both bounds; pure red has 255 for both and
    // stays in the mask.
    pSmin->m_int = 55;
    pVmin->m_int = 65;
    Link(pSmin, 0, m_pTracker, 4);
    Link(pVmin, 0, m_pTracker, 5);
    constexpr int kSide = 30;
    SetRect(40, 40, kSide, kSide);
    cv::Mat frame = FrameWithSquare(kRows, kCols, 40, 40, kSide, kRed);
    // The green square stays at columns 10 to 34 and rows 80 to 104. The red one ends at row 51 or
    // higher during the moves, so the two never overlap.
    frame(cv::Rect(10, 80, 25, 25)).setTo(kGreen);
    StartWith(frame);
    ASSERT_TRUE(Tracking());
    for (int step = 1; step <= 6; step++)
    {
        // Each step moves the square by 8 columns and 3 rows, far less than its side of 30, so the
        // window of the last frame still covers most of it. The first step puts it at (48, 37),
        // with its centre at (63, 52).
        const int x = 40 + 8 * step;
        const int y = 40 - 3 * step;
        frame = FrameWithSquare(kRows, kCols, x, y, kSide, kRed);
        frame(cv::Rect(10, 80, 25, 25)).setTo(kGreen);
        StartWith(frame);
        const Area* pArea = TrackedArea();
        ASSERT_NE(nullptr, pArea) << "step " << step;
        // Centres are compared, not corners: the reported box is about 34.6 wide for a side of 30,
        // so its corner lies about 2.3 pixels outside the square even when tracking is exact.
        EXPECT_NEAR(x + kSide / 2.0, pArea->x + pArea->width / 2.0, 2.0) << "step " << step;
        EXPECT_NEAR(y + kSide / 2.0, pArea->y + pArea->height / 2.0, 2.0) << "step " << step;
        // The box is the moments' estimate: 2 / sqrt(3) of a square's side.
        EXPECT_NEAR(kSide * 1.1547, pArea->width, 2.0) << "step " << step;
    }
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(CamShiftTest, StopEndsTrackingAtOnceAndTheNextStartReadsRectAgain)
{
    SetRect(40, 40, 30, 30);
    StartWith(FrameWithSquare(kRows, kCols, 40, 40, 30, kRed));
    // Drops the triggers of the start, so that the list below holds only those of Stop.
    m_pSink->m_triggers.clear();
    m_pTracker->L2R_TriggerId(Id(), 3);
    EXPECT_FALSE(Tracking());
    EXPECT_EQ(nullptr, TrackedArea());
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), m_pSink->Inputs());

    // Another place and size, so a window kept from before Stop could not pass for the new one.
    SetRect(90, 50, 20, 20);
    StartWith(FrameWithSquare(kRows, kCols, 90, 50, 20, kRed));
    ASSERT_NE(nullptr, TrackedArea());
    EXPECT_FLOAT_EQ(90.0f, TrackedArea()->x);
    EXPECT_EQ(90, m_pTracker->Tracker().TrackWindow().x);
}

TEST_F(CamShiftTest, WithoutRectOrFrameNothingStartsAndTheOutputsStillFire)
{
    StartWith(FrameWithSquare(kRows, kCols, 40, 40, 30, kRed));    // no Rect
    EXPECT_FALSE(Tracking());
    SetRect(40, 40, 30, 30);
    StartWith(cv::Mat());                                           // no frame
    EXPECT_FALSE(Tracking());
    EXPECT_EQ(nullptr, TrackedArea());
    // Two refused starts with three outputs each.
    EXPECT_EQ(6, m_pSink->Count());
}

TEST_F(CamShiftTest, AFrameOfAnotherSizeIsReportedOnceAndChangesNothing)
{
    SetRect(40, 40, 30, 30);
    StartWith(FrameWithSquare(kRows, kCols, 40, 40, 30, kRed));
    // The first start only reports Rect. This second frame makes the tracker compute a result of
    // its own, so the values kept below are tracked ones.
    StartWith(FrameWithSquare(kRows, kCols, 44, 40, 30, kRed));
    const Area before = *TrackedArea();
    const float angle = Angle();
    // Half the rows and columns of the first frame. It is sent twice because the second must
    // neither add a message nor disturb the result.
    StartWith(FrameWithSquare(kRows / 2, kCols / 2, 20, 20, 15, kRed));
    StartWith(FrameWithSquare(kRows / 2, kCols / 2, 20, 20, 15, kRed));
    ASSERT_NE(nullptr, TrackedArea());
    EXPECT_EQ(before.x, TrackedArea()->x);
    EXPECT_EQ(before.width, TrackedArea()->width);
    EXPECT_EQ(angle, Angle());
    EXPECT_TRUE(Tracking());
    const auto messages = s.Messages().GetMessages();
    ASSERT_EQ(1u, messages.size());
    // Position 0 means that the text begins with this prefix, not merely that it contains it.
    EXPECT_EQ(0, messages[0].text.Find("OpenCV Error: "));
}

struct BadStartCase
{
    const char* name;
    cv::Mat frame;
    Area rect;
};
void PrintTo(const BadStartCase& c, std::ostream* os) { *os << c.name; }

class CamShiftBadStartTest : public CamShiftTest, public ::testing::WithParamInterface<BadStartCase>
{
};

TEST_P(CamShiftBadStartTest, IsRefusedWithoutTracking)
{
    const BadStartCase& c = GetParam();
    SetRect(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
    StartWith(c.frame);
    EXPECT_FALSE(Tracking());
    EXPECT_EQ(nullptr, TrackedArea());
    // A refused start still fires the three outputs, so whatever is linked to them learns that
    // nothing is tracked.
    EXPECT_EQ(3, m_pSink->Count());
}

// Each case has one reason to be refused. The first three pair a colour frame with a Rect that is
// outside 160 x 120, empty or of negative size; the last pairs a usable Rect with a frame of one
// channel instead of three.
INSTANTIATE_TEST_SUITE_P(
    Cases, CamShiftBadStartTest,
    ::testing::Values(BadStartCase { "RectOutsideTheFrame", FrameWithSquare(kRows, kCols, 0, 0, 10, kRed),
                                     Area { 500, 500, 30, 30 } },
                      BadStartCase { "EmptyRect", FrameWithSquare(kRows, kCols, 0, 0, 10, kRed), Area { 5, 5, 0, 0 } },
                      BadStartCase { "NegativeRect", FrameWithSquare(kRows, kCols, 0, 0, 10, kRed),
                                     Area { 50, 50, -20, -20 } },
                      BadStartCase { "GreyFrame", cv::Mat(kRows, kCols, CV_8UC1, cv::Scalar(90)),
                                     Area { 5, 5, 30, 30 } }));
}
