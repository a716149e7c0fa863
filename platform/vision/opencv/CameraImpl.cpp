/*
 * Reads frames from an attached camera through OpenCV's VideoCapture. The factory function returns
 * a camera only once its device is open, so Grab works on an opened capture; the caller owns the
 * object.
 */
#include "platform/vision/Entries.h"
#include "platform/vision/opencv/Guard.h"

#include <opencv2/videoio.hpp>

namespace
{
using vision::opencv::Guarded;

class CDeviceCamera : public vision::CCamera
{
public:
    explicit CDeviceCamera(int id) : m_id(id) {}

    bool Open()
    {
        return Guarded([&] {
            // A negative id opens device 0, though Describe still reports the id as given. The
            // result of the conversion setting is ignored: a device that does not support it still
            // counts as open.
            if (m_capture.open(m_id < 0 ? 0 : m_id, cv::CAP_ANY))
                m_capture.set(cv::CAP_PROP_CONVERT_RGB, 1);
        }, nullptr) && m_capture.isOpened();
    }

    bool Grab(cv::Mat& frame) override
    {
        // A matrix of its own each time: the capture may hand out its
        // own buffer, which its next grab overwrites.
        cv::Mat grabbed;
        // Stays false if the guarded call ends early, and the caller's frame is then left as it
        // was.
        bool ok = false;
        Guarded([&] { ok = m_capture.grab() && m_capture.retrieve(grabbed) && !grabbed.empty(); }, nullptr);
        if (!ok)
            return false;
        cv::Mat owned;
        grabbed.copyTo(owned);
        // Replaces the matrix header instead of writing into the old buffer, so others who share
        // the previous frame keep its pixels.
        frame = owned;
        return true;
    }

    std::string Describe() const override { return "camera " + std::to_string(m_id); }

private:
    int m_id;
    cv::VideoCapture m_capture;
};
}

extern "C" vision::CCamera* schematic_vision_OpenDeviceCamera(int id)
{
    auto camera = std::make_unique<CDeviceCamera>(id);
    if (!camera->Open())
        return nullptr;
    return camera.release();
}
