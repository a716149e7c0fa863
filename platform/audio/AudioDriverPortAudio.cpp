// The PortAudio back end of CAudioStream: open, start and close of the one
// 16-bit stereo stream, device lists through PortAudio's host APIs.
#include "platform/audio/AudioStream.h"

#include "platform/audio/AudioDriver.h"

#include <portaudio.h>

#include <atomic>
#include <cstring>

namespace
{

std::atomic<bool> s_failNextClose {false};

int StreamTrampoline(const void* pInput, void* pOutput, unsigned long frames, const PaStreamCallbackTimeInfo* pTime,
                     PaStreamCallbackFlags flags, void* pArg)
{
    return CAudioStream::Dispatch(pInput, pOutput, frames, pArg);
}

} // namespace

CAudioStream::~CAudioStream()
{
    Stop();
}

int CAudioStream::Dispatch(const void* pInput, void* pOutput, unsigned long frames, void* pArg)
{
    auto* pSelf = static_cast<CAudioStream*>(pArg);
    if (pSelf->m_callback)
        pSelf->m_callback(static_cast<const int16_t*>(pInput), static_cast<int16_t*>(pOutput), int(frames));
    else
        std::memset(pOutput, 0, frames * 4);
    pSelf->m_blocks++;
    return paContinue;
}

int CAudioStream::Start(int inputDevice, int outputDevice, int rate, Callback callback)
{
    if (m_running)
        return -1;
    QuietJackLibrary();
    if (Pa_Initialize() != paNoError)
        return 1;
    if (inputDevice < 0)
        inputDevice = Pa_GetDefaultInputDevice();
    if (outputDevice < 0)
        outputDevice = Pa_GetDefaultOutputDevice();
    PaStreamParameters in {};
    in.device = inputDevice;
    in.channelCount = 2;
    in.sampleFormat = paInt16;
    PaStreamParameters out = in;
    out.device = outputDevice;
    // A direction without a device (none here) runs half duplex.
    const PaDeviceInfo* pInInfo = inputDevice >= 0 ? Pa_GetDeviceInfo(inputDevice) : nullptr;
    const PaDeviceInfo* pOutInfo = outputDevice >= 0 ? Pa_GetDeviceInfo(outputDevice) : nullptr;
    if (pInInfo)
        in.suggestedLatency = pInInfo->defaultLowOutputLatency;
    if (pOutInfo)
        out.suggestedLatency = pOutInfo->defaultLowOutputLatency;
    const bool useIn = pInInfo && pInInfo->maxInputChannels >= 2;
    const bool useOut = pOutInfo && pOutInfo->maxOutputChannels >= 2;
    m_callback = std::move(callback);
    m_blocks = 0;
    PaStream* pStream = nullptr;
    PaError error = paInvalidDevice;
    if (useOut)
        error = Pa_OpenStream(&pStream, useIn ? &in : nullptr, &out, double(rate), kFramesPerBuffer, paClipOff,
                              &StreamTrampoline, this);
    if (error == paNoError)
    {
        error = Pa_StartStream(pStream);
        if (error != paNoError)
            Pa_CloseStream(pStream);
    }
    if (error != paNoError)
    {
        Pa_Terminate();
        m_callback = nullptr;
        return error == paInvalidSampleRate ? 2 : 1;
    }
    m_pStream = pStream;
    m_rate = rate;
    m_running = true;
    return 0;
}

bool CAudioStream::Stop()
{
    if (!m_running)
        return true;
    auto* pStream = static_cast<PaStream*>(m_pStream);
    // Stop waits for the callback to end; close then frees the stream.
    const PaError stopError = Pa_StopStream(pStream);
    PaError closeError = Pa_CloseStream(pStream);
    if (s_failNextClose.exchange(false))
        closeError = paInternalError;
    Pa_Terminate();
    // A failed close still leaves nothing running: a "running" flag that
    // survives it would refuse every later start.
    m_pStream = nullptr;
    m_running = false;
    m_callback = nullptr;
    return stopError == paNoError && closeError == paNoError;
}

void CAudioStream::FailNextCloseForTesting()
{
    s_failNextClose = true;
}

std::vector<AudioStreamDevice> CAudioStream::EnumerateDevices()
{
    std::vector<AudioStreamDevice> devices;
    QuietJackLibrary();
    if (Pa_Initialize() != paNoError)
        return devices;
    const int count = Pa_GetDeviceCount();
    for (int id = 0; id < count; ++id)
    {
        const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(id);
        if (!pInfo || (pInfo->maxInputChannels < 1 && pInfo->maxOutputChannels < 1))
            continue;
        devices.push_back({id, pInfo->name ? pInfo->name : "", pInfo->maxOutputChannels > 0});
    }
    Pa_Terminate();
    return devices;
}

int CAudioStream::FindHostApiOutputDevice(const std::string& hostApiName)
{
    QuietJackLibrary();
    if (Pa_Initialize() != paNoError)
        return -1;
    int device = -1;
    for (int api = 0; api < Pa_GetHostApiCount(); ++api)
    {
        const PaHostApiInfo* pApi = Pa_GetHostApiInfo(api);
        if (pApi && pApi->name && hostApiName == pApi->name)
            device = pApi->defaultOutputDevice;
    }
    Pa_Terminate();
    return device;
}
