// The archive's byte layout: every scalar width, the string and count
// prefixes at their boundaries, and wide strings read as 8-bit text.
// Errors and buffering are in ArchiveErrorTest.cpp.
#include "platform/file/Archive.h"
#include "FileTestSupport.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>

namespace
{
// Pairs values with the exact bytes the archive must produce for them, and checks storing and
// loading separately. Value, Count and Text build the cases and AllCases lists them; each case
// carries its own store and load functions, so one test body serves scalars, counts and strings
// alike. The parameterized test gives each case an archive of its own, while the sequence tests
// send many values through one small buffer. Wide strings have their own table of hand-built
// records, which are loaded and compared as 8-bit text.
struct FormatCase
{
    std::string name;
    std::function<void(CArchive&)> store;
    std::function<bool(CArchive&)> loadMatches;    // reads one value, answers whether it is the stored one
    Bytes bytes;
};

// GoogleTest finds this overload by its argument's type and names the case with it in failure
// messages, where it would otherwise dump the object's bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

// The comparison is picked at compile time: raw bytes for float and double, the type's own == for
// the rest, CString included. With == a NaN would not even equal itself, and 0.0 would pass for
// -0.0.
template <class T> bool SameValue(const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::memcmp(&a, &b, sizeof(T)) == 0;     // NaN payloads and -0.0 count
    else
        return a == b;
}

// The lambdas hold their own copies of value, so a case stays usable after this returns. T is
// deduced from the argument and selects the archive operators under test, which is why the table
// spells out types such as int16_t{ -2 }.
template <class T> FormatCase Value(std::string name, T value, Bytes bytes)
{
    return { std::move(name),
             [value](CArchive& ar) { ar << value; },
             [value](CArchive& ar) { T back{}; ar >> back; return SameValue(back, value); },
             std::move(bytes) };
}

FormatCase Count(std::string name, size_t count, Bytes bytes)
{
    return { std::move(name),
             [count](CArchive& ar) { ar.WriteCount(count); },
             [count](CArchive& ar) { return ar.ReadCount() == count; },
             std::move(bytes) };
}

FormatCase Text(std::string name, size_t length, Bytes prefix)
{
    // Pattern starts at 0, so a text of one or more characters begins with a NUL. The length
    // therefore has to come from the string object, not from a terminator.
    const Bytes body = Pattern(length);
    return Value(std::move(name), CString(AsText(body)), prefix + body);
}

// Text lengths sit on both sides of each prefix change. 254 fits one byte, 255 needs 0xFF and a
// word, and 65534 already needs the dword, because 0xFF with the word 0xFFFE would read as the
// wide string mark. Counts start with a word and have no such mark, so 0xFFFE stays a plain word
// and 0xFFFF is the first to need the dword.
std::vector<FormatCase> AllCases()
{
    // The NaN entries are made from bit patterns. 0xFF800001 has its quiet bit clear, and a
    // conversion on the way that set it would turn the third stored byte from 0x80 into 0xC0.
    return {
        Value("Byte", uint8_t{ 0xAB }, { 0xAB }),
        Value("Char", 'A', { 0x41 }),
        Value("SignedChar", static_cast<signed char>(-2), { 0xFE }),
        Value("BoolTrue", true, { 0x01 }),
        Value("BoolFalse", false, { 0x00 }),
        Value("Short", int16_t{ -2 }, { 0xFE, 0xFF }),
        Value("ShortMin", std::numeric_limits<int16_t>::min(), { 0x00, 0x80 }),
        Value("Word", uint16_t{ 0xBEEF }, { 0xEF, 0xBE }),
        Value("Long", int32_t{ -2 }, { 0xFE, 0xFF, 0xFF, 0xFF }),
        Value("LongMin", std::numeric_limits<int32_t>::min(), { 0x00, 0x00, 0x00, 0x80 }),
        Value("Dword", uint32_t{ 0xDEADBEEF }, { 0xEF, 0xBE, 0xAD, 0xDE }),
        Value("Int64", int64_t{ -2 }, { 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }),
        Value("Int64Min", std::numeric_limits<int64_t>::min(), { 0, 0, 0, 0, 0, 0, 0, 0x80 }),
        Value("LongLong", -3LL, { 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }),
        Value("Uint64", uint64_t{ 0x0102030405060708 }, { 8, 7, 6, 5, 4, 3, 2, 1 }),
        Value("Float", 1.5f, { 0x00, 0x00, 0xC0, 0x3F }),
        Value("FloatNegativeZero", -0.0f, { 0x00, 0x00, 0x00, 0x80 }),
        Value("FloatQuietNaNPayload", std::bit_cast<float>(0x7FC12345u), { 0x45, 0x23, 0xC1, 0x7F }),
        Value("FloatSignallingNaN", std::bit_cast<float>(0xFF800001u), { 0x01, 0x00, 0x80, 0xFF }),
        Value("Double", 1.5, { 0, 0, 0, 0, 0, 0, 0xF8, 0x3F }),
        Value("DoubleNegativeZero", -0.0, { 0, 0, 0, 0, 0, 0, 0, 0x80 }),
        Value("DoubleNaNPayload", std::bit_cast<double>(0x7FF0000000000ABCull),
              { 0xBC, 0x0A, 0, 0, 0, 0, 0xF0, 0x7F }),
        Text("String0", 0, { 0x00 }),
        Text("String1", 1, { 0x01 }),
        Text("String254", 254, { 0xFE }),
        Text("String255", 255, { 0xFF, 0xFF, 0x00 }),
        Text("String65533", 65533, { 0xFF, 0xFD, 0xFF }),
        Text("String65534", 65534, { 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00 }),
        Text("String70000", 70000, { 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00 }),
        Count("Count0", 0, { 0x00, 0x00 }),
        Count("CountFFFE", 0xFFFE, { 0xFE, 0xFF }),
        Count("CountFFFF", 0xFFFF, { 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00 }),
        Count("Count70000", 70000, { 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00 }),
    };
}

class ArchiveFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ArchiveFormatTest, WritesExactBytesAndReadsThemBack)
{
    const FormatCase& c = GetParam();
    CMemFile written;
    {
        CArchive ar(&written, CArchive::store);
        c.store(ar);
        // Ends the archive before the content is examined, since bytes may still wait in its
        // buffer.
        ar.Close();
    }
    EXPECT_EQ(c.bytes, ContentOf(written));

