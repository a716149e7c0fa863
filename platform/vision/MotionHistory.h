// MotionHistory: finds moving regions and their directions in a sequence of
// frames. Each frame is compared with the one three steps older; changed
// pixels stamp a motion-history image with the time, whose gradient gives
// each region's direction. Main thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace cv
{
class Mat;
}

class MotionHistory
{
public:
    MotionHistory();
    ~MotionHistory();
    MotionHistory(const MotionHistory&) = delete;
    MotionHistory& operator=(const MotionHistory&) = delete;

    // One step at the time stamp (seconds, from a monotonic clock): fills
    // the five arrays and writes the history into the output's first
    // channel, the others zero (the output is made 8-bit with 4 channels at
    // the frame's size when it has another size or depth; null: none). A frame of another size starts an empty
    // history. False with the library's reason in *pError (the arrays are
    // then empty).
    bool Update(const cv::Mat& frame, cv::Mat* pOutput, double timeStamp, int threshold, std::string* pError);

    // The detections of the last step, one entry each per region.
    std::vector<float> m_x, m_y, m_width, m_height, m_direction;

    double m_duration = 1.0;        // seconds of history kept
    double m_maxTimeDelta = 0.5;    // gradient and segmentation bounds
    double m_minTimeDelta = 0.05;

    static constexpr int kRingSize = 4;

private:
    struct Images;
    void Allocate(int rows, int cols);
    void ShowHistory(cv::Mat& output) const;
    void FindRegions(double timeStamp);

    std::unique_ptr<Images> m_pImages;
    int m_lastIndex = 0;
};
