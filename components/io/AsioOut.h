// CInstAsioOut, "ASIO Out" (type id 160): the root of the stream graph while
// ASIO runs. It builds the schematic's programs over its Mono inputs, runs
// them per sample for the driver's blocks and copies one channel per input
// into the driver's buffers. The driver host and the block stepping are the
// engine's (audio/AsioDriverHost.h, audio/SynthBlocks.cpp).
#pragma once
#include "audio/StreamProgram.h"
#include "audio/SynthInterfaces.h"
#include "core/InstOptionSelector.h"
#include "core/ValueTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CInstFactory;

// Main thread: construction, inputs, choice, builds, relinks, the report.
// Audio thread, under the global audio lock held by the block stepping:
// RunOneSample, RunSamples, CopyToDriver. Nothing is allocated there.
class CInstAsioOut : public CInstOptionSelector, public CAudioOutputInst
{
public:
    static constexpr int kMaxChannels = 32;
    // Frames one channel buffer holds; the engine never hands a longer block.
    static constexpr int kChannelFrames = 32768;
    static constexpr int kCaptureSize = 100000;
    // A block is recorded only while the capture stays below this.
    static constexpr int kCaptureLimit = 95000;

    CInstAsioOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstAsioOut() override;

// ---- Inputs follow the driver's output channels (main thread)
    // Spare inputs come back first (linked ones never stay behind unlinked
    // ones), then new Mono inputs until there is one per channel.
    void AddChannelInputs();
    // Unlinked inputs past the channel count go to the front of the spares,
    // from the last input back to the first linked one.
    void RemoveSpareInputs();
    // Mono up to the channel count, Template beyond it.
    void UpdateInputTypes();
    // The driver's channel names; "*not applicable" beyond the count.
    void UpdateInputLabels();
    // The four above, in that order.
    void RefreshInputs();
    int GetSpareInputCount() const { return int(m_spareInputs.size()); }
    CInstInput* GetSpareInput(int index) const { return m_spareInputs[size_t(index)]; }

// ---- Programs (main thread)
    // Runs the initialisation program once, under the global audio lock.
    void RunInitCode();
    // The sample counter the next sample runs with (tests, the engine).
    void SetSampleCounter(uint32_t counter) { m_program.SetSampleCounter(counter); }
    int GetCodeSize() const { return m_codeSize; }
    int GetInitCodeSize() const { return m_initCodeSize; }
    int GetDataSize() const { return m_dataSize; }
    // Samples of channel 0 recorded since the last full build.
    int GetCapturedCount() const { return m_capturedCount.load(std::memory_order_acquire); }
    // Sample k of channel c's last block; 0.0 outside the buffers.
    float GetChannelSample(int channel, int frame) const;

// ---- CAudioOutputInst
    int GetSelectedDevice() override { return GetFirstSelected(); }
    void ResetChoice() override { CInstOptionSelector::ResetChoice(); }
    // The driver that ASIO was started with: chosen here too.
    void ShowDriver(int device) override;
    // Full build: new data layout, new voice group, both programs. Main
    // thread; called by the engine's recompile while ASIO runs.
    void Build() override;
    bool IsBuilt() override { return m_program.IsBuilt(); }
    CSoundProcess* GetSoundProcess() override { return m_program.GetSoundProcess(); }
    uint32_t GetSampleCounter() override { return m_program.GetSampleCounter(); }
    void RunOneSample(int frame, int channelCount) override;
    void RunSamples(int first, int end, int channelCount) override;
    void CopyToDriver(float* const* pBuffers, int channelCount, int frames) override;

// ---- Overrides of CInst
    CString GetDisplayName() override { return "ASIO Out"; }
    CString GetDescription() override;
    // Code-only rebuild over the present data layout, once per pass id.
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    // The build report.
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    // Channel 0 as captured since the last build; null before it starts.
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override { return GetSelectedCount() > 0; }
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void StartRunning() override;
    void StopRunning() override;
    void AfterDuplicate() override;
    void OnInputLinkChanged(int inIndex) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    bool HitTestControl(float x, float y) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float s) override;

// ---- Overrides of CInstOptionSelector
    void RefreshOptions() override { FillAsioDriverOptions(); }
    void SelectOption(int index, bool byUser) override;
    void ClearOption(int index) override;
    CString GetEmptyText() override { return "<no devices>"; }
    int GetBoxHeight() override;

private:
    // The inputs in index order, then the engine's stream taps.
    CStreamRootList Roots();
    // Assembles both programs over the present voice group and points the
    // channels at their inputs' blocks; caller holds the global audio lock.
    // Answers the message to show once the lock is released ("" for none).
    CString AssembleAndLink(uint32_t passId);
    void SetSourcePointers();
    void ClearCapture();
    void RunFrame(int frame, int channelCount);
    void CaptureBlock(int frames);
    // Appends a Mono input at the next row.
    void AppendNewInput();
    void MoveSpareToInputs();
    void SendTrigger(uint32_t triggerId);

    CStreamProgram m_program;
    // Channel c's samples at [c * kChannelFrames + k]; heap memory (the
    // component itself lives in the scarce low memory).
    std::unique_ptr<float[]> m_channels;
    std::unique_ptr<float[]> m_capture;
    std::atomic<bool> m_captureStarted {false};
    std::atomic<int> m_capturedCount {0};
    const float* m_sources[kMaxChannels] = {};     // into the voice group's data area
    std::vector<CInstInput*> m_spareInputs;         // owned
    FloatVector m_floatArray;
    int m_codeSize = 0;
    int m_initCodeSize = 0;
    int m_dataSize = 0;
    uint32_t m_lastPassId = 0xFFFFFFFF;
};

// Main thread, once at start-up (tests may call it again: it replaces).
void RegisterAsioOutKinds(CInstFactory& factory);
