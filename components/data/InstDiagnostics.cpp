// Log Data, Debug, Debug String, Crash, Trigger Thread, Sleep, Clock Cycles.
#include "components/data/InstDiagnostics.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/mem/LowMemory.h"

#include <chrono>
#include <thread>

// ---- CInstLog ----

void CInstLog::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    // Passes the trigger on with a fresh id, whichever input it came in by.
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstDebug ----

void CInstDebug::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == 0)
    {
        // Emptied before the triggers go out, so a pull made during them already gets the empty
        // text.
        m_text.Empty();
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
        GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
    }
    else if (inIndex == 1)
    {
        m_type = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
        // Other values keep the previous name, yet output 1 still fires.
        if (m_type == 0)
            m_typeName = "None";
        else if (m_type == 1)
            m_typeName = "Compile";
        GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
    }
}

CString CInstDebug::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    return outIndex == 1 ? m_typeName : m_text;
}

// ---- CInstDebugString ----

void CInstDebugString::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    // A trigger at input 0 alone changes nothing; its text is taken over only when input 1 is
    // triggered.
    if (inIndex != 1)
        return;
    m_text = GetInputConnector(0)->R2L_GetString(NewTriggerId());
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstCrash ----

void CInstCrash::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    static const char* const kNames[] =
    {
        "Illegal Write",
        "Illegal Read",
        "Illegal read in C run time",
        "Illegal code read - jump to address zero",
        "Divide by zero",
        "Access violation",
    };
    if (inIndex != 0)
        return;     // the Crash trigger provokes nothing
    m_type = GetInputConnector(0)->R2L_GetInt(NewTriggerId());
    // Types count from 1 and the table from 0, so type 2 gives "Illegal Read". A number outside 1
    // to 6 keeps the previous name, and output 0 still fires.
    if (m_type >= 1 && m_type <= 6)
        m_typeName = kNames[m_type - 1];
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstTriggerThread ----

// Shared by the component and its workers: the component clears the owner
// under the global audio lock when it goes, and a worker sends only while
// it holds that lock and the owner is still there.
struct CInstTriggerThread::CLifeline
{
    CInstTriggerThread* pOwner = nullptr;
};

CInstTriggerThread::CInstTriggerThread(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_pLifeline(std::make_shared<CLifeline>())
{
    m_pLifeline->pOwner = this;
}

CInstTriggerThread::~CInstTriggerThread()
{
    // Waits for a worker that is in the middle of sending. Workers that get the lock later find a
    // null owner and send nothing; their shared pointer keeps the lifeline itself alive.
    CGlobalAudioLock lock;
    m_pLifeline->pOwner = nullptr;
}

void CInstTriggerThread::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    // The thread captures this copy and not the component, which may be gone by the time the
    // thread runs. Nothing joins the detached thread.
    std::shared_ptr<CLifeline> pLifeline = m_pLifeline;
    std::thread([pLifeline]()
    {
        CGlobalAudioLock lock;
        // The owner is read only after the lock is taken, and the lock stays held until everything
        // downstream has handled the trigger.
        if (CInstTriggerThread* pOwner = pLifeline->pOwner)
            pOwner->GetOutputAt(0)->L2R_TriggerId(pOwner->NewTriggerId());
    }).detach();
}

CString CInstTriggerThread::GetDescription()
{
    return "Creates a new thread and sends a trigger out from the new thread.\n"
           "WARNING: This component is not stable and should be avoided unless you have a specific use for "
           "it that you have tried and are happy with";
}

// ---- CInstSleep ----

void CInstSleep::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 0)
        return;
    // The wait blocks the calling thread, and the trigger leaves afterwards with its original id.
    // Zero or a negative time passes it on at once.
    const int ms = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// ---- CInstClockCycles ----

void CInstClockCycles::WriteStamp(uint8_t* pCode, int& writePos, uint32_t address)
{
    // Emits 14 bytes of 32-bit x86 code that store the time stamp counter at the address.
    // kStampSize has to equal that length, because both the write position and the reported code
    // size use it. ebx is saved and restored, while eax and edx are overwritten.
    uint8_t* p = pCode + writePos;
    *p++ = 0x53;                    // push ebx
    *p++ = 0x0F;                    // rdtsc
    *p++ = 0x31;
    *p++ = 0xBB;                    // mov ebx, address
    // The operand is stored low byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; i++)
        *p++ = static_cast<uint8_t>(address >> (8 * i));
    *p++ = 0x89;                    // mov [ebx], eax
    *p++ = 0x03;
    *p++ = 0x89;                    // mov [ebx+4], edx
    *p++ = 0x53;
    *p++ = 0x04;
    *p++ = 0x5B;                    // pop ebx
    writePos += kStampSize;
}

