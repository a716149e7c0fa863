// Frames and the drawing layer's bitmaps: the view a producer offers next
// to its frame, and the frame an image component makes of a bitmap that
// comes from outside the image family.
#pragma once
namespace cv
{
class Mat;
}
namespace gfx
{
class Bitmap;
}

namespace vision
{
// A bitmap with the frame's pixels (the drawing layer keeps its own copy):
// 3 channels as 24-bit RGB, 4 as 32-bit RGB, 1 as 24-bit grey (the layer
// has no indexed formats). Null for an empty frame or 2 channels.
gfx::Bitmap* MakeFrameView(const cv::Mat& frame);
// A new frame (free it with DeleteFrame) of the bitmap's rows and columns,
// 3 channels, read row for row through a 24-bit lock (null without the
// vision module); failures of the lock
// are left in the bitmap's last status and give a frame of zeros.
cv::Mat* FrameFromBitmap(gfx::Bitmap& bitmap);
}
