// CArchive: buffering, the little-endian scalars, and the framework's count
// and string length prefixes (with the wide string form read as 8-bit text).
#include "platform/file/Archive.h"
#include "platform/file/PosixPath.h"
#include "platform/base/CodePage.h"
#include "platform/file/File.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <type_traits>

namespace
{
// Store and LoadSlow shift a value's bits as an unsigned integer of the same width, so signed and
// floating types go through one loop. Only widths of 1, 2, 4 and 8 are defined; a type of another
// size fails to compile.
template <size_t Size> struct CBits;
template <> struct CBits<1> { using Type = uint8_t; };
template <> struct CBits<2> { using Type = uint16_t; };
template <> struct CBits<4> { using Type = uint32_t; };
template <> struct CBits<8> { using Type = uint64_t; };

// A string is read in pieces of this size when the file cannot tell how
// much it holds, so a damaged length costs at most one piece of memory.
const size_t c_stringPiece = 64 * 1024;

// UTF-16 units (little-endian pairs of bytes) to Windows-1252; a surrogate
// pair is one character and so one '?'.
CString WideToCp1252(const std::string& bytes)
{
    const size_t units = bytes.size() / 2;
    std::string text;
    text.reserve(units);
    for (size_t i = 0; i < units; ++i)
    {
        auto unitAt = [&bytes](size_t k)
        {
            // The casts through uint8_t matter where char is signed: a byte of 0x80 or above would
            // otherwise sign-extend and set the bits of the other half. Bytes 0xAC, 0x20 give
            // 0x20AC.
            return static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * k])
                                         | static_cast<uint8_t>(bytes[2 * k + 1]) << 8);
        };
        const char16_t unit = unitAt(i);
        // A high surrogate that ends the text, or has no low one after it, is converted by itself
        // and takes no second unit with it.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units)
        {
            const char16_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF)
                ++i;                    // outside the code page either way
        }
        text += CodePointToCp1252(unit);
    }
    return CString(std::move(text));
}
}

// The size is clamped while still an int, since a negative one cast to size_t would ask for a huge
// buffer. With store being 0, a mode without the load bit means storing.
CArchive::CArchive(CFile* pFile, unsigned mode, int bufSize)
    : m_pFile(pFile)
    , m_loading((mode & load) != 0)
    , m_flushOnDelete((mode & bNoFlushOnDelete) == 0)
    , m_buffer(static_cast<size_t>(std::max(bufSize, 16)))
{
    if (!pFile)
        throw CInvalidArgException("an archive needs a file");
}

// A loading archive also flushes here, which seeks the file back over unread bytes. After Close or
// Abort the pointer is null and nothing happens.
CArchive::~CArchive()
{
    if (!m_pFile || !m_flushOnDelete)
        return;
    try
    {
        Flush();
    }
    catch (...)
    {
        // A destructor may run while another exception unwinds: the
        // caller who cares about a failed write calls Close.
    }
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (m_loading)
    {
        // The file stands at the end of the read-ahead, not where the caller has got to. With 4096
        // bytes buffered and 100 consumed, it is moved back by 3996.
        const size_t readAhead = m_max - m_cur;
        m_cur = m_max = 0;
        if (readAhead > 0)
            m_pFile->Seek(-static_cast<int64_t>(readAhead), CFile::current);
        return;
    }
    const size_t pending = m_cur;
    m_cur = 0;                          // a failed write is not repeated on the next flush
    if (pending > 0)
        m_pFile->Write(m_buffer.data(), pending);
}

// If Flush throws, the archive stays attached. For a storing one m_cur is already 0 by then, so
// the destructor does not write the lost bytes again.
void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

// With the pointer cleared the destructor does nothing. When loading, the file is left after the
// read-ahead, not at the archive's position.
void CArchive::Abort()
{
    m_pFile = nullptr;
    m_cur = m_max = 0;
}

