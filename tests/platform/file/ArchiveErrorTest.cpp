// The archive against damaged input and misuse: reads past the end, every
// truncation of a record sequence, hostile lengths, wrong direction; and
// what its buffer does on flush, close and destruction.
#include "platform/file/Archive.h"
#include "platform/file/File.h"
#include "FileTestSupport.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// A memory file that, like a pipe, cannot say how much it holds.
class CUnsizedFile : public CMemFile
{
public:
    using CMemFile::CMemFile;
    // With this answer the archive cannot hold a stored length against the bytes left in the file,
    // so the hostile lengths have to be caught in another way.
    bool HasKnownLength() const override { return false; }
};

// ---- a record sequence and its truncations ----

void StoreRecords(CArchive& ar)
{
    // The braces fix the type, and so the width, of each value. LoadRecords reads the same types
    // in the same order and compares with these literals, so a change here needs the same change
    // there.
    ar << uint16_t{ 131 } << 1.5f << CString("Caption") << int32_t{ -7 };
    ar << CString(std::string(300, 'x'));               // 16-bit length form
    // 70000 is above 65535, so a 16-bit count cannot hold it.
    ar.WriteCount(70000);
    // A single byte comes last, so the longest truncated prefix lacks just this value and must
    // still throw.
    ar << true << -0.25 << int64_t{ -9 } << uint8_t{ 200 };
}

// Reads everything before it checks anything. On a truncated file one of the reads throws, so no
// expectation runs and the exception goes to the caller.
void LoadRecords(CArchive& ar)
{
    uint16_t version = 0;
    float zoom = 0;
    CString caption;
    CString longText;
    int32_t value = 0;
    bool flag = false;
    double number = 0;
    int64_t big = 0;
    uint8_t last = 0;
    ar >> version >> zoom >> caption >> value >> longText;
    const size_t count = ar.ReadCount();
    ar >> flag >> number >> big >> last;
    EXPECT_EQ(131, version);
    EXPECT_EQ(1.5f, zoom);
    EXPECT_EQ("Caption", caption);
    EXPECT_EQ(-7, value);
    EXPECT_EQ(std::string(300, 'x'), longText.Std());
    EXPECT_EQ(70000u, count);
    EXPECT_TRUE(flag);
    EXPECT_EQ(-0.25, number);
    EXPECT_EQ(-9, big);
    EXPECT_EQ(200, last);
}

Bytes RecordBytes()
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    StoreRecords(ar);
    // The values may still sit in the archive's buffer; closing writes them out, so the content is
    // complete only after this line.
    ar.Close();
    return ContentOf(file);
}

