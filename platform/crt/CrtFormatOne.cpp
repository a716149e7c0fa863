// CrtFormatOne: the checked one-number formatting of formats taken from
// outside. The plain forms are in CrtFormat.cpp.
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace
{

constexpr long kMaxFieldLength = 4096;

enum class EConversion
{
    none,       // not exactly one valid conversion
    integer,
    floating,
};

// Reads digits at *pp; false when the number exceeds the field limit.
bool ReadField(const char*& p)
{
    long value = 0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10 + (*p - '0');
        // Tested after each digit, so value never passes 4096 * 10 + 9 = 40969 and a long run of
        // digits cannot overflow it.
        if (value > kMaxFieldLength)
            return false;
        p++;
    }
    // No digits at all is fine too, since width and precision are optional: "%d" and "%.f" both
    // pass.
    return true;
}

// Walks the format once, leaving p on the last character of each conversion so the loop's own step
// moves past it. "%5.2f%%" reads width 5, precision 2 and f, then skips the "%%", giving floating.
EConversion CheckFormat(const char* fmt)
{
    EConversion found = EConversion::none;
    for (const char* p = fmt; *p != '\0'; p++)
    {
        if (*p != '%')
            continue;
        p++;
        if (*p == '%')
            continue;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            p++;
        if (!ReadField(p))
            return EConversion::none;
        if (*p == '.')
        {
            p++;
            if (!ReadField(p))
                return EConversion::none;
        }
        // strchr also matches the terminating zero, so without the first test "%5" would count as
        // an integer conversion and the loop would step beyond the text.
        if (*p == '\0' || found != EConversion::none)
            return EConversion::none;
        if (std::strchr("diuxXoc", *p) != nullptr)
            found = EConversion::integer;
        else if (std::strchr("eEfFgGaA", *p) != nullptr)
            found = EConversion::floating;
        else
            return EConversion::none;
    }
    return found;
}

// The format was checked: one conversion that takes exactly this argument.
std::string FormatChecked(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = CrtFormatV(fmt, args);
    va_end(args);
    return text;
}

}

std::string CrtFormatOne(const char* fmt, double value)
{
    switch (fmt ? CheckFormat(fmt) : EConversion::none)
    {
    case EConversion::integer:
        return FormatChecked(fmt, static_cast<int>(CrtTruncateToInt(value)));
    case EConversion::floating:
        return FormatChecked(fmt, value);
    default:
        return std::string();
    }
}

std::string CrtFormatOne(const char* fmt, int value)
{
    switch (fmt ? CheckFormat(fmt) : EConversion::none)
    {
    case EConversion::integer:
        return FormatChecked(fmt, value);
    case EConversion::floating:
        // A variadic call converts nothing from int to double, so the cast supplies the type the
        // conversion reads.
        return FormatChecked(fmt, static_cast<double>(value));
    default:
        return std::string();
    }
}