size_t CArchive::Read(void* pBuffer, size_t count)
{
    CheckLoading();
    auto* pOut = static_cast<uint8_t*>(pBuffer);
    size_t done = 0;
    while (done < count)
    {
        // The file is touched only once the buffer is used up, which keeps the bytes in order.
        // With 4096 as buffer size and 100 bytes left in it, a read of 5000 copies those 100 and
        // takes the other 4900 straight from the file.
        if (m_cur == m_max)
        {
            const size_t left = count - done;
            if (left >= m_buffer.size())
                return done + m_pFile->Read(pOut + done, left);    // large: past the buffer
            FillBuffer();
            if (m_max == 0)
                break;                  // end of the file
        }
        const size_t take = std::min(count - done, m_max - m_cur);
        std::memcpy(pOut + done, m_buffer.data() + m_cur, take);
        m_cur += take;
        done += take;
    }
    return done;
}

void CArchive::Write(const void* pBuffer, size_t count)
{
    CheckStoring();
    // Compared by subtraction because m_cur never exceeds the buffer size, whereas m_cur + count
    // could wrap.
    if (count <= m_buffer.size() - m_cur)
    {
        // An empty source may come with a null pointer, which memcpy does not allow even for zero
        // bytes.
        if (count > 0)
            std::memcpy(m_buffer.data() + m_cur, pBuffer, count);
        m_cur += count;
        return;
    }
    // Earlier bytes must reach the file before these do. Flush also sets m_cur to 0, on which both
    // branches below rely.
    Flush();
    if (count >= m_buffer.size())
    {
        m_pFile->Write(pBuffer, count);
        return;
    }
    std::memcpy(m_buffer.data(), pBuffer, count);
    m_cur = count;
}

// An all-ones value is never a count in the two shorter forms but the sign that a wider one
// follows. 70000 is read as 0xFFFF, then 0x00011170.
size_t CArchive::ReadCount()
{
    const uint16_t shortCount = Load<uint16_t>();
    if (shortCount != 0xFFFF)
        return shortCount;
    const uint32_t count = Load<uint32_t>();
    if (count != 0xFFFFFFFF)
        return count;
    return Load<uint64_t>();
}

void CArchive::WriteCount(size_t count)
{
    // Strictly below, because 0xFFFF itself is the escape: a count of 65535 takes the six-byte
    // form.
    if (count < 0xFFFF)
    {
        Store(static_cast<uint16_t>(count));
        return;
    }
    Store(static_cast<uint16_t>(0xFFFF));
    if (count < 0xFFFFFFFF)
    {
        Store(static_cast<uint32_t>(count));
        return;
    }
    Store(static_cast<uint32_t>(0xFFFFFFFF));
    Store(static_cast<uint64_t>(count));
}

// ---- scalars ----

template <class T> void CArchive::Store(T value)
{
    using Bits = typename CBits<sizeof(T)>::Type;
    const Bits bits = std::bit_cast<Bits>(value);
    uint8_t bytes[sizeof(T)];
    // Lowest byte first, whatever the processor's own order: an int16_t of -2 has the bits 0xFFFE
    // and is stored as FE FF.
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    Write(bytes, sizeof(T));
}

// Load comes here when fewer than sizeof(T) bytes are buffered. Read then joins the pieces: with 3
// bytes left, a uint32_t takes those, refills the buffer and takes 1 more. At the end of the file
// ReadExact throws.
template <class T> T CArchive::LoadSlow()
{
    uint8_t bytes[sizeof(T)];
    ReadExact(bytes, sizeof(T));
    using Bits = typename CBits<sizeof(T)>::Type;
    Bits bits = 0;
    // The inner cast widens the byte before the shift, as an int cannot be shifted by 32 or more
    // for the 64-bit types. The outer one brings the promoted result back to the narrow types.
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<Bits>(static_cast<Bits>(bytes[i]) << (8 * i));
    return std::bit_cast<T>(bits);
}

// Every type the inline Load is used with in the program.
template uint8_t CArchive::LoadSlow<uint8_t>();
template char CArchive::LoadSlow<char>();
template signed char CArchive::LoadSlow<signed char>();
template int16_t CArchive::LoadSlow<int16_t>();
template uint16_t CArchive::LoadSlow<uint16_t>();
template int32_t CArchive::LoadSlow<int32_t>();
template uint32_t CArchive::LoadSlow<uint32_t>();
// long and long long are distinct types even at equal size, so each needs its own instance. The
// template's body is visible only in this source file, so a type missing from the list fails at
// link time.
template long CArchive::LoadSlow<long>();
template unsigned long CArchive::LoadSlow<unsigned long>();
template long long CArchive::LoadSlow<long long>();
template unsigned long long CArchive::LoadSlow<unsigned long long>();
template float CArchive::LoadSlow<float>();
template double CArchive::LoadSlow<double>();

