// CAssCode: the assembler of the assembly language. It writes the stage
// buffers of a CCode and creates its variables, relocations, connector
// declarations and table references. Label positions come from the sizing pass.
#pragma once
#include "asm/AsmPass.h"
#include "platform/base/Collections.h"

class CCode;

class CAssCode : private CAsmPass
{
public:
    // Assembles text into pCode, which must be fresh (no variables or
    // connectors, every stage size 0) with stage buffers sized by the
    // sizing pass of the same text. Jumps take their targets from the
    // label lists of that pass (either list may be null: then no label is
    // known). skipComments: comments are skipped like blanks.
    //
    // False when the text is not complete statements up to its end, when a
    // statement cannot be written (a stage buffer too small, a jump to an
    // unknown label, an indexed array that is not declared, a stage
    // directive outside 0 to 3); *pError then names the place. The code
    // object then holds what was written before that statement and must not
    // be used. Main thread only (the code object is not locked).
    static bool Assemble(const CString& text, CCode* pCode, const CStringArray* pLabelNames,
                         const CDWordArray* pLabelPositions, bool skipComments, CCodeTextError* pError = nullptr);

private:
    CAssCode(CCode& code, const CStringArray* pLabelNames, const CDWordArray* pLabelPositions);

    bool OnInstruction(const CAsmInstruction& ins) override;
    bool OnDeclaration(const CAsmDeclaration& decl) override;

    // The label's position, or false when no label has the name.
    bool FindLabel(const CString& name, uint32_t* pPosition) const;

    CCode& m_code;
    const CStringArray* m_pLabelNames;
    const CDWordArray* m_pLabelPositions;
};
