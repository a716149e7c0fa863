// Frames of the image links: 8-bit matrices with 1, 3 or 4 channels (colour
// in blue-green-red order), made, shared and read through these calls so
// that components need neither the matrix's definition nor the library's
// headers. A frame made here is freed with DeleteFrame.
#pragma once
#include <cstdint>
#include <string>

namespace cv
{
class Mat;
}

namespace vision
{
// An empty frame (no pixels). Null from both when the vision module is
// missing (VisionModule.h).
cv::Mat* NewFrame();
// rows x cols pixels of 8-bit channels, every byte 0; an empty frame for a
// size of 0 or less or a channel count outside 1..4.
cv::Mat* NewFrame(int rows, int cols, int channels);
void DeleteFrame(cv::Mat* frame);

// What a consumer reads of a frame. data is null for an empty frame.
struct FrameShape
{
    int rows = 0;
    int cols = 0;
    int channels = 0;
    size_t step = 0;            // bytes from one row to the next
    uint8_t* data = nullptr;
};
FrameShape ShapeOf(const cv::Mat& frame);
bool IsEmptyFrame(const cv::Mat& frame);

// target shares source's pixels (one more reference on its buffer).
void ShareFrame(cv::Mat& target, const cv::Mat& source);
// target gets pixels of its own, equal to source's.
void CopyFrame(cv::Mat& target, const cv::Mat& source);
// target becomes rows x cols of channels, every byte 0 (re-made when its
// size or type differ).
void ZeroFrame(cv::Mat& target, int rows, int cols, int channels);
void ReleaseFrame(cv::Mat& frame);
}
