/*
 * Tracks a coloured object by its hue. Start builds a hue histogram from a rectangle of one frame;
 * Track then turns each later frame into a map of how well its pixels match that histogram and
 * lets CamShift move the window over it. Both go through Fits for the frame's format and size and
 * through ColourMask for the hue and mask images, which are members reused from call to call.
 * Track needs a successful Start first, and the caller carries the window from one call to the
 * next.
 */
#include "platform/vision/Entries.h"
#include "platform/vision/opencv/Guard.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <memory>

namespace
{
using vision::opencv::Guarded;

// Over a hue range of 180 each bin spans 6 hues, so hues 0 to 5 share the first bin.
constexpr int kHistogramBins = 30;
// OpenCV stores 8-bit hue in half degrees, 0 to 179; the upper end of a histogram range is
// exclusive. Start and Track must use the same range, or the bins would not match.
const float kHueRange[] = { 0.0f, 180.0f };

bool Fail(std::string* pError, const char* reason)
{
    if (pError)
        *pError = reason;
    return false;
}

class CCamShiftCore : public vision::CCamShiftCore
{
public:
    bool Start(const cv::Mat& frame, const VisionRect& rect, const CamShiftBounds& bounds, VisionRect* pWindow,
               std::string* pError) override
    {
        if (!Fits(frame, pError))
            return false;
        // Clipped to the frame, because taking a sub-matrix that reaches outside throws. A
        // rectangle at x = -10 with width 50 leaves columns 0 to 39.
        const cv::Rect roi = cv::Rect(rect.x, rect.y, rect.width, rect.height) & cv::Rect(0, 0, frame.cols, frame.rows);
        if (roi.empty())
            return Fail(pError, "the rectangle lies outside the frame");
        // Built in a local, so a failed start keeps the histogram of the previous one.
        cv::Mat histogram;
        const bool ok = Guarded([&] {
            ColourMask(frame, bounds);
            const cv::Mat hueRoi = m_hue(roi);
            const cv::Mat maskRoi = m_mask(roi);
            const int channels[] = { 0 };
            const int bins[] = { kHistogramBins };
            const float* ranges[] = { kHueRange };
            cv::Mat counts;
            cv::calcHist(&hueRoi, 1, channels, maskRoi, counts, 1, bins, ranges);
            double maximum = 0.0;
            cv::minMaxLoc(counts, nullptr, &maximum);
            // Scales the fullest bin to 255 to use the whole 8-bit range of the back projection:
            // with a maximum of 40 the factor is 6.375, and a bin of 20 becomes 127.5. If the mask
            // left no pixels, the factor 0 avoids a division by zero.
            counts.convertTo(histogram, counts.type(), maximum > 0.0 ? 255.0 / maximum : 0.0);
        }, pError);
        if (!ok)
            return false;
        // Set only after success, so a failed first start does not fix the size.
        if (m_size.empty())
            m_size = frame.size();
        m_histogram = histogram;
        *pWindow = rect;
        return true;
    }

    bool Track(const cv::Mat& frame, const CamShiftBounds& bounds, VisionRect* pWindow, VisionRotatedBox* pBox,
               std::string* pError) override
    {
        if (m_histogram.empty())
            return Fail(pError, "tracking has not been started");
        if (!Fits(frame, pError))
            return false;
        // CamShift reads this window as the starting place and writes the new one back; the
        // caller's copy changes only on success.
        cv::Rect window(pWindow->x, pWindow->y, pWindow->width, pWindow->height);
        cv::RotatedRect box;
        const bool ok = Guarded([&] {
            ColourMask(frame, bounds);
            const int channels[] = { 0 };
            const float* ranges[] = { kHueRange };
            cv::calcBackProject(&m_hue, 1, channels, m_histogram, m_backProjection, ranges);
            // Mask pixels are 0 or 255, so the AND keeps a match value whole or clears it.
            cv::bitwise_and(m_backProjection, m_mask, m_backProjection);
            // Stops after 10 iterations, or sooner once the window moves by less than 1 pixel.
            box = cv::CamShift(m_backProjection, window,
                               cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 10, 1));
        }, pError);
        if (!ok)
            return false;
        *pWindow = VisionRect { window.x, window.y, window.width, window.height };
        *pBox = VisionRotatedBox { box.center.x, box.center.y, box.size.width, box.size.height, -box.angle };
        return true;
    }

private:
    // The working images keep the size of the first start's frame.
    bool Fits(const cv::Mat& frame, std::string* pError) const
    {
        if (frame.depth() != CV_8U || (frame.channels() != 3 && frame.channels() != 4))
            return Fail(pError, "the frame is not an 8-bit colour image");
        if (!m_size.empty() && frame.size() != m_size)
            return Fail(pError, "the frame's size differs from that of the first start");
        return true;
    }

    void ColourMask(const cv::Mat& frame, const CamShiftBounds& bounds)
    {
        if (frame.channels() == 4)
        {
            cv::cvtColor(frame, m_hsv, cv::COLOR_BGRA2BGR);
            cv::cvtColor(m_hsv, m_hsv, cv::COLOR_BGR2HSV);
        }
        else
            cv::cvtColor(frame, m_hsv, cv::COLOR_BGR2HSV);
        // The two brightness bounds may come in either order; inRange would match nothing with the
        // lower above the upper.
        const int vLow = std::min(bounds.vmin, bounds.vmax);
        const int vHigh = std::max(bounds.vmin, bounds.vmax);
        // Hue is left open, and 256 lies above any 8-bit saturation, so only smin and the
        // brightness bounds filter.
        cv::inRange(m_hsv, cv::Scalar(0, bounds.smin, vLow), cv::Scalar(180, 256, vHigh), m_mask);
        cv::extractChannel(m_hsv, m_hue, 0);
    }

    cv::Size m_size;    // empty until the first start
    cv::Mat m_hsv, m_hue, m_mask, m_backProjection;
    cv::Mat m_histogram;
};
}

extern "C" vision::CCamShiftCore* schematic_vision_NewCamShiftCore()
{
    return new (std::nothrow) CCamShiftCore();
}
