// CInstDirectSoundOut: the Direct Sound Out component, where a left and a
// right mono stream leave the schematic for the 16-bit stereo DirectSound
// stream (CDXLMain). The stream and the engine's block stepping are audio/'s.
#pragma once
#include "audio/StreamProgram.h"
#include "audio/SynthInterfaces.h"
#include "core/InstOptionSelector.h"
#include "platform/base/Collections.h"

#include <cstdint>

class CInstFactory;

// Main thread: construction, options, building, relinking, running start and
// stop. The DirectSound stream's callback thread: RunOneSample, RunSamples
// and ConvertToInt16, inside the engine's block.
class CInstDirectSoundOut : public CInstOptionSelector, public CAudioOutputInst
{
public:
    static constexpr int kTypeId = 169;
    static constexpr int kInputCount = 2;           // left, right
    static constexpr int kChannelFrames = 8192;     // frames a block may hold

    CInstDirectSoundOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDirectSoundOut() override;

// ---- Devices
    // The option list: the enumerated devices that have output channels,
    // with their enumeration positions as device ids.
    void FillDeviceOptions();
    // The device id of the chosen option; -1 without a choice or when the
    // choice lies beyond the device ids.
    int GetDeviceId() const;
    // Appends Mono inputs until there are two (x 0, y 3 and 5).
    void AddChannelInputs();

// ---- Program
    // Runs the init program once, under the global audio lock.
    void RunInitCode();
    // A new voice group of the data size of the last build.
    void CreateSoundProcess();
    // The left or right channel's buffer of the last block; null otherwise.
    const float* GetChannelBuffer(int channel) const;
    // The figures of the last build (0 before the first).
    int GetCodeSize() const { return m_codeSize; }
    int GetInitCodeSize() const { return m_initCodeSize; }
    int GetDataSize() const { return m_dataSize; }

// ---- CAudioOutputInst (the engine's side)
    // The engine passes this id to the stream as the output device.
    int GetSelectedDevice() override { return GetDeviceId(); }
    void ResetChoice() override { CInstOptionSelector::ResetChoice(); }
    void Build() override;
    bool IsBuilt() override { return m_program.IsBuilt(); }
    CSoundProcess* GetSoundProcess() override { return m_program.GetSoundProcess(); }
    uint32_t GetSampleCounter() override { return m_program.GetSampleCounter(); }
    // The channel count is always two here and is not used.
    void RunOneSample(int frame, int channelCount) override;
    void RunSamples(int first, int end, int channelCount) override;
    // valueCount / 2 frames, left first; value x gives the low 16 bits of
    // trunc(x * 32767): no clipping, as the stream has always played it.
    void ConvertToInt16(int valueCount, int16_t* pBuffer) override;

// ---- Overrides of CInst
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void StartRunning() override;
    void StopRunning() override;
    void AfterDuplicate() override;
    CString GetDisplayName() override { return "Direct Sound Out"; }
    CString GetDescription() override;

// ---- Overrides of CInstOptionSelector
    void RefreshOptions() override { FillDeviceOptions(); }
    void SelectOption(int index, bool byUser) override;
    void ClearOption(int index) override;
    CString GetEmptyText() override { return "<no devices>"; }
    int GetBoxHeight() override;

private:
    CStreamRootList Roots();
    // Assembles both programs and points the channels at their sources;
    // caller holds the global audio lock. The message to show after the
    // lock is released, empty when none.
    CString AssembleAndLink(uint32_t passId);
    void LinkSources();
    void RunFrame(int frame);
    void SendTrigger();
    void RegisterWithEngine(bool on);

    CStreamProgram m_program;               // voice group and both programs
    int m_codeSize = 0;
    int m_initCodeSize = 0;
    int m_dataSize = 0;
    uint32_t m_lastPassId = 0xFFFFFFFFu;    // of the last relink
    const float* m_pSources[kInputCount] = {};
    float m_channels[kInputCount][kChannelFrames] = {};
    CByteArray m_deviceIds;                 // parallel to the options
};

// Main thread, once at start-up (tests may call it again: it replaces).
void RegisterDirectSoundOutKinds(CInstFactory& factory);
