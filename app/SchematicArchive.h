// The schematic archive: the exported document stream either plain or
// packed in a zip with the single entry "schematic.kvb", and the test that
// tells the two apart. The stream's fields are DocumentStream.h's.
#pragma once
#include <functional>
#include <memory>

class CArchive;
class CFile;
class CMemFile;

// True when the file's first two bytes are "P" and "K". Leaves the file at
// position 0 either way; a file shorter than two bytes throws the
// archive's CArchiveException (endOfFile).
bool IsSchematicZipArchive(CFile* pFile);

// Reads a payload's schematic file from its start through the right
// archive: a loading SchematicZipArchive when IsSchematicZipArchive says
// zip, else a loading CArchive on the file (4096-byte buffer); read gets
// the archive. Archive exceptions (a short or damaged file) reach the caller.
void ReadSchematicFile(CFile* pFile, const std::function<void(CArchive& ar)>& read);

// One object per read or write of a document stream, on the caller's
// stack; main thread. Its archive is valid from construction to Close (or
// destruction).
//
// Loading: the constructor unpacks the target (from its current position
// to its end; entry 0, whatever its name) into a memory file and offers a
// loading archive over it. A target that is no readable zip, an entry that
// fails its check, or one that inflates to another size than recorded,
// throws CArchiveException (badSchema) from the constructor; nothing is
// read or written outside the buffers.
//
// Storing: the caller writes through a storing archive; Close packs what
// was written and makes the target (a file open for writing; its content
// is replaced from position 0) hold the zip when the zip is strictly
// smaller, else the plain stream. The destructor closes when the caller
// did not; it drops errors then, so call Close to learn of them.
class SchematicZipArchive
{
public:
    SchematicZipArchive(CFile* pTarget, bool loading);
    ~SchematicZipArchive();
    SchematicZipArchive(const SchematicZipArchive&) = delete;
    SchematicZipArchive& operator=(const SchematicZipArchive&) = delete;

    CArchive& GetArchive() { return *m_archive; }
    // Storing: the target holds the zip even when it is not smaller (a
    // file read zipped is written zipped).
    void SetAlwaysZip(bool on) { m_alwaysZip = on; }
    bool IsLoading() const { return m_loading; }

    // Storing: packs and fills the target; throws CFileException or
    // CMemoryException when the target cannot take it. Loading: releases
    // the unpacked stream. Later calls do nothing.
    void Close();

private:
    void Unpack();
    void Pack();

    bool                      m_loading;
    bool                      m_closed = false;
    bool                      m_alwaysZip = false;
    CFile*                    m_pTarget;        // the caller's; not owned
    std::unique_ptr<CMemFile> m_memFile;        // the unpacked stream
    std::unique_ptr<CArchive> m_archive;        // over m_memFile
};
