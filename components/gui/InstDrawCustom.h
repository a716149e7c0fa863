// Two kinds with drawing names and no drawing of their own: Draw Custom and
// GUI Test. They end a View chain: draws, hit tests and events that reach
// them go no further. There is no interpreter for a drawing text.
#pragma once
#include "core/Inst.h"

// A component base owning one text, freed with it.
class CInstGBase : public CInst
{
public:
    using CInst::CInst;

protected:
    CString m_text;
};

// ---- CInstDrawCustom ----
class CInstDrawCustom : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Draw Custom"; }
    CString GetDescription() override { return "Custom drawing specified by a string"; }
};

// ---- CInstGTest ----
class CInstGTest : public CInstGBase
{
public:
    using CInstGBase::CInstGBase;
    CString GetDisplayName() override { return "GUI Test"; }
};

class CInstFactory;
void RegisterDrawCustomKinds(CInstFactory& factory);
