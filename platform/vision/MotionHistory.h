// MotionHistory: finds moving regions and their directions in a sequence of
// frames. Each frame is compared with the one three steps older; changed
// pixels stamp a motion-history image with the time, whose gradient gives
// each region's direction. Main thread. The work is the vision module's
// (CMotionCore).
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace cv
{
class Mat;
}

// The detections of one step, one entry each per region: its centre, size
// and direction of motion (degrees, counter-clockwise from the right).
struct MotionRegions
{
    std::vector<float> x, y, width, height, direction;

    void Clear()
    {
        x.clear();
        y.clear();
        width.clear();
        height.clear();
        direction.clear();
    }
};

// Seconds of history kept and the gradient and segmentation bounds.
struct MotionTimes
{
    double duration = 1.0;
    double maxTimeDelta = 0.5;
    double minTimeDelta = 0.05;
};

namespace vision
{
// Inside the vision module: the ring of grey frames and the history images.
class CMotionCore
{
public:
    virtual ~CMotionCore() = default;
    virtual bool Update(const cv::Mat& frame, cv::Mat* pOutput, double timeStamp, int threshold,
                        const MotionTimes& times, MotionRegions* pRegions, std::string* pError) = 0;
};
}

class MotionHistory
{
public:
    MotionHistory();
    ~MotionHistory();
    MotionHistory(const MotionHistory&) = delete;
    MotionHistory& operator=(const MotionHistory&) = delete;

    // One step at the time stamp (seconds, from a monotonic clock): fills
    // the regions and writes the history into the output's first channel,
    // the others zero (the output is made 8-bit with 4 channels at the
    // frame's size when it has another size or depth; null: none). A frame
    // of another size starts an empty history. False with the reason in
    // *pError (the regions are then empty).
    bool Update(const cv::Mat& frame, cv::Mat* pOutput, double timeStamp, int threshold, std::string* pError);

    MotionRegions m_regions;
    MotionTimes m_times;

    static constexpr int kRingSize = 4;

private:
    std::unique_ptr<vision::CMotionCore> m_pCore;    // made at the first step
};
