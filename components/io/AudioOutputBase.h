// CInstAudioOutSelector: what the ASIO Out and Direct Sound Out components
// share: the device option box, the stream program they build over their
// Mono inputs (full build, relink, build report), the per-sample runs into
// their channel buffers and the running stop. Not here: the driver side, the
// engine slot each one takes and its inputs (AsioOut.*, DirectSoundOut.*).
#pragma once
#include "audio/QuietOutputView.h"
#include "audio/StreamProgram.h"
#include "audio/SynthInterfaces.h"
#include "core/InstOptionSelector.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

// The messages of an output program that does not fit its buffer, each
// shown once per component: a schematic that is too large stays silent on
// every later build without a box each time. Main thread.
class CBuildFailureReport
{
public:
    // Shows the message for result unless it was shown before; posted to
    // the main loop when the caller holds the global audio lock.
    void Report(CStreamProgram::EBuildResult result);

private:
    bool m_mainShown = false;
    bool m_initShown = false;
};

// What the output components' build reports end with: "in%d=%d" for every
// input's offset, a blank line, then both programs disassembled under their
// headings. Takes the global audio lock, so a build cannot swap the code.
CString ProgramReportTail(CInst& inst, const CStreamProgram& program);
// Every input of inst adapts its producers to Mono (one fresh type id).
void MakeInputsMono(CInst& inst);

// Main thread: construction, choice, builds, relinks, the report, running
// stop. The driver's thread, under the global audio lock held by the engine's
// block stepping: RunOneSample, RunSamples and the derived class's copy out
// of the channel buffers. Nothing is allocated there.
class CInstAudioOutSelector : public CInstOptionSelector, public CAudioOutputInst
{
public:
    // The channel buffers (channels x frames floats, heap memory: the
    // component itself lives in the scarce low memory) and the grid rows
    // the box has below its options for a control of the derived class.
    struct CShape
    {
        int channels = 0;
        int channelFrames = 0;
        int extraBoxRows = 0;
    };

    CInstAudioOutSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, const CShape& shape);
    ~CInstAudioOutSelector() override;

// ---- Program (main thread)
    // Runs the initialisation program once, under the global audio lock.
    void RunInitCode();
    // The figures of the last build (0 before the first).
    int GetCodeSize() const { return m_codeSize; }
    int GetInitCodeSize() const { return m_initCodeSize; }
    int GetDataSize() const { return m_dataSize; }

// ---- CAudioOutputInst
    void ResetChoice() override { CInstOptionSelector::ResetChoice(); }
    // Full build: new data layout, new voice group, both programs. Main
    // thread; called by the engine's recompile while the device runs.
    void Build() override;
    bool IsBuilt() override { return m_program.IsBuilt(); }
    CSoundProcess* GetSoundProcess() override { return m_program.GetSoundProcess(); }
    uint32_t GetSampleCounter() override { return m_program.GetSampleCounter(); }
    // Nothing while not built. A frame beyond the buffers still runs (time
    // goes on) but stores nothing.
    void RunOneSample(int frame, int channelCount) override;
    void RunSamples(int first, int end, int channelCount) override;

// ---- Overrides of CInst
    // Code-only rebuild over the present data layout, once per pass id;
    // nothing without a choice or while the engine rebuilds.
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    // The build report: the three sizes, then (with a choice) the input
    // offsets and the disassembly of both programs.
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    bool L2R_AmIRunning(uint32_t /*triggerId*/, int /*inIndex*/) override { return GetSelectedCount() > 0; }
    // Producers linked to the inputs adapt to Mono, once per pass id.
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void AfterDuplicate() override;
    // Only while this component holds the engine's slot: stops the device
    // (StopDevice), then resets the CPU load and the sample rate.
    void StopRunning() override;

// ---- Overrides of CInstOptionSelector
    // In range: the choice, then (with an engine) StartDevice, a recompile
    // and the device's rate. In every case a trigger through output 0.
    void SelectOption(int index, bool byUser) override;
    // In range: ClearDevice. In every case a trigger through output 0.
    void ClearOption(int index) override;
    CString GetEmptyText() override { return "<no devices>"; }
    int GetBoxHeight() override;

