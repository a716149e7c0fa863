// CStreamProgram: one compiled stream program: the voice group whose data
// area it works in, its per-sample and initialisation code in executable
// buffers, its built flag and sample counter, and the compile procedure that
// fills them by walking the stream graph from a list of roots. The engine
// and the audio output components each own one; when to build is theirs.
#pragma once
#include "asm/Assembler.h"
#include "platform/base/Collections.h"
#include "platform/mem/GeneratedCode.h"
#include "platform/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCodeWalkPlan;
class CInst;
class CInstInput;
class CSoundProcess;
class CSynth;

// One root of the compile walks: either an input connector (an output
// component's input, walked upstream through its links) or a component
// called directly, with no calling connector (a stream tap).
struct CStreamRoot
{
    CInstInput* pInput = nullptr;
    CInst* pInst = nullptr;
};
using CStreamRootList = std::vector<CStreamRoot>;

// Built and changed on the main thread under the global audio lock; run on
// the audio thread under the same lock. The buffers and the data area lie
// below 2 GB, as the code addresses them with 32-bit values.
class CStreamProgram
{
public:
    // The running counter is brought back by this much when it passes it.
    static constexpr uint32_t kCounterWrap = 1000000000u;

    enum EBuildResult
    {
        buildOk,
        buildMainTooLarge,      // the per-sample program would not fit
        buildInitTooLarge,      // the initialisation program would not fit
        buildNoVoices,          // no voice group to compile for
        buildFailed,            // the glue assembler refused the wrapper
    };

    // A voice group of the default size and two 16-byte buffers, each
    // holding a lone "ret". pSynth may be null (no engine: the voice group
    // then belongs to none).
    explicit CStreamProgram(CSynth* pSynth);
    // Destroys the voice group (it tells its components) and the buffers.
    ~CStreamProgram();
    CStreamProgram(const CStreamProgram&) = delete;
    CStreamProgram& operator=(const CStreamProgram&) = delete;

// ---- The compile procedure (main thread, caller holds the global audio lock)
    // Offsets from the first free offset of a data area: every root in
    // order. Answers the final offset, the data size a voice group needs.
    // The walk it records is kept for the next AssembleCode and InitSound
    // of the same pass and roots (the graph does not change in between).
    int AllocateOffsets(uint32_t passId, const CStreamRootList& roots);
    // Destroys the present voice group (with no caller), creates one of
    // dataSize bytes with lane 0 of its lane mask set, and restarts the
    // sample counter.
    void ReplaceSoundProcess(int dataSize);
    // Measures both programs first (the components' and inputs' code sizes,
    // summing code included, under a fresh pass id from the engine, so the
    // components' stage stamps do not meet passId) and builds them only when
    // both fit workingSize bytes: per-sample program (prologue, sections 2,
    // 1 and 3 of every root in order, epilogue) and initialisation program
    // (section 0 likewise). Both buffers then shrink to their code. On any
    // failure nothing is written past a buffer, the built flag stays clear
    // and both buffers begin with "ret", so a call returns at once.
    EBuildResult AssembleCode(uint32_t passId, const CStreamRootList& roots, int workingSize);
    // The variables' initial values, lanes 0 to 3 in turn per root.
    void InitSound(uint32_t passId, const CStreamRootList& roots);
    // Runs the initialisation program once (ECX 0) when the program is built.
    void RunInitCode();
    // Forgets the build: both buffers return at once, the flag is clear.
    void ClearBuilt();

// ---- Running (audio thread, under the global audio lock)
    bool IsBuilt() const { return m_built; }
    // The per-sample program once, then the counter advances.
    void RunOneSample();
    // count samples in one entry of the trampoline.
    void RunSamples(int count);
    // count samples as one span: after sample k every tap's source value is
    // copied to its dest + 4 * k (at most kMaxSpanTaps taps). A program
    // without per-sample code is not entered: its values cannot change
    // within the span, so the copies are made directly.
    static constexpr int kMaxSpanTaps = 64;
    void RunSpan(int count, const GeneratedTap* pTaps, int tapCount);
    // RunSpan(count, nullptr, 0) of a program without per-sample code (the
    // caller has seen IsMainEmpty): only the counter moves.
    void RunEmptySpan(int count)
    {
        if (m_built && m_pSoundProcess && count > 0)
            AdvanceCounter(uint32_t(count));
    }
    // The per-sample program holds no code of the components.
    bool IsMainEmpty() const { return m_mainEmpty; }
    // The built per-sample program cannot touch the x87 state, so its spans
    // run without the per-sample test of it (codegen's CodeLeavesX87Alone).
    bool RunsSpansX87Free() const { return m_mainX87Free; }
    uint32_t GetSampleCounter() const { return m_sampleCounter; }
    void SetSampleCounter(uint32_t counter) { m_sampleCounter = counter; }

// ---- State
    CSoundProcess* GetSoundProcess() const { return m_pSoundProcess; }
    // Null when there is no voice group.
    uint8_t* GetDataArea() const;
    int GetDataSize() const { return m_dataSize; }
    const uint8_t* GetMainCode() const { return m_main.pData; }
    int GetMainSize() const { return m_main.size; }
    const uint8_t* GetInitCode() const { return m_init.pData; }
    int GetInitSize() const { return m_init.size; }
    // The upper bounds the last AssembleCode measured.
    int GetMeasuredMainSize() const { return m_measuredMain; }
    int GetMeasuredInitSize() const { return m_measuredInit; }

// ---- The compile under way (for components that assemble glue text)
    // The program whose buffer is being written, null outside AssembleCode.
    static CStreamProgram* GetCompiling();
    // Bytes the buffer being written can take; 0 outside AssembleCode.
    int GetCompileCapacity() const { return m_compileCapacity; }
    // The name list and address vector of the buffer being written.
    CStringArray& GetGlueNames() { return m_glueNames; }
    CGlueAddressList& GetGlueAddresses() { return m_glueAddresses; }

private:
    struct CExecBuffer
    {
        uint8_t* pData = nullptr;
        int size = 0;
        int capacity = 0;   // the block's bytes: a shrunk program keeps its block

