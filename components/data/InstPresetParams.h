// The preset parameter kinds: Preset Parameter (189, one float a program),
// Preset Parameter Array (409, an array a program) and Preset String (536,
// a string a program). Lists and switching belong to the manager.
#pragma once
#include "components/data/InstPresetBase.h"
#include "core/ValueTypes.h"

#include <vector>

class CInstFactory;

// ---- CInstPreset ----
// Storage grows and never shrinks: lowering the program count and raising
// it again brings the old values back.
class CInstPreset : public CInstPresetBase
{
public:
    CInstPreset(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void SetValueFromHost(int index, float value) override;
    float GetPresetFloat(int index) override { return m_value; }
    float GetProgramFloat(int program, int index) override;
    CString GetPresetText(int index) override;
    CString GetPresetDisplayText(int index) override;
    CString GetPresetLabelText(int index) override;
    bool IsStoredInPresets() override { return LinkedBoolean(6, true); }
    bool IsAutomatable() override { return LinkedBoolean(5, true); }
    int GetPresetIndex() override { return m_automationIndex; }
    int GetProgramCount() const override { return m_numPrograms; }
    int GetCurrentProgram() const override { return m_currentProgram; }

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int  L2R_SetNProgs(int count, int inIndex) override;
    void L2R_SetCurrentProg(int program, bool force, int inIndex) override;
    int  L2R_SaveCurrentProg(int inIndex) override;
    void AfterDuplicate() override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    CString GetDisplayName() override { return "Preset Parameter"; }
    CString GetDescription() override { return "Defines a parameter that can be automated and/or used as part of a preset"; }

    // The text file's access: program i's stored value (0 outside), and a
    // store ignored outside the programs.
    float GetProgramValue(int program) const;
    void SetProgramValue(int program, float value);
    float GetValue() const { return m_value; }
    // Fires Before, takes the current program's value, fires the value and
    // After; nothing while busy.
    void ReloadCurrent();

private:
    bool HasCurrentProgram() const { return m_currentProgram >= 0 && m_currentProgram < m_numPrograms; }
    void StoreIntoCurrent();

    std::vector<float> m_values { 0.0f };   // capacity = its size; the first m_numPrograms are programs
    int32_t m_numPrograms = 1;
    int32_t m_currentProgram = 0;
    float m_value = 0.0f;
    uint32_t m_lastTriggerId = kNoPresetTrigger;
    bool m_recordAutomation = false;
    bool m_readRecordFlagAfterLoad = false; // a file older than the saved flag
};

// ---- CInstPresetArray ----
// m_programs may hold more programs than m_numPrograms (kept for growing
// again); the entry count is program 0's length.
class CInstPresetArray : public CInstPresetBase
{
public:
    CInstPresetArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void SetValueFromHost(int index, float value) override;
    float GetPresetFloat(int index) override;
    float GetProgramFloat(int program, int index) override;
    CString GetPresetText(int index) override;
    CString GetPresetDisplayText(int index) override;
    CString GetPresetLabelText(int index) override;
    bool IsStoredInPresets() override { return LinkedBoolean(8, true); }
    bool IsAutomatable() override { return LinkedBoolean(7, true); }
    int GetPresetIndex() override { return m_automationIndex + m_index; }
    int GetValueCount() override { return GetEntryCount(); }
    int GetProgramCount() const override { return m_numPrograms; }
    int GetCurrentProgram() const override { return m_currentProgram; }

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return outIndex == 2 ? m_index : 0; }
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override { return &m_values; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int  L2R_SetNProgs(int count, int inIndex) override;
    void L2R_SetCurrentProg(int program, bool force, int inIndex) override;
    int  L2R_SaveCurrentProg(int inIndex) override;
    void AfterDuplicate() override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    CString GetDisplayName() override { return "Preset Parameter Array"; }
    CString GetDescription() override
    {
        return "Defines an array of parameters that you can then automate and/or use to create presets";
    }

    int GetEntryCount() const { return m_programs.empty() ? 0 : static_cast<int>(m_programs[0].size()); }
    // 0 outside the vectors.
    float GetProgramEntry(int program, int entry) const;
    float GetCurrentEntry(int entry) const;
    // False, with nothing stored, outside the vectors.
    bool SetProgramEntry(int program, int entry, float value);
    void ReloadCurrentFromProgram();

private:
    bool HasCurrentProgram() const { return m_currentProgram >= 0 && m_currentProgram < int(m_programs.size()); }
    float DefaultValue();
    void Resize(int count, int entries);
    void SetEntryCount(int entries);
    void ClampIndex();
    void FireValueOutputs(uint32_t triggerId);
    // The Value, Array and Reset inputs: the change bracketed by Before and
    // After, stored unless locked, reported when automatable.
    void ChangeEntries(uint32_t triggerId, int inIndex);
    // The text of an entry's input (Name, Disp or Label) while m_index
    // names that entry.
    CString EntryText(int index, int inIndex, bool numbered);

    FloatVector m_values;                   // the current program's entries
    std::vector<FloatVector> m_programs;
    int32_t m_numPrograms = 1;
    int32_t m_index = 0;
    int32_t m_currentProgram = 0;
    uint32_t m_lastTriggerId = kNoPresetTrigger;
    uint32_t m_lastIndexTriggerId = kNoPresetTrigger;
    bool m_recordAutomation = false;
};

// ---- CInstPresetString ----
class CInstPresetString : public CInstPresetBase
{
public:
    using CInstPresetBase::CInstPresetBase;

    CString GetPresetText(int index) override;
    bool IsStoredInPresets() override { return true; }
    bool IsStringParameter() override { return true; }
    int GetPresetIndex() override { return m_automationIndex; }
    int GetProgramCount() const override { return m_numPrograms; }
    int GetCurrentProgram() const override { return m_currentProgram; }

    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int  L2R_SetNProgs(int count, int inIndex) override;
    void L2R_SetCurrentProg(int program, bool force, int inIndex) override;
    int  L2R_SaveCurrentProg(int inIndex) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    CString GetDisplayName() override { return "Preset String"; }
    CString GetDescription() override
    {
        return "Defines a text string that can be used as part of a preset.\n"
               "Strings are restricted to a maximum of 255 characters in length";
    }

    // Empty outside the programs; a store outside them is ignored.
    CString GetProgramString(int program) const;
    void SetProgramString(int program, const CString& value);
    const CString& GetValue() const { return m_value; }
    void ReloadCurrent();

private:
    bool HasCurrentProgram() const { return m_currentProgram >= 0 && m_currentProgram < m_numPrograms; }

    std::vector<CString> m_programs { CString() };  // capacity = its size
    CString m_value;
    int32_t m_numPrograms = 1;
    int32_t m_currentProgram = 0;
    uint32_t m_lastTriggerId = kNoPresetTrigger;
};

void RegisterPresetParamKinds(CInstFactory& factory);