protected:
    struct CFree
    {
        void operator()(float* p) const { std::free(p); }
    };
    using CZeroedFloats = std::unique_ptr<float[], CFree>;
    // count floats of 0.0 that take no memory until written: fresh pages
    // from calloc are zero already, where new float[count]() writes every
    // one of them (the buffers are hundreds of KB; a run writes a few
    // frames). Throws std::bad_alloc.
    static CZeroedFloats AllocateZeroedFloats(size_t count);
    // The derived constructor's last step: the outputs placed at the box's
    // width, the after-load and running lists.
    void FinishConstruction();
    // Sends triggerId through output 0.
    void SendTrigger(uint32_t triggerId);
    // After a device stopped: CPU load 0 and the device's rate.
    static void AfterDeviceStop(CSynth& engine);
    // Sample frame of channel's last block; 0.0 outside the buffers.
    float GetChannelValue(int channel, int frame) const;
    // Channel's buffer; null outside the channels.
    const float* GetChannel(int channel) const;
    int GetChannelFrames() const { return m_shape.channelFrames; }
    int GetChannelCount() const { return m_shape.channels; }
    // Every channel 0.0 again from the frame the running block has reached:
    // a build inside a block (a program change that a timed event made)
    // keeps the frames the block computed before it, which the driver still
    // gets. Caller holds the global audio lock.
    void ZeroChannels();
    // Channel c's tap of a span is left out: no source, or a program
    // without per-sample code would copy a 0.0 into a silent channel.
    bool SkipsTap(int c, bool constantSources) const
    {
        const float* pSource = m_sources[size_t(c)];
        return !pSource || (constantSources && IsChannelSilent(c) && std::bit_cast<uint32_t>(*pSource) == 0);
    }
    // True when every frame of the channel's buffer holds +0.0 (nothing has
    // stored a sample other than silence since ZeroChannels): readers may
    // take silence without reading the buffer. Audio thread or under the
    // global audio lock.
    bool IsChannelSilent(int channel) const
    {
        return channel >= 0 && channel < kSilentMaskBits && (m_silentChannels >> channel & 1u) != 0;
    }

// ---- What differs between the devices
    // The engine's slot for this kind of output.
    virtual CInst* GetEngineSlot(CSynth& engine) = 0;
    // Stops the driver unless an input component keeps it and leaves the
    // engine's slot, in the device's order.
    virtual void StopDevice(CSynth& engine) = 0;
    // Starts the driver of the new choice (before the recompile).
    virtual void StartDevice(CSynth& engine) = 0;
    // Clears choice index (in range) and stops the device, in its order.
    virtual void ClearDevice(int index) = 0;
    // Channels a frame stores for the engine's channel count.
    virtual int GetStoredChannels(int channelCount) const;
    // At the start of a full build, under the global audio lock.
    virtual void OnBuildStarted() {}
    // Audio thread: after frames first to end - 1 (inside the buffers)
    // stored channels; not called for a span that stored none.
    virtual void OnFramesStored(int /*first*/, int /*end*/, int /*channels*/) {}
    // Audio thread: after RunSamples ran up to end.
    virtual void OnBlockRun(int /*end*/) {}

    CStreamProgram m_program;               // voice group and both programs
    // The program, the silence mask and the sources as the engine's quiet
    // block reads them (filled by the constructor; the derived class adds
    // its block-end flag and publishes it, or not).
    CQuietOutputView m_quietView;

private:
    // The inputs in index order, then the engine's stream taps.
    CStreamRootList Roots();
    // Assembles both programs over the present voice group and points the
    // channels at their inputs' blocks; caller holds the global audio lock.
    // Answers the result to report once the lock is released.
    CStreamProgram::EBuildResult AssembleAndLink(uint32_t passId);
    void SetSourcePointers();
    // Frames first to end - 1 in one span of the program, their channels
    // copied into the buffers as they are computed.
    void RunSpan(int first, int end, int channels);
    // The most channels a span copies (the driver host hands at most 32).
    static constexpr int kMaxChannelTaps = CStreamProgram::kMaxSpanTaps;

    const CShape m_shape;
    // Channel c's samples at [c * channelFrames + k].
    CZeroedFloats m_channels;
    // Frames 0 .. m_dirtyFrames - 1 of every channel may be other than 0.0
    // (a span stored them since ZeroChannels); written under the audio lock.
    int m_dirtyFrames = 0;
    // Frames the running block has run so far (its single samples); 0
    // between blocks. Written under the audio lock.
    int m_blockFrames = 0;
    // Bit c: channel c is silent (IsChannelSilent). A program without
    // per-sample code that copies a 0.0 into a silent channel leaves it
    // alone, so an output with nothing linked stores nothing per block.
    // Channels past the mask are never taken as silent.
    static constexpr int kSilentMaskBits = CQuietOutputView::kSilentMaskBits;
    uint32_t m_silentChannels = 0xFFFFFFFFu;
    // Per channel, into the voice group's data area; null for none.
    std::unique_ptr<const float*[]> m_sources;
    int m_codeSize = 0;
    int m_initCodeSize = 0;
    int m_dataSize = 0;
    uint32_t m_lastPassId = 0xFFFFFFFFu;    // of the last relink
    CBuildFailureReport m_failureReport;
};
