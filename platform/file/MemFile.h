// CMemFile: a CFile held in memory, growing as it is written or attached to
// a caller's bytes. It behaves like a disk file for reading, seeking and
// length; opening by path is not for it.
#pragma once
#include "platform/file/File.h"

class CMemFile : public CFile
{
public:
    // An empty file whose memory grows in steps of growBytes (0: the file
    // cannot grow, every write past its end throws diskFull).
    explicit CMemFile(unsigned growBytes = 1024);
    // As Attach.
    CMemFile(uint8_t* pBuffer, size_t size, unsigned growBytes = 0);
    ~CMemFile() override;

    // Makes the caller's size bytes the file's content (length size,
    // position 0); a previous content is dropped. The caller keeps owning
    // pBuffer and must keep it alive until Detach or Close. With growBytes
    // 0 the file never grows past size; otherwise a write that needs more
    // room moves the content into memory of the file's own, and the
    // caller's bytes are no longer changed.
    void Attach(uint8_t* pBuffer, size_t size, unsigned growBytes = 0);
    // Answers the memory (null when the file never held any) and leaves the
    // file empty. Take GetLength first: the memory may be larger. When the
    // answer is not the buffer given to Attach it is the caller's to
    // release with std::free.
    uint8_t* Detach();

    // The content, valid until the next write, SetLength, Detach or Close.
    const uint8_t* GetData() const { return m_pBuffer; }

// Overrides of CFile
    bool     Open(const char* path, unsigned flags, CFileException* pError = nullptr) override;
    size_t   Read(void* pBuffer, size_t count) override;
    void     Write(const void* pBuffer, size_t count) override;
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    uint64_t GetPosition() const override { return m_position; }
    uint64_t GetLength() const override { return m_length; }
    void     SetLength(uint64_t length) override;
    void     Flush() override {}
    // Releases memory of the file's own; the file stays usable, empty.
    void     Close() override;
    void     Abort() override { Close(); }
    bool     IsOpen() const override { return true; }
    bool     HasKnownLength() const override { return true; }

private:
    // Makes room for capacity bytes, or throws diskFull / CMemoryException.
    void Reserve(uint64_t capacity);

    uint8_t* m_pBuffer = nullptr;
    size_t   m_capacity = 0;
    size_t   m_length = 0;
    uint64_t m_position = 0;            // may lie past the end, as in a file
    unsigned m_growBytes = 1024;
    bool     m_ownsBuffer = false;      // false for a caller's buffer
};
