/*
 * Forwards the filter calls to entries in the vision module, so that this side handles cv::Mat by
 * reference only. Each filter looks its entry up on its first call and keeps the pointer in a
 * static, null included, so a failed lookup is not tried again. A null entry leads to Missing,
 * which supplies both the error text and the false answer.
 */
#include "platform/vision/Filters.h"

#include "platform/vision/Entries.h"
#include "platform/vision/VisionModule.h"

namespace vision
{
namespace
{
// Returns false so that it can stand as the failing branch of the conditional expressions below.
bool Missing(std::string* error)
{
    if (error)
        *error = VisionModuleError();
    return false;
}
}

bool CannyEdges(const cv::Mat& input, cv::Mat& output, double threshold1, double threshold2, int aperture,
                std::string* error)
{
    static const auto entry = detail::Entry<decltype(&schematic_vision_CannyEdges)>("schematic_vision_CannyEdges");
    return entry ? entry(input, output, threshold1, threshold2, aperture, error) : Missing(error);
}

bool GaussianSmooth(const cv::Mat& input, cv::Mat& output, int sizeX, int sizeY, double sigmaX, double sigmaY,
                    std::string* error)
{
    static const auto entry =
        detail::Entry<decltype(&schematic_vision_GaussianSmooth)>("schematic_vision_GaussianSmooth");
    return entry ? entry(input, output, sizeX, sizeY, sigmaX, sigmaY, error) : Missing(error);
}

bool MirrorFrame(cv::Mat& frame, std::string* error)
{
    static const auto entry = detail::Entry<decltype(&schematic_vision_MirrorFrame)>("schematic_vision_MirrorFrame");
    return entry ? entry(frame, error) : Missing(error);
}

bool FindColourRegions(const cv::Mat& input, const HsvRange& range, int minArea, cv::Mat* map,
                       ColourRegionsResult* result, std::string* error)
{
    // The result is reset before the entry is tested, so a failed lookup leaves no values of an
    // earlier search. It must not be null.
    static const auto entry =
        detail::Entry<decltype(&schematic_vision_FindColourRegions)>("schematic_vision_FindColourRegions");
    *result = ColourRegionsResult();
    return entry ? entry(input, range, minArea, map, result, error) : Missing(error);
}
}
