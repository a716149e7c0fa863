// Diagnostic and thread components: Log Data (52), Debug (260), Debug
// String (279), Crash (204), Trigger Thread (262), Sleep (261) and Clock
// Cycles (284), which brackets the stream code upstream of it with reads of
// the processor's time-stamp counter. None saves data.
#pragma once
#include "core/Inst.h"

#include <memory>

class CInstFactory;

// ---- CInstLog ----
// Any trigger sends a fresh one on output 0; the String output is empty.
class CInstLog : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Log Data"; }
};

// ---- CInstDebug ----
// Input 0 clears the text; input 1 sets the type (0 "None", 1 "Compile").
class CInstDebug : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    CString GetDisplayName() override { return "Debug"; }
    CString GetDescription() override { return "For internal debugging use."; }

private:
    int32_t m_type = 0;
    CString m_typeName = "None";
    CString m_text;
};

// ---- CInstDebugString ----
// A trigger on input 1 stores input 0's text and fires output 0.
class CInstDebugString : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_text; }
    CString GetDisplayName() override { return "Debug String"; }
    CString GetDescription() override { return "Used to look at a component's debug information."; }

private:
    CString m_text;
};

// ---- CInstCrash ----
// Input 0 names a kind of fault; the Crash trigger (input 1) is ignored: a
// run-time never faults on purpose.
class CInstCrash : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_typeName; }
    CString GetDisplayName() override { return "Crash"; }

private:
    int32_t m_type = 0;
    CString m_typeName;
};

// ---- CInstTriggerThread ----
// Every trigger starts a worker thread that sends a fresh trigger on output
// 0 and ends; the caller returns at once. The worker sends under the global
// audio lock, so it never runs beside the main thread's event work, and a
// worker whose component was destroyed meanwhile sends nothing.
class CInstTriggerThread : public CInst
{
public:
    CInstTriggerThread(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstTriggerThread() override;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return false; }
    CString GetDisplayName() override { return "Trigger Thread"; }
    CString GetDescription() override;

    struct CLifeline;

private:
    std::shared_ptr<CLifeline> m_pLifeline;
};

// ---- CInstSleep ----
// A trigger on input 0 holds the calling thread for input 1's milliseconds
// (a negative time holds it not at all), then passes on the same id.
class CInstSleep : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return false; }
    CString GetDisplayName() override { return "Sleep"; }
    CString GetDescription() override { return "Sleeps for a specified time in ms"; }
};

// ---- CInstClockCycles ----
// A Poly pass-through: in stage 1 it writes a time-stamp read into the start
// count before the upstream code and one into the end count after it. Update
// takes the difference (under the global audio lock) into a 40-entry
// history; the Int output is the history's average.
class CInstClockCycles : public CInst
{
public:
    using CInst::CInst;

    // The 14 bytes that store the time-stamp counter at `address`.
    static constexpr int kStampSize = 14;
    static void WriteStamp(uint8_t* pCode, int& writePos, uint32_t address);

    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    int  R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    int  R2L_GetOffset(int outIndex) override;
    void R2L_MarkStream(uint32_t passId, int value, int outIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    int  R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Clock Cycles"; }
    CString GetDescription() override;

    int GetLastMeasurement() const { return m_lastMeasurement; }
    // What the stream code stores, for tests that set the counts directly.
    void StoreCounts(uint64_t start, uint64_t end)
    {
        m_startCount = start;
        m_endCount = end;
    }

private:
    static constexpr int kHistory = 40;

    uint32_t m_lastPass[4] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    uint32_t m_lastMeasurePass[4] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    // Written by the stream code on the audio thread.
    volatile uint64_t m_startCount = 0;
    volatile uint64_t m_endCount = 0;
    int32_t m_lastMeasurement = 0;
    int32_t m_historyIndex = 0;
    int32_t m_history[kHistory] = {};
};

void RegisterDiagnosticKinds(CInstFactory& factory);
