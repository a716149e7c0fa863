// CAssCodeSize: the sizing pass over assembly text. It counts the bytes each
// stage's code will take and records every label with its position, so that
// CCode buffers are sized before the assembler (CAssCode) fills them.
#pragma once
#include "asm/AsmPass.h"
#include "platform/base/Collections.h"

#include <cstdint>

class CAssCodeSize : private CAsmPass
{
public:
    // Counts the bytes of stages 0 to 3 into *pCount0..*pCount3 (stage 1
    // counting on from the value *pCount1 holds on entry; callers pass 0)
    // and appends every label's name and position to the two lists, in
    // text order. Comments are skipped like blanks, as the compile passes
    // them. The counts are the assembler's exact byte lengths: both read
    // the text with the same grammar.
    //
    // False when the text is not complete statements up to its end or
    // names a stage directive outside 0 to 3; *pError then names the place
    // and the counts cover the text before it. Main thread only.
    static bool Measure(const CString& text, int* pCount0, int* pCount1, int* pCount2, int* pCount3,
                        CStringArray* pLabelNames, CDWordArray* pLabelPositions, CCodeTextError* pError = nullptr);

private:
    CAssCodeSize(CStringArray* pLabelNames, CDWordArray* pLabelPositions)
        : m_pLabelNames(pLabelNames), m_pLabelPositions(pLabelPositions) {}

    bool OnInstruction(const CAsmInstruction& /*ins*/) override { return true; }
    bool OnLabel(const CString& name) override;

    CStringArray* m_pLabelNames;
    CDWordArray* m_pLabelPositions;
};
