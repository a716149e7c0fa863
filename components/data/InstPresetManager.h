// The Preset Manager (190): the program list of its module (count, current
// program, names, lock), program changes inside an audio suspension, and
// the lists of the parameters behind its Preset output.
#pragma once
#include "components/data/InstPresetBase.h"
#include "core/PresetManagerBase.h"

#include <vector>

class CInstFactory;

class CInstPresetManager : public CPresetManagerBase
{
public:
    CInstPresetManager(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPresetManager() override;

// CPresetManagerBase
    void ApplyInputs() override;
    void RebuildLists() override;
    CInst* FindChildTarget() override;
    int GetProgramCount() const override { return m_numPrograms; }
    int CountAutomatableParameters() override;

// Overrides of CInst
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    void AfterDuplicate() override { ApplyInputs(); }
    void OnOutputLinkChanged(int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    int R2L_PresetChange(float value, CInst* pSource, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Disable() override;
    void Enable() override;
    CString GetDisplayName() override { return "Preset Manager"; }
    CString GetDescription() override;
    void StopRunning() override;
    void StartRunning() override;

    // Switches to program (-1: the current one) inside an audio suspension;
    // fire: the triggers and the outputs; redraw: the window afterwards.
    void ChangeProgram(int program, bool fire, bool redraw);

    int GetCurrentProgram() const { return m_currentProgram; }
    bool IsLocked() const { return m_locked; }
    const std::vector<CString>& GetProgramNames() const { return m_programNames; }
    const std::vector<CInstPresetBase*>& GetStringParams() const { return m_stringParams; }
    const std::vector<CInstPresetBase*>& GetPresetEntries() const { return m_presetEntries; }
    const std::vector<CInstPresetBase*>& GetAutomationEntries() const { return m_automationEntries; }

private:
    void Register();
    void Unregister();
    bool IsLinked(int inIndex);
    // The parameters behind output 0, in collection order.
    std::vector<CInstPresetBase*> Collect();
    void FireFresh(int outIndex);
    void FireNames() { FireFresh(2); FireFresh(3); }
    bool HasCurrentProgram() const { return m_currentProgram >= 0 && m_currentProgram < m_numPrograms; }
    // The stored name of the current program; empty beyond the list.
    CString CurrentName() const;
    // Stores name at the current program (the list grows to it); true when
    // it changed a stored name.
    bool StoreCurrentName(const CString& name);
    void SetProgramCount();
    void SetNames();

    std::vector<CString> m_programNames { CString("Program 1") };
    int32_t m_numPrograms = 1;
    int32_t m_currentProgram = 0;
    bool m_locked = false;
    uint32_t m_lastTriggerId = kNoPresetTrigger;
    uint32_t m_lastSaveTriggerId = kNoPresetTrigger;
    std::vector<CInstPresetBase*> m_stringParams;       // not owned; rebuilt by RebuildLists
    std::vector<CInstPresetBase*> m_presetEntries;      // one entry per value
    std::vector<CInstPresetBase*> m_automationEntries;  // one entry per value
};

void RegisterPresetManagerKinds(CInstFactory& factory);
