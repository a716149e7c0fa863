// CDXLMain: the process-wide DirectSound path: one 16-bit stereo stream
// (platform/audio CAudioStream) serving the active engine's DirectSound
// input and output. The ASIO path is CAsioDriverHost.
#pragma once
#include "audio/AsioDriverHost.h"
#include "platform/audio/AudioStream.h"

#include <atomic>
#include <functional>
#include <vector>

class CByteArray;
class CStringArray;
class CSynth;

// One instance (Instance()); all but the stream callback on the main thread.
class CDXLMain : public CDirectSoundBackEnd
{
public:
    static CDXLMain& Instance();

    // -1 running already, 0 started, 2 rate refused, 1 other failure. The
    // devices are positions in the enumeration (StreamDeviceId); negative
    // for the default device of that direction.
    int Start(int inputDevice, int outputDevice, double rate) override;
    // Outside every lock the callback takes (the engine calls it so).
    void Stop() override;
    double GetSampleRate() override { return m_stream.GetSampleRate(); }
    bool IsRunning() const { return m_stream.IsRunning(); }
    void SetActiveSynth(CSynth* pSynth);
    void ReleaseSynth(CSynth* pSynth) override;
    CSynth* GetActiveSynth() const { return m_pActive.load(); }
    // Any thread: blocks the stream has run.
    int GetBlockCount() const { return m_stream.GetBlockCount(); }

    // Appends, for every device with at least one channel, its name and a
    // flag (1: it has output channels, else 0); devices without channels are
    // skipped, so the arrays are dense. A device's position in them is the
    // device id the components keep and hand to Start.
    void EnumerateDevices(CStringArray& names, CByteArray& flags);
    // The stream's own id of the device at that position of the last
    // enumeration: the two differ when a device without channels was
    // skipped. A negative position stays (the default device); before any
    // enumeration, or beyond the last one, the position is taken as the id.
    int StreamDeviceId(int position) const;
    // Tests: the device list in place of the stream's; null restores it.
    using DeviceSource = std::function<std::vector<AudioStreamDevice>()>;
    void SetDeviceSource(DeviceSource source) { m_deviceSource = std::move(source); }

private:
    CDXLMain() = default;
    // PortAudio's thread.
    void OnBlock(const int16_t* pInput, int16_t* pOutput, int frames);

    CAudioStream m_stream;
    DeviceSource m_deviceSource;
    std::vector<int> m_enumeratedIds;   // stream ids by position, last enumeration
    std::atomic<CSynth*> m_pActive {nullptr};
    std::atomic<bool> m_muted {true};
};

// Plugs the DirectSound path into the driver host (main thread, once).
void InstallDirectSound();
