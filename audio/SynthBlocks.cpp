// The engine's audio clock: one ASIO block, one DirectSound buffer, the
// running output's per-sample calls, the CPU load, and the audio state
// (start and stop of both drivers, sample rate, suspend and resume).
// Stepping a block between timed events is the scheduler's.
#include "audio/AudioBlockRecord.h"
#include "audio/BlockLoadClock.h"
#include "audio/QuietOutputView.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "audio/SynthAudio.h"
#include "audio/SynthInterfaces.h"
#include "core/Inst.h"
#include "core/TimedEventQueue.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace
{
constexpr double kLoadWindowSeconds = 0.5;

// The most frames one step of an ASIO block runs: the engine's largest
// block (CSynth::kMaxBlockFrames).
constexpr int kMaxAsioChunk = CSynth::kMaxBlockFrames;
// The driver host hands at most this many buffers each way.
constexpr int kMaxAsioChannels = 32;

// pChunk[c] = pBuffers[c] + first (null stays null).
void OffsetBuffers(float* const* pBuffers, int count, int first, float** pChunk)
{
    for (int c = 0; c < count; c++)
        pChunk[c] = (pBuffers && pBuffers[c]) ? pBuffers[c] + first : nullptr;
}

// One block's load into the engine's window (CSynth::UpdateCpuLoad); inline
// in the block's own measure.
inline void AddLoadSample(CSynthAudio& a, double loadPercent, double blockSeconds)
{
    // The first block of each window only starts it: its time includes
    // whatever happened before the window.
    if (a.m_loadCount > 0)
        a.m_loadAverage = (loadPercent + a.m_loadCount * a.m_loadAverage) / (a.m_loadCount + 1);
    else
        a.m_loadAverage = 0.0;
    a.m_loadCount++;
    a.m_loadTime += blockSeconds;
    if (a.m_loadTime >= kLoadWindowSeconds)
    {
        a.m_publishedLoad = a.m_loadAverage;
        a.m_loadTime = 0.0;
        a.m_loadCount = 0;
        a.m_loadAverage = 0.0;
    }
}

// A block's end: its load into the engine's window (CSynth::EndLoadMeasure;
// inline in the usual block).
inline void EndBlockLoad(CSynthAudio& a, uint64_t start, double blockSeconds)
{
    if (blockSeconds > 0.0)
    {
        const double busy = a.m_loadClock.SecondsBetween(start, CBlockLoadClock::Now());
        AddLoadSample(a, busy / blockSeconds * 100.0, blockSeconds);
    }
}

void ZeroFloatBuffers(float* const* pBuffers, int count, int frames)
{
    for (int c = 0; c < count; c++)
    {
        if (pBuffers && pBuffers[c] && frames > 0)
            std::memset(pBuffers[c], 0, sizeof(float) * size_t(frames));
    }
}

// The component calls every block makes before the stepping: hosted
// plug-ins, audio inputs, frame components and the Mono to Ruby taps.
// Called only when a.HasBlockComponents(): most schematics have none.
// partOfLongerBlock: one of the chunks a long driver block is run as.
void RunBlockComponents(CSynthAudio& a, int frames, int audioInCount, bool audioInsToo, bool partOfLongerBlock)
{
    for (CInst* pInst : a.m_vstPlugins)
    {
        pInst->ProcessAudio(frames);
        pInst->IdleTick();
    }
    if (audioInsToo)
    {
        for (CInst* pInst : a.m_audioIns)
        {
            if (auto* pIn = dynamic_cast<CAudioInBlockInst*>(pInst))
                pIn->OnAudioBlock(audioInCount);
        }
    }
    for (CInst* pInst : a.m_rubyToMonos)
    {
        if (auto* pFrame = dynamic_cast<CRubyToMonoInst*>(pInst))
            pFrame->TakeFrame(0, frames);
    }
    for (CInst* pInst : a.m_monoToGraphs)
    {
        if (auto* pTap = dynamic_cast<CMonoToRubyInst*>(pInst))
            pTap->CaptureFrame(frames, partOfLongerBlock);
    }
}

// What one ASIO block asks of the engine while the scheduler steps it
// between timed events: the current ASIO output's frames, the block-start
// and block-end notices, the voice updates and the copy to the driver.
class CAsioBlockSteps : public CAudioBlockSteps
{
public:
    CAsioBlockSteps(CSynth& synth, float* const* pOutputs, int outputCount, int frames)
        : m_synth(synth), m_pOutputs(pOutputs), m_outputCount(outputCount), m_frames(frames) {}

    double GetSampleRate() override { return m_synth.GetSampleRate(); }
    bool IsSilent() override
    {
        m_silent = m_synth.IsMuted() || !m_synth.IsAsioCodeReady();
        return m_silent;
    }
    void FillSilence() override { ZeroFloatBuffers(m_pOutputs, m_outputCount, m_frames); }
    void BeginBlock(int frames) override { m_synth.NotifyBlockStart(frames); }
    void RunSample(int position) override { m_synth.RunSample(position, m_outputCount); }
    // The output's own built flag decides whether its program runs: a muted
    // block of a built output still computes its frames.
    void RunRest(int from, int to) override { m_synth.RunSamples(from, to, m_outputCount); }
    // The output goes to the driver while the block still holds the lock:
    // the output component cannot go away meanwhile, and no second lock
    // is taken for the copy.
    void EndBlockLocked(int frames) override
    {
        if (!m_silent)
            m_synth.CopyOutputs(m_pOutputs, m_outputCount, frames);
        m_synth.NotifyBlockEnd(frames);
        m_synth.UpdateSoundProcesses(frames);
    }

private:
    CSynth& m_synth;
    float* const* m_pOutputs;
    int m_outputCount;
    int m_frames;
    bool m_silent = true;       // as IsSilent answered it for this block
};

// The same for one DirectSound buffer of interleaved 16-bit stereo.
class CDirectSoundBlockSteps : public CAudioBlockSteps
{
public:
    CDirectSoundBlockSteps(CSynth& synth, int samples, int16_t* pBuffer)
        : m_synth(synth), m_samples(samples), m_pBuffer(pBuffer) {}

    double GetSampleRate() override { return m_synth.GetSampleRate(); }
    bool IsSilent() override { return m_synth.IsMuted() || !m_synth.IsDirectSoundCodeReady(); }
    void FillSilence() override { std::memset(m_pBuffer, 0, sizeof(int16_t) * size_t(m_samples)); }
    void RunSample(int position) override { m_synth.RunDirectSoundSample(position); }
    void RunRest(int from, int to) override
    {
        if (to > from)
            m_synth.RunDirectSoundSamples(from, to);
    }
    void EndBlockUnlocked(int frames, bool silent) override
    {
        // The voice-group list changes on the main thread under the lock:
        // walk it under the lock too.
        {
            CGlobalAudioLock lock;
            m_synth.UpdateSoundProcesses(frames);
        }
        if (!silent)
            m_synth.WriteDirectSoundOutput(m_samples, m_pBuffer);
    }

private:
    CSynth& m_synth;
    int m_samples;
    int16_t* m_pBuffer;
};

// A block with no timed event to run and no block-start notice to give:
// CAsioBlockSteps' steps in the scheduler's order without its stepping.
// Silence first when muted or not built, the output's frames in one call,
// the clock to the block's end, the copy (not when silent), the voice
// updates. An output that publishes its quiet view and is quiet now is not
// called: its counter moves here and the driver gets silence, as its own
// RunBlockToDriver would do. Under the global audio lock, as the stepped
// block: the driver host's block holds it already; other callers get it
// here. silentFrames: the first frames of every driver buffer the caller
// knows to hold +0.0 already (no silence is written over them). Answers
// whether the block left +0.0 in the first frames of every driver buffer.
[[gnu::always_inline]] inline bool RunQuietAsioBlock(CSynth& synth, CSynthAudio& a, float* const* pOutputs,
                                                     int outputCount, int frames, int silentFrames)
{
    std::optional<CGlobalAudioLock> audioLock;
    if (!CAudioBlockRecord::Mutex().IsLockedByCurrentThread())
        audioLock.emplace();
    const int n = std::max(frames, 0);
    CAudioOutputInst* pOut = CAudioBlockRecord::AsioOutput();
    const CQuietOutputView* pView = pOut ? CAudioBlockRecord::AsioQuietView() : nullptr;
    const bool silent = a.m_muted.load(std::memory_order_acquire) || !pOut ||
                        !(pView ? pView->pProgram->IsBuilt() : pOut->IsBuilt());
    const bool quiet = !silent && pView && pOutputs && pView->IsQuietBlock(outputCount, n);
    if ((silent || quiet) && silentFrames < n)
        ZeroFloatBuffers(pOutputs, outputCount, n);
    CTimedEventQueue& scheduler = synth.GetScheduler();
    // Read before the frames run, as the stepping reads it; nothing else
    // moves the clock while audio drives it.
    const double end = scheduler.BlockEndTime(n, a.m_sampleRate.load(std::memory_order_relaxed));
    if (quiet)
        pView->RunQuietBlock(n);
    else if (pOut)
        pOut->RunBlockToDriver(pOutputs, outputCount, n, silent);
    scheduler.SetTime(end);
    if (!a.m_activeProcesses.empty())
        synth.UpdateSoundProcesses(n);
    return silent || quiet;
}

// Whether an engine's block has no timed event to run and no block-start
// notice to give (RunQuietAsioBlock may run it).
bool IsQuietBlock(const CSynthAudio& a)
{
    return a.m_vstIns.empty() && !CTimedEventQueue::MayHoldTimedEvents();
}

void StepAsioBlock(CSynth& synth, CSynthAudio& a, float* const* pOutputs, int outputCount, int frames)
{
    if (IsQuietBlock(a))
    {
        RunQuietAsioBlock(synth, a, pOutputs, outputCount, frames, 0);
        return;
    }
    CAsioBlockSteps steps(synth, pOutputs, outputCount, frames);
    synth.GetScheduler().RunBlock(frames, steps);
}

void StepDirectSoundBlock(CSynth& synth, int samples, int16_t* pBuffer)
{
    CDirectSoundBlockSteps steps(synth, std::max(samples, 0), pBuffer);
    synth.GetScheduler().RunBlock(std::max(samples, 0) / 2, steps);
}

// While set, the audio blocks drive the scheduler's clock and its timer
// dispatches nothing.
void SetAudioClock(CSynth& synth, bool on)
{
    synth.GetScheduler().SetAudioRunning(on);
}
}

