// CSelfExtractor: entries, the streamed payload write through one 1000-byte
// buffer, and the copy of stub and result.
#include "app/SelfExtractor.h"

#include "settings/AppFolders.h"
#include "platform/file/MemFile.h"
#include "platform/ui/MessageService.h"

#include <algorithm>

namespace
{
// A multiple of 4, so a chunk's byte j has the scramble position j % 4.
constexpr size_t kChunkSize = 1000;

// Thrown inside WritePayload for a source that ends early or a target that
// outgrows 32-bit offsets; becomes kPayloadWriteFailed like a file error.
struct CShortSource {};

void PutUInt32(CFile& target, uint32_t value)
{
    const uint8_t bytes[4] = { static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24) };
    target.Write(bytes, sizeof bytes);
}

uint32_t CurrentOffset(CFile& target)
{
    const uint64_t position = target.GetPosition();
    if (position > UINT32_MAX)
        throw CShortSource();
    return static_cast<uint32_t>(position);
}

// Copies size bytes from source to target through one buffer, scrambling
// them when asked; throws CShortSource when the source ends first.
void CopyChunks(CFile& source, CFile& target, uint32_t size, bool scramble)
{
    uint8_t buffer[kChunkSize];
    for (uint32_t done = 0; done < size;)
    {
        const size_t want = std::min<size_t>(kChunkSize, size - done);
        const size_t got = source.Read(buffer, want);
        if (got == 0)
            throw CShortSource();
        if (scramble)
            ScramblePayloadBytes(buffer, got, done);
        target.Write(buffer, got);
        done += static_cast<uint32_t>(got);
    }
}
}

void CSelfExtractor::Reset()
{
    for (PayloadEntry& entry : m_entries)
        entry.Clear();
    m_count = 0;
}

bool CSelfExtractor::AddFile(const CString& path)
{
    if (m_count >= kPayloadMaxEntries || !m_entries[m_count].InitFromFile(path))
        return false;
    ++m_count;
    return true;
}

bool CSelfExtractor::AddMemFile(CMemFile* pFile, const CString& name)
{
    if (m_count >= kPayloadMaxEntries || !m_entries[m_count].InitFromMemFile(pFile, name))
        return false;
    ++m_count;
    return true;
}

void CSelfExtractor::WriteMemEntry(CFile& target, PayloadEntry& entry)
{
    entry.m_offset = CurrentOffset(target);
    CopyChunks(*entry.m_pMemFile, target, entry.m_size, true);
}

int CSelfExtractor::WriteFileEntry(CFile& target, PayloadEntry& entry)
{
    CFile source;
    if (!source.Open(entry.m_path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
    {
        CString text;
        text.Format("failed to open %s", DisplayPath(entry.m_path).GetString());
        ShowMessage(text);
        return kPayloadEntryCannotOpen;
    }
    entry.m_offset = CurrentOffset(target);
    CopyChunks(source, target, entry.m_size, false);
    source.Abort();
    return 0;
}

void CSelfExtractor::WriteDirectory(CFile& target)
{
    for (uint32_t n = 0; n < m_count; ++n)
    {
        const PayloadEntry& entry = m_entries[n];
        PutUInt32(target, entry.m_offset);
        PutUInt32(target, entry.m_size);
        target.Write(entry.m_name.GetString(), entry.m_name.GetLength());
        PutUInt32(target, static_cast<uint32_t>(entry.m_name.GetLength()));
    }
    PutUInt32(target, m_count);
    target.Write(kPayloadMagic, sizeof kPayloadMagic);
}

int CSelfExtractor::WritePayload(CFile& target, ProgressCallback progress, void* pUser)
{
    try
    {
        for (uint32_t n = 0; n < m_count; ++n)
        {
            PayloadEntry& entry = m_entries[n];
            if (entry.m_pMemFile != nullptr)
                WriteMemEntry(target, entry);
            else if (int failed = WriteFileEntry(target, entry); failed != 0)
                return failed;
            if (progress != nullptr)
                progress(entry, pUser);
        }
        WriteDirectory(target);
        return 0;
    }
    catch (const CShortSource&)
    {
        return kPayloadWriteFailed;
    }
    catch (const CException&)
    {
        // File errors of either side (a full disk above all); the entry's
        // source file is closed by its destructor on the way out.
        return kPayloadWriteFailed;
    }
}

int CSelfExtractor::Create(const CString& stubPath, const CString& targetPath,
                           ProgressCallback progress, void* pUser)
{
    if (m_count < 1)
        return kPayloadNothingToDo;
    const CString tempPath = GetAppDataFolder() + "\\tempdll.dll";
    if (!CopyFileReplacing(stubPath, tempPath))
        return kPayloadCopyFailed;
    CFile temp;
    if (!temp.Open(tempPath, CFile::modeWrite | CFile::typeBinary))
        return kPayloadWriteFailed;
    int result;
    try
    {
        temp.SeekToEnd();
        result = WritePayload(temp, progress, pUser);
        temp.Close();
    }
    catch (const CException&)
    {
        result = kPayloadWriteFailed;
    }
    if (result != 0)
    {
        temp.Abort();
        return result;
    }
    const bool copied = CopyFileReplacing(tempPath, targetPath);
    DeleteFilePath(tempPath);
    return copied ? kPayloadSuccess : kPayloadCopyFailed;
}
