// CInstInput: the stream passes (offsets, compile, data and sound
// initialisation), their named (Bus) forms with per-member sum slots, the
// summing code, and the named compile collection.
#include "core/InstInput.h"

#include "catalogue/ConnType.h"
#include "core/Inst.h"
#include "core/InstInputRecords.h"
#include "core/Link.h"

namespace
{

bool IsCodeSection(int section)
{
    return section >= 0 && section < kCodeSectionCount;
}

// The running sum's register: one the stream texts between two parts
// mostly leave alone, so the carry pass can drop the reload.
constexpr int kSumRegister = 6;

bool s_sumSpreading = true;     // main thread
}

void SetSumSpreading(bool on)
{
    s_sumSpreading = on;
}

bool CInstInput::TakesStreamPasses() const
{
    const int type = GetType();
    return IsStreamConnType(type) || type == ConnTemplate || type == 0;
}

template <class SourceOffset>
void CInstInput::EmitSum(SourceOffset sourceOffset, int sumOffset, uint8_t* pCode, int& writePos)
{
    for (int i = 0; i < GetLinkCount(); i++)
        EmitSseOp(i == 0 ? kMovapsLoad : kAddps, sourceOffset(GetLink(i)), pCode, writePos);
    EmitSseOp(kMovapsStore, sumOffset, pCode, writePos);
}

// ---- Plain passes

void CInstInput::R2L_AllocateOffsets(uint32_t passId, int& offset)
{
    if (!TakesStreamPasses() || GetLinkCount() == 0)
        return;
    if (GetLinkCount() == 1)
    {
        GetLink(0)->R2L_AllocateOffsets(passId, offset);
        return;
    }
    if (FirstMergedAllocation(passId, offset))
        ForEachLink([&](CLink* pLink) { pLink->R2L_AllocateOffsets(passId, offset); });
}

bool CInstInput::FirstMergedAllocation(uint32_t passId, int& offset)
{
    CInputMergeRecord& record = GetMergeRecord();
    if (record.m_allocationStamp == passId)
        return false;
    record.m_allocationStamp = passId;
    record.m_sumOffset = offset;
    offset += 16;
    return true;
}

int CInstInput::R2L_GetOffset()
{
    if (!TakesStreamPasses())
        return 0;
    switch (GetLinkCount())
    {
    case 0:
        return 0;
    case 1:
        return GetLink(0)->R2L_GetOffset();
    default:
        return GetMergeRecord().m_sumOffset;
    }
}

void CInstInput::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos)
{
    if (!TakesStreamPasses() || GetLinkCount() == 0)
        return;
    GetLink(0)->R2L_Compile(passId, value, section, pCode, writePos);
    if (GetLinkCount() < 2 || !FirstMergedCompile(passId, section))
        return;
    const bool spread = section == 1 && SpreadsSum();
    int index = 0;
    ForEachLink([&](CLink* pLink)
    {
        pLink->R2L_Compile(passId, value, section, pCode, writePos);
        if (spread)
            EmitSumPart(index++, pCode, writePos);
    });
    if (section == 1 && !spread)
        EmitMergedSum(pCode, writePos);
}

bool CInstInput::FirstMergedCompile(uint32_t passId, int section)
{
    if (!IsCodeSection(section))
        return false;
    CInputMergeRecord& record = GetMergeRecord();
    if (record.m_compileStamps[section] == passId)
        return false;
    record.m_compileStamps[section] = passId;
    return true;
}

void CInstInput::EmitMergedSum(uint8_t* pCode, int& writePos)
{
    // Upstream offsets are read now, as the code is written.
    EmitSum([](CLink* pLink) { return pLink->R2L_GetOffset(); }, GetMergeRecord().m_sumOffset, pCode, writePos);
}

bool CInstInput::SpreadsSum()
{
    // Another owner may hand the slot on (a module's connector, a bus
    // member, a selector), and a reader reached while the links are
    // walked, in a loop back, would see a partial sum where it saw the
    // last sample's whole one.
    return s_sumSpreading && GetLinkCount() >= 2 && TakesStreamPasses() && m_pOwner
           && m_pOwner->HasPlainCodeStages();
}

int CInstInput::SumPartSize(int index, int size)
{
    CInputMergeRecord& record = GetMergeRecord();
    int bytes = 2 * kSseOpBytes;                // a load or an add, the store
    if (index > 0 && size != record.m_partEnd)
        bytes += kSseOpBytes;                   // the slot loaded again
    else if (index > 0)
        bytes -= kSseOpBytes;                   // the last store taken back
    record.m_partEnd = size + bytes;
    return bytes;
}

void CInstInput::EmitSumPart(int index, uint8_t* pCode, int& writePos)
{
    CInputMergeRecord& record = GetMergeRecord();
    const int slot = record.m_sumOffset;
    const int source = GetLink(index)->R2L_GetOffset();
    if (index == 0)
        EmitSseOp(kMovapsLoad, source, pCode, writePos, kSumRegister);
    else
    {
        if (writePos == record.m_partEnd)
            writePos -= kSseOpBytes;            // still in the register
        else
            EmitSseOp(kMovapsLoad, slot, pCode, writePos, kSumRegister);
        EmitSseOp(kAddps, source, pCode, writePos, kSumRegister);
    }
    EmitSseOp(kMovapsStore, slot, pCode, writePos, kSumRegister);
    record.m_partEnd = writePos;
}

