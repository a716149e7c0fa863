// CMemFile: a caller's bytes attached and detached, fixed buffers that
// refuse to grow, growth by writing, and file-like seeking and length.
#include "platform/file/MemFile.h"
#include "FileTestSupport.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Exercises the memory file in its two states: working on a buffer lent by the caller, and on
// memory of its own once it has to grow. The attach tests follow which of the two is in use, the
// growth tests build content up from nothing, and the later ones check that seeking, gaps and
// length behave as on disk. Detach ends either state by handing back the current buffer and
// leaving the file empty. Memory that the file allocated is then the caller's to release with
// free.
TEST(MemFileAttachTest, ReadsCallerBytesLikeAFile)
{
    uint8_t bytes[6] = { 10, 11, 12, 13, 14, 15 };
    CMemFile file(bytes, sizeof bytes);
    EXPECT_EQ(6u, file.GetLength());

    uint8_t out[4] = {};
    EXPECT_EQ(4u, file.Read(out, 4));
    EXPECT_EQ((Bytes{ 10, 11, 12, 13 }), Bytes(out, out + 4));
    EXPECT_EQ(2u, file.Read(out, 4)) << "fewer at the end";
    EXPECT_EQ((Bytes{ 14, 15 }), Bytes(out, out + 2));
    EXPECT_EQ(0u, file.Read(out, 4));

    // Nothing has grown, so this is the attached array itself; it lies on the stack and must not
    // be freed.
    EXPECT_EQ(bytes, file.Detach()) << "the caller's own buffer comes back";
    EXPECT_EQ(0u, file.GetLength());
    EXPECT_EQ(0u, file.Read(out, 4));
}

// Attaching with a growth step still shows the attached bytes: a module
// stored in the program's resources is read this way.
TEST(MemFileAttachTest, GrowableAttachStillReadsContent)
{
    uint8_t bytes[3] = { 1, 2, 3 };
    CMemFile file;
    // The third argument is the growth step. Even a large one must not make the attached bytes
    // count as empty room.
    file.Attach(bytes, sizeof bytes, 100000);
    uint8_t out[3] = {};
    EXPECT_EQ(3u, file.Read(out, 3));
    EXPECT_EQ((Bytes{ 1, 2, 3 }), Bytes(out, out + 3));
}

TEST(MemFileAttachTest, FixedBufferRefusesToGrow)
{
    uint8_t bytes[4] = { 0, 0, 0, 0 };
    // A growth step of 0 fixes the size at these 4 bytes, and filling them to the last one is
    // still allowed.
    CMemFile file(bytes, sizeof bytes, 0);
    const uint8_t data[5] = { 1, 2, 3, 4, 5 };
    file.Write(data, 4);
    EXPECT_EQ((Bytes{ 1, 2, 3, 4 }), Bytes(bytes, bytes + 4)) << "writes go to the caller's bytes";

    file.SeekToBegin();
    try
    {
        // Four of the five bytes would fit, yet the call throws and does not settle for a shorter
        // write.
        file.Write(data, 5);
        ADD_FAILURE() << "wrote past a fixed buffer";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(CFileException::diskFull, e.m_cause);
    }
    EXPECT_THROW(file.SetLength(5), CFileException);
    EXPECT_EQ(4u, file.GetLength());
    EXPECT_EQ(bytes, file.GetData());
    EXPECT_EQ((Bytes{ 1, 2, 3, 4 }), Bytes(bytes, bytes + 4)) << "a refused write changes nothing";
}

// Growing a caller's buffer moves the content to the file's own memory;
// the caller's bytes are left as they were.
TEST(MemFileAttachTest, GrowthLeavesCallerBytesAlone)
{
    uint8_t bytes[2] = { 7, 8 };
    CMemFile file(bytes, sizeof bytes, 16);
    // Attaching leaves the position at 0, so without this the write would begin over the 7 and 8.
    file.SeekToEnd();
    const uint8_t more[3] = { 9, 10, 11 };
    file.Write(more, 3);
    EXPECT_EQ((Bytes{ 7, 8 }), Bytes(bytes, bytes + 2));
    EXPECT_EQ((Bytes{ 7, 8, 9, 10, 11 }), ContentOf(file));

    // After growing, the buffer is no longer the caller's array, so whoever detaches it has to
    // free it.
    uint8_t* pOwned = file.Detach();
    ASSERT_NE(bytes, pOwned);
    EXPECT_EQ(9, pOwned[2]);
    std::free(pOwned);
}

