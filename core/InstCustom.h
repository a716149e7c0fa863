// CInstCustom: the module component, so far as links and components need
// it: its engine, its contents (components and links), its running list,
// its file version and its flags with the error flag. Outer connectors,
// panels, forwarding across the boundary, records and drawing are added by
// the module's own files.
#pragma once
#include "core/Inst.h"

#include <vector>

class CModuleContents;

class CInstCustom : public CInst
{
public:
    // m_flags bits
    static constexpr uint8_t kFlagNoExport = 0x02;      // left out of exports
    static constexpr uint8_t kFlagEditorMark = 0x04;
    static constexpr uint8_t kFlagLocked = 0x08;
    static constexpr uint8_t kFlagError = 0x20;         // never stored

    // A module's descriptor has type id 1, so it gets no connectors from it.
    // The module joins its parent's running list.
    CInstCustom(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Leaves the parent's running list (unless the document is closing),
    // then deletes the contents: components in array order, then links.
    ~CInstCustom() override;

    CModuleContents* GetContents() const { return m_contents; }
    int GetFileVersion() const { return m_fileVersion; }
    void SetFileVersion(int version) { m_fileVersion = static_cast<int16_t>(version); }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    bool GetErrorFlag() const { return (m_flags & kFlagError) != 0; }
    bool IsUnlocked() const { return (m_flags & kFlagLocked) == 0; }

    // Raises or clears the error flag and passes the request to the parent.
    // A clear is ignored while a link of the contents still carries a loop
    // error or a sub-module still has its error flag.
    void SetErrorFlag(bool on);

    // A new link of this module from output outIndex of pFrom to input
    // inIndex of pTo; null (nothing made) for an index out of range or a
    // connector that already holds the most links it can, with a message
    // in that case.
    CLink* AddLink(CInst* pFrom, CInst* pTo, int outIndex, int inIndex);

    // The components started and stopped with the module (not owned).
    void AddRunning(CInst* pInst);
    void RemoveRunning(CInst* pInst);
    const std::vector<CInst*>& GetRunningList() const { return m_runningList; }

// Overrides of CInst
    CSynth* GetSynth() override { return m_pSynth; }
    bool IsModule() override { return true; }
    int GetModeCount() override { return 3; }
    int GetModeValue(unsigned mode) override;

private:
    CSynth* m_pSynth;                   // not owned
    std::vector<CInst*> m_runningList;
    CModuleContents* m_contents;        // owned
    int16_t m_fileVersion;
    uint8_t m_flags = 0;
};
