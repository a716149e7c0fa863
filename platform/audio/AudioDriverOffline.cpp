// The offline audio driver: a thread of its own calls the block callback
// back to back and appends the blocks' outputs to a float wave file (in
// batches of blocks).
#include "platform/audio/AudioDriverOffline.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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
// with errno set when it took less.
bool WriteFully(int file, const void* pData, size_t bytes, off_t offset, size_t* pDone)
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
    return "the offline audio file " + m_setup.filePath + " could not be " + what + " (" + pText + ")";
}

bool CAudioDriverOffline::WriteHeader(int64_t frames)
{
    const uint16_t channels = uint16_t(GetBufferInfos().size());
    const uint32_t dataBytes = uint32_t(frames * channels * 4);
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
    // In place at the start, whatever the write position of the data.
    size_t done = 0;
    return WriteFully(m_file, header, sizeof header, 0, &done);
}

int CAudioDriverOffline::DriverStart()
{
    if (GetBufferInfos().empty())
        return audioInvalidMode;
    m_file = ::open(m_setup.filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_file < 0)
    {
        SetFailureReason(FileFailure("opened", errno));
        return audioNotPresent;
    }
    // A header of no frames first: whatever stops the render later, the
    // file never claims frames it does not hold.
    m_bytesWritten = 0;
    if (!WriteHeader(0) || ::lseek(m_file, kHeaderBytes, SEEK_SET) != kHeaderBytes)
    {
        // Not even a header: no file is better than a broken one.
        SetFailureReason(FileFailure("written", errno));
        ::close(m_file);
        m_file = -1;
        ::unlink(m_setup.filePath.c_str());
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
    const bool written = WriteFully(m_file, m_interleaved.data(), sizeof(float) * channels * m_queuedFrames, -1, &done);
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
    const int64_t total = int64_t(m_setup.seconds * m_setup.sampleRate);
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
    if (written && m_queuedFrames > 0)
    {
        written = WriteQueued();
        error = errno;
    }
    if (written && !WriteHeader(m_framesWritten))
    {
        written = false;
        error = errno;
    }
    if (!written)
        KeepWrittenFrames();
    // Closing may report what the writes did not (a file system that
    // flushes late).
    if (::close(m_file) != 0 && written)
    {
        written = false;
        error = errno;
    }
    m_file = -1;
    if (!written)
    {
        ReportStopped(FileFailure("written", error));
        return;
    }
    m_finished = true;
}
