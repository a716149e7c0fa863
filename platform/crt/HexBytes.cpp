// Hex text and bytes.
#include "platform/crt/HexBytes.h"

#include "platform/crt/CrtNumber.h"

std::string HexTextToBytes(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() / 2);
    // Comparing i + 1 rather than size() - 1 keeps an empty text from wrapping the unsigned size.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
    {
        const int high = CrtHexDigit(text[i]);
        const int low = CrtHexDigit(text[i + 1]);
        // CrtHexDigit gives -1 for a bad digit, so both are tested before combining: "4A" is 4 *
        // 16 + 10 = 74.
        bytes += static_cast<char>(high < 0 || low < 0 ? 0 : high * 16 + low);
    }
    return bytes;
}

std::string BytesToHexText(const uint8_t* pBytes, size_t count)
{
    static const char s_digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        text += s_digits[pBytes[i] >> 4];
        text += s_digits[pBytes[i] & 15];
    }
    return text;
}
