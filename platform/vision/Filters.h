// The filters of the image components. Each answers false with the
// library's text in *error (when given) where the library refuses the
// frame; the output is then undefined but valid.
#pragma once
#include <string>

namespace cv
{
class Mat;
}

namespace vision
{
// Edges (an 8-bit one-channel map) of input, made grey first when it has
// more than one channel. aperture: 3, 5 or 7.
bool CannyEdges(const cv::Mat& input, cv::Mat& output, double threshold1, double threshold2, int aperture,
                std::string* error = nullptr);
// Gaussian smoothing with a reflecting border. Kernel sizes must be odd
// and positive; sigma 0 lets the library derive it from the size.
bool GaussianSmooth(const cv::Mat& input, cv::Mat& output, int sizeX, int sizeY, double sigmaX, double sigmaY,
                    std::string* error = nullptr);
// Mirrors the frame left to right in place.
bool MirrorFrame(cv::Mat& frame, std::string* error = nullptr);
}
