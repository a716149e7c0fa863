// Image Show (headless windows): a frame is shown in the window of its
// name, kept shared, offered on output 0 and passed on; nothing is sent
// without a frame.
#include "components/io/vision/ImageShowWindow.h"
#include "platform/graphics/Image.h"
#include "platform/window/UserInterface.h"
#include "platform/window/Window.h"
#include "tests/components/io/vision/VisionTestSupport.h"

namespace
{
class ImageShowTest : public CVisionTest
{
protected:
    void SetUp() override
    {
        CVisionTest::SetUp();
        InitUserInterface(false);
        m_pShow = FedWithImage(649, { ConnString });
        In(0)->m_text = "camera view";
        m_pSink = Sink();
        Link(m_pShow, 0, m_pSink, 0);
    }
    void TearDown() override { CloseImageShowWindows(); }
    CInst* m_pShow = nullptr;
    CTestSink* m_pSink = nullptr;
};

TEST_F(ImageShowTest, WithoutAFrameNothingIsShownOrSent)
{
    m_pImage->Fire();
    EXPECT_EQ(0, m_pSink->Count());
    EXPECT_EQ(nullptr, PullImage(m_pShow));
    EXPECT_EQ(nullptr, FindImageShowWindow("camera view"));
}

TEST_F(ImageShowTest, AFrameIsShownInItsNamedWindowKeptAndPassedOn)
{
    const cv::Mat frame = SquareFrame(48, 64, cv::Rect(8, 8, 16, 16), cv::Scalar(0, 0, 255));
    m_pImage->Set(frame);
    m_pImage->Fire();
    EXPECT_EQ(1, m_pSink->Count());
    CWnd* pWnd = FindImageShowWindow("camera view");
    ASSERT_NE(nullptr, pWnd);
    EXPECT_EQ(64, pWnd->GetClientRect().Width());
    EXPECT_EQ(48, pWnd->GetClientRect().Height());

    // The source moves on; the shown frame stays what was shown.
    m_pImage->m_image = SquareFrame(30, 30, cv::Rect(0, 0, 4, 4), cv::Scalar(255, 0, 0));
    cv::Mat* pShown = PullImage(m_pShow);
    ASSERT_NE(nullptr, pShown);
    EXPECT_TRUE(SamePixels(frame, *pShown));

    m_pImage->Fire();
    EXPECT_EQ(30, pWnd->GetClientRect().Width());
}

TEST_F(ImageShowTest, ATriggerOnTheNameInputShowsNothing)
{
    m_pImage->Set(SquareFrame(8, 8, cv::Rect(0, 0, 2, 2), cv::Scalar(0, 255, 0)));
    m_pShow->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(0, m_pSink->Count());
}
}
