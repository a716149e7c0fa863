// CSelfExtractor: collects the payload entries of an export and writes the
// exported file, a copy of a stub program followed by the entries and the
// trailer of PayloadFormat.h. The reader is PayloadExtractor.h.
#pragma once
#include "app/PayloadFormat.h"

class CFile;
class CMemFile;

// Lives for one export on the main thread: built, reset, filled, Create,
// destroyed. It does not own the memory files of its entries.
//
// An entry whose source yields fewer bytes than were counted when it was
// added (a file that shrank meanwhile) fails the write with
// kPayloadWriteFailed: the target is never given an entry that is not whole.
class CSelfExtractor
{
public:
    // Called after each entry's data is written, with the caller's value.
    using ProgressCallback = void (*)(const PayloadEntry& entry, void* pUser);

    CSelfExtractor() = default;
    virtual ~CSelfExtractor() = default;
    CSelfExtractor(const CSelfExtractor&) = delete;
    CSelfExtractor& operator=(const CSelfExtractor&) = delete;

    void Reset();
    // False when 256 entries are in use or the file cannot be opened
    // (PayloadEntry::InitFromFile shows "failed to open %s" then).
    bool AddFile(const CString& path);
    // False when 256 entries are in use or the file is null. The entry's
    // data is read from the file's current position when written.
    bool AddMemFile(CMemFile* pFile, const CString& name);

    // Writes every entry (in-memory ones scrambled, file ones unchanged),
    // the directory, the count and the magic to target, which is open for
    // writing at its end. 0 on success; kPayloadEntryCannotOpen ("failed to
    // open %s" shown) when a file entry cannot be opened;
    // kPayloadWriteFailed on a file error, a short source, or a target that
    // grows past the 4 GB that offsets can record. What was written stays.
    int WritePayload(CFile& target, ProgressCallback progress = nullptr, void* pUser = nullptr);

    // Copies stub to "tempdll.dll" in the application-data folder, appends
    // the payload there and copies the result to targetPath. kPayloadSuccess;
    // kPayloadNothingToDo with no entries (no file is touched);
    // kPayloadCopyFailed when a copy fails; kPayloadWriteFailed or
    // kPayloadEntryCannotOpen from writing, with the target untouched.
    int Create(const CString& stubPath, const CString& targetPath,
               ProgressCallback progress = nullptr, void* pUser = nullptr);

    uint32_t GetCount() const { return m_count; }
    const PayloadEntry& GetEntry(int index) const { return m_entries[index]; }

private:
    // Both record the entry's offset in the target as they write it.
    void WriteMemEntry(CFile& target, PayloadEntry& entry);
    int  WriteFileEntry(CFile& target, PayloadEntry& entry);
    void WriteDirectory(CFile& target);

    PayloadEntry m_entries[kPayloadMaxEntries];
    uint32_t     m_count = 0;
};
