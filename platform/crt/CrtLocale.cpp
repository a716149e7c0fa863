// The shared "C" locale object of platform/crt.
// The scope class that switches a thread to it is inline in the header.
#include "platform/crt/CrtLocale.h"

#include <cstdio>
#include <cstdlib>

locale_t CrtCLocale()
{
    // A static initialiser is thread-safe; "C" always exists, so failure
    // means the C library itself is broken and nothing could be parsed.
    static const locale_t s_locale = []
    {
        locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (loc == static_cast<locale_t>(0))
        {
            std::fputs("platform/crt: cannot create the \"C\" locale\n", stderr);
            std::abort();
        }
        return loc;
    }();
    return s_locale;
}
