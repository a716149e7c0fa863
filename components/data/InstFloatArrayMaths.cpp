// The float array arithmetic families and their registration.
#include "components/data/InstFloatArrayMaths.h"

#include "core/FFT.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <cmath>

// ---- CInstFloatArrayOperand ----

void CInstFloatArrayOperand::Compute(uint32_t id)
{
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(id);
    // The operand's pull may rebuild the array's owner: copy first.
    FloatVector values = pArray ? *pArray : FloatVector();
    const float operand = GetInputConnector(1)->R2L_GetFloat(id);
    for (float& value : values)
    {
        // The operand is always on the right of the subtraction: {5, 3} with operand 2 gives {3,
        // 1}.
        switch (m_operation)
        {
        case opAdd: value = value + operand; break;
        case opSubtract: value = value - operand; break;
        case opMultiply: value = operand * value; break;
        }
    }
    // Replaced only after both pulls, so a pull that comes back here meanwhile sees the previous
    // result whole.
    m_result = std::move(values);
}

void CInstFloatArrayOperand::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    if (!m_ids.TriggerBuilds(triggerId))
        return;
    // Computed before the trigger is passed on under the same id, so the result is ready when a
    // component downstream pulls.
    Compute(triggerId);
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

FloatVector* CInstFloatArrayOperand::R2L_GetFloatArray(uint32_t triggerId, int /*outIndex*/)
{
    if (m_ids.PullBuilds(triggerId, InFanOut()))
        Compute(triggerId);
    // Points at the member, which the next Compute overwrites; a caller that pulls again while
    // using it needs a copy.
    return &m_result;
}

// ---- CInstFloatArrayPushed ----

void CInstFloatArrayPushed::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    // The incoming id is not used: the pull gets a fresh one and the trigger below another, so
    // every trigger recomputes.
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(NewTriggerId());
    if (pArray)
    {
        m_result = *pArray;
        // Transform works in place on the copy, leaving the source component's array unchanged.
        Transform(m_result);
    }
    else
    {
        // Without an array the old result must go, since the trigger below is sent in either case.
        m_result.clear();
    }
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstFloatArrayAbs::Transform(FloatVector& values)
{
    for (float& value : values)
        value = std::fabs(value);
}

void CInstGraphLog::Transform(FloatVector& values)
{
    FloatArrayToDecibels(values.data(), static_cast<int>(values.size()));
}

// ---- CInstFloatArrayExtremum ----

void CInstFloatArrayExtremum::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // Reset first, so a null or empty array reports index 0 and value 0 rather than the previous
    // find. For {3, 7, 5} the maximum gives index 1 and value 7, the minimum index 0 and value 3.
    m_index = 0;
    m_value = 0.0f;
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(triggerId);
    if (pArray && !pArray->empty())
    {
        const int count = static_cast<int>(pArray->size());
        m_index = m_maximum ? FloatArrayMaxIndex(pArray->data(), count) : FloatArrayMinIndex(pArray->data(), count);
        m_value = (*pArray)[static_cast<size_t>(m_index)];
    }
    // Both outputs send the same renewed id, after index and value are set, so they describe one
    // result.
    const uint32_t id = RenewTriggerId(triggerId);
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

float CInstFloatArrayExtremum::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex == 0 ? static_cast<float>(m_index) : outIndex == 1 ? m_value : 0.0f;
}

int CInstFloatArrayExtremum::R2L_GetInt(uint32_t, int outIndex)
{
    if (outIndex == 0)
        return m_index;
    // Truncated toward zero; a value no int can hold gives 0.
    if (outIndex == 1 && std::isfinite(m_value) && std::fabs(m_value) < 2147483648.0f)
        return static_cast<int>(m_value);
    // Also reached for NaN and infinity; they are tested before the cast because converting a
    // float outside int's range is undefined.
    return 0;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstFloatArrayAdd", &CreateInst<CInstFloatArrayAdd> },              // 359
    { "CInstFloatArraySubtract", &CreateInst<CInstFloatArraySubtract> },    // 548
    { "CInstFloatArrayMult", &CreateInst<CInstFloatArrayMult> },            // 358
    { "CInstFloatArrayAbs", &CreateInst<CInstFloatArrayAbs> },              // 547
    { "CInstGraphLog", &CreateInst<CInstGraphLog> },                        // 229
    { "CInstFloatArrayMin", &CreateInst<CInstFloatArrayMin> },              // 550
    { "CInstGraphMax", &CreateInst<CInstGraphMax> },                        // 232
};
}

void RegisterFloatArrayMathsKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
