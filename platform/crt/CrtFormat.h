// printf-style formatting in the "C" locale whatever the process or thread
// locale, for the forms stored texts and generated code use: "%d", "%X",
// "%f", "%.10f", "%g", "%.8g". Parsing text is in CrtNumber.h.
#pragma once
#include <cstdarg>
#include <string>

// Where glibc and the 32-bit Windows runtime differ on forms whose output no
// stored text relies on, glibc's form is kept: exponents print with at least
// two digits ("1e+06", the runtime printed "1e+006"), and non-finite values
// print "inf", "-inf", "nan" (the runtime printed "1.#INF" and the like).

std::string CrtFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string CrtFormatV(const char* fmt, va_list args);

// The float texts shown to the user and written into generated code: "%g",
// or "%.8g" when every digit of a 32-bit float is wanted (0.1f gives "0.1"
// either way; 1/3.0f gives "0.333333" and "0.33333334").
std::string CrtFormatG(double value);
std::string CrtFormatG8(double value);

// Fixed notation: "%f" (six decimals) by default, "%.10f" and the like.
std::string CrtFormatF(double value, int decimals = 6);

// A format that comes from outside (a schematic's data, a link) applied to
// one number. The format must hold exactly one conversion among d i u x X o
// c (integer) and e E f F g G a A (floating point), with flags from "-+ #0",
// a width and a precision written as digits (each at most 4096), and may
// hold any number of "%%". Anything else (no conversion, two, "%s", "%n",
// "%p", '*', a length modifier) gives the empty text, so the number is never
// read as something it is not and nothing beyond it is read. The number is
// converted to the kind the conversion takes: an integer conversion
// truncates a double toward zero (NaN and values beyond 32 bits give
// INT32_MIN, as the processor's conversion does).
std::string CrtFormatOne(const char* fmt, double value);
std::string CrtFormatOne(const char* fmt, int value);
