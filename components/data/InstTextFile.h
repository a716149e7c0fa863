// Text Load (288) and Text Save (287): a whole file's bytes into a string
// and a string into a file, relative paths against the document folder.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// The file name a component uses for a path text: relative paths against
// the engine's document folder; a bare name in that folder. Without an
// engine the text as parsed.
CString ResolveDocumentPath(CInst* pInst, const CString& text);

// ---- CInstTextLoad ----
// Load reads every byte (zero bytes too) and fires outputs 0 and 1; a file
// that cannot be read keeps the previous text and fires nothing.
class CInstTextLoad : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_text; }
    CString GetDisplayName() override { return "Text Load"; }
    CString GetDescription() override { return "Loads a text file from the specified path"; }

private:
    CString m_text;
};

// ---- CInstTextSave ----
// Save writes the text beside the target and renames it over the target,
// then fires Done; when anything fails (too little space, no folder, a
// failed write) the old file stays whole and Done is not sent.
class CInstTextSave : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Text Save"; }
    CString GetDescription() override { return "Saves a text file with specified path and content"; }
};

void RegisterTextFileKinds(CInstFactory& factory);
