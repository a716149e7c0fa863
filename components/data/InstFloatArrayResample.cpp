// Resampling with its rounding points: the step is a float, positions and
// interpolation sums run in double, each stored element is a float.
#include "components/data/InstFloatArrayResample.h"

#include "components/data/ArraySupport.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cmath>

namespace
{

// Folds an index of either sign into 0..count-1, for a count above 0. With count 4, index -1 gives
// -1 % 4 = -1, then +4 = 3; index 5 gives 1.
size_t Wrap(int64_t index, size_t count)
{
    const int64_t n = static_cast<int64_t>(count);
    return static_cast<size_t>(((index % n) + n) % n);
}

// Catmull-Rom curve through four neighbours: t = 0 gives element j exactly and t = 1 gives element
// j + 1, up to rounding. The outer two points set only the slopes.
float Cubic(const FloatVector& a, int64_t j, float t, bool smooth)
{
    const size_t count = a.size();
    const int64_t last = static_cast<int64_t>(count) - 1;
    float y0, y1, y2, y3;
    if (smooth)
    {
        y0 = j == 0 ? a[count - 1] : a[Wrap(j - 1, count)];
        y1 = a[Wrap(j, count)];
        y2 = a[Wrap(j + 1, count)];
        y3 = a[Wrap(j + 2, count)];
    }
    else
    {
        // Without smooth the edge element is repeated past either end: for 4 elements, j = 0 reads
        // 0, 0, 1, 2 and j = 3 reads 2, 3, 3, 3.
        y0 = a[static_cast<size_t>(std::clamp<int64_t>(j - 1, 0, last))];
        y1 = a[static_cast<size_t>(std::clamp<int64_t>(j, 0, last))];
        y2 = a[static_cast<size_t>(std::clamp<int64_t>(j + 1, 0, last))];
        y3 = a[static_cast<size_t>(std::clamp<int64_t>(j + 2, 0, last))];
    }
    const float c1 = static_cast<float>(0.5 * (double(y2) - y0));
    const float c2 = static_cast<float>((double(y0) + 2.0 * y2) - 0.5 * (5.0 * y1 + y3));
    const float c3 = static_cast<float>(0.5 * (double(y3) + 3.0 * (double(y1) - y2) - y0));
    return static_cast<float>(y1 + t * (c1 + t * (c2 + double(t) * c3)));
}

}

void ResampleFloats(const FloatVector& a, int32_t size, int interp, bool smooth, FloatVector& result)
{
    // An empty source leaves this many zeros. The result must not be the source vector itself,
    // since this overwrites it before it is read.
    result.assign(static_cast<size_t>(size), 0.0f);
    const size_t count = a.size();
    if (count == 0)
        return;
    result[0] = a[0];
    // Leaving here also keeps the step's divisor from being 0 when smooth is off.
    if (size == 1)
        return;
    const int s = smooth ? 1 : 0;
    // Without smooth the ends meet: 4 elements to 7 gives 3 / 6 = 0.5, so the last position is 3.
    // With smooth the source counts as one period: 4 to 8 gives 4 / 8 = 0.5, and the last
    // position, 3.5, lies between element 3 and element 0.
    const float step = static_cast<float>(double(s + int64_t(count) - 1) / double(int64_t(size) + s - 1));
    for (int32_t i = 0; i < size; i++)
    {
        const long double pos = static_cast<long double>(i) * step;
        const int64_t j = static_cast<int64_t>(pos);
        const float t = static_cast<float>(pos - j);
        float value;
        switch (interp)
        {
        case 0:
            // Halves round up; position 3.5 of a 4-element period becomes 4 and wraps to element
            // 0.
            value = a[Wrap(static_cast<int64_t>(pos + 0.5L), count)];
            break;
        case 1:
        {
            const double y0 = a[Wrap(j, count)];
            const double y1 = a[Wrap(j + 1, count)];
            value = static_cast<float>(y0 + (y1 - y0) * t);
            break;
        }
        default:
            value = Cubic(a, j, t, smooth);
            break;
        }
        result[static_cast<size_t>(i)] = value;
    }
}

CInstFloatArrayResample::CInstFloatArrayResample(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x,
                                                 int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

bool CInstFloatArrayResample::ReadSize(uint32_t id, int32_t& size)
{
    size = std::max(GetInputConnector(1)->R2L_GetInt(id), 0);
    return size < kMaxArrayElements;
}

void CInstFloatArrayResample::Compute(uint32_t id)
{
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(id);
    // Copied before m_result is cleared, so the values survive even if the pointer leads to
    // m_result.
    const FloatVector source = pArray ? *pArray : FloatVector();
    m_interp = std::clamp(GetInputConnector(2)->R2L_GetInt(id), 0, 2);
    m_smooth = GetInputConnector(3)->R2L_GetBoolean(id) ? 1 : 0;
    m_result.clear();
    // A missing array or N = 0 leaves an empty result and fires nothing, while an empty array that
    // is present gives N zeros and fires.
    if (!pArray || m_size == 0)
        return;
    ResampleFloats(source, m_size, m_interp, m_smooth != 0, m_result);
    GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(id));
}

void CInstFloatArrayResample::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case 0:
        break;
    case 1:
    {
        int32_t size = 0;
        // An N beyond the limit stops here before it can reach m_size.
        if (!ReadSize(triggerId, size) || !StoreIfChanged(size, m_size))
            return;
        break;
    }
    case 2:
        // Clamped before comparing, so a change from 2 to 5 counts as no change.
        if (!StoreIfChanged(std::clamp(GetInputConnector(2)->R2L_GetInt(triggerId), 0, 2), m_interp))
            return;
        break;
    case 3:
        if (!StoreIfChanged<uint8_t>(GetInputConnector(3)->R2L_GetBoolean(triggerId) ? 1 : 0, m_smooth))
            return;
        break;
    default:
        return;
    }
    Compute(triggerId);
}

// Takes N straight from its input without waiting for a trigger. If N is beyond the limit, the old
// m_size is used for the rebuild.
void CInstFloatArrayResample::AfterDuplicate()
{
    const uint32_t id = NewTriggerId();
    int32_t size = 0;
    if (ReadSize(id, size))
        m_size = size;
    Compute(id);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstFloatArrayResample", &CreateInst<CInstFloatArrayResample> },    // 529
};
}

void RegisterFloatArrayResampleKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
