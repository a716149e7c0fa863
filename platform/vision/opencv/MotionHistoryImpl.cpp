#include "platform/vision/Entries.h"
#include "platform/vision/opencv/Guard.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

namespace
{
using vision::opencv::Guarded;

// Regions smaller than this (width plus height, pixels) are noise.
constexpr int kMinRegionExtent = 100;
// A region counts when at least this share of its pixels changed.
constexpr double kMinChangedShare = 0.05;
constexpr int kRingSize = MotionHistory::kRingSize;

class CMotionCore : public vision::CMotionCore
{
public:
    bool Update(const cv::Mat& frame, cv::Mat* pOutput, double timeStamp, int threshold, const MotionTimes& times,
                MotionRegions* pRegions, std::string* pError) override
    {
        pRegions->Clear();
        if (frame.empty() || frame.depth() != CV_8U || frame.channels() == 2 || frame.channels() > 4)
        {
            if (pError)
                *pError = "the frame is not an 8-bit image of 1, 3 or 4 channels";
            return false;
        }
        const bool ok = Guarded([&] {
            Step(frame, timeStamp, threshold, times);
            if (pOutput)
                ShowHistory(*pOutput);
            cv::motempl::calcMotionGradient(m_history, m_mask, m_orientation, times.maxTimeDelta, times.minTimeDelta,
                                            3);
            FindRegions(timeStamp, times, pRegions);
        }, pError);
        if (!ok)
            pRegions->Clear();
        return ok;
    }

private:
    void Allocate(int rows, int cols)
    {
        for (cv::Mat& slot : m_ring)
            slot = cv::Mat::zeros(rows, cols, CV_8UC1);
        m_history = cv::Mat::zeros(rows, cols, CV_32FC1);
        m_orientation.create(rows, cols, CV_32FC1);
        m_segmentMask.create(rows, cols, CV_32FC1);
        m_mask.create(rows, cols, CV_8UC1);
    }

    // The silhouette (the new frame against the one three steps older),
    // the history stamped with it and the scaled history.
    void Step(const cv::Mat& frame, double timeStamp, int threshold, const MotionTimes& times)
    {
        if (m_history.empty() || m_history.size() != frame.size())
            Allocate(frame.rows, frame.cols);
        cv::Mat& newest = m_ring[m_lastIndex];
        switch (frame.channels())
        {
        case 1: frame.copyTo(newest); break;
        case 4: cv::cvtColor(frame, newest, cv::COLOR_BGRA2GRAY); break;
        default: cv::cvtColor(frame, newest, cv::COLOR_BGR2GRAY); break;
        }
        const int i1 = m_lastIndex;
        const int i2 = (m_lastIndex + 1) % kRingSize;
        m_lastIndex = i2;
        cv::Mat& silhouette = m_ring[i2];
        cv::absdiff(m_ring[i1], m_ring[i2], silhouette);
        cv::threshold(silhouette, silhouette, threshold, 1, cv::THRESH_BINARY);
        cv::motempl::updateMotionHistory(silhouette, m_history, timeStamp, times.duration);
        // Newest motion 255, motion older than the duration 0.
        m_history.convertTo(m_mask, CV_8U, 255.0 / times.duration,
                            (times.duration - timeStamp) * 255.0 / times.duration);
    }

    // The scaled history in the first channel, the others zero (before the
    // gradient turns the scaled history into its mask).
    void ShowHistory(cv::Mat& output) const
    {
        if (output.size() != m_mask.size() || output.depth() != CV_8U)
            output.create(m_mask.rows, m_mask.cols, CV_8UC4);
        output.setTo(cv::Scalar::all(0));
        const int fromTo[] = { 0, 0 };
        cv::mixChannels(&m_mask, 1, &output, 1, fromTo, 1);
    }

    void FindRegions(double timeStamp, const MotionTimes& times, MotionRegions* pRegions)
    {
        const cv::Mat& silhouette = m_ring[m_lastIndex];
        std::vector<cv::Rect> regions;
        cv::motempl::segmentMotion(m_history, m_segmentMask, regions, timeStamp, times.maxTimeDelta);
        for (const cv::Rect& r : regions)
        {
            if (r.width + r.height < kMinRegionExtent)
                continue;
            const double angle = 360.0 - cv::motempl::calcGlobalOrientation(m_orientation(r), m_mask(r), m_history(r),
                                                                             timeStamp, times.duration);
            const double count = cv::norm(silhouette(r), cv::NORM_L1);
            if (count < r.width * r.height * kMinChangedShare)
                continue;
            pRegions->direction.push_back(static_cast<float>(angle));
            pRegions->x.push_back(static_cast<float>(r.x + r.width / 2));
            pRegions->y.push_back(static_cast<float>(r.y + r.height / 2));
            pRegions->width.push_back(static_cast<float>(r.width));
            pRegions->height.push_back(static_cast<float>(r.height));
        }
    }

    cv::Mat m_ring[kRingSize];    // the last grey frames, 8-bit
    int m_lastIndex = 0;
    cv::Mat m_history;            // 32-bit float time stamps
    cv::Mat m_orientation;        // 32-bit float gradient angles
    cv::Mat m_segmentMask;        // 32-bit float region labels
    cv::Mat m_mask;               // 8-bit scaled history, then the gradient mask
};
}

extern "C" vision::CMotionCore* schematic_vision_NewMotionCore()
{
    return new (std::nothrow) CMotionCore();
}
