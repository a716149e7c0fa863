// For the tracking and video tests: frames drawn by hand (squares on a
// black ground), a source that offers one frame (and an area) on its
// output as an upstream image component would, and a clock the test steps.
#pragma once
#include "core/Area.h"
#include "core/Inst.h"
#include "core/InstOutput.h"
#include "platform/vision/Frame.h"

// A colour frame of rows x cols, black, with a filled square (blue, green,
// red) at (x, y) of side `side` (clipped to the frame).
inline cv::Mat FrameWithSquare(int rows, int cols, int x, int y, int side, cv::Scalar bgr)
{
    cv::Mat frame(rows, cols, CV_8UC3, cv::Scalar::all(0));
    const cv::Rect square = cv::Rect(x, y, side, side) & cv::Rect(0, 0, cols, rows);
    frame(square).setTo(bgr);
    return frame;
}

// A frame of one grey level: a frame's identity in the delay tests.
inline cv::Mat FrameOfLevel(int level, int rows = 24, int cols = 32)
{
    return cv::Mat(rows, cols, CV_8UC3, cv::Scalar::all(level));
}

// Output 0: the frame (null while it is empty); output 1: the area (null
// while m_hasArea is clear).
class CTestFrameSource : public CInst
{
public:
    using CInst::CInst;

    cv::Mat* R2L_GetImage(uint32_t, int) override { return m_frame.empty() ? nullptr : &m_frame; }
    Area* R2L_GetArea(uint32_t, int) override { return m_hasArea ? &m_area : nullptr; }
    bool TriggerOnConnect(int) override { return false; }

    // Offers the frame and triggers output 0.
    void Send(const cv::Mat& frame)
    {
        m_frame = frame;
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    }

    cv::Mat m_frame;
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
