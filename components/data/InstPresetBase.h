// CInstPresetBase: the base of the preset parameter kinds (Preset Parameter,
// Preset Parameter Array, Preset String): lock state, the indexes the
// manager hands out, the order number, and what manager and text file ask.
#pragma once
#include "core/Inst.h"

#include <cstdint>
#include <vector>

class CInstOutput;

// Program counts a manager accepts, and so the most a parameter stores.
constexpr int kMaxPresetPrograms = 9999;
// An id no trigger carries before the first one handled.
constexpr uint32_t kNoPresetTrigger = 0xFFFFFFFFu;

class CInstPresetBase : public CInst
{
public:
    using CInst::CInst;

// Operations the manager, the text file and a host use
    // A host's automation (index: the manager's automation index); no
    // caller in the stand-alone program.
    virtual void SetValueFromHost(int index, float value) {}
    virtual float GetPresetFloat(int index) { return 0.0f; }
    // The value automation entry index takes once program is selected: the
    // program's stored value, or the present one where programs store none.
    virtual float GetProgramFloat(int program, int index) { return GetPresetFloat(index); }
    // -1: the name of the whole component.
    virtual CString GetPresetText(int index) { return CString(); }
    virtual CString GetPresetDisplayText(int index) { return CString(); }
    virtual CString GetPresetLabelText(int index) { return CString(); }
    virtual bool IsStoredInPresets() { return false; }
    virtual bool IsAutomatable() { return false; }
    // The index a change is reported with.
    virtual int GetPresetIndex() { return -1; }
    virtual bool IsStringParameter() { return false; }
    // How many values the component holds: entries for an array, else 1.
    virtual int GetValueCount() { return 1; }
    virtual int GetProgramCount() const { return 0; }
    virtual int GetCurrentProgram() const { return 0; }

// Overrides of CInst
    void L2R_SetLock(bool lock, int inIndex) override { m_locked = lock; }
    void L2R_GetPresetInsts(CObArray* pList, int inIndex) override;

    bool IsLocked() const { return m_locked; }
    int GetOrder() const { return m_order; }
    void SetOrder(int order) { m_order = order; }
    int GetFirstPresetIndex() const { return m_presetIndex; }
    int GetFirstAutomationIndex() const { return m_automationIndex; }
    void SetIndexes(int presetIndex, int automationIndex)
    {
        m_presetIndex = presetIndex;
        m_automationIndex = automationIndex;
    }

protected:
    // True when the input has at least one link.
    bool IsLinked(int inIndex);
    // The Boolean of the input when it is linked, else dflt.
    bool LinkedBoolean(int inIndex, bool dflt);
    // Reports a change up the Preset input, unless busy (the report may
    // come back as a host's automation).
    void ReportChange(float value);
    // Fires the output with a fresh id unless there is no engine or the
    // engine runs a silent change.
    void FireUnlessSilent(int outIndex);

    bool m_busy = false;            // while the component fires its own outputs
    bool m_locked = false;          // pushed by the manager
    int32_t m_presetIndex = -1;
    int32_t m_automationIndex = -1;
    int32_t m_order = -1;
};

// The preset parameters behind an output (through sections, routes and
// modules), in collection order.
std::vector<CInstPresetBase*> CollectPresetParams(CInstOutput* pOutput);

// The audio suspension around a program change or a text file load, by the
// component's Opts input (input 6: 1 no mute, 2 no voice kill, 4 no
// recompile). Nothing without an engine.
void SuspendForPresets(CInst* pInst, bool fire);
void ResumeAfterPresets(CInst* pInst, bool fire, bool redraw);
// Fires the "After" output under the global audio lock, with the engine's
// block suspension cleared first.
void FireAfterPresets(CInst* pInst, int outIndex, uint32_t triggerId);
