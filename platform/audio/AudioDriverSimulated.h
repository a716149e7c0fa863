// CAudioDriverSimulated: a driver with no device that tests step block by
// block, with the channel counts, sample types and failures they set up.
// The other back ends need no header of their own.
#pragma once
#include "platform/audio/AudioDriver.h"

#include <atomic>

struct SimulatedDriverSetup
{
    int inputs = 2;
    int outputs = 2;
    int minSize = 64;
    int maxSize = 4096;
    int preferredSize = 256;
    int granularity = -1;
    double sampleRate = 44100.0;
    int sampleType = sampleFloat32;         // of every channel
    bool directProcess = true;              // passed with each buffer switch
    bool failInit = false;
    int startResult = audioOk;
    std::string failureReason;              // given by a failed init or start
    bool refuseRate = false;
    bool realTime = true;                   // blocks have a deadline (a device), else an offline render's pace
    std::vector<std::string> outputNames;   // empty: "Out 1", "Out 2", ...
};

// Owned by the ASIO driver host once opened; tests keep a plain pointer
// (the host's table hands out the object the test built).
class CAudioDriverSimulated : public CAudioDriver
{
public:
    explicit CAudioDriverSimulated(const SimulatedDriverSetup& setup) : m_setup(setup) {}

    // Test thread: one buffer switch on the current half, then the other
    // half is next. False when the driver is not running.
    bool Step();
    int GetLastIndex() const { return m_lastIndex; }
    // The driver-side buffer of entry (in the host's creation order).
    void* GetBuffer(int entry, int half) const;
    int GetEntryCount() const { return int(GetBufferInfos().size()); }
    // Any thread.
    int GetOutputReadyCount() const { return m_outputReadyCount.load(); }
    void ReportRateChange(double rate);
    // Any thread: the device stops by itself (a server gone, a disk full):
    // no block follows, and the host hears why.
    void StopByItself(const std::string& reason);
    bool IsRealTime() const override { return m_setup.realTime; }

protected:
    bool DriverInit() override;
    int DriverChannels(int* pInputs, int* pOutputs) const override;
    int DriverBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const override;
    int DriverSampleRate(double* pRate) const override;
    int DriverSetSampleRate(double rate) override;
    int DriverChannelType(int, bool) const override { return m_setup.sampleType; }
    std::string DriverChannelName(int channel, bool isInput) const override;
    int DriverStart() override;
    int DriverStop() override { return audioOk; }
    int DriverOutputReady() override;

private:
    SimulatedDriverSetup m_setup;
    int m_nextIndex = 0;
    int m_lastIndex = -1;
    std::atomic<int> m_outputReadyCount {0};
    std::atomic<bool> m_stoppedByItself {false};
};