// The argument's type picks the overload and with it the number of bytes written. Changing a
// stored variable from int to long therefore changes the file format, and the reading side must
// match.
CArchive& CArchive::operator<<(uint8_t value)            { Store(value); return *this; }
CArchive& CArchive::operator<<(char value)               { Store(value); return *this; }
CArchive& CArchive::operator<<(signed char value)        { Store(value); return *this; }
CArchive& CArchive::operator<<(bool value)               { Store(static_cast<uint8_t>(value ? 1 : 0)); return *this; }
CArchive& CArchive::operator<<(int16_t value)            { Store(value); return *this; }
CArchive& CArchive::operator<<(uint16_t value)           { Store(value); return *this; }
CArchive& CArchive::operator<<(int32_t value)            { Store(value); return *this; }
CArchive& CArchive::operator<<(uint32_t value)           { Store(value); return *this; }
CArchive& CArchive::operator<<(long value)               { Store(value); return *this; }
CArchive& CArchive::operator<<(unsigned long value)      { Store(value); return *this; }
CArchive& CArchive::operator<<(long long value)          { Store(value); return *this; }
CArchive& CArchive::operator<<(unsigned long long value) { Store(value); return *this; }
CArchive& CArchive::operator<<(float value)              { Store(value); return *this; }
CArchive& CArchive::operator<<(double value)             { Store(value); return *this; }


// ---- strings ----

CArchive& CArchive::operator<<(const CString& value)
{
    const uint64_t length = static_cast<uint64_t>(value.GetLength());
    if (length < 0xFF)
        Store(static_cast<uint8_t>(length));
    else
    {
        // A length of 300 is written as FF 2C 01. One of 65534 skips the 16-bit form and becomes
        // FF FF FF FE FF 00 00.
        Store(static_cast<uint8_t>(0xFF));
        if (length < 0xFFFE)            // 0xFFFE itself would read as the wide mark
            Store(static_cast<uint16_t>(length));
        else
        {
            Store(static_cast<uint16_t>(0xFFFF));
            if (length < 0xFFFFFFFF)
                Store(static_cast<uint32_t>(length));
            else
            {
                Store(static_cast<uint32_t>(0xFFFFFFFF));
                Store(length);
            }
        }
    }
    Write(value.GetString(), static_cast<size_t>(length));
    return *this;
}

CArchive& CArchive::operator<<(const char* psz)
{
    return *this << CString(psz);
}

CArchive& CArchive::operator>>(CString& value)
{
    // Most stored texts are short and lie in the buffer whole: their length
    // byte and bytes are taken from it at once.
    CheckLoading();
    if (m_cur < m_max)
    {
        // Only a peek: m_cur stays put, so when the text is long or not wholly buffered the
        // general path below reads the same prefix from its start.
        const uint8_t shortLength = m_buffer[m_cur];
        if (shortLength < 0xFF && m_max - m_cur - 1 >= shortLength)
        {
            value = CString(reinterpret_cast<const char*>(m_buffer.data() + m_cur + 1), shortLength);
            m_cur += 1 + size_t(shortLength);
            return *this;
        }
    }
    bool wide = false;
    const uint64_t length = ReadStringLength(wide);
    // Doubling a larger unit count would wrap to a small byte count and slip past the checks
    // below.
    if (wide && length > UINT64_MAX / 2)
        ThrowEndOfFile();
    const uint64_t byteCount = wide ? length * 2 : length;
    // Check a damaged length against the data before allocating for it.
    const uint64_t buffered = m_max - m_cur;
    // The file is asked for its length and position only when the buffer does not already hold the
    // whole text. If it cannot tell, left is UINT64_MAX and the next check passes.
    const uint64_t left = byteCount <= buffered ? buffered : BytesLeft();
    if (byteCount > left)
        ThrowEndOfFile();
    // The limit is on stored bytes, so a wide string may have at most 1073741823 units.
    if (byteCount > static_cast<uint64_t>(INT_MAX))
        throw CArchiveException(CArchiveException::genericException, "stored string too long");

    std::string bytes;
    if (left != UINT64_MAX)
        bytes.reserve(static_cast<size_t>(byteCount));   // the file does hold that much
    for (size_t done = 0; done < byteCount; )
    {
        // Memory grows only as data really arrives, since ReadExact throws on the first short
        // piece. value is assigned after the loop, so a failed read leaves the caller's string as
        // it was.
        const size_t piece = std::min<size_t>(static_cast<size_t>(byteCount) - done, c_stringPiece);
        bytes.resize(done + piece);
        ReadExact(bytes.data() + done, piece);
        done += piece;
    }
    value = wide ? WideToCp1252(bytes) : CString(std::move(bytes));
    return *this;
}

