// CInstDynBase: named constants, offsets, glue-text assembly per stage and
// the per-lane initial values of the older stream base.
#include "codegen/InstDynBase.h"

#include "audio/StreamProgram.h"
#include "codegen/CodeWalk.h"
#include "codegen/CompileEntry.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "platform/base/Exception.h"
#include "platform/ui/MessageService.h"

#include <cstring>

namespace
{
// Places named float constants and outputs in the engine's data area and assembles the glue texts
// into its code buffer. The offset walk must come first: it sets the constants' offsets and
// m_outOffsets, which the compile walk resolves names with and the lane initialisation writes
// through. The shared code-walk functions get a null code object here, since this base keeps only
// texts. R2L walks go on to the inputs and L2R walks to the outputs, and a walk remembers its pass
// id so that a component reached twice does its part once.
CALDecFloat* ConstantAt(const CObArray& constants, int index)
{
    return static_cast<CALDecFloat*>(constants.GetAt(index));
}
}

CInstDynBase::CInstDynBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstDynBase::~CInstDynBase()
{
    // The array holds plain pointers and RemoveAll does not delete what they point to, so the
    // constants are deleted first.
    for (int i = 0; i < m_constants.GetSize(); i++)
        delete ConstantAt(m_constants, i);
    m_constants.RemoveAll();
}

void CInstDynBase::AddNamedConstant(const CString& name, float value)
{
    // The list takes ownership. The order of adding becomes the order of the data offsets and of
    // the name list.
    m_constants.Add(new CALDecFloat(name, value));
}

void CInstDynBase::SetStageText(int stage, const CString& text)
{
    if (stage < 1 || stage > 3)
        throw CInvalidArgException("stage outside 1 to 3");
    // Stages count from 1 and the array from 0: stage 3 is kept in m_stageText[2].
    m_stageText[stage - 1] = text;
}

const CString& CInstDynBase::GetStageText(int stage) const
{
    if (stage < 1 || stage > 3)
        throw CInvalidArgException("stage outside 1 to 3");
    return m_stageText[stage - 1];
}

int CInstDynBase::GetConstantOffset(int index) const
{
    return ConstantAt(m_constants, index)->m_dataOffset;
}

// ---- Walks

void CInstDynBase::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    if (!FirstVisit(m_allocPass, passId))
        return;
    // Outputs and upstream as for compiled code; the constants take the
    // place of the code's variables.
    AllocateCodeOffsets(*this, nullptr, passId, offset, 16, m_outOffsets);
    // Each constant takes 16 bytes, one 4-byte float for each of four lanes. With offset at 64
    // after the call above, two constants get 64 and 80 and offset ends at 96.
    for (int i = 0; i < m_constants.GetSize(); i++)
    {
        ConstantAt(m_constants, i)->m_dataOffset = offset;
        offset += 16;
    }
}

// Names and addresses must grow in step, as entry i of one belongs to entry i of the other.
void CInstDynBase::BuildNameList(CStringArray* pNames, std::vector<int32_t>* pAddresses)
{
    for (int i = 0; i < m_constants.GetSize(); i++)
    {
        const CALDecFloat* pConstant = ConstantAt(m_constants, i);
        pNames->Add(pConstant->m_name);
        pAddresses->push_back(pConstant->m_dataOffset);
    }
    for (int i = 0; i < GetOutputCount(); i++)
    {
        pNames->Add(ConnectorOperand("out", i));
        // An output without an allocated offset still gets an entry, with address 0, to keep the
        // two lists aligned.
        pAddresses->push_back(i < static_cast<int>(m_outOffsets.size()) ? m_outOffsets[size_t(i)] : 0);
    }
    for (int i = 0; i < GetInputCount(); i++)
    {
        pNames->Add(ConnectorOperand("in", i));
        pAddresses->push_back(GetInputAt(short(i))->R2L_GetOffset());
    }
}

