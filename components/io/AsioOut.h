// CInstAsioOut, "ASIO Out" (type id 160): the root of the stream graph while
// ASIO runs. Its Mono inputs follow the driver's output channels; it copies
// one channel per input into the driver's buffers and records channel 0.
// The program, the runs and the report are the base's (AudioOutputBase.*);
// the driver host and the block stepping the engine's (audio/).
#pragma once
#include "components/io/AudioOutputBase.h"
#include "core/SpareConnectors.h"
#include "core/ValueTypes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

class CInstFactory;
class CInstInput;

// Main thread: construction, inputs, choice, builds, relinks, the report.
// Audio thread, under the global audio lock held by the block stepping:
// RunOneSample, RunSamples, CopyToDriver. Nothing is allocated there.
class CInstAsioOut : public CInstAudioOutSelector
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
    int GetSpareInputCount() const { return m_spareInputs.GetCount(); }
    CInstInput* GetSpareInput(int index) const { return m_spareInputs.Get(index); }

// ---- Program and buffers
    // The sample counter the next sample runs with (tests, the engine).
    void SetSampleCounter(uint32_t counter) { m_program.SetSampleCounter(counter); }
    // Samples of channel 0 recorded since the last full build.
    int GetCapturedCount() const { return m_capturedCount.load(std::memory_order_acquire); }
    // Sample k of channel c's last block; 0.0 outside the buffers.
    float GetChannelSample(int channel, int frame) const { return GetChannelValue(channel, frame); }

// ---- CAudioOutputInst
    int GetSelectedDevice() override { return GetFirstSelected(); }
    // The driver that ASIO was started with: chosen here too.
    void ShowDriver(int device) override;
    void CopyToDriver(float* const* pBuffers, int channelCount, int frames) override;
    // A quiet block (the view's IsQuietSpanBlock) moves the counter, runs
    // the capture's block-end work and hands the driver silence without the
    // span's steps; any other runs and copies.
    void RunBlockToDriver(float* const* pBuffers, int channelCount, int frames, bool silent) override;
    // The same quiet form, published for the engine to run without a call.
    const CQuietOutputView* GetQuietOutputView() override { return &m_quietView; }

// ---- Overrides of CInst
    CString GetDisplayName() override { return "ASIO Out"; }
    CString GetDescription() override;
    // Channel 0 as captured since the last build; null before it starts.
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    void StartRunning() override;
    void AfterDuplicate() override;
    void OnInputLinkChanged(int inIndex) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    bool HitTestControl(float x, float y) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float s) override;

// ---- Overrides of CInstOptionSelector
    void RefreshOptions() override { FillAsioDriverOptions(); }

protected:
    CInst* GetEngineSlot(CSynth& engine) override;
    void StopDevice(CSynth& engine) override;
    void StartDevice(CSynth& engine) override;
    void ClearDevice(int index) override;
    void OnBuildStarted() override;
    void OnFramesStored(int first, int end, int channels) override;
    // Final: the quiet block calls it directly.
    void OnBlockRun(int end) final;
    // Final, and the quiet view's count (QuietOutputView.h clamps alike).
    int GetStoredChannels(int channelCount) const final { return std::clamp(channelCount, 0, GetChannelCount()); }

private:
    void ClearCapture();
    // Appends a Mono input at the next row.
    void AppendNewInput();
    // Leaves the engine's slot and the current ASIO output, under the lock.
    void LeaveEngine(CSynth& engine);

    CZeroedFloats m_capture;
    std::atomic<bool> m_captureStarted {false};
    std::atomic<int> m_capturedCount {0};
    CSpareConnectors<CInstInput> m_spareInputs;
    FloatVector m_floatArray;
};

// Main thread, once at start-up (tests may call it again: it replaces).
void RegisterAsioOutKinds(CInstFactory& factory);
