#include "platform/vision/CamShiftTracker.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>

namespace
{
constexpr int kHistogramBins = 30;
const float kHueRange[] = { 0.0f, 180.0f };
}

struct CamShiftTracker::Images
{
    cv::Size size;
    cv::Mat hsv, hue, mask, backProjection;
    cv::Mat histogram;
};

CamShiftTracker::CamShiftTracker() = default;
CamShiftTracker::~CamShiftTracker() = default;

bool CamShiftTracker::HasHistogram() const
{
    return m_pImages != nullptr;
}

bool CamShiftTracker::FitsImages(const cv::Mat& frame, std::string* pError) const
{
    if (frame.depth() == CV_8U && (frame.channels() == 3 || frame.channels() == 4)
        && (!m_pImages || frame.size() == m_pImages->size))
        return true;
    if (pError)
        *pError = m_pImages && frame.size() != m_pImages->size
                      ? "the frame's size differs from that of the first start"
                      : "the frame is not an 8-bit colour image";
    return false;
}

void CamShiftTracker::ColourMask(const cv::Mat& frame)
{
    Images& im = *m_pImages;
    cv::cvtColor(frame, im.hsv, frame.channels() == 4 ? cv::COLOR_BGRA2BGR : cv::COLOR_BGR2HSV);
    if (frame.channels() == 4)
        cv::cvtColor(im.hsv, im.hsv, cv::COLOR_BGR2HSV);
    const int vLow = std::min(m_vmin, m_vmax);
    const int vHigh = std::max(m_vmin, m_vmax);
    cv::inRange(im.hsv, cv::Scalar(0, m_smin, vLow), cv::Scalar(180, 256, vHigh), im.mask);
    cv::extractChannel(im.hsv, im.hue, 0);
}

bool CamShiftTracker::Start(const cv::Mat& frame, const VisionRect& rect, std::string* pError)
{
    if (!FitsImages(frame, pError))
        return false;
    const cv::Rect window = cv::Rect(rect.x, rect.y, rect.width, rect.height) & cv::Rect(0, 0, frame.cols, frame.rows);
    if (window.empty())
    {
        if (pError)
            *pError = "the rectangle lies outside the frame";
        return false;
    }
    const bool first = !m_pImages;
    if (first)
    {
        m_pImages = std::make_unique<Images>();
        m_pImages->size = frame.size();
    }
    try
    {
        ColourMask(frame);
        Images& im = *m_pImages;
        const cv::Mat hueRoi = im.hue(window);
        const cv::Mat maskRoi = im.mask(window);
        const int channels[] = { 0 };
        const int bins[] = { kHistogramBins };
        const float* ranges[] = { kHueRange };
        cv::Mat histogram;
        cv::calcHist(&hueRoi, 1, channels, maskRoi, histogram, 1, bins, ranges);
        double maximum = 0.0;
        cv::minMaxLoc(histogram, nullptr, &maximum);
        histogram.convertTo(im.histogram, histogram.type(), maximum > 0.0 ? 255.0 / maximum : 0.0);
        m_trackWindow = VisionRect { rect.x, rect.y, rect.width, rect.height };
        return true;
    }
    catch (const cv::Exception& e)
    {
        if (first)
            m_pImages.reset();
        if (pError)
            *pError = e.what();
        return false;
    }
}

bool CamShiftTracker::Track(const cv::Mat& frame, VisionRotatedBox* pBox, std::string* pError)
{
    if (!m_pImages)
    {
        if (pError)
            *pError = "tracking has not been started";
        return false;
    }
    if (!FitsImages(frame, pError))
        return false;
    try
    {
        ColourMask(frame);
        Images& im = *m_pImages;
        const int channels[] = { 0 };
        const float* ranges[] = { kHueRange };
        cv::calcBackProject(&im.hue, 1, channels, im.histogram, im.backProjection, ranges);
        cv::bitwise_and(im.backProjection, im.mask, im.backProjection);
        cv::Rect window(m_trackWindow.x, m_trackWindow.y, m_trackWindow.width, m_trackWindow.height);
        const cv::RotatedRect box =
            cv::CamShift(im.backProjection, window, cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 1));
        m_trackWindow = VisionRect { window.x, window.y, window.width, window.height };
        *pBox = VisionRotatedBox { box.center.x, box.center.y, box.size.width, box.size.height, -box.angle };
        return true;
    }
    catch (const cv::Exception& e)
    {
        if (pError)
            *pError = e.what();
        return false;
    }
}
