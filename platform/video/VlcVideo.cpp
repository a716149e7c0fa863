// CVlcVideoPlayer and the size probe over libvlc's video callbacks.
#include "platform/video/VlcVideo.h"

#include "platform/video/VlcMedia.h"

#include <chrono>
#include <mutex>
#include <thread>

// The state libvlc's callbacks work on: its own address is their opaque pointer, so it must stay
// at one place on the heap until the player has stopped. The player and the instance are set by
// Create, the media by Open, the target by SetFrameTarget.
struct CVlcVideoPlayer::Impl
{
    libvlc_instance_t* pInstance = nullptr;
    libvlc_media_t* pMedia = nullptr;
    libvlc_media_player_t* pPlayer = nullptr;
    IVlcFrameTarget* pTarget = nullptr;

    ~Impl()
    {
        if (pPlayer)
        {
            // The handlers are attached in SetFrameTarget, so a player that never got a target has
            // none to detach. Detaching comes before the stop, so the target hears no
            // PlayerChanged from this teardown.
            if (pTarget)
            {
                libvlc_event_manager_t* pEvents = libvlc_media_player_event_manager(pPlayer);
                for (libvlc_event_type_t type : kPlayerEvents)
                    libvlc_event_detach(pEvents, type, &OnPlayerEvent, this);
            }
            libvlc_media_player_stop(pPlayer);
            libvlc_media_player_release(pPlayer);
        }
        if (pMedia)
            libvlc_media_release(pMedia);
        if (pInstance)
            libvlc_release(pInstance);
    }

    static void* Lock(void* pOpaque, void** planes)
    {
        auto* self = static_cast<Impl*>(pOpaque);
        // RV32 is a packed format with a single plane, so one pointer is enough. The null returned
        // is the picture's identifier, which Unlock ignores.
        planes[0] = self->pTarget->LockFrame();
        return nullptr;
    }
    static void Unlock(void* pOpaque, void* /*picture*/, void* const* /*planes*/)
    {
        static_cast<Impl*>(pOpaque)->pTarget->UnlockFrame();
    }
    static void OnPlayerEvent(const libvlc_event_t* /*pEvent*/, void* pData)
    {
        static_cast<Impl*>(pData)->pTarget->PlayerChanged();
    }
    // One list for attaching and detaching, which keeps the two in step.
    static constexpr libvlc_event_type_t kPlayerEvents[] = {
        libvlc_MediaPlayerPlaying, libvlc_MediaPlayerPaused, libvlc_MediaPlayerStopped,
        libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError,
    };
};

CVlcVideoPlayer::CVlcVideoPlayer(std::unique_ptr<Impl> pImpl) : m_pImpl(std::move(pImpl)) {}

CVlcVideoPlayer::~CVlcVideoPlayer() = default;

std::unique_ptr<CVlcVideoPlayer> CVlcVideoPlayer::Create()
{
    auto pImpl = std::make_unique<Impl>();
    // libvlc 3 finds its plug-ins itself and refuses "--plugin-path".
    pImpl->pInstance = NewVlcInstance({ "-I", "dummy", "--ignore-config", "--no-video-title-show" });
    // On this and the next early return pImpl's destructor releases whatever has been made so far.
    if (!pImpl->pInstance)
        return nullptr;
    pImpl->pPlayer = libvlc_media_player_new(pImpl->pInstance);
    if (!pImpl->pPlayer)
        return nullptr;
    return std::unique_ptr<CVlcVideoPlayer>(new CVlcVideoPlayer(std::move(pImpl)));
}

bool CVlcVideoPlayer::Open(const std::string& location)
{
    // The new media is made before the old one is let go, so a failed Open leaves the previous
    // media in place. The reference kept in pMedia is this class's own; the player holds another.
    libvlc_media_t* pMedia = NewVlcMedia(m_pImpl->pInstance, location);
    if (!pMedia)
        return false;
    if (m_pImpl->pMedia)
        libvlc_media_release(m_pImpl->pMedia);
    m_pImpl->pMedia = pMedia;
    libvlc_media_player_set_media(m_pImpl->pPlayer, pMedia);
    return true;
}

void CVlcVideoPlayer::SetFrameTarget(IVlcFrameTarget* pTarget, int width, int height)
{
    // Attached with the first target and not again, so replacing a target does not double the
    // PlayerChanged calls. The target is stored before attaching because OnPlayerEvent follows the
    // pointer without a check.
    if (!m_pImpl->pTarget)
    {
        m_pImpl->pTarget = pTarget;
        libvlc_event_manager_t* pEvents = libvlc_media_player_event_manager(m_pImpl->pPlayer);
        for (libvlc_event_type_t type : Impl::kPlayerEvents)
            libvlc_event_attach(pEvents, type, &Impl::OnPlayerEvent, m_pImpl.get());
    }
    m_pImpl->pTarget = pTarget;
    libvlc_video_set_callbacks(m_pImpl->pPlayer, &Impl::Lock, &Impl::Unlock, nullptr, m_pImpl.get());
    // The last argument is the row length in bytes, four per pixel: a width of 320 gives rows of
    // 1280, and LockFrame's buffer must be laid out that way.
    libvlc_video_set_format(m_pImpl->pPlayer, "RV32", unsigned(width), unsigned(height), unsigned(width) * 4);
}

