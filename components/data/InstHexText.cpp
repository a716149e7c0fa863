// Hex to Binary, Binary to Hex, Hex to String and String to Hex.
#include "components/data/InstHexText.h"

#include "components/data/ForwardTrigger.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"

#include <cstdint>

namespace
{

// Each pair's value; a last odd character is ignored.
template <class Each>
void ForEachHexPair(const CString& text, Each each)
{
    // The width of 2 stops each scan inside the text, which has no terminator between pairs. Text
    // shorter than two characters makes no call.
    for (int i = 0; i + 1 < text.GetLength(); i += 2)
        each(CrtScanHex(text.GetString() + i, 2));
}

// "%X", with a "0" in front of a single digit.
CString TwoDigitHex(uint32_t value)
{
    // Values above 255 give more than two digits: the binary text 99999999 sums to 9 * 255 = 2295,
    // printed as 8F7.
    std::string digits = CrtFormat("%X", value);
    if (digits.size() == 1)
        digits.insert(digits.begin(), '0');
    return CString(digits);
}

}

CString CInstHexTextBase::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    // Nothing is cached, so each pull converts the input text afresh.
    return Convert(GetInputConnector(0)->R2L_GetString(triggerId));
}

void CInstHexTextBase::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    ForwardTriggerOnce(this, triggerId, m_lastTriggerId);
}

CString CInstHexToBinary::Convert(const CString& text)
{
    CString result;
    ForEachHexPair(text, [&result](int32_t value) {
        // Highest bit first: A5 becomes 10100101.
        for (int bit = 7; bit >= 0; bit--)
            result += ((value >> bit) & 1) != 0 ? '1' : '0';
    });
    return result;
}

CString CInstBinaryToHex::Convert(const CString& text)
{
    CString rest(text);
    CString result;
    while (!rest.IsEmpty())
    {
        // Groups are taken from the right, so a short one can only be the leftmost: 100000001
        // splits into 1 and 00000001 and gives 0101.
        const int take = rest.GetLength() < 8 ? rest.GetLength() : 8;
        const CString group = rest.Right(take);
        uint32_t value = 0;
        for (int k = 0; k < take; k++)
        {
            // k counts from the right end of the group, which makes it the bit position as well.
            const char c = group.GetAt(take - 1 - k);
            const uint32_t digit = c >= '0' && c <= '9' ? static_cast<uint32_t>(c - '0') : 0;
            // Digits above 1 are not refused: a 2 at position 1 adds 2 << 1 = 4, the same as a 1
            // at position 2.
            value += digit << k;
        }
        // The groups come last to first, so each goes in front of those already converted.
        result = TwoDigitHex(value) + result;
        rest = rest.Left(rest.GetLength() - take);
    }
    return result;
}

CString CInstHexToString::Convert(const CString& text)
{
    CString result;
    // 4869 gives the bytes 48 and 69, the text Hi.
    ForEachHexPair(text, [&result](int32_t value) { result += static_cast<char>(value & 0xFF); });
    return result;
}

CString CInstStringToHex::Convert(const CString& text)
{
    CString result;
    // The cast matters where char is signed: byte E9 would otherwise widen to FFFFFFE9 and print
    // eight digits.
    for (int i = 0; i < text.GetLength(); i++)
        result += TwoDigitHex(static_cast<uint8_t>(text.GetAt(i)));
    return result;
}

// ---- Texts

#define SCHEMATIC_HEX_TEXTS(Name, display, description)        \
    CString Name::GetDisplayName() { return display; }         \
    CString Name::GetDescription() { return description; }

// Each use defines the two text getters that the class macro in the header declares, so a new
// class needs a line in both places.
SCHEMATIC_HEX_TEXTS(CInstHexToBinary, "Hex to Binary", "Converts a string of hex to a string of binary")
SCHEMATIC_HEX_TEXTS(CInstBinaryToHex, "Binary to Hex", "Converts a string of binary to a string of hex")
SCHEMATIC_HEX_TEXTS(CInstHexToString, "Hex to String",
                    "Converts a string of hex to a string of characters by converting each hex value to ASCII and "
                    "then using the character equivalent in the resulting string")
SCHEMATIC_HEX_TEXTS(CInstStringToHex, "String to Hex",
                    "Converts a string of characters to a string of hex by taking the ascii of each character in "
                    "turn and converting that to a two character hex value")

#undef SCHEMATIC_HEX_TEXTS

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstHexToBinary", &CreateInst<CInstHexToBinary> },    // 1001
    { "CInstBinaryToHex", &CreateInst<CInstBinaryToHex> },    // 1000
    { "CInstHexToString", &CreateInst<CInstHexToString> },    // 593
    { "CInstStringToHex", &CreateInst<CInstStringToHex> },    // 592
};
}

void RegisterHexTextKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
