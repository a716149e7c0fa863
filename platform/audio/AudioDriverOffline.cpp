// The offline audio driver: a thread of its own calls the block callback
// back to back and appends the blocks' outputs to a float wave file (in
// batches of blocks).
#include "platform/audio/AudioDriverOffline.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kOfflineDriverKey = "Software\\Audio Drivers\\Offline";

namespace
{

constexpr int kHeaderBytes = 44;
// Frames the render collects before it writes them (at least one block).
constexpr int kBatchFrames = 8192;

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// All of bytes at offset (at the file's position when negative), through
// partial writes and interruptions; *pDone counts what the file took. false
// with errno set when it took less. A stream is written without blocking: a
// reader that stops reading keeps the render waiting only until *pStop is
// set, then the write ends with ECANCELED (a stop must not hang on it).
bool WriteFully(int file, const void* pData, size_t bytes, off_t offset, size_t* pDone,
                const std::atomic<bool>* pStop = nullptr)
{
    const auto* p = static_cast<const uint8_t*>(pData);
    *pDone = 0;
    while (*pDone < bytes)
    {
        const size_t left = bytes - *pDone;
        const ssize_t done = offset < 0 ? ::write(file, p + *pDone, left)
                                        : ::pwrite(file, p + *pDone, left, offset + off_t(*pDone));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (pStop && pStop->load())
            {
                errno = ECANCELED;
                return false;
            }
            pollfd ready { file, POLLOUT, 0 };
            ::poll(&ready, 1, 50);
            continue;
        }
        if (done <= 0)
        {
            if (done == 0)
                errno = EIO;
            return false;
        }
        *pDone += size_t(done);
    }
    return true;
}

// While it lives, a write to a pipe whose reader has gone fails with EPIPE on
// this thread instead of ending the program with SIGPIPE.
class CPipeSignalBlocked
{
public:
    CPipeSignalBlocked()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_saved);
    }
    ~CPipeSignalBlocked()
    {
        if (sigismember(&m_saved, SIGPIPE) == 1)
            return;
        // The signal our own writes raised is taken now: restoring the mask
        // must not deliver it late. The writes' errno is what callers report.
        const int error = errno;
        const timespec now {0, 0};
        while (::sigtimedwait(&m_pipe, nullptr, &now) == SIGPIPE)
        {
        }
        pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
        errno = error;
    }
    CPipeSignalBlocked(const CPipeSignalBlocked&) = delete;
    CPipeSignalBlocked& operator=(const CPipeSignalBlocked&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_saved;
};

// The data length a header claims for frames: at most the largest whole
// frames the format's 32-bit lengths can hold (a longer render's header
// claims that much rather than a length wrapped round).
uint32_t HeaderDataBytes(int64_t frames, uint16_t channels)
{
    const int64_t frameBytes = int64_t(channels) * 4;
    const int64_t largest = (int64_t(UINT32_MAX) - 36) / frameBytes * frameBytes;
    return uint32_t(std::min(frames * frameBytes, largest));
}

// True when path itself (a link not followed) names the file (device, inode).
bool NamesFile(const std::string& path, dev_t device, ino_t inode)
{
    struct stat named;
    return ::lstat(path.c_str(), &named) == 0 && named.st_dev == device && named.st_ino == inode;
}

// True when path still names the file open at fd (not removed or replaced
// since it was opened).
bool NamesOpenFile(const std::string& path, int fd)
{
    struct stat open;
    return ::fstat(fd, &open) == 0 && NamesFile(path, open.st_dev, open.st_ino);
}

// A new file beside the existing file target, with target's owner (where
// this process may give it) and permissions; -1 with errno set on failure.
int CreateFileBeside(const std::string& target, const struct stat& existing, std::string* pCreated)
{
    std::string name = target + ".render-XXXXXX";
    const int file = ::mkostemp(name.data(), O_CLOEXEC);
    if (file < 0)
        return -1;
    // Another user's file rendered over by root stays theirs; a plain user
    // can give only their own, which the new file already has.
    const int owned = ::fchown(file, existing.st_uid, existing.st_gid);
    static_cast<void>(owned);
    ::fchmod(file, existing.st_mode & 07777);
    *pCreated = name;
    return file;
}

