/*
 * Makes, frees, describes and copies 8-bit frames held as cv::Mat. A shape outside ValidShape's
 * limits yields an empty frame rather than an error.
 */
#include "platform/vision/Entries.h"

#include <opencv2/core.hpp>

namespace
{
bool ValidShape(int rows, int cols, int channels)
{
    return rows > 0 && cols > 0 && channels >= 1 && channels <= 4;
}
}

extern "C"
{
cv::Mat* schematic_vision_NewFrame(int rows, int cols, int channels)
{
    if (!ValidShape(rows, cols, channels))
        return new cv::Mat();
    return new cv::Mat(rows, cols, CV_8UC(channels), cv::Scalar::all(0));
}

void schematic_vision_DeleteFrame(cv::Mat* frame)
{
    delete frame;
}

vision::FrameShape schematic_vision_ShapeOf(const cv::Mat& frame)
{
    vision::FrameShape shape;
    if (frame.empty())
        return shape;
    shape.rows = frame.rows;
    shape.cols = frame.cols;
    shape.channels = frame.channels();
    // Bytes between row starts, possibly more than cols * channels; data points into the frame's
    // buffer and is no copy.
    shape.step = frame.step[0];
    shape.data = frame.data;
    return shape;
}

void schematic_vision_ShareFrame(cv::Mat& target, const cv::Mat& source)
{
    // Copies the header only: both frames then use one pixel buffer, so writes through either show
    // in both.
    target = source;
}

void schematic_vision_CopyFrame(cv::Mat& target, const cv::Mat& source)
{
    // A fresh buffer: a consumer that shares target's old pixels keeps them.
    cv::Mat copy;
    source.copyTo(copy);
    target = copy;
}

void schematic_vision_ZeroFrame(cv::Mat& target, int rows, int cols, int channels)
{
    if (!ValidShape(rows, cols, channels))
    {
        target.release();
        return;
    }
    // create keeps a buffer whose size and type already match, so frames sharing it are zeroed
    // too.
    target.create(rows, cols, CV_8UC(channels));
    target.setTo(cv::Scalar::all(0));
}
}
