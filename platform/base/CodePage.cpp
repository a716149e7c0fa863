// Windows-1252 byte <-> code point (only 0x80-0x9F differ from Latin-1) and
// UTF-8 coding.
#include "platform/base/CodePage.h"

namespace
{
// Bytes 0x80-0x9F; 0 marks an unassigned byte.
const char32_t s_high[32] =
{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
}

char32_t Cp1252ToCodePoint(uint8_t byte)
{
    // A zero table entry fails this test, so an unassigned byte falls through to the return below
    // and keeps its own value.
    if (byte >= 0x80 && byte < 0xA0 && s_high[byte - 0x80] != 0)
        return s_high[byte - 0x80];
    return byte;
}

char CodePointToCp1252(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    for (int i = 0; i < 32; ++i)
    {
        // Unassigned slots stand for their own C1 value, so 0x81 survives a round trip, while code
        // point 0x80 matches no slot (slot 0 holds 0x20AC) and ends as '?'.
        const char32_t mapped = s_high[i] != 0 ? s_high[i] : static_cast<char32_t>(0x80 + i);
        if (mapped == codePoint)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Picks the shortest form by range and does not check the value: a surrogate would come out as
// three bytes that DecodeUtf8 refuses.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        // For example, 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    // An estimate only: 0x20AC alone needs three bytes, so the string may still grow.
    out.reserve(text.size() * 2);
    for (char ch : text)
        AppendUtf8(out, Cp1252ToCodePoint(static_cast<uint8_t>(ch)));
    return out;
}

// The caller must ensure i < text.size(). On failure i stays put, but cp may already hold a
// partial value.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t minimum = 0;
    if (lead < 0x80)
    {
        cp = lead;
        ++i;
        return true;
    }
    if ((lead & 0xE0) == 0xC0)      { extra = 1; cp = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; minimum = 0x10000; }
    else
        return false;
    // i + extra is the index of the last continuation byte, so it must lie inside the text.
    if (i + static_cast<size_t>(extra) >= text.size())
        return false;               // cut short
    for (int k = 1; k <= extra; ++k)
    {
        const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    char32_t cp = 0;
    while (i < text.size())
    {
        // Each success moves i on by at least one byte, so the loop ends.
        if (!DecodeUtf8(text, i, cp))
            return false;
    }
    return true;
}

std::string DisplayUtf8(std::string_view text)
{
    // The choice covers the whole string: a lone E9 is a cut-short sequence, so it is converted to
    // C3 A9.
    return IsValidUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
}
