#include "platform/vision/FrameView.h"

#include "platform/graphics/Image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace vision
{
namespace
{
gfx::Bitmap* ViewOfPixels(const cv::Mat& frame, gfx::PixelFormat format)
{
    return new gfx::Bitmap(frame.cols, frame.rows, int(frame.step[0]), format, frame.data);
}
}

gfx::Bitmap* MakeFrameView(const cv::Mat& frame)
{
    if (frame.empty() || frame.depth() != CV_8U)
        return nullptr;
    switch (frame.channels())
    {
    case 1:
    {
        cv::Mat colour;
        cv::cvtColor(frame, colour, cv::COLOR_GRAY2BGR);
        return ViewOfPixels(colour, gfx::PixelFormat24bppRGB);
    }
    case 3:
        return ViewOfPixels(frame, gfx::PixelFormat24bppRGB);
    case 4:
        return ViewOfPixels(frame, gfx::PixelFormat32bppRGB);
    default:
        return nullptr;
    }
}

cv::Mat* FrameFromBitmap(gfx::Bitmap& bitmap)
{
    const int width = int(bitmap.GetWidth());
    const int height = int(bitmap.GetHeight());
    auto* frame = new cv::Mat(height, width, CV_8UC3, cv::Scalar::all(0));
    if (width <= 0 || height <= 0)
        return frame;
    gfx::BitmapData locked;
    gfx::Rect whole(0, 0, width, height);
    if (bitmap.LockBits(&whole, gfx::ImageLockModeRead, gfx::PixelFormat24bppRGB, &locked) != gfx::Ok)
        return frame;
    const auto* scan0 = static_cast<const uint8_t*>(locked.Scan0);
    for (int r = 0; r < height; ++r)
        std::memcpy(frame->ptr(r), scan0 + ptrdiff_t(r) * locked.Stride, size_t(width) * 3);
    bitmap.UnlockBits(&locked);
    return frame;
}
}
