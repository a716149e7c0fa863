// CPresetManagerBase: what the module tree, the engine and the document ask
// of a Preset Manager. The manager itself lives with the data components;
// the core, the engine and the shell reach it only through this interface.
#pragma once
#include "core/Inst.h"

class CPresetManagerBase : public CInst
{
public:
    using CInst::CInst;

    // Re-reads the program count and current program inputs and pushes them
    // to the parameters; run after every edit and after a load.
    virtual void ApplyInputs() = 0;
    // Collects the parameters behind the Preset output again and numbers
    // them for presets and for automation.
    virtual void RebuildLists() = 0;
    // The To Child Presets component of the manager's module when it lies
    // downstream of the manager's Preset output inside the module; null
    // when none.
    virtual CInst* FindChildTarget() = 0;
    virtual int GetProgramCount() const = 0;
    virtual int CountAutomatableParameters() = 0;
};
