// CAudioStream: one full-duplex stream of interleaved 16-bit stereo (the
// DirectSound path) over PortAudio, with device enumeration. PortAudio is
// started once per process, on first use, and ended at exit: the device
// list is the one PortAudio found then, less the devices of a JACK server
// that has gone since. The engine side that feeds it lives in audio/.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AudioStreamDevice
{
    int id = -1;
    std::string name;
    bool hasOutput = false;
};

class CAudioStream
{
public:
    // Audio thread: frames of interleaved stereo; pInput may be null.
    using Callback = std::function<void(const int16_t* pInput, int16_t* pOutput, int frames)>;

    static constexpr int kFramesPerBuffer = 256;

    CAudioStream() = default;
    ~CAudioStream();
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    // -1 already running; 0 started; 2 rate refused; 1 any other failure.
    // A negative device id means the default device of that direction.
    int Start(int inputDevice, int outputDevice, int rate, Callback callback);
    // Main thread, holding none of the locks the callback takes. Whatever
    // the close answers, nothing is left running afterwards; false when
    // the close reported an error.
    bool Stop();
    bool IsRunning() const { return m_running; }
    // The rate of the running stream; 0 when stopped.
    double GetSampleRate() const { return m_running ? m_rate : 0.0; }
    // Devices with at least one channel, dense.
    static std::vector<AudioStreamDevice> EnumerateDevices();
    // The default output device of the host API named (e.g. "JACK Audio
    // Connection Kit"); -1 when there is none.
    static int FindHostApiOutputDevice(const std::string& hostApiName);
    // PortAudio has started in this process: its device list is fixed (a
    // JACK server started since is not in it).
    static bool HasStarted();
    // The owner's thread: blocks run since Start; after a stop, those of the
    // stream that stopped.
    int GetBlockCount() const;
    // Tests: the next Stop closes the stream as usual and then reports the
    // close as failed; a real close error cannot be provoked on demand.
    static void FailNextCloseForTesting();

    // PortAudio's thread, through the back end's callback (pArg: the
    // stream's link).
    static int Dispatch(const void* pInput, void* pOutput, unsigned long frames, void* pArg);

private:
    // All that PortAudio's callback reaches, one per started stream
    // (AudioDriverPortAudio.cpp).
    struct CLink;

    void* m_pStream = nullptr;
    int m_device = -1;                      // the running stream's output device
    CLink* m_pLink = nullptr;               // owned; an abandoned stream's is left to the process
    double m_rate = 0.0;
    bool m_running = false;
};
