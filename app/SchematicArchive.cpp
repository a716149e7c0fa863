// The schematic archive over minizip and zlib, with a zip held in memory
// through the library's own file-function hooks. The stream fields are
// DocumentStream.cpp's.
#include "app/SchematicArchive.h"

#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"

#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace
{
const char* const kEntryName = "schematic.kvb";
// Inflation works in chunks of this size, so that a stream of any length
// needs one chunk buffer.
constexpr size_t kInflateChunk = 1000000;
// The unpacked stream grows in these steps.
constexpr unsigned kStreamGrowth = 2000000;
// A document stream beyond this is refused rather than unpacked: archive
// lengths are 32-bit.
constexpr uint64_t kMaxStreamSize = 0x7FFFFFFF;

// A zip file held in memory: the bytes and a position, served to minizip
// through its file-function table (the opaque pointer is the stream).
struct CMemZipStream
{
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void* /*name*/, int /*mode*/)
{
    return opaque;
}

uLong ZCALLBACK MemRead(voidpf /*opaque*/, voidpf stream, void* pBuffer, uLong size)
{
    auto* pZip = static_cast<CMemZipStream*>(stream);
    if (pZip->position >= pZip->bytes.size())
        return 0;
    const uLong count = static_cast<uLong>(std::min<uint64_t>(size, pZip->bytes.size() - pZip->position));
    std::memcpy(pBuffer, pZip->bytes.data() + pZip->position, count);
    pZip->position += count;
    return count;
}

uLong ZCALLBACK MemWrite(voidpf /*opaque*/, voidpf stream, const void* pBuffer, uLong size)
{
    auto* pZip = static_cast<CMemZipStream*>(stream);
    try
    {
        if (pZip->position + size > pZip->bytes.size())
            pZip->bytes.resize(pZip->position + size);
    }
    catch (const std::bad_alloc&)
    {
        return 0;       // minizip reports the short write as an error
    }
    std::memcpy(pZip->bytes.data() + pZip->position, pBuffer, size);
    pZip->position += size;
    return size;
}

ZPOS64_T ZCALLBACK MemTell(voidpf /*opaque*/, voidpf stream)
{
    return static_cast<CMemZipStream*>(stream)->position;
}

long ZCALLBACK MemSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* pZip = static_cast<CMemZipStream*>(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = pZip->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = pZip->bytes.size();
    if (offset > UINT64_MAX - base || base + offset > pZip->bytes.size())
        return -1;
    pZip->position = base + offset;
    return 0;
}

int ZCALLBACK MemClose(voidpf /*opaque*/, voidpf /*stream*/)
{
    return 0;
}

int ZCALLBACK MemError(voidpf /*opaque*/, voidpf /*stream*/)
{
    return 0;
}

zlib_filefunc64_def MemFunctions(CMemZipStream& zip)
{
    zlib_filefunc64_def functions;
    functions.zopen64_file = MemOpen;
    functions.zread_file = MemRead;
    functions.zwrite_file = MemWrite;
    functions.ztell64_file = MemTell;
    functions.zseek64_file = MemSeek;
    functions.zclose_file = MemClose;
    functions.zerror_file = MemError;
    functions.opaque = &zip;
    return functions;
}

[[noreturn]] void ThrowDamaged(const char* what)
{
    throw CArchiveException(CArchiveException::badSchema, std::string("The schematic archive is damaged: ") + what);
}

// Reads the file from its position to its end.
std::vector<uint8_t> ReadRest(CFile& file)
{
    const uint64_t length = file.GetLength();
    const uint64_t position = std::min(file.GetPosition(), length);
    if (length - position > kMaxStreamSize)
        ThrowDamaged("too large");
    std::vector<uint8_t> bytes(length - position);
    size_t done = 0;
    while (done < bytes.size())
    {
        const size_t got = file.Read(bytes.data() + done, bytes.size() - done);
        if (got == 0)
            ThrowDamaged("shorter than its length");
        done += got;
    }
    return bytes;
}

// Inflates the zip's entry 0 into out; throws when that cannot be done whole.
void InflateFirstEntry(unzFile zip, CMemFile& out)
{
    unz_file_info64 info;
    if (unzGoToFirstFile(zip) != UNZ_OK || unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        ThrowDamaged("no entry");
    if (info.uncompressed_size > kMaxStreamSize)
        ThrowDamaged("too large");
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        ThrowDamaged("entry cannot be opened");
    std::vector<uint8_t> chunk(kInflateChunk);
    uint64_t total = 0;
    for (;;)
    {
        const int got = unzReadCurrentFile(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (got < 0 || total + static_cast<unsigned>(got) > info.uncompressed_size)
        {
            unzCloseCurrentFile(zip);
            ThrowDamaged("entry cannot be inflated");
        }
        if (got == 0)
            break;
        out.Write(chunk.data(), static_cast<size_t>(got));
        total += static_cast<unsigned>(got);
    }
    // Closing checks the entry's CRC once all of it was read.
    if (unzCloseCurrentFile(zip) != UNZ_OK || total != info.uncompressed_size)
        ThrowDamaged("entry fails its check");
}

// The zip of bytes with the one entry "schematic.kvb"; empty when it could
// not be made.
std::vector<uint8_t> Deflate(const uint8_t* pBytes, size_t count)
{
    CMemZipStream zipStream;
    zipStream.bytes.reserve(count);
    zlib_filefunc64_def functions = MemFunctions(zipStream);
    zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (zip == nullptr)
        return {};
    zip_fileinfo info {};
    info.tmz_date.tm_year = 1980;   // a fixed date: the same stream packs the same
    info.tmz_date.tm_mday = 1;
    bool ok = zipOpenNewFileInZip64(zip, kEntryName, &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, count >= 0xFFFFFFFFu ? 1 : 0) == ZIP_OK;
    for (size_t done = 0; ok && done < count;)
    {
        const unsigned piece = static_cast<unsigned>(std::min<size_t>(count - done, UINT_MAX / 2));
        ok = zipWriteInFileInZip(zip, pBytes + done, piece) == ZIP_OK;
        done += piece;
    }
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok)
        return {};
    return std::move(zipStream.bytes);
}

// Makes target hold exactly count bytes from its start.
void ReplaceContent(CFile& target, const uint8_t* pBytes, size_t count)
{
    target.SeekToBegin();
    if (count > 0)
        target.Write(pBytes, count);
    target.SetLength(count);
}
}

bool IsSchematicZipArchive(CFile* pFile)
{
    pFile->SeekToBegin();
    uint8_t first = 0, second = 0;
    {
        CArchive ar(pFile, CArchive::load, 4096);
        try
        {
            ar >> first >> second;
        }
        catch (const CException&)
        {
            ar.Abort();
            pFile->SeekToBegin();
            throw;
        }
        ar.Close();
    }
    pFile->SeekToBegin();
    return first == 'P' && second == 'K';
}

void ReadSchematicFile(CFile* pFile, const std::function<void(CArchive& ar)>& read)
{
    if (IsSchematicZipArchive(pFile))
    {
        SchematicZipArchive zip(pFile, true);
        read(zip.GetArchive());
        zip.Close();
        return;
    }
    CArchive ar(pFile, CArchive::load, 4096);
    read(ar);
    ar.Close();
}

SchematicZipArchive::SchematicZipArchive(CFile* pTarget, bool loading)
    : m_loading(loading),
      m_pTarget(pTarget),
      m_memFile(std::make_unique<CMemFile>(kStreamGrowth))
{
    if (m_loading && m_pTarget != nullptr)
        Unpack();
    m_archive = std::make_unique<CArchive>(m_memFile.get(), m_loading ? CArchive::load : CArchive::store, 4096);
}

SchematicZipArchive::~SchematicZipArchive()
{
    try
    {
        Close();
    }
    catch (const CException&)
    {
        // Dropped, as the header says: a caller that cares calls Close.
    }
}

void SchematicZipArchive::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_loading)
    {
        m_archive->Abort();
        m_memFile->Close();
        return;
    }
    m_archive->Close();
    if (m_pTarget != nullptr)
        Pack();
    m_memFile->Close();
}

void SchematicZipArchive::Unpack()
{
    CMemZipStream zipStream;
    zipStream.bytes = ReadRest(*m_pTarget);
    zlib_filefunc64_def functions = MemFunctions(zipStream);
    unzFile zip = unzOpen2_64("", &functions);
    if (zip == nullptr)
        ThrowDamaged("not a zip");
    try
    {
        InflateFirstEntry(zip, *m_memFile);
    }
    catch (...)
    {
        unzClose(zip);
        throw;
    }
    unzClose(zip);
    m_memFile->SeekToBegin();
}

void SchematicZipArchive::Pack()
{
    const size_t count = static_cast<size_t>(m_memFile->GetLength());
    const uint8_t* pBytes = m_memFile->GetData();
    ReplaceContent(*m_pTarget, pBytes, count);
    const std::vector<uint8_t> zipped = Deflate(pBytes, count);
    if (!zipped.empty() && (zipped.size() < count || m_alwaysZip))
        ReplaceContent(*m_pTarget, zipped.data(), zipped.size());
}
