// CAudioDriverOffline: renders blocks as fast as it can into a wave file
// (32-bit float, one channel per output) instead of playing them, and the
// reader of its settings (file name and length) that its factory uses.
// Every write is checked: a file that cannot be written (a full disk, a
// file-size limit) stops the render, and the driver reports it.
//
// The driver never destroys what the path names. A new file is created (and
// keeps the whole frames of a render that failed); an existing regular file
// is replaced only by a render that succeeded, written beside it and renamed
// over it (through a symbolic link: the file the link names); a pipe or a
// character device (/dev/null) gets a stream whose header holds the planned
// length; anything else (a folder, a block device) is refused untouched.
#pragma once
#include "platform/audio/AudioDriver.h"

#include <atomic>
#include <sys/types.h>
#include <thread>

struct OfflineDriverSetup
{
    std::string filePath;                   // POSIX path of the wave file
    double seconds = 10.0;                  // length rendered
    double sampleRate = 44100.0;
    int outputs = 2;
    int blockSize = 512;
    // Rendering waits for Release (a caller that builds the schematic's
    // code after the driver started).
    bool hold = false;
};

// The settings it reads: key "Software\Audio Drivers\Offline" under
// HKEY_CURRENT_USER, values "File" (text) and "Seconds" (number).
extern const char* const kOfflineDriverKey;

// The setup from those settings: "File", else "offline.wav", made absolute
// against the working folder at the call (the file is written where a
// caller says it is); "Seconds" 1 to 3600, else 10 (a damaged value never
// asks for an endless render); the other fields at their defaults, not held.
OfflineDriverSetup ReadOfflineDriverSetup();

class CAudioDriverOffline : public CAudioDriver
{
public:
    explicit CAudioDriverOffline(const OfflineDriverSetup& setup) : m_setup(setup) {}
    ~CAudioDriverOffline() override;

    // Any thread: true once the whole length is written and the file closed
    // without an error. A render that failed is never finished: it reports
    // itself (ReportStopped) with the file and the system's reason.
    bool IsFinished() const { return m_finished; }
    // Any thread: lets a held render begin.
    void Release();
    // The whole frames in the file so far.
    int64_t GetFramesWritten() const { return m_framesWritten; }
    // No deadline: the render waits for each block.
    bool IsRealTime() const override { return false; }

protected:
    bool DriverInit() override;
    int DriverChannels(int* pInputs, int* pOutputs) const override;
    int DriverBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const override;
    int DriverSampleRate(double* pRate) const override;
    int DriverSetSampleRate(double rate) override;
    int DriverStart() override;
    int DriverStop() override;

private:
    void Render();
    // The frames a render that runs to its end writes.
    int64_t PlannedFrames() const;
    // false with errno set when the file took less than all of it.
    bool WriteHeader(int64_t frames);
    // Appends a block's outputs to m_interleaved, interleaved.
    void QueueBlock(int index, int frames);
    // Writes the queued frames; false with errno set when the file took
    // less than all of them.
    bool WriteQueued();
    // After a failed write: the file keeps its whole frames and a header
    // that claims no more than those.
    void KeepWrittenFrames();
    // Opens what the render writes to (see the file's comment); false with
    // the failure reason set when the target is refused or cannot be opened.
    bool OpenTarget();
    // After a header that could not be written: closes the file and removes
    // it when this driver created it, never what was there before.
    void DiscardTarget();
    // At the end of a render of m_replaced: the finished file takes its
    // place, a failed one is removed. Empty when that went as planned, else
    // the message why the finished file is not in place: the system's
    // reason, or that m_replaced no longer names the file the render set
    // out to replace (whatever took its name stays).
    std::string PlaceReplacement(bool rendered);
    // "the offline audio file <path> could not be <what> (<system's reason>)"
    std::string FileFailure(const char* what, int error) const;
    std::string FileFailure(const char* what, const std::string& reason) const;

    OfflineDriverSetup m_setup;
    int m_file = -1;                        // descriptor while rendering
    // A pipe or a device: written in order, the header never rewritten.
    bool m_streamed = false;
    // The existing file a render replaces (the target of a symbolic link
    // resolved) and the file beside it that the render writes; both empty
    // when the render writes to its target directly.
    std::string m_replaced;
    std::string m_replacement;
    // The file m_replaced named when the render began (device, inode).
    dev_t m_replacedDevice = 0;
    ino_t m_replacedInode = 0;
    int64_t m_bytesWritten = 0;             // render thread: data bytes in the file
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_released {false};
    std::atomic<bool> m_finished {false};
    std::atomic<int64_t> m_framesWritten {0};
    // Render thread: frames not yet written, interleaved (a batch of
    // blocks, so that the file takes them in few system calls).
    std::vector<float> m_interleaved;
    size_t m_queuedFrames = 0;
};