    // Read from the expected bytes themselves, not from what was written.
    Bytes stored = c.bytes;
    // The file works on the caller's buffer, so the const case bytes are copied to a local that
    // outlives both file and ar.
    CMemFile file(stored.data(), stored.size());
    CArchive ar(&file, CArchive::load);
    EXPECT_TRUE(c.loadMatches(ar));
    uint8_t beyond = 0;
    // Catches a load that takes too few bytes. One that wants too many runs off the end earlier,
    // inside loadMatches.
    EXPECT_THROW(ar >> beyond, CArchiveException) << "the value left bytes unread";
}

INSTANTIATE_TEST_SUITE_P(Values, ArchiveFormatTest, ::testing::ValuesIn(AllCases()),
    RowName());

// Every value in one stream through a buffer so small that values straddle
// its refills: what is read back is what was written, in order.
TEST(ArchiveFormatSequenceTest, SmallBufferKeepsSequence)
{
    const std::vector<FormatCase> cases = AllCases();
    CMemFile file;
    {
        // There is no Close here: leaving the block has to write out the rest of the buffer before
        // the content is compared.
        CArchive ar(&file, CArchive::store, 16);
        for (const FormatCase& c : cases)
            c.store(ar);
    }
    Bytes expected;
    for (const FormatCase& c : cases)
        expected = expected + c.bytes;
    // If the stream is wrong, the loads below would fail one after another, so the test stops
    // here.
    ASSERT_EQ(expected, ContentOf(file));

    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 16);
    for (const FormatCase& c : cases)
        EXPECT_TRUE(c.loadMatches(ar)) << c.name;
}

