/*
 * Runs single OpenCV filters for C-linkage callers. Each call goes through Guarded, so an OpenCV
 * error or a refused allocation returns false, with its text in *error unless error is null.
 */
#include "platform/vision/Entries.h"
#include "platform/vision/opencv/Guard.h"

#include <opencv2/imgproc.hpp>

using vision::opencv::Guarded;

extern "C"
{
bool schematic_vision_CannyEdges(const cv::Mat& input, cv::Mat& output, double threshold1, double threshold2,
                                 int aperture, std::string* error)
{
    return Guarded([&] {
        if (input.channels() > 1)
        {
            // The grey copy lives only for this call; a two-channel input makes cvtColor throw,
            // which returns false.
            cv::Mat grey;
            cv::cvtColor(input, grey, cv::COLOR_BGR2GRAY);
            cv::Canny(grey, output, threshold1, threshold2, aperture, false);
        }
        else
            cv::Canny(input, output, threshold1, threshold2, aperture, false);
    }, error);
}

bool schematic_vision_GaussianSmooth(const cv::Mat& input, cv::Mat& output, int sizeX, int sizeY, double sigmaX,
                                     double sigmaY, std::string* error)
{
    return Guarded([&] {
        cv::GaussianBlur(input, output, cv::Size(sizeX, sizeY), sigmaX, sigmaY, cv::BORDER_REFLECT_101);
    }, error);
}

bool schematic_vision_MirrorFrame(cv::Mat& frame, std::string* error)
{
    // Flip code 1 swaps left and right, here in place.
    return Guarded([&] { cv::flip(frame, frame, 1); }, error);
}
}
