// CDXLMain: the process-wide DirectSound path: one 16-bit stereo stream
// (platform/audio CAudioStream) serving the active engine's DirectSound
// input and output. The ASIO path is CAsioDriverHost.
#pragma once
#include "audio/AsioDriverHost.h"
#include "platform/audio/AudioStream.h"

#include <atomic>

class CSynth;

// One instance (Instance()); all but the stream callback on the main thread.
class CDXLMain : public CDirectSoundBackEnd
{
public:
    static CDXLMain& Instance();

    // -1 running already, 0 started, 2 rate refused, 1 other failure.
    int Start(int inputDevice, int outputDevice, double rate) override;
    // Outside every lock the callback takes (the engine calls it so).
    void Stop() override;
    double GetSampleRate() override { return m_stream.GetSampleRate(); }
    bool IsRunning() const { return m_stream.IsRunning(); }
    void SetActiveSynth(CSynth* pSynth);
    void ReleaseSynth(CSynth* pSynth);
    CSynth* GetActiveSynth() const { return m_pActive.load(); }
    // Any thread: blocks the stream has run.
    int GetBlockCount() const { return m_stream.GetBlockCount(); }

private:
    CDXLMain() = default;
    // PortAudio's thread.
    void OnBlock(const int16_t* pInput, int16_t* pOutput, int frames);

    CAudioStream m_stream;
    std::atomic<CSynth*> m_pActive {nullptr};
    std::atomic<bool> m_muted {true};
};

// Plugs the DirectSound path into the driver host (main thread, once).
void InstallDirectSound();
