// CWaveFile: a RIFF/WAVE file (or a wave resource built into the binary)
// opened for reading over libsndfile, handing out its format record and the
// raw bytes of its "data" chunk. Converting samples and writing files are in
// WaveSamples.h; nothing here knows components.
#pragma once
#include "platform/file/File.h"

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
    // anywhere), of a regular file only: a FIFO or a device fails at once.
    // When no such file opens, "#n" or "n" names the resource n of type
    // "WAVE", then "WAV". Only little-endian RIFF/WAVE (plain or
    // extensible) opens; any other container libsndfile knows (AIFF, FLAC,
    // RIFX...) is refused. kWaveOk, kWaveInvalidArg for a null or empty
    // name, kWaveFail otherwise.
    uint32_t Open(const char* name, const CWaveFormat* pFormat = nullptr, int mode = 1);
    // Bytes of the "data" chunk that the file holds: every byte, a last
    // partial frame included; fewer than the chunk announces only when the
    // file is cut short.
    uint32_t GetSize() const { return m_dataSize; }
    // Null while closed. Channels, rate, block align and bits per sample are
    // the file's own fields (a 12-bit file says 12, not its 16-bit
    // container); the tag is 1 or 3 as the samples are stored, for a plain
    // or an extensible file alike, and 0 for a codec.
    const CWaveFormat* GetFormat() const { return m_pFile ? &m_format : nullptr; }
    // Back to the first data byte, with the whole chunk to read again.
    uint32_t Rewind();
    // Up to count raw bytes, never past the chunk's end; *pRead gets the
    // count copied. kWaveFail when the file cannot be read.
    uint32_t Read(uint8_t* pBuffer, uint32_t count, uint32_t* pRead);
    void Close();

private:
    bool OpenPath(const char* name);
    bool OpenResource(const char* name);
    // libsndfile over bytes this object keeps.
    bool OpenBytes(std::vector<uint8_t> bytes);
    // libsndfile over the source (m_file or m_bytes) through CWaveVirtualIo.
    bool OpenSndfile();
    bool TakeFormat();
    // The source's bytes: up to count from offset, the count copied.
    size_t ReadAt(int64_t offset, void* pBuffer, size_t count);
    int64_t SourceLength();

    sf_private_tag* m_pFile = nullptr;
    CWaveFormat m_format;
    // The source: a regular file, or bytes in memory (a resource, or a file
    // whose chunks libsndfile does not take in their order, reordered).
    CFile m_file;
    std::vector<uint8_t> m_bytes;
    bool m_fromMemory = false;
    int64_t m_ioPos = 0;                // libsndfile's read position
    int64_t m_dataStart = 0;            // first byte of the "data" chunk
    uint32_t m_dataSize = 0;
    uint32_t m_remaining = 0;

    friend struct CWaveVirtualIo;
};
