// The offline audio driver: a thread of its own calls the block callback
// back to back and appends each block's outputs to a float wave file.
#include "platform/audio/AudioDriverOffline.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

const char* const kOfflineDriverKey = "Software\\Audio Drivers\\Offline";

namespace
{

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
    if (m_pFile)
        std::fclose(m_pFile);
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

bool CAudioDriverOffline::WriteHeader(int64_t frames)
{
    const uint16_t channels = uint16_t(GetBufferInfos().size());
    const uint32_t dataBytes = uint32_t(frames * channels * 4);
    uint8_t header[44];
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
    return std::fseek(m_pFile, 0, SEEK_SET) == 0 && std::fwrite(header, sizeof header, 1, m_pFile) == 1;
}

int CAudioDriverOffline::DriverStart()
{
    if (GetBufferInfos().empty())
        return audioInvalidMode;
    m_pFile = std::fopen(m_setup.filePath.c_str(), "wb");
    if (!m_pFile || !WriteHeader(0))
    {
        if (m_pFile)
            std::fclose(m_pFile);
        m_pFile = nullptr;
        return audioNotPresent;
    }
    m_stop = false;
    m_finished = false;
    m_framesWritten = 0;
    m_interleaved.assign(GetBufferInfos().size() * size_t(GetBlockSize()), 0.0f);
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

void CAudioDriverOffline::WriteBlock(int index, int frames)
{
    const auto& infos = GetBufferInfos();
    const size_t channels = infos.size();
    for (size_t c = 0; c < channels; ++c)
    {
        const float* pSource = static_cast<const float*>(infos[c].buffers[index]);
        for (int f = 0; f < frames; ++f)
            m_interleaved[size_t(f) * channels + c] = pSource[f];
    }
    std::fwrite(m_interleaved.data(), sizeof(float) * channels, size_t(frames), m_pFile);
    m_framesWritten += frames;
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
    while (!m_stop && m_framesWritten < total)
    {
        GetCallbacks()->BufferSwitch(index, true);
        WriteBlock(index, int(std::min<int64_t>(GetBlockSize(), total - m_framesWritten)));
        index ^= 1;
    }
    WriteHeader(m_framesWritten);
    std::fclose(m_pFile);
    m_pFile = nullptr;
    m_finished = true;
}
