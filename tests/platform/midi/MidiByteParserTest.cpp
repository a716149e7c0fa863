// The input byte parser: framing, running status, real-time bytes, damaged
// input and system-exclusive pieces.
#include "platform/midi/MidiByteParser.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// What the parser handed on, as text: "s:XXXXXX" for a short message,
// "x:N:F0..last" for a sysex piece of N bytes.
std::vector<std::string> Parse(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> out;
    midi::CMidiByteParser parser(
        [&](uint32_t packed)
        {
            char text[16];
            // The status byte sits in the low byte with the data bytes above it, so the text reads
            // backwards from the wire: 99 3C 64 prints as 643C99. Padding to six digits lets a
            // two-byte message such as C2 05 print as 0005C2.
            snprintf(text, sizeof text, "s:%06X", packed);
            out.push_back(text);
        },
        [&](std::unique_ptr<uint8_t[]> pBytes, int count)
        {
            char text[32];
            // Reading the last byte needs a count of at least 1. The piece is freed when this
            // callback returns, so only the text is kept.
            snprintf(text, sizeof text, "x:%d:%02X..%02X", count, pBytes[0], pBytes[count - 1]);
            out.push_back(text);
        });
    parser.Feed(bytes.data(), bytes.size());
    return out;
}

// One row: the bytes fed in and the texts expected from Parse, in the order the parser hands them
// on.
struct ParseCase
{
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    PrintFields(os, c.name, HexBytes(c.bytes));
}

class ParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserCases, FramesMessages)
{
    EXPECT_EQ(GetParam().expected, Parse(GetParam().bytes)) << GetParam().name;
}

// Two rows traced: after 90 3C 64, the bytes 3E 00 reuse status 90 and give 003E90. F3 takes 01 as
// its one data byte and leaves no running status, so the 02 after it is dropped.
INSTANTIATE_TEST_SUITE_P(Bytes, ParserCases, ::testing::Values(
    ParseCase { "note on, channel 10", { 0x99, 0x3C, 0x64 }, { "s:643C99" } },
    ParseCase { "running status", { 0x90, 0x3C, 0x64, 0x3E, 0x00 }, { "s:643C90", "s:003E90" } },
    ParseCase { "program change has one data byte", { 0xC2, 0x05, 0x06 }, { "s:0005C2", "s:0006C2" } },
    ParseCase { "clock inside a note", { 0x90, 0x3C, 0xF8, 0x64 }, { "s:0000F8", "s:643C90" } },
    ParseCase { "data without status dropped", { 0x3C, 0x64, 0x80, 0x3C, 0x00 }, { "s:003C80" } },
    ParseCase { "truncated message dropped at next status", { 0x90, 0x3C, 0xB0, 0x07, 0x7F }, { "s:7F07B0" } },
    ParseCase { "system common cancels running status", { 0xF3, 0x01, 0x02 }, { "s:0001F3" } },
    ParseCase { "short sysex", { 0xF0, 0x7E, 0x01, 0xF7 }, { "x:4:F0..F7" } },
    ParseCase { "sysex cut by a status", { 0xF0, 0x7E, 0x01, 0x90, 0x3C, 0x64 }, { "x:3:F0..01", "s:643C90" } },
    ParseCase { "stray end mark", { 0xF7, 0x3C, 0x90, 0x3C, 0x64 }, { "s:643C90" } }), RowName());

TEST(MidiByteParser, LongSysexComesInPiecesOfAtMost1000)
{
    // 2500 bytes split as 1000 + 1000 + 500. Only the first piece starts with F0 and only the last
    // ends with F7, so the middle one shows 11 at both ends.
    std::vector<uint8_t> dump(2500, 0x11);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    EXPECT_EQ((std::vector<std::string> { "x:1000:F0..11", "x:1000:11..11", "x:500:11..F7" }), Parse(dump));
}

// The end mark right after a full piece, whose buffer went with it: the mark
// comes on its own as the last piece.
TEST(MidiByteParser, EndMarkAfterAFullPieceComesAsAPieceOfItsOwn)
{
    for (const size_t before : { size_t(1000), size_t(2000) })
    {
        // The mark is added to the bytes already there, so the dump is 1001 or 2001 long and F7
        // falls just past a full piece.
        std::vector<uint8_t> dump(before, 0x11);
        dump.front() = 0xF0;
        dump.push_back(0xF7);
        std::vector<std::string> expected { "x:1000:F0..11" };
        if (before == 2000)
            expected.push_back("x:1000:11..11");
        expected.push_back("x:1:F7..F7");
        EXPECT_EQ(expected, Parse(dump)) << before << " bytes before the end mark";
    }
}

TEST(MidiByteParser, PackedToBytesTakesTheStatusLength)
{
    uint8_t bytes[3];
    // The length follows from the status in the low byte: 92 takes two data bytes, C0 one and F8
    // none, giving 3, 2 and 1.
    EXPECT_EQ(3, midi::PackedToBytes(0x00643C92, bytes));
    EXPECT_EQ(0x92, bytes[0]);
    EXPECT_EQ(0x3C, bytes[1]);
    EXPECT_EQ(0x64, bytes[2]);
    EXPECT_EQ(2, midi::PackedToBytes(0x000005C0, bytes));
    EXPECT_EQ(1, midi::PackedToBytes(0x000000F8, bytes));
    EXPECT_EQ(0, midi::PackedToBytes(0x00000040, bytes));     // no status
    EXPECT_EQ(0, midi::PackedToBytes(0x000000F0, bytes));     // sysex goes as bytes
}

}
