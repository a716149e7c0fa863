// The audio driver interface that the ASIO driver host drives: channel and
// buffer queries, double-buffer creation, start and stop, and the table of
// back ends (JACK, simulated, offline). No back end's headers appear here.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Sample types a driver buffer may hold (the host converts 16 to 19; every
// other type is silence).
enum EAudioSampleType
{
    sampleInt16 = 16,
    sampleInt24 = 17,
    sampleInt32 = 18,
    sampleFloat32 = 19,
};

// One channel the host asked buffers for: filled by CreateBuffers.
struct AudioBufferInfo
{
    bool isInput = false;
    int channel = 0;
    void* buffers[2] = {nullptr, nullptr};
};

struct AudioChannelInfo
{
    int channel = 0;
    bool isInput = false;
    int sampleType = sampleFloat32;
    std::string name;
};

// What a started driver calls, on its own thread.
class IAudioDriverCallbacks
{
public:
    // index is the half of the double buffers to fill; directProcess asks
    // for the block to be processed on the calling thread.
    virtual void BufferSwitch(int index, bool directProcess) = 0;
    virtual void SampleRateDidChange(double rate) = 0;
    // The driver stopped by itself (its server went away, its file could not
    // be written): no block follows. reason is a clause for the host's own
    // sentence (see GetFailureReason). Any thread, at most once per start;
    // the driver's lock is held, so the host posts its work elsewhere and
    // never calls the driver back from here.
    virtual void DriverStopped(const std::string& reason) = 0;
    // The driver can no longer run as its buffers were made (its server
    // changed the block size): the host restarts it, which reads the new
    // size. Until then the driver gives silence and calls no block. Any
    // thread but the block's; at most once per start.
    virtual void ResetRequest() = 0;

protected:
    ~IAudioDriverCallbacks() = default;
};

// Result codes: 0 success, negative failure.
enum
{
    audioOk = 0,
    audioNotPresent = -1000,
    audioInvalidParameter = -998,
    audioInvalidMode = -997,
    audioNoMemory = -994,
};

// Owned by the ASIO driver host; every call but the callbacks comes from
// the main thread. Start and Stop hold the state rules once for all back
// ends; the hooks do the back end's work.
class CAudioDriver
{
public:
    virtual ~CAudioDriver() = default;

    // Connects to the device; false when it is not there.
    bool Init();
    int GetChannels(int* pInputs, int* pOutputs) const;
    int GetBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const;
    int GetSampleRate(double* pRate) const;
    int SetSampleRate(double rate);
    int GetChannelInfo(AudioChannelInfo* pInfo) const;
    // Gives every entry two buffers of blockSize samples of its channel's type.
    int CreateBuffers(AudioBufferInfo* pInfos, int count, int blockSize, IAudioDriverCallbacks* pCallbacks);
    int DisposeBuffers();
    // Shared checks (buffers created, not yet running), then the hook.
    int Start();
    // Returns once no callback runs any more; never call it while holding
    // a lock that the callbacks take.
    int Stop();
    int OutputReady() { return DriverOutputReady(); }
    // Any thread.
    bool IsRunning() const { return m_running.load(); }
    // Blocks the device wanted and did not get in time since Start.
    virtual int GetMissedBlocks() const { return 0; }
    // Whether the device wants each block by a deadline (a sound card, an
    // audio server); false for a driver that waits for every block however
    // long it takes (an offline render). Any thread.
    virtual bool IsRealTime() const { return true; }
    bool HasBuffers() const { return m_pCallbacks != nullptr; }
    // Why the last Init or Start failed, or why the running driver stopped
    // by itself; empty when none of that happened. A lower-case clause
    // without a final stop that names what failed and why ("the offline
    // audio file /tmp/a.wav could not be opened (Permission denied)"), for
    // the host to put after its own words. Any thread.
    std::string GetFailureReason() const;

protected:
    virtual bool DriverInit() = 0;
    virtual int DriverChannels(int* pInputs, int* pOutputs) const = 0;
    virtual int DriverBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const = 0;
    virtual int DriverSampleRate(double* pRate) const = 0;
    virtual int DriverSetSampleRate(double rate) = 0;
    virtual int DriverChannelType(int channel, bool isInput) const { return sampleFloat32; }
    virtual std::string DriverChannelName(int channel, bool isInput) const;
    // After the buffers exist; before the first block.
    virtual int DriverPrepare() { return audioOk; }
    virtual int DriverStart() = 0;
    virtual int DriverStop() = 0;
    virtual void DriverDispose() {}
    virtual int DriverOutputReady() { return audioOk; }

    IAudioDriverCallbacks* GetCallbacks() const { return m_pCallbacks; }
    // DriverInit and DriverStart say why they failed (main thread).
    void SetFailureReason(const std::string& reason);
    // The driver's own threads: the device stopped by itself. Keeps the
    // first reason and tells the callbacks, once per start.
    void ReportStopped(const std::string& reason);
    const std::vector<AudioBufferInfo>& GetBufferInfos() const { return m_infos; }
    int GetBlockSize() const { return m_blockSize; }

private:
    // Guards the failure fields and the callbacks pointer against a driver
    // thread's ReportStopped (a JACK shutdown may come at any time).
    mutable std::mutex m_failureMutex;
    std::string m_failureReason;
    bool m_stopReported = false;
    IAudioDriverCallbacks* m_pCallbacks = nullptr;
    std::vector<AudioBufferInfo> m_infos;       // the buffers handed out
    std::vector<std::vector<uint8_t>> m_memory; // their storage
    int m_blockSize = 0;
    bool m_initialised = false;
    std::atomic<bool> m_running {false};
};

// Bytes of one sample of a driver type; 0 for a type whose size the host
// does not know.
int AudioSampleTypeSize(int sampleType);
// Driver samples to float (types 16..19; other types give zeros).
void ConvertDriverToFloat(int sampleType, const void* pSource, float* pTarget, int count);
// Float to driver samples, not clipped; other types of known size get zero
// bytes and the rest is left untouched.
void ConvertFloatToDriver(int sampleType, const float* pSource, void* pTarget, int count);

// ---- Back ends. Each factory returns null when it cannot run here.
class CAudioDriverSimulated;
std::unique_ptr<CAudioDriver> CreateAudioDriverJack();
// The JACK library prints every failed attempt to reach a server on
// standard error; the back ends report failures themselves, so its messages
// are dropped (once, before the first JACK or PortAudio call).
void QuietJackLibrary();
std::unique_ptr<CAudioDriver> CreateAudioDriverOffline();

// The installed drivers, in a fixed order: a driver's number is its index.
struct AudioDriverEntry
{
    std::string name;
    std::function<std::unique_ptr<CAudioDriver>()> create;
};
// The default table: "JACK", "Offline".
std::vector<AudioDriverEntry> DefaultAudioDrivers();
