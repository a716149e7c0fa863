// Handing work to the desktop: Web URL (455), Shell Execute (286) and Find
// Files (271). What the author names is run or opened as such, never
// through a shell.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstWebURL ----
// DoIt hands the URL (or a document path) to the desktop's default handler.
class CInstWebURL : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return false; }
    CString GetDisplayName() override { return "Web URL"; }
    CString GetDescription() override { return "Opens a given URL in the default browser for the local machine"; }
};

// ---- CInstShellExecute ----
// Exec runs the program at Path with Args split by shell quoting rules, in
// the program's folder, and fires Done once the program has ended (at once
// with Back set; the child is then reaped when it ends), not when it could
// not start. Path "open" opens Args with the default handler instead.
class CInstShellExecute : public CInst
{
public:
    using CInst::CInst;
    // Runs the program and answers its output ("" in the background or
    // when it cannot start; *pStarted tells, and the log says why). The
    // output is kept up to the "Shell Output Limit" setting, the rest
    // dropped and said so once.
    CString RunProcess(const CString& path, const CString& arguments, bool background, bool* pStarted);
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return false; }
    CString GetDisplayName() override { return "Shell Execute"; }
    CString GetDescription() override { return "Executes a program given a path and optional parameters"; }
};

// ---- CInstFindFiles ----
// Find lists the names in a folder that match the filter's wildcard part
// (the last path part; "*.*" matches every name), "." and ".." included,
// sorted; then fires outputs 0, 1 and 2.
class CInstFindFiles : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override { return &m_names; }
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return static_cast<int>(m_names.size()); }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    CString GetDisplayName() override { return "Find Files"; }
    CString GetDescription() override { return "Find all files in the specified folder."; }

private:
    StringVector m_names;
};

// A path of the system's form, or a URI, as the default handler takes it.
std::string DefaultHandlerTarget(const CString& text);
// The names in the folder of a filter ("C:\dir\*.txt") matching its last
// part, sorted byte-wise; empty when the folder cannot be read.
StringVector FindMatchingNames(const CString& filter);

void RegisterShellKinds(CInstFactory& factory);
