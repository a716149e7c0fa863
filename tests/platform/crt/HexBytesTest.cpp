// Hexadecimal data text: what the network and serial components send for a
// text, and how they show bytes received.
#include "platform/crt/HexBytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// Checks both directions between bytes and hexadecimal text. HexCase rows go through
// HexTextToBytes, which returns its bytes in a string, while BytesToHexText is called directly,
// once with a length of 0.
struct HexCase
{
    const char* name;
    const char* text;
    std::vector<uint8_t> bytes;
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }

class HexTextToBytesTest : public testing::TestWithParam<HexCase>
{
};

}

TEST_P(HexTextToBytesTest, GivesTheBytesOfEachPair)
{
    const std::string bytes = HexTextToBytes(GetParam().text);
    // Converting to uint8_t makes a byte such as 0xFF compare as 255 even where char is signed.
    EXPECT_EQ(GetParam().bytes, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Pairs are cut from the start of the text, and a bad pair still yields a byte, so later pairs
// keep their place: " 141" is " 1" and "41", giving 0x00 and 0x41.
INSTANTIATE_TEST_SUITE_P(Texts, HexTextToBytesTest, testing::Values(
    HexCase { "Hello", "48656C6C6F", { 0x48, 0x65, 0x6C, 0x6C, 0x6F } },
    HexCase { "LowerCase", "ff0a", { 0xFF, 0x0A } },
    HexCase { "OddLastDigitIgnored", "414", { 0x41 } },
    HexCase { "ThreeDigitsOneByte", "123", { 0x12 } },
    HexCase { "BadPairIsZero", "4G41", { 0x00, 0x41 } },
    HexCase { "SpaceInPairIsZero", " 141", { 0x00, 0x41 } },
    HexCase { "Empty", "", {} },
    HexCase { "OneDigit", "4", {} }),
    [](const testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

TEST(BytesToHexText, ShowsEveryByteAsTwoUpperCaseDigits)
{
    const uint8_t bytes[] = { 0x00, 0x0A, 0x48, 0xFF };
    EXPECT_EQ("000A48FF", BytesToHexText(bytes, 4));
    EXPECT_EQ("", BytesToHexText(bytes, 0));
}
