// PayloadExtractor: the trailer walk with its bounds checks, entry
// extraction, and the once-per-path run of the start-up step.
#include "app/PayloadExtractor.h"

#include "settings/AppFolders.h"
#include "platform/file/MemFile.h"
#include "platform/ui/MessageService.h"

#include <cstring>
#include <unistd.h>

namespace
{
// Reads the payload directory from the end of a program file backwards, checks it against the file
// length, then fetches entries by their offsets. Run drives the work: ReadPayload decides which
// message to show, then ExtractAll reads the trailer once more and passes each entry to
// ExtractEntry, which keeps schematics and icon bytes in memory and hands libraries to
// WriteLibrary. These steps share the entry table and its count, which stay filled only after a
// trailer passed whole, so a successful read must come before extraction.
const unsigned kReadFlags = CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;

// count bytes at position pos; false when the file holds fewer.
bool ReadAt(CFile& file, uint64_t pos, void* pBuffer, size_t count)
{
    file.Seek(static_cast<int64_t>(pos), CFile::begin);
    size_t done = 0;
    // A read may deliver fewer bytes than asked, so the rest is requested until the count is met;
    // zero bytes mean the file has ended. A count of 0 succeeds without reading.
    while (done < count)
    {
        const size_t got = file.Read(static_cast<uint8_t*>(pBuffer) + done, count - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

bool ReadUInt32At(CFile& file, uint64_t pos, uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadAt(file, pos, bytes, sizeof bytes))
        return false;
    // The lowest byte comes first: 01 02 00 00 gives 513. The top byte is widened before its shift
    // because 128 or more, moved up 24 bits, does not fit a signed int.
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}
}

void PayloadExtractor::Report(const CString& text, unsigned style)
{
    ShowMessage(text, style);
    m_reported = true;
}

void PayloadExtractor::Reset()
{
    for (PayloadEntry& entry : m_entries)
        entry.Clear();
    m_count = 0;
}

int PayloadExtractor::ReadPayload(const CString& path)
{
    Reset();
    m_path = path;
    CFile file;
    if (!file.Open(path, kReadFlags))
        return kPayloadCannotOpen;
    int result;
    try
    {
        result = ReadTrailer(file);
    }
    catch (const CException&)
    {
        // A file error during the walk gets the same code as a trailer that fails its checks, so
        // callers see result codes and no exception from it.
        result = kPayloadDamaged;
    }
    file.Abort();
    // The walk fills slots from the last one down before it has checked the lower ones, so a
    // failure halfway leaves entries that must be cleared.
    if (result != kPayloadSuccess)
        Reset();
    return result;
}

int PayloadExtractor::ReadTrailer(CFile& file)
{
    const uint64_t length = file.GetLength();
    char magic[4];
    // The length test must come first: for a file under 4 bytes the unsigned subtraction would
    // wrap to a huge position.
    if (length < sizeof magic || !ReadAt(file, length - sizeof magic, magic, sizeof magic)
        || std::memcmp(magic, kPayloadMagic, sizeof magic) != 0)
        return kPayloadInvalidSignature;
    uint32_t count = 0;
    if (length < 8 || !ReadUInt32At(file, length - 8, count))
        return kPayloadDamaged;
    if (count == 0)
        return kPayloadNothingToDo;
    // This limit equals the size of m_entries, so it also keeps the index in the loop below inside
    // the table.
    if (count > kPayloadMaxEntries)
        return kPayloadDamaged;

    // d: distance from the end of the file, growing as the records are read
    // from the last one down; each step is checked against the length
    // before anything is read or allocated.
    uint64_t d = 8;
    // With one entry named "a.kvd", d goes from 8 to 12 at the name length, 17 at the name, 21 at
    // the size and 25 at the offset, where the record starts.
    for (int n = static_cast<int>(count) - 1; n >= 0; --n)
    {
        uint32_t nameLength = 0, size = 0, offset = 0;
        if ((d += 4) > length || !ReadUInt32At(file, length - d, nameLength) || nameLength > kPayloadMaxNameLength)
            return kPayloadDamaged;
        CString name;
        if ((d += nameLength) > length || !ReadAt(file, length - d, name.GetBufferSetLength(nameLength), nameLength))
            return kPayloadDamaged;
        if ((d += 4) > length || !ReadUInt32At(file, length - d, size))
            return kPayloadDamaged;
        if ((d += 4) > length || !ReadUInt32At(file, length - d, offset))
            return kPayloadDamaged;
        // The sum is made in 64 bits: in 32 bits an offset of 4294967295 plus a size of 2 would
        // wrap to 1 and pass the test.
        if (static_cast<uint64_t>(offset) + size > length || !IsPlainPayloadName(name))
            return kPayloadDamaged;
        PayloadEntry& entry = m_entries[n];
        entry.m_name = name;
        entry.m_size = size;
        entry.m_offset = offset;
    }
    m_count = count;
    return kPayloadSuccess;
}

int PayloadExtractor::ExtractEntry(CFile& file, int index, const CString& targetFolder)
{
    const PayloadEntry& entry = m_entries[index];
    // The size was checked against the file length when the trailer was read, which bounds this
    // allocation. The index itself is not checked here and must be below the count.
    std::vector<uint8_t> data(entry.m_size);
    bool whole;
    try
    {
        whole = ReadAt(file, entry.m_offset, data.data(), data.size());
    }
    catch (const CException&)
    {
        whole = false;
    }
    if (!whole)
    {
        CString text;
        text.Format("Payload entry %s is incomplete: it was not extracted", entry.m_name.GetString());
        Report(text, MB_OK | MB_ICONWARNING);
        return kPayloadEntryIncomplete;
    }
    switch (GetPayloadEntryKind(entry.m_name))
    {
    case PayloadEntryKind::schematic:
    {
        UnscramblePayloadBytes(data.data(), data.size(), 0);
        auto memFile = std::make_shared<CMemFile>(1024);
        memFile->Write(data.data(), data.size());
        // Writing leaves the position at the end, so it is moved back for whoever reads the
        // schematic next.
        memFile->SeekToBegin();
        m_files.push_back(std::move(memFile));
        break;
    }
    case PayloadEntryKind::library:
        WriteLibrary(data, targetFolder + entry.m_name);
        break;
    case PayloadEntryKind::icon:
        UnscramblePayloadBytes(data.data(), data.size(), 0);
        // A later icon replaces an earlier one. As ExtractAll runs from the last entry down, the
        // icon with the lowest index is the one that remains.
        m_icon = std::move(data);
        break;
    case PayloadEntryKind::information:
    case PayloadEntryKind::other:
        break;
    }
    return kPayloadSuccess;
}

bool PayloadExtractor::WriteLibrary(const std::vector<uint8_t>& data, const CString& targetPath)
{
    // Written beside the target and renamed over it: a copy that another
    // running instance has loaded keeps its old file, and a failed write
    // never leaves a partial library under the real name.
    CString partPath;
    // The process id keeps two instances that extract at the same time from writing to one
    // temporary file.
    partPath.Format("%s.%d.part", targetPath.GetString(), static_cast<int>(::getpid()));
    CFile out;
    if (!out.Open(partPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return false;
    try
    {
        out.Write(data.data(), data.size());
        // The file is closed before the rename, inside the try block, so an error on closing also
        // discards the temporary file instead of putting it in place.
        out.Close();
        CFile::Rename(partPath, targetPath);
        return true;
    }
    catch (const CException&)
    {
        out.Abort();
        DeleteFilePath(partPath);
        return false;
    }
}

int PayloadExtractor::ExtractAll(const CString& targetFolder, ProgressCallback progress, void* pUser)
{
    const int read = ReadPayload(m_path);
    if (read != kPayloadSuccess)
        return read;
    CFile file;
    if (!file.Open(m_path, kReadFlags))
        return kPayloadEntryCannotOpen;
    int result = kPayloadSuccess;
    for (int n = static_cast<int>(m_count) - 1; n >= 0; --n)
    {
        if (ExtractEntry(file, n, targetFolder) != kPayloadSuccess)
            result = kPayloadEntryIncomplete;
        if (progress != nullptr)
            progress(m_entries[n], pUser);
    }
    file.Abort();
    return result;
}

PayloadExtractor::FileList PayloadExtractor::Run(const CString& path)
{
    // The path is remembered whatever the outcome, so a second call for a refused trailer answers
    // the same empty list without showing its message again.
    if (m_done && path == m_path)
        return m_files;
    Reset();
    m_files.clear();
    m_icon.clear();
    m_reported = false;
    // Without the magic the file carries no payload at all (the plain
    // run-time): that is not reported here, the caller says it in its words.
    switch (ReadPayload(path))
    {
    case kPayloadNothingToDo:
        Report("Nothing to do", MB_OK);
        break;
    case kPayloadDamaged:
        Report("Damaged payload", MB_OK);
        break;
    default:
        break;
    }
    m_path = path;
    CString folder = GetAppDataFolder();
    // The fallback keeps the backslash: "C:\App\player.exe" gives "C:\App\". A path without a
    // backslash gives an empty folder, and library names are then used as they are.
    if (folder.IsEmpty())
        folder = path.Left(path.ReverseFind('\\') + 1);
    // ExtractEntry joins folder and name by plain concatenation, so the separator has to be there.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    // After a refused trailer this reads it again, stops at the same result and leaves the list
    // empty.
    ExtractAll(folder);
    m_done = true;
    return m_files;
}