// ---- Audio thread

int CSynth::ProcessAsioBlock(float* const* pInputs, float* const* pOutputs, int inputCount, int outputCount,
                             int frames, double samplePosition, int* pSilentFrames)
{
    // Only the usual block uses the known silence and says what it left.
    const int silentFrames = pSilentFrames ? std::exchange(*pSilentFrames, 0) : 0;
    CInst* pCurrent = CAudioBlockRecord::AsioOut();
    if (!pCurrent)
    {
        ZeroFloatBuffers(pOutputs, outputCount, frames);
        return 0;
    }
    // pCurrent->GetSynth(), read from the record.
    CSynth* pEngine = CAudioBlockRecord::AsioEngine();
    if (!pEngine)
        pEngine = this;
    CSynthAudio& engine = *pEngine->m_pAudio;
    const float rate = engine.m_sampleRate.load(std::memory_order_relaxed);
    const uint64_t start = CBlockLoadClock::Now();
    const bool asioRuns = CAudioBlockRecord::State() == audioAsio;

    // The usual block (one chunk, nothing to hand the components before it,
    // no timed event) straight to the output: RunAsioChunk's steps less its
    // tests.
    if (asioRuns && unsigned(outputCount) <= unsigned(kMaxAsioChannels) && frames <= kMaxAsioChunk && pInputs &&
        pOutputs && !m_pAudio->HasBlockComponents() && IsQuietBlock(engine))
    {
        // An input may write into the output buffers: no silence is known then.
        int known = silentFrames;
        if (CAudioInputInst* pIn = CAudioBlockRecord::AsioInput())
        {
            pIn->CopyAsioInputs(pInputs, pOutputs, std::clamp(inputCount, 0, kMaxAsioChannels), outputCount, frames,
                                samplePosition);
            known = 0;
        }
        const bool leftSilence = RunQuietAsioBlock(*pEngine, engine, pOutputs, outputCount, frames, known);
        if (leftSilence && pSilentFrames)
            *pSilentFrames = std::max(frames, known);
        EndBlockLoad(engine, start, frames / double(rate));
        return 0;
    }

    ProcessOtherAsioBlock(*pEngine, pInputs, pOutputs, inputCount, outputCount, frames, samplePosition, start, rate,
                          asioRuns);
    return 0;
}

