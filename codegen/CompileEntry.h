// The doors to the assemblers and the sizing pass: glue-code entry points
// (over asm/Assembler.h), the assembly-language entry points, building a
// CCode from text, and the hexadecimal dump of machine code.
#pragma once
#include "asm/Assembler.h"
#include "asm/AsmPass.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"

#include <cstdint>
#include <memory>

class CCode;
class CCodeOwner;

// All entries: main thread only. Texts are taken by value; the caller's
// string never changes. A text builds only as a whole: when a statement no
// form matches stops the parse, or a statement cannot be written, the call
// fails and the error names the place.

// ---- glue code ----

// Assembles glue text into pCode (capacity bytes from its start) at *pPos
// and advances *pPos past the bytes written; on failure *pPos is unchanged.
[[nodiscard]] bool AssembleCode(CString text, const CStringArray* pNames, const CGlueAddressList* pAddresses,
                                uint8_t* pCode, int32_t capacity, int32_t* pPos, CString* pError = nullptr);
// The bytes the glue text assembles to; -1 when it does not assemble.
int32_t AssembleCodeSize(CString text);
// The glue grammar's colour spans of the text (owned by the glue
// assembler, valid until its next call).
const CFormatList* AssembleCodeFormats(CString text, const CStringArray* pNames, const CGlueAddressList* pAddresses);
void ClearCodeFormats();
// Appends a CALDecFloat per "float" statement of the text to pConstants.
[[nodiscard]] bool CollectCodeConstants(CString text, CObArray* pConstants, CString* pError = nullptr);

// ---- assembly language ----

// CAssCode::Assemble on a copy of the text (see asm/AssCode.h).
[[nodiscard]] bool AssembleCodeText(CString text, CCode* pCode, const CStringArray* pLabelNames,
                                    const CDWordArray* pLabelPositions, bool skipComments,
                                    CCodeTextError* pError = nullptr);
// CAssCodeSize::Measure on a copy of the text (see codegen/AssCodeSize.h).
[[nodiscard]] bool MeasureCodeText(CString text, int* pCount0, int* pCount1, int* pCount2, int* pCount3,
                                   CStringArray* pLabelNames, CDWordArray* pLabelPositions,
                                   CCodeTextError* pError = nullptr);
// Assembles a text without stage directives or labels straight into the
// caller's buffer (capacity bytes from pBuffer) at *pPos, blanks only
// between tokens, and advances *pPos by the bytes written; on failure *pPos
// is unchanged. The caller's buffer stays the caller's.
[[nodiscard]] bool AssembleAtPosition(CString text, uint8_t* pBuffer, int32_t capacity, int32_t* pPos,
                                      CCodeTextError* pError = nullptr);

// Measures text, creates a CCode owned by pOwner with every stage sized to
// its count plus spareBytes (20 for per-instance code, 0 for code shared by
// a class), and assembles the text into it. Null when the text does not
// build (*pError says where and why): no partly built code is handed out.
std::unique_ptr<CCode> BuildCodeFromText(const CString& text, CCodeOwner* pOwner, int spareBytes,
                                         CCodeTextError* pError = nullptr);

// ---- dump ----

// "%.2x" per byte, no separator; before every byte whose index is a
// multiple of 8, "\n%d--" with the index. Empty for no bytes.
CString HexDumpCode(const uint8_t* pData, int length);
