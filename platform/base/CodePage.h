// The Windows-1252 code page in which the system's 8-bit strings are held,
// and UTF-8 coding for the boundaries that need it (file names, GTK, Pango,
// the terminal). UTF-16 coding is the archive's.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The code point of a Windows-1252 byte. The five bytes the code page leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) pass through as the same C1
// code point, as the platform's own conversion does.
char32_t Cp1252ToCodePoint(uint8_t byte);

// The Windows-1252 byte of a code point; '?' when the code page lacks it.
char CodePointToCp1252(char32_t codePoint);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// Decodes one UTF-8 sequence at text[i], advancing i; answers false on a
// malformed, overlong, cut-short or surrogate sequence.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& cp);
// Every sequence of the text decodes (an empty text too).
bool IsValidUtf8(std::string_view text);

// Every byte becomes one character; a NUL byte stays NUL.
std::string Windows1252ToUtf8(std::string_view text);

// What a display (Pango, GTK, the terminal) is given for one of our 8-bit
// strings. Text from a plug-in or a description (names, labels, vendors)
// is UTF-8 and stays in our strings as it came, so a string that is valid
// UTF-8 is shown as UTF-8; any other is Windows-1252. Plain ASCII is the
// same either way; Windows-1252 text whose high bytes happen to form UTF-8
// sequences (a capital A with a tilde and a copyright sign, say) is the
// one case shown otherwise.
std::string DisplayUtf8(std::string_view text);
