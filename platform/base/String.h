// CString: a string of 8-bit bytes (Windows-1252 where a code page matters),
// compared byte by byte, formatted and parsed in the C locale whatever the
// process locale is. Indexes out of range throw CInvalidArgException.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

class CString
{
public:
    CString() = default;
    CString(const char* psz);                 // null gives an empty string
    CString(const char* pch, int length);     // may hold NUL bytes
    CString(char ch, int repeat = 1);
    CString(const std::string& s) : m_s(s) {}
    CString(std::string&& s) : m_s(std::move(s)) {}
    explicit CString(std::string_view s) : m_s(s) {}

    int  GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const char* GetString() const { return m_s.c_str(); }
    operator const char*() const { return m_s.c_str(); }
    const std::string& Std() const { return m_s; }

    char GetAt(int index) const;              // throws out of range
    void SetAt(int index, char ch);           // throws out of range
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(const char* psz);
    CString& operator=(char ch);
    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(const char* psz);
    CString& operator+=(char ch) { m_s += ch; return *this; }
    void Append(const char* pch, int length);
    void AppendChar(char ch) { m_s += ch; }

    // Byte-wise comparison: <0, 0, >0.
    int Compare(const char* psz) const;
    int CompareNoCase(const char* psz) const;  // ASCII case folding

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    int Find(char ch, int start = 0) const;           // -1 when absent
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    int Replace(char oldCh, char newCh);               // answers the count
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, char ch);                    // answers the new length
    int Insert(int index, const char* psz);
    int Delete(int index, int count = 1);

    CString& Trim();                                   // white space
    CString& Trim(char ch);
    CString& Trim(const char* set);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* set);

    CString& MakeUpper();                              // ASCII letters only
    CString& MakeLower();
    CString& MakeReverse();

    // printf forms, always in the C locale.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list args);
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Next token after start; start becomes -1 past the last one.
    CString Tokenize(const char* delims, int& start) const;

    // Direct access for C-style fillers: GetBuffer then ReleaseBuffer.
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void  ReleaseBuffer(int newLength = -1);          // -1: up to the first NUL

private:
    std::string m_s;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
bool operator==(const char* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const char* b);
bool operator!=(const char* a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);

// Hash for std::unordered_map keys.
template <> struct std::hash<CString>
{
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.Std()); }
};
