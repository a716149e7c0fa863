// CAssCodeSize: counting and label recording. The statement grammar and the
// stage bookkeeping are the assembler's (asm/AsmGrammar, asm/AsmPass).
#include "codegen/AssCodeSize.h"

// Sizes assembly text in one pass: Run hands each statement to the callbacks below while the base
// class keeps the position of each stage. Variables are checked as they come, because an index
// must follow its declaration; jumps are queued and checked in OnTextEnd, once the labels are
// known. The counters are copied out even when the pass fails.
bool CAssCodeSize::Measure(const CString& text, int* pCount0, int* pCount1, int* pCount2, int* pCount3,
                           CStringArray* pLabelNames, CDWordArray* pLabelPositions, CCodeTextError* pError)
{
    CAssCodeSize pass(pLabelNames, pLabelPositions);
    // With 100 on entry, 20 bytes of stage 1 code give back 120.
    pass.m_position[1] = static_cast<uint32_t>(*pCount1);
    const bool ok = pass.Run(text, true, pError);
    *pCount0 = static_cast<int>(pass.m_position[0]);
    *pCount1 = static_cast<int>(pass.m_position[1]);
    *pCount2 = static_cast<int>(pass.m_position[2]);
    *pCount3 = static_cast<int>(pass.m_position[3]);
    return ok;
}

bool CAssCodeSize::OnInstruction(const CAsmInstruction& ins)
{
    if (ins.m_varField >= 0 && !m_varNames.count(ins.m_varName.Std()))
    {
        if (ins.m_create == CAsmInstruction::createNone)
            return Fail(UndeclaredIndexReason(ins.m_varName));
        m_varNames.insert(ins.m_varName.Std());
    }
    if (ins.m_jumpField >= 0)
        m_jumps.push_back({ StatementStart(), ins.m_label });
    return true;
}

bool CAssCodeSize::OnDeclaration(const CAsmDeclaration& decl)
{
    if (decl.m_kind == CAsmDeclaration::declFloat || decl.m_kind == CAsmDeclaration::declInt
        || decl.m_kind == CAsmDeclaration::declFloatArray)
        m_varNames.insert(decl.m_name.Std());
    return true;
}

void CAssCodeSize::OnTextEnd()
{
    // Only labels before a failure count: the assembler is given this
    // pass's label list.
    for (const CJump& jump : m_jumps)
    {
        // Jumps were queued in text order, so stopping at the first unknown label reports the
        // earliest one.
        if (!m_labels.count(jump.label.Std()))
        {
            FailAt(jump.at, UnknownLabelReason(jump.label));
            return;
        }
    }
}

bool CAssCodeSize::OnLabel(const CString& name)
{
    m_labels.insert(name.Std());
    // The lists are filled only when both are given; the set above serves the jump check either
    // way.
    if (m_pLabelNames && m_pLabelPositions)
    {
        m_pLabelNames->Add(name);
        m_pLabelPositions->Add(m_position[m_stage]);
    }
    return true;
}
