// The schematic archive: the zip form only when it is smaller, both forms
// read back identically, inflation at exact multiples of its chunk, a first
// entry of another name, and damaged zips refused without harm.
#include "app/SchematicArchive.h"
#include "platform/file/Archive.h"

#include "support/AppTestSupport.h"

#include <unzip.h>
#include <zip.h>

#include <cstring>

namespace
{
// Writes bytes through a storing SchematicZipArchive into a memory file.
Bytes Store(const Bytes& stream)
{
    // The archive must be closed before the target is read, because the choice between the zip and
    // plain forms needs the whole stream. The inner scope also ends the archive's use of target
    // before its content is taken.
    CMemFile target(1024);
    {
        SchematicZipArchive zip(&target, false);
        zip.GetArchive().Write(stream.data(), stream.size());
        zip.Close();
    }
    return ContentOf(target);
}

// Reads a stored form back through ReadSchematicFile.
Bytes Load(const Bytes& stored, size_t expected)
{
    // CMemFile is given a writable buffer, so it works on a copy and the caller's bytes stay
    // const.
    Bytes copy = stored;
    CMemFile file(copy.data(), copy.size());
    Bytes out(expected);
    ReadSchematicFile(&file, [&](CArchive& ar)
    {
        // The read must deliver the full expected count, and the one-byte read after it must
        // deliver none. Together they catch a stream that comes back too short or too long.
        EXPECT_EQ(expected, ar.Read(out.data(), out.size()));
        uint8_t extra;
        EXPECT_EQ(0u, ar.Read(&extra, 1)) << "nothing after the stream";
    });
    return out;
}

// A zip of our own making with one entry of the given name and method.
Bytes MakeZip(const char* entryName, const Bytes& content, int method = Z_DEFLATED)
{
    CAppTempFolder folder;
    const std::string path = folder / "made.zip";
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info {};
    // The last argument turns zip64 off, so the local header is 30 bytes plus the name and the
    // sizes stay in the ordinary 32-bit fields. The damaged-zip test patches bytes at offsets that
    // depend on this.
    zipOpenNewFileInZip64(zip, entryName, &info, nullptr, 0, nullptr, 0, nullptr, method, Z_DEFAULT_COMPRESSION, 0);
    if (!content.empty())
        zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
    // Closing the entry records its checksum and sizes, and closing the zip writes the central
    // directory, so the file can be read back only after both.
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    return ReadBytes(path);
}

std::string FirstEntryName(const Bytes& zipBytes)
{
    CAppTempFolder folder;
    WriteBytes(folder / "read.zip", zipBytes);
    unzFile zip = unzOpen64((folder / "read.zip").c_str());
    char name[256] = {};
    unz_file_info64 info;
    unzGoToFirstFile(zip);
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    uLong count = 0;
    unz_global_info global;
    unzGetGlobalInfo(zip, &global);
    count = global.number_entry;
    unzClose(zip);
    // With any count but one, the result is a text such as "(entries: 2)", which fails the
    // caller's name comparison and shows the count.
    return count == 1 ? std::string(name) : std::string("(entries: ") + std::to_string(count) + ")";
}

TEST(CSchematicArchiveTest, ZipFormOnlyWhenSmallerAndBothReadBack)
{
    // A zip with one entry named "schematic.kvb" spends 30 + 13 + 46 + 13 + 22 = 124 bytes on
    // headers alone, so three bytes can't shrink. Noise gives deflate nothing to win those bytes
    // back.
    struct CCase { const char* what; Bytes stream; bool zipped; };
    const CCase cases[] =
    {
        { "text shrinks", TextBytes(20000), true },
        { "a few bytes do not", Bytes { 1, 2, 3 }, false },
        { "noise does not", NoiseBytes(20000), false },
        { "empty stream", Bytes(), false },
        { "plain stream that starts with PK", Bytes { 'P', 'K', 9, 9, 9 }, false },
    };
    for (const CCase& c : cases)
    {
        const Bytes stored = Store(c.stream);
        // Consulted for the zipped cases only, since a plain stream may itself begin with PK.
        const bool isZip = stored.size() >= 2 && stored[0] == 'P' && stored[1] == 'K';
        if (c.zipped)
        {
            EXPECT_TRUE(isZip) << c.what;
            EXPECT_LT(stored.size(), c.stream.size()) << c.what;
            EXPECT_EQ("schematic.kvb", FirstEntryName(stored)) << c.what;
            EXPECT_EQ(c.stream, Load(stored, c.stream.size())) << c.what;
        }
        else
        {
            EXPECT_EQ(c.stream, stored) << c.what << ": kept plain";
        }
    }
}

TEST(CSchematicArchiveTest, IsSchematicZipArchiveLeavesTheFileAtItsStart)
{
    Bytes zipBytes = Store(TextBytes(5000));
    CMemFile zipFile(zipBytes.data(), zipBytes.size());
    // Starting at 17 shows that the check looks at the start of the file wherever the position
    // was, and returns there.
    zipFile.Seek(17, CFile::begin);
    EXPECT_TRUE(IsSchematicZipArchive(&zipFile));
    EXPECT_EQ(0u, zipFile.GetPosition());

    Bytes plain = { 'P', 'X', 0 };
    CMemFile plainFile(plain.data(), plain.size());
    EXPECT_FALSE(IsSchematicZipArchive(&plainFile));
    EXPECT_EQ(0u, plainFile.GetPosition());

    // One byte is too short for the two-byte signature: the check throws, yet the position must
    // still be 0.
    Bytes one = { 'P' };
    CMemFile shortFile(one.data(), one.size());
    EXPECT_THROW(IsSchematicZipArchive(&shortFile), CArchiveException);
    EXPECT_EQ(0u, shortFile.GetPosition());
}

// Inflation appends whole chunks while more follows and the remainder last:
// sizes at and around multiples of the chunk come back exactly.
TEST(CSchematicArchiveTest, UnpacksExactMultiplesOfTheChunk)
{
    for (size_t size : { 999999u, 1000000u, 1000001u, 2000000u, 3000000u })
    {
        const Bytes stream = TextBytes(size);
        const Bytes stored = Store(stream);
        // Without the zip form, Load would not exercise inflation at all, so a size that failed to
        // shrink stops the test here.
        ASSERT_LT(stored.size(), stream.size());
        EXPECT_EQ(stream, Load(stored, size)) << size;
    }
}

TEST(CSchematicArchiveTest, FirstEntryIsTakenWhateverItsNameOrMethod)
{
    const Bytes stream = TextBytes(3000);
    EXPECT_EQ(stream, Load(MakeZip("other.bin", stream), stream.size()));
    // Method 0 stores the entry without compression, so this one is read without deflate data.
    EXPECT_EQ(stream, Load(MakeZip("stored.kvb", stream, 0), stream.size()));
}

TEST(CSchematicArchiveTest, DamagedZipsThrowFromTheConstructor)
{
    const Bytes good = MakeZip("schematic.kvb", TextBytes(30000));
    Bytes flipped = good;
    flipped[50] ^= 0x55;                        // inside the deflated data (after the 43-byte local header)
    Bytes wrongSize = good;
    // The central directory's uncompressed size: shrink it by one.
    for (size_t i = wrongSize.size() - 22; i-- > 0;)
    {
        // The scan runs backwards from just before the 22-byte end record to the central directory
        // header, whose signature is PK 1 2.
        if (wrongSize[i] == 'P' && wrongSize[i + 1] == 'K' && wrongSize[i + 2] == 1 && wrongSize[i + 3] == 2)
        {
            // Offset 24 holds the low byte of the uncompressed size. 30000 is 0x7530, so 0x30
            // becomes 0x2F and the header claims 29999, with no borrow into the next byte.
            --wrongSize[i + 24];
            break;
        }
    }
    const std::vector<Bytes> damaged =
    {
        Bytes { 'P', 'K' },
        Bytes { 'P', 'K', 3, 4, 0, 0, 0, 0 },
        Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
        flipped,
        wrongSize,
    };
    for (const Bytes& bytes : damaged)
    {
        Bytes copy = bytes;
        CMemFile file(copy.data(), copy.size());
        // The callback must not run: the damage has to be found before any content is handed out.
        EXPECT_THROW(ReadSchematicFile(&file, [](CArchive&) { ADD_FAILURE() << "read a damaged zip"; }),
                     CArchiveException);
    }
}

TEST(CSchematicArchiveTest, StoringReplacesWhatTheTargetHeld)
{
    CMemFile target(1024);
    const Bytes old = NoiseBytes(50000);
    target.Write(old.data(), old.size());
    {
        SchematicZipArchive zip(&target, false);
        zip.GetArchive() << static_cast<int32_t>(7);
    }   // the destructor packs
    // The value 7 takes four little-endian bytes, too few to gain from zipping. Exact equality
    // also fails if any of the 50000 old bytes remain behind them.
    EXPECT_EQ(Bytes({ 7, 0, 0, 0 }), ContentOf(target));
}
}