// Consumes the whole prefix and leaves the archive at the first text byte. FF FE FF 05 sets wide
// and returns 5, meaning ten bytes follow.
uint64_t CArchive::ReadStringLength(bool& wide)
{
    wide = false;
    uint8_t byteLength = Load<uint8_t>();
    if (byteLength < 0xFF)
        return byteLength;
    uint16_t wordLength = Load<uint16_t>();
    if (wordLength == 0xFFFE)
    {
        // Wide string: a whole new prefix follows, counting UTF-16 units.
        wide = true;
        byteLength = Load<uint8_t>();
        if (byteLength < 0xFF)
            return byteLength;
        wordLength = Load<uint16_t>();
    }
    // The wide mark is tested only once, so in the second prefix 0xFFFE is an ordinary length of
    // 65534.
    if (wordLength < 0xFFFF)
        return wordLength;
    const uint32_t longLength = Load<uint32_t>();
    if (longLength < 0xFFFFFFFF)
        return longLength;
    return Load<uint64_t>();
}

// ---- checks and buffer ----

void CArchive::CheckStoring()
{
    if (!m_pFile)
        throw CArchiveException(CArchiveException::genericException, "the archive is closed");
    if (m_loading)
        throw CArchiveException(CArchiveException::readOnly, "cannot write to an archive opened for loading");
}

// Called once CheckLoading has failed, so if the file is still attached the archive must be a
// storing one.
void CArchive::ThrowNotLoading() const
{
    if (!m_pFile)
        throw CArchiveException(CArchiveException::genericException, "the archive is closed");
    throw CArchiveException(CArchiveException::writeOnly, "cannot read from an archive opened for storing");
}

void CArchive::FillBuffer()
{
    // Both are cleared before the read, so if it throws the buffer counts as empty and stale bytes
    // are not handed out. Unread bytes would be lost, hence Read calls this only at m_cur ==
    // m_max.
    m_cur = 0;
    m_max = 0;
    m_max = m_pFile->Read(m_buffer.data(), m_buffer.size());
}

// On a short read the bytes that were there have already been consumed; the position is not
// restored.
void CArchive::ReadExact(void* pBuffer, size_t count)
{
    if (Read(pBuffer, count) != count)
        ThrowEndOfFile();
}

uint64_t CArchive::BytesLeft() const
{
    if (!m_pFile->HasKnownLength())
        return UINT64_MAX;
    const uint64_t length = m_pFile->GetLength();
    const uint64_t position = m_pFile->GetPosition();
    // The file's position lies past the read-ahead, so the unread buffer is added. With length
    // 10000, position 4096 and 100 bytes consumed, 5904 + 3996 = 9900 are left. A position beyond
    // the end counts as 0 instead of wrapping.
    return (length > position ? length - position : 0) + (m_max - m_cur);
}

void CArchive::ThrowEndOfFile() const
{
    std::string message = "unexpected end of file";
    if (m_pFile && !m_pFile->GetFilePath().IsEmpty())
        message = "\"" + PathForDisplay(m_pFile->GetFilePath().GetString()) + "\": " + message;
    throw CArchiveException(CArchiveException::endOfFile, std::move(message));
}
