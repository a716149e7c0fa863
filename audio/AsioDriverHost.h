// CAsioDriverHost: the process-wide layer between the engines and one audio
// driver (ASIO form): driver table, buffer creation, sample conversion and
// the hand-off of every block to the owning engine. The drivers themselves
// are platform/audio back ends; the DirectSound stream is plugged in.
#pragma once
#include "audio/SynthInterfaces.h"
#include "platform/audio/AudioDriver.h"
#include "platform/base/String.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CStringArray;

// The DirectSound side of the driver layer (a PortAudio stream).
class CDirectSoundBackEnd
{
public:
    virtual ~CDirectSoundBackEnd() = default;
    virtual int Start(int inputDevice, int outputDevice, double rate) = 0;
    virtual void Stop() = 0;
    virtual double GetSampleRate() = 0;
    // The engine is going away: stop serving it (the stream's callback must
    // not reach it again).
    virtual void ReleaseSynth(CSynth* pSynth) = 0;
};

// One instance (Instance()); every method but the driver callbacks runs on
// the main thread. The engine's stop path calls UnloadDriver outside the
// engine's locks, because closing waits for the driver's callback to end.
class CAsioDriverHost : public CAudioDriverHost, private IAudioDriverCallbacks
{
public:
    static constexpr int kMaxChannels = 32;

    static CAsioDriverHost& Instance();

    // Replaces the driver table (closes the host first). A driver's number
    // is its index.
    void SetDriverTable(std::vector<AudioDriverEntry> table);
    int GetDriverCount() const { return int(m_table.size()); }
    void GetDriverNames(CStringArray& names) const;
    void SetDirectSound(CDirectSoundBackEnd* pBackEnd) { m_pDirectSound = pBackEnd; }

    // Loads and starts the driver. 0 when it runs; -1 when it could not be
    // created or initialised, else the driver's start result. On failure the
    // user is told (with the driver's reason when it gives one), the driver
    // is released and the host stays closed.
    int OpenDriver(int number);
    void UnloadDriver();
    void StopProcessing() { m_running = false; }
    void CloseDriver();
    void SetActiveSynth(CSynth* pSynth);
    void ReleaseSynth(CSynth* pSynth);

    bool IsOpen() const { return m_open; }
    bool IsRunning() const { return m_running; }
    int GetCurrentDriver() const { return m_current; }
    CAudioDriver* GetDriver() const { return m_pDriver.get(); }
    CSynth* GetOwner() const { return m_pOwner.load(); }
    int GetInputCount() const;
    int GetOutputCount() const;
    int GetSelectedInputCount() const { return m_selectedInputs; }
    int GetSelectedOutputCount() const { return m_selectedOutputs; }
    CString GetInputChannelName(int channel) const;
    CString GetOutputChannelName(int channel) const;
    int GetBufferSize() const { return m_preferredSize; }
    int GetMinBufferSize() const { return m_minSize; }
    int GetMaxBufferSize() const { return m_maxSize; }
    int GetBufferGranularity() const { return m_granularity; }
    float GetSampleRate() const { return float(m_sampleRate); }
    bool SetSampleRate(double rate);
    void ShowControlPanel();
    int GetSamplePosition() const { return m_samplePosition; }
    // The driver's message selectors (1 supported, 2 engine version, 3 reset
    // request, 5 resync, 6 latencies changed, 7 time info). A reset request
    // reaches the reset handler on the main thread.
    int Message(int selector, int value);
    // Who restarts the driver when it asks for a reset: the application,
    // whose main window turns it into its reset command. Main thread; an
    // empty handler (the default, and once the window has gone) leaves the
    // request unanswered.
    void SetResetHandler(std::function<void()> handler) { m_resetHandler = std::move(handler); }

