// A test harness for stream code: an engine whose root module holds small
// graphs of stream components (assembly-text components, sinks the engine
// compiles as its Mono Out roots, a stand-in audio output), the engine's
// compile, runs of N samples from a chosen sample counter, and reads of
// output lanes. Shared by the stream tests of every folder; no GoogleTest.
#pragma once
#include "audio/StreamProgram.h"
#include "audio/Synth.h"
#include "audio/SynthInterfaces.h"
#include "codegen/InstDynBase2.h"
#include "core/Inst.h"
#include "platform/ui/MessageRecorder.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class CLink;
class CSymbol;

using CLanes = std::array<float, 4>;
using CIntLanes = std::array<int32_t, 4>;

// A stream component whose behaviour is the assembly text it is given. It
// counts the sections it wrote, so tests can see a walk reach it once.
class CTestCodeInst : public CInstDynBase2
{
public:
    CTestCodeInst(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstDynBase2(pSynth, pParent, pSymbol, x, y) {}

    // Per-instance code (RebuildCode); false when the text does not build.
    bool SetText(const CString& text);
    // Code shared by a class through *ppShared (GetCode).
    bool SetSharedText(const CString& text, CCode** ppShared);

    void R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                     int outIndex) override;
    // Its compile counts: walked through R2L_Compile, not from a plan.
    bool HasPlainCodeStages() const override { return false; }

    int m_sectionsWritten[4] = {};
};

// The engine's Mono Out stand-in: one Mono input, registered with the
// engine while it lives.
class CTestStreamSink : public CInst
{
public:
    CTestStreamSink(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CTestStreamSink() override;
    // A registered Mono Out runs: poly sections feeding it are collected.
    bool L2R_AmIRunning(uint32_t /*triggerId*/, int /*inIndex*/) override { return true; }
};

// An audio output component as the engine's block processing sees it
// (ASIO Out or DirectSound Out): its own program over its Mono inputs, a
// channel buffer per input filled with lane 0 of the input's block, and a
// record of every frame it ran with the sample counter it ran it with.
class CTestAudioOut : public CInst, public CAudioOutputInst
{
public:
    static constexpr int kMaxFrames = 8192;

    CTestAudioOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    int m_selectedDevice = 0;
    struct CFrameRun
    {
        int frame;
        uint32_t counter;
    };
    // Every frame run, in order; and the ranges of the RunSamples calls.
    std::vector<CFrameRun> m_runs;
    std::vector<std::pair<int, int>> m_restCalls;
    int m_singleRuns = 0;
    std::vector<std::vector<float>> m_channels;
    int m_buildCount = 0;
    std::atomic<int> m_copies {0};          // the driver's thread counts, the test reads

    CStreamProgram& Program() { return m_program; }

// CAudioOutputInst
    int GetSelectedDevice() override { return m_selectedDevice; }
    void ResetChoice() override { m_selectedDevice = -1; }
    void Build() override;
    bool IsBuilt() override { return m_program.IsBuilt(); }
    CSoundProcess* GetSoundProcess() override { return m_program.GetSoundProcess(); }
    uint32_t GetSampleCounter() override { return m_program.GetSampleCounter(); }
    void RunOneSample(int frame, int channelCount) override;
    void RunSamples(int first, int end, int channelCount) override;
    void CopyToDriver(float* const* pBuffers, int channelCount, int frames) override;
    void ConvertToInt16(int valueCount, int16_t* pBuffer) override;

private:
    CStreamRootList Roots();
    void RunFrame(int frame, int channelCount);

    CStreamProgram m_program;
};

class CStreamHarness
{
public:
    CStreamHarness();
    ~CStreamHarness();
    CStreamHarness(const CStreamHarness&) = delete;
    CStreamHarness& operator=(const CStreamHarness&) = delete;

    CSynth& Synth() { return *m_pSynth; }
    CInstCustom* Module();
    CMessageRecorder& Messages() { return m_messages; }
    CStreamProgram& Program() { return m_pSynth->GetProgram(); }

    // A kind with these connector types; default: Mono everywhere.
    CSymbol* MakeKind(std::initializer_list<int> inputs, std::initializer_list<int> outputs, int id = 900);
    CSymbol* MakeMonoKind(int inputs, int outputs, int id = 900);

    // A component of class T of the kind, in the module.
    template <class T>
    T* Add(CSymbol* pKind, int x = 0, int y = 0)
    {
        T* p = new T(m_pSynth.get(), Module(), pKind, x, y);
        AddToModule(p);
        return p;
    }
    // An assembly-text component with Mono connectors, built per instance
    // (or through *ppShared when given). Null when the text does not build.
    CTestCodeInst* AddCode(const CString& text, int inputs, int outputs, CCode** ppShared = nullptr);
    // A sink with one Mono input; the engine compiles it as a Mono Out root.
    CTestStreamSink* AddSink();
    CTestAudioOut* AddAudioOut(int channels);
    CLink* Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex);

    // The engine's full compile; true when its program was built.
    bool Compile(bool clearVoices = true);
    // count samples of the engine's program, counters firstCounter on.
    void Run(int count, uint32_t firstCounter);
    // One sample at a time; after each, the lanes of the block that output
    // outIndex of pInst (a component) or input 0 of a sink feeds.
    std::vector<CLanes> RunAndRecord(CInst* pInst, int outIndex, int count, uint32_t firstCounter);
    std::vector<CLanes> RunAndRecordSink(CTestStreamSink* pSink, int count, uint32_t firstCounter);

    // The data area of the engine's program and lane reads from it.
    uint8_t* Data();
    CLanes Lanes(int offset);
    CIntLanes IntLanes(int offset);
    // The block of output outIndex of a component (R2L_GetOffset).
    CLanes OutputLanes(CInst* pInst, int outIndex);
    // The block input 0 of the sink reads.
    CLanes SinkLanes(CTestStreamSink* pSink);
    int SinkOffset(CTestStreamSink* pSink);

private:
    void AddToModule(CInst* pInst);

    CMessageRecorder m_messages;                    // first made, last gone
    std::vector<std::unique_ptr<CSymbol>> m_kinds;  // outlive the components
    std::unique_ptr<CSynth> m_pSynth;
};
