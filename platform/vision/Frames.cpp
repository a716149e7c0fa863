/*
 * Passes frame operations on to the vision module, where frames are made and freed, so callers
 * hold a cv::Mat only by pointer or reference. ShapeOf is the one way to the pixels here, and the
 * emptiness test is built on it.
 */
#include "platform/vision/Frames.h"

#include "platform/vision/Entries.h"
#include "platform/vision/VisionModule.h"

// Each call finds its entry in the module once. Without the module there
// are no frames: NewFrame answers null and the rest do nothing.
namespace vision
{
cv::Mat* NewFrame()
{
    // A size of 0 asks the module for a matrix without pixels, which still has to be freed.
    return NewFrame(0, 0, 0);
}

cv::Mat* NewFrame(int rows, int cols, int channels)
{
    static const auto entry = detail::Entry<decltype(&schematic_vision_NewFrame)>("schematic_vision_NewFrame");
    return entry ? entry(rows, cols, channels) : nullptr;
}

void DeleteFrame(cv::Mat* frame)
{
    static const auto entry = detail::Entry<decltype(&schematic_vision_DeleteFrame)>("schematic_vision_DeleteFrame");
    if (frame && entry)
        entry(frame);
}

FrameShape ShapeOf(const cv::Mat& frame)
{
    static const auto entry = detail::Entry<decltype(&schematic_vision_ShapeOf)>("schematic_vision_ShapeOf");
    // The default shape has null data, so without the entry IsEmptyFrame answers true for any
    // frame. The data pointer is borrowed from the frame and frees nothing.
    return entry ? entry(frame) : FrameShape();
}

bool IsEmptyFrame(const cv::Mat& frame)
{
    return ShapeOf(frame).data == nullptr;
}

void ShareFrame(cv::Mat& target, const cv::Mat& source)
{
    // After sharing, a write to the pixels through one frame shows in the other; CopyFrame is the
    // call for a target that will be changed on its own.
    static const auto entry = detail::Entry<decltype(&schematic_vision_ShareFrame)>("schematic_vision_ShareFrame");
    if (entry)
        entry(target, source);
}

void CopyFrame(cv::Mat& target, const cv::Mat& source)
{
    static const auto entry = detail::Entry<decltype(&schematic_vision_CopyFrame)>("schematic_vision_CopyFrame");
    if (entry)
        entry(target, source);
}

void ZeroFrame(cv::Mat& target, int rows, int cols, int channels)
{
    static const auto entry = detail::Entry<decltype(&schematic_vision_ZeroFrame)>("schematic_vision_ZeroFrame");
    if (entry)
        entry(target, rows, cols, channels);
}

void ReleaseFrame(cv::Mat& frame)
{
    // Gives up the pixels but not the matrix itself, which stays usable and still needs
    // DeleteFrame if NewFrame made it.
    ZeroFrame(frame, 0, 0, 0);
}
}
