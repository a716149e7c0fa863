// CVlcAudioStream: libvlc's sample-memory stream output. The callbacks'
// addresses go to libvlc as decimal media options; the prerender callback
// hands libvlc a buffer of the size it asks for, the postrender one passes
// the samples on.
#include "platform/video/VlcAudio.h"

#include "platform/video/VlcMedia.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

struct CVlcAudioStream::Impl
{
    libvlc_instance_t* pInstance = nullptr;
    libvlc_media_player_t* pPlayer = nullptr;
    IVlcAudioReceiver* pReceiver = nullptr;
    // Written by the decoding thread only (prerender), read by it in
    // postrender.
    std::vector<uint8_t> buffer;

    ~Impl()
    {
        if (pPlayer)
        {
            libvlc_event_detach(libvlc_media_player_event_manager(pPlayer), libvlc_MediaPlayerEndReached, &OnEnd,
                                this);
            libvlc_event_detach(libvlc_media_player_event_manager(pPlayer), libvlc_MediaPlayerEncounteredError,
                                &OnEnd, this);
            libvlc_media_player_stop(pPlayer);
            libvlc_media_player_release(pPlayer);
        }
        if (pInstance)
            libvlc_release(pInstance);
    }

    static void Prerender(void* pData, uint8_t** ppBuffer, size_t size)
    {
        auto* self = static_cast<Impl*>(pData);
        // Never an empty vector: its null data would read as no buffer.
        const size_t bytes = size > 0 ? size : 1;
        if (self->buffer.size() != bytes)
            self->buffer.assign(bytes, 0);
        *ppBuffer = self->buffer.data();
    }

    static void Postrender(void* pData, uint8_t* pBuffer, unsigned channels, unsigned rate, unsigned frames,
                           unsigned bitsPerSample, size_t size, int64_t /*pts*/)
    {
        auto* self = static_cast<Impl*>(pData);
        // Only whole 16-bit frames inside the buffer reach the receiver.
        if (bitsPerSample != 16 || channels == 0 || !pBuffer)
            return;
        const size_t whole = size / (2u * channels);
        const int count = int(frames < whole ? frames : whole);
        self->pReceiver->OnVlcSamples(reinterpret_cast<const int16_t*>(pBuffer), int(channels), int(rate), count,
                                      int(bitsPerSample));
    }

    static void OnEnd(const libvlc_event_t* /*pEvent*/, void* pData)
    {
        static_cast<Impl*>(pData)->pReceiver->OnVlcEnded();
    }
};

namespace
{
std::string AddressOption(const char* name, const void* pAddress)
{
    char text[512];
    std::snprintf(text, sizeof text, ":%s=%lld", name, static_cast<long long>(reinterpret_cast<intptr_t>(pAddress)));
    return text;
}

// The sample-memory output reads its callbacks from its own configuration
// (the stream output does not see the media's options): a chain that ends
// in a bare "smem" gets them there.
std::string WithCallbacks(const std::string& chain, const void* pData)
{
    static const std::string kBare = "smem";
    if (chain.size() < kBare.size() || chain.compare(chain.size() - kBare.size(), kBare.size(), kBare) != 0)
        return chain;
    char config[512];
    std::snprintf(config, sizeof config,
                  "{audio-prerender-callback=%lld,audio-postrender-callback=%lld,audio-data=%lld,time-sync=1}",
                  static_cast<long long>(reinterpret_cast<intptr_t>(&CVlcAudioStream::Impl::Prerender)),
                  static_cast<long long>(reinterpret_cast<intptr_t>(&CVlcAudioStream::Impl::Postrender)),
                  static_cast<long long>(reinterpret_cast<intptr_t>(pData)));
    return chain + config;
}

// libvlc 3's players ignore a stream output chain given to the instance:
// "--sout=X" (or "--sout" then X) among the arguments becomes the media
// option ":sout=X"; the rest stay the instance's.
void SplitStreamOutput(const std::vector<std::string>& args, const void* pData, std::vector<std::string>* pInstance,
                       std::vector<std::string>* pMedia)
{
    static const std::string kJoined = "--sout=";
    for (size_t i = 0; i < args.size(); i++)
    {
        if (args[i].compare(0, kJoined.size(), kJoined) == 0)
            pMedia->push_back(":sout=" + WithCallbacks(args[i].substr(kJoined.size()), pData));
        else if (args[i] == "--sout" && i + 1 < args.size())
            pMedia->push_back(":sout=" + WithCallbacks(args[++i], pData));
        else
            pInstance->push_back(args[i]);
    }
}
}

