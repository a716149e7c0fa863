// CWaveFile over libsndfile: files through sf_open, resources through
// sf_open_virtual over an owned copy of their bytes; raw data bytes through
// sf_read_raw, so callers convert the samples as stored.
#include "platform/wave/WaveFile.h"

#include "platform/file/PosixPath.h"
#include "platform/resources/Resources.h"
#include "platform/wave/LittleEndian.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The virtual I/O over m_resource.
struct CWaveVirtualIo
{
    static CWaveFile* Self(void* p) { return static_cast<CWaveFile*>(p); }

    static sf_count_t Length(void* p) { return static_cast<sf_count_t>(Self(p)->m_resource.size()); }

    static sf_count_t Seek(sf_count_t offset, int whence, void* p)
    {
        CWaveFile* pSelf = Self(p);
        const int64_t size = static_cast<int64_t>(pSelf->m_resource.size());
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = pSelf->m_resourcePos;
        else if (whence == SEEK_END)
            base = size;
        const int64_t target = base + offset;
        if (target < 0 || target > size)
            return -1;
        pSelf->m_resourcePos = target;
        return target;
    }

    static sf_count_t Read(void* pBuffer, sf_count_t count, void* p)
    {
        CWaveFile* pSelf = Self(p);
        const int64_t size = static_cast<int64_t>(pSelf->m_resource.size());
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, size - pSelf->m_resourcePos));
        if (n > 0)
            std::memcpy(pBuffer, pSelf->m_resource.data() + pSelf->m_resourcePos, static_cast<size_t>(n));
        pSelf->m_resourcePos += n;
        return n;
    }

    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* p) { return Self(p)->m_resourcePos; }
};

namespace
{
void AppendChunk(std::vector<uint8_t>& out, const uint8_t* pChunk, uint32_t size)
{
    out.insert(out.end(), pChunk, pChunk + 8 + size);
    if (size % 2)
        out.push_back(0);
}

// A RIFF/WAVE file whose chunks libsndfile does not take in their order
// ("data" before "fmt "): the same file with only "fmt " then "data", or
// empty when the bytes hold no such pair inside a RIFF/WAVE form.
std::vector<uint8_t> FmtBeforeData(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return {};
    const uint8_t* pFmt = nullptr;
    const uint8_t* pData = nullptr;
    uint32_t fmtSize = 0, dataSize = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint8_t* pChunk = bytes.data() + at;
        const uint32_t size = LoadLe32(pChunk + 4);
        if (size > bytes.size() - at - 8)
            return {};
        if (std::memcmp(pChunk, "fmt ", 4) == 0 && !pFmt)
            pFmt = pChunk, fmtSize = size;
        else if (std::memcmp(pChunk, "data", 4) == 0 && !pData)
            pData = pChunk, dataSize = size;
        at += 8 + size + (size % 2);
    }
    if (!pFmt || !pData || pFmt < pData)
        return {};
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + 12);
    AppendChunk(out, pFmt, fmtSize);
    AppendChunk(out, pData, dataSize);
    const uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; i++)
        out[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    return out;
}
}

CWaveFile::~CWaveFile()
{
    Close();
}

uint32_t CWaveFile::Open(const char* name, const CWaveFormat* /*pFormat*/, int mode)
{
    Close();
    if (!name || !*name)
        return kWaveInvalidArg;
    if (mode != 1)
        return kWaveFail;
    if (!OpenPath(name) && !OpenReordered(name) && !OpenResource(name))
        return kWaveFail;
    if (!TakeFormat())
    {
        Close();
        return kWaveFail;
    }
    return kWaveOk;
}

bool CWaveFile::OpenPath(const char* name)
{
    SF_INFO info {};
    m_pFile = sf_open(MapToPosixPath(name).c_str(), SFM_READ, &info);
    return m_pFile != nullptr;
}

bool CWaveFile::OpenReordered(const char* name)
{
    FILE* pFile = std::fopen(MapToPosixPath(name).c_str(), "rb");
    if (!pFile)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(pFile);
    return OpenBytes(FmtBeforeData(bytes));
}

bool CWaveFile::OpenBytes(std::vector<uint8_t> bytes)
{
    if (bytes.empty())
        return false;
    m_resource = std::move(bytes);
    m_resourcePos = 0;
    static SF_VIRTUAL_IO s_io = { &CWaveVirtualIo::Length, &CWaveVirtualIo::Seek, &CWaveVirtualIo::Read,
                                  &CWaveVirtualIo::Write, &CWaveVirtualIo::Tell };
    SF_INFO info {};
    m_pFile = sf_open_virtual(&s_io, SFM_READ, &info, this);
    if (!m_pFile)
        m_resource.clear();
    return m_pFile != nullptr;
}

