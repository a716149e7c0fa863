// Video Delay: the frame it outputs for a sequence of frames and delays,
// copies that later changes upstream do not reach, pulls that do not
// advance the queue, and the queue's memory bound.
#include "components/io/vision/VideoDelay.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/io/vision/FrameSourceSupport.h"

#include <string>
#include <vector>

namespace
{
class VideoDelayTest : public CVisionTest
{
protected:
    void SetUp() override
    {
        CVisionTest::SetUp();
        m_pDelay = MakeAs<CInstVideoBuffer>(602);
        ASSERT_NE(nullptr, m_pDelay);
        m_pFrames = ImageSource();
        m_pDelayValue = Source(ConnInt);
        Link(m_pFrames, 0, m_pDelay, 0);
        Link(m_pDelayValue, 0, m_pDelay, 1);
        m_pSink = Sink(1, ConnBitmap);
        Link(m_pDelay, 0, m_pSink, 0);
    }
    // Sends the frame of that level with the delay; answers the level of
    // the frame Out offers then (-1: none).
    int Step(int level, int delay)
    {
        m_pDelayValue->m_int = delay;
        Send(FrameOfLevel(level));
        return OutLevel();
    }
    void Send(const cv::Mat& frame) { SendFrame(m_pFrames, frame); }
    int OutLevel()
    {
        const cv::Mat* pOut = m_pDelay->R2L_GetImage(Id(), 0);
        return pOut && !pOut->empty() ? pOut->at<cv::Vec3b>(0, 0)[0] : -1;
    }

    CInstVideoBuffer* m_pDelay = nullptr;
    CTestImageSource* m_pFrames = nullptr;
    CTestSource* m_pDelayValue = nullptr;
    CTestSink* m_pSink = nullptr;
};

struct DelayCase
{
    const char* name;
    std::vector<int> delays;     // Delay at each step; frame k has level 10 * (k + 1)
    std::vector<int> expected;   // the level Out offers after each step
};
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class VideoDelaySequenceTest : public VideoDelayTest, public ::testing::WithParamInterface<DelayCase>
{
};

TEST_P(VideoDelaySequenceTest, OutputsTheFrameReceivedDelayMinusOneStepsBefore)
{
    const DelayCase& c = GetParam();
    std::vector<int> got;
    for (size_t k = 0; k < c.delays.size(); k++)
        got.push_back(Step(10 * static_cast<int>(k + 1), c.delays[k]));
    EXPECT_EQ(c.expected, got);
    EXPECT_EQ(static_cast<int>(c.delays.size()), m_pSink->Count()) << "Out fires at every frame";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoDelaySequenceTest,
    ::testing::Values(DelayCase { "Delay3", { 3, 3, 3, 3 }, { 10, 10, 10, 20 } },
                      DelayCase { "Delay1IsTheCurrentFrame", { 1, 1, 1 }, { 10, 20, 30 } },
                      DelayCase { "Delay2IsThePreviousFrame", { 2, 2, 2, 2 }, { 10, 10, 20, 30 } },
                      DelayCase { "ZeroPassesThroughAndKeepsTheQueue", { 2, 2, 0, 0, 2 }, { 10, 10, 30, 40, 20 } },
                      DelayCase { "NegativePassesThrough", { -4, -1 }, { 10, 20 } },
                      DelayCase { "LoweringDropsTheOldest", { 4, 4, 4, 4, 2 }, { 10, 10, 10, 10, 40 } },
                      DelayCase { "RaisingGrowsOneFrameAStep", { 1, 3, 3, 3 }, { 10, 10, 10, 20 } }));

TEST_F(VideoDelayTest, KeepsCopiesThatLaterChangesUpstreamDoNotReach)
{
    Step(50, 3);
    m_pFrames->m_image.setTo(cv::Scalar::all(99));    // the producer's next step reuses its pixels
    EXPECT_EQ(50, Step(60, 3));
}

TEST_F(VideoDelayTest, APullDoesNotAdvanceTheQueue)
{
    EXPECT_EQ(-1, OutLevel()) << "nothing computed on a pull before the first frame";
    Step(10, 2);
    Step(20, 2);
    EXPECT_EQ(10, OutLevel());
    EXPECT_EQ(10, OutLevel());
    EXPECT_EQ(2u, m_pDelay->QueuedFrames());
}

TEST_F(VideoDelayTest, WithoutAFrameOutIsNullAndStillFires)
{
    Step(10, 1);
    m_pFrames->m_hasImage = false;
    m_pFrames->Fire();
    EXPECT_EQ(-1, OutLevel());
    EXPECT_EQ(2, m_pSink->Count());
}

TEST_F(VideoDelayTest, AHugeDelayHoldsNoMoreFramesThanTheMemoryBoundAllows)
{
    const cv::Mat frame = FrameOfLevel(7);
    const size_t frameBytes = frame.total() * frame.elemSize();
    m_pDelay->SetMaxQueuedBytes(5 * frameBytes + frameBytes / 2);
    m_pDelayValue->m_int = 1000000;
    for (int k = 0; k < 9; k++)
        Send(frame);
    EXPECT_EQ(5u, m_pDelay->QueuedFrames());
    m_pDelay->SetMaxQueuedBytes(1);
    Send(frame);
    EXPECT_EQ(1u, m_pDelay->QueuedFrames()) << "one frame always";
}
}
