// For the buffering and tracking tests, beside VisionTestSupport.h: frames
// of one grey level (a frame's identity in a sequence), a source of areas,
// and a clock the test steps.
#pragma once
#include "core/Area.h"
#include "platform/graphics/Image.h"    // the image source's bitmap
#include "tests/components/io/vision/VisionTestSupport.h"

// A frame of one grey level.
inline cv::Mat FrameOfLevel(int level, int rows = 24, int cols = 32)
{
    return cv::Mat(rows, cols, CV_8UC3, cv::Scalar::all(level));
}

// A colour frame, black, with a filled square at (x, y).
inline cv::Mat FrameWithSquare(int rows, int cols, int x, int y, int side, cv::Scalar bgr)
{
    return SquareFrame(rows, cols, cv::Rect(x, y, side, side), bgr, cv::Scalar::all(0));
}

// Offers the frame and triggers the source's output.
inline void SendFrame(CTestImageSource* pSource, const cv::Mat& frame)
{
    pSource->Set(frame);
    pSource->Fire();
}

// Output 0: the area (null while m_hasArea is clear).
class CTestAreaSource : public CInst
{
public:
    using CInst::CInst;
    Area* R2L_GetArea(uint32_t, int) override { return m_hasArea ? &m_area : nullptr; }

    void Set(const Area& area)
    {
        m_area = area;
        m_hasArea = true;
    }

    Area m_area;
    bool m_hasArea = false;
};

// A clock that moves on by a fixed step at each reading, from a process
// that has run for a while.
struct SteppingClock
{
    double now = 100.0;
    double step = 0.1;
    double operator()() { return now += step; }
};
