// The glue-code assembler's entry points: assemble, measure, colour and
// collect the float constants of glue texts (fixed-register IA-32, x87 and
// SSE statements). The parse itself is CAssembler (GlueAssembler.h).
#pragma once
#include "platform/base/Collections.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "asm/Format.h"

#include <cstdint>
#include <vector>

// Values of the operand names of a glue text, parallel to its name list:
// entry i is the ebp-relative displacement that name i stands for.
using CGlueAddressList = std::vector<int32_t>;

// A named float constant that a glue text declares ("float name=1.5;").
// The owning component assigns the data offset when it allocates its data.
class CALDecFloat : public CObject
{
public:
    CALDecFloat(const CString& name, float value) : m_name(name), m_value(value) {}

    CString m_name;
    float m_value;
    int32_t m_dataOffset = -1;   // -1 until the owner places the constant
};

// All entries below: main thread only (the colour-span list is shared).
// "table_sine" and "table_saw" stand for the addresses registered in
// WaveTables.h; assembling a text that names a table not registered yet
// fails (measuring does not need the address).
//
// A text assembles only as a whole: it must be a sequence of complete
// statements up to its end. When it is not (a statement no form matches,
// a name missing from the name list, a buffer too small), the call fails and
// *pError (when given) says where and why: line, column and offset of the
// statement that stopped the parse.

// Assembles text into pCode at *pPosition. pCode holds capacity bytes from
// its start; nothing is written at or past capacity. On success *pPosition
// is advanced past the last byte written; on failure it is left as it was
// (bytes of the statements before the failing one may have been written
// after it). Names resolve through pNames/pAddresses (either may be null:
// then no name resolves).
[[nodiscard]] bool RunAssemblerGrammar(CString text, const CStringArray* pNames,
                                       const CGlueAddressList* pAddresses, uint8_t* pCode,
                                       int32_t capacity, int32_t* pPosition,
                                       CString* pError = nullptr);

// The number of bytes text assembles to, whatever its names stand for
// (names need not be known), or -1 when the text does not assemble.
[[nodiscard]] int32_t MeasureAssemblerGrammar(CString text, CString* pError = nullptr);

// Colours text: one span per coloured token, in the order the tokens were
// read (forms tried and abandoned leave their spans too). The list is owned
// here and valid until the next call of any entry of this file. The parse
// stops where assembly would; the text after that carries no span.
const CFormatList* FormatAssemblerGrammar(CString text, const CStringArray* pNames,
                                          const CGlueAddressList* pAddresses);

// Empties the colour-span list.
void ClearAssemblerFormats();

// Appends one new CALDecFloat per declaration of text, in text order; the
// list's owner owns (and deletes) them. When the text does not assemble,
// nothing is appended and the call fails.
[[nodiscard]] bool CollectAssemblerConstants(CString text, CObArray* pConstants,
                                             CString* pError = nullptr);
