// Poly to Mono: the section's two buffers, the glue in the main program, the
// group table, the per-lane hooks of the voice sources and the code dump.
#include "components/stream/PolyToMono.h"

#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "codegen/CodeWalk.h"
#include "codegen/CompileEntry.h"
#include "codegen/DisassemblyListing.h"
#include "codegen/ValueCarry.h"
#include "components/stream/VoicesToPoly.h"
#include "audio/StreamProgram.h"
#include "asm/AsmPass.h"
#include "asm/Var.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/PitchTables.h"
#include "platform/base/Exception.h"
#include "platform/mem/ExecMemory.h"
#include "platform/mem/GeneratedCode.h"
#include "platform/mem/LowMemory.h"
#include "platform/ui/MessageService.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint8_t kRet = 0xC3;
constexpr int kEmptyBufferSize = 16;
const char* const kSectionTooLarge =
    "The audio code in a poly section has exceeded the limit. Please report to the support team";
const char* const kInitTooLarge =
    "The stage(0) audio code in a poly section has exceeded the limit. Please report to the support team";
const char* const kTableFull = "CInstPolyToMono> more than 1000 voice groups: the further ones are not run";

// The per-sample buffer's only caller is the glue below. The buffer runs
// every group itself: the glue calls it once per sample with ebx on the
// number of groups and the main program's sample counter pushed last before
// the call (so at [esp+8] in the buffer); per group the buffer takes the
// group's base from the table into ebp, sets ecx from that slot, rebases it
// on the group's start with one subtraction from memory (a component form,
// as the prologue is the engine's own text), runs the section and adds the group's masked lanes
// into xmm8, groups from the last to the first as ebx counts down. xmm8
// holds the mix across the sections: the code runs in long mode, where no
// component's text can name xmm8 to xmm15, and a call-out's shim keeps all
// sixteen (fxsave); so the mix is never stored and reloaded per group.
CString SectionPrologue()
{
    CString text;
    text.Format("sub ecx,[ebp+%d];", CSoundProcess::kStartCounterOffset);
    return text;
}
const char* const kSectionExit = "ret;";
const char* const kInitPrologue = "push ebp;mov ebp,edi;";
const char* const kInitEpilogue = "pop ebp;ret;";

// A buffer of size bytes that returns at once.
void ResetToRet(unsigned char** ppBuffer, int* pSize)
{
    ResizeExecBuffer(ppBuffer, pSize, kEmptyBufferSize);
    (*ppBuffer)[0] = kRet;
}

// The bytes a short text of the code grammar assembles to; -1 when it
// does not assemble (the glue grammar's measure does not know its forms).
int32_t CodeTextSize(const CString& text)
{
    const CComponentTextScope componentText;
    uint8_t scratch[256];
    int32_t position = 0;
    return AssembleAtPosition(text, scratch, int32_t(sizeof scratch), &position) ? position : -1;
}

uint32_t AddressOf(const void* p)
{
    return LowAddress32(p);
}
}

bool IsVoiceSourceKind(CInst* pInst)
{
    CSymbol* pKind = pInst ? pInst->GetSymbol() : nullptr;
    return pKind && (pKind->m_kindId == 13 || pKind->m_kindId == 366);
}

// ---- Life cycle

CInstPolyToMono::CInstPolyToMono(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y),
      m_pRecord(std::make_unique<StreamInitContext>())
{
    ResetToRet(&m_pSectionCode, &m_sectionCodeSize);
    ResetToRet(&m_pInitCode, &m_initCodeSize);
    m_sectionCodeEntry = AddressOf(m_pSectionCode);
    m_pListedWith = GetSynth();
    if (m_pListedWith)
    {
        m_pListedWith->AddPolyToMono(this);
        RegisterAfterLoad();
    }
}

