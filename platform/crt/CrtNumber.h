// Text-to-number conversions with the edge behaviour of the 32-bit Windows C
// runtime, always in the "C" locale whatever the process or thread locale.
// Number-to-text is in CrtFormat.h.
#pragma once
#include <cstdint>

// Grammar read by CrtStrtod and CrtAtof, and nothing else:
//   [white space] [+|-] [digits] [.digits] [(e|E|d|D) [+|-] digits]
// White space is space, \t, \n, \v, \f, \r. The mantissa needs at least one
// digit. 'd'/'D' mark an exponent as 'e'/'E' do ("1d2" is 100). An exponent
// marker without digits is not consumed ("2e" is 2, "2e+" is 2). Hexadecimal
// forms, "inf", "nan" and "infinity" are not numbers ("0x10" is 0,
// "inf" is 0). The decimal point is always '.'.
// Out of range: +-HUGE_VAL (infinity) on overflow and errno = ERANGE; on
// underflow the nearest representable value (0 or a subnormal) and ERANGE.

// *pEnd (when pEnd is not null) receives the first character not used, or
// text itself when there is no number. A null text answers 0.
double CrtStrtod(const char* text, char** pEnd);

// CrtStrtod without the end pointer; 0.0 when there is no number.
double CrtAtof(const char* text);

// [white space] [+|-] decimal digits, read as a 32-bit integer; 0 when there
// is no number (also for a null text). Values beyond the 32-bit range
// saturate to INT32_MAX / INT32_MIN (errno = ERANGE) rather than wrap.
// "0x10" is 0, "12abc" is 12, "3.7" is 3.
std::int32_t CrtAtoi(const char* text);

// The runtime's long is 32 bits wide, so this reads exactly as CrtAtoi.
std::int32_t CrtAtol(const char* text);

// The value of a hexadecimal digit of either case; -1 for any other byte.
int CrtHexDigit(char c);

// The runtime's formatted input "%X" into a 32-bit integer that starts at
// 0, over at most `length` characters of text (a negative length: up to the
// terminating zero): white space skipped, an optional sign, an optional
// "0x"/"0X", then hexadecimal digits of either case up to the first other
// character. Digits beyond 32 bits wrap, as the runtime's conversion did.
// No digit leaves 0. "12G4" is 18, "ff" is 255, " 4" is 4.
std::int32_t CrtScanHex(const char* text, int length = -1);

// A number truncated toward zero to 32 bits as the processor converts it:
// NaN and values outside the 32-bit range give INT32_MIN ("integer
// indefinite") instead of undefined behaviour.
std::int32_t CrtTruncateToInt(double value);