TEST(ArchiveTruncationTest, EveryPrefixThrowsEndOfFile)
{
    const Bytes all = RecordBytes();
    {
        // The complete bytes must load first. Otherwise a reader that throws on any input would
        // pass the loop below.
        Bytes whole = all;
        CMemFile file(whole.data(), whole.size());
        CArchive ar(&file, CArchive::load);
        LoadRecords(ar);
    }
    for (size_t length = 0; length < all.size(); ++length)
    {
        // Exactly length bytes in their own block: a read beyond them is a
        // sanitizer error, not a lucky zero.
        Bytes prefix(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        CMemFile file(prefix.data(), prefix.size());
        // The small buffer size is far below the 300-byte string, so the records do not fit into
        // one fill.
        CArchive ar(&file, CArchive::load, 16);
        try
        {
            LoadRecords(ar);
            ADD_FAILURE() << "no error for " << length << " of " << all.size() << " bytes";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(CArchiveException::endOfFile, e.m_cause) << length;
        }
    }
}

// ---- hostile string lengths ----

struct HostileCase
{
    std::string name;
    Bytes bytes;
    // What a file that cannot tell its size answers: lengths beyond what a
    // string can hold are refused before any reading.
    CArchiveException::Cause unsizedCause = CArchiveException::endOfFile;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

class ArchiveHostileLengthTest : public ::testing::TestWithParam<HostileCase> {};

// A length larger than the data throws, whether or not the file can tell
// its size, instead of allocating what the length asks for.
TEST_P(ArchiveHostileLengthTest, ThrowsBeforeAllocating)
{
    const HostileCase& c = GetParam();
    // The case is const, so the files get a writable copy. Both stand on the same block, which is
    // harmless as they are only read.
    Bytes bytes = c.bytes;
    CMemFile sized(bytes.data(), bytes.size());
    CUnsizedFile unsized(bytes.data(), bytes.size());
    // The sized file is expected to answer endOfFile for each row; only the unsized one takes its
    // cause from the row.
    const std::pair<CFile*, CArchiveException::Cause> files[] =
    {
        { &sized, CArchiveException::endOfFile },
        { &unsized, c.unsizedCause },
    };
    for (auto [pFile, cause] : files)
    {
        CArchive ar(pFile, CArchive::load);
        CString text;
        try
        {
            ar >> text;
            ADD_FAILURE() << "read a string of " << text.GetLength() << " bytes";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(cause, e.m_cause) << (pFile == &sized ? "sized" : "unsized");
        }
    }
}

// A length starts as one byte; 0xFF hands over to a 16-bit length, 0xFFFF there to a 32-bit one,
// and 0xFFFFFFFF there to a 64-bit one, low byte first. "Word" thus claims 0x0100 = 256 bytes and
// has one. "Dword2G" claims 0x7FFFFFFF, which a string could hold, so the unsized file runs into
// its end; "Dword3G" claims 0xC0000000 and is refused outright. The bytes FF FE FF announce wide
// text, whose length counts 16-bit units: "WideOddByte" claims one unit but has only one byte.
INSTANTIATE_TEST_SUITE_P(Lengths, ArchiveHostileLengthTest, ::testing::Values(
    HostileCase{ "Byte", { 0x10, 'a', 'b' } },
    HostileCase{ "Word", { 0xFF, 0x00, 0x01, 'a' } },
    HostileCase{ "Dword2G", { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x' } },
    HostileCase{ "Dword3G", { 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xC0, 'x' },
                 CArchiveException::genericException },
    HostileCase{ "Qword", { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x40 },
                 CArchiveException::genericException },
    HostileCase{ "WideDword", { 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 'x', 0 },
                 CArchiveException::genericException },
    HostileCase{ "WideQwordOverflow", { 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0, 0, 0, 0, 0, 0, 0, 0x80 } },
    HostileCase{ "WideOddByte", { 0xFF, 0xFE, 0xFF, 0x01, 'x' } }),
    RowName());

TEST(ArchiveHostileLengthFileTest, DiskFileLengthIsChecked)
{
    CTempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder / "hostile.bin";
    {
        // The inner block destroys this file, and so closes it, before the same path is opened for
        // reading.
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // The bytes of the "Dword2G" case: a claimed length of 0x7FFFFFFF with one byte behind it.
        const Bytes bytes = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x' };
        file.Write(bytes.data(), bytes.size());
    }
    CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
    CArchive ar(&file, CArchive::load);
    CString text;
    try
    {
        ar >> text;
        ADD_FAILURE() << "read a string from 8 bytes";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
        // The message must name the file on disk, so that a user can tell which one is damaged.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("hostile.bin")) << e.what();
    }
}

// ---- misuse ----

struct MisuseCase
{
    std::string name;
    unsigned mode;
    // Makes the forbidden call on an archive opened with mode; the two cases that use a closed
    // archive close it here first.
    std::function<void(CArchive&)> act;
    CArchiveException::Cause cause;
};

void PrintTo(const MisuseCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.mode);
}

class ArchiveMisuseTest : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(ArchiveMisuseTest, ThrowsArchiveException)
{
    const MisuseCase& c = GetParam();
    // Eight bytes are enough for the largest read in the table, a double, so an exception comes
    // from the misuse and not from the end of the data.
    Bytes bytes(8, 0);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, c.mode);
    try
    {
        c.act(ar);
        ADD_FAILURE() << "no exception";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(c.cause, e.m_cause);
    }
    EXPECT_EQ(Bytes(8, 0), bytes) << "the file changed";
}

// The cause tells what the archive is, not what was tried: storing into a loading archive gives
// readOnly, loading from a storing one gives writeOnly. After Close it is genericException in both
// directions.
INSTANTIATE_TEST_SUITE_P(Cases, ArchiveMisuseTest, ::testing::Values(
    MisuseCase{ "StoreIntoLoading", CArchive::load, [](CArchive& ar) { ar << int32_t{ 1 }; },
                CArchiveException::readOnly },
    MisuseCase{ "StringIntoLoading", CArchive::load, [](CArchive& ar) { ar << CString("x"); },
                CArchiveException::readOnly },
    MisuseCase{ "CountIntoLoading", CArchive::load, [](CArchive& ar) { ar.WriteCount(3); },
                CArchiveException::readOnly },
    MisuseCase{ "LoadFromStoring", CArchive::store, [](CArchive& ar) { double d; ar >> d; },
                CArchiveException::writeOnly },
    MisuseCase{ "StringFromStoring", CArchive::store, [](CArchive& ar) { CString s; ar >> s; },
                CArchiveException::writeOnly },
    MisuseCase{ "ReadFromStoring", CArchive::store, [](CArchive& ar) { char b[2]; ar.Read(b, 2); },
                CArchiveException::writeOnly },
    MisuseCase{ "WriteAfterClose", CArchive::store, [](CArchive& ar) { ar.Close(); ar << true; },
                CArchiveException::genericException },
    MisuseCase{ "ReadAfterClose", CArchive::load, [](CArchive& ar) { ar.Close(); uint8_t b; ar >> b; },
                CArchiveException::genericException }),
    RowName());

TEST(ArchiveEndTest, ReadPastEndThrowsAndReadAnswersFewer)
{
    Bytes bytes = { 1, 2, 3 };
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    uint16_t word = 0;
    ar >> word;
    // The low byte comes first, so 1, 2 is 0x0201. One byte is left, too few for the next word,
    // which therefore throws.
    EXPECT_EQ(0x0201, word);
    EXPECT_THROW(ar >> word, CArchiveException);

    CMemFile again(bytes.data(), bytes.size());
    CArchive block(&again, CArchive::load);
    uint8_t out[8] = {};
    // A block read reports a short count where >> throws: 3 of the 8 bytes asked for, then 0.
    // Callers of Read must check the count themselves.
    EXPECT_EQ(3u, block.Read(out, sizeof out));
    EXPECT_EQ(0u, block.Read(out, sizeof out));
}

// ---- buffering ----

TEST(ArchiveBufferTest, StoringWritesOnFlushCloseAndDestruction)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << int32_t{ 5 };
        EXPECT_EQ(0u, file.GetLength()) << "written through the buffer";
        ar.Flush();
        EXPECT_EQ(4u, file.GetLength());
        ar << int16_t{ 6 };
        ar.Close();
        EXPECT_EQ(6u, file.GetLength());
        EXPECT_EQ(nullptr, ar.GetFile());
    }
    {
        // The file stands at 6 after the first archive, so this byte is appended and the length
        // becomes 7.
        CArchive ar(&file, CArchive::store);
        ar << uint8_t{ 7 };
    }
    EXPECT_EQ(7u, file.GetLength()) << "the destructor flushes";
    {
        // With this flag the destructor drops what is still buffered, so the 8 never reaches the
        // file.
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        ar << uint8_t{ 8 };
    }
    EXPECT_EQ(7u, file.GetLength());
    EXPECT_EQ((Bytes{ 5, 0, 0, 0, 6, 0, 7 }), ContentOf(file));
}