CInstPolyToMono::~CInstPolyToMono()
{
    {
        CGlobalAudioLock lock;
        if (m_pListedWith)
            m_pListedWith->RemovePolyToMono(this);
        for (CSoundProcess* pVoices : m_groups)
            pVoices->RemoveInst(this);
        m_groups.clear();
        m_groupsToRun = 0;
    }
    FreeExecutable(m_pSectionCode);
    FreeExecutable(m_pInitCode);
    LowFree(m_pScratch);
}

void CInstPolyToMono::ReportOnce(bool& reported, const char* text)
{
    if (reported)
        return;
    reported = true;
    ShowMessage(text);
}

// ---- Voice groups

void CInstPolyToMono::AttachVoices(CSoundProcess* pVoices)
{
    if (!pVoices || std::find(m_groups.begin(), m_groups.end(), pVoices) != m_groups.end())
        return;
    CGlobalAudioLock lock;
    m_groups.push_back(pVoices);
    RebuildGroupTable();
    pVoices->AddInst(this);
}

void CInstPolyToMono::DetachVoices(CSoundProcess* pVoices)
{
    CGlobalAudioLock lock;
    m_groups.erase(std::remove(m_groups.begin(), m_groups.end(), pVoices), m_groups.end());
    RebuildGroupTable();
}

void CInstPolyToMono::RebuildGroupTable()
{
    const int count = int(m_groups.size());
    if (count > kGroupTableSize)
        ReportOnce(m_reportedTableFull, kTableFull);
    const int tabled = std::min(count, kGroupTableSize);
    // Callers hold the global audio lock, so no glue runs meanwhile.
    m_groupsToRun = 0;
    for (int i = 0; i < tabled; i++)
        m_groupTable[i] = AddressOf(m_groups[size_t(i)]->GetDataArea());
    m_groupsToRun = m_sectionBuilt ? std::min(tabled, MaxGroupsToRun()) : 0;
}

// ---- The section

void CInstPolyToMono::vPrepare(uint32_t passId, int* pOffset)
{
    if (!pOffset)
        return;
    if (CInstInput* pInput = GetInputAt(0))
        pInput->R2L_AllocateOffsets(passId, *pOffset);
    m_sectionDataSize = *pOffset;
    // vExecute's scratch copy, made here on the main thread.
    if (m_sectionDataSize + 16 > m_scratchSize)
    {
        CGlobalAudioLock lock;
        LowFree(m_pScratch);
        m_pScratch = nullptr;
        m_scratchSize = 0;
        m_pScratch = static_cast<uint8_t*>(LowAlloc(size_t(m_sectionDataSize) + 16, 16));
        m_scratchSize = m_sectionDataSize + 16;
    }
}

bool CInstPolyToMono::HasUpstream()
{
    CInstInput* pInput = GetInputAt(0);
    return pInput && pInput->GetLinkCount() > 0 && pInput->R2L_GetOffset() >= 0;
}

uint32_t CInstPolyToMono::GroupTableAddress() const
{
    return AddressOf(m_groupTable);
}

uint32_t CInstPolyToMono::GroupsToRunAddress() const
{
    return AddressOf(&m_groupsToRun);
}

CString CInstPolyToMono::SectionGroupHead() const
{
    CString text;
    text.Format("mov ebp,dword ptr[ebx*4+%u];mov ecx,dword ptr[esp+8];", GroupTableAddress() - 4u);
    return text;
}

CString CInstPolyToMono::SectionGroupTail(int32_t jump) const
{
    CString text;
    text.Format("movaps xmm0,poly;andps xmm0,mask;addps xmm8,xmm0;dec ebx;jnz %d;", jump);
    return text;
}

CString CInstPolyToMono::SectionExit() const
{
    return kSectionExit;
}

CString CInstPolyToMono::GlueRun(uint32_t mono) const
{
    // The mix starts from +0 in xmm8 (so a group's -0 lanes add up as
    // they did in memory) and stays 0 when no group runs.
    const CString call = "call esi;";
    CString run;
    run.Format("xorps xmm8,xmm8;mov ebx,dword ptr[eax*4+%u];cmp ebx,0;jz %d;%smovaps dword ptr[%u],xmm8;",
               GroupsToRunAddress(), AssembleCodeSize(call), call.GetString(), mono);
    return run;
}

