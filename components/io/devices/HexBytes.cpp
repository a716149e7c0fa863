/*
 * Converts between bytes and hexadecimal text, two characters to a byte; HexTextToBytes reads back
 * what BytesToHexText writes.
 */
#include "components/io/devices/HexBytes.h"

#include "platform/crt/CrtNumber.h"

std::vector<uint8_t> HexTextToBytes(const CString& text)
{
    const char* p = text.GetString();
    const size_t count = static_cast<size_t>(text.GetLength()) / 2;
    std::vector<uint8_t> bytes(count, 0);
    for (size_t i = 0; i < count; i++)
    {
        const int high = CrtHexDigit(p[2 * i]);
        const int low = CrtHexDigit(p[2 * i + 1]);
        // One bad digit turns the whole pair to 0: "4G" gives 0, while "4F" gives 4 * 16 + 15 =
        // 79.
        bytes[i] = (high < 0 || low < 0) ? 0 : static_cast<uint8_t>(high * 16 + low);
    }
    return bytes;
}

CString BytesToHexText(const uint8_t* pBytes, size_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(count * 2, '0');
    for (size_t i = 0; i < count; i++)
    {
        text[2 * i] = kDigits[pBytes[i] >> 4];
        text[2 * i + 1] = kDigits[pBytes[i] & 15];
    }
    return CString(text.c_str(), static_cast<int>(text.size()));
}
