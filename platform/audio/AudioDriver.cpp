// CAudioDriver: the rules every back end shares (buffers before start, one
// start, stop that waits for the callbacks to end) and the driver table.
// The back ends are in AudioDriver<Name>.cpp.
#include "platform/audio/AudioDriver.h"

#include <algorithm>

// Puts state checks and shared bookkeeping in front of the back end's Driver functions. The order
// is Init, CreateBuffers, Start, Stop, DisposeBuffers; a call out of order mostly returns an error
// code without reaching the back end. A non-null m_pCallbacks also marks that buffers exist, and
// m_running that the driver was started. m_failureMutex guards the failure text, the stop report
// and changes of the callbacks pointer.
bool CAudioDriver::Init()
{
    if (!m_initialised)
    {
        // Drops the reason of an earlier failed attempt; after a failure m_initialised stays
        // false, so Init can be tried again.
        SetFailureReason(std::string());
        m_initialised = DriverInit();
    }
    return m_initialised;
}

std::string CAudioDriver::GetFailureReason() const
{
    std::lock_guard<std::mutex> guard(m_failureMutex);
    return m_failureReason;
}

void CAudioDriver::SetFailureReason(const std::string& reason)
{
    std::lock_guard<std::mutex> guard(m_failureMutex);
    m_failureReason = reason;
}

void CAudioDriver::ReportStopped(const std::string& reason)
{
    std::lock_guard<std::mutex> guard(m_failureMutex);
    // Only the first report after a Start counts. DriverStopped runs with the mutex held, so
    // DisposeBuffers cannot clear the pointer under it, and the callback must not call
    // GetFailureReason, Start or DisposeBuffers, which lock the same non-recursive mutex.
    if (m_stopReported)
        return;
    m_stopReported = true;
    m_failureReason = reason;
    if (m_pCallbacks)
        m_pCallbacks->DriverStopped(reason);
}

int CAudioDriver::GetChannels(int* pInputs, int* pOutputs) const
{
    if (!m_initialised)
        return audioNotPresent;
    if (!pInputs || !pOutputs)
        return audioInvalidParameter;
    return DriverChannels(pInputs, pOutputs);
}

int CAudioDriver::GetBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const
{
    if (!m_initialised)
        return audioNotPresent;
    if (!pMin || !pMax || !pPreferred || !pGranularity)
        return audioInvalidParameter;
    return DriverBufferSize(pMin, pMax, pPreferred, pGranularity);
}

int CAudioDriver::GetSampleRate(double* pRate) const
{
    if (!m_initialised)
        return audioNotPresent;
    if (!pRate)
        return audioInvalidParameter;
    return DriverSampleRate(pRate);
}

int CAudioDriver::SetSampleRate(double rate)
{
    if (!m_initialised)
        return audioNotPresent;
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (!(rate > 0.0))
        return audioInvalidParameter;
    return DriverSetSampleRate(rate);
}

std::string CAudioDriver::DriverChannelName(int channel, bool isInput) const
{
    // Names count from 1: input channel 0 is "In 1".
    return std::string(isInput ? "In " : "Out ") + std::to_string(channel + 1);
}

int CAudioDriver::GetChannelInfo(AudioChannelInfo* pInfo) const
{
    if (!m_initialised)
        return audioNotPresent;
    int inputs = 0;
    int outputs = 0;
    // The order matters: pInfo is tested before it is read, and DriverChannels fills the counts
    // before the channel is compared with them.
    if (!pInfo || DriverChannels(&inputs, &outputs) != audioOk || pInfo->channel < 0 ||
        pInfo->channel >= (pInfo->isInput ? inputs : outputs))
        return audioInvalidParameter;
    pInfo->sampleType = DriverChannelType(pInfo->channel, pInfo->isInput);
    pInfo->name = DriverChannelName(pInfo->channel, pInfo->isInput);
    return audioOk;
}

int CAudioDriver::CreateBuffers(AudioBufferInfo* pInfos, int count, int blockSize, IAudioDriverCallbacks* pCallbacks)
{
    if (!m_initialised)
        return audioNotPresent;
    if (m_running || m_pCallbacks)
        return audioInvalidMode;
    int inputs = 0;
    int outputs = 0;
    if (!pInfos || count < 0 || blockSize <= 0 || !pCallbacks || DriverChannels(&inputs, &outputs) != audioOk)
        return audioInvalidParameter;
    // All entries are checked before anything is changed, so a refused request leaves pInfos as it
    // was.
    for (int i = 0; i < count; ++i)
    {
        const AudioBufferInfo& info = pInfos[i];
        if (info.channel < 0 || info.channel >= (info.isInput ? inputs : outputs))
            return audioInvalidParameter;
    }
    m_memory.clear();
    m_infos.assign(pInfos, pInfos + count);
    m_blockSize = blockSize;
    for (int i = 0; i < count; ++i)
    {
        const int size = std::max(AudioSampleTypeSize(DriverChannelType(pInfos[i].channel, pInfos[i].isInput)), 1);
        for (int half = 0; half < 2; ++half)
        {
            // Each channel gets two zeroed halves: 4-byte samples in blocks of 512 make two of
            // 2048 bytes.
            m_memory.emplace_back(size_t(size) * size_t(blockSize), uint8_t(0));
            pInfos[i].buffers[half] = m_memory.back().data();
        }
        // Copied again because the assign above ran before the buffer pointers were filled in.
        m_infos[size_t(i)] = pInfos[i];
    }
    {
        std::lock_guard<std::mutex> guard(m_failureMutex);
        m_pCallbacks = pCallbacks;
    }
    const int result = DriverPrepare();
    // DisposeBuffers calls DriverDispose here too, so a back end must cope with being disposed
    // after a failed prepare.
    if (result != audioOk)
        DisposeBuffers();
    return result;
}

int CAudioDriver::DisposeBuffers()
{
    if (!m_pCallbacks)
        return audioInvalidMode;
    if (m_running)
        Stop();
    // The back end lets go of the buffers before their memory is freed below.
    DriverDispose();
    {
        std::lock_guard<std::mutex> guard(m_failureMutex);
        m_pCallbacks = nullptr;
    }
    m_infos.clear();
    m_memory.clear();
    return audioOk;
}

int CAudioDriver::Start()
{
    if (!m_pCallbacks || m_running)
        return audioInvalidMode;
    {
        // Cleared before DriverStart, so that a stop reported while starting is not wiped out.
        std::lock_guard<std::mutex> guard(m_failureMutex);
        m_failureReason.clear();
        m_stopReported = false;
    }
    const int result = DriverStart();
    m_running = result == audioOk;
    return result;
}

int CAudioDriver::Stop()
{
    if (!m_running)
        return audioOk;
    // Cleared whatever DriverStop returns, so a second Stop does nothing and gives audioOk.
    m_running = false;
    return DriverStop();
}

std::vector<AudioDriverEntry> DefaultAudioDrivers()
{
    // The position is the driver's number, "Offline" being 1; build_example uses it as the ASIO
    // Out's option index, so reordering changes which driver a number means.
    return {
        {"JACK", [] { return CreateAudioDriverJack(); }},
        {"Offline", [] { return CreateAudioDriverOffline(); }},
    };
}
