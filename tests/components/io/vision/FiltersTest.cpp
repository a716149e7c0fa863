// Canny Edge Detect and Gaussian Blur: the parameters as the filters take
// them, checked against the library's own result for the expected ones.
#include "components/io/vision/Filters.h"
#include "tests/components/io/vision/VisionTestSupport.h"

namespace
{
// A frame with edges and texture in every direction.
cv::Mat TestFrame()
{
    // The square ends at column 39 and the disc begins at column 44, so their outlines stay apart.
    // Straight, curved and slanting edges together make a wrong aperture or kernel visible in the
    // pixels.
    cv::Mat frame = SquareFrame(60, 80, cv::Rect(10, 12, 30, 25), cv::Scalar(30, 200, 90));
    cv::circle(frame, cv::Point(58, 30), 14, cv::Scalar(220, 40, 160), cv::FILLED);
    cv::line(frame, cv::Point(0, 59), cv::Point(79, 0), cv::Scalar(255, 255, 255), 2);
    return frame;
}

struct CannyCase
{
    const char* name;
    int option;
    int aperture;
};
void PrintTo(const CannyCase& c, std::ostream* os) { *os << c.name; }

class CannyTest : public CVisionTest, public ::testing::WithParamInterface<CannyCase>
{
};

// Gives the instrument and the library the same frame and thresholds and compares pixel by pixel,
// so the aperture is the only thing a case varies.
TEST_P(CannyTest, RunsWithTheApertureOfTheOption)
{
    CInst* pCanny = FedWithImage(650, { ConnFloat, ConnFloat, ConnInt });
    In(0)->m_float = 60.0f;
    In(1)->m_float = 180.0f;
    In(2)->m_int = GetParam().option;
    m_pImage->Set(TestFrame());
    m_pImage->Fire();
    cv::Mat* pEdges = PullImage(pCanny);
    ASSERT_NE(nullptr, pEdges);

    cv::Mat grey, expected;
    cv::cvtColor(m_pImage->m_image, grey, cv::COLOR_BGR2GRAY);
    cv::Canny(grey, expected, 60.0, 180.0, GetParam().aperture, false);
    EXPECT_TRUE(SamePixels(expected, *pEdges));
    // Guards the comparison: two images without a single edge would be equal whatever the aperture
    // was.
    EXPECT_GT(cv::countNonZero(expected), 0);
}

// The results fit 3 + 2 * option with the option held to 0 to 2: option 1 gives 5, -1 counts as 0
// and gives 3, and 9 counts as 2 and gives 7.
INSTANTIATE_TEST_SUITE_P(Options, CannyTest,
                         ::testing::Values(CannyCase { "MinusOneIs3", -1, 3 }, CannyCase { "ZeroIs3", 0, 3 },
                                           CannyCase { "OneIs5", 1, 5 }, CannyCase { "TwoIs7", 2, 7 },
                                           CannyCase { "NineIs7", 9, 7 }),
                         [](const auto& info) { return std::string(info.param.name); });

// The sizes and sigmas are what the inputs receive; the kernel and expected sigmas are what the
// library must be called with to give the same picture.
struct BlurCase
{
    const char* name;
    int sizeX, sizeY;
    float sigmaX, sigmaY;
    int kernelX, kernelY;
    double expectedSigmaX, expectedSigmaY;
};
void PrintTo(const BlurCase& c, std::ostream* os) { *os << c.name; }

class GaussianBlurTest : public CVisionTest, public ::testing::WithParamInterface<BlurCase>
{
};

TEST_P(GaussianBlurTest, RunsWithOddKernelsAndNoNegativeSigma)
{
    const BlurCase& c = GetParam();
    CInst* pBlur = FedWithImage(595, { ConnInt, ConnInt, ConnFloat, ConnFloat });
    In(0)->m_int = c.sizeX;
    In(1)->m_int = c.sizeY;
    In(2)->m_float = c.sigmaX;
    In(3)->m_float = c.sigmaY;
    m_pImage->Set(TestFrame());
    m_pImage->Fire();
    cv::Mat* pBlurred = PullImage(pBlur);
    ASSERT_NE(nullptr, pBlurred);

    cv::Mat expected;
    // The border mode is part of the comparison, since it decides the pixels near the frame's
    // edges.
    cv::GaussianBlur(m_pImage->m_image, expected, cv::Size(c.kernelX, c.kernelY), c.expectedSigmaX, c.expectedSigmaY,
                     cv::BORDER_REFLECT_101);
    EXPECT_TRUE(SamePixels(expected, *pBlurred));
}

// Even sizes go up to the next odd one (2 to 3, 4 to 5), and zero or negative sizes become 1. The
// largest kernel follows from the 60 x 80 frame: 2 * 80 + 1 = 161, in both directions. A sigma of
// 0 tells OpenCV to derive it from the kernel size.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GaussianBlurTest,
    ::testing::Values(BlurCase { "ZeroByTwoIsOneByThree", 0, 2, 0, 0, 1, 3, 0, 0 },
                      BlurCase { "FourByFiveIsFiveByFive", 4, 5, 0, 0, 5, 5, 0, 0 },
                      BlurCase { "NegativeSizesAreOne", -6, -1, 0, 0, 1, 1, 0, 0 },
                      BlurCase { "NegativeSigmasAreZero", 7, 7, -3.5f, -1, 7, 7, 0, 0 },
                      BlurCase { "SigmasPassed", 9, 3, 2.5f, 1.25f, 9, 3, 2.5, 1.25 },
                      // Longer than twice the frame's longer side plus one:
                      // no more blur, and a kernel this long would hold
                      // the main thread for minutes.
                      BlurCase { "HugeKernelsStopAtTwiceTheFrame", 2000000001, 1000001, 0, 0, 161, 161, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// The filter is built directly, with null pointers and no links, so the pull has neither an engine
// nor an input to work with and must still return.
TEST_F(CVisionTest, AFilterWithoutAnEngineRunsNothingAndAnswersNull)
{
    CInstCanny canny(nullptr, nullptr, s.MakeKind({ ConnBitmap }, { ConnBitmap }, 905), 0, 0);
    EXPECT_EQ(nullptr, canny.R2L_GetImage(1, 0));
}
}
