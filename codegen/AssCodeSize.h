// CAssCodeSize: the sizing pass over assembly text. It counts the bytes each
// stage's code will take and records every label with its position, so that
// CCode buffers are sized before the assembler (CAssCode) fills them.
#pragma once
#include "asm/AsmPass.h"
#include "platform/base/Collections.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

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
    // False when the text is not complete statements up to its end, names
    // a stage directive outside 0 to 3, indexes a variable that is not
    // declared before it or jumps to a label the text does not have: the
    // texts the assembler refuses, with its reasons, so that a text that
    // measures also assembles. *pError then names the earliest such place
    // and the counts cover the text before it. Main thread only.
    static bool Measure(const CString& text, int* pCount0, int* pCount1, int* pCount2, int* pCount3,
                        CStringArray* pLabelNames, CDWordArray* pLabelPositions, CCodeTextError* pError = nullptr);

private:
    CAssCodeSize(CStringArray* pLabelNames, CDWordArray* pLabelPositions)
        : m_pLabelNames(pLabelNames), m_pLabelPositions(pLabelPositions) {}

    bool OnInstruction(const CAsmInstruction& ins) override;
    bool OnDeclaration(const CAsmDeclaration& decl) override;
    bool OnLabel(const CString& name) override;
    void OnTextEnd() override;

    struct CJump
    {
        const char* at;     // the jump statement, for the failure's place
        CString label;
    };

    CStringArray* m_pLabelNames;
    CDWordArray* m_pLabelPositions;
    // The variables the assembler's code object would hold so far: declared,
    // or made by a plain (not indexed) reference.
    std::set<std::string> m_varNames;
    std::set<std::string> m_labels;
    std::vector<CJump> m_jumps;     // judged at the end: a label may follow its jump
};
