// Cameras the Web Cam component grabs from: a device through the library's
// capture (V4L2 and the rest), or the simulated camera (SimulatedCamera.h)
// while the settings simulate the devices or a test asks for it.
#pragma once
#include <memory>
#include <string>

namespace cv
{
class Mat;
}

namespace vision
{
class CCamera
{
public:
    virtual ~CCamera() = default;
    // The next frame (blue-green-red) into frame, in pixels of its own:
    // whoever shared the previous frame keeps it unchanged. False when
    // none came (frame is then untouched).
    virtual bool Grab(cv::Mat& frame) = 0;
    virtual std::string Describe() const = 0;
};

// Camera id (-1: any camera); null when it does not open.
std::unique_ptr<CCamera> OpenDeviceCamera(int id);
}
