// The payload of an exported program: the writer's file read back by the
// extractor, the result codes and messages, the scramble rule, damaged and
// truncated trailers, entry names that could leave their folder, and an
// entry that cannot be read whole.
#include "app/PayloadExtractor.h"
#include "app/SelfExtractor.h"
#include "platform/file/File.h"
#include "platform/ui/MessageRecorder.h"

#include "support/AppTestSupport.h"
#include "support/CaseNames.h"

#include <algorithm>

namespace
{
// Nineteen characters long. The directory test spells that length out by hand, so a new name needs
// the two 19s there changed as well.
const char* const kLibraryName = "msvcr90-ruby191.dll";

// Bits pushed out at the top come back at the bottom: 0x81 by 1 gives 0x102 | 0x01 = 0x103, which
// the cast cuts to 0x03. The count is taken modulo 8, so 8 leaves the byte as it was.
uint8_t RotateLeft(uint8_t value, unsigned count)
{
    count &= 7;
    return count == 0 ? value : static_cast<uint8_t>((value << count) | (value >> (8 - count)));
}

// One entry of a hand-made trailer: its name and blob, and the recorded
// offset and size when they should lie.
struct CRawEntry
{
    std::string name;
    Bytes blob;
    int64_t offset = -1;        // -1: where the blob really is
    int64_t size = -1;          // -1: the blob's size
};

// stub + blobs + directory + count + magic, as the format says, with the
// count and the magic open to damage.
Bytes RawPayload(const Bytes& stub, const std::vector<CRawEntry>& entries, int64_t count = -1,
                 const char* magic = "KVQB")
{
    Bytes file = stub;
    std::vector<uint32_t> offsets;
    for (const CRawEntry& entry : entries)
    {
        // The offset is taken before the blob is appended, so it is the blob's first byte: with a
        // 64-byte stub and a 40-byte blob, the first entry is at 64 and the second at 104.
        offsets.push_back(static_cast<uint32_t>(file.size()));
        file.insert(file.end(), entry.blob.begin(), entry.blob.end());
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const CRawEntry& entry = entries[i];
        // Any value from 0 up replaces the real offset, so a case can lie with 0 too. Only the
        // record lies; the blob stays where the first loop put it.
        PutUInt32(file, entry.offset >= 0 ? static_cast<uint32_t>(entry.offset) : offsets[i]);
        PutUInt32(file, entry.size >= 0 ? static_cast<uint32_t>(entry.size) : static_cast<uint32_t>(entry.blob.size()));
        file.insert(file.end(), entry.name.begin(), entry.name.end());
        // The length stands behind the name, not before it, so the directory can be walked
        // backwards from the count at the end of the file.
        PutUInt32(file, static_cast<uint32_t>(entry.name.size()));
    }
    PutUInt32(file, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(entries.size()));
    // Exactly four characters are copied, without a terminator, so a replacement magic must have
    // at least four.
    file.insert(file.end(), magic, magic + 4);
    return file;
}

// Restates the scramble rule apart from ScramblePayloadBytes: byte i, counted from the start of
// the blob, is rotated left by table entry i % 4. The table itself is the program's, so a changed
// rotation value alone would go unnoticed here.
Bytes Scrambled(Bytes bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = RotateLeft(bytes[i], kPayloadRotations[i % 4]);
    return bytes;
}

std::vector<CString> MessageTexts(const CMessageRecorder& recorder)
{
    std::vector<CString> texts;
    for (const CRecordedMessage& message : recorder.GetMessages())
        texts.push_back(message.text);
    return texts;
}

// Gives each case a temporary folder, a message recorder and the same stub and library bytes.
// Export leaves its inputs in m_folder, while Run writes the library to the application-data
// folder, which outlives the case and so has to be cleaned by hand.
class CPayloadTest : public ::testing::Test
{
protected:
    // The library in the application-data folder, where Run writes it.
    std::string ExtractedLibraryPath() const
    {
        // XDG_DATA_HOME must be set before the cases run, because a std::string cannot be built
        // from the null pointer getenv answers for an unset variable.
        return std::string(std::getenv("XDG_DATA_HOME")) + "/schematic/" + kLibraryName;
    }

