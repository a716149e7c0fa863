// CWaveFile: libsndfile over a virtual file (a regular file through CFile,
// or bytes in memory) checks the container and tells how the samples are
// stored; the chunk walk here finds the "fmt " record and the "data" chunk,
// whose raw bytes callers read and convert as stored.
#include "platform/wave/WaveFile.h"

#include "platform/resources/Resources.h"
#include "platform/wave/LittleEndian.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using ReadAtFn = std::function<size_t(int64_t offset, void* pBuffer, size_t count)>;

// The virtual I/O over the object's source.
struct CWaveVirtualIo
{
    static CWaveFile* Self(void* p) { return static_cast<CWaveFile*>(p); }

    // The source's bytes for the chunk walk, wherever they are.
    static ReadAtFn SourceReader(CWaveFile* pSelf)
    {
        return [pSelf](int64_t offset, void* pBuffer, size_t count) { return pSelf->ReadAt(offset, pBuffer, count); };
    }

    static sf_count_t Length(void* p) { return Self(p)->SourceLength(); }

    static sf_count_t Seek(sf_count_t offset, int whence, void* p)
    {
        CWaveFile* pSelf = Self(p);
        const int64_t size = pSelf->SourceLength();
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = pSelf->m_ioPos;
        else if (whence == SEEK_END)
            base = size;
        const int64_t target = base + offset;
        if (target < 0 || target > size)
            return -1;
        pSelf->m_ioPos = target;
        return target;
    }

    static sf_count_t Read(void* pBuffer, sf_count_t count, void* p)
    {
        CWaveFile* pSelf = Self(p);
        if (count <= 0)
            return 0;
        const size_t n = pSelf->ReadAt(pSelf->m_ioPos, pBuffer, static_cast<size_t>(count));
        pSelf->m_ioPos += static_cast<int64_t>(n);
        return static_cast<sf_count_t>(n);
    }

    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* p) { return Self(p)->m_ioPos; }
};

