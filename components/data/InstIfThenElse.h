// If Then Else (1006): a table lookup on pull. The control value (input 1)
// is compared, as text, int or float (input 0), by the operator of input 2,
// with each entry of the Conditions array; the Then entry of the first that
// holds is the answer, else the Else text.
#pragma once
#include "core/Inst.h"

class CInstFactory;

class CInstIfThenElse : public CInst
{
public:
    using CInst::CInst;

    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "If Then Else"; }
    CString GetDescription() override;

private:
    uint32_t m_lastTriggerId = 0xFFFFFFFF;
};

void RegisterIfThenElseKinds(CInstFactory& factory);