    // Other suites of the process load payloads too (and leave the library
    // where Run writes it): each case starts and ends without it.
    void SetUp() override { RemoveExtractedLibrary(); }
    void TearDown() override { RemoveExtractedLibrary(); }
    void RemoveExtractedLibrary() const
    {
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, so SetUp and
        // TearDown go on whether or not the library could be removed.
        std::filesystem::remove(ExtractedLibraryPath(), ignored);
    }

    // Writes stub, then exports into target the schematic bytes (in memory)
    // and the library file; answers the writer's code.
    int Export(const Bytes& schematic, const std::string& target, CSelfExtractor* pWriter = nullptr)
    {
        WriteBytes(m_folder / "stub.exe", m_stub);
        WriteBytes(m_folder / kLibraryName, m_library);
        CSelfExtractor localWriter;
        CSelfExtractor& writer = pWriter != nullptr ? *pWriter : localWriter;
        CMemFile memFile(1024);
        memFile.Write(schematic.data(), schematic.size());
        // Write leaves the position behind the last byte; the rewind puts it back at the start of
        // the schematic before the writer gets the file.
        memFile.SeekToBegin();
        // A writer passed in by the caller may still hold entries from earlier use, and the cases
        // count on exactly two.
        writer.Reset();
        // The schematic goes in first and the library second. The blob offsets and the expected
        // directory in the scramble case depend on this order.
        EXPECT_TRUE(writer.AddMemFile(&memFile, "mod.kvd"));
        EXPECT_TRUE(writer.AddFile(m_folder.SystemPath(kLibraryName)));
        // Create runs while memFile is still alive; the entry was added by pointer, so the call
        // must not move out of this function.
        return writer.Create(m_folder.SystemPath("stub.exe"), SystemPathFromPosix(target));
    }