std::string ReadText(CSettingsStore& store, const char* name)
{
    CSettingsValue value;
    if (!store.GetValue("HKEY_CURRENT_USER", kOfflineDriverKey, name, &value) || value.type != REG_SZ)
        return std::string();
    std::string text(value.data.begin(), value.data.end());
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    return text;
}

int ReadNumber(CSettingsStore& store, const char* name, int fallback)
{
    CSettingsValue value;
    if (!store.GetValue("HKEY_CURRENT_USER", kOfflineDriverKey, name, &value) || value.type != REG_DWORD ||
        value.data.size() < 4)
        return fallback;
    return int(uint32_t(value.data[0]) | (uint32_t(value.data[1]) << 8) | (uint32_t(value.data[2]) << 16) |
               (uint32_t(value.data[3]) << 24));
}

} // namespace

OfflineDriverSetup ReadOfflineDriverSetup()
{
    CSettingsStore& store = CSettingsStore::Instance();
    OfflineDriverSetup setup;
    setup.filePath = ReadText(store, "File");
    if (setup.filePath.empty())
        setup.filePath = "offline.wav";
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(setup.filePath, ignored);
    if (!absolute.empty())
        setup.filePath = absolute.lexically_normal().string();
    const int seconds = ReadNumber(store, "Seconds", 10);
    // A damaged setting gets a sane length, never an endless render.
    setup.seconds = (seconds > 0 && seconds <= 3600) ? seconds : 10;
    // "Block Size" (16 to 8192 frames, else the default): block-wise
    // components (frames for scripts) render differently at another block
    // length, so a render to compare with chooses its own.
    const int blockSize = ReadNumber(store, "Block Size", setup.blockSize);
    if (blockSize >= 16 && blockSize <= 8192)
        setup.blockSize = blockSize;
    return setup;
}

std::unique_ptr<CAudioDriver> CreateAudioDriverOffline()
{
    return std::make_unique<CAudioDriverOffline>(ReadOfflineDriverSetup());
}

CAudioDriverOffline::~CAudioDriverOffline()
{
    Stop();
    if (m_thread.joinable())
        m_thread.join();
    if (m_file >= 0)
        ::close(m_file);
}

bool CAudioDriverOffline::DriverInit()
{
    return !m_setup.filePath.empty() && m_setup.outputs > 0 && m_setup.blockSize > 0;
}

int CAudioDriverOffline::DriverChannels(int* pInputs, int* pOutputs) const
{
    *pInputs = 0;
    *pOutputs = m_setup.outputs;
    return audioOk;
}

int CAudioDriverOffline::DriverBufferSize(int* pMin, int* pMax, int* pPreferred, int* pGranularity) const
{
    *pMin = m_setup.blockSize;
    *pMax = m_setup.blockSize;
    *pPreferred = m_setup.blockSize;
    *pGranularity = 0;
    return audioOk;
}

int CAudioDriverOffline::DriverSampleRate(double* pRate) const
{
    *pRate = m_setup.sampleRate;
    return audioOk;
}

int CAudioDriverOffline::DriverSetSampleRate(double rate)
{
    // While it runs the file's header already holds the rate: that rate is
    // accepted (an engine that asks for it keeps running), any other is not.
    if (rate == m_setup.sampleRate)
        return audioOk;
    if (IsRunning())
        return audioInvalidMode;
    m_setup.sampleRate = rate;
    return audioOk;
}

std::string CAudioDriverOffline::FileFailure(const char* what, int error) const
{
    char buffer[256];
    const char* pText = ::strerror_r(error, buffer, sizeof buffer);
    return FileFailure(what, std::string(pText));
}

std::string CAudioDriverOffline::FileFailure(const char* what, const std::string& reason) const
{
    return "the offline audio file " + m_setup.filePath + " could not be " + what + " (" + reason + ")";
}

int64_t CAudioDriverOffline::PlannedFrames() const
{
    return int64_t(m_setup.seconds * m_setup.sampleRate);
}

bool CAudioDriverOffline::WriteHeader(int64_t frames)
{
    const uint16_t channels = uint16_t(GetBufferInfos().size());
    const uint32_t dataBytes = HeaderDataBytes(frames, channels);
    uint8_t header[kHeaderBytes];
    std::memcpy(header, "RIFF", 4);
    PutU32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, 3);                 // IEEE float
    PutU16(header + 22, channels);
    PutU32(header + 24, uint32_t(m_setup.sampleRate));
    PutU32(header + 28, uint32_t(m_setup.sampleRate) * channels * 4);
    PutU16(header + 32, uint16_t(channels * 4));
    PutU16(header + 34, 32);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataBytes);
    // In place at the start, whatever the write position of the data; a
    // stream takes it where it is, once.
    size_t done = 0;
    return WriteFully(m_file, header, sizeof header, m_streamed ? -1 : 0, &done);
}

