// The Preset Text File component (191): the program values of the preset
// parameters behind its Preset output into a tab-separated text file and
// back. The format itself is PresetTextFile.*.
#pragma once
#include "core/Inst.h"

#include <vector>

class CInstFactory;
class CInstPresetBase;
struct CPresetTextFile;
struct CPresetTableRow;
struct CPresetColumnBlock;

class CInstPresetSave : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    CString GetDisplayName() override { return "Preset Text File"; }
    CString GetDescription() override { return "Allows you to save preset data to or load data from a text file"; }

    // The text Save writes for these parameters (stored in presets, in
    // collection order); *pChanged is set when a text held tabs or line
    // breaks, written as spaces.
    CString ComposeTable(const std::vector<CInstPresetBase*>& params, bool* pChanged);

private:
    void Save();
    void Load(uint32_t triggerId);
    std::vector<CInstPresetBase*> Collect();
    // Writes everything but the rows.
    CString Header(const std::vector<CInstPresetBase*>& params, bool* pChanged);
    void ApplyTable(const CPresetTextFile& file);
    void ApplyRow(const CPresetTableRow& row, CInstPresetBase* pParam);
    void ApplyBlock(const CPresetColumnBlock& block, CInstPresetBase* pParam);
    CString Path();

    std::vector<CString> m_saveNames;       // the Names input of the last Save, split at commas
    CString m_loadedProgramNames;           // of the last table file read, joined by CR LF
    // The running operation.
    bool m_currentOnly = false;
    bool m_orderWanted = false;
    bool m_fileHasOrder = false;
};

void RegisterPresetSaveKinds(CInstFactory& factory);