    CAppTempFolder m_folder;
    CMessageRecorder m_messages;
    const Bytes m_stub = NoiseBytes(5000, 7);
    const Bytes m_library = NoiseBytes(3333, 11);
};

// A zipped and a plain document stream both travel and come back byte for
// byte; the library lands in the application-data folder unchanged.
TEST_F(CPayloadTest, WriterOutputReadsBackIntoTheIdenticalStream)
{
    const Bytes zipLike = Bytes { 'P', 'K', 3, 4 } + Bytes(NoiseBytes(2500, 3));
    // The sizes are 2504, 4097 and 0 bytes. With chunks of 1000, the first two end in a partial
    // chunk, and the empty stream shows that an entry of size 0 still comes back as a file in the
    // list.
    for (const Bytes& schematic : { zipLike, TextBytes(4097), Bytes() })
    {
        const std::string target = m_folder / "app.exe";
        ASSERT_EQ(kPayloadSuccess, Export(schematic, target));
        const Bytes file = ReadBytes(target);
        // Guards the comparison below, which reads m_stub.size() bytes from the file without
        // checking its end.
        ASSERT_GE(file.size(), m_stub.size());
        EXPECT_TRUE(std::equal(m_stub.begin(), m_stub.end(), file.begin())) << "the stub comes first, unchanged";

        // A new extractor for each round: the target path is the same each time, and one extractor
        // extracts a path only once, so a shared one would answer the first round's list again.
        PayloadExtractor extractor;
        const PayloadExtractor::FileList files = extractor.Run(SystemPathFromPosix(target));
        // Two entries went in but one comes back: the list holds document streams, and the library
        // goes to disk instead.
        ASSERT_EQ(1u, files.size());
        EXPECT_EQ(schematic, ContentOf(*files[0]));
        // The stream is handed over at position 0, so a caller can load from it without seeking
        // first.
        EXPECT_EQ(0u, files[0]->GetPosition());
        EXPECT_EQ(m_library, ReadBytes(ExtractedLibraryPath()));
        EXPECT_TRUE(m_messages.GetMessages().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(std::string(std::getenv("XDG_DATA_HOME")) + "/schematic/tempdll.dll"))
        << "the writer's temporary file is gone after a success";
}

TEST_F(CPayloadTest, WriterScramblesMemoryEntriesAndListsNamesWithTheirLengths)
{
    // 1001 bytes: one chunk of 1000 and one of 1, the last byte rotated by
    // table entry 1000 % 4 = 0.
    const Bytes schematic = NoiseBytes(1001, 5);
    const std::string target = m_folder / "app.exe";
    ASSERT_EQ(kPayloadSuccess, Export(schematic, target));
    const Bytes file = ReadBytes(target);

    // The first blob starts directly behind the stub, at 5000, and ends before 6001.
    const Bytes blob(file.begin() + m_stub.size(), file.begin() + m_stub.size() + schematic.size());
    EXPECT_EQ(Scrambled(schematic), blob);
    EXPECT_EQ(RotateLeft(schematic[1000], kPayloadRotations[0]), blob[1000]);
    // The second blob follows without padding, from 6001 to 9334.
    const Bytes library(file.begin() + m_stub.size() + schematic.size(),
                        file.begin() + m_stub.size() + schematic.size() + m_library.size());
    EXPECT_EQ(m_library, library) << "file entries are stored unchanged";

    // The expected tail is built by hand rather than with RawPayload, so that the writer is held
    // to literal lengths and counts.
    Bytes directory;
    PutUInt32(directory, static_cast<uint32_t>(m_stub.size()));
    PutUInt32(directory, 1001);
    directory.insert(directory.end(), { 'm', 'o', 'd', '.', 'k', 'v', 'd' });
    PutUInt32(directory, 7);
    PutUInt32(directory, static_cast<uint32_t>(m_stub.size() + 1001));
    PutUInt32(directory, static_cast<uint32_t>(m_library.size()));
    directory.insert(directory.end(), kLibraryName, kLibraryName + 19);
    PutUInt32(directory, 19);
    PutUInt32(directory, 2);
    directory.insert(directory.end(), { 'K', 'V', 'Q', 'B' });
    // The tail is 19 bytes for mod.kvd (4 + 4 + 7 + 4), 31 for the library (4 + 4 + 19 + 4) and 8
    // for count and magic: the last 58 bytes of the file.
    EXPECT_EQ(directory, Bytes(file.end() - static_cast<long>(directory.size()), file.end()));
}

TEST(CPayloadScrambleTest, UnscrambleUndoesScrambleFromAnyPosition)
{
    const Bytes original = NoiseBytes(4099, 9);
    // Starts 0 to 3 cover the four phases of the rotation table; 1000 stands for a later chunk,
    // which is in phase 0 again. Both calls must get the same start, or the rotations would not
    // cancel out.
    for (size_t first : { 0u, 1u, 2u, 3u, 1000u })
    {
        Bytes bytes = original;
        ScramblePayloadBytes(bytes.data(), bytes.size(), first);
        // Without this check a scramble that did nothing would pass the round trip.
        EXPECT_NE(original, bytes);
        UnscramblePayloadBytes(bytes.data(), bytes.size(), first);
        EXPECT_EQ(original, bytes) << "first position " << first;
    }
    // A byte has eight bits, so a rotation below 8 is used as it stands and the masking in
    // RotateLeft does not alter it.
    for (uint8_t rotation : kPayloadRotations)
        EXPECT_LT(rotation, 8);
}

// One trailer, the code ReadPayload must answer and the message Run must show. Code and message
// are separate because a missing signature is a failure code that Run passes over in silence.
struct CTrailerCase
{
    const char* what;
    Bytes file;
    int code;
    const char* message;        // what Run shows (HasReported); null for nothing
};

// GoogleTest finds this function by its parameter type and calls it to print a case; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const CTrailerCase& c, std::ostream* os)
{
    PrintFields(os, c.what, c.code, c.message);
}

class CPayloadTrailerTest : public ::testing::TestWithParam<CTrailerCase>
{
};

TEST_P(CPayloadTrailerTest, ReadPayloadAnswersItsCodeAndRunItsMessage)
{
    const CTrailerCase& c = GetParam();
    CAppTempFolder folder;
    WriteBytes(folder / "app.exe", c.file);
    CMessageRecorder messages;

    // ReadPayload and Run are tried on separate extractors, so that Run starts with nothing read
    // beforehand.
    PayloadExtractor reader;
    EXPECT_EQ(c.code, reader.ReadPayload(folder.SystemPath("app.exe")));
    // This holds for "count 0" as well: its code is not success and it has no entries.
    EXPECT_EQ(c.code == kPayloadSuccess, reader.GetCount() > 0) << "a refused trailer leaves no entries";
    EXPECT_EQ(0u, messages.GetCount()) << "ReadPayload itself shows nothing";

    PayloadExtractor runner;
    const PayloadExtractor::FileList files = runner.Run(folder.SystemPath("app.exe"));
    EXPECT_EQ(c.message != nullptr, runner.HasReported());
    if (c.message == nullptr)
    {
        EXPECT_EQ(0u, messages.GetCount());
    }
    else
    {
        // An assertion that ends the case, since the next line reads message 0.
        ASSERT_EQ(1u, messages.GetCount());
        EXPECT_STREQ(c.message, messages.GetMessages()[0].text);
        EXPECT_TRUE(files.empty());
    }
    // No name got a library written beside or above the target folder.
    const std::string dataHome = std::getenv("XDG_DATA_HOME");
    // From the schematic folder, "../evil.dll" would land here, one level up; the next line covers
    // a name whose folder part was merely stripped.
    EXPECT_FALSE(std::filesystem::exists(dataHome + "/evil.dll"));
    EXPECT_FALSE(std::filesystem::exists(dataHome + "/schematic/evil.dll"));
}

// With this 64-byte stub and the 40-byte blob, a file with the single entry mod.kvd is 64 + 40 +
// 19 + 8 = 131 bytes long; the cases about lying offsets and sizes are measured against that.
const Bytes kStub = NoiseBytes(64, 2);
const Bytes kBlob = TextBytes(40);

// Some cases sit on a limit. A count of 257 is one more than the writer accepts. With count 3 and
// one 17-byte record behind an empty stub, the walk back runs out of file at the second record.
// Offset 0x7FFFFFF0 plus size 40 is 0x80000018, which a signed 32-bit sum cannot hold, so a bounds
// check by plain addition could be fooled. The name with a NUL passes its length, 6, since the
// literal would otherwise end after "a". An empty name is accepted.
INSTANTIATE_TEST_SUITE_P(Trailers, CPayloadTrailerTest, ::testing::Values(
    CTrailerCase { "valid", RawPayload(kStub, { { "mod.kvd", kBlob } }), kPayloadSuccess, nullptr },
    // Without the magic there is no payload: the caller says so, not Run.
    CTrailerCase { "wrong magic, valid records", RawPayload(kStub, { { "mod.kvd", kBlob } }, -1, "KVQX"),
                   kPayloadInvalidSignature, nullptr },
    CTrailerCase { "no payload at all", kStub, kPayloadInvalidSignature, nullptr },
    CTrailerCase { "shorter than the magic", Bytes { 'V', 'Q', 'B' }, kPayloadInvalidSignature, nullptr },
    CTrailerCase { "count 0", RawPayload(kStub, {}), kPayloadNothingToDo, "Nothing to do" },
    CTrailerCase { "magic without count", Bytes { 1, 'K', 'V', 'Q', 'B' }, kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "count 257", RawPayload(kStub, { { "mod.kvd", kBlob } }, 257), kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "count beyond the records", RawPayload(Bytes(), { { "a.inf", Bytes() } }, 3),
                   kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "name of 1000 bytes", RawPayload(kStub, { { std::string(1000, 'n'), kBlob } }),
                   kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "blob beyond the end", RawPayload(kStub, { { "mod.kvd", kBlob, 10, 1 << 20 } }),
                   kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "offset beyond the end", RawPayload(kStub, { { "mod.kvd", kBlob, 0x7FFFFFF0, 40 } }),
                   kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "name climbing out", RawPayload(kStub, { { "../evil.dll", kBlob } }), kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "name with a backslash", RawPayload(kStub, { { "..\\evil.dll", kBlob } }), kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "absolute name", RawPayload(kStub, { { "/tmp/evil.dll", kBlob } }), kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "name ..", RawPayload(kStub, { { "..", kBlob } }), kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "name with a NUL", RawPayload(kStub, { { std::string("a\0.dll", 6), kBlob } }),
                   kPayloadDamaged, "Damaged payload" },
    CTrailerCase { "empty name", RawPayload(kStub, { { "", kBlob } }), kPayloadSuccess, nullptr }),
    [](const ::testing::TestParamInfo<CTrailerCase>& info) { return TestNameOf(info.param.what); });

TEST_F(CPayloadTest, TruncatedExportsAreRefusedCleanly)
{
    const std::string exported = m_folder / "app.exe";
    ASSERT_EQ(kPayloadSuccess, Export(TextBytes(3000), exported));
    const Bytes whole = ReadBytes(exported);
    // Cut at the end (the magic goes), inside the directory, and by taking
    // bytes out of a blob so that the trailer points past the file.
    Bytes holed = whole;
    // The 4000 bytes are the whole schematic (3000) and the first 1000 of the library. The trailer
    // still says 8000 + 3333 = 11333, but the file is now only 7391 bytes long.
    holed.erase(holed.begin() + static_cast<long>(m_stub.size()), holed.begin() + static_cast<long>(m_stub.size()) + 4000);
    // Cutting 20 bytes takes the magic, the count, the library's name length and 8 letters of its
    // name, so the file no longer ends in the magic.
    const std::vector<Bytes> damaged = { Bytes(whole.begin(), whole.end() - 1), Bytes(whole.begin(), whole.end() - 20), holed };
    for (const Bytes& file : damaged)
    {
        WriteBytes(m_folder / "cut.exe", file);
        PayloadExtractor extractor;
        // Only "not success" is asked for, because the reasons differ: the two cut files have lost
        // their magic, the holed one keeps it and fails on its offsets.
        EXPECT_NE(kPayloadSuccess, extractor.ReadPayload(m_folder.SystemPath("cut.exe")));
        EXPECT_TRUE(extractor.Run(m_folder.SystemPath("cut.exe")).empty());
    }
    EXPECT_FALSE(std::filesystem::exists(ExtractedLibraryPath()));
}

// An entry whose blob cannot be read whole (the file lost bytes after its
// trailer was read) is reported and dropped: no short schematic in the list,
// no short library on disk.
TEST_F(CPayloadTest, ShortReadOfAnEntryIsReportedAndNothingIsWritten)
{
    const Bytes library = NoiseBytes(2000, 4);
    // The schematic is scrambled beforehand because extraction unscrambles memory entries; the
    // library is stored plain. The blobs lie at 64 to 1564 and 1564 to 3564.
    const Bytes file = RawPayload(kStub, { { "mod.kvd", Scrambled(TextBytes(1500)) }, { "lib.dll", library } });
    WriteBytes(m_folder / "app.exe", file);
    PayloadExtractor extractor;
    ASSERT_EQ(kPayloadSuccess, extractor.ReadPayload(m_folder.SystemPath("app.exe")));

    // The same file cut in the middle of the library's blob.
    WriteBytes(m_folder / "app.exe", Bytes(file.begin(), file.begin() + static_cast<long>(kStub.size()) + 2500));
    CFile cut(m_folder.SystemPath("app.exe"), CFile::modeRead);
    // The target is a prefix for the entry's name, so it has to end in a separator.
    const CString target = m_folder.SystemPath("out") + "\\";
    // The folder must exist. Otherwise a library that could not be written anywhere would leave it
    // just as empty and the check below would prove nothing.
    std::filesystem::create_directory(m_folder / "out");
    EXPECT_EQ(kPayloadSuccess, extractor.ExtractEntry(cut, 0, target)) << "the schematic is still whole";
    EXPECT_EQ(kPayloadEntryIncomplete, extractor.ExtractEntry(cut, 1, target));
    // Empty even though entry 0 succeeded: a schematic goes to memory, not into the target folder.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "out"));
    ASSERT_EQ(1u, m_messages.GetCount());
    EXPECT_NE(-1, m_messages.GetMessages()[0].text.Find("lib.dll"));
}

TEST_F(CPayloadTest, SuffixesAreCaseSensitiveAndOtherEntriesAreDropped)
{
    const Bytes blob = Scrambled(TextBytes(100));
    // The two good schematics differ in length, 7 and 100 bytes, so that the order of the result
    // can be told from the contents.
    const Bytes file = RawPayload(kStub, { { "MOD.KVD", blob }, { "notes.inf", blob }, { "x.bin", blob }, { "", Bytes() },
                                           { "b.kvd", Scrambled(TextBytes(7)) }, { "a.kvd", blob } });
    WriteBytes(m_folder / "app.exe", file);
    PayloadExtractor extractor;
    const PayloadExtractor::FileList files = extractor.Run(m_folder.SystemPath("app.exe"));
    // Extracted from the last entry down: "a.kvd" first.
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ(TextBytes(100), ContentOf(*files[0]));
    EXPECT_EQ(TextBytes(7), ContentOf(*files[1]));
    // Dropped entries are missing from the result only. The extractor still counts all six,
    // indexed in directory order, which puts the empty name at 3.
    EXPECT_EQ(6u, extractor.GetCount());
    EXPECT_STREQ("", extractor.GetEntry(3).m_name);
}

TEST_F(CPayloadTest, RunExtractsOncePerPath)
{
    const std::string target = m_folder / "app.exe";
    ASSERT_EQ(kPayloadSuccess, Export(TextBytes(500), target));
    PayloadExtractor extractor;
    const PayloadExtractor::FileList first = extractor.Run(SystemPathFromPosix(target));
    // Removing the library makes a second extraction visible, as that would write it again.
    std::filesystem::remove(ExtractedLibraryPath());
    const PayloadExtractor::FileList second = extractor.Run(SystemPathFromPosix(target));
    ASSERT_EQ(1u, second.size());
    // The same object, not an equal copy: both lists share the stream, so its position is shared
    // too.
    EXPECT_EQ(first[0].get(), second[0].get());
    EXPECT_FALSE(std::filesystem::exists(ExtractedLibraryPath())) << "nothing was extracted again";
}

TEST_F(CPayloadTest, LibraryThatCannotBeWrittenIsSkippedSilently)
{
    const std::string target = m_folder / "app.exe";
    ASSERT_EQ(kPayloadSuccess, Export(TextBytes(500), target));
    PayloadExtractor extractor;
    ASSERT_EQ(kPayloadSuccess, extractor.ReadPayload(SystemPathFromPosix(target)));
    // The folder is missing and is not created. The library is passed over, and ExtractAll still
    // answers success.
    EXPECT_EQ(kPayloadSuccess, extractor.ExtractAll(m_folder.SystemPath("missing\\folder") + "\\"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing"));
    EXPECT_EQ(0u, m_messages.GetCount());
}

TEST_F(CPayloadTest, WriterCodesAndTheTargetItLeavesAlone)
{
    WriteBytes(m_folder / "stub.exe", m_stub);
    const CString stub = m_folder.SystemPath("stub.exe");
    const CString target = m_folder.SystemPath("app.exe");
    const std::string tempFile = std::string(std::getenv("XDG_DATA_HOME")) + "/schematic/tempdll.dll";

    CSelfExtractor writer;
    // An empty list is answered before the temporary file is made, although the stub exists.
    EXPECT_EQ(kPayloadNothingToDo, writer.Create(stub, target));
    EXPECT_FALSE(std::filesystem::exists(tempFile));

    // A file is opened when it is added, so a missing one is reported at once and not entered in
    // the list.
    EXPECT_FALSE(writer.AddFile(m_folder.SystemPath("absent.dll")));
    // Named as a person reads the path.
    EXPECT_EQ(std::vector<CString> { CString("failed to open " + m_folder / "absent.dll") }, MessageTexts(m_messages));
    EXPECT_FALSE(writer.AddMemFile(nullptr, "mod.kvd"));
    EXPECT_EQ(0u, writer.GetCount());

    // A file entry that is gone when the payload is written: 1006.
    WriteBytes(m_folder / "lib.dll", m_library);
    ASSERT_TRUE(writer.AddFile(m_folder.SystemPath("lib.dll")));
    std::filesystem::remove(m_folder / "lib.dll");
    // The file is opened again at this point; having been there when it was added is not enough.
    EXPECT_EQ(kPayloadEntryCannotOpen, writer.Create(stub, target));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "app.exe"));

    // A file entry that shrank after it was added: refused, never written short.
    WriteBytes(m_folder / "lib.dll", m_library);
    // Drops the entry left from the failed attempt; Create does not clear the list on failure.
    writer.Reset();
    ASSERT_TRUE(writer.AddFile(m_folder.SystemPath("lib.dll")));
    // The entry was added at 3333 bytes and the file now has 100, so the directory would promise
    // more than the blob could deliver.
    WriteBytes(m_folder / "lib.dll", Bytes(m_library.begin(), m_library.begin() + 100));
    EXPECT_EQ(kPayloadWriteFailed, writer.Create(stub, target));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "app.exe"));

