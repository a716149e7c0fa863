// Web Cam over the simulated camera: Open, Close and Grab in every order,
// mirrored frames, and frames of their own (a consumer that keeps one sees
// it unchanged after the next grab).
#include "components/io/vision/WebCam.h"
#include "platform/vision/SimulatedCamera.h"
#include "tests/components/io/vision/VisionTestSupport.h"

namespace
{
class WebCamTest : public CVisionTest
{
protected:
    void SetUp() override
    {
        CVisionTest::SetUp();
        vision::SetCamerasSimulated(true);
        m_pCam = dynamic_cast<CInstCapture*>(Fed(648, { ConnInt, ConnTrigger, ConnTrigger, ConnTrigger, ConnBoolean }));
        ASSERT_NE(nullptr, m_pCam);
        m_pSink = Sink();
        Link(m_pCam, 0, m_pSink, 0);
    }
    void TearDown() override { vision::SetCamerasSimulated(false); }
    void Open() { m_pCam->L2R_TriggerId(Id(), 1); }
    void Close() { m_pCam->L2R_TriggerId(Id(), 2); }
    void Grab() { m_pCam->L2R_TriggerId(Id(), 3); }
    cv::Mat* Frame() { return m_pCam->R2L_GetImage(Id(), 0); }

    CInstCapture* m_pCam = nullptr;
    CTestSink* m_pSink = nullptr;
};

TEST_F(WebCamTest, GrabBeforeOpenDoesNothingAndSendsNothing)
{
    Grab();
    EXPECT_EQ(nullptr, Frame());
    EXPECT_EQ(0, m_pSink->Count());
}

TEST_F(WebCamTest, EachGrabOfAnOpenCameraSendsANewFrame)
{
    In(0)->m_int = 3;
    Open();
    EXPECT_EQ("simulated camera 3", m_pCam->DescribeCapture());
    Grab();
    ASSERT_NE(nullptr, Frame());
    EXPECT_EQ(320, Frame()->cols);
    EXPECT_EQ(240, Frame()->rows);
    const cv::Mat first = Frame()->clone();
    Grab();
    EXPECT_FALSE(SamePixels(first, *Frame()));
    EXPECT_EQ(2, m_pSink->Count());
}

TEST_F(WebCamTest, OpenTwiceKeepsTheFirstCapture)
{
    Open();
    Grab();
    const cv::Mat first = Frame()->clone();
    In(0)->m_int = 5;
    Open();
    EXPECT_EQ("simulated camera 0", m_pCam->DescribeCapture());
    Grab();
    // The pattern moved on: the same capture, not a new one from frame 0.
    EXPECT_FALSE(SamePixels(first, *Frame()));
}

TEST_F(WebCamTest, CloseDropsTheFrameAndLaterGrabsSendNothing)
{
    Open();
    Grab();
    Close();
    EXPECT_FALSE(m_pCam->IsOpen());
    EXPECT_EQ(nullptr, Frame());
    EXPECT_EQ(nullptr, m_pCam->R2L_GetBitmap(Id(), 0));
    Grab();
    EXPECT_EQ(1, m_pSink->Count());
}

TEST_F(WebCamTest, FlipStoresTheMirroredFrame)
{
    Open();
    Grab();
    cv::Mat mirrored;
    cv::flip(*Frame(), mirrored, 1);
    Close();
    Open();     // the pattern again from its first frame
    In(4)->m_bool = true;
    Grab();
    EXPECT_TRUE(SamePixels(mirrored, *Frame()));
}

// A consumer that shares a frame (as Image Show does) keeps its pixels: the
// next grab writes into a buffer of its own.
TEST_F(WebCamTest, AFrameKeptByAConsumerSurvivesTheNextGrab)
{
    Open();
    Grab();
    cv::Mat kept = *Frame();
    const cv::Mat copy = kept.clone();
    Grab();
    Grab();
    EXPECT_TRUE(SamePixels(copy, kept));
    EXPECT_NE(kept.data, Frame()->data);
}

TEST_F(WebCamTest, APullNeverGrabs)
{
    Open();
    EXPECT_EQ(nullptr, Frame());
    EXPECT_EQ(nullptr, m_pCam->R2L_GetBitmap(Id(), 0));
    EXPECT_EQ(0, m_pSink->Count());
}
}