CString CInstPolyToMono::GlueLaneSum() const
{
    // The x87 sum of the four lanes, in lane order (53-bit precision, as
    // the trampoline sets it), rounded to a float once and written to all
    // four lanes. It is stored once and spread by SSE: four 4-byte stores
    // read back by the next component's 16-byte load would stall it.
    return "fld mono[0];fadd mono[1];fadd mono[2];fadd mono[3];fstp mono[0];"
           "movss xmm0,mono[0];shufps xmm0,xmm0,0;movaps mono,xmm0;";
}

bool CInstPolyToMono::BuildSectionCode(int measureId, int compileId)
{
    CInstInput* pInput = GetInputAt(0);
    static const int kSections[] = { 2, 1, 3 };
    const CString prologue = SectionPrologue();
    const CString head = SectionGroupHead();
    const CString exit = SectionExit();
    CStringArray names;
    names.Add("poly");
    names.Add("mask");
    const CGlueAddressList addresses = { pInput ? pInput->R2L_GetOffset() : 0, CSoundProcess::kLaneMaskOffset };
    // The jump is a 32-bit displacement whatever its value.
    const int32_t wrapperSizes[] = { CodeTextSize(prologue), AssembleCodeSize(exit), AssembleCodeSize(head),
                                     AssembleCodeSize(SectionGroupTail(0)) };
    int64_t bound = 0;
    for (int32_t size : wrapperSizes)
    {
        if (size < 0)
            return false;
        bound += size;
    }
    for (int section : kSections)
        bound += pInput ? pInput->R2L_GetCodeSize(uint32_t(measureId), section) : 0;
    if (bound > GetMaxCodeSize())
    {
        ReportOnce(m_reportedTooLarge, kSectionTooLarge);
        return false;
    }
    ResizeExecBuffer(&m_pSectionCode, &m_sectionCodeSize, int(bound));
    // The buffer starts with the group's head.
    const int32_t groupStart = 0;
    int32_t position = groupStart;
    if (!AssembleCode(head, nullptr, nullptr, m_pSectionCode, int32_t(bound), &position))
        return false;
    {
        const CComponentTextScope componentText;
        if (!AssembleAtPosition(prologue, m_pSectionCode, int32_t(bound), &position))
            return false;
    }
    for (int section : kSections)
    {
        if (pInput)
            pInput->R2L_Compile(uint32_t(compileId), 0, section, m_pSectionCode, position);
    }
    if (position + wrapperSizes[3] + wrapperSizes[1] > bound)
        return false;
    // Back to the group's head: the jump ends the tail.
    const int32_t jump = groupStart - (position + wrapperSizes[3]);
    if (!AssembleCode(SectionGroupTail(jump), &names, &addresses, m_pSectionCode, int32_t(bound), &position))
        return false;
    if (!AssembleCode(exit, nullptr, nullptr, m_pSectionCode, int32_t(bound), &position))
        return false;
    position = CarryStoredValues(m_pSectionCode, position);
    ResizeExecBuffer(&m_pSectionCode, &m_sectionCodeSize, position);
    return true;
}

bool CInstPolyToMono::ReplaceSectionCode(const uint8_t* pCode, int size)
{
    CGlobalAudioLock lock;
    if (!m_sectionBuilt || !pCode || size < 1 || size > GetMaxCodeSize())
        return false;
    ResizeExecBuffer(&m_pSectionCode, &m_sectionCodeSize, size);
    std::memcpy(m_pSectionCode, pCode, size_t(size));
    m_sectionCodeEntry = AddressOf(m_pSectionCode);
    return true;
}

