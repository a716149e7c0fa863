// Float History (449): the latest values of a float in a fixed-size array,
// newest first (or, with Rev, newest last); and Shift Float Array (454),
// which rotates an array by a number of places.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstFloatArrayHistory ----
// Inputs: 0 Size, 1 Value, 2 Add, 3 Rev. A Size at or above
// kMaxArrayElements leaves the history as it was and fires nothing.
class CInstFloatArrayHistory : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    void SaveData(CArchive& ar) override;
    // The reversed copy is not rebuilt: it stays empty until input 0 or 2
    // is triggered, as it always did.
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Float History"; }
    CString GetDescription() override
    {
        return "Records a historical set of float values of a fixed size. When the maximum size is reached a newly "
               "added value will cause the oldest value in the history to be displaced";
    }

private:
    void Add(uint32_t id);
    void Resize(uint32_t id);
    void Mirror() { m_reversed.assign(m_history.rbegin(), m_history.rend()); }

    FloatVector m_history;      // newest first
    FloatVector m_reversed;     // oldest first
};

// ---- CInstFloatArrayShift ----
// Inputs: 0 Array, 1 Shift (right; negative: left), 2 DoIt.
class CInstFloatArrayShift : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Shift Float Array"; }
    CString GetDescription() override
    {
        return "Shifts entries in a float array to the right (positive shift value) or left (negative shift "
               "value). Entries wrap round as they pass off either end";
    }

private:
    void Compute(uint32_t id);

    FloatVector m_result;
    uint32_t m_lastTrigger = 0xFFFFFFFE;    // never computed
};

void RegisterFloatHistoryKinds(CInstFactory& factory);
