// For the image component tests: a source of frames (or of drawing-layer
// bitmaps only, as components outside the image family offer them), the
// frames the tests draw with OpenCV, and pulls of a component's frame.
#pragma once
#include "core/LibraryChecks.h"
#include "platform/vision/VisionModule.h"
#include "tests/components/data/DataTestSupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

class CTestImageSource : public CInst
{
public:
    using CInst::CInst;
    cv::Mat* R2L_GetImage(uint32_t, int) override { return m_hasImage ? &m_image : nullptr; }
    gfx::Bitmap* R2L_GetBitmap(uint32_t, int) override { return m_pBitmap.get(); }
    uint32_t Fire()
    {
        const uint32_t id = NewTriggerId();
        GetOutputAt(0)->L2R_TriggerId(id);
        return id;
    }
    void Set(const cv::Mat& image)
    {
        m_image = image;
        m_hasImage = true;
    }

    cv::Mat m_image;
    bool m_hasImage = false;
    std::unique_ptr<gfx::Bitmap> m_pBitmap;
};

class CVisionTest : public CDataTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vision::IsVisionModuleLoaded()) << vision::VisionModuleError();
        ResetLibraryCheckWarnings();
    }
    CTestImageSource* ImageSource() { return s.Add<CTestImageSource>(s.MakeKind({}, { ConnBitmap }, 903)); }
    // The component of typeId with a frame source on input 0 and sources of
    // the given types on inputs 1 and on (In(i - 1) is input i's source).
    CInst* FedWithImage(int typeId, std::initializer_list<int> types)
    {
        CInst* p = Make(typeId);
        m_pImage = ImageSource();
        Link(m_pImage, 0, p, 0);
        m_sources.clear();
        int input = 1;
        for (int type : types)
        {
            m_sources.push_back(Source(type));
            Link(m_sources.back(), 0, p, input++);
        }
        return p;
    }
    cv::Mat* PullImage(CInst* p, int outIndex = 0) { return p->GetOutputAt(outIndex)->R2L_GetImage(Id()); }

    CTestImageSource* m_pImage = nullptr;
};

// rows x cols of a colour (blue, green, red) with a filled square.
inline cv::Mat SquareFrame(int rows, int cols, cv::Rect square, cv::Scalar colour,
                           cv::Scalar ground = cv::Scalar(40, 40, 40))
{
    cv::Mat frame(rows, cols, CV_8UC3, ground);
    cv::rectangle(frame, square, colour, cv::FILLED);
    return frame;
}

// Whether two frames hold the same pixels (size and type included).
inline bool SamePixels(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}
