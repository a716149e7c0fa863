/*
 * Converts between frames and drawing-layer bitmaps, reading a frame's memory through the
 * FrameShape that ShapeOf returns. Colour bytes pass through in their stored order; one-channel
 * frames are first widened to three equal bytes a pixel. Both directions hand the caller a new
 * object to free.
 */
#include "platform/vision/FrameView.h"

#include "platform/graphics/Image.h"
#include "platform/vision/Frames.h"

#include <cstring>
#include <vector>

namespace vision
{
namespace
{
gfx::Bitmap* GreyView(const FrameShape& shape)
{
    // The rows are packed here, while the source may have padding: 5 columns take 15 bytes a row,
    // whatever shape.step is. The buffer lives only until the return, which is enough because the
    // bitmap copies it.
    std::vector<uint8_t> rgb(size_t(shape.cols) * 3 * size_t(shape.rows));
    for (int r = 0; r < shape.rows; ++r)
    {
        const uint8_t* grey = shape.data + size_t(r) * shape.step;
        uint8_t* out = rgb.data() + size_t(r) * size_t(shape.cols) * 3;
        for (int c = 0; c < shape.cols; ++c)
            out[3 * c] = out[3 * c + 1] = out[3 * c + 2] = grey[c];
    }
    return new gfx::Bitmap(shape.cols, shape.rows, shape.cols * 3, gfx::PixelFormat24bppRGB, rgb.data());
}
}

gfx::Bitmap* MakeFrameView(const cv::Mat& frame)
{
    const FrameShape shape = ShapeOf(frame);
    if (!shape.data)
        return nullptr;
    switch (shape.channels)
    {
    case 1:
        return GreyView(shape);
    case 3:
        return new gfx::Bitmap(shape.cols, shape.rows, int(shape.step), gfx::PixelFormat24bppRGB, shape.data);
    case 4:
        return new gfx::Bitmap(shape.cols, shape.rows, int(shape.step), gfx::PixelFormat32bppRGB, shape.data);
    default:
        return nullptr;
    }
}

cv::Mat* FrameFromBitmap(gfx::Bitmap& bitmap)
{
    const int width = int(bitmap.GetWidth());
    const int height = int(bitmap.GetHeight());
    cv::Mat* frame = NewFrame(height, width, 3);
    const FrameShape shape = frame ? ShapeOf(*frame) : FrameShape();
    // Covers both a null frame and one without pixels, so a bitmap of no size gives an empty
    // frame.
    if (!shape.data)
        return frame;
    gfx::BitmapData locked;
    gfx::Rect whole(0, 0, width, height);
    if (bitmap.LockBits(&whole, gfx::ImageLockModeRead, gfx::PixelFormat24bppRGB, &locked) != gfx::Ok)
        return frame;
    const auto* scan0 = static_cast<const uint8_t*>(locked.Scan0);
    // Source and target rows can differ in length, so only width * 3 bytes are copied from each.
    // The signed offset also lets a negative Stride work.
    for (int r = 0; r < height; ++r)
        std::memcpy(shape.data + size_t(r) * shape.step, scan0 + ptrdiff_t(r) * locked.Stride, size_t(width) * 3);
    bitmap.UnlockBits(&locked);
    return frame;
}
}