void CSynth::ProcessOtherAsioBlock(CSynth& engine, float* const* pInputs, float* const* pOutputs, int inputCount,
                                   int outputCount, int frames, double samplePosition, uint64_t start, float rate,
                                   bool asioRuns)
{
    // A driver block longer than the components' channel buffers is run as
    // consecutive chunks, each a block of its own: every frame runs once and
    // in order, the scheduler's clock runs on across chunks (timed events
    // land on their frame), and the chunk's pointers are offset into the
    // driver's buffers.
    const int inputs = std::clamp(inputCount, 0, kMaxAsioChannels);
    const int outputs = std::clamp(outputCount, 0, kMaxAsioChannels);
    if (frames <= kMaxAsioChunk && pInputs && pOutputs)
    {
        // One chunk at offset 0 is the driver's buffers.
        RunAsioChunk(engine, pInputs, pOutputs, inputs, outputs, frames, samplePosition, asioRuns, false);
    }
    else
    {
        float* inputChunk[kMaxAsioChannels];
        float* outputChunk[kMaxAsioChannels];
        for (int first = 0; first < frames; first += kMaxAsioChunk)
        {
            const int length = std::min(kMaxAsioChunk, frames - first);
            // Only the first `inputs` and `outputs` entries are read.
            OffsetBuffers(pInputs, inputs, first, inputChunk);
            OffsetBuffers(pOutputs, outputs, first, outputChunk);
            RunAsioChunk(engine, inputChunk, outputChunk, inputs, outputs, length, samplePosition + first, asioRuns,
                         frames > kMaxAsioChunk);
        }
    }
    engine.EndLoadMeasure(start, frames / double(rate));
}