namespace
{
// Where a RIFF/WAVE form keeps its first "fmt " and "data" chunks (offsets
// of their headers, -1 when missing) and the sizes they announce.
struct CWaveChunks
{
    int64_t fmtAt = -1;
    uint32_t fmtSize = 0;
    int64_t dataAt = -1;
    uint32_t dataSize = 0;
};

// Chunks a walk looks at before it gives up on finding "fmt " and "data":
// a wave holds a few, and a long run of zeros (empty chunks eight bytes
// apart) must not keep the walk reading for ever.
constexpr int kMaxChunksWalked = 4096;

// Walks the chunks of a source of length bytes up to the first "fmt " and
// "data"; false when it is no RIFF/WAVE form. A chunk announcing more than
// the source holds ends the walk (a file cut short keeps what it has).
bool FindWaveChunks(const ReadAtFn& readAt, int64_t length, CWaveChunks* pOut)
{
    uint8_t head[12];
    if (readAt(0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    int walked = 0;
    for (int64_t at = 12; at + 8 <= length && (pOut->fmtAt < 0 || pOut->dataAt < 0) && walked < kMaxChunksWalked;
         walked++)
    {
        uint8_t chunk[8];
        if (readAt(at, chunk, 8) != 8)
            break;
        const uint32_t size = LoadLe32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && pOut->fmtAt < 0)
            pOut->fmtAt = at, pOut->fmtSize = size;
        else if (std::memcmp(chunk, "data", 4) == 0 && pOut->dataAt < 0)
            pOut->dataAt = at, pOut->dataSize = size;
        if (static_cast<int64_t>(size) > length - at - 8)
            break;
        at += 8 + static_cast<int64_t>(size) + (size % 2);
    }
    return true;
}

ReadAtFn MemoryReader(const std::vector<uint8_t>& bytes)
{
    return [&bytes](int64_t offset, void* pBuffer, size_t count) -> size_t {
        if (offset < 0 || static_cast<uint64_t>(offset) >= bytes.size())
            return 0;
        const size_t n = std::min(count, bytes.size() - static_cast<size_t>(offset));
        std::memcpy(pBuffer, bytes.data() + offset, n);
        return n;
    };
}

// The bytes of a chunk whose header is at `at`, as far as the source holds
// them, padded to an even count.
void AppendChunk(std::vector<uint8_t>& out, const ReadAtFn& readAt, int64_t length, int64_t at, uint32_t size)
{
    const int64_t end = std::min(length, at + 8 + static_cast<int64_t>(size));
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(end - at));
    out.resize(start + readAt(at, out.data() + start, static_cast<size_t>(end - at)));
    const uint32_t held = static_cast<uint32_t>(out.size() - start - 8);
    for (int i = 0; i < 4; i++)
        out[start + 4 + i] = static_cast<uint8_t>(held >> (8 * i));
    if (held % 2)
        out.push_back(0);
}

// A RIFF/WAVE source whose chunks libsndfile does not take in their order
// ("data" before "fmt "): the same file with only "fmt " then "data", or
// empty when the source holds no such pair inside a RIFF/WAVE form. Only
// those two chunks are read: any other source costs no memory.
std::vector<uint8_t> FmtBeforeData(const ReadAtFn& readAt, int64_t length)
{
    CWaveChunks chunks;
    if (!FindWaveChunks(readAt, length, &chunks) || chunks.fmtAt < 0 || chunks.dataAt < 0
        || chunks.fmtAt < chunks.dataAt)
        return {};
    std::vector<uint8_t> out(12);
    if (readAt(0, out.data(), 12) != 12)
        return {};
    AppendChunk(out, readAt, length, chunks.fmtAt, chunks.fmtSize);
    AppendChunk(out, readAt, length, chunks.dataAt, chunks.dataSize);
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
    if (!OpenPath(name) && !OpenResource(name))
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
    if (!m_file.OpenForReading(name))
        return false;
    m_fromMemory = false;
    if (OpenSndfile())
        return true;
    // libsndfile takes "fmt " before "data" only: a file with them the other
    // way round is opened from a reordered copy in memory.
    const ReadAtFn readAt = CWaveVirtualIo::SourceReader(this);
    std::vector<uint8_t> reordered = FmtBeforeData(readAt, SourceLength());
    m_file.Abort();
    return OpenBytes(std::move(reordered));
}

bool CWaveFile::OpenBytes(std::vector<uint8_t> bytes)
{
    if (bytes.empty())
        return false;
    m_bytes = std::move(bytes);
    m_fromMemory = true;
    if (OpenSndfile())
        return true;
    m_bytes.clear();
    return false;
}

bool CWaveFile::OpenSndfile()
{
    static SF_VIRTUAL_IO s_io = { &CWaveVirtualIo::Length, &CWaveVirtualIo::Seek, &CWaveVirtualIo::Read,
                                  &CWaveVirtualIo::Write, &CWaveVirtualIo::Tell };
    m_ioPos = 0;
    SF_INFO info {};
    m_pFile = sf_open_virtual(&s_io, SFM_READ, &info, this);
    return m_pFile != nullptr;
}

size_t CWaveFile::ReadAt(int64_t offset, void* pBuffer, size_t count)
{
    if (m_fromMemory)
        return MemoryReader(m_bytes)(offset, pBuffer, count);
    try
    {
        m_file.Seek(offset, CFile::begin);
        return m_file.Read(pBuffer, count);
    }
    catch (const CException&)
    {
        return 0;
    }
}

int64_t CWaveFile::SourceLength()
{
    if (m_fromMemory)
        return static_cast<int64_t>(m_bytes.size());
    try
    {
        return static_cast<int64_t>(m_file.GetLength());
    }
    catch (const CException&)
    {
        return 0;
    }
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
    return OpenBytes(copy) || OpenBytes(FmtBeforeData(MemoryReader(copy), static_cast<int64_t>(copy.size())));
}

// The format record of what libsndfile opened, with the depth and the
// "data" chunk as the file itself gives them; false for anything that is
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
    // The tag says how the samples are stored (an extensible file's own tag
    // 0xFFFE does not), so it comes from libsndfile's reading of the file.
    uint16_t tag = 1;
    switch (info.format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: tag = 1; break;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: tag = 3; break;
    default: tag = 0; break;        // compressed: no depth we read
    }
    CWaveChunks chunks;
    uint8_t fmt[16];
    const ReadAtFn readAt = CWaveVirtualIo::SourceReader(this);
    if (!FindWaveChunks(readAt, SourceLength(), &chunks) || chunks.fmtAt < 0 || chunks.dataAt < 0
        || chunks.fmtSize < 16 || readAt(chunks.fmtAt + 8, fmt, 16) != 16)
        return false;
    // The file's own depth, not libsndfile's container: a 12-bit file is
    // stored in 16-bit words, and loaders refuse that depth.
    m_format = CWaveFormat {};
    m_format.formatTag = tag;
    m_format.channels = static_cast<uint16_t>(info.channels);
    m_format.samplesPerSec = static_cast<uint32_t>(info.samplerate);
    m_format.avgBytesPerSec = LoadLe32(fmt + 8);
    m_format.blockAlign = static_cast<uint16_t>(fmt[12] | fmt[13] << 8);
    m_format.bitsPerSample = tag != 0 ? static_cast<uint16_t>(fmt[14] | fmt[15] << 8) : 0;
    // Every byte of the chunk, a last partial frame too; a chunk that
    // claims more than the file holds is a file cut short, refused rather
    // than played as if it were whole.
    m_dataStart = chunks.dataAt + 8;
    const int64_t held = std::max<int64_t>(0, SourceLength() - m_dataStart);
    if (int64_t(chunks.dataSize) > held)
        return false;
    m_dataSize = static_cast<uint32_t>(chunks.dataSize);
    return Rewind() == kWaveOk;
}

uint32_t CWaveFile::Rewind()
{
    if (!m_pFile)
        return kWaveNotOpen;
    m_remaining = m_dataSize;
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
    const int64_t at = m_dataStart + (m_dataSize - m_remaining);
    m_remaining -= wanted;
    *pRead = static_cast<uint32_t>(ReadAt(at, pBuffer, wanted));
    return *pRead == wanted ? kWaveOk : kWaveFail;
}

void CWaveFile::Close()
{
    if (m_pFile)
        sf_close(m_pFile);
    m_pFile = nullptr;
    m_file.Abort();
    m_bytes.clear();
    m_fromMemory = false;
    m_ioPos = 0;
    m_dataStart = 0;
    m_dataSize = 0;
    m_remaining = 0;
}
