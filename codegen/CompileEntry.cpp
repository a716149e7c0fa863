// The compile entry points: copies of the text handed to one grammar each,
// the build of a CCode from text, and the hexadecimal dump. The grammars
// are the glue assembler's (asm/Assembler.h) and the assembler's (asm/AssCode.h).
#include "codegen/CompileEntry.h"

#include "asm/AssCode.h"
#include "asm/Code.h"
#include "codegen/AssCodeSize.h"

bool AssembleCode(CString text, const CStringArray* pNames, const CGlueAddressList* pAddresses, uint8_t* pCode,
                  int32_t capacity, int32_t* pPos, CString* pError)
{
    return RunAssemblerGrammar(text, pNames, pAddresses, pCode, capacity, pPos, pError);
}

int32_t AssembleCodeSize(CString text)
{
    return MeasureAssemblerGrammar(text);
}

const CFormatList* AssembleCodeFormats(CString text, const CStringArray* pNames, const CGlueAddressList* pAddresses)
{
    return FormatAssemblerGrammar(text, pNames, pAddresses);
}

void ClearCodeFormats()
{
    ClearAssemblerFormats();
}

bool CollectCodeConstants(CString text, CObArray* pConstants, CString* pError)
{
    return CollectAssemblerConstants(text, pConstants, pError);
}

bool AssembleCodeText(CString text, CCode* pCode, const CStringArray* pLabelNames, const CDWordArray* pLabelPositions,
                      bool skipComments, CCodeTextError* pError)
{
    return CAssCode::Assemble(text, pCode, pLabelNames, pLabelPositions, skipComments, pError);
}

bool MeasureCodeText(CString text, int* pCount0, int* pCount1, int* pCount2, int* pCount3, CStringArray* pLabelNames,
                     CDWordArray* pLabelPositions, CCodeTextError* pError)
{
    return CAssCodeSize::Measure(text, pCount0, pCount1, pCount2, pCount3, pLabelNames, pLabelPositions, pError);
}

bool AssembleAtPosition(CString text, uint8_t* pBuffer, int32_t capacity, int32_t* pPos, CCodeTextError* pError)
{
    if (!pBuffer || *pPos < 0 || *pPos > capacity)
    {
        if (pError)
        {
            *pError = CCodeTextError();
            pError->m_message.Format("Assembly text: write position %d lies outside the buffer of %d bytes", *pPos,
                                     capacity);
        }
        return false;
    }
    // A code object without buffers of its own whose stage 1 is the rest of
    // the caller's buffer; the other stages have no room, so a stage
    // directive that selects one fails at its first instruction.
    CCode code;
    code.AttachStage(1, pBuffer + *pPos, capacity - *pPos);
    CStringArray labelNames;
    CDWordArray labelPositions;
    const bool ok = AssembleCodeText(text, &code, &labelNames, &labelPositions, false, pError);
    if (ok)
        *pPos += code.GetStageSize(1);
    code.DetachStage(1);
    return ok;
}

std::unique_ptr<CCode> BuildCodeFromText(const CString& text, CCodeOwner* pOwner, int spareBytes, CCodeTextError* pError)
{
    int counts[CODE_STAGE_COUNT] = {};
    CStringArray labelNames;
    CDWordArray labelPositions;
    if (!MeasureCodeText(text, &counts[0], &counts[1], &counts[2], &counts[3], &labelNames, &labelPositions, pError))
        return nullptr;
    auto pCode = std::make_unique<CCode>(pOwner, counts[0] + spareBytes, counts[1] + spareBytes,
                                         counts[2] + spareBytes, counts[3] + spareBytes);
    if (!AssembleCodeText(text, pCode.get(), &labelNames, &labelPositions, true, pError))
        return nullptr;
    return pCode;
}

CString HexDumpCode(const uint8_t* pData, int length)
{
    CString text;
    for (int i = 0; i < length; i++)
    {
        if (i % 8 == 0)
            text.AppendFormat("\n%d--", i);
        text.AppendFormat("%.2x", pData[i]);
    }
    return text;
}