void CSynth::RunAsioChunk(CSynth& engine, float* const* pInputs, float* const* pOutputs, int inputs, int outputs,
                          int frames, double samplePosition, bool asioRuns, bool partOfLongerBlock)
{
    if (m_pAudio->HasBlockComponents())
        RunBlockComponents(*m_pAudio, frames, 2 * frames, asioRuns, partOfLongerBlock);
    if (asioRuns)
    {
        if (CAudioInputInst* pIn = GetCurrentAsioInput())
            pIn->CopyAsioInputs(pInputs, pOutputs, inputs, outputs, frames, samplePosition);
        StepAsioBlock(engine, *engine.m_pAudio, pOutputs, outputs, frames);
    }
    else
    {
        ZeroFloatBuffers(pOutputs, outputs, frames);
    }
}

void CSynth::FillDirectSoundBuffer(int samples, int16_t* pBuffer)
{
    CSynthAudio& a = *m_pAudio;
    {
        CGlobalAudioLock lock;
        if (a.m_muted || !a.m_pDirectSoundOut || SelectedAudioDevice(a.m_pDirectSoundOut) < 0)
        {
            std::memset(pBuffer, 0, sizeof(int16_t) * size_t(std::max(samples, 0)));
            return;
        }
    }
    const int frames = samples / 2;
    const double blockSeconds = samples / (2.0 * a.m_sampleRate);
    const uint64_t start = CBlockLoadClock::Now();

    if (a.HasBlockComponents())
        RunBlockComponents(a, frames, samples, true, false);
    if (a.m_pDirectSoundOut && GetAudioState() == audioDirectSound && a.m_pProgram)
    {
        StepDirectSoundBlock(*this, samples, pBuffer);
        if (a.m_muted)
            std::memset(pBuffer, 0, sizeof(int16_t) * size_t(samples));
    }
    else
    {
        std::memset(pBuffer, 0, sizeof(int16_t) * size_t(std::max(samples, 0)));
    }
    EndLoadMeasure(start, blockSeconds);
}

