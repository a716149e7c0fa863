// CAudioDriverOffline: renders blocks as fast as it can into a wave file
// (32-bit float, one channel per output) instead of playing them, and the
// reader of its settings (file name and length) that its factory uses.
#pragma once
#include "platform/audio/AudioDriver.h"

#include <atomic>
#include <cstdio>
#include <thread>

struct OfflineDriverSetup
{
    std::string filePath;                   // POSIX path of the wave file
    double seconds = 10.0;                  // length rendered
    double sampleRate = 44100.0;
    int outputs = 2;
    int blockSize = 512;
    // Rendering waits for Release (a caller that builds the schematic's
    // code after the driver started).
    bool hold = false;
};

// The settings it reads: key "Software\Audio Drivers\Offline" under
// HKEY_CURRENT_USER, values "File" (text) and "Seconds" (number).
extern const char* const kOfflineDriverKey;

// The setup from those settings: "File", else "offline.wav", made absolute
// against the working folder at the call (the file is written where a
// caller says it is); "Seconds" 1 to 3600, else 10 (a damaged value never
// asks for an endless render); the other fields at their defaults, not held.
OfflineDriverSetup ReadOfflineDriverSetup();

class CAudioDriverOffline : public CAudioDriver
{
public:
    explicit CAudioDriverOffline(const OfflineDriverSetup& setup) : m_setup(setup) {}
    ~CAudioDriverOffline() override;

    // Any thread: true once the whole length is written and the file closed.
    bool IsFinished() const { return m_finished; }
    // Any thread: lets a held render begin.
    void Release();
    // The frames written so far.
    int64_t GetFramesWritten() const { return m_framesWritten; }

protected:
    bool DriverInit() override;
    int DriverChannels(int* pInputs, int* pOutputs) const override;
    int DriverBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const override;
    int DriverSampleRate(double* pRate) const override;
    int DriverSetSampleRate(double rate) override;
    int DriverStart() override;
    int DriverStop() override;

private:
    void Render();
    bool WriteHeader(int64_t frames);
    void WriteBlock(int index, int frames);

    OfflineDriverSetup m_setup;
    std::FILE* m_pFile = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_released {false};
    std::atomic<bool> m_finished {false};
    std::atomic<int64_t> m_framesWritten {0};
    std::vector<float> m_interleaved;
};