    // A missing stub: 1003.
    EXPECT_EQ(kPayloadCopyFailed, writer.Create(m_folder.SystemPath("absent.exe"), target));
}

TEST_F(CPayloadTest, WriterTakesAtMost256EntriesAndWritesTheMagicForEmptyOnes)
{
    CMemFile empty(1024);
    CSelfExtractor writer;
    // The same stream and the same name 256 times: the writer does not refuse duplicates.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(writer.AddMemFile(&empty, "e.inf"));
    EXPECT_FALSE(writer.AddMemFile(&empty, "e.inf"));
    EXPECT_EQ(256u, writer.GetCount());

    CMemFile target(1024);
    EXPECT_EQ(0, writer.WritePayload(target));
    const Bytes bytes = ContentOf(target);
    // Each record takes 17 bytes (offset, size, five letters, length) and the blobs take none, so
    // the total is 256 * 17 + 8 = 4360. WritePayload itself puts no stub in front.
    ASSERT_EQ(256u * (4 + 4 + 5 + 4) + 8, bytes.size());
    // The count 256 is 0x100, stored low byte first as 0, 1, 0, 0.
    EXPECT_EQ(Bytes({ 0, 1, 0, 0, 'K', 'V', 'Q', 'B' }), Bytes(bytes.end() - 8, bytes.end()));
}

