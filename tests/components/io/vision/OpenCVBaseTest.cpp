// The processor base: when a step runs (trigger on input 0, a first pull),
// what a bitmap-only upstream gives, what a step without input leaves, and
// the view offered next to each frame.
#include "components/io/vision/OpenCVBase.h"
#include "platform/graphics/Image.h"
#include "tests/components/io/vision/VisionTestSupport.h"

namespace
{
// Copies its input; counts its steps.
class CCopyProcessor : public CInstOpenCVProcessor
{
public:
    using CInstOpenCVProcessor::CInstOpenCVProcessor;
    void ProcessImage(const cv::Mat& input, cv::Mat* pOutput) override
    {
        // Counted before the output is looked at, so a step called with a null output still shows
        // in the count.
        ++m_steps;
        if (pOutput)
            input.copyTo(*pOutput);
    }
    int m_steps = 0;
};

class OpenCVBaseTest : public CVisionTest
{
protected:
    // The kind has a second input just so that a trigger on something other than input 0 can be
    // tried; nothing is linked to it.
    void SetUp() override
    {
        CVisionTest::SetUp();
        m_pProcessor = s.Add<CCopyProcessor>(s.MakeKind({ ConnBitmap, ConnInt }, { ConnBitmap }, 904));
        m_pImage = ImageSource();
        Link(m_pImage, 0, m_pProcessor, 0);
        m_pSink = Sink();
        Link(m_pProcessor, 0, m_pSink, 0);
    }
    CCopyProcessor* m_pProcessor = nullptr;
    CTestSink* m_pSink = nullptr;
};

TEST_F(OpenCVBaseTest, AFirstPullComputesAndLaterPullsWaitForTheNextTrigger)
{
    m_pImage->Set(SquareFrame(20, 30, cv::Rect(5, 5, 4, 4), cv::Scalar(0, 0, 255)));
    // No trigger has been sent yet, so this pull itself has to run the step.
    cv::Mat* pFirst = PullImage(m_pProcessor);
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(1, m_pProcessor->m_steps);
    EXPECT_TRUE(SamePixels(m_pImage->m_image, *pFirst));

    m_pImage->Set(SquareFrame(20, 30, cv::Rect(1, 1, 4, 4), cv::Scalar(255, 0, 0)));
    // A new frame is waiting upstream but has not been fired. The same address and an unchanged
    // step count show that neither the image pull nor the bitmap pull below runs the step again.
    EXPECT_EQ(pFirst, PullImage(m_pProcessor));
    EXPECT_NE(nullptr, m_pProcessor->GetOutputAt(0)->R2L_GetBitmap(Id()));
    EXPECT_EQ(1, m_pProcessor->m_steps);

    m_pImage->Fire();
    EXPECT_EQ(2, m_pProcessor->m_steps);
    EXPECT_TRUE(SamePixels(m_pImage->m_image, *PullImage(m_pProcessor)));
    // One trigger, one firing: the first pull computed a result but sent nothing downstream.
    EXPECT_EQ(1, m_pSink->Count());
}

TEST_F(OpenCVBaseTest, ATriggerOnAnotherInputChangesNothingAndSendsNothing)
{
    m_pImage->Set(SquareFrame(8, 8, cv::Rect(0, 0, 2, 2), cv::Scalar(0, 255, 0)));
    // A frame is ready on input 0, so the missing step is due to the trigger's input number and
    // not to a missing image.
    m_pProcessor->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(0, m_pProcessor->m_steps);
    EXPECT_EQ(0, m_pSink->Count());
}

TEST_F(OpenCVBaseTest, WithoutAnInputImageBothPullsAreNullAndOutputZeroStillFires)
{
    m_pImage->Set(SquareFrame(8, 8, cv::Rect(0, 0, 2, 2), cv::Scalar(0, 255, 0)));
    m_pImage->Fire();
    // A result has to exist first; otherwise the null pulls below would not show that the old one
    // is dropped.
    ASSERT_NE(nullptr, PullImage(m_pProcessor));

    m_pImage->m_hasImage = false;
    m_pImage->Fire();
    EXPECT_EQ(nullptr, m_pProcessor->R2L_GetImage(Id(), 0));
    EXPECT_EQ(nullptr, m_pProcessor->R2L_GetBitmap(Id(), 0));
    EXPECT_EQ(2, m_pSink->Count());
    // Both triggers reached the sink, but the second had no image, so ProcessImage ran for the
    // first alone.
    EXPECT_EQ(1, m_pProcessor->m_steps);
}

// A 24-bit bitmap 101 pixels wide: its rows are padded to 304 bytes, and a
// copy that ignored the stride would shear the picture one pixel a row.
TEST_F(OpenCVBaseTest, ABitmapOnlyUpstreamArrivesRowForRowWithoutShear)
{
    const int width = 101;
    const int height = 7;
    // No Mat is set on the source here, so the bitmap is the one form in which the picture can
    // arrive.
    m_pImage->m_pBitmap = std::make_unique<gfx::Bitmap>(width, height, gfx::PixelFormat24bppRGB);
    // Each channel follows a different rule, so swapped channels or shifted rows show up. The
    // largest values are 200, 180 and 106, so none wraps around in a byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m_pImage->m_pBitmap->SetPixel(x, y, gfx::Color(255, uint8_t(x * 2), uint8_t(y * 30), uint8_t(x + y)));
    m_pImage->Fire();
    cv::Mat* pOut = PullImage(m_pProcessor);
    ASSERT_NE(nullptr, pOut);
    ASSERT_EQ(CV_8UC3, pOut->type());
    ASSERT_EQ(width, pOut->cols);
    ASSERT_EQ(height, pOut->rows);
    // Color takes alpha, red, green, blue while the Mat stores blue first, hence the reversed
    // order. ASSERT stops at the first wrong pixel instead of reporting up to 707 of them.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(cv::Vec3b(uint8_t(x + y), uint8_t(y * 30), uint8_t(x * 2)), pOut->at<cv::Vec3b>(y, x))
                << "pixel (" << x << ", " << y << ")";
}

// Pairs a frame type with the pixel format its view must have; one channel has no format of its
// own and is expected as 24-bit.
struct ViewCase
{
    const char* name;
    int matType;
    gfx::PixelFormat format;
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class OpenCVViewTest : public OpenCVBaseTest, public ::testing::WithParamInterface<ViewCase>
{
};

// The view shows the frame's pixels; a grey frame is shown grey.
TEST_P(OpenCVViewTest, TheViewCarriesTheFramesPixels)
{
    // Nine pixels of three bytes make 27 bytes, which a bitmap pads to 28, so a view that ignored
    // the stride would fail. Unequal sides reveal swapped width and height.
    cv::Mat frame(5, 9, GetParam().matType);
    cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(255));
    m_pImage->Set(frame);
    m_pImage->Fire();
    gfx::Bitmap* pView = m_pProcessor->GetOutputAt(0)->R2L_GetBitmap(Id());
    ASSERT_NE(nullptr, pView);
    EXPECT_EQ(GetParam().format, pView->GetPixelFormat());
    ASSERT_EQ(9u, pView->GetWidth());
    ASSERT_EQ(5u, pView->GetHeight());
    cv::Mat bgr;
    // Spreads grey over three equal channels, so one comparison serves all cases.
    if (frame.channels() == 1)
        cv::cvtColor(frame, bgr, cv::COLOR_GRAY2BGR);
    else
        bgr = frame;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
        {
            gfx::Color colour;
            pView->GetPixel(x, y, &colour);
            // The step is 3 or 4 bytes depending on the frame. The fourth byte of a four-channel
            // frame is random and left out: the view's alpha must read 255 whatever it holds.
            const uint8_t* p = bgr.ptr(y) + x * bgr.channels();
            ASSERT_EQ(gfx::Color(255, p[2], p[1], p[0]).GetValue(), colour.GetValue()) << x << ", " << y;
        }
}

// The last argument names each test after its case instead of its index; GoogleTest accepts
// letters, digits and underscores there, so the case names must keep to these.
INSTANTIATE_TEST_SUITE_P(Channels, OpenCVViewTest,
                         ::testing::Values(ViewCase { "OneChannelAsGrey", CV_8UC1, gfx::PixelFormat24bppRGB },
                                           ViewCase { "ThreeChannels", CV_8UC3, gfx::PixelFormat24bppRGB },
                                           ViewCase { "FourChannels", CV_8UC4, gfx::PixelFormat32bppRGB }),
                         [](const auto& info) { return std::string(info.param.name); });
}
