// Int Loop (272): a counted loop inside one trigger, First, First+1, ...
// each with a Step trigger, then Finished; at most 1000 steps unless NoLim,
// and never nested into itself.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// Inputs: 0 N, 1 First, 2 Start, 3 NoLim. Outputs: 0 current value,
// 1 Step, 2 Finished.
class CInstIntLoop : public CInst
{
public:
    using CInst::CInst;

    static constexpr int kStepLimit = 1000;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t, int) override { return m_value; }
    CString GetDisplayName() override { return "Int Loop"; }
    CString GetDescription() override
    {
        return "Loops over N integers in integer steps, starting with First, sending a trigger on each iteration";
    }

private:
    void Run(uint32_t triggerId);
    // A Start that came back through a step: the links that carry it now
    // are marked as a trigger loop (and their module with them).
    void FlagFeedback();

    int32_t m_value = 0;
    bool m_running = false;
    bool m_noLimit = false;     // of the loop that runs
};

void RegisterIntLoopKinds(CInstFactory& factory);
