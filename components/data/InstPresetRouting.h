// The routes of preset operations: Preset Section (192) passes collection,
// count and program on but not saving or locking; To Child Presets (202)
// and To Parent Manager (203) carry them into sub-modules without links.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstPresetSection ----
// Parameters behind a section keep their lock state and are not saved by
// the manager's Save trigger or by unlocking.
class CInstPresetSection : public CInst
{
public:
    using CInst::CInst;
    void L2R_GetPresetInsts(CObArray* pList, int inIndex) override;
    int  L2R_SetNProgs(int count, int inIndex) override;
    void L2R_SetCurrentProg(int program, bool force, int inIndex) override;
    CString GetDisplayName() override { return "Preset Section"; }
};

// ---- CInstPresetChildren ----
// Registered with its module while it runs; passes every preset operation
// to the To Parent Managers of the module's tree.
class CInstPresetChildren : public CInst
{
public:
    CInstPresetChildren(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPresetChildren() override;

    void Disable() override;
    void Enable() override;
    void L2R_GetPresetInsts(CObArray* pList, int inIndex) override;
    int  L2R_SetNProgs(int count, int inIndex) override;
    void L2R_SetCurrentProg(int program, bool force, int inIndex) override;
    void L2R_PresetUpdate(int value, int inIndex) override;
    int  L2R_SaveCurrentProg(int inIndex) override;
    void L2R_SetLock(bool lock, int inIndex) override;
    CString GetDisplayName() override { return "To Child Presets"; }
    CString GetDescription() override;

private:
    // f(CInstOutput*) on output 0 of every To Parent Manager found.
    template <class F>
    void EachChild(F f);
};

// ---- CInstPresetInParent ----
// A parameter's change report climbs to the manager of the first module
// above that reaches its To Child Presets.
class CInstPresetInParent : public CInst
{
public:
    using CInst::CInst;
    bool IsPresetInParent() override { return true; }
    int R2L_PresetChange(float value, CInst* pSource, int outIndex) override;
    CString GetDisplayName() override { return "To Parent Manager"; }
    CString GetDescription() override;
};

void RegisterPresetRoutingKinds(CInstFactory& factory);
