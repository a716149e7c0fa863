// CAssCodeSize: counting and label recording. The statement grammar and the
// stage bookkeeping are the assembler's (asm/AsmGrammar, asm/AsmPass).
#include "codegen/AssCodeSize.h"

bool CAssCodeSize::Measure(const CString& text, int* pCount0, int* pCount1, int* pCount2, int* pCount3,
                           CStringArray* pLabelNames, CDWordArray* pLabelPositions, CCodeTextError* pError)
{
    CAssCodeSize pass(pLabelNames, pLabelPositions);
    pass.m_position[1] = static_cast<uint32_t>(*pCount1);
    const bool ok = pass.Run(text, true, pError);
    *pCount0 = static_cast<int>(pass.m_position[0]);
    *pCount1 = static_cast<int>(pass.m_position[1]);
    *pCount2 = static_cast<int>(pass.m_position[2]);
    *pCount3 = static_cast<int>(pass.m_position[3]);
    return ok;
}

bool CAssCodeSize::OnLabel(const CString& name)
{
    if (m_pLabelNames && m_pLabelPositions)
    {
        m_pLabelNames->Add(name);
        m_pLabelPositions->Add(m_position[m_stage]);
    }
    return true;
}
