// The "C" locale object shared by the parsing and formatting helpers of this
// folder. Internal to platform/crt: other code calls CrtFormat and CrtAtof.
#pragma once
#include <locale.h>

// Made once, never freed; safe to call from any thread.
locale_t CrtCLocale();

// Makes the calling thread use the "C" locale for as long as the object
// lives, then puts back whatever the thread used before (per-thread, so
// other threads and the process locale are not touched).
class CCrtCLocaleScope
{
public:
    CCrtCLocaleScope() : m_previous(uselocale(CrtCLocale())) {}
    ~CCrtCLocaleScope() { uselocale(m_previous); }
    CCrtCLocaleScope(const CCrtCLocaleScope&) = delete;
    CCrtCLocaleScope& operator=(const CCrtCLocaleScope&) = delete;

private:
    locale_t m_previous;
};
