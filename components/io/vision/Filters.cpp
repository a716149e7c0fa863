/*
 * Two image steps that each turn one frame into another. A step pulls its settings from inputs 1
 * and up under one fresh trigger id, brings them into the range the library takes, and has a
 * vision call write the result into the output image. A call that fails hands its text to the
 * shared error reporter.
 */
#include "components/io/vision/Filters.h"

#include "core/InstInput.h"
#include "platform/vision/Filters.h"
#include "platform/vision/Frames.h"

#include <algorithm>
#include <climits>

// ---- CInstCanny

int CInstCanny::ApertureOf(int option)
{
    // Options 0 and below give 3, 1 gives 5, and 2 and above give 7, so an option out of range
    // still yields a usable aperture.
    if (option <= 0)
        return 3;
    return option == 1 ? 5 : 7;
}

void CInstCanny::ProcessImage(const cv::Mat& input, cv::Mat* pOutput)
{
    const uint32_t id = NewTriggerId();
    const float threshold1 = GetInputConnector(1)->R2L_GetFloat(id);
    const float threshold2 = GetInputConnector(2)->R2L_GetFloat(id);
    const int aperture = ApertureOf(GetInputConnector(3)->R2L_GetInt(id));
    // The settings are pulled before this test, so upstream components are asked the same way
    // whether or not there is an output image.
    if (!pOutput)
        return;
    std::string error;
    if (!vision::CannyEdges(input, *pOutput, threshold1, threshold2, aperture, &error))
        ReportOpenCvError(this, error);
}

// ---- CInstGaussianBlur

int CInstGaussianBlur::KernelSideOf(int size, int longerFrameSide)
{
    int side = std::max(size, 0);
    if (side % 2 == 0)
        side += 1;
    // The first test keeps 2 * side + 1 from overflowing. Both limits are odd, so the smaller of
    // side and limit is odd too: for a 640 pixel side the limit is 1281, and a size of 2000
    // becomes 2001, then 1281.
    const int limit = longerFrameSide > (INT_MAX - 1) / 2 ? INT_MAX : 2 * longerFrameSide + 1;
    return std::min(side, limit);
}

void CInstGaussianBlur::ProcessImage(const cv::Mat& input, cv::Mat* pOutput)
{
    const uint32_t id = NewTriggerId();
    const int sizeX = GetInputConnector(1)->R2L_GetInt(id);
    const int sizeY = GetInputConnector(2)->R2L_GetInt(id);
    const float sigmaX = std::max(GetInputConnector(3)->R2L_GetFloat(id), 0.0f);
    const float sigmaY = std::max(GetInputConnector(4)->R2L_GetFloat(id), 0.0f);
    if (!pOutput)
        return;
    const vision::FrameShape shape = vision::ShapeOf(input);
    const int longer = std::max(shape.rows, shape.cols);
    std::string error;
    if (!vision::GaussianSmooth(input, *pOutput, KernelSideOf(sizeX, longer), KernelSideOf(sizeY, longer), sigmaX,
                                sigmaY, &error))
        ReportOpenCvError(this, error);
}
