// Video through the image chain on the display: Video Stream In playing an
// AVI the test writes, through Gaussian Blur into Colour Detect, the
// blurred frame and the colour map each in an Image Show window (real GTK
// windows under Xvfb), saved as pictures for a person to look at.
#include "components/io/vision/ImageShowWindow.h"
#include "components/io/video/VideoStreamIn.h"
#include "core/LibraryChecks.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/Window.h"
#include "platform/window/WindowGtk.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/io/DeviceTestSupport.h"
#include "tests/support/WindowTestSupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <filesystem>

namespace
{
// Gives 0, a fully transparent pixel, when the file can't be loaded or the point can't be read.
// The opaque colours and the red minimum the test expects then fail instead of crashing.
gfx::ARGB PixelOf(const std::string& png, int x, int y)
{
    std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
    gfx::Color colour;
    if (!pPicture || pPicture->GetPixel(x, y, &colour) != gfx::Ok)
        return 0;
    return colour.GetValue();
}

// 320 x 240 frames, grey ground, a red square at x 100..139, y 80..119.
std::string WriteSquareAvi()
{
    const std::string path = BuildFolderFile("video-chain-square.avi");
    // A file left by an earlier run goes first, so the frames played come from this run.
    std::filesystem::remove(path);
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25.0, cv::Size(320, 240));
    EXPECT_TRUE(writer.isOpened());
    // 250 frames at 25 a second make ten seconds of video, far more than the three grabs use.
    for (int i = 0; i < 250; i++)
    {
        cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(90, 90, 90));
        // OpenCV keeps channels as blue, green, red, so (0, 0, 255) is pure red.
        cv::rectangle(frame, cv::Rect(100, 80, 40, 40), cv::Scalar(0, 0, 255), cv::FILLED);
        writer.write(frame);
    }
    return path;
}

class VideoChainDisplayTest : public CDataTest
{
protected:
    // Links output 0 of a new source to the given input and returns the source, so the caller sets
    // its value after the link is made.
    CTestSource* Value(CInst* p, int inIndex, int type)
    {
        CTestSource* pSource = Source(type);
        Link(pSource, 0, p, inIndex);
        return pSource;
    }
    // Runs even when a failed ASSERT leaves the test body early, so no window stays open for the
    // next test.
    void TearDown() override { CloseImageShowWindows(); }
    // The main loop and the sync events the player posts, for ms.
    static void PumpFor(int ms)
    {
        for (int t = 0; t < ms; t += 10)
        {
            // Drained again before each 10 ms slice, so events posted during one slice are handled
            // in the next; PumpFor(150) makes 15 rounds.
            SyncEventQueue::Instance().Drain();
            RunMainLoopFor(10);
        }
    }
};

TEST_F(VideoChainDisplayTest, VideoStreamInThroughBlurAndColourDetectIntoImageShow)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    ResetLibraryCheckWarnings();
    const std::string path = WriteSquareAvi();

    auto* pVideo = static_cast<CInstVideoStreamIn*>(Make(661));
    ASSERT_NE(nullptr, pVideo);
    Value(pVideo, 0, ConnString)->m_text = path.c_str();
    Value(pVideo, 7, ConnBoolean)->m_bool = true;       // manual: a frame per Grab
    CInst* pBlur = Make(595);
    Value(pBlur, 1, ConnInt)->m_int = 7;
    Value(pBlur, 2, ConnInt)->m_int = 7;
    CInst* pDetect = Make(598);
    // Lower bounds here, upper bounds on the next input. Read as hue, saturation and value, pure
    // red (0, 255, 255) falls inside, while the grey ground has saturation 0, below the 100 asked
    // for.
    Value(pDetect, 1, ConnString)->m_floats = { 0, 100, 100 };
    Value(pDetect, 2, ConnString)->m_floats = { 20, 255, 255 };
    CInst* pShowBlur = Make(649);
    Value(pShowBlur, 1, ConnString)->m_text = "Video blurred";
    CInst* pShowMap = Make(649);
    Value(pShowMap, 1, ConnString)->m_text = "Video colour map";
    Link(pVideo, 0, pBlur, 0);
    Link(pBlur, 0, pDetect, 0);
    // The blurred frame goes two ways, to the detector and to its own window.
    Link(pBlur, 0, pShowBlur, 0);
    Link(pDetect, 0, pShowMap, 0);

    pVideo->L2R_TriggerId(Id(), 3);
    // Grabs start only once the state is 1; the wait gives up after 20 seconds.
    ASSERT_TRUE(DrainUntil([&] { return pVideo->GetState() == 1; }, 20000));
    for (int grab = 0; grab < 3; grab++)
    {
        pVideo->L2R_TriggerId(Id(), 8);
        PumpFor(150);
    }
    CWnd* pBlurWnd = FindImageShowWindow("Video blurred");
    CWnd* pMapWnd = FindImageShowWindow("Video colour map");
    ASSERT_NE(nullptr, pBlurWnd);
    ASSERT_NE(nullptr, pMapWnd);
    ASSERT_TRUE(WaitUntilShown(pBlurWnd, 5000));
    ASSERT_TRUE(WaitUntilShown(pMapWnd, 5000));
    PumpFor(300);

    EXPECT_EQ(1, PullInt(pDetect, 2)) << "one red region";
    // The square's centre: (100 + 139) / 2 = 119.5 across and (80 + 119) / 2 = 99.5 down. The
    // values are pulled as whole numbers, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(119.5, PullInt(pDetect, 3), 1.0);
    EXPECT_NEAR(99.5, PullInt(pDetect, 4), 1.0);
    const std::string blurPng = BuildFolderFile("video-chain-blurred.png");
    const std::string mapPng = BuildFolderFile("video-chain-colour-map.png");
    ASSERT_TRUE(pBlurWnd->SaveScreenPicture(blurPng.c_str()));
    ASSERT_TRUE(pMapWnd->SaveScreenPicture(mapPng.c_str()));
    // The point lies 20 pixels inside the square's left and top edges, beyond the reach of a 7 x 7
    // blur (3 pixels), so no grey mixes in. The limits leave room for JPEG loss.
    const gfx::ARGB middle = PixelOf(blurPng, 120, 100);
    EXPECT_GT((middle >> 16) & 0xFF, 200u) << std::hex << middle << ": the square's middle, red";
    EXPECT_LT((middle >> 8) & 0xFF, 40u) << std::hex << middle;
    // The map is compared exactly, since its pixels are either white or black.
    EXPECT_EQ(0xFFFFFFFFu, PixelOf(mapPng, 120, 100)) << "the square, white on the map";
    EXPECT_EQ(0xFF000000u, PixelOf(mapPng, 10, 10)) << "the ground, black";
    pVideo->L2R_TriggerId(Id(), 6);
}
}
