// The simulated audio driver: no device, no thread; the test's thread runs
// each buffer switch when it calls Step.
#include "platform/audio/AudioDriverSimulated.h"

// Answers the base class's Driver calls from m_setup and turns each successful Step into one
// BufferSwitch on the caller's thread. m_setup is also live state: an accepted or reported rate is
// stored there, so DriverSampleRate returns it afterwards. StopByItself raises m_stoppedByItself,
// which makes Step refuse until DriverStart clears it. The half to play next is not reset by a
// start, so blocks keep alternating across a restart.
bool CAudioDriverSimulated::Step()
{
    if (!IsRunning() || !GetCallbacks() || m_stoppedByItself)
        return false;
    // Recorded and flipped before the callback, so GetLastIndex already names the current half
    // while BufferSwitch runs.
    m_lastIndex = m_nextIndex;
    m_nextIndex ^= 1;
    GetCallbacks()->BufferSwitch(m_lastIndex, m_setup.directProcess);
    return true;
}

void* CAudioDriverSimulated::GetBuffer(int entry, int half) const
{
    const auto& infos = GetBufferInfos();
    if (entry < 0 || entry >= int(infos.size()) || (half != 0 && half != 1))
        return nullptr;
    return infos[size_t(entry)].buffers[half];
}

bool CAudioDriverSimulated::DriverInit()
{
    if (m_setup.failInit)
        SetFailureReason(m_setup.failureReason);
    return !m_setup.failInit;
}

int CAudioDriverSimulated::DriverStart()
{
    if (m_setup.startResult != audioOk)
        SetFailureReason(m_setup.failureReason);
    m_stoppedByItself = false;
    return m_setup.startResult;
}

void CAudioDriverSimulated::StopByItself(const std::string& reason)
{
    m_stoppedByItself = true;
    ReportStopped(reason);
}

void CAudioDriverSimulated::ReportRateChange(double rate)
{
    // Stored first, so a host that asks for the rate from inside SampleRateDidChange gets the new
    // one.
    m_setup.sampleRate = rate;
    if (GetCallbacks())
        GetCallbacks()->SampleRateDidChange(rate);
}

int CAudioDriverSimulated::DriverChannels(int* pInputs, int* pOutputs) const
{
    *pInputs = m_setup.inputs;
    *pOutputs = m_setup.outputs;
    return audioOk;
}

int CAudioDriverSimulated::DriverBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const
{
    *pMin = m_setup.minSize;
    *pMax = m_setup.maxSize;
    *pPreferred = m_setup.preferredSize;
    *pGranularity = m_setup.granularity;
    return audioOk;
}

int CAudioDriverSimulated::DriverSampleRate(double* pRate) const
{
    *pRate = m_setup.sampleRate;
    return audioOk;
}

int CAudioDriverSimulated::DriverSetSampleRate(double rate)
{
    if (m_setup.refuseRate)
        return audioInvalidMode;
    m_setup.sampleRate = rate;
    return audioOk;
}

std::string CAudioDriverSimulated::DriverChannelName(int channel, bool isInput) const
{
    // With one name given, output 0 takes it; output 1 and the inputs get the base class's names.
    if (!isInput && channel < int(m_setup.outputNames.size()))
        return m_setup.outputNames[size_t(channel)];
    return CAudioDriver::DriverChannelName(channel, isInput);
}

int CAudioDriverSimulated::DriverOutputReady()
{
    ++m_outputReadyCount;
    return audioOk;
}