    // CAudioDriverHost
    bool OpenAsio(int device, CSynth* pOwner) override;
    void UnloadAsio() override { UnloadDriver(); }
    void ReleaseAsioOwner(CSynth* pOwner) override { ReleaseSynth(pOwner); }
    bool SetAsioSampleRate(double rate) override { return SetSampleRate(rate); }
    double GetAsioSampleRate() override { return m_sampleRate; }
    void GetAsioBufferSizes(int* pMin, int* pMax, int* pPreferred, int* pGranularity) override;
    int StartDirectSound(int inputDevice, int outputDevice, double rate) override;
    void StopDirectSound() override;
    double GetDirectSoundSampleRate() override;
    void ReleaseDirectSoundOwner(CSynth* pOwner) override
    {
        if (m_pDirectSound)
            m_pDirectSound->ReleaseSynth(pOwner);
    }

private:
    CAsioDriverHost();
    ~CAsioDriverHost();

    // Driver's thread.
    void BufferSwitch(int index, bool directProcess) override;
    void SampleRateDidChange(double rate) override;
    // The driver stopped by itself: the report and the engine's stop are
    // posted to the main thread (OnDriverStopped).
    void DriverStopped(const std::string& reason) override;
    // The driver's reset request (a block size changed under it): the
    // message of selector 3.
    void ResetRequest() override { Message(3, 0); }
    void ProcessBuffer(int index);
    // Main thread: says which driver stopped and why, then stops the owner's
    // ASIO path (or unloads the driver), unless another driver was loaded
    // since (serial).
    void OnDriverStopped(uint64_t serial, const std::string& reason);
    // "<sentence>." or "<sentence>: <driver's reason>."
    static CString WithReason(const char* sentence, const std::string& reason);
    int RunBlock(int frames);

    bool LoadDriver(int number);
    void ReadDriverFormat();
    int CreateBuffers();
    void StartWorker();
    void EndWorker();
    void WorkerLoop();
    void ReleaseDriver();
    void ReportFailure(const CString& text, const CString& caption);

    std::vector<AudioDriverEntry> m_table;
    std::unique_ptr<CAudioDriver> m_pDriver;
    std::atomic<uint64_t> m_driverSerial {0};   // one more for each driver loaded
    std::string m_loadFailure;                  // why the last load failed
    CDirectSoundBackEnd* m_pDirectSound = nullptr;
    int m_current = -1;
    int m_inputs = 0;
    int m_outputs = 0;
    int m_minSize = 0;
    int m_maxSize = 0;
    int m_preferredSize = 0;
    int m_granularity = 0;
    double m_sampleRate = 44100.0;
    uint32_t m_inputMask = 0;
    uint32_t m_outputMask = 0;
    int m_selectedInputs = 0;
    int m_selectedOutputs = 0;
    std::vector<AudioBufferInfo> m_bufferInfos;
    std::vector<int> m_sampleTypes;             // per buffer-info entry
    std::vector<std::vector<float>> m_floatStore;
    float* m_inputBuffers[kMaxChannels] = {};
    float* m_outputBuffers[kMaxChannels] = {};
    // The first frames of every output buffer that hold +0.0 as the last
    // block left them (only the blocks write them): the engine does not
    // write silence over silence. Block thread; 0 while no buffers exist.
    int m_outputSilentFrames = 0;
    int m_samplePosition = 0;
    std::atomic<CSynth*> m_pOwner {nullptr};
    std::function<void()> m_resetHandler;      // main thread
    bool m_open = false;
    bool m_loaded = false;
    std::atomic<bool> m_running {false};

    std::thread m_worker;
    std::mutex m_workerMutex;
    std::condition_variable m_workerWake;
    int m_postedIndex = -1;
    bool m_workerQuit = false;
};

// Makes the host the engine's driver layer (main thread, once).
void InstallAsioDriverHost();

// The host as the device components see it (main thread).
void AsioGetDriverNames(CStringArray& names);
int AsioGetInputCount();
int AsioGetOutputCount();
CString AsioGetInputChannelName(int channel);
CString AsioGetOutputChannelName(int channel);
void AsioShowControlPanel();