// Short texts are taken from the read-ahead buffer in one piece when they
// lie in it whole: texts of every length around the buffer's size, starting
// at every offset in it (the length byte last in the buffer, the text
// ending on its last byte or one past), read back as written.
TEST(ArchiveFormatSequenceTest, ShortTextsAtEveryBufferOffset)
{
    constexpr int kBuffer = 32;
    // The pad bytes shift all that follows. The text of length n starts n(n+1)/2 bytes after the
    // pad, so over 32 offsets each length meets each position in a 32-byte block once: length 3
    // starts at byte 6 without a pad and at byte 31 with 25 of them.
    for (int offset = 0; offset < kBuffer; offset++)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store, kBuffer);
            for (int i = 0; i < offset; i++)
                ar << uint8_t(0xA5);
            // Goes up to 34, so the last two texts cannot lie in the buffer whole at any offset.
            for (int length = 0; length <= kBuffer + 2; length++)
                ar << CString(AsText(Pattern(size_t(length))));
            ar << uint16_t(0xBEEF);
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load, kBuffer);
        uint8_t pad = 0;
        for (int i = 0; i < offset; i++)
            ar >> pad;
        for (int length = 0; length <= kBuffer + 2; length++)
        {
            // Starts non-empty, so a load that leaves its target alone or appends to it is
            // noticed, above all for length 0.
            CString text("stale");
            ar >> text;
            EXPECT_EQ(CString(AsText(Pattern(size_t(length)))), text) << "offset " << offset << ", length " << length;
        }
        uint16_t end = 0;
        ar >> end;
        EXPECT_EQ(0xBEEF, end) << "offset " << offset;
    }
}

TEST(ArchiveFormatSequenceTest, CharPointerIsWrittenAsString)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // A null pointer is stored like an empty text, as the single length byte 0.
        const char* pNull = nullptr;
        ar << "hi" << pNull;
    }
    EXPECT_EQ((Bytes{ 0x02, 'h', 'i', 0x00 }), ContentOf(file));
}

// ---- wide strings ----

struct WideCase
{
    std::string name;
    Bytes bytes;            // a wide string record
    std::string text;       // the 8-bit text it reads as
};

void PrintTo(const WideCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.text);
}

// Puts the low byte first whatever the machine's own byte order: 0x20AC becomes AC 20.
Bytes Units(std::initializer_list<char16_t> units)
{
    Bytes bytes;
    for (char16_t unit : units)
    {
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

Bytes RepeatedUnit(char16_t unit, size_t count)
{
    Bytes bytes;
    for (size_t i = 0; i < count; ++i)
        bytes = bytes + Units({ unit });
    return bytes;
}

// The mark is followed by a length of its own, which counts 16-bit units and not bytes.
const Bytes c_wideMark = { 0xFF, 0xFE, 0xFF };

class ArchiveWideStringTest : public ::testing::TestWithParam<WideCase> {};

TEST_P(ArchiveWideStringTest, ReadsAsWindows1252)
{
    const WideCase& c = GetParam();
    Bytes stored = c.bytes + Bytes{ 0x5A };      // a byte after the record shows where reading stopped
    CMemFile file(stored.data(), stored.size());
    CArchive ar(&file, CArchive::load);
    CString text;
    ar >> text;
    EXPECT_EQ(c.text, text.Std());
    uint8_t after = 0;
    ar >> after;
    EXPECT_EQ(0x5A, after);
}

// The stated length covers units, so the surrogate pair case says 3 yet reads as two characters.
// 0x0081 passes through as byte 0x81, but 0x0080 becomes a question mark, because byte 0x80
// already stands for 0x20AC. Longer lengths use the same steps as narrow texts: 300 is 0x012C,
// hence FF 2C 01.
INSTANTIATE_TEST_SUITE_P(Records, ArchiveWideStringTest, ::testing::Values(
    WideCase{ "Empty", c_wideMark + Bytes{ 0x00 }, "" },
    WideCase{ "Latin", c_wideMark + Bytes{ 0x03 } + Units({ u'H', 0xE9, 0xFF }), "H\xE9\xFF" },
    WideCase{ "Cp1252Punctuation", c_wideMark + Bytes{ 0x04 } + Units({ 0x20AC, 0x2122, 0x0178, 0x0081 }),
              "\x80\x99\x9F\x81" },
    WideCase{ "NotInCodePage", c_wideMark + Bytes{ 0x03 } + Units({ 0x0416, 0x0080, u'x' }), "??x" },
    WideCase{ "SurrogatePairIsOneChar", c_wideMark + Bytes{ 0x03 } + Units({ 0xD83D, 0xDE00, u'!' }), "?!" },
    WideCase{ "LoneSurrogates", c_wideMark + Bytes{ 0x03 } + Units({ 0xDC00, u'A', 0xD800 }), "?A?" },
    WideCase{ "WordLength", c_wideMark + Bytes{ 0xFF, 0x2C, 0x01 } + RepeatedUnit(u'a', 300),
              std::string(300, 'a') },
    WideCase{ "DwordLength", c_wideMark + Bytes{ 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0 } + Units({ u'o', u'k' }),
              "ok" }),
    RowName());
}
