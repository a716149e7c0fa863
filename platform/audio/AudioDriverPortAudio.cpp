// The PortAudio back end of CAudioStream: open, start and close of the one
// 16-bit stereo stream, device lists through PortAudio's host APIs, and the
// process's one PortAudio session those share.
#include "platform/audio/AudioStream.h"

#include "platform/audio/AudioDriver.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{

std::atomic<bool> s_failNextClose {false};

// ALSA prints every PCM it cannot open while PortAudio lists devices (dozens
// of lines on a machine without a sound card); our callers report failures
// in their own words.
void DropAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                     const char* /*format*/, ...)
{
}

// PortAudio, once for the whole process: initialising it makes every host
// API enumerate its devices (ALSA opens each PCM it knows, the JACK host
// connects a client of its own), so it happens on first use and is undone
// at exit, not once per device list. PortAudio's JACK host asserts (and
// aborts the process) when it deactivates, unregisters or closes on a server
// that went away, as Pa_CloseStream and Pa_Terminate would; a watcher client
// of that same server tells when it is gone, and from then on the JACK
// devices leave the list, their streams are abandoned rather than closed
// and PortAudio is left to the end of the process.
// Main thread, but for the watcher's shutdown callback.
class CPortAudioSession
{
public:
    static CPortAudioSession& Instance()
    {
        static CPortAudioSession session;
        return session;
    }

    // PortAudio is up (after a failure the next call tries again; after
    // the exit's termination never again).
    bool Acquire()
    {
        if (m_initialised || m_terminated)
            return m_initialised;
        QuietJackLibrary();
        snd_lib_error_set_handler(&DropAlsaMessage);
        if (Pa_Initialize() != paNoError)
            return false;
        m_initialised = true;
        m_jackApi = Pa_HostApiTypeIdToHostApiIndex(paJACK);
        if (m_jackApi >= 0)
            WatchJackServer();
        std::atexit(&CPortAudioSession::TerminateAtExit);
        return true;
    }

    bool IsActive() const { return m_initialised; }

    // A device PortAudio can still use: not one of a JACK server that went
    // away (PortAudio's JACK host knows nothing newer than its start).
    bool IsUsable(PaDeviceIndex device) const
    {
        const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(device);
        return pInfo && (pInfo->hostApi != m_jackApi || !IsJackLost());
    }

    bool IsJackLost() const
    {
        if (m_jackApi < 0)
            return false;
        if (m_jackGone || !m_pWatch)
            return true;
        // A question the server must answer: the shutdown callback may not
        // have run yet for a server that has just gone.
        char* pUuid = jack_get_uuid_for_client_name(m_pWatch, jack_get_client_name(m_pWatch));
        if (!pUuid)
            return true;
        jack_free(pUuid);
        return false;
    }

private:
    CPortAudioSession() = default;

    // Right after PortAudio's own client connected, so both speak to the
    // same server; a server gone in between counts as lost.
    void WatchJackServer()
    {
        jack_status_t status {};
        m_pWatch = jack_client_open("schematic-watch", JackNoStartServer, &status);
        if (m_pWatch)
            jack_on_info_shutdown(m_pWatch, &CPortAudioSession::OnJackShutdown, this);
    }

    // JACK's thread.
    static void OnJackShutdown(jack_status_t /*code*/, const char* /*reason*/, void* pArg)
    {
        static_cast<CPortAudioSession*>(pArg)->m_jackGone = true;
    }

    static void TerminateAtExit()
    {
        CPortAudioSession& session = Instance();
        const bool jackLost = session.IsJackLost();
        if (session.m_pWatch)
            jack_client_close(session.m_pWatch);
        session.m_pWatch = nullptr;
        // PortAudio's JACK host would assert on its dead client: PortAudio
        // is then left as it is (and stays usable to the destructors that
        // follow); the process ends anyway.
        session.m_terminated = true;
        if (jackLost)
            return;
        Pa_Terminate();
        session.m_initialised = false;
    }

    bool m_initialised = false;
    bool m_terminated = false;
    PaHostApiIndex m_jackApi = -1;          // -1: PortAudio found no JACK server
    jack_client_t* m_pWatch = nullptr;
    std::atomic<bool> m_jackGone {false};
};

CPortAudioSession& Session()
{
    return CPortAudioSession::Instance();
}

int StreamTrampoline(const void* pInput, void* pOutput, unsigned long frames, const PaStreamCallbackTimeInfo* pTime,
                     PaStreamCallbackFlags flags, void* pArg)
{
    return CAudioStream::Dispatch(pInput, pOutput, frames, pArg);
}

} // namespace

// A stream that had to be abandoned (its JACK server went away) keeps its
// link for good: a callback still under way then never meets a freed or a
// reused one.
struct CAudioStream::CLink
{
    Callback callback;
    std::atomic<int> blocks {0};
};