void CInstInput::R2L_InitData(uint32_t passId, StreamInitContext* pContext)
{
    if (!TakesStreamPasses() || GetLinkCount() == 0)
        return;
    if (GetLinkCount() == 1)
    {
        GetLink(0)->R2L_InitData(passId, pContext);
        return;
    }
    CInputMergeRecord& record = GetMergeRecord();
    if (record.m_initStamp == passId)
        return;
    record.m_initStamp = passId;
    ForEachLink([&](CLink* pLink) { pLink->R2L_InitData(passId, pContext); });
}

void CInstInput::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value)
{
    if (!TakesStreamPasses() || GetLinkCount() == 0)
        return;
    if (GetLinkCount() == 1)
    {
        GetLink(0)->R2L_InitSound(passId, pProcess, value);
        return;
    }
    if (FirstMergedInit(passId, value))
        ForEachLink([&](CLink* pLink) { pLink->R2L_InitSound(passId, pProcess, value); });
}

bool CInstInput::FirstMergedInit(uint32_t passId, int lane)
{
    CInputMergeRecord& record = GetMergeRecord();
    if (record.m_initStamp == passId && record.m_soundArgument == lane)
        return false;
    record.m_initStamp = passId;
    record.m_soundArgument = lane;
    return true;
}

// ---- Named passes (Bus inputs: no type test)

void CInstInput::R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset)
{
    if (GetLinkCount() == 0)
        return;
    if (GetLinkCount() == 1)
    {
        GetLink(0)->R2L_BusAllocateOffsets(name, passId, offset);
        return;
    }
    CInputBusStreamRecord& record = GetBusStreamRecord();
    if (record.m_allocationStamp == passId)
        return;
    record.m_allocationStamp = passId;
    CStringArray names;
    ForEachLink([&](CLink* pLink)
    {
        pLink->R2L_BusAllocateOffsets(name, passId, offset);
        pLink->R2L_BusGetNames(passId, &names);
    });
    record.m_memberNames.clear();
    record.m_memberOffsets.clear();
    for (int i = 0; i < names.GetSize(); i++)
    {
        record.m_memberNames.push_back(names[i]);
        record.m_memberOffsets.push_back(offset);
        offset += 16;
    }
}

int CInstInput::R2L_BusGetOffset(CString name)
{
    if (GetLinkCount() == 0)
        return 0;
    if (GetLinkCount() == 1)
        return GetLink(0)->R2L_BusGetOffset(name);
    const CInputBusStreamRecord& record = GetBusStreamRecord();
    for (size_t i = 0; i < record.m_memberNames.size(); i++)
    {
        if (record.m_memberNames[i] == name)
            return record.m_memberOffsets[i];
    }
    return 0;
}

void CInstInput::R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode,
                                int& writePos)
{
    if (GetLinkCount() == 0)
        return;
    if (GetLinkCount() == 1)
    {
        GetLink(0)->R2L_BusCompile(name, passId, value, section, pCode, writePos);
        return;
    }
    if (!IsCodeSection(section))
        return;
    CInputBusStreamRecord& record = GetBusStreamRecord();
    if (record.m_compileStamps[section] == passId && record.m_compiledNames[section] == name)
        return;
    record.m_compileStamps[section] = passId;
    record.m_compiledNames[section] = name;
    ForEachLink([&](CLink* pLink) { pLink->R2L_BusCompile(name, passId, value, section, pCode, writePos); });
    if (section != 1)
        return;
    // A member without a sum slot (no named offset pass for it) has nowhere
    // to store: no code at all rather than a store into someone's block.
    bool hasSlot = false;
    for (const CString& member : record.m_memberNames)
        hasSlot = hasSlot || member == name;
    if (hasSlot)
    {
        EmitSum([&](CLink* pLink) { return pLink->R2L_BusGetOffset(name); }, R2L_BusGetOffset(name), pCode,
                writePos);
    }
}

void CInstInput::R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext)
{
    if (GetLinkCount() == 0)
        return;
    if (GetLinkCount() == 1)
    {
        GetLink(0)->R2L_BusInitData(name, passId, pContext);
        return;
    }
    CInputBusStreamRecord& record = GetBusStreamRecord();
    if (record.m_initStamp == passId && record.m_initialisedName == name)
        return;
    record.m_initStamp = passId;
    record.m_initialisedName = name;
    ForEachLink([&](CLink* pLink) { pLink->R2L_BusInitData(name, passId, pContext); });
}

void CInstInput::R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value)
{
    ForEachLink([&](CLink* pLink) { pLink->R2L_BusInitSound(name, passId, pProcess, value); });
}

void CInstInput::BusCollectCompileInsts(CString name, uint32_t passId, CObArray* pList)
{
    ForEachLink([&](CLink* pLink) { pLink->R2L_BusAllocateOffsets2(name, passId, pList); });
}
