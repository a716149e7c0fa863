// What the engine calls on components and services that other parts of the
// program build: the audio device components (device choice, the running
// output's program), the block-time hooks of input, frame and tap
// components, the voice allocators and the audio driver hosts. The engine
// finds a registered component's side by dynamic_cast; nothing here is
// implemented by the engine itself.
#pragma once
#include <cstdint>

struct CQuietOutputView;
class CSoundProcess;
class CSynth;
struct MidiMessage;

// ASIO In, ASIO Out, DirectSound In and DirectSound Out.
class CAudioDeviceInst
{
public:
    // The chosen device option; -1 for none.
    virtual int GetSelectedDevice() = 0;
    // Clears the choice (audio stopped with its reset flag).
    virtual void ResetChoice() {}
    // The driver chosen at audio start (ASIO components).
    virtual void ShowDriver(int device) {}

protected:
    ~CAudioDeviceInst() = default;
};

// An output component that runs the stream program: ASIO Out, DirectSound
// Out, the host output. It owns the voice group whose data area its program
// works in and builds the program by the engine's procedure (CStreamProgram).
class CAudioOutputInst : public CAudioDeviceInst
{
public:
    // Full build with a new data layout (CSynth::RecompileRunningOutput).
    virtual void Build() = 0;
    virtual bool IsBuilt() = 0;
    virtual CSoundProcess* GetSoundProcess() = 0;
    virtual uint32_t GetSampleCounter() = 0;
    // Audio thread, under the global audio lock; nothing while not built.
    virtual void RunOneSample(int frame, int channelCount) = 0;
    virtual void RunSamples(int first, int end, int channelCount) = 0;
    // ASIO form: channelCount float buffers of frames samples each.
    virtual void CopyToDriver(float* const* pBuffers, int channelCount, int frames) {}
    // A whole ASIO block with no timed event inside: RunSamples(0, frames,
    // channelCount), then CopyToDriver unless the block is silent (muted or
    // not built; the caller has filled the buffers with silence). An output
    // may do both in one step; the result must be the same.
    virtual void RunBlockToDriver(float* const* pBuffers, int channelCount, int frames, bool silent)
    {
        RunSamples(0, frames, channelCount);
        if (!silent)
            CopyToDriver(pBuffers, channelCount, frames);
    }
    // What the engine's quiet ASIO block may read instead of calling
    // RunBlockToDriver (audio/QuietOutputView.h): only an output whose
    // blocks store the first min(channelCount, its channels) channels and
    // whose quiet RunBlockToDriver is the view's RunQuietBlock and silence
    // in every driver buffer. Null: every block calls. Asked once when the
    // output becomes the running ASIO output; the view lives as long as the
    // output.
    virtual const CQuietOutputView* GetQuietOutputView() { return nullptr; }
    // DirectSound form: valueCount interleaved 16-bit stereo values.
    virtual void ConvertToInt16(int valueCount, int16_t* pBuffer) {}

protected:
    ~CAudioOutputInst() = default;
};

// The host voice components (Voices, Multi Voices): the voices a plug-in
// host plays. Voices to Poly tells them where it placed a voice; the engine
// clears their voices with its own.
class CHostVoiceInst
{
public:
    // Inside the new-voice call, with the global audio lock held.
    virtual void AttachLane(CSoundProcess* pVoices, int lane, int32_t voiceId) = 0;
    // A caller that runs it while audio runs holds the global audio lock.
    virtual void ClearHostVoices() = 0;
    // For the status text of Voices to Poly.
    virtual int GetHostVoiceCount() const = 0;
    virtual int GetHeldVoiceCount() const = 0;

protected:
    ~CHostVoiceInst() = default;
};

// VST input: a ring of samples a host fills before each block. Audio
// thread, under the global audio lock: the engine calls it with no samples
// and the block's length before every block.
class CVstInputInst
{
public:
    virtual void FillInput(const float* pSamples, int count) = 0;

protected:
    ~CVstInputInst() = default;
};

// ASIO In and DirectSound In: the driver's input samples of each block.
class CAudioInputInst
{
public:
    virtual void CopyAsioInputs(float* const* pInputs, float* const* pOutputs, int inputCount, int outputCount,
                                int frames, double samplePosition) {}
    virtual void CopyDirectSoundInputs(int samples, const int16_t* pInput) {}
    // The DirectSound input device chosen; -1 for none.
    virtual int GetDeviceId() { return -1; }
    virtual void ResetInput() {}

protected:
    ~CAudioInputInst() = default;
};

// Audio In (host input): its block operation, with twice the frame count.
class CAudioInBlockInst
{
public:
    virtual void OnAudioBlock(int count) = 0;

protected:
    ~CAudioInBlockInst() = default;
};

// Frame Sync and Frame to Mono: handed every block before it runs.
class CRubyToMonoInst
{
public:
    virtual void TakeFrame(int first, int frames) = 0;

protected:
    ~CRubyToMonoInst() = default;
};

// Mono to Ruby (a stream tap of list B): captures every block, before it
// runs. partOfLongerBlock: the block is one chunk of a driver block longer
// than the components' buffers, run as consecutive chunks.
class CMonoToRubyInst
{
public:
    virtual void CaptureFrame(int frames, bool partOfLongerBlock) = 0;

protected:
    ~CMonoToRubyInst() = default;
};

// MIDI In and XMIDI In as the engine's MIDI routing reaches them: from a
// device's worker thread or the main thread (PC keyboard), always under the
// global audio lock.
class CMidiInputInst
{
public:
    // A channel message (channel 1 to 16, port -1, delay 0 from devices).
    virtual void ReceiveMidi(const MidiMessage& message) = 0;
    // Takes ownership of pBytes (new uint8_t[]), count bytes.
    virtual void ReceiveSysex(uint8_t* pBytes, int count) = 0;

protected:
    ~CMidiInputInst() = default;
};

// MIDI to Voices and MIDI to Multi Voice: CSynth::ResetVoices resets them.
class CVoiceAllocatorInst
{
public:
    virtual void ResetVoiceAllocation() = 0;

protected:
    ~CVoiceAllocatorInst() = default;
};

// The ASIO driver host and the DirectSound stream as the engine's audio
// state machine uses them. The driver layer installs one; without one no
// driver opens and the audio state stays 0.
class CAudioDriverHost
{
public:
    virtual ~CAudioDriverHost() = default;

    // Opens and starts ASIO driver device for pOwner's blocks; false when
    // it could not be opened.
    virtual bool OpenAsio(int device, CSynth* pOwner) = 0;
    virtual void UnloadAsio() = 0;
    // Forgets pOwner when it is the engine the ASIO host serves.
    virtual void ReleaseAsioOwner(CSynth* pOwner) {}
    // False when the driver refuses the rate.
    virtual bool SetAsioSampleRate(double rate) = 0;
    virtual double GetAsioSampleRate() = 0;
    virtual void GetAsioBufferSizes(int* pMin, int* pMax, int* pPreferred, int* pGranularity) = 0;
    // Below 1: running; 1: the device is busy; 2: the rate is not supported.
    virtual int StartDirectSound(int inputDevice, int outputDevice, double rate) = 0;
    virtual void StopDirectSound() = 0;
    virtual double GetDirectSoundSampleRate() = 0;
    virtual void ReleaseDirectSoundOwner(CSynth* pOwner) {}
};

// Main thread. The host is not owned; null removes it.
void SetAudioDriverHost(CAudioDriverHost* pHost);
CAudioDriverHost* GetAudioDriverHost();