CAudioStream::~CAudioStream()
{
    Stop();
    delete m_pLink;
}

int CAudioStream::GetBlockCount() const
{
    return m_pLink ? m_pLink->blocks.load() : 0;
}

int CAudioStream::Dispatch(const void* pInput, void* pOutput, unsigned long frames, void* pArg)
{
    auto* pLink = static_cast<CLink*>(pArg);
    if (pLink->callback)
        pLink->callback(static_cast<const int16_t*>(pInput), static_cast<int16_t*>(pOutput), int(frames));
    else
        std::memset(pOutput, 0, frames * 4);
    pLink->blocks++;
    return paContinue;
}

int CAudioStream::Start(int inputDevice, int outputDevice, int rate, Callback callback)
{
    if (m_running)
        return -1;
    if (!Session().Acquire())
        return 1;
    if (inputDevice < 0)
        inputDevice = Pa_GetDefaultInputDevice();
    if (outputDevice < 0)
        outputDevice = Pa_GetDefaultOutputDevice();
    // Devices beyond the list or of a JACK server gone are not opened.
    const int deviceCount = Pa_GetDeviceCount();
    if (inputDevice >= deviceCount || (inputDevice >= 0 && !Session().IsUsable(inputDevice)))
        inputDevice = -1;
    if (outputDevice >= deviceCount || (outputDevice >= 0 && !Session().IsUsable(outputDevice)))
        outputDevice = -1;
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
    delete m_pLink;
    m_pLink = new CLink {std::move(callback)};
    PaStream* pStream = nullptr;
    PaError error = paInvalidDevice;
    if (useOut)
        error = Pa_OpenStream(&pStream, useIn ? &in : nullptr, &out, double(rate), kFramesPerBuffer, paClipOff,
                              &StreamTrampoline, m_pLink);
    if (error == paNoError)
    {
        error = Pa_StartStream(pStream);
        if (error != paNoError)
            Pa_CloseStream(pStream);
    }
    if (error != paNoError)
    {
        m_pLink->callback = nullptr;
        return error == paInvalidSampleRate ? 2 : 1;
    }
    m_pStream = pStream;
    m_device = outputDevice;
    m_rate = rate;
    m_running = true;
    return 0;
}

bool CAudioStream::Stop()
{
    if (!m_running)
        return true;
    auto* pStream = static_cast<PaStream*>(m_pStream);
    PaError stopError = paNoError;
    PaError closeError = paNoError;
    if (!Session().IsActive())
    {
        // PortAudio has ended at exit and closed every stream itself.
    }
    else if (Session().IsUsable(m_device))
    {
        // Stop waits for the callback to end; close then frees the stream.
        stopError = Pa_StopStream(pStream);
        closeError = Pa_CloseStream(pStream);
        m_pLink->callback = nullptr;
    }
    else
    {
        // A stream of a JACK server that went away runs no callback any
        // more and cannot be closed without aborting the process: it is
        // abandoned, link and all.
        m_pLink = nullptr;
    }
    if (s_failNextClose.exchange(false))
        closeError = paInternalError;
    // A failed close still leaves nothing running: a "running" flag that
    // survives it would refuse every later start.
    m_pStream = nullptr;
    m_device = -1;
    m_running = false;
    return stopError == paNoError && closeError == paNoError;
}

void CAudioStream::FailNextCloseForTesting()
{
    s_failNextClose = true;
}

std::vector<AudioStreamDevice> CAudioStream::EnumerateDevices()
{
    std::vector<AudioStreamDevice> devices;
    if (!Session().Acquire())
        return devices;
    const int count = Pa_GetDeviceCount();
    for (int id = 0; id < count; ++id)
    {
        const PaDeviceInfo* pInfo = Pa_GetDeviceInfo(id);
        if (!pInfo || (pInfo->maxInputChannels < 1 && pInfo->maxOutputChannels < 1) || !Session().IsUsable(id))
            continue;
        devices.push_back({id, pInfo->name ? pInfo->name : "", pInfo->maxOutputChannels > 0});
    }
    return devices;
}

bool CAudioStream::HasStarted()
{
    return Session().IsActive();
}

int CAudioStream::FindHostApiOutputDevice(const std::string& hostApiName)
{
    if (!Session().Acquire())
        return -1;
    int device = -1;
    for (int api = 0; api < Pa_GetHostApiCount(); ++api)
    {
        const PaHostApiInfo* pApi = Pa_GetHostApiInfo(api);
        if (pApi && pApi->name && hostApiName == pApi->name)
            device = pApi->defaultOutputDevice;
    }
    return device >= 0 && Session().IsUsable(device) ? device : -1;
}
