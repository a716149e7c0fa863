// CamShiftTracker: follows a coloured object from frame to frame. Start
// learns the hue histogram of a rectangle of one frame; Track finds the
// object again in each later frame by back projection and the CamShift
// search. Main thread; one tracker per component.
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

    bool HasHistogram() const;
    VisionRect TrackWindow() const { return m_trackWindow; }

    // Bounds of the colour mask; smin and vmin are replaced at every step.
    int m_vmin = 65;
    int m_vmax = 256;
    int m_smin = 55;

private:
    struct Images;
    void ColourMask(const cv::Mat& frame);
    bool FitsImages(const cv::Mat& frame, std::string* pError) const;

    std::unique_ptr<Images> m_pImages;    // null until the first start
    VisionRect m_trackWindow;
};
