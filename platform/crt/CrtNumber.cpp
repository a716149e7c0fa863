// CrtStrtod, CrtAtof, CrtAtoi, CrtAtol: our own scanner decides how much of
// the text is a number (the runtime's grammar), the C library converts it.
// Formatting numbers is in CrtFormat.cpp.
#include "platform/crt/CrtNumber.h"

#include "platform/crt/CrtLocale.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
bool IsCrtSpace(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

const char* SkipSpace(const char* p)
{
    while (IsCrtSpace(*p))
        ++p;
    return p;
}

const char* SkipDigits(const char* p)
{
    while (IsDigit(*p))
        ++p;
    return p;
}

// End of the number that starts at p (after white space), or p itself when
// there is none.
const char* ScanDouble(const char* p)
{
    const char* q = p;
    if (*q == '+' || *q == '-')
        ++q;
    const char* afterInt = SkipDigits(q);
    bool anyDigit = afterInt != q;
    q = afterInt;
    if (*q == '.')
    {
        const char* afterFrac = SkipDigits(q + 1);
        anyDigit = anyDigit || afterFrac != q + 1;
        q = afterFrac;
    }
    if (!anyDigit)
        return p;
    if (*q == 'e' || *q == 'E' || *q == 'd' || *q == 'D')
    {
        const char* e = q + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (IsDigit(*e))
            q = SkipDigits(e);
    }
    return q;
}
}

double CrtStrtod(const char* text, char** pEnd)
{
    if (pEnd != nullptr)
        *pEnd = const_cast<char*>(text);
    if (text == nullptr)
        return 0.0;
    const char* start = SkipSpace(text);
    const char* end = ScanDouble(start);
    if (end == start)
        return 0.0;

    // Only the scanned characters reach the C library, so it cannot take
    // more (hexadecimal, "inf") than the runtime would; 'd' becomes 'e'.
    std::string number(start, end);
    for (char& ch : number)
    {
        if (ch == 'd' || ch == 'D')
            ch = 'e';
    }
    const int savedErrno = errno;
    errno = 0;
    const double value = strtod_l(number.c_str(), nullptr, CrtCLocale());
    if (errno == 0)
        errno = savedErrno;
    if (pEnd != nullptr)
        *pEnd = const_cast<char*>(end);
    return value;
}

double CrtAtof(const char* text)
{
    return CrtStrtod(text, nullptr);
}

std::int32_t CrtAtoi(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* p = SkipSpace(text);
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;

    // Magnitude, held just past the 32-bit range once it gets there.
    constexpr std::int64_t limit = std::int64_t(INT32_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; IsDigit(*p); ++p)
    {
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (*p - '0');
    }

    if (negative)
    {
        if (magnitude > limit)
        {
            errno = ERANGE;
            return INT32_MIN;
        }
        return static_cast<std::int32_t>(-magnitude);
    }
    if (magnitude > INT32_MAX)
    {
        errno = ERANGE;
        return INT32_MAX;
    }
    return static_cast<std::int32_t>(magnitude);
}

std::int32_t CrtAtol(const char* text)
{
    return CrtAtoi(text);
}

// ---- "%X" input

int CrtHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::int32_t CrtScanHex(const char* text, int length)
{
    if (!text)
        return 0;
    const char* p = text;
    const char* end = length < 0 ? text + std::strlen(text) : text + length;
    while (p < end && std::strchr(" \t\n\v\f\r", *p) != nullptr && *p != '\0')
        p++;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        p++;
    }
    if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && CrtHexDigit(p[2]) >= 0)
        p += 2;
    std::uint32_t value = 0;
    for (; p < end && CrtHexDigit(*p) >= 0; p++)
        value = value * 16u + static_cast<std::uint32_t>(CrtHexDigit(*p));
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::int32_t CrtTruncateToInt(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}
