/*
 * Finds connected areas of a given colour range in a frame. The frame becomes a smoothed black and
 * white mask, the mask's contours become regions with their areas, and these are sorted so that
 * the largest comes first. The result counts all regions that reach the minimum area but describes
 * only the largest; the optional map shows every counted one.
 */
#include "platform/vision/Entries.h"
#include "platform/vision/opencv/Guard.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using vision::ColourRegionsResult;
using vision::HsvRange;

struct Region
{
    // An index, not a copy, so it holds only for the contour list it was made from.
    int contour;        // index of the outer contour
    double area;
};

// The inclusive 8-bit bounds of "low <= v < high".
cv::Scalar InclusiveLow(const double low[3])
{
    // Pixel values are whole numbers, so rounding up keeps the meaning: v >= 10.5 starts at 11,
    // and v >= 10 at 10.
    return cv::Scalar(std::ceil(low[0]), std::ceil(low[1]), std::ceil(low[2]));
}

// Turns the exclusive bound into the last value still allowed: v < 20 gives 19, and v < 20.5 gives
// 21 - 1 = 20.
cv::Scalar InclusiveHigh(const double high[3])
{
    return cv::Scalar(std::ceil(high[0]) - 1, std::ceil(high[1]) - 1, std::ceil(high[2]) - 1);
}

cv::Mat RangeMask(const cv::Mat& input, const HsvRange& range)
{
    cv::Mat hsv;
    cv::cvtColor(input, hsv, cv::COLOR_BGR2HSV);
    cv::Mat mask;
    cv::inRange(hsv, InclusiveLow(range.low), InclusiveHigh(range.high), mask);
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(11, 11), cv::Point(5, 5));
    // Closing bridges small gaps in the mask, so that one object does not fall apart into several
    // regions.
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, element, cv::Point(5, 5), 1);
    // Removes specks and smooths outlines: of the 169 pixels in the 13 x 13 window at least 85
    // must be set for the centre to be set.
    cv::medianBlur(mask, mask, 13);
    return mask;
}

// Regions of the mask: outer contours (level one of a two-level hierarchy)
// with their holes' areas taken off.
std::vector<Region> RegionsOf(const std::vector<std::vector<cv::Point>>& contours,
                              const std::vector<cv::Vec4i>& hierarchy, int minArea)
{
    std::vector<Region> regions;
    for (int i = 0; i < int(contours.size()); ++i)
    {
        // A hierarchy entry holds next, previous, first child and parent. A contour with a parent
        // is a hole, which is handled with its outer contour below.
        if (hierarchy[i][3] >= 0)
            continue;
        double area = cv::contourArea(contours[i]);
        // Follows the holes from the first child through each next index until -1. An outer area
        // of 400 with holes of 50 and 30 counts as 320.
        for (int hole = hierarchy[i][2]; hole >= 0; hole = hierarchy[hole][0])
            area -= cv::contourArea(contours[hole]);
        if (area >= minArea)
            regions.push_back({ i, area });
    }
    // Largest first, as the caller describes the front one; regions of equal area keep the order
    // of their contours.
    std::stable_sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.area > b.area; });
    return regions;
}

// Fills in the box and centroid but not the count. The centroid is the mean of the outline's
// points, not of the filled area, and the contour must not be empty because its size is the
// divisor.
void Describe(const std::vector<cv::Point>& contour, ColourRegionsResult& result)
{
    const cv::Rect box = cv::boundingRect(contour);
    result.x = float(box.x);
    result.y = float(box.y);
    result.width = float(box.width);
    result.height = float(box.height);
    long long sumX = 0;
    long long sumY = 0;
    for (const cv::Point& p : contour)
    {
        sumX += p.x;
        sumY += p.y;
    }
    // Whole-number division drops the fraction: a sum of 35 over 4 points gives 8.
    result.centroidX = int(sumX / (long long)contour.size());
    result.centroidY = int(sumY / (long long)contour.size());
}

void DrawMap(const cv::Mat& input, const std::vector<std::vector<cv::Point>>& contours,
             const std::vector<Region>& regions, cv::Mat& map)
{
    // A map that already has pixels keeps its channel count; an empty one gets 4.
    const int channels = map.empty() ? 4 : map.channels();
    if (map.rows != input.rows || map.cols != input.cols || map.type() != CV_8UC(channels))
        map.create(input.rows, input.cols, CV_8UC(channels));
    // Needed after create too, which leaves new memory unset, and a reused map still shows the
    // last drawing.
    map.setTo(cv::Scalar::all(0));
    for (const Region& region : regions)
        cv::drawContours(map, contours, region.contour, cv::Scalar(255, 255, 255), cv::FILLED, cv::LINE_8);
}
}

extern "C" bool schematic_vision_FindColourRegions(const cv::Mat& input, const HsvRange& range, int minArea,
                                                   cv::Mat* map, ColourRegionsResult* result, std::string* error)
{
    *result = ColourRegionsResult();
    return vision::opencv::Guarded([&] {
        cv::Mat mask = RangeMask(input, range);
        std::vector<std::vector<cv::Point>> contours;
        std::vector<cv::Vec4i> hierarchy;
        // The two-level hierarchy is what RegionsOf relies on to tell outlines from holes. Keeping
        // every outline point, not just corners, makes the centroid weigh the whole outline
        // evenly.
        cv::findContours(mask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
        const std::vector<Region> regions = RegionsOf(contours, hierarchy, minArea);
        result->count = int(regions.size());
        // With no regions the other fields keep their defaults, while a requested map is still
        // drawn, all zero.
        if (!regions.empty())
            Describe(contours[regions.front().contour], *result);
        if (map)
            DrawMap(input, contours, regions, *map);
    }, error);
}
