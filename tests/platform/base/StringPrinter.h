// GoogleTest printer for CString: failures show the text with bytes of
// 0x80 and above as \xNN escapes. Shared by the tests of this folder.
#pragma once
#include "platform/base/String.h"

#include <cstdio>
#include <ostream>

inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"';
    for (char c : s.Std())
    {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f)
        {
            *os << c;
        }
        else
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            *os << hex;
        }
    }
    *os << '"';
}
