// CAssCode: what each statement the grammar reads does to the code object.
// The statement forms and their bytes are in AsmForms*.cpp; the stage
// bookkeeping shared with the sizing pass is CAsmPass's.
#include "asm/AssCode.h"

#include "asm/Code.h"
#include "asm/WaveTables.h"

#include <algorithm>
#include <cstring>

// Writes machine code into a CCode's stage buffers from assembly text, in one pass over statements
// that the grammar has already encoded. Run drives the parse; the base class checks each statement
// and keeps the stage and position, then calls the On... hooks here, which write bytes and add
// variables, connectors and references. Jump distances are final at once, because label positions
// come in from an earlier sizing pass. Variable fields are only noted as references, to be filled
// when the variable gets its address. The stage sizes are stored in the code object at the end.
bool CAssCode::Assemble(const CString& text, CCode* pCode, const CStringArray* pLabelNames,
                        const CDWordArray* pLabelPositions, bool skipComments, CCodeTextError* pError)
{
    CAssCode pass(*pCode, pLabelNames, pLabelPositions);
    const bool ok = pass.Run(text, skipComments, pError);
    // Done after a failure too, so each size covers exactly the bytes written before the refused
    // statement.
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
        pCode->SetStageSize(s, static_cast<int>(pass.m_position[s]));
    return ok;
}

CAssCode::CAssCode(CCode& code, const CStringArray* pLabelNames, const CDWordArray* pLabelPositions)
    : m_code(code), m_pLabelNames(pLabelNames), m_pLabelPositions(pLabelPositions)
{
    // Drops references from earlier contents, whose offsets would otherwise be patched into the
    // new code.
    m_code.m_tableRefCodes.RemoveAll();
    m_code.m_tableRefOffsets.RemoveAll();
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
        m_position[s] = static_cast<uint32_t>(m_code.GetStageSize(s));
}

bool CAssCode::FindLabel(const CString& name, uint32_t* pPosition) const
{
    if (!m_pLabelNames || !m_pLabelPositions)
        return false;
    // The lists are parallel; the shorter one sets the bound, so a name without a position counts
    // as unknown. Of equal names the first wins.
    const int count = std::min(m_pLabelNames->GetSize(), m_pLabelPositions->GetSize());
    for (int i = 0; i < count; i++)
    {
        if ((*m_pLabelNames)[i] == name)
        {
            *pPosition = (*m_pLabelPositions)[i];
            return true;
        }
    }
    return false;
}

bool CAssCode::OnInstruction(const CAsmInstruction& ins)
{
    const uint32_t position = m_position[m_stage];
    uint8_t* pBuffer = m_code.GetStage(m_stage);
    const uint64_t capacity = pBuffer ? static_cast<uint64_t>(m_code.GetStageCapacity(m_stage)) : 0;
    // Summed in 64 bits so that it cannot wrap. A stage without a buffer has capacity 0 and
    // refuses any instruction with bytes.
    if (position + static_cast<uint64_t>(ins.m_length) > capacity)
    {
        CString why;
        why.Format("stage %d code does not fit its buffer (%d bytes needed at position %u of %d)", m_stage,
                   ins.m_length, position, static_cast<int>(capacity));
        return Fail(why);
    }

    uint8_t bytes[sizeof ins.m_bytes];
    std::memcpy(bytes, ins.m_bytes, sizeof bytes);
    if (ins.m_jumpField >= 0)
    {
        uint32_t target = 0;
        if (!FindLabel(ins.m_label, &target))
            return Fail(UnknownLabelReason(ins.m_label));
        // Relative to the end of the instruction, as IA-32 jumps count. Backward jumps rely on
        // unsigned wrap: a 6-byte jump at position 100 to label position 20 gives 20 - 106 = -86,
        // stored as 0xFFFFFFAA.
        const uint32_t rel = target - (position + static_cast<uint32_t>(ins.m_length));
        std::memcpy(bytes + ins.m_jumpField, &rel, 4);
    }

    CVar* pVar = nullptr;
    if (ins.m_varField >= 0)
    {
        pVar = m_code.FindVar(ins.m_varName);
        if (!pVar)
        {
            if (ins.m_create == CAsmInstruction::createNone)
                return Fail(UndeclaredIndexReason(ins.m_varName));
            if (ins.m_create == CAsmInstruction::createDouble)
                pVar = m_code.AddVar(std::make_unique<CVarDouble>(ins.m_varName, 0.0));
            else
                pVar = m_code.AddVar(std::make_unique<CVarFloat>(ins.m_varName, 0.0f));
        }
        // Records where the 32-bit field lies in the stage, not in the instruction.
        // CCode::SetVarAddress later writes the address plus 4 * aux there.
        pVar->AddReference(position + static_cast<uint32_t>(ins.m_varField), ins.m_aux, static_cast<uint16_t>(m_stage));
    }
    if (ins.m_tableField >= 0)
        m_code.AddTableReference(WaveTableName(ins.m_table), position + static_cast<uint32_t>(ins.m_tableField), m_stage);

    // Comes after every check, so a refused instruction leaves the stage buffer untouched.
    std::memcpy(pBuffer + position, bytes, static_cast<size_t>(ins.m_length));
    return true;
}

// A repeated variable name is not refused: AddVar appends a second entry, while FindVar keeps
// giving the first, which then collects the references.
bool CAssCode::OnDeclaration(const CAsmDeclaration& decl)
{
    switch (decl.m_kind)
    {
    case CAsmDeclaration::declFloat:
        m_code.AddVar(std::make_unique<CVarFloat>(decl.m_name, decl.m_floatValue));
        break;
    case CAsmDeclaration::declInt:
        m_code.AddVar(std::make_unique<CVarInt>(decl.m_name, decl.m_intValue, decl.m_table));
        break;
    case CAsmDeclaration::declFloatArray:
    {
        // CAsmPass::Declaration has already held the count to 0 to CVarFloatArray::maxCount.
        auto pArray = std::make_unique<CVarFloatArray>(decl.m_name, decl.m_count);
        pArray->m_fillMode = decl.m_fillMode;
        pArray->m_fillValue = decl.m_fillValue;
        pArray->m_randMin = decl.m_randMin;
        pArray->m_randMax = decl.m_randMax;
        m_code.AddVar(std::move(pArray));
        break;
    }
    case CAsmDeclaration::declInput:
        m_code.m_inNames.Add(decl.m_name);
        m_code.m_inTypes.Add(decl.m_connType);
        break;
    case CAsmDeclaration::declOutput:
        m_code.m_outNames.Add(decl.m_name);
        m_code.m_outTypes.Add(decl.m_connType);
        break;
    }
    return true;
}