void CSynth::EndLoadMeasure(uint64_t start, double blockSeconds)
{
    EndBlockLoad(*m_pAudio, start, blockSeconds);
}

void CSynth::PassDirectSoundInput(int samples, const int16_t* pInput)
{
    CSynthAudio& a = *m_pAudio;
    if (!a.m_pDirectSoundIn || SelectedAudioDevice(a.m_pDirectSoundIn) < 0 || GetAudioState() != audioDirectSound)
        return;
    CGlobalAudioLock lock;
    if (CAudioInputInst* pIn = AsAudioInput(a.m_pDirectSoundIn))
        pIn->CopyDirectSoundInputs(samples, pInput);
}

void CSynth::RunSample(int frame, int channelCount)
{
    if (CAudioOutputInst* pOut = GetCurrentAsioOutput())
        pOut->RunOneSample(frame, channelCount);
}

void CSynth::RunSamples(int first, int end, int channelCount)
{
    if (CAudioOutputInst* pOut = GetCurrentAsioOutput())
        pOut->RunSamples(first, end, channelCount);
}

// Under the global audio lock, which the block holds while it runs.
void CSynth::CopyOutputs(float* const* pBuffers, int channelCount, int frames)
{
    if (CAudioOutputInst* pOut = GetCurrentAsioOutput())
        pOut->CopyToDriver(pBuffers, channelCount, frames);
}

bool CSynth::IsAsioCodeReady()
{
    CAudioOutputInst* pOut = GetCurrentAsioOutput();
    return pOut && pOut->IsBuilt();
}

void CSynth::RunDirectSoundSample(int frame)
{
    if (CAudioOutputInst* pOut = m_pAudio->m_pDirectSoundOutput)
        pOut->RunOneSample(frame, 2);
}

void CSynth::RunDirectSoundSamples(int first, int end)
{
    if (CAudioOutputInst* pOut = m_pAudio->m_pDirectSoundOutput)
        pOut->RunSamples(first, end, 2);
}

// Under the lock again, as CopyOutputs.
void CSynth::WriteDirectSoundOutput(int valueCount, int16_t* pBuffer)
{
    CGlobalAudioLock lock;
    if (CAudioOutputInst* pOut = m_pAudio->m_pDirectSoundOutput)
        pOut->ConvertToInt16(valueCount, pBuffer);
}

bool CSynth::IsDirectSoundCodeReady()
{
    CAudioOutputInst* pOut = m_pAudio->m_pDirectSoundOutput;
    return pOut && pOut->IsBuilt();
}

void CSynth::UpdateCpuLoad(double loadPercent, double blockSeconds)
{
    CSynthAudio& a = *m_pAudio;
    if (loadPercent == 0.0 && blockSeconds == 0.0)
    {
        a.m_loadAverage = 0.0;
        a.m_loadTime = 0.0;
        a.m_loadCount = 0;
        a.m_publishedLoad = -1.0;
        return;
    }
    AddLoadSample(a, loadPercent, blockSeconds);
}

void CSynth::AllSampleRateChanged(double rate)
{
    // Reported on a driver's thread: the change (a driver restart, the
    // components' notifications) belongs to the main thread. The engine may
    // be gone by the time the work runs; its serial says so.
    const uint64_t serial = m_pAudio->GetSerial();
    PostToMainThread([serial, rate]
    {
        if (CSynth* pSynth = CSynthAudio::FindEngine(serial))
            pSynth->SetSampleRate(int(std::lround(rate)), false);
    });
}

// ---- Main thread: audio state