bool CAudioDriverOffline::OpenTarget()
{
    const std::string& path = m_setup.filePath;
    m_streamed = false;
    m_replaced.clear();
    m_replacement.clear();
    // Opened neither created nor cut, and without waiting for a pipe's
    // reader: first the driver learns what the path names.
    const int file = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0 && errno == ENOENT)
    {
        // Nothing there: the render creates the file, and only a file it
        // created does it ever remove.
        m_file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_file < 0)
            SetFailureReason(FileFailure("opened", errno));
        return m_file >= 0;
    }
    if (file < 0)
    {
        // A pipe's writer that would wait for a reader is refused instead
        // (a render must not hang at its start).
        const int error = errno;
        struct stat named;
        const bool pipe = error == ENXIO && ::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
        SetFailureReason(pipe ? FileFailure("opened", "a pipe that no program reads") : FileFailure("opened", error));
        return false;
    }
    struct stat info;
    if (::fstat(file, &info) != 0)
    {
        SetFailureReason(FileFailure("opened", errno));
        ::close(file);
        return false;
    }
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))
    {
        // Kept non-blocking: the writes wait for a slow reader in short
        // polls, so a stop still ends a render whose reader stopped reading.
        m_file = file;
        m_streamed = true;
        return true;
    }
    ::close(file);
    if (!S_ISREG(info.st_mode))
    {
        // A block device is a disk: never written over.
        SetFailureReason(FileFailure("opened", "not a file, a pipe or a character device"));
        return false;
    }
    // An existing file keeps its bytes until a render succeeded. Through a
    // symbolic link the file it names is replaced, never the link.
    char* pResolved = ::realpath(path.c_str(), nullptr);
    if (pResolved == nullptr)
    {
        SetFailureReason(FileFailure("opened", errno));
        return false;
    }
    m_replaced = pResolved;
    std::free(pResolved);
    m_replacedDevice = info.st_dev;
    m_replacedInode = info.st_ino;
    m_file = CreateFileBeside(m_replaced, info, &m_replacement);
    if (m_file < 0)
    {
        SetFailureReason(FileFailure("opened", errno));
        m_replaced.clear();
        return false;
    }
    return true;
}

void CAudioDriverOffline::DiscardTarget()
{
    const std::string created = !m_replacement.empty() ? m_replacement : m_streamed ? std::string() : m_setup.filePath;
    if (!created.empty() && NamesOpenFile(created, m_file))
        ::unlink(created.c_str());
    ::close(m_file);
    m_file = -1;
    m_replacement.clear();
    m_replaced.clear();
}

std::string CAudioDriverOffline::PlaceReplacement(bool rendered)
{
    const std::string replacement = m_replacement;
    m_replacement.clear();
    std::string failure;
    // A render may run for minutes: what the name holds by now (a pipe, a
    // link, another program's file) was never the driver's to remove.
    if (rendered && !NamesFile(m_replaced, m_replacedDevice, m_replacedInode))
        failure = FileFailure("written", "it was replaced while the render ran and is left as it is");
    else if (rendered && ::rename(replacement.c_str(), m_replaced.c_str()) == 0)
        return failure;
    else if (rendered)
        failure = FileFailure("written", errno);
    ::unlink(replacement.c_str());
    return failure;
}

int CAudioDriverOffline::DriverStart()
{
    if (GetBufferInfos().empty())
        return audioInvalidMode;
    if (!OpenTarget())
        return audioNotPresent;
    // A header of no frames first: whatever stops the render later, the
    // file never claims frames it does not hold. A stream's header is never
    // rewritten: it claims the planned length.
    m_bytesWritten = 0;
    bool headerWritten = false;
    {
        CPipeSignalBlocked pipeSignal;
        headerWritten = WriteHeader(m_streamed ? PlannedFrames() : 0) &&
                        (m_streamed || ::lseek(m_file, kHeaderBytes, SEEK_SET) == kHeaderBytes);
    }
    if (!headerWritten)
    {
        // Not even a header: no file is better than a broken one.
        SetFailureReason(FileFailure("written", errno));
        DiscardTarget();
        return audioNotPresent;
    }
    m_stop = false;
    m_finished = false;
    m_framesWritten = 0;
    m_queuedFrames = 0;
    m_interleaved.assign(GetBufferInfos().size() * size_t(std::max(GetBlockSize(), kBatchFrames)), 0.0f);
    m_thread = std::thread([this] { Render(); });
    return audioOk;
}

