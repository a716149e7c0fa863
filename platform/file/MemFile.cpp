// CMemFile: growth, attach and detach of the memory, and the file
// operations over it. Memory of the file's own comes from malloc so that a
// detached buffer is released with std::free.
#include "platform/file/MemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

CMemFile::CMemFile(unsigned growBytes)
    : m_growBytes(growBytes)
{
}

CMemFile::CMemFile(uint8_t* pBuffer, size_t size, unsigned growBytes)
{
    Attach(pBuffer, size, growBytes);
}

CMemFile::~CMemFile()
{
    Close();
}

void CMemFile::Attach(uint8_t* pBuffer, size_t size, unsigned growBytes)
{
    Close();
    m_pBuffer = pBuffer;
    m_capacity = pBuffer ? size : 0;
    m_length = m_capacity;
    m_growBytes = growBytes;
    m_ownsBuffer = false;
}

uint8_t* CMemFile::Detach()
{
    uint8_t* pBuffer = m_pBuffer;
    m_pBuffer = nullptr;
    m_capacity = 0;
    m_length = 0;
    m_position = 0;
    m_ownsBuffer = false;
    return pBuffer;
}

void CMemFile::Close()
{
    if (m_ownsBuffer)
        std::free(m_pBuffer);
    Detach();
}

bool CMemFile::Open(const char* path, unsigned /*flags*/, CFileException* pError)
{
    if (pError)
        *pError = CFileException(CFileException::genericException, EINVAL,
                                 std::string("a memory file cannot open \"") + (path ? path : "") + "\"");
    return false;
}

size_t CMemFile::Read(void* pBuffer, size_t count)
{
    if (m_position >= m_length || count == 0)
        return 0;
    const size_t got = std::min<uint64_t>(count, m_length - m_position);
    std::memcpy(pBuffer, m_pBuffer + m_position, got);
    m_position += got;
    return got;
}

void CMemFile::Write(const void* pBuffer, size_t count)
{
    if (count == 0)
        return;
    if (count > UINT64_MAX - m_position)
        ThrowOsError(EFBIG, "memory file too large");
    const uint64_t stop = m_position + count;
    if (stop > m_capacity)
        Reserve(stop);
    if (m_position > m_length)          // a seek went past the end: the gap reads as zeros
        std::memset(m_pBuffer + m_length, 0, m_position - m_length);
    std::memcpy(m_pBuffer + m_position, pBuffer, count);
    m_position = stop;
    m_length = std::max<uint64_t>(m_length, stop);
}

uint64_t CMemFile::Seek(int64_t offset, SeekPosition from)
{
    const int64_t base = from == begin ? 0
                       : from == current ? static_cast<int64_t>(m_position)
                       : static_cast<int64_t>(m_length);
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base))
        ThrowFileError(CFileException::badSeek, EINVAL, "cannot seek");
    m_position = static_cast<uint64_t>(base + offset);
    return m_position;
}

void CMemFile::SetLength(uint64_t length)
{
    if (length > m_capacity)
        Reserve(length);
    if (length > m_length)
        std::memset(m_pBuffer + m_length, 0, length - m_length);
    m_length = length;
}

void CMemFile::Reserve(uint64_t capacity)
{
    if (m_growBytes == 0)
        ThrowOsError(ENOSPC, "memory file cannot grow");
    if (capacity > SIZE_MAX / 2)
        ThrowOsError(EFBIG, "memory file too large");

    // Whole steps of growBytes, and at least half again the present size so
    // that a file written in small pieces is not copied over and over.
    size_t wanted = std::max<size_t>(capacity, m_capacity + m_capacity / 2);
    wanted = (wanted + m_growBytes - 1) / m_growBytes * m_growBytes;

    uint8_t* pNew = nullptr;
    if (m_ownsBuffer)
        pNew = static_cast<uint8_t*>(std::realloc(m_pBuffer, wanted));
    else
    {
        pNew = static_cast<uint8_t*>(std::malloc(wanted));
        if (pNew && m_length > 0)
            std::memcpy(pNew, m_pBuffer, m_length);   // leave the caller's bytes alone
    }
    if (!pNew)
        throw CMemoryException("out of memory for a memory file");
    m_pBuffer = pNew;
    m_capacity = wanted;
    m_ownsBuffer = true;
}
