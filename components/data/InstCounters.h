// The trigger counters: Counter (326), Counter Advanced (257: up, down or
// back and forth in a range, with Reached Max/Min triggers) and Trigger Div
// (231: one trigger out of N).
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstCounter ----
// Step (input 0) counts up from 0, wrapping past 2147483647 to 0; Reset
// (input 1) returns to 0. Both send the count. Saved from version 75.
class CInstCounter : public CInst
{
public:
    using CInst::CInst;

    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return m_count; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return false; }
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Counter"; }
    CString GetDescription() override;

private:
    int32_t m_count = 0;
};

// ---- CInstCounterUpDown ----
// Inputs: Step, Reset, Max, Min, Type (0 up, 1 down, 2 up and down), Start.
// Outputs: the value, Reached Max, Reached Min. A link change on Max, Min,
// Type or Start acts as a trigger there. The full state is saved from
// version 102; older files hold the value and direction, and the rest is
// read from the inputs once loading ends.
class CInstCounterUpDown : public CInst
{
public:
    CInstCounterUpDown(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return m_value; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return false; }
    void OnInputLinkChanged(int inIndex) override;
    void AfterDuplicate() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Counter Advanced"; }
    CString GetDescription() override;

private:
    void Step();
    void StepUp(int32_t old);
    void StepDown(int32_t old);
    // Start from its input when linked, else Min; then both clamped.
    void ReadStart();
    void ClampValueAndStart();
    int32_t PullInt(int index);
    void SendReached(int outIndex);

    int32_t m_value = 0;
    int32_t m_min = 0;
    int32_t m_max = 0;
    int32_t m_mode = 0;             // 0 up, 1 down, 2 up and down
    uint8_t m_countingUp = 1;
    int32_t m_start = 0;
    uint8_t m_reloadSettings = 0;   // a file older than 102: read the inputs after load
};

// ---- CInstTriggerDiv ----
// Passes every Nth trigger at input 0; input 1 sets N and restarts the
// count. N of 1 or less passes every trigger.
class CInstTriggerDiv : public CInst
{
public:
    CInstTriggerDiv(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex > 0; }
    void OnInputLinkChanged(int inIndex) override;
    void AfterDuplicate() override;
    CString GetDisplayName() override { return "Trigger Div"; }
    CString GetDescription() override { return "Divide the number of trigger events generated"; }

private:
    void ReadDivisor();

    int32_t m_divisor = 1;
    int32_t m_triggerCount = 0;
};

// x clamped into [lo, hi]: lo when below, then hi when above (hi wins when
// hi < lo).
int32_t ClampLowThenHigh(int32_t x, int32_t lo, int32_t hi);

void RegisterCounterKinds(CInstFactory& factory);