int CAudioDriverOffline::DriverStop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return audioOk;
}

void CAudioDriverOffline::QueueBlock(int index, int frames)
{
    const auto& infos = GetBufferInfos();
    const size_t channels = infos.size();
    float* pFrames = m_interleaved.data() + m_queuedFrames * channels;
    if (channels == 1 && frames > 0)
    {
        // Nothing to interleave: the same bytes in one copy.
        std::memcpy(pFrames, infos[0].buffers[index], sizeof(float) * size_t(frames));
        m_queuedFrames += size_t(frames);
        return;
    }
    for (size_t c = 0; c < channels; ++c)
    {
        const float* pSource = static_cast<const float*>(infos[c].buffers[index]);
        for (int f = 0; f < frames; ++f)
            pFrames[size_t(f) * channels + c] = pSource[f];
    }
    m_queuedFrames += size_t(frames);
}

bool CAudioDriverOffline::WriteQueued()
{
    const size_t channels = GetBufferInfos().size();
    size_t done = 0;
    const bool written = WriteFully(m_file, m_interleaved.data(), sizeof(float) * channels * m_queuedFrames, -1, &done,
                                    &m_stop);
    m_queuedFrames = 0;
    m_bytesWritten += int64_t(done);
    m_framesWritten = m_bytesWritten / int64_t(sizeof(float) * channels);
    return written;
}

void CAudioDriverOffline::KeepWrittenFrames()
{
    // A block the file took only part of is cut off; then the header says
    // what is left. Should either fail, the header still claims no frames.
    const int64_t frameBytes = int64_t(sizeof(float) * GetBufferInfos().size());
    const int64_t frames = m_bytesWritten / frameBytes;
    if (::ftruncate(m_file, off_t(kHeaderBytes + frames * frameBytes)) == 0)
        WriteHeader(frames);
}

void CAudioDriverOffline::Release()
{
    m_released = true;
}

void CAudioDriverOffline::Render()
{
    CPipeSignalBlocked pipeSignal;
    const int64_t total = PlannedFrames();
    while (m_setup.hold && !m_released && !m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int index = 0;
    bool written = true;
    int error = 0;
    int64_t rendered = 0;
    const size_t capacity = m_interleaved.size() / GetBufferInfos().size();
    while (written && !m_stop && rendered < total)
    {
        GetCallbacks()->BufferSwitch(index, true);
        const int frames = int(std::min<int64_t>(GetBlockSize(), total - rendered));
        QueueBlock(index, frames);
        rendered += frames;
        // Blocks go to the file in batches: a system call per block would
        // cost more than rendering a small schematic's block.
        if (m_queuedFrames + size_t(GetBlockSize()) > capacity || rendered >= total || m_stop)
        {
            written = WriteQueued();
            error = errno;
        }
        index ^= 1;
    }
    // A stop while a stream's reader was not reading ends the stream there,
    // as a stop ends any render.
    if (!written && m_stop && error == ECANCELED)
        written = true;
    if (written && m_queuedFrames > 0)
    {
        written = WriteQueued();
        error = errno;
    }
    if (written && !m_streamed && !WriteHeader(m_framesWritten))
    {
        written = false;
        error = errno;
    }
    if (!written && !m_streamed)
        KeepWrittenFrames();
    // On the disk before it takes the old file's name: a crash then leaves
    // the old file or the new one, never an empty one.
    if (written && !m_replacement.empty() && ::fsync(m_file) != 0)
    {
        written = false;
        error = errno;
    }
    // Closing may report what the writes did not (a file system that
    // flushes late).
    if (::close(m_file) != 0 && written)
    {
        written = false;
        error = errno;
    }
    m_file = -1;
    std::string placeFailure;
    if (!m_replacement.empty())
        placeFailure = PlaceReplacement(written);
    if (!written || !placeFailure.empty())
    {
        ReportStopped(!written ? FileFailure("written", error) : placeFailure);
        return;
    }
    m_finished = true;
}