bool CInstPolyToMono::BuildInitCode(int measureId, int compileId)
{
    CInstInput* pInput = GetInputAt(0);
    const int32_t wrapperSizes[] = { AssembleCodeSize(kInitPrologue), AssembleCodeSize(kInitEpilogue) };
    if (wrapperSizes[0] < 0 || wrapperSizes[1] < 0)
        return false;
    const int64_t bound = int64_t(wrapperSizes[0]) + wrapperSizes[1]
                          + (pInput ? pInput->R2L_GetCodeSize(uint32_t(measureId), 0) : 0);
    if (bound > GetMaxCodeSize())
    {
        ReportOnce(m_reportedInitTooLarge, kInitTooLarge);
        return false;
    }
    ResizeExecBuffer(&m_pInitCode, &m_initCodeSize, int(bound));
    int32_t position = 0;
    if (!AssembleCode(kInitPrologue, nullptr, nullptr, m_pInitCode, int32_t(bound), &position))
        return false;
    if (pInput)
        pInput->R2L_Compile(uint32_t(compileId), 0, 0, m_pInitCode, position);
    if (position + AssembleCodeSize(kInitEpilogue) > bound
        || !AssembleCode(kInitEpilogue, nullptr, nullptr, m_pInitCode, int32_t(bound), &position))
        return false;
    ResizeExecBuffer(&m_pInitCode, &m_initCodeSize, position);
    return true;
}

void CInstPolyToMono::CompilePolySection(uint32_t /*passId*/, int /*mainDataBase*/)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CGlobalAudioLock lock;
    // The glue must not call a buffer being replaced.
    m_sectionBuilt = false;
    m_groupsToRun = 0;
    // Fresh ids for measuring and writing: a component that several
    // sections share is written into each of their buffers, and the size
    // pass's marks never meet the compile's.
    const int measureSection = int(pSynth->NewTriggerId());
    const int compileSection = int(pSynth->NewTriggerId());
    bool built = BuildSectionCode(measureSection, compileSection);
    if (!built)
        ResetToRet(&m_pSectionCode, &m_sectionCodeSize);
    const int measureInit = int(pSynth->NewTriggerId());
    const int compileInit = int(pSynth->NewTriggerId());
    if (!BuildInitCode(measureInit, compileInit))
    {
        ResetToRet(&m_pInitCode, &m_initCodeSize);
        built = false;
    }
    m_sectionCodeEntry = AddressOf(m_pSectionCode);
    m_sectionBuilt = built;
    RebuildGroupTable();
    if (CInstOutput* pDump = GetOutputAt(1))
        pDump->L2R_TriggerId(pSynth->NewTriggerId());
}

void CInstPolyToMono::SendPolySection(uint32_t passId, bool first)
{
    if (!m_pRecord || !GetSynth())
        return;
    CGlobalAudioLock lock;
    if (first)
    {
        m_pRecord->Reset();
        m_pRecord->m_firstPassId = passId;
    }
    m_pRecord->m_pVoiceSource = m_pVoiceSource;
    m_pRecord->m_firstSending = first ? 1 : 0;
    if (CInstInput* pInput = GetInputAt(0))
        pInput->R2L_InitData(passId, m_pRecord.get());
}

void CInstPolyToMono::vCompile(int passId, int mainDataBase)
{
    CompilePolySection(uint32_t(passId), mainDataBase);
    SendPolySection(NewTriggerId(), true);
    SendPolySection(NewTriggerId(), false);
}

void CInstPolyToMono::RegisterPlayingLanes(uint32_t passId)
{
    CGlobalAudioLock lock;
    const std::vector<CSoundProcess*> groups = m_groups;
    for (CSoundProcess* pVoices : groups)
    {
        for (CInst* pInst : m_pRecord->m_releaseList)
        {
            for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
            {
                if (!pVoices->IsFree(lane))
                    pInst->CompileVoiceRelease(passId, pVoices, lane);
            }
        }
    }
}

// ---- Lanes and groups

