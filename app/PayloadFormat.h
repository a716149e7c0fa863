// The payload that an export appends to a program file: its constants and
// result codes, the scrambling shared by writer and reader, entry names and
// kinds, and PayloadEntry, one directory slot. The reader is
// PayloadExtractor.h, the writer SelfExtractor.h.
#pragma once
#include "platform/base/String.h"

#include <cstddef>
#include <cstdint>

class CMemFile;

// Layout (all integers unsigned 32-bit little-endian): the entries' blobs,
// then one directory record per entry {offset, size, name bytes without
// terminator, name length}, then the entry count and the magic "KVQB".
// Every record ends with its name length, so the directory is read from the
// end of the file backwards.
constexpr char kPayloadMagic[4] = { 'K', 'V', 'Q', 'B' };
constexpr uint32_t kPayloadMaxEntries = 256;
constexpr uint32_t kPayloadMaxNameLength = 999;

// Result codes of the reader and the writer.
enum PayloadResult : int
{
    kPayloadCannotOpen = 1000,          // reader: the file cannot be opened
    kPayloadInvalidSignature = 1001,    // reader: the last four bytes are not the magic
    kPayloadSuccess = 1002,
    kPayloadCopyFailed = 1003,          // writer: copying the stub or the result failed
    kPayloadNothingToDo = 1004,         // no entries
    kPayloadWriteFailed = 1005,         // writer: temporary file or a file error while writing
    kPayloadEntryCannotOpen = 1006,     // writer: a file entry; reader: the file on its second opening
    kPayloadDamaged = 1007,             // reader: a trailer that does not fit its file or its limits
    kPayloadEntryIncomplete = 1008,     // reader: an entry that could not be read whole
};

// What an entry is, by the last four characters of its name (compared
// case-sensitively).
enum class PayloadEntryKind
{
    schematic,      // ".kvd": a scrambled schematic archive, kept in memory
    library,        // ".dll": stored unchanged, written to the target folder
    information,    // ".inf": read and dropped
    icon,           // ".grp": the program's icon (ExeIcon.h), scrambled, kept in memory
    other,          // read and dropped
};
PayloadEntryKind GetPayloadEntryKind(const CString& name);

// True for a name that can only name a file inside the folder it is written
// to: no '/' or '\', no NUL byte, not "." or "..". An empty name passes (it
// matches no suffix, so nothing is ever written under it).
bool IsPlainPayloadName(const CString& name);

// The scrambling of in-memory entries: the byte at position i of a blob is
// rotated within its 8 bits by kPayloadRotations[i % 4], left when writing,
// right when reading. firstPosition is the position of pBytes[0] within
// its blob.
extern const uint8_t kPayloadRotations[4];
void ScramblePayloadBytes(uint8_t* pBytes, size_t count, size_t firstPosition);
void UnscramblePayloadBytes(uint8_t* pBytes, size_t count, size_t firstPosition);

// One directory slot, for the writer (its source: a memory file or a disk
// file) and the reader (name, size and offset as stored).
struct PayloadEntry
{
    CMemFile* m_pMemFile = nullptr;     // source of an in-memory entry; not owned
    CString   m_name;                   // as written into the directory
    CString   m_path;                   // source of a file entry
    uint32_t  m_size = 0;
    uint32_t  m_offset = 0;

    void Clear();
    // Opens path for reading to learn its size: on failure shows "failed to
    // open %s" and answers false. The name is the part after the last
    // backslash. A file of 4 GB or more is refused the same way.
    bool InitFromFile(const CString& path);
    // False for a null file or one of 4 GB or more.
    bool InitFromMemFile(CMemFile* pFile, const CString& name);
};
