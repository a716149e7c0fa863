// libvlc's video decoding into buffers of the caller's: a player whose
// decoded pictures (32-bit RGB, a size the caller chooses) are written into
// whatever buffer the caller's target hands out, and the probe that finds a
// location's video size.
#pragma once
#include <atomic>
#include <memory>
#include <string>

// What receives the pictures, on libvlc's decoding thread: LockFrame hands
// out the buffer the next picture is written into (width x height x 4
// bytes), UnlockFrame follows once it is written.
class IVlcFrameTarget
{
public:
    virtual void* LockFrame() = 0;
    virtual void UnlockFrame() = 0;
    // On libvlc's event thread: the player began playing, paused, stopped,
    // played to the media's end or failed.
    virtual void PlayerChanged() = 0;

protected:
    ~IVlcFrameTarget() = default;
};

// Main thread. Destruction stops the player and releases media, player and
// instance.
class CVlcVideoPlayer
{
public:
    // Null when libvlc makes no instance or no player.
    static std::unique_ptr<CVlcVideoPlayer> Create();
    ~CVlcVideoPlayer();
    CVlcVideoPlayer(const CVlcVideoPlayer&) = delete;
    CVlcVideoPlayer& operator=(const CVlcVideoPlayer&) = delete;

    // The media at location (a URL, or a file path when it names no
    // scheme); false when libvlc makes none.
    bool Open(const std::string& location);
    // Pictures go only to the target, width x height, 32-bit RGB (BGRX in
    // memory), rows of width x 4 bytes. The target outlives the player.
    void SetFrameTarget(IVlcFrameTarget* pTarget, int width, int height);
    void Play();
    void TogglePause();
    // Waits for libvlc's decoding threads to end.
    void Stop();
    void NextFrame();
    void SetMute(bool mute);
    bool IsPlaying() const;
    bool IsPaused() const;
    // 0 .. 1 through the media; 0 when unknown.
    float GetPosition() const;

    struct Impl;

private:
    explicit CVlcVideoPlayer(std::unique_ptr<Impl> pImpl);
    std::unique_ptr<Impl> m_pImpl;
};

struct VlcVideoSize
{
    int width = 0;
    int height = 0;
};

// Any thread; blocks. The size of the first picture libvlc decodes at
// location, with the audio muted; zero when none comes within
// timeoutSeconds, when libvlc cannot open the location, or as soon as
// *pCancel is set.
VlcVideoSize ProbeVlcVideoSize(const std::string& location, double timeoutSeconds, const std::atomic<bool>* pCancel);
