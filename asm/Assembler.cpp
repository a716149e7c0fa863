// The glue assembler's entry points over CAssembler, and the colour-span
// list they share. The forms and their bytes are GlueGrammar.cpp's and
// GlueAssembler.cpp's.
#include "asm/Assembler.h"

#include "asm/GlueAssembler.h"

namespace
{
// Spans of the last parse; main thread (FormatAssemblerGrammar hands out
// a pointer to it).
CFormatList g_formats;

void SetError(CString* pError, const CAssembler& assembler)
{
    if (pError)
        *pError = assembler.GetError();
}
} // namespace

bool RunAssemblerGrammar(CString text, const CStringArray* pNames, const CGlueAddressList* pAddresses,
                         uint8_t* pCode, int32_t capacity, int32_t* pPosition, CString* pError)
{
    CAssembler assembler(pNames, pAddresses, true);
    if (!pCode || !pPosition || capacity < 0 || *pPosition < 0 || *pPosition > capacity)
    {
        if (pError)
            pError->Format("Glue text: write position %d outside the code buffer of %d bytes",
                           pPosition ? static_cast<int>(*pPosition) : -1, static_cast<int>(capacity));
        return false;
    }
    g_formats.clear();
    assembler.SetFormatList(&g_formats);
    assembler.SetCode(pCode, capacity, *pPosition);
    if (!assembler.Parse(text))
    {
        SetError(pError, assembler);
        return false;
    }
    *pPosition = assembler.GetPosition();
    return true;
}

int32_t MeasureAssemblerGrammar(CString text, CString* pError)
{
    // No names: every name stands for -1, which changes no encoding's size.
    CAssembler assembler(nullptr, nullptr, false);
    g_formats.clear();
    assembler.SetFormatList(&g_formats);
    if (!assembler.Parse(text))
    {
        SetError(pError, assembler);
        return -1;
    }
    return assembler.GetPosition();
}

const CFormatList* FormatAssemblerGrammar(CString text, const CStringArray* pNames,
                                          const CGlueAddressList* pAddresses)
{
    // Colouring shows a text as it stands: unknown names are left
    // uncoloured rather than ending the parse.
    CAssembler assembler(pNames, pAddresses, false);
    g_formats.clear();
    assembler.SetFormatList(&g_formats);
    (void)assembler.Parse(text);
    return &g_formats;
}

void ClearAssemblerFormats()
{
    g_formats.clear();
    g_formats.shrink_to_fit();
}

bool CollectAssemblerConstants(CString text, CObArray* pConstants, CString* pError)
{
    CAssembler assembler(nullptr, nullptr, false);
    CObArray found;
    g_formats.clear();
    assembler.SetFormatList(&g_formats);
    assembler.SetConstantList(&found);
    const bool ok = assembler.Parse(text);
    for (CObject* pConstant : found)
    {
        if (ok && pConstants)
            pConstants->Add(pConstant);
        else
            delete pConstant;
    }
    if (!ok)
        SetError(pError, assembler);
    return ok;
}