void CSynth::StartAsio(bool inputDevice)
{
    CSynthAudio& a = *m_pAudio;
    if (!a.m_pAsioIn && !a.m_pAsioOut)
        return;
    switch (GetAudioState())
    {
    case audioStopped:
        Recompile(true);
        break;
    case audioDirectSound:
        StopDirectSound(true);
        break;
    case audioAsio:
        StopAsio(false);
        break;
    }
    CGlobalAudioLock lock;
    if (GetAudioState() == audioStopped)
    {
        CInst* pChosen = (inputDevice && a.m_pAsioIn) ? a.m_pAsioIn : a.m_pAsioOut;
        if (!pChosen)
            return;
        const int device = SelectedAudioDevice(pChosen);
        CAudioDriverHost* pHost = GetAudioDriverHost();
        if (device >= 0 && pHost)
        {
            SetCurrentAsio(a.m_pAsioOut, a.m_pAsioIn);
            if (!pHost->OpenAsio(device, this))
            {
                SetCurrentAsio(nullptr, nullptr);
                return;
            }
            SetAudioState(audioAsio);
            CAudioDeviceInst* pShown = AsAudioDevice(inputDevice ? a.m_pAsioOut : a.m_pAsioIn);
            if (pShown)
                pShown->ShowDriver(device);
        }
    }
    SetAudioClock(*this, GetAudioState() == audioAsio && a.m_pAsioOut);
}

int CSynth::StopAsio(bool resetComponents)
{
    CSynthAudio& a = *m_pAudio;
    if (GetAudioState() != audioAsio)
        return 0;
    LockCallback();
    GlobalAudioLock();
    SetCurrentAsio(nullptr, nullptr);
    SetAudioState(audioStopped);
    if (resetComponents)
    {
        if (CAudioInputInst* pIn = AsAudioInput(a.m_pAsioIn))
            pIn->ResetInput();
        if (CAudioDeviceInst* pOut = AsAudioDevice(a.m_pAsioOut))
            pOut->ResetChoice();
    }
    SetAudioClock(*this, false);
    GlobalAudioUnlock();
    UnlockCallback();
    // Outside both locks: a driver that joins its callback thread would
    // otherwise wait for a block that waits for the locks. Blocks that still
    // arrive find no current output and give silence.
    if (CAudioDriverHost* pHost = GetAudioDriverHost())
        pHost->UnloadAsio();
    return 1;
}

int CSynth::StartDirectSound()
{
    CSynthAudio& a = *m_pAudio;
    if (!a.m_pDirectSoundOut && !a.m_pDirectSoundIn)
        return 0;
    switch (GetAudioState())
    {
    case audioStopped:
        Recompile(true);
        break;
    case audioAsio:
        StopAsio(true);
        break;
    case audioDirectSound:
        return StopDirectSound(false);      // restarts the stream
    }
    int result = -1;
    {
        CGlobalAudioLock lock;
        CAudioInputInst* pIn = AsAudioInput(a.m_pDirectSoundIn);
        const int inputDevice = pIn ? pIn->GetDeviceId() : -1;
        const int outputDevice = a.m_pDirectSoundOut ? SelectedAudioDevice(a.m_pDirectSoundOut) : -1;
        CAudioDriverHost* pHost = GetAudioDriverHost();
        if ((inputDevice >= 0 || outputDevice >= 0) && pHost)
        {
            result = pHost->StartDirectSound(inputDevice, outputDevice, a.m_sampleRate);
            if (result < 1)
                SetAudioState(audioDirectSound);
        }
        SetAudioClock(*this, GetAudioState() == audioDirectSound && a.m_pDirectSoundOut &&
                      SelectedAudioDevice(a.m_pDirectSoundOut) >= 0);
    }
    // Messages after the lock: a message box must not hold up the blocks.
    if (result == 1)
        ShowMessage("Direct Sound could not be started.\nThe most likely reason for this is that you have an "
                    "application running that is using ASIO.\n\nTo solve the problem, close the application "
                    "that is using ASIO or change it so that it uses Direct Sound instead.");
    else if (result == 2)
        ShowMessage("The specified sample rate is not supported\nSample rates must be in the range 1K to 192K");
    return GetAudioState() == audioDirectSound ? 1 : 0;
}

