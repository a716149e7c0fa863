// CString: construction, access, search, edit, trim, case and printf forms.
// Indexes and counts are clamped the way the framework clamps them; a byte
// that does not exist, a negative length or a null format throws.
#include "platform/base/String.h"

#include "platform/base/Exception.h"
#include "platform/crt/CrtFormat.h"

#include <algorithm>
#include <cstring>

namespace
{
const char kWhiteSpace[] = " \t\r\n\v\f";

std::string_view ViewOf(const char* psz)
{
    return psz ? std::string_view(psz) : std::string_view();
}

[[noreturn]] void ThrowInvalid(const char* where, const std::string& detail)
{
    throw CInvalidArgException(std::string(where) + "> " + detail);
}

bool IsAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

char AsciiLower(char c)
{
    return IsAsciiUpper(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
    return IsAsciiLower(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'a' + 'A') : c;
}

// Byte-wise, unsigned: 0x80 and above sort after ASCII.
template <typename Fold>
int CompareBytes(std::string_view a, std::string_view b, Fold fold)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char ca = static_cast<unsigned char>(fold(a[i]));
        const unsigned char cb = static_cast<unsigned char>(fold(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

char SameByte(char c) { return c; }

// printf into a new std::string in the C locale, through the C-runtime
// module so that CString and the named number forms print alike.
std::string FormatToString(const char* fmt, va_list args)
{
    if (!fmt)
        ThrowInvalid("CString::FormatV", "null format");
    return CrtFormatV(fmt, args);
}
} // namespace

// ---- construction and assignment ----

CString::CString(const char* psz) : m_s(ViewOf(psz))
{
}

CString::CString(const char* pch, int length)
{
    Append(pch, length);
}

CString::CString(char ch, int repeat) : m_s(static_cast<size_t>(std::max(repeat, 0)), ch)
{
}

CString& CString::operator=(const char* psz)
{
    // psz may point into this string: assign() copes with the overlap.
    m_s.assign(ViewOf(psz));
    return *this;
}

CString& CString::operator=(char ch)
{
    m_s.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const char* psz)
{
    m_s.append(ViewOf(psz));
    return *this;
}

void CString::Append(const char* pch, int length)
{
    if (length < 0 || (!pch && length > 0))
        ThrowInvalid("CString::Append", "bad length " + std::to_string(length));
    if (length > 0)
        m_s.append(pch, static_cast<size_t>(length));
}

// ---- access ----

char CString::GetAt(int index) const
{
    // Reading the terminating NUL (index == length) is allowed, as it is
    // for the framework's string; scanners peek one past their last byte.
    if (index < 0 || index > GetLength())
        ThrowInvalid("CString::GetAt", "index " + std::to_string(index) + " outside 0.." + std::to_string(GetLength()));
    return m_s.c_str()[index];
}

void CString::SetAt(int index, char ch)
{
    if (index < 0 || index >= GetLength())
        ThrowInvalid("CString::SetAt", "index " + std::to_string(index) + " outside 0.." + std::to_string(GetLength() - 1));
    m_s[static_cast<size_t>(index)] = ch;
}

// ---- comparison ----

int CString::Compare(const char* psz) const
{
    return CompareBytes(m_s, ViewOf(psz), SameByte);
}

int CString::CompareNoCase(const char* psz) const
{
    // Folds to lower case, so '_' sorts before letters as with stricmp.
    return CompareBytes(m_s, ViewOf(psz), AsciiLower);
}

// ---- extraction ----

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    first = std::max(first, 0);
    count = std::max(count, 0);
    if (first >= GetLength())
        return CString();
    count = std::min(count, GetLength() - first);
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(const char* set) const
{
    const size_t end = m_s.find_first_not_of(ViewOf(set));
    return Left(end == std::string::npos ? GetLength() : static_cast<int>(end));
}

CString CString::SpanExcluding(const char* set) const
{
    const size_t end = m_s.find_first_of(ViewOf(set));
    return Left(end == std::string::npos ? GetLength() : static_cast<int>(end));
}

// ---- search ----

namespace
{
int IndexOrMinusOne(size_t pos)
{
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}
} // namespace

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    return IndexOrMinusOne(m_s.find(ch, static_cast<size_t>(start)));
}

int CString::Find(const char* sub, int start) const
{
    // An empty text is found at start, which may be the length itself.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    return IndexOrMinusOne(m_s.find(sub, static_cast<size_t>(start)));
}

int CString::ReverseFind(char ch) const
{
    return IndexOrMinusOne(m_s.rfind(ch));
}

int CString::FindOneOf(const char* set) const
{
    return IndexOrMinusOne(m_s.find_first_of(ViewOf(set)));
}

// ---- editing ----

int CString::Replace(char oldCh, char newCh)
{
    if (oldCh == newCh)
        return 0;
    int count = 0;
    for (char& c : m_s)
    {
        if (c == oldCh)
        {
            c = newCh;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const char* oldText, const char* newText)
{
    const std::string from(ViewOf(oldText));
    const std::string to(ViewOf(newText));    // copies: both may point into this string
    if (from.empty())
        return 0;
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (size_t hit; (hit = m_s.find(from, pos)) != std::string::npos; pos = hit + from.size())
    {
        out.append(m_s, pos, hit - pos).append(to);
        ++count;
    }
    if (count > 0)
        m_s = out.append(m_s, pos, std::string::npos);
    return count;
}

int CString::Remove(char ch)
{
    const size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, char ch)
{
    return Insert(index, std::string(1, ch).c_str());
}

int CString::Insert(int index, const char* psz)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), std::string(ViewOf(psz)));
    return GetLength();
}

int CString::Delete(int index, int count)
{
    index = std::max(index, 0);
    count = std::max(count, 0);
    if (index < GetLength())
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
    return GetLength();
}

// ---- trimming ----

CString& CString::Trim()
{
    return Trim(kWhiteSpace);
}

CString& CString::Trim(char ch)
{
    return TrimRight(ch).TrimLeft(ch);
}

CString& CString::Trim(const char* set)
{
    return TrimRight(set).TrimLeft(set);
}

CString& CString::TrimLeft()
{
    return TrimLeft(kWhiteSpace);
}

CString& CString::TrimLeft(char ch)
{
    return TrimLeft(std::string(1, ch).c_str());
}

CString& CString::TrimLeft(const char* set)
{
    const size_t first = m_s.find_first_not_of(ViewOf(set));
    m_s.erase(0, first);    // npos: every byte is in the set
    return *this;
}

CString& CString::TrimRight()
{
    return TrimRight(kWhiteSpace);
}

CString& CString::TrimRight(char ch)
{
    return TrimRight(std::string(1, ch).c_str());
}

CString& CString::TrimRight(const char* set)
{
    const size_t last = m_s.find_last_not_of(ViewOf(set));
    m_s.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}

// ---- case ----

CString& CString::MakeUpper()
{
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), AsciiUpper);
    return *this;
}