void CVlcVideoPlayer::Play()
{
    libvlc_media_player_play(m_pImpl->pPlayer);
}

void CVlcVideoPlayer::TogglePause()
{
    libvlc_media_player_pause(m_pImpl->pPlayer);
}

void CVlcVideoPlayer::Stop()
{
    libvlc_media_player_stop(m_pImpl->pPlayer);
}

void CVlcVideoPlayer::NextFrame()
{
    libvlc_media_player_next_frame(m_pImpl->pPlayer);
}

void CVlcVideoPlayer::SetMute(bool mute)
{
    libvlc_audio_set_mute(m_pImpl->pPlayer, mute ? 1 : 0);
}

bool CVlcVideoPlayer::IsPlaying() const
{
    return libvlc_media_player_get_state(m_pImpl->pPlayer) == libvlc_Playing;
}

bool CVlcVideoPlayer::IsPaused() const
{
    return libvlc_media_player_get_state(m_pImpl->pPlayer) == libvlc_Paused;
}

float CVlcVideoPlayer::GetPosition() const
{
    // libvlc answers -1 when it has no position to give; callers see 0 instead.
    const float position = libvlc_media_player_get_position(m_pImpl->pPlayer);
    return position < 0.0f ? 0.0f : position;
}

// ---- The probe

namespace
{
// Shared between libvlc's thread, which writes the size in ProbeFormat, and the probing thread,
// which polls it. The lock makes width and height arrive as a pair.
struct ProbeState
{
    std::mutex lock;
    VlcVideoSize size;
};

// The decoder's format offer: its size is what the probe wants; refusing
// it (0 buffers) keeps libvlc from decoding further.
unsigned ProbeFormat(void** ppOpaque, char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                     unsigned* lines)
{
    // On entry *ppOpaque holds the pointer given to libvlc_video_set_callbacks, here the probe's
    // state.
    auto* pState = static_cast<ProbeState*>(*ppOpaque);
    std::lock_guard<std::mutex> hold(pState->lock);
    pState->size.width = int(*width);
    pState->size.height = int(*height);
    return 0;
}

// libvlc demands a lock callback even though ProbeFormat, by refusing the format, leaves no
// picture to fill.
void* ProbeLock(void* /*pOpaque*/, void** planes)
{
    planes[0] = nullptr;
    return nullptr;
}
}

VlcVideoSize ProbeVlcVideoSize(const std::string& location, double timeoutSeconds, const std::atomic<bool>* pCancel)
{
    VlcVideoSize found;
    libvlc_instance_t* pInstance = NewVlcInstance({ "-I", "dummy", "--ignore-config" });
    // A missing instance needs no check of its own: NewVlcMedia returns null for it, no player is
    // made, and the zero size falls through to the end.
    libvlc_media_t* pMedia = NewVlcMedia(pInstance, location);
    libvlc_media_player_t* pPlayer = pMedia ? libvlc_media_player_new_from_media(pMedia) : nullptr;
    if (pPlayer)
    {
        ProbeState state;
        libvlc_video_set_callbacks(pPlayer, &ProbeLock, nullptr, nullptr, &state);
        libvlc_video_set_format_callbacks(pPlayer, &ProbeFormat, nullptr);
        libvlc_audio_set_mute(pPlayer, 1);
        libvlc_media_player_play(pPlayer);
        // The deadline uses the steady clock, so a change of the system time neither shortens nor
        // prolongs the wait. A timeout of zero or less skips the loop and yields a zero size.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (std::chrono::steady_clock::now() < end && !(pCancel && pCancel->load()))
        {
            {
                std::lock_guard<std::mutex> hold(state.lock);
                // A positive height is the sign that ProbeFormat has run. The size is looked at
                // before the player's state, so one already reported wins over a media that has
                // since ended.
                if (state.size.height > 0)
                {
                    found = state.size;
                    break;
                }
            }
            const libvlc_state_t now = libvlc_media_player_get_state(pPlayer);
            if (now == libvlc_Error || now == libvlc_Ended)
                break;
            // The lock is released before the sleep, so ProbeFormat can write in between; a new
            // size or a cancel is noticed after about 5 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The callbacks point at state, which lives in this block, so playback must be stopped
        // before the block ends.
        libvlc_media_player_stop(pPlayer);
        libvlc_media_player_release(pPlayer);
    }
    if (pMedia)
        libvlc_media_release(pMedia);
    if (pInstance)
        libvlc_release(pInstance);
    if (found.width < 1 || found.height < 1)
        return {};
    return found;
}