int CSynth::StopDirectSound(bool reset)
{
    CSynthAudio& a = *m_pAudio;
    if (GetAudioState() != audioDirectSound)
        return 0;
    {
        CGlobalAudioLock lock;
        SetAudioClock(*this, false);
        SetAudioState(audioStopped);
        if (reset)
        {
            if (CAudioDeviceInst* pOut = AsAudioDevice(a.m_pDirectSoundOut))
                pOut->ResetChoice();
            if (CAudioInputInst* pIn = AsAudioInput(a.m_pDirectSoundIn))
                pIn->ResetInput();
        }
    }
    // The stream stops outside the lock (its callback takes the lock).
    if (CAudioDriverHost* pHost = GetAudioDriverHost())
        pHost->StopDirectSound();
    if (!reset)
        StartDirectSound();
    return 1;
}

bool CSynth::SetSampleRate(int rate, bool force)
{
    CSynthAudio& a = *m_pAudio;
    if (!force && float(rate) == a.m_sampleRate)
        return false;
    const float oldRate = a.m_sampleRate;
    a.m_sampleRate = float(rate);
    bool result = true;
    CAudioDriverHost* pHost = GetAudioDriverHost();
    switch (GetAudioState())
    {
    case audioAsio:
        if (!pHost || !pHost->SetAsioSampleRate(rate))
        {
            StopAsio(false);
            a.m_sampleRate = oldRate;
            StartAsio(true);
            result = false;
        }
        break;
    case audioDirectSound:
        // The stream restarts at the new rate.
        {
            CGlobalAudioLock lock;
            SetAudioClock(*this, false);
            SetAudioState(audioStopped);
        }
        if (pHost)
            pHost->StopDirectSound();
        StartDirectSound();
        break;
    default:
        break;
    }
    NotifySampleRateChanged();
    return result;
}

void CSynth::UpdateSampleRateFromDevice(bool force)
{
    CAudioDriverHost* pHost = GetAudioDriverHost();
    double rate = m_pAudio->m_sampleRate;
    if (GetAudioState() == audioAsio && pHost)
        rate = pHost->GetAsioSampleRate();
    else if (GetAudioState() == audioDirectSound && pHost)
        rate = pHost->GetDirectSoundSampleRate();
    if (rate == 0.0)
        rate = 44100.0;
    SetSampleRate(int(std::lround(rate)), force);
}

int CSynth::SuspendAudio(bool counted, bool mute, bool clearVoices)
{
    CSynthAudio& a = *m_pAudio;
    LockCallback();
    if (mute)
    {
        SetDriverMuteFlags(true);
        NotifyHost(5, 0);
    }
    UnlockCallback();
    if (mute)
        a.m_muted = true;
    {
        CGlobalAudioLock lock;
        a.m_suspendCount++;
        a.m_rebuild = true;
        a.m_edit = true;
        if (clearVoices)
            ClearAllVoices();
    }
    if (!counted)
        a.m_uncountedSuspends++;
    return a.m_suspendCount;
}

int CSynth::ResumeAudio(bool rebuild, bool redraw, bool resetVoices)
{
    CSynthAudio& a = *m_pAudio;
    {
        CGlobalAudioLock lock;
        // An unpaired resume must not leave the count below zero: redraws
        // would stay blocked for good.
        if (a.m_suspendCount > 0)
            a.m_suspendCount--;
        a.m_rebuild = false;
        a.m_edit = false;
        a.m_muted = false;
    }
    if (rebuild)
    {
        if (resetVoices)
            ResetVoices();
        else
            ReLink();
        if (redraw)
        {
            RedrawRequest request;
            request.navigator = true;
            request.forceNavigator = true;
            RedrawNow(request);
        }
    }
    else if (a.m_uncountedSuspends > 0)
    {
        a.m_uncountedSuspends--;
    }
    LockCallback();
    SetDriverMuteFlags(false);
    NotifyHost(6, 0);
    UnlockCallback();
    return a.m_suspendCount;
}

void CSynth::RaiseBusyCount()
{
    m_pAudio->m_suspendCount++;
}

void CSynth::LowerBusyCount()
{
    if (m_pAudio->m_suspendCount > 0)
        m_pAudio->m_suspendCount--;
}

bool CSynth::IsRebuilding() const
{
    return m_pAudio->m_rebuild;
}
