// Regions of a colour range: the blob analysis of Colour Detect. The mask
// of pixels inside the range (hue in the library's 0..180 scale) is closed
// and median-filtered; regions are its 8-connected sets, each with its
// outer contour and holes.
#pragma once
#include <string>

namespace cv
{
class Mat;
}

namespace vision
{
// Bounds of a range test "low <= value < high" per HSV channel, as the
// old library's range test took them.
struct HsvRange
{
    double low[3] = {};
    double high[3] = {};
};

struct ColourRegionsResult
{
    int count = 0;              // regions of at least the minimum area
    // The largest region: its bounding rectangle and the mean of its outer
    // contour's points (truncated); zeros when count is 0.
    float x = 0, y = 0, width = 0, height = 0;
    int centroidX = 0;
    int centroidY = 0;
};

// Finds the regions of input (blue-green-red) whose area (outer contour's
// less its holes') is minArea or more. map, when given, becomes input's
// size (keeping its channel count, 4 when it has none), black with each
// such region filled white, holes too.
bool FindColourRegions(const cv::Mat& input, const HsvRange& range, int minArea, cv::Mat* map,
                       ColourRegionsResult* result, std::string* error = nullptr);
}
