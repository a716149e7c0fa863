// Slide (328): a float output that moves towards its target by a fixed step
// once per period of its own timer, with a trigger after every step.
#pragma once
#include "components/data/InstTimers.h"

class CInstFactory;

// Inputs: Target (Float), Rate (Int, ms per step), Step (Float, its sign is
// ignored), Set (Float: moves the value at once, nothing else). The first
// target is a jump, later ones slide. Nothing is saved.
class CInstFloatSmooth : public CInstCustomTimer
{
public:
    CInstFloatSmooth(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    // Starts the timer when the value is away from the target, the step is
    // not 0 and the timer is not running (a period of 0 or less refuses).
    virtual void StartIfNeeded();
    // One step towards the target, clamped there, under the engine's locks.
    void OnTimer() override;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return m_current; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    void OnInputLinkChanged(int inIndex) override;
    CString GetDisplayName() override { return "Slide"; }
    CString GetDescription() override;

private:
    float ReadFloat(int index, uint32_t triggerId);
    void Step();

    uint8_t m_initialised = 0;
    float m_current = 0.0f;
    float m_target = 0.0f;
    float m_step = 0.0f;
};

void RegisterSlideKinds(CInstFactory& factory);