void CInstDynBase::R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                               int /*outIndex*/)
{
    // Stage 0 (initialisation) has no text in this base: the engine asks
    // every component for it, so it is not an error.
    if (section < 0 || section > 3)
    {
        ShowMessage("CInstMonoTest::R2L_Compile> stage error");
        return;
    }
    // Comes after the range check because section selects one of the four entries of m_stagePass.
    if (!FirstStageVisit(m_stagePass, passId, section))
        return;
    // Runs before the component's own text because it takes writePos by reference; the text below
    // starts wherever this leaves it.
    CompileCodeStage(*this, nullptr, passId, dataBase, section, pCode, writePos);
    if (section == 0)
        return;
    const CString& text = m_stageText[section - 1];
    if (text.IsEmpty() && section != 1)
        return;
    CStringArray names;
    std::vector<int32_t> addresses;
    BuildNameList(&names, &addresses);
    // The engine's buffer ends where its compile says; outside an engine
    // compile the caller has sized it by this component's measured size.
    const CStreamProgram* pProgram = CStreamProgram::GetCompiling();
    const int32_t size = AssembleCodeSize(text);
    // Capacity is an end position in the buffer, not a remaining length: writePos 100 and a text
    // of 40 bytes give 140. A negative size counts as 0.
    const int32_t capacity = pProgram ? pProgram->GetCompileCapacity() : writePos + (size > 0 ? size : 0);
    int32_t position = writePos;
    CString error;
    // writePos moves only on success, so bytes left by a failed assembly are not counted as code.
    if (AssembleCode(text, &names, &addresses, pCode, capacity, &position, &error))
        writePos = position;
}

int CInstDynBase::R2L_GetCodeSize(uint32_t passId, int section, int /*outIndex*/)
{
    // Measuring has its own marks, apart from m_stagePass, so it does not use up the compile's
    // visit. A repeated visit answers 0, which keeps a component with several readers from being
    // counted twice.
    if (!FirstStageVisit(m_sizePass, passId, section))
        return 0;
    int size = CodeStageSize(*this, nullptr, passId, section);
    if (section >= 1)
    {
        const int32_t own = AssembleCodeSize(m_stageText[section - 1]);
        if (own > 0)
            size += own;
    }
    return size;
}

void* CInstDynBase::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int /*outIndex*/)
{
    if (!FirstLaneVisit(m_initSoundPass, m_initSoundLane, passId, lane))
        return nullptr;
    uint8_t* pData = InitCodeLane(*this, nullptr, passId, pVoices, lane);
    if (!pData)
        return nullptr;
    for (int i = 0; i < m_constants.GetSize(); i++)
    {
        const CALDecFloat* pConstant = ConstantAt(m_constants, i);
        // An offset of -1 means no offset pass has run yet, so nothing is written. Otherwise lane
        // 2 of a constant at 64 lands at 64 + 4 * 2 = 72.
        if (pConstant->m_dataOffset >= 0)
            std::memcpy(pData + pConstant->m_dataOffset + 4 * lane, &pConstant->m_value, sizeof(float));
    }
    for (int offset : m_outOffsets)
        std::memset(pData + offset + 4 * lane, 0, sizeof(float));
    return nullptr;
}

void CInstDynBase::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int /*outIndex*/)
{
    if (!FirstVisit(m_initDataPass, passId))
        return;
    // Only the inputs are asked; this component adds nothing of its own to the context.
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->R2L_InitData(passId, pContext);
}

int CInstDynBase::R2L_GetOffset(int outIndex)
{
    // The bound comes from the last offset pass, so before the first one even index 0 throws.
    if (outIndex < 0 || outIndex >= static_cast<int>(m_outOffsets.size()))
        throw CInvalidArgException("output index outside the allocated outputs");
    return m_outOffsets[size_t(outIndex)];
}

void CInstDynBase::L2R_SetStreamOffset(int passId, int b, int /*inIndex*/)
{
    if (uint32_t(passId) == m_offsetPass)
        return;
    // Stored before the links are followed, so a loop of links that leads back here ends.
    // L2R_SetStreamOffset2 keeps a separate mark and can run with the same id.
    m_offsetPass = uint32_t(passId);
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        for (int k = 0; k < pOutput->GetLinkCount(); k++)
            pOutput->GetLink(k)->L2R_SetStreamOffset(passId, b);
    }
}

void CInstDynBase::L2R_SetStreamOffset2(int passId, int b, int c, int /*inIndex*/)
{
    if (uint32_t(passId) == m_offset2Pass)
        return;
    m_offset2Pass = uint32_t(passId);
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        for (int k = 0; k < pOutput->GetLinkCount(); k++)
            pOutput->GetLink(k)->L2R_SetStreamOffset2(passId, b, c);
    }
}

void CInstDynBase::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int /*inIndex*/)
{
    // Both collecting walks share m_listPass, so a component reached in one direction is not
    // walked again in the other during the same pass. HasStreamId reads this mark too.
    if (passId == m_listPass)
        return;
    m_listPass = passId;
    for (int i = 0; i < GetOutputCount(); i++)
        GetOutputAt(short(i))->L2R_GetCompileInsts(passId, pList);
}

void CInstDynBase::R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int /*outIndex*/)
{
    if (passId == m_listPass)
        return;
    m_listPass = passId;
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->CollectCompileInsts(passId, pList);
}
