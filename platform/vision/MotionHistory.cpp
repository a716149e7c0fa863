#include "platform/vision/MotionHistory.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

namespace
{
// Regions smaller than this (width plus height, pixels) are noise.
constexpr int kMinRegionExtent = 100;
// A region counts when at least this share of its pixels changed.
constexpr double kMinChangedShare = 0.05;
}

struct MotionHistory::Images
{
    cv::Mat ring[kRingSize];    // the last grey frames, 8-bit
    cv::Mat history;            // 32-bit float time stamps
    cv::Mat orientation;        // 32-bit float gradient angles
    cv::Mat segmentMask;        // 32-bit float region labels
    cv::Mat mask;               // 8-bit scaled history, then gradient mask
};

MotionHistory::MotionHistory() = default;
MotionHistory::~MotionHistory() = default;

void MotionHistory::Allocate(int rows, int cols)
{
    if (!m_pImages)
        m_pImages = std::make_unique<Images>();
    Images& im = *m_pImages;
    for (cv::Mat& slot : im.ring)
        slot = cv::Mat::zeros(rows, cols, CV_8UC1);
    im.history = cv::Mat::zeros(rows, cols, CV_32FC1);
    im.orientation.create(rows, cols, CV_32FC1);
    im.segmentMask.create(rows, cols, CV_32FC1);
    im.mask.create(rows, cols, CV_8UC1);
}

bool MotionHistory::Update(const cv::Mat& frame, cv::Mat* pOutput, double timeStamp, int threshold,
                           std::string* pError)
{
    m_x.clear();
    m_y.clear();
    m_width.clear();
    m_height.clear();
    m_direction.clear();
    if (frame.empty() || frame.depth() != CV_8U)
    {
        if (pError)
            *pError = "the frame is not an 8-bit image";
        return false;
    }
    try
    {
        if (!m_pImages || m_pImages->history.size() != frame.size())
            Allocate(frame.rows, frame.cols);
        Images& im = *m_pImages;
        cv::Mat& newest = im.ring[m_lastIndex];
        switch (frame.channels())
        {
        case 1: frame.copyTo(newest); break;
        case 4: cv::cvtColor(frame, newest, cv::COLOR_BGRA2GRAY); break;
        default: cv::cvtColor(frame, newest, cv::COLOR_BGR2GRAY); break;
        }
        const int i1 = m_lastIndex;
        const int i2 = (m_lastIndex + 1) % kRingSize;
        m_lastIndex = i2;
        cv::Mat& silhouette = im.ring[i2];
        cv::absdiff(im.ring[i1], im.ring[i2], silhouette);
        cv::threshold(silhouette, silhouette, threshold, 1, cv::THRESH_BINARY);
        cv::motempl::updateMotionHistory(silhouette, im.history, timeStamp, m_duration);
        // Newest motion 255, motion older than the duration 0.
        im.history.convertTo(im.mask, CV_8U, 255.0 / m_duration, (m_duration - timeStamp) * 255.0 / m_duration);
        if (pOutput)
            ShowHistory(*pOutput);
        cv::motempl::calcMotionGradient(im.history, im.mask, im.orientation, m_maxTimeDelta, m_minTimeDelta, 3);
        FindRegions(timeStamp);
        return true;
    }
    catch (const cv::Exception& e)
    {
        m_x.clear();
        m_y.clear();
        m_width.clear();
        m_height.clear();
        m_direction.clear();
        if (pError)
            *pError = e.what();
        return false;
    }
}

void MotionHistory::ShowHistory(cv::Mat& output) const
{
    const cv::Mat& mask = m_pImages->mask;
    if (output.size() != mask.size() || output.depth() != CV_8U)
        output.create(mask.rows, mask.cols, CV_8UC4);
    output.setTo(cv::Scalar::all(0));
    const int fromTo[] = { 0, 0 };
    cv::mixChannels(&mask, 1, &output, 1, fromTo, 1);
}

void MotionHistory::FindRegions(double timeStamp)
{
    Images& im = *m_pImages;
    const cv::Mat& silhouette = im.ring[m_lastIndex];
    std::vector<cv::Rect> regions;
    cv::motempl::segmentMotion(im.history, im.segmentMask, regions, timeStamp, m_maxTimeDelta);
    for (const cv::Rect& r : regions)
    {
        if (r.width + r.height < kMinRegionExtent)
            continue;
        const double angle = 360.0 - cv::motempl::calcGlobalOrientation(im.orientation(r), im.mask(r), im.history(r),
                                                                         timeStamp, m_duration);
        const double count = cv::norm(silhouette(r), cv::NORM_L1);
        if (count < r.width * r.height * kMinChangedShare)
            continue;
        m_direction.push_back(static_cast<float>(angle));
        m_x.push_back(static_cast<float>(r.x + r.width / 2));
        m_y.push_back(static_cast<float>(r.y + r.height / 2));
        m_width.push_back(static_cast<float>(r.width));
        m_height.push_back(static_cast<float>(r.height));
    }
}
