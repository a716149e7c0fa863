// CArchive: the buffered, typed, little-endian reader or writer over a CFile
// in which schematic files are stored, with the framework's string and count
// encodings. No object serialisation (class records, object maps) here.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "platform/base/Exception.h"
#include "platform/base/String.h"

class CFile;

// Byte layout, all little-endian:
//  - uint8/char/signed char/bool: 1 byte (bool: 0 or 1; any non-zero reads true)
//  - int16/uint16 (short, WORD): 2; int/unsigned/int32/uint32 (LONG, DWORD): 4
//  - int64/uint64 and long long: 8 (note: long is 64-bit here, unlike LONG)
//  - float, double: IEEE bits as they are (a NaN keeps its payload)
//  - CString: a length prefix, then the bytes, no terminator. Length below
//    255: one byte; below 0xFFFE: 0xFF and a 16-bit length; below
//    0xFFFFFFFF: 0xFF, 0xFFFF and a 32-bit length; else 0xFF, 0xFFFF,
//    0xFFFFFFFF and a 64-bit length. On reading, 0xFF then 0xFFFE marks a
//    wide string: a second prefix of the same form counts UTF-16 units,
//    which are turned into Windows-1252 ('?' where that has no character).
//  - counts (WriteCount): below 0xFFFF a 16-bit count; else 0xFFFF and a
//    32-bit count; from 0xFFFFFFFF on, 0xFFFF, 0xFFFFFFFF and 64 bits.
//
// Errors: reading past the end, or a stored length longer than what the
// file still holds, throws CArchiveException(endOfFile) before anything is
// allocated for it; writing to a loading archive throws readOnly, reading
// from a storing one writeOnly. Failures of the file itself come through
// as its CFileException (a full disk, a fixed memory file), so callers
// catch const CException&.
//
// The archive reads ahead and writes behind its buffer: while it is open,
// use the file only through it. Flush and Close bring the file to the
// archive's logical position (a loading archive seeks back over what it
// read ahead). One thread at a time.
class CArchive
{
public:
    enum Mode : unsigned
    {
        store            = 0,
        load             = 1,
        bNoFlushOnDelete = 2,           // the destructor drops unwritten data
    };

    // The caller keeps owning pFile, which must outlive the archive or its
    // Close. bufSize below 16 is taken as 16.
    CArchive(CFile* pFile, unsigned mode, int bufSize = 4096);
    // A storing archive writes out its buffer (unless bNoFlushOnDelete);
    // errors are dropped here, as a destructor must not throw: call Close
    // to learn of them.
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool   IsLoading() const { return m_loading; }
    bool   IsStoring() const { return !m_loading; }
    // Null after Close or Abort.
    CFile* GetFile() const { return m_pFile; }

    // Storing: writes the buffer to the file. Loading: drops what was read
    // ahead and seeks the file back to the archive's position.
    void Flush();
    // Flush, then detach from the file (the file stays open).
    void Close();
    // Detach from the file without writing anything.
    void Abort();

    // Up to count bytes; fewer only at the end of the file.
    size_t Read(void* pBuffer, size_t count);
    void   Write(const void* pBuffer, size_t count);

    // A count read back is not checked against the data: bound it before
    // allocating for it.
    size_t ReadCount();
    void   WriteCount(size_t count);

    CArchive& operator<<(uint8_t value);
    CArchive& operator<<(char value);
    CArchive& operator<<(signed char value);
    CArchive& operator<<(bool value);
    CArchive& operator<<(int16_t value);
    CArchive& operator<<(uint16_t value);
    CArchive& operator<<(int32_t value);
    CArchive& operator<<(uint32_t value);
    CArchive& operator<<(long value);
    CArchive& operator<<(unsigned long value);
    CArchive& operator<<(long long value);
    CArchive& operator<<(unsigned long long value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(const CString& value);
    CArchive& operator<<(const char* psz);     // as a CString; null as ""
    // Any other pointer would silently become a bool.
    template <class T> CArchive& operator<<(const T* p) = delete;

    // Inline: a schematic load reads values by the million, nearly all of
    // them from the read-ahead buffer.
    CArchive& operator>>(uint8_t& value)            { value = Load<uint8_t>(); return *this; }
    CArchive& operator>>(char& value)               { value = Load<char>(); return *this; }
    CArchive& operator>>(signed char& value)        { value = Load<signed char>(); return *this; }
    CArchive& operator>>(bool& value)               { value = Load<uint8_t>() != 0; return *this; }
    CArchive& operator>>(int16_t& value)            { value = Load<int16_t>(); return *this; }
    CArchive& operator>>(uint16_t& value)           { value = Load<uint16_t>(); return *this; }
    CArchive& operator>>(int32_t& value)            { value = Load<int32_t>(); return *this; }
    CArchive& operator>>(uint32_t& value)           { value = Load<uint32_t>(); return *this; }
    CArchive& operator>>(long& value)               { value = Load<long>(); return *this; }
    CArchive& operator>>(unsigned long& value)      { value = Load<unsigned long>(); return *this; }
    CArchive& operator>>(long long& value)          { value = Load<long long>(); return *this; }
    CArchive& operator>>(unsigned long long& value) { value = Load<unsigned long long>(); return *this; }
    CArchive& operator>>(float& value)              { value = Load<float>(); return *this; }
    CArchive& operator>>(double& value)             { value = Load<double>(); return *this; }
    CArchive& operator>>(CString& value);

    // Bytes still to read (loading), when the file can tell; UINT64_MAX
    // when not. Readers bound a stored count by it before they allocate.
    uint64_t BytesLeft() const;

private:
    template <class T> void Store(T value);
    // The buffered case in place (the file's little-endian bytes are the
    // value's own on this processor); the rest in LoadSlow.
    template <class T> T Load()
    {
        static_assert(std::endian::native == std::endian::little, "values are stored little-endian");
        CheckLoading();
        if (m_max - m_cur < sizeof(T))
            return LoadSlow<T>();
        T value;
        std::memcpy(&value, m_buffer.data() + m_cur, sizeof(T));
        m_cur += sizeof(T);
        return value;
    }
    template <class T> T    LoadSlow();

    void     CheckStoring();
    // Inline: every value read asks it.
    void     CheckLoading()
    {
        if (!m_pFile || !m_loading)
            ThrowNotLoading();
    }
    [[noreturn]] void ThrowNotLoading() const;
    void     FillBuffer();
    void     ReadExact(void* pBuffer, size_t count);     // throws endOfFile when short
    uint64_t ReadStringLength(bool& wide);
    [[noreturn]] void ThrowEndOfFile() const;

    CFile*               m_pFile;
    bool                 m_loading;
    bool                 m_flushOnDelete;
    std::vector<uint8_t> m_buffer;
    size_t               m_cur = 0;     // next byte to read or write
    size_t               m_max = 0;     // loading: end of the bytes read ahead
};