TEST_F(CPayloadTest, ProgressCallbacksSeeEveryEntry)
{
    const std::string target = m_folder / "app.exe";
    int written = 0;
    CSelfExtractor writer;
    WriteBytes(m_folder / "stub.exe", m_stub);
    // The second stream stays empty, to show that an entry without bytes is announced as well.
    CMemFile first(1024), second(1024);
    first.Write("abc", 3);
    first.SeekToBegin();
    writer.AddMemFile(&first, "mod.kvd");
    writer.AddMemFile(&second, "more.inf");
    // The callback captures nothing; its state comes back through the untyped pointer, which must
    // have the type the lambda casts to.
    ASSERT_EQ(kPayloadSuccess, writer.Create(m_folder.SystemPath("stub.exe"), SystemPathFromPosix(target),
                                             [](const PayloadEntry&, void* pCount) { ++*static_cast<int*>(pCount); },
                                             &written));
    EXPECT_EQ(2, written);

    std::vector<std::string> names;
    PayloadExtractor reader;
    ASSERT_EQ(kPayloadSuccess, reader.ReadPayload(SystemPathFromPosix(target)));
    EXPECT_EQ(kPayloadSuccess, reader.ExtractAll(m_folder.SystemPath() + "\\", [](const PayloadEntry& entry, void* pNames)
    {
        static_cast<std::vector<std::string>*>(pNames)->push_back(entry.m_name.Std());
    }, &names));
    // Extraction runs from the last entry to the first, so the names arrive in the reverse of the
    // order they were added.
    EXPECT_EQ((std::vector<std::string> { "more.inf", "mod.kvd" }), names);
}

TEST(CPayloadNameTest, OnlyPlainFileNamesPass)
{
    // Dots alone do no harm: only the exact names "." and ".." mean a folder. Three dots, or two
    // followed by letters, are ordinary file names.
    for (const char* name : { "mod.kvd", "msvcr90-ruby191.dll", "", "a..b.dll", "...", "..dll" })
        EXPECT_TRUE(IsPlainPayloadName(name)) << name;
    for (const char* name : { "..", ".", "a/b.dll", "a\\b.dll", "/abs.dll", "\\abs.dll", "../x" })
        EXPECT_FALSE(IsPlainPayloadName(name)) << name;
    // The length is passed so that the NUL stays inside the name; from the bare literal the text
    // would be just "a", which is plain.
    EXPECT_FALSE(IsPlainPayloadName(CString("a\0b", 3)));
}
}
