// PayloadExtractor: reads the payload trailer at the end of a program file,
// keeps its schematic entries as memory files and writes its library
// entries to a folder. The format is PayloadFormat.h; the writer is
// SelfExtractor.h.
#pragma once
#include "app/PayloadFormat.h"

#include <memory>
#include <vector>

class CFile;
class CMemFile;

// A local object of the start-up step: built, run once, destroyed; the
// memory files it hands out live on in the caller's hands (shared). Main
// thread, before any window exists.
//
// A trailer is refused whole (kPayloadDamaged) when it does not fit its
// file or its limits: a count above 256, a name of 1000 bytes or more,
// records or blobs outside the file, or a name that is not a plain file
// name (IsPlainPayloadName), so that no entry is ever written outside the
// target folder. An entry that cannot be read whole is reported and
// dropped: nothing is written or listed for it.
class PayloadExtractor
{
public:
    // Called after each entry with the caller's value.
    using ProgressCallback = void (*)(const PayloadEntry& entry, void* pUser);
    using FileList = std::vector<std::shared_ptr<CMemFile>>;

    PayloadExtractor() = default;
    PayloadExtractor(const PayloadExtractor&) = delete;
    PayloadExtractor& operator=(const PayloadExtractor&) = delete;

    // Clears the table and fills it from the trailer of path, which it
    // remembers for ExtractAll. kPayloadCannotOpen, kPayloadInvalidSignature,
    // kPayloadNothingToDo (count 0), kPayloadDamaged or kPayloadSuccess.
    int ReadPayload(const CString& path);

    // Extracts entry index from the open file: a ".kvd" entry is unscrambled
    // into a new memory file appended to the list, a ".dll" entry is written
    // to targetFolder + its name (targetFolder ends in a backslash), other
    // entries are read and dropped. A library file that cannot be written is
    // skipped without a message. kPayloadSuccess, or kPayloadEntryIncomplete
    // after reporting an entry that could not be read whole.
    int ExtractEntry(CFile& file, int index, const CString& targetFolder);

    // Reads the trailer of the remembered path again and extracts every
    // entry from the last down to the first. The code of ReadPayload when it
    // fails; kPayloadEntryCannotOpen when the file cannot be opened again;
    // kPayloadEntryIncomplete when an entry failed (the others are still
    // extracted); else kPayloadSuccess.
    int ExtractAll(const CString& targetFolder, ProgressCallback progress = nullptr, void* pUser = nullptr);

    // Extracts the payload of path into the application-data folder (the
    // folder of path when there is none), once per path: a second call with
    // the same path answers the same files. Shows "Nothing to do" or
    // "Damaged payload" for a trailer that gives no entries and answers an
    // empty list then. A file without the magic carries no payload at all
    // (the plain run-time): nothing is shown, the caller says so in its own
    // words. The list holds the ".kvd" entries in reverse directory order.
    FileList Run(const CString& path);
    // True when the last Run showed a message (a trailer refused, an entry
    // that could not be read whole).
    bool HasReported() const { return m_reported; }
    // The bytes of the last icon entry extracted (ExeIcon.h); empty when
    // none was.
    const std::vector<uint8_t>& GetIconEntry() const { return m_icon; }

    // Empties every slot and sets the count to 0.
    void Reset();

    uint32_t GetCount() const { return m_count; }
    // index below GetCount().
    const PayloadEntry& GetEntry(int index) const { return m_entries[index]; }

private:
    int ReadTrailer(CFile& file);
    bool WriteLibrary(const std::vector<uint8_t>& data, const CString& targetPath);
    void Report(const CString& text, unsigned style);   // shows it, sets m_reported

    PayloadEntry m_entries[kPayloadMaxEntries];
    uint32_t     m_count = 0;
    FileList     m_files;       // the schematic entries extracted so far
    std::vector<uint8_t> m_icon;    // the icon entry, unscrambled
    CString      m_path;        // the file last read
    bool         m_done = false;
    bool         m_reported = false;    // by the last Run
};
