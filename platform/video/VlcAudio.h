// libvlc's audio decoding as a stream of 16-bit samples: an instance made
// from the caller's arguments, one media with the sample-memory output's
// callbacks, one player. The component side sees only this header.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The player's states as libvlc numbers them (what a component reports).
namespace VlcState
{
constexpr int kPlaying = 3;
constexpr int kPaused = 4;
constexpr int kStopped = 5;
constexpr int kEnded = 6;
}

// What hears the decoded audio. Called on libvlc's threads, never after the
// stream that calls it is destroyed.
class IVlcAudioReceiver
{
public:
    // One decoded buffer: frames x channels interleaved signed samples.
    virtual void OnVlcSamples(const int16_t* pSamples, int channels, int rate, int frames, int bitsPerSample) = 0;
    // The media played to its end (or could not be read on).
    virtual void OnVlcEnded() = 0;

protected:
    ~IVlcAudioReceiver() = default;
};

// Main thread. Destruction stops the player (waiting for libvlc's threads)
// and releases player and instance.
class CVlcAudioStream
{
public:
    // The instance from args, the media at location (a URL, or a plain file
    // path when it names no scheme), the sample callbacks as media options,
    // the player, playing. A stream output chain among args ("--sout=X",
    // or "--sout" then X) is given to the media, where libvlc 3 reads it. Null with the reason in *pError when libvlc
    // makes no instance or no media.
    static std::unique_ptr<CVlcAudioStream> Open(const std::vector<std::string>& args, const std::string& location,
                                                 IVlcAudioReceiver* pReceiver, std::string* pError);
    ~CVlcAudioStream();
    CVlcAudioStream(const CVlcAudioStream&) = delete;
    CVlcAudioStream& operator=(const CVlcAudioStream&) = delete;

    // Toggles pause.
    void Pause();
    // libvlc's state (VlcState numbers; 0 idle ... 7 error).
    int GetState() const;
    // 0 .. 1 through the media; 0 when unknown.
    float GetPosition() const;

    struct Impl;

private:
    explicit CVlcAudioStream(std::unique_ptr<Impl> pImpl);
    std::unique_ptr<Impl> m_pImpl;
};

// The arguments that make the instance transcode audio to 16-bit samples at
// rate and hand them to the sample-memory output.
std::vector<std::string> VlcTranscodeArguments(int rate);