// A loading archive reads ahead; closing it seeks the file back to what was
// really consumed, so a caller can go on with the file itself.
TEST(ArchiveBufferTest, ClosingLoadingArchiveLeavesFileAtReadPosition)
{
    Bytes bytes = Pattern(10);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    uint16_t head = 0;
    ar >> head;
    // Only 2 bytes were consumed, but filling the buffer moved the file to its end at 10.
    EXPECT_EQ(10u, file.GetPosition()) << "expected to read ahead";
    ar.Close();
    EXPECT_EQ(2u, file.GetPosition());
    uint8_t next = 0;
    EXPECT_EQ(1u, file.Read(&next, 1));
    EXPECT_EQ(2, next);
}

TEST(ArchiveBufferTest, LargeBlocksMixWithScalars)
{
    const Bytes block = Pattern(10000);
    CMemFile file;
    {
        // The block is far larger than the 128-byte buffer, and the single byte before it is still
        // buffered when Write is called. The order in the file holds only if that byte goes out
        // first.
        CArchive ar(&file, CArchive::store, 128);
        ar << uint8_t{ 1 };
        ar.Write(block.data(), block.size());
        ar << int32_t{ -1 };
        ar.Write(block.data(), 100);
    }
    EXPECT_EQ(1u + 10000 + 4 + 100, file.GetLength());

    // Rewinding has to wait until the storing archive is gone, because its destructor writes the
    // rest of the data at the file's current position.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 128);
    uint8_t first = 0;
    int32_t middle = 0;
    Bytes back(block.size());
    ar >> first;
    EXPECT_EQ(block.size(), ar.Read(back.data(), back.size()));
    ar >> middle;
    EXPECT_EQ(1, first);
    EXPECT_EQ(block, back);
    EXPECT_EQ(-1, middle);
    EXPECT_EQ(100u, ar.Read(back.data(), back.size())) << "fewer at the end";
    // The short read replaced only the first 100 bytes; the rest of back still holds the earlier
    // block, so just that range is compared.
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 100, back.begin()));
}

// A write that the file refuses reaches the caller of Close as the file's
// exception; the destructor swallows it and never throws.
TEST(ArchiveBufferTest, FailedWriteSurfacesInCloseNotInDestructor)
{
    // The file stands on a fixed block of 4 bytes and is expected not to grow, so storing 8 bytes
    // must fail.
    Bytes fixed(4, 0);
    CMemFile file(fixed.data(), fixed.size());
    {
        CArchive ar(&file, CArchive::store);
        ar << int64_t{ 1 };
        try
        {
            // The archive is destroyed after this failure as well. Destructors are noexcept by
            // default, so an exception escaping from there would end the program.
            ar.Close();
            ADD_FAILURE() << "8 bytes fit into 4";
        }
        catch (const CFileException& e)
        {
            EXPECT_EQ(CFileException::diskFull, e.m_cause);
        }
    }
    // Nothing calls Close here, so the refused write first happens in the destructor at the end of
    // the block.
    EXPECT_NO_THROW(
    {
        CArchive ar(&file, CArchive::store);
        ar << int64_t{ 1 };
    });
    EXPECT_EQ(4u, file.GetLength());
}
}