void CInstPolyToMono::StampStartCounter(CSoundProcess* pVoices)
{
    const int32_t counter = int32_t(GetSynth() ? GetSynth()->GetSampleCounter() : 0);
    for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
        *pVoices->LaneCell(CSoundProcess::kStartCounterOffset, lane) = counter;
}

void CInstPolyToMono::WriteVoiceValues(CSoundProcess* pVoices, int lane)
{
    uint8_t* pData = pVoices->GetDataArea();
    const int note = std::clamp<int>(pVoices->GetNote(lane), 0, 127);
    CSynth* pSynth = GetSynth();
    const double halfRate = pSynth ? double(pSynth->GetSampleRate()) * 0.5 : 22050.0;
    const float values[] = {
        float(GetNoteFrequencyTable()[note] / halfRate),
        float(pVoices->GetNote(lane)),
        float(pVoices->GetVelocity(lane)) / 127.0f,
        pVoices->GetLaneValue(2, lane),
        pVoices->GetLaneValue(1, lane),
    };
    const int offsets[] = { m_pRecord->m_frequencyOffset, m_pRecord->m_pitchOffset, m_pRecord->m_velocityOffset,
                            m_pRecord->m_voiceTagOffset, m_pRecord->m_panOffset };
    for (size_t i = 0; i < std::size(offsets); i++)
    {
        // An offset outside the group's data area is not written (a group
        // made before the section grew).
        if (offsets[i] >= 0 && offsets[i] + 16 <= pVoices->GetDataSize())
            std::memcpy(pData + offsets[i] + 4 * lane, &values[i], sizeof(float));
    }
}

void CInstPolyToMono::PolyHook35(uint32_t passId, CSoundProcess* pVoices, int lane)
{
    if (!m_pRecord || !GetSynth() || !pVoices || lane < 0 || lane >= CSoundProcess::kLaneCount)
        return;
    CGlobalAudioLock lock;
    WriteVoiceValues(pVoices, lane);
    uint8_t* pData = pVoices->GetDataArea();
    for (CVar* pVar : m_pRecord->m_floatVariables)
    {
        if (pVar->m_address >= 0 && pVar->m_address + 16 <= pVoices->GetDataSize())
            pVar->GetValue(CodeLaneAddress(pData, pVar, lane));
    }
    for (CVar* pVar : m_pRecord->m_doubleVariables)
    {
        if (pVar->m_address >= 0 && pVar->m_address + 32 <= pVoices->GetDataSize())
            pVar->GetValue(CodeLaneAddress(pData, pVar, lane));
    }
    for (CInst* pInst : m_pRecord->m_stageList)
        pInst->CompileVoiceStage(passId, pVoices, lane);
    for (CInst* pInst : m_pRecord->m_releaseList)
        pInst->CompileVoiceRelease(passId, pVoices, lane);
}

void CInstPolyToMono::PolyHook194(uint32_t passId, CSoundProcess* pVoices, int lane)
{
    if (!m_pRecord || !GetSynth() || !pVoices || lane < 0 || lane >= CSoundProcess::kLaneCount)
        return;
    CGlobalAudioLock lock;
    WriteVoiceValues(pVoices, lane);
    for (CInst* pInst : m_pRecord->m_stageList)
        pInst->CompileVoiceStage(passId, pVoices, lane);
    StampStartCounter(pVoices);
}

void CInstPolyToMono::RunInitCode(uint8_t* pData)
{
    if (m_sectionBuilt)
        RunGeneratedCode(m_pInitCode, pData, 0);
}

void CInstPolyToMono::PolyHook37(uint32_t /*passId*/, CSoundProcess* pVoices)
{
    if (!pVoices)
        return;
    CGlobalAudioLock lock;
    // A group smaller than the section (made before it grew) would be
    // written past its end.
    if (pVoices->GetDataSize() >= m_sectionDataSize)
        RunInitCode(pVoices->GetDataArea());
    StampStartCounter(pVoices);
}

