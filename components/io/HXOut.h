// CInstHXOut, "Audio Output" (type id 487): hands a left and a right stream
// to a plug-in host. It builds its own stream program over its two Mono
// inputs and the engine's stream taps, owns the voice group that program
// works in, and points a source pointer at each input's block. The host
// side (outside this program) runs the per-sample program once per sample
// and reads the two samples at the source pointers.
#pragma once
#include "audio/StreamProgram.h"
#include "audio/SynthInterfaces.h"
#include "components/io/AudioOutputBase.h"
#include "core/Inst.h"

#include <cstdint>

// Main thread: construction, build, relink, registration, the report. The
// host side runs the program under the global audio lock; the engine's own
// block stepping never runs it (RunOneSample and RunSamples do nothing).
class CInstHXOut : public CInst, public CAudioOutputInst
{
public:
    CInstHXOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstHXOut() override;

// ---- What the host side uses
    // The program, its voice group and its sample counter (the host's to
    // advance: it runs the per-sample program with this counter in ECX).
    CStreamProgram& GetProgram() { return m_program; }
    // The left (0) or right (1) sample of the last program run; null before
    // a build or for another index.
    const float* GetSourcePointer(int channel) const;
    int GetDataSize() const { return m_program.GetDataSize(); }

// ---- CAudioOutputInst
    int GetSelectedDevice() override { return -1; }
    // Full build: new data layout, new voice group (counter kept), both
    // programs measured first and built only when they fit.
    void Build() override;
    bool IsBuilt() override { return m_program.IsBuilt(); }
    CSoundProcess* GetSoundProcess() override { return m_program.GetSoundProcess(); }
    uint32_t GetSampleCounter() override { return m_program.GetSampleCounter(); }
    void RunOneSample(int /*frame*/, int /*channelCount*/) override {}
    void RunSamples(int /*first*/, int /*end*/, int /*channelCount*/) override {}

// ---- Overrides of CInst
    CString GetDisplayName() override { return "Audio Output"; }
    CString GetDescription() override { return "Sends processed or generated audio back to Mireval Studio"; }
    // Code-only rebuild over the present layout, once per pass id; nothing
    // while the engine rebuilds.
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    // "Data Size=", the input offsets and both programs' disassembly.
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void AfterDuplicate() override;
    bool L2R_AmIRunning(uint32_t /*triggerId*/, int /*inIndex*/) override { return true; }
    // Takes the engine's host-output slot again.
    void StartRunning() override;
    // Leaves the slot when this component holds it.
    void StopRunning() override;

private:
    static constexpr int kChannels = 2;

    CStreamRootList Roots();
    // Both programs over the present voice group and the source pointers;
    // caller holds the global audio lock.
    CStreamProgram::EBuildResult AssembleAndLink(uint32_t passId);
    void SendTrigger(uint32_t triggerId);
    void JoinEngine();

    CStreamProgram m_program;
    const float* m_sources[kChannels] = {};
    uint32_t m_lastPassId = 0xFFFFFFFFu;    // of the last relink
    CBuildFailureReport m_failureReport;
};
