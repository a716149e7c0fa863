// The IR transceiver's code texts: the description written and read back,
// the texts "Send" accepts, and the data lengths the library can read.
#include "components/io/phidgets/IRCodeText.h"
#include "tests/components/io/phidgets/IRCodeSample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace
{
// Checks the text functions directly, without a board or a component. Descriptions are written
// from the sample record, compared with a text spelled out by hand, and parsed back into a fresh
// record. Records are compared over all their bytes, so entries the text does not mention must
// match too. The table then varies one complete send text to find what is accepted, and the last
// test joins both directions.
bool SameRecord(const PhidgetsIRCodeInfo& a, const PhidgetsIRCodeInfo& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(IRCodeText, HexIsLowerCaseTwoDigitsAByte)
{
    const uint8_t data[] = { 0x00, 0xAB, 0x0f, 0xff };
    EXPECT_EQ("00ab0fff", LowerCaseHex(data, 4));
    EXPECT_EQ("", LowerCaseHex(data, 0));
    // A null pointer gives an empty text even with a length of 3, so the length alone must not
    // start the reading.
    EXPECT_EQ("", LowerCaseHex(nullptr, 3));
}

TEST(IRCodeText, DescriptionIsWrittenInRecordOrderAndReadBack)
{
    const PhidgetsIRCodeInfo code = SampleNecCode();
    EXPECT_EQ(kSampleNecText, FormatIRCodeInfo(code));
    PhidgetsIRCodeInfo read;
    ASSERT_TRUE(ParseIRCodeInfo(kSampleNecText, read));
    EXPECT_TRUE(SameRecord(code, read));
}

TEST(IRCodeText, AllTwentySixRepeatsHaveNoBarAndAnEmptyMaskAnEmptyPiece)
{
    PhidgetsIRCodeInfo code = SampleNecCode();
    // Fills the repeats with 100 to 125. The bar marks the end of a list that stops early, so a
    // full list is written without one, and the parser must end it by count.
    for (int i = 0; i < PhidgetsIRCodeInfo::kRepeatCount; ++i)
        code.repeat[i] = 100 + i;
    std::memset(code.toggleMask, 0, sizeof(code.toggleMask));
    const std::string text = FormatIRCodeInfo(code);
    EXPECT_EQ(std::string::npos, text.find('|'));
    // The last repeat, the minimum repeat of 1, then nothing between two commas for the empty
    // mask. That empty piece has to survive parsing, or the later fields would move up by one.
    EXPECT_NE(std::string::npos, text.find(",125,1,,38000,33"));
    PhidgetsIRCodeInfo read;
    ASSERT_TRUE(ParseIRCodeInfo(text, read));
    EXPECT_TRUE(SameRecord(code, read));
}

// The expected bytes are kept in a std::string, which can hold a zero byte if its length is given.
struct SendCase
{
    const char* name;
    std::string text;
    bool sent;
    std::string data;       // the bytes, when sent
};
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class IRSendTextTest : public ::testing::TestWithParam<SendCase>
{
};

TEST_P(IRSendTextTest, SendsOnlyWhatTheLibraryCanRead)
{
    const SendCase& c = GetParam();
    std::vector<uint8_t> data;
    PhidgetsIRCodeInfo info;
    ASSERT_EQ(c.sent, ParseIRSendText(c.text, &data, &info));
    if (c.sent)
    {
        EXPECT_EQ(c.data, std::string(data.begin(), data.end()));
    }
}

const std::string kNec = kSampleNecText;
// The same description with another bit count.
std::string WithBits(int bits)
{
    // Replaces only the first piece: WithBits(33) gives "33,2,1,108000" and so on.
    return std::to_string(bits) + kNec.substr(kNec.find(','));
}

// Bits are rounded up to whole bytes: 33 need five, so four are refused. Surplus bytes are kept:
// 12 bits need two, yet all four are sent. Sixteen bytes are the most, whatever the bit count
// says. The five-byte case passes its length because a plain literal would end at the zero byte.
// The largest bit count must be refused without adding 7 to round it up, which would overflow an
// int. A comma followed by a line break separates once, not twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, IRSendTextTest,
    ::testing::Values(
        SendCase { "OneLine", "10ef08f7," + kNec, true, "\x10\xef\x08\xf7" },
        SendCase { "UpperCaseHex", "10EF08F7," + kNec, true, "\x10\xef\x08\xf7" },
        SendCase { "BlanksAround", "  10ef08f7," + kNec + "  ", true, "\x10\xef\x08\xf7" },
        SendCase { "CommaAndLineBreaks", "10ef08f7,\r\n32,2,1,108000,560,\r\n9000,4500,560,1690,560,560,\r\n"
                                         "9000,2250,560,|,1,AB,38000,33",
                   true, "\x10\xef\x08\xf7" },
        SendCase { "LineBreaksAlone", "10ef08f7\r\n32\r\n2\r\n1\r\n108000\r\n560\r\n9000\r\n4500\r\n560\r\n"
                                      "1690\r\n560\r\n560\r\n9000\r\n2250\r\n560\r\n|\r\n1\r\nAB\r\n38000\r\n33",
                   true, "\x10\xef\x08\xf7" },
        SendCase { "OddLastDigitIgnored", "10ef08f7a," + kNec, true, "\x10\xef\x08\xf7" },
        SendCase { "NoComma", "10ef08f7", false, "" },
        SendCase { "TooFewPieces", "10ef08f7,32,2,1,108000,560,9000,4500,560,1690,560,560,|,1,AB", false, "" },
        SendCase { "RepeatsWithoutBar", "10ef08f7,32,2,1,108000,560,9000,4500,560,1690,560,560,9000,2250,560,1,AB,38000,33",
                   false, "" },
        SendCase { "FewerBytesThanBits", "10ef08," + kNec, false, "" },
        SendCase { "ThirtyThreeBitsNeedFive", "10ef08f7," + WithBits(33), false, "" },
        SendCase { "ThirtyThreeBitsInFive", "10ef08f700," + WithBits(33), true, std::string("\x10\xef\x08\xf7\x00", 5) },
        SendCase { "MoreBytesThanBitsNeed", "10ef08f7," + WithBits(12), true, "\x10\xef\x08\xf7" },
        SendCase { "SixteenBytes", std::string(32, 'a') + "," + WithBits(128), true, std::string(16, '\xaa') },
        SendCase { "SeventeenBytes", std::string(34, 'a') + "," + WithBits(8), false, "" },
        SendCase { "ZeroBits", "10ef08f7," + WithBits(0), false, "" },
        SendCase { "NegativeBits", "10ef08f7," + WithBits(-8), false, "" },
        SendCase { "HugeBits", "10ef08f7," + WithBits(2147483647), false, "" }),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST(IRSendText, TheTextOfALearnedCodeSendsTheSameCode)
{
    const uint8_t data[] = { 0x10, 0xef, 0x08, 0xf7 };
    const PhidgetsIRCodeInfo learned = SampleNecCode();
    // Hex, a comma and the description: the same form the component gives as the full text of a
    // learned code.
    const std::string text = LowerCaseHex(data, 4) + "," + FormatIRCodeInfo(learned);
    std::vector<uint8_t> sent;
    PhidgetsIRCodeInfo info;
    ASSERT_TRUE(ParseIRSendText(text, &sent, &info));
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), sent);
    EXPECT_TRUE(SameRecord(learned, info));
}
}