void CInstPolyToMono::vExecute(uint32_t /*passId*/, CSoundProcess* pVoices, int lane)
{
    if (!pVoices || lane < 0 || lane >= CSoundProcess::kLaneCount)
        return;
    CGlobalAudioLock lock;
    const int size = m_sectionDataSize;
    if (m_sectionBuilt && m_pScratch && size + 16 <= m_scratchSize && pVoices->GetDataSize() >= size)
    {
        uint8_t* pGroup = pVoices->GetDataArea();
        uint8_t* pCopy = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_pScratch) + 15) & ~uintptr_t(15));
        std::memcpy(pCopy, pGroup, size_t(size));
        RunInitCode(pCopy);
        // Only the joining lane's 32-bit elements: the other lanes run on.
        for (int block = 0; block < size / 16; block++)
            std::memcpy(pGroup + 16 * block + 4 * lane, pCopy + 16 * block + 4 * lane, 4);
    }
    StampStartCounter(pVoices);
    uint8_t* pData = pVoices->GetDataArea();
    for (CVar* pVar : m_pRecord->m_doubleVariables)
    {
        if (pVar->m_address >= 0 && pVar->m_address + 32 <= pVoices->GetDataSize())
            pVar->GetValue(CodeLaneAddress(pData, pVar, lane));
    }
}

void CInstPolyToMono::PassVoiceEvent(CSoundProcess* pVoices, int lane)
{
    if (!m_pRecord)
        return;
    CGlobalAudioLock lock;
    for (CInst* pInst : m_pRecord->m_stageList)
    {
        if (auto* pListener = dynamic_cast<CVoiceReleaseListener*>(pInst))
            pListener->OnVoiceRelease(pVoices, lane);
    }
}

// ---- The main program's walks

void CInstPolyToMono::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    if (passId == m_lastPass)
        return;
    m_lastPass = passId;
    m_monoOffset = offset;
    offset += 16;
}

CString CInstPolyToMono::GlueText(int mainDataBase)
{
    // ecx stays on the stack for the whole glue (and comes back for the
    // main program's code after it); the section buffer reads it there.
    // esi: the section buffer's entry, read through its absolute address
    // (eax 0 as the index, and still 0 for the run), as a rebuilt section
    // moves. ebx is kept for the code around the glue, as every component
    // keeps it; ebp is the main data base again after the run.
    CString text;
    text.Format("push ebx;push ecx;mov eax,0;mov esi,dword ptr[eax*4+%u];", AddressOf(&m_sectionCodeEntry));
    // The mix in the main data area is written at its absolute address
    // (both areas lie below 2 GB), as ebp is on a group after the section.
    const uint32_t mono = uint32_t(mainDataBase) + uint32_t(std::max(m_monoOffset, 0));
    text += GlueRun(mono);
    text.AppendFormat("mov ebp,%d;", mainDataBase);
    if (SumsLanes())
        text += GlueLaneSum();
    text += "pop ecx;pop ebx;";
    return text;
}

int CInstPolyToMono::R2L_GetCodeSize(uint32_t passId, int /*section*/, int /*outIndex*/)
{
    if (passId == m_lastSizePass)
        return 0;
    m_lastSizePass = passId;
    if (!HasUpstream())
        return 0;
    // The immediates and addresses are 32-bit whatever their value.
    return std::max(AssembleCodeSize(GlueText(0)), 0);
}

void CInstPolyToMono::R2L_Compile(uint32_t passId, int dataBase, int /*section*/, uint8_t* pCode, int& writePos,
                                  int /*outIndex*/)
{
    if (passId == m_lastCompilePass)
        return;
    m_lastCompilePass = passId;
    if (!HasUpstream())
        return;
    CStringArray names;
    names.Add("poly");
    names.Add("mono");
    names.Add("mask");
    CGlueAddressList addresses = { GetInputAt(0)->R2L_GetOffset(), m_monoOffset, CSoundProcess::kLaneMaskOffset };
    const CString text = GlueText(dataBase);
    const CStreamProgram* pProgram = CStreamProgram::GetCompiling();
    const int32_t size = AssembleCodeSize(text);
    const int32_t capacity = pProgram ? pProgram->GetCompileCapacity() : writePos + std::max(size, 0);
    int32_t position = writePos;
    if (AssembleCode(text, &names, &addresses, pCode, capacity, &position))
        writePos = position;
}

