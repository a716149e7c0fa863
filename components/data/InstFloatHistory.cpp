// Float History and Shift Float Array.
#include "components/data/InstFloatHistory.h"

#include "components/data/ArraySupport.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>

// ---- CInstFloatArrayHistory ----

void CInstFloatArrayHistory::Add(uint32_t id)
{
    const float value = GetInputConnector(1)->R2L_GetFloat(id);
    // The length never changes here: 4 added to 3, 2, 1 gives 4, 3, 2. A history of size 0 stores
    // nothing, yet the trigger below still fires.
    if (!m_history.empty())
    {
        m_history.insert(m_history.begin(), value);
        m_history.pop_back();
    }
    Mirror();
    GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(id));
}

void CInstFloatArrayHistory::Resize(uint32_t id)
{
    const int32_t size = GetInputConnector(0)->R2L_GetInt(id);
    if (size >= kMaxArrayElements)
        return;
    // Signed 64-bit arithmetic lets a negative size compare correctly: -5 against 3 elements gives
    // -8, and the shrinking branch then empties the history.
    const int64_t difference = int64_t(size) - int64_t(m_history.size());
    if (difference > 0)
    {
        // The zeros go in at the old end, so existing values keep their places.
        m_history.resize(static_cast<size_t>(size), 0.0f);
        Mirror();
        GetOutputAt(0)->L2R_TriggerId(id);
    }
    else if (difference < 0)
    {
        m_history.resize(static_cast<size_t>(std::max(size, 0)));
        Mirror();
        GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(id));
    }
    else
    {
        // Fires nothing, but fills the reversed copy if it was still empty after a load.
        Mirror();
    }
}

void CInstFloatArrayHistory::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0)
        Resize(triggerId);
    else if (inIndex == 2)
        Add(triggerId);
}

// Rev is pulled on each read, so switching it needs no rebuild; both orders are kept ready by
// Mirror.
FloatVector* CInstFloatArrayHistory::R2L_GetFloatArray(uint32_t triggerId, int /*outIndex*/)
{
    return GetInputConnector(3)->R2L_GetBoolean(triggerId) ? &m_reversed : &m_history;
}

void CInstFloatArrayHistory::SaveData(CArchive& ar)
{
    SaveArray(ar, m_history);
}

void CInstFloatArrayHistory::LoadData(CArchive& ar, int /*version*/)
{
    LoadArray(ar, m_history, this, "history size");
}

// ---- CInstFloatArrayShift ----

void CInstFloatArrayShift::Compute(uint32_t id)
{
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(id);
    const FloatVector source = pArray ? *pArray : FloatVector();
    const int32_t shift = GetInputConnector(1)->R2L_GetInt(id);
    m_result.clear();
    // Also keeps the modulo below from dividing by 0.
    if (source.empty())
        return;
    const int64_t count = static_cast<int64_t>(source.size());
    // Turns the shift into 0..count-1 places to the right: with 4 elements, -1 becomes 3 and 5
    // becomes 1.
    const int64_t places = ((int64_t(shift) % count) + count) % count;
    m_result = source;
    // std::rotate brings the given element to the front, hence count - places: 1, 2, 3, 4 shifted
    // by 1 starts from index 3 and gives 4, 1, 2, 3.
    std::rotate(m_result.begin(), m_result.begin() + (count - places), m_result.end());
}

void CInstFloatArrayShift::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 2)
        return;
    Compute(triggerId);
    uint32_t id = triggerId;
    m_lastTrigger = RenewTriggerId(id);
    GetOutputAt(0)->L2R_TriggerId(id);
}

FloatVector* CInstFloatArrayShift::R2L_GetFloatArray(uint32_t triggerId, int /*outIndex*/)
{
    // Only a pull that comes before any DoIt computes. Later pulls return the kept result, even if
    // the array or shift has changed since.
    if (m_lastTrigger == 0xFFFFFFFE)
    {
        m_lastTrigger = triggerId;
        Compute(triggerId);
    }
    return &m_result;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstFloatArrayHistory", &CreateInst<CInstFloatArrayHistory> },  // 449
    { "CInstFloatArrayShift", &CreateInst<CInstFloatArrayShift> },      // 454
};
}

void RegisterFloatHistoryKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
