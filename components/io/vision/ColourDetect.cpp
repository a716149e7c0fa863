#include "components/io/vision/ColourDetect.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/vision/ColourRegions.h"

namespace
{
// The range test of HSV bounds given with the hue in degrees: the library's
// hue is half of it, and each upper bound is taken inside the range.
vision::HsvRange RangeOf(const FloatVector& low, const FloatVector& upper)
{
    vision::HsvRange range;
    range.low[0] = low[0] * 0.5;
    range.low[1] = low[1];
    range.low[2] = low[2];
    range.high[0] = upper[0] * 0.5 + 1;
    range.high[1] = upper[1] + 1;
    range.high[2] = upper[2] + 1;
    return range;
}
}

void CInstColourDetect::ProcessImage(const cv::Mat& input, cv::Mat* pOutput)
{
    const uint32_t id = NewTriggerId();
    // Copies: the second pull may reuse the first one's merge buffer.
    const FloatVector* pLow = GetInputConnector(1)->R2L_GetFloatArray(id);
    const FloatVector low = pLow ? *pLow : FloatVector();
    const FloatVector* pUpper = GetInputConnector(2)->R2L_GetFloatArray(id);
    const FloatVector upper = pUpper ? *pUpper : FloatVector();
    const int minArea = GetInputConnector(3)->R2L_GetInt(id);
    m_count = 0;
    m_centroidX = 0;
    m_centroidY = 0;
    if (!pLow || !pUpper || low.size() < 3 || upper.size() < 3)
        return;

    vision::ColourRegionsResult found;
    std::string error;
    if (!vision::FindColourRegions(input, RangeOf(low, upper), minArea, pOutput, &found, &error))
        ReportOpenCvError(this, error);
    m_count = found.count;
    m_area = Area { found.x, found.y, found.width, found.height };
    m_centroidX = found.centroidX;
    m_centroidY = found.centroidY;
    for (int output = 1; output <= 4; ++output)
        GetOutputAt(short(output))->L2R_TriggerId(id);
}

Area* CInstColourDetect::R2L_GetArea(uint32_t /*triggerId*/, int /*outIndex*/)
{
    return m_count >= 1 ? &m_area : nullptr;
}

int CInstColourDetect::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 2: return m_count;
    case 3: return m_centroidX;
    case 4: return m_centroidY;
    default: return 0;
    }
}