CString CInstPolyToMono::R2L_GetString(uint32_t /*triggerId*/, int /*outIndex*/, void* /*pContext*/)
{
    CString text;
    text.Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\n", m_sectionDataSize, m_initCodeSize,
                m_sectionCodeSize);
    text += "***** Init ***** \r\n";
    text += DisassembleCode(m_pInitCode, m_initCodeSize);
    text += "***** Sample Rate ***** \r\n";
    text += DisassembleCode(m_pSectionCode, m_sectionCodeSize);
    return text;
}

void CInstPolyToMono::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int /*inIndex*/)
{
    if (!pList || passId == m_lastCollectPass)
        return;
    m_lastCollectPass = passId;
    if (pList->GetSize() > 0)
    {
        auto* pFirst = dynamic_cast<CInst*>(pList->GetAt(0));
        if (IsVoiceSourceKind(pFirst))
        {
            CInstOutput* pOutput = GetOutputAt(0);
            if (!pOutput || !pOutput->L2R_AmIRunning(NewTriggerId()))
                return;
            pList->Add(this);
            m_pVoiceSource = pFirst;
            return;
        }
    }
    pList->Add(this);
}

bool CInstPolyToMono::L2R_AmIRunning(uint32_t triggerId, int /*inIndex*/)
{
    CInstOutput* pOutput = GetOutputAt(0);
    return pOutput && pOutput->L2R_AmIRunning(triggerId);
}

// ---- Life-cycle overrides

void CInstPolyToMono::AfterDuplicate()
{
    if (GetSynth())
        L2R_LinkChanged(NewTriggerId(), 0);
}

void CInstPolyToMono::Disable()
{
    CInst::Disable();
    StopRunning();
}

void CInstPolyToMono::Enable()
{
    CInst::Enable();
    StartRunning();
}

void CInstPolyToMono::StopRunning()
{
    CInst::StopRunning();
    if (m_pListedWith)
        m_pListedWith->RemovePolyToMono(this);
}

void CInstPolyToMono::StartRunning()
{
    if (m_pListedWith)
        m_pListedWith->AddPolyToMono(this);
}

void CInstPolyToMono::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_linkPass)
        return;
    m_linkPass = passId;
    if (CInstInput* pInput = GetInputAt(0))
        pInput->R2L_SetInOutType(NewTriggerId(), ConnPoly);
}

int CInstPolyToMono::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || pSynth->GetSuspendCount() > 0)
        return 0;
    if (passId != m_relinkPass)
    {
        m_relinkPass = passId;
        if (auto* pSource = dynamic_cast<CInstPolyVoiceSource*>(m_pVoiceSource))
        {
            CSoundProcess* pActive = pSynth->GetActiveSoundProcess();
            pSource->RebuildPolySection(passId, pActive ? int(AddressOf(pActive->GetDataArea())) : 0);
        }
    }
    if (CInstOutput* pDump = GetOutputAt(1))
        pDump->L2R_TriggerId(NewTriggerId());
    return 0;
}

// ---- Class table. Type ids are stored in schematic files: the factory's
// id table says which id makes which class; never renumber or reuse one.
#include "core/InstFactory.h"

static const CInstClassRow s_polySectionClasses[] =
{
    { "CInstPolyToMono", &CreateInst<CInstPolyToMono> },                            // 8
    { "CInstFirstChannelPolyToMono", &CreateInst<CInstFirstChannelPolyToMono> },    // 540
};

void RegisterPolySectionKinds(CInstFactory& factory)
{
    factory.AddClasses(s_polySectionClasses);
}
