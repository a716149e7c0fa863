// The image chain on the display: the simulated camera through Gaussian
// Blur into Colour Detect, the blurred frame and the colour map each in an
// Image Show window of its own (real GTK windows under Xvfb), saved as
// pictures for a person to look at.
#include "components/io/vision/ImageShowWindow.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/vision/SimulatedCamera.h"
#include "platform/window/UserInterface.h"
#include "platform/window/Window.h"
#include "platform/window/WindowGtk.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/support/WindowTestSupport.h"

namespace
{
gfx::ARGB PixelOf(const std::string& png, int x, int y)
{
    std::unique_ptr<gfx::Bitmap> pPicture(gfx::Bitmap::FromFile(png.c_str()));
    gfx::Color colour;
    if (!pPicture || pPicture->GetPixel(x, y, &colour) != gfx::Ok)
        return 0;
    return colour.GetValue();
}

class ImageShowDisplayTest : public CDataTest
{
protected:
    // A source of the type linked to input inIndex of p.
    CTestSource* Value(CInst* p, int inIndex, int type)
    {
        CTestSource* pSource = Source(type);
        Link(pSource, 0, p, inIndex);
        return pSource;
    }
    void TearDown() override
    {
        CloseImageShowWindows();
        vision::SetCamerasSimulated(false);
    }
};

TEST_F(ImageShowDisplayTest, CameraThroughBlurAndColourDetectIntoTwoWindows)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    vision::SetCamerasSimulated(true);

    CInst* pCam = Make(648);
    CInst* pBlur = Make(595);
    Value(pBlur, 1, ConnInt)->m_int = 7;
    Value(pBlur, 2, ConnInt)->m_int = 7;
    CInst* pDetect = Make(598);
    Value(pDetect, 1, ConnString)->m_floats = { 0, 100, 100 };
    Value(pDetect, 2, ConnString)->m_floats = { 20, 255, 255 };
    CInst* pShowBlur = Make(649);
    Value(pShowBlur, 1, ConnString)->m_text = "Blurred";
    CInst* pShowMap = Make(649);
    Value(pShowMap, 1, ConnString)->m_text = "Colour map";
    Link(pCam, 0, pBlur, 0);
    Link(pBlur, 0, pDetect, 0);
    Link(pBlur, 0, pShowBlur, 0);
    Link(pDetect, 0, pShowMap, 0);

    pCam->L2R_TriggerId(Id(), 1);
    for (int frame = 0; frame < 4; ++frame)
    {
        pCam->L2R_TriggerId(Id(), 3);
        RunMainLoopFor(40);
    }
    CWnd* pBlurWnd = FindImageShowWindow("Blurred");
    CWnd* pMapWnd = FindImageShowWindow("Colour map");
    ASSERT_NE(nullptr, pBlurWnd);
    ASSERT_NE(nullptr, pMapWnd);
    ASSERT_TRUE(WaitUntilShown(pBlurWnd, 5000));
    ASSERT_TRUE(WaitUntilShown(pMapWnd, 5000));
    RunMainLoopFor(300);

    // Frame 3 of the pattern: the red square at x 60..99, y 100..139.
    EXPECT_EQ(79, PullInt(pDetect, 3));
    EXPECT_EQ(119, PullInt(pDetect, 4));
    const std::string blurPng = BuildFolderFile("image-show-blurred.png");
    const std::string mapPng = BuildFolderFile("image-show-colour-map.png");
    ASSERT_TRUE(pBlurWnd->SaveScreenPicture(blurPng.c_str()));
    ASSERT_TRUE(pMapWnd->SaveScreenPicture(mapPng.c_str()));
    EXPECT_EQ(0xFFFF0000u, PixelOf(blurPng, 80, 120)) << "the square's middle, red after the blur";
    EXPECT_EQ(0xFFFFFFFFu, PixelOf(mapPng, 80, 120)) << "the square, white on the map";
    EXPECT_EQ(0xFF000000u, PixelOf(mapPng, 10, 10)) << "the ground, black";
}
}