TEST(MemFileGrowthTest, GrowsAsWrittenAndDetaches)
{
    CMemFile file(100);
    const Bytes data = Pattern(5000);
    // Each full write is larger than the growth step of 100, so a single step would not make
    // enough room. Fifteen writes of 333 reach 4995, and the last one adds the remaining 5.
    for (size_t i = 0; i < data.size(); i += 333)
        file.Write(data.data() + i, std::min<size_t>(333, data.size() - i));
    EXPECT_EQ(5000u, file.GetLength());
    EXPECT_EQ(5000u, file.GetPosition());
    EXPECT_EQ(data, ContentOf(file));

    uint8_t* pBuffer = file.Detach();
    ASSERT_NE(nullptr, pBuffer);
    EXPECT_EQ(data, Bytes(pBuffer, pBuffer + 5000));
    std::free(pBuffer);
    EXPECT_EQ(0u, file.GetLength());

    file.Write(data.data(), 3);             // usable again after Detach
    EXPECT_EQ((Bytes{ 0, 1, 2 }), ContentOf(file));
}

TEST(MemFileGrowthTest, NothingWrittenDetachesNull)
{
    CMemFile file;
    EXPECT_EQ(nullptr, file.Detach());
}

// ---- seeking and length ----

struct SeekCase
{
    int64_t offset;
    CFile::SeekPosition from;
    uint64_t position;
};

void PrintTo(const SeekCase& c, std::ostream* os)
{
    static const EnumName s_origins[] =
    {
        ENUMERATOR_NAME(CFile::begin), ENUMERATOR_NAME(CFile::current), ENUMERATOR_NAME(CFile::end),
    };
    PrintFields(os, c.offset);
    *os << " from " << NameInTable(s_origins, c.from, "CFile::SeekPosition");
}

class MemFileSeekTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(MemFileSeekTest, AnswersNewPosition)
{
    const SeekCase& c = GetParam();
    Bytes bytes = Pattern(10);
    CMemFile file(bytes.data(), bytes.size());
    // Gives the cases relative to the current position a base other than 0: 4 + 2 makes 6, and 4 -
    // 4 makes 0, the lowest position allowed.
    file.Seek(4, CFile::begin);
    EXPECT_EQ(c.position, file.Seek(c.offset, c.from));
    EXPECT_EQ(c.position, file.GetPosition());
}

INSTANTIATE_TEST_SUITE_P(Origins, MemFileSeekTest, ::testing::Values(
    SeekCase{ 3, CFile::begin, 3 },
    SeekCase{ 2, CFile::current, 6 },
    SeekCase{ -4, CFile::current, 0 },
    SeekCase{ -1, CFile::end, 9 },
    SeekCase{ 5, CFile::end, 15 }), PrintedName());        // past the end, as a file allows

TEST(MemFileSeekErrorTest, BeforeStartThrowsBadSeek)
{
    Bytes bytes = Pattern(10);
    CMemFile file(bytes.data(), bytes.size());
    // Both offsets aim one byte before the start: -1 from byte 0, and -11 from the end of 10
    // bytes.
    for (auto [offset, from] : { std::pair{ -1L, CFile::begin }, std::pair{ -11L, CFile::end } })
    {
        try
        {
            file.Seek(offset, from);
            ADD_FAILURE() << offset;
        }
        catch (const CFileException& e)
        {
            EXPECT_EQ(CFileException::badSeek, e.m_cause);
        }
    }
}

TEST(MemFileLengthTest, GapsAndExtensionsReadAsZeros)
{
    CMemFile file;
    file.Write("ab", 2);
    // The end is at 2, so this moves to 5. The write puts the c there, bytes 2 to 4 become zeros,
    // and the length goes from 2 to 6.
    file.Seek(3, CFile::end);
    file.Write("c", 1);
    EXPECT_EQ((Bytes{ 'a', 'b', 0, 0, 0, 'c' }), ContentOf(file));

    file.SetLength(8);
    EXPECT_EQ(6u, file.GetPosition()) << "SetLength does not move the position";
    EXPECT_EQ((Bytes{ 'a', 'b', 0, 0, 0, 'c', 0, 0 }), ContentOf(file));

    file.SetLength(1);
    uint8_t out = 0xEE;
    EXPECT_EQ(0u, file.Read(&out, 1)) << "the position now lies past the end";
    file.SeekToBegin();
    EXPECT_EQ(1u, file.Read(&out, 1));
    EXPECT_EQ('a', out);
    // Growing from 1 back to 3 has to clear bytes 1 and 2, since the b stored there earlier may
    // still be in memory.
    file.SetLength(3);
    EXPECT_EQ((Bytes{ 'a', 0, 0 }), ContentOf(file)) << "shrunk bytes do not come back";
}

TEST(MemFileOpenTest, CannotOpenByPath)
{
    CMemFile file;
    CFileException error(CFileException::none, 0, std::string());
    EXPECT_FALSE(file.Open("a.bin", CFile::modeRead, &error));
    // The exact cause is left open; it only has to differ from the none that the error object
    // started with.
    EXPECT_NE(CFileException::none, error.m_cause);
}
}
