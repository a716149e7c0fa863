// Float Array Resample (529): a float array at a new length N by nearest,
// linear or four-point cubic interpolation, optionally as one period of a
// looping wave.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// Inputs: 0 the array, 1 N, 2 Interp (0..2), 3 Smth. N, Interp and Smth
// change only when their own input is triggered; an N at or above
// kMaxArrayElements leaves everything as it was and fires nothing.
class CInstFloatArrayResample : public CInst
{
public:
    CInstFloatArrayResample(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_result; }
    void AfterDuplicate() override;
    CString GetDisplayName() override { return "Float Array Resample"; }
    CString GetDescription() override { return "Up or down sample a float array to any given size"; }

private:
    void Compute(uint32_t id);
    // N from input 1 (negative as 0); false when it is beyond the limit.
    bool ReadSize(uint32_t id, int32_t& size);

    int32_t m_size = 1;
    int32_t m_interp = 0;
    uint8_t m_smooth = 0;
    FloatVector m_result;
};

// The resampling itself: source to size elements (size >= 1).
void ResampleFloats(const FloatVector& source, int32_t size, int interp, bool smooth, FloatVector& result);

void RegisterFloatArrayResampleKinds(CInstFactory& factory);
