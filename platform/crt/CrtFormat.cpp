// CrtFormat and its named forms: vsnprintf with the calling thread switched
// to the "C" locale for the duration of the call.
// Parsing is in CrtNumber.cpp.
#include "platform/crt/CrtFormat.h"

#include "platform/crt/CrtLocale.h"

#include <cstdio>

std::string CrtFormatV(const char* fmt, va_list args)
{
    CCrtCLocaleScope cLocale;
    char small[256];
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(small, sizeof small, fmt, measure);
    va_end(measure);
    if (length < 0)
        return std::string();
    if (static_cast<size_t>(length) < sizeof small)
        return std::string(small, static_cast<size_t>(length));

    std::string text(static_cast<size_t>(length), '\0');
    va_list write;
    va_copy(write, args);
    std::vsnprintf(text.data(), text.size() + 1, fmt, write);
    va_end(write);
    return text;
}

std::string CrtFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = CrtFormatV(fmt, args);
    va_end(args);
    return text;
}

std::string CrtFormatG(double value)
{
    return CrtFormat("%g", value);
}

std::string CrtFormatG8(double value)
{
    return CrtFormat("%.8g", value);
}

std::string CrtFormatF(double value, int decimals)
{
    return CrtFormat("%.*f", decimals, value);
}