        // The old code is kept up to the smaller size; a new block is
        // zero-filled beyond it.
        void Resize(int newSize);
        void Free();
    };

    // As the runs count: up to kCounterWrap itself, then 1.
    void AdvanceCounter(uint32_t count)
    {
        if (m_sampleCounter <= kCounterWrap && count <= kCounterWrap - m_sampleCounter)
            m_sampleCounter += count;       // no wrap inside: every block but one in hours
        else
            AdvanceCounterWrapping(count);
    }
    void AdvanceCounterWrapping(uint32_t count);
    void CompileSection(uint32_t passId, const CCodeWalkPlan& plan, int section, uint8_t* pCode, int& position);
    bool AssembleProgram(uint32_t passId, const CCodeWalkPlan& plan, const int* sections, int sectionCount,
                         CExecBuffer& buffer, int capacity);

    CSynth* m_pSynth;
    CSoundProcess* m_pSoundProcess = nullptr;   // owned
    CExecBuffer m_main;
    CExecBuffer m_init;
    bool m_built = false;
    bool m_mainEmpty = false;
    bool m_mainX87Free = false;         // spans skip the x87 test (CodeLeavesX87Alone)
    bool m_lastBodyEmpty = false;       // of the last AssembleProgram
    uint32_t m_sampleCounter = 0;
    int m_dataSize = 0;
    int m_measuredMain = 0;
    int m_measuredInit = 0;
    int m_compileCapacity = 0;
    CStringArray m_glueNames;
    CGlueAddressList m_glueAddresses;
    // The walk AllocateOffsets recorded, for AssembleCode and InitSound of
    // the same pass and roots; used once by each.
    std::unique_ptr<CCodeWalkPlan> m_pPlan;
    bool m_planKept = false;
    bool m_lanesKept = false;
    uint32_t m_planPass = 0;
    CStreamRootList m_planRoots;
};
