// Colour Detect (598): the regions of a colour range (HSV bounds, hue in
// degrees) as a map, the largest one's rectangle and centroid, and their
// count.
#pragma once
#include "components/io/vision/OpenCVBase.h"
#include "core/Area.h"

class CInstColourDetect : public CInstOpenCVProcessor
{
public:
    using CInstOpenCVProcessor::CInstOpenCVProcessor;
    CString GetDisplayName() override { return "Colour Detect"; }
    CString GetDescription() override
    {
        return "Finds objects of a particular colour in an image.\nYou need to specify upper and lower limits for HSV. "
               "Note that some tweaking may be required to find the right ranges for the colour you are trying to "
               "isolate";
    }
    void ProcessImage(const cv::Mat& input, cv::Mat* pOutput) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

private:
    Area m_area;
    int m_count = 0;
    int m_centroidX = 0;
    int m_centroidY = 0;
};