CString& CString::MakeLower()
{
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), AsciiLower);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

// ---- printf forms ----

void CString::Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    try
    {
        FormatV(fmt, args);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    va_end(args);
}

void CString::FormatV(const char* fmt, va_list args)
{
    // Formatted into a fresh string: an argument may be this string's text.
    m_s = FormatToString(fmt, args);
}

void CString::AppendFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    try
    {
        m_s += FormatToString(fmt, args);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    va_end(args);
}

// ---- tokens ----

CString CString::Tokenize(const char* delims, int& start) const
{
    // Unlike the framework's version, an empty delimiter set still moves
    // start on (the rest is one token), so a loop until -1 always ends.
    if (start < 0 || start >= GetLength())
    {
        start = -1;
        return CString();
    }
    const std::string_view set = ViewOf(delims);
    const size_t from = m_s.find_first_not_of(set, static_cast<size_t>(start));
    if (from == std::string::npos)
    {
        start = -1;
        return CString();
    }
    const size_t stop = std::min(m_s.find_first_of(set, from), m_s.size());
    start = static_cast<int>(stop) + 1;    // past the delimiter that ended it
    return CString(m_s.substr(from, stop - from));
}

// ---- buffer access ----

char* CString::GetBuffer(int minLength)
{
    // The bytes up to minLength belong to the caller until ReleaseBuffer;
    // the padding is NUL so that ReleaseBuffer(-1) cuts where nothing was written.
    if (minLength > GetLength())
        m_s.resize(static_cast<size_t>(minLength), '\0');
    return m_s.data();
}

char* CString::GetBufferSetLength(int length)
{
    if (length < 0)
        ThrowInvalid("CString::GetBufferSetLength", "bad length " + std::to_string(length));
    m_s.resize(static_cast<size_t>(length), '\0');
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
    {
        m_s.resize(std::strlen(m_s.c_str()));
        return;
    }
    if (newLength > GetLength())
        ThrowInvalid("CString::ReleaseBuffer", "length " + std::to_string(newLength) + " beyond the buffer of " + std::to_string(GetLength()));
    m_s.resize(static_cast<size_t>(newLength));
}

// ---- free operators ----

CString operator+(const CString& a, const CString& b)
{
    return CString(a.Std() + b.Std());
}

CString operator+(const CString& a, const char* b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(const char* a, const CString& b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(const CString& a, char b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(char a, const CString& b)
{
    CString s(a);
    s += b;
    return s;
}

bool operator==(const CString& a, const CString& b) { return a.Std() == b.Std(); }
bool operator==(const CString& a, const char* b) { return a.Std() == ViewOf(b); }
bool operator==(const char* a, const CString& b) { return b == a; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CString& b) { return !(b == a); }

// std::string orders bytes as unsigned char, as Compare does.
bool operator<(const CString& a, const CString& b) { return a.Std() < b.Std(); }
bool operator>(const CString& a, const CString& b) { return b < a; }
bool operator<=(const CString& a, const CString& b) { return !(b < a); }
bool operator>=(const CString& a, const CString& b) { return !(a < b); }