bool CWaveFile::OpenResource(const char* name)
{
    const char* digits = name[0] == '#' ? name + 1 : name;
    if (!*digits || std::strspn(digits, "0123456789") != std::strlen(digits) || std::strlen(digits) > 9)
        return false;
    const unsigned id = static_cast<unsigned>(std::strtoul(digits, nullptr, 10));
    CResourceData bytes {};
    if (!FindEmbeddedResource("WAVE", id, &bytes) && !FindEmbeddedResource("WAV", id, &bytes))
        return false;
    const std::vector<uint8_t> copy(bytes.data, bytes.data + bytes.size);
    return OpenBytes(copy) || OpenBytes(FmtBeforeData(copy));
}

// The format record of what libsndfile opened; false for anything that is
// not a little-endian RIFF/WAVE file.
bool CWaveFile::TakeFormat()
{
    SF_INFO info {};
    sf_command(m_pFile, SFC_GET_CURRENT_SF_INFO, &info, sizeof(info));
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || (info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG)
        return false;
    if (info.channels <= 0 || info.channels > 0xFFFF || info.samplerate <= 0)
        return false;
    int bits = 0;
    uint16_t tag = 1;
    switch (info.format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_U8: bits = 8; break;
    case SF_FORMAT_PCM_16: bits = 16; break;
    case SF_FORMAT_PCM_24: bits = 24; break;
    case SF_FORMAT_PCM_32: bits = 32; break;
    case SF_FORMAT_FLOAT: bits = 32; tag = 3; break;
    case SF_FORMAT_DOUBLE: bits = 64; tag = 3; break;
    default: tag = 0; break;        // compressed: no depth we read
    }
    m_format = CWaveFormat {};
    m_format.formatTag = tag;
    m_format.channels = static_cast<uint16_t>(info.channels);
    m_format.samplesPerSec = static_cast<uint32_t>(info.samplerate);
    m_format.bitsPerSample = static_cast<uint16_t>(bits);
    m_format.blockAlign = static_cast<uint16_t>(bits / 8 * info.channels);
    m_format.avgBytesPerSec = m_format.blockAlign * m_format.samplesPerSec;
    // Whole frames present; a chunk larger than 4 GB is not a wave we load.
    const uint64_t bytes = bits > 0 ? static_cast<uint64_t>(info.frames) * m_format.blockAlign : 0;
    if (bytes > 0xFFFFFFFFull)
        return false;
    m_dataSize = static_cast<uint32_t>(bytes);
    return Rewind() == kWaveOk;
}

uint32_t CWaveFile::Rewind()
{
    if (!m_pFile)
        return kWaveNotOpen;
    if (sf_seek(m_pFile, 0, SEEK_SET) < 0)
        return kWaveFail;
    m_remaining = m_dataSize;
    m_carry.clear();
    return kWaveOk;
}

uint32_t CWaveFile::Read(uint8_t* pBuffer, uint32_t count, uint32_t* pRead)
{
    if (!pBuffer || !pRead)
        return kWaveInvalidArg;
    *pRead = 0;
    if (!m_pFile)
        return kWaveNotOpen;
    const uint32_t wanted = std::min(count, m_remaining);
    m_remaining -= wanted;
    uint32_t done = 0;
    // libsndfile reads raw bytes in whole frames: bytes of a frame read
    // earlier come first, a partial frame at the end is carried over.
    const uint32_t fromCarry = std::min<uint32_t>(wanted, static_cast<uint32_t>(m_carry.size()));
    std::copy(m_carry.begin(), m_carry.begin() + fromCarry, pBuffer);
    m_carry.erase(m_carry.begin(), m_carry.begin() + fromCarry);
    done += fromCarry;
    const uint32_t frame = std::max<uint32_t>(1, m_format.blockAlign);
    const uint32_t whole = (wanted - done) / frame * frame;
    if (whole > 0 && sf_read_raw(m_pFile, pBuffer + done, whole) != static_cast<sf_count_t>(whole))
        return kWaveFail;
    done += whole;
    if (done < wanted)
    {
        m_carry.resize(frame);
        if (sf_read_raw(m_pFile, m_carry.data(), frame) != static_cast<sf_count_t>(frame))
            return kWaveFail;
        const uint32_t part = wanted - done;
        std::copy(m_carry.begin(), m_carry.begin() + part, pBuffer + done);
        m_carry.erase(m_carry.begin(), m_carry.begin() + part);
        done = wanted;
    }
    *pRead = done;
    return kWaveOk;
}

void CWaveFile::Close()
{
    if (m_pFile)
        sf_close(m_pFile);
    m_pFile = nullptr;
    m_dataSize = 0;
    m_remaining = 0;
    m_resource.clear();
    m_resourcePos = 0;
    m_carry.clear();
}