std::vector<std::string> VlcTranscodeArguments(int rate)
{
    char transcode[256];
    std::snprintf(transcode, sizeof transcode, "#transcode{vcodec=none,acodec=s16l,samplerate=%d}:smem", rate);
    // libvlc 3 finds its plug-ins itself and refuses "--plugin-path".
    return { "-I", "<dummy>", "--ignore-config", "--sout", transcode };
}

CVlcAudioStream::CVlcAudioStream(std::unique_ptr<Impl> pImpl) : m_pImpl(std::move(pImpl)) {}

CVlcAudioStream::~CVlcAudioStream() = default;

std::unique_ptr<CVlcAudioStream> CVlcAudioStream::Open(const std::vector<std::string>& args,
                                                       const std::string& location, IVlcAudioReceiver* pReceiver,
                                                       std::string* pError)
{
    auto pImpl = std::make_unique<Impl>();
    pImpl->pReceiver = pReceiver;
    std::vector<std::string> instanceArgs;
    std::vector<std::string> mediaOptions;
    SplitStreamOutput(args, pImpl.get(), &instanceArgs, &mediaOptions);
    pImpl->pInstance = NewVlcInstance(instanceArgs);
    if (!pImpl->pInstance)
    {
        if (pError)
            *pError = "libvlc made no instance from the arguments";
        return nullptr;
    }
    libvlc_media_t* pMedia = NewVlcMedia(pImpl->pInstance, location);
    if (!pMedia)
    {
        if (pError)
            *pError = "libvlc cannot open \"" + location + "\"";
        return nullptr;
    }
    const std::string options[] = {
        ":no-video-title-show",
        AddressOption("sout-smem-audio-prerender-callback", reinterpret_cast<const void*>(&Impl::Prerender)),
        AddressOption("sout-smem-audio-postrender-callback", reinterpret_cast<const void*>(&Impl::Postrender)),
        AddressOption("sout-smem-audio-data", pImpl.get()),
        ":sout-smem-time-sync=1",
    };
    for (const std::string& option : options)
        libvlc_media_add_option(pMedia, option.c_str());
    for (const std::string& option : mediaOptions)
        libvlc_media_add_option(pMedia, option.c_str());
    pImpl->pPlayer = libvlc_media_player_new_from_media(pMedia);
    libvlc_media_release(pMedia);
    if (!pImpl->pPlayer)
    {
        if (pError)
            *pError = "libvlc made no player";
        return nullptr;
    }
    libvlc_event_manager_t* pEvents = libvlc_media_player_event_manager(pImpl->pPlayer);
    libvlc_event_attach(pEvents, libvlc_MediaPlayerEndReached, &Impl::OnEnd, pImpl.get());
    libvlc_event_attach(pEvents, libvlc_MediaPlayerEncounteredError, &Impl::OnEnd, pImpl.get());
    libvlc_media_player_play(pImpl->pPlayer);
    return std::unique_ptr<CVlcAudioStream>(new CVlcAudioStream(std::move(pImpl)));
}

void CVlcAudioStream::Pause()
{
    libvlc_media_player_pause(m_pImpl->pPlayer);
}

int CVlcAudioStream::GetState() const
{
    return int(libvlc_media_player_get_state(m_pImpl->pPlayer));
}

float CVlcAudioStream::GetPosition() const
{
    const float position = libvlc_media_player_get_position(m_pImpl->pPlayer);
    return position < 0.0f ? 0.0f : position;
}