void CInstClockCycles::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos,
                                   int /*outIndex*/)
{
    // Each section is emitted once per pass id, even when several links ask for it.
    if (section < 0 || section > 3 || m_lastPass[section] == passId)
        return;
    m_lastPass[section] = passId;
    // The inputs' code lies between the two stamps, so the order of these writes defines what is
    // measured. The generated code holds the bare 32-bit addresses of this object's fields, so it
    // must not run once the object is gone.
    if (section == 1)
        WriteStamp(pCode, writePos, LowAddress32(const_cast<uint64_t*>(&m_startCount)));
    for (int i = 0; i < GetInputCount(); i++)
        GetInputConnector(i)->R2L_Compile(passId, value, section, pCode, writePos);
    if (section == 1)
        WriteStamp(pCode, writePos, LowAddress32(const_cast<uint64_t*>(&m_endCount)));
}

int CInstClockCycles::R2L_GetCodeSize(uint32_t passId, int section, int /*outIndex*/)
{
    // Has to mirror R2L_Compile: a repeated request counts 0 because it writes nothing. The pass
    // ids are kept apart from those of the compile step, so measuring a section does not stop it
    // from being emitted.
    if (section < 0 || section > 3 || m_lastMeasurePass[section] == passId)
        return 0;
    m_lastMeasurePass[section] = passId;
    // Two stamps of 14 bytes add 28 in section 1.
    int size = section == 1 ? 2 * kStampSize : 0;
    for (int i = 0; i < GetInputCount(); i++)
        size += GetInputConnector(i)->R2L_GetCodeSize(passId, section);
    return size;
}

void CInstClockCycles::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    GetInputConnector(0)->R2L_AllocateOffsets(passId, offset);
}

void CInstClockCycles::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int /*outIndex*/)
{
    GetInputConnector(0)->R2L_InitData(passId, pContext);
}

void* CInstClockCycles::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int /*outIndex*/)
{
    GetInputConnector(0)->R2L_InitSound(passId, pProcess, value);
    return nullptr;
}

int CInstClockCycles::R2L_GetOffset(int /*outIndex*/)
{
    // The stream passes through unchanged: readers of this component use the offset of input 0
    // directly, and no storage is claimed here.
    return GetInputConnector(0)->R2L_GetOffset();
}

void CInstClockCycles::R2L_MarkStream(uint32_t passId, int value, int /*outIndex*/)
{
    GetInputConnector(0)->R2L_MarkStream(passId, value);
}

void CInstClockCycles::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int /*inIndex*/)
{
    // Only output 0 carries the stream; outputs 1 and 2 send measurement triggers.
    GetOutputAt(0)->L2R_GetCompileInsts(passId, pList);
}

int CInstClockCycles::R2L_GetInt(uint32_t /*triggerId*/, int /*outIndex*/)
{
    int32_t sum = 0;
    for (int32_t entry : m_history)
        sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(entry));
    // The divisor is fixed, so slots no measurement has filled yet weigh in as well.
    return sum / kHistory;
}

void CInstClockCycles::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 1 || GetSynth() == nullptr)
        return;
    {
        // The inner block releases the lock before the triggers go out.
        CGlobalAudioLock lock;
        // Only the low halves are subtracted, and unsigned arithmetic copes with a wrap between
        // them: start 0xFFFFFFF0 and end 0x00000010 give 32. A span of 2^31 cycles or more would
        // come out negative.
        m_lastMeasurement = static_cast<int32_t>(static_cast<uint32_t>(m_endCount) -
                                                 static_cast<uint32_t>(m_startCount));
    }
    // The history is a ring in which the newest value replaces the oldest. It is updated before
    // the outputs fire, so a pull in response gets an average with this measurement in it.
    m_history[m_historyIndex] = m_lastMeasurement;
    m_historyIndex = (m_historyIndex + 1) % kHistory;
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
}

CString CInstClockCycles::GetDescription()
{
    return "Counts the number of clock cycles taken by a poly section of the schematic per voice";
}

namespace
{
// The number beside each row is only a comment; registration uses the class name and the creating
// function.
const CInstClassRow s_classes[] =
{
    { "CInstLog", &CreateInst<CInstLog> },                         // 52
    { "CInstDebug", &CreateInst<CInstDebug> },                     // 260
    { "CInstDebugString", &CreateInst<CInstDebugString> },         // 279
    { "CInstCrash", &CreateInst<CInstCrash> },                     // 204
    { "CInstTriggerThread", &CreateInst<CInstTriggerThread> },     // 262
    { "CInstSleep", &CreateInst<CInstSleep> },                     // 261
    { "CInstClockCycles", &CreateInst<CInstClockCycles> },         // 284
};
}

void RegisterDiagnosticKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
