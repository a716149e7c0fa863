// CamShiftTracker: follows a coloured object from frame to frame. Start
// learns the hue histogram of a rectangle of one frame; Track finds the
// object again in each later frame by back projection and the CamShift
// search. Main thread; one tracker per component. The work is the vision
// module's (CCamShiftCore).
#pragma once
#include <memory>
#include <string>

namespace cv
{
class Mat;
}

struct VisionRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A rotated box: its centre, size and angle in degrees.
struct VisionRotatedBox
{
    float centreX = 0.0f;
    float centreY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float angle = 0.0f;
};

// The colour mask's bounds: hue 0..180, saturation smin..256, value between
// vmin and vmax (either order).
struct CamShiftBounds
{
    int smin = 55;
    int vmin = 65;
    int vmax = 256;
};

namespace vision
{
// Inside the vision module: the working images and the histogram.
class CCamShiftCore
{
public:
    virtual ~CCamShiftCore() = default;
    // Learns the histogram of rect; *pWindow becomes rect. False (nothing
    // changed) with the reason in *pError.
    virtual bool Start(const cv::Mat& frame, const VisionRect& rect, const CamShiftBounds& bounds,
                       VisionRect* pWindow, std::string* pError) = 0;
    // One step from *pWindow, which becomes the found window.
    virtual bool Track(const cv::Mat& frame, const CamShiftBounds& bounds, VisionRect* pWindow,
                       VisionRotatedBox* pBox, std::string* pError) = 0;
};
}

class CamShiftTracker
{
public:
    CamShiftTracker();
    ~CamShiftTracker();
    CamShiftTracker(const CamShiftTracker&) = delete;
    CamShiftTracker& operator=(const CamShiftTracker&) = delete;

    // Builds the histogram of the rectangle and sets the track window. The
    // working images take the size of the frame of the first start; a later
    // frame of another size does not fit them and is refused. False with the
    // library's or our own reason in *pError; nothing is changed then.
    bool Start(const cv::Mat& frame, const VisionRect& rect, std::string* pError);
    // One CamShift step from the track window; the box's angle is negated
    // (counter-clockwise positive, as the image's y axis points down). False
    // with the reason in *pError; the track window is then unchanged.
    bool Track(const cv::Mat& frame, VisionRotatedBox* pBox, std::string* pError);

    VisionRect TrackWindow() const { return m_trackWindow; }

    // Replaced from the component's inputs at every step.
    CamShiftBounds m_bounds;

private:
    bool HasCore(std::string* pError);

    std::unique_ptr<vision::CCamShiftCore> m_pCore;    // made at the first start
    VisionRect m_trackWindow;
};
