// CWaveFile: a RIFF/WAVE file (or a wave resource built into the binary)
// opened for reading over libsndfile, handing out its format record and the
// raw bytes of its "data" chunk. Converting samples and writing files are in
// WaveSamples.h; nothing here knows components.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct sf_private_tag;     // libsndfile's SNDFILE

// Result codes of CWaveFile, as its callers compare them.
constexpr uint32_t kWaveOk = 0;
constexpr uint32_t kWaveInvalidArg = 0x80070057u;
constexpr uint32_t kWaveFail = 0x80004005u;
constexpr uint32_t kWaveNotOpen = 0x800401F0u;

// The file's format record; extra bytes are not kept (extraSize is 0).
struct CWaveFormat
{
    uint16_t formatTag = 0;         // 1 integer PCM, 3 IEEE float, other: a codec we do not read
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;     // 0 for a codec without a fixed depth
    uint16_t extraSize = 0;
};

// One load: created, opened, read, closed. Main thread; one user at a time.
class CWaveFile
{
public:
    CWaveFile() = default;
    ~CWaveFile();
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Mode 1 (reading) only; pFormat is ignored. The name is a path in the
    // system's Windows form ("data" may come before "fmt "; other chunks
    // anywhere); when no such file opens, "#n" or "n" names the
    // resource n of type "WAVE", then "WAV". Only little-endian RIFF/WAVE
    // (plain or extensible) opens; any other container libsndfile knows
    // (AIFF, FLAC, RIFX...) is refused. kWaveOk, kWaveInvalidArg for a
    // null or empty name, kWaveFail otherwise.
    uint32_t Open(const char* name, const CWaveFormat* pFormat = nullptr, int mode = 1);
    // Bytes of the "data" chunk (whole frames present in the file).
    uint32_t GetSize() const { return m_dataSize; }
    // Null while closed.
    const CWaveFormat* GetFormat() const { return m_pFile ? &m_format : nullptr; }
    // Back to the first data byte, with the whole chunk to read again.
    uint32_t Rewind();
    // Up to count raw bytes, never past the chunk's end; *pRead gets the
    // count copied. kWaveFail when the file ends before what it announced.
    uint32_t Read(uint8_t* pBuffer, uint32_t count, uint32_t* pRead);
    void Close();

private:
    bool OpenPath(const char* name);
    // libsndfile takes "fmt " before "data" only: a file with them the
    // other way round is opened from a reordered copy in memory.
    bool OpenReordered(const char* name);
    bool OpenResource(const char* name);
    // libsndfile over bytes this object keeps.
    bool OpenBytes(std::vector<uint8_t> bytes);
    bool TakeFormat();

    sf_private_tag* m_pFile = nullptr;
    CWaveFormat m_format;
    uint32_t m_dataSize = 0;
    uint32_t m_remaining = 0;
    std::vector<uint8_t> m_carry;       // bytes of a frame read but not handed out
    // Bytes read from memory (a resource, a reordered file) and the read
    // position of the virtual file over them.
    std::vector<uint8_t> m_resource;
    int64_t m_resourcePos = 0;

    friend struct CWaveVirtualIo;
};
