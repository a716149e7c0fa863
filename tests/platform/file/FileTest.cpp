// CFile on a temporary folder: writing and reading back, the open flags,
// seeking and length, and the exceptions of failed opens and misuse.
#include "platform/file/File.h"
#include "platform/file/Archive.h"
#include "FileTestSupport.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs CFile against real files in a temporary folder that each test gets afresh and that goes
// away with the fixture. Put and Get reach the disk through standard streams, so what CFile reads
// or leaves behind is judged without its own help. Open flags and misuse are tables run by two
// fixtures derived from this one, and the other tests stand alone. A failed open is checked in
// both forms, as an exception from the constructor and as false with a filled error object from
// Open.
class FileTest : public ::testing::Test
{
protected:
    // Without a folder PathOf would give names directly under the root, so a failure here has to
    // keep the test body from running.
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }

    std::string PathOf(const std::string& name) const { return m_folder / name; }

    void Put(const std::string& name, const std::string& content) const
    {
        // The temporary stream closes at the end of the statement, so the content is written out
        // before Put returns.
        std::ofstream(PathOf(name), std::ios::binary) << content;
    }

    std::string Get(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty string, not as an error, so only a
        // comparison with non-empty content proves that the file exists.
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    CTempFolder m_folder;
};

TEST_F(FileTest, WriteReopenRead)
{
    const std::string path = PathOf("data.bin");
    const Bytes data = Pattern(3000);
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.Write(data.data(), data.size());
        file.Flush();
        file.Close();
        EXPECT_FALSE(file.IsOpen());
    }
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(path, file.GetFilePath().Std());
    EXPECT_EQ(3000u, file.GetLength());
    // Larger than the file on purpose: the count returned tells how much was read, and the resize
    // below drops the 1000 bytes that were left alone.
    Bytes back(4000);
    EXPECT_EQ(3000u, file.Read(back.data(), back.size())) << "fewer at the end";
    back.resize(3000);
    EXPECT_EQ(data, back);
    // At the end of the file a read answers 0 and does not throw.
    EXPECT_EQ(0u, file.Read(back.data(), 1));
}

TEST_F(FileTest, ArchiveRoundTripThroughDisk)
{
    const std::string path = PathOf("doc.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // The order of declaration matters: ar is destroyed before file, so its buffered bytes go
        // out while the file is still open.
        CArchive ar(&file, CArchive::store);
        ar << int16_t{ 131 } << CString(std::string(400, 'q')) << 2.5f;
    }
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    int16_t version = 0;
    CString text;
    float value = 0;
    ar >> version >> text >> value;
    EXPECT_EQ(131, version);
    EXPECT_EQ(std::string(400, 'q'), text.Std());
    EXPECT_EQ(2.5f, value);
    uint8_t beyond = 0;
    EXPECT_THROW(ar >> beyond, CArchiveException);
}

TEST_F(FileTest, MissingFileGivesFileNotFound)
{
    const std::string path = PathOf("absent.bin");
    try
    {
        // A constructor has no result to report with, so it throws, while Open answers false for
        // the same path further down.
        CFile file(path.c_str(), CFile::modeRead);
        ADD_FAILURE() << "opened a missing file";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
        EXPECT_EQ(ENOENT, e.m_lOsError);
        EXPECT_NE(std::string::npos, std::string(e.what()).find("absent.bin")) << e.what();
    }

    CFile file;
    // Begins with the cause none and OS error 0, so the values checked below can only come from
    // the failed Open.
    CFileException error(CFileException::none, 0, std::string());
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(CFileException::fileNotFound, error.m_cause);
    EXPECT_EQ(ENOENT, error.m_lOsError);
    // The error object may be left out; the return value alone then tells of the failure, still
    // without an exception.
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_FALSE(file.IsOpen());
}

struct OpenCase
{
    std::string name;
    unsigned flags;
    const char* before;         // content before opening; null: no file
    std::string after;          // content after writing "NEW"
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.flags, c.before);
}

class FileOpenTest : public FileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FileOpenTest, CreateAndTruncateFlags)
{
    const OpenCase& c = GetParam();
    if (c.before)
        Put("f.txt", c.before);
    CFile file(PathOf("f.txt").c_str(), c.flags);
    // Three bytes are fewer than the old content has, so a file that was not truncated shows its
    // old tail: "old content" turns into "NEW content".
    file.Write("NEW", 3);
    // Closed before Get opens the same path through a stream of its own, so that the whole write
    // is visible there.
    file.Close();
    EXPECT_EQ(c.after, Get("f.txt"));
}

// modeCreate alone empties an existing file; with modeNoTruncate it keeps the content and still
// makes a missing file. Without modeCreate the file is taken as it stands. Writing starts at
// position 0 in all these cases.
INSTANTIATE_TEST_SUITE_P(Flags, FileOpenTest, ::testing::Values(
    OpenCase{ "CreateMakesFile", CFile::modeCreate | CFile::modeWrite, nullptr, "NEW" },
    OpenCase{ "CreateTruncates", CFile::modeCreate | CFile::modeWrite, "old content", "NEW" },
    OpenCase{ "NoTruncateKeeps", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite,
              "old content", "NEW content" },
    OpenCase{ "NoTruncateCreates", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite,
              nullptr, "NEW" },
    OpenCase{ "WriteOverwritesInPlace", CFile::modeWrite | CFile::shareExclusive, "old content", "NEW content" }),
    RowName());

TEST_F(FileTest, SeekLengthAndPosition)
{
    CFile file(PathOf("rw.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite);
    file.Write("0123456789", 10);
    // The positions run 10 - 4 = 6, then 8 after two bytes, then 8 - 6 = 2. The read takes bytes 2
    // to 5 and ends at 6, the position that SetLength must leave alone.
    EXPECT_EQ(6u, file.Seek(-4, CFile::end));
    file.Write("XY", 2);
    EXPECT_EQ(8u, file.GetPosition());
    EXPECT_EQ(2u, file.Seek(-6, CFile::current));
    char out[4] = {};
    EXPECT_EQ(4u, file.Read(out, 4));
    EXPECT_EQ("2345", std::string(out, 4));

    file.SetLength(20);
    EXPECT_EQ(6u, file.GetPosition()) << "SetLength does not move the position";
    EXPECT_EQ(20u, file.GetLength());
    file.SetLength(3);
    EXPECT_EQ(3u, file.GetLength());
    EXPECT_EQ(0u, file.SeekToBegin());
    // Both seeks answer the new position, so going to the end also gives the length.
    EXPECT_EQ(3u, file.SeekToEnd());

    try
    {
        // There is no position before byte 0, and the call throws where it might have stopped at
        // the start.
        file.Seek(-1, CFile::begin);
        ADD_FAILURE() << "sought before the start";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(CFileException::badSeek, e.m_cause);
    }
}

// One operation that the open mode or a closed file forbids, with the cause its exception must
// carry. act receives a file already opened with flags and may close it first.
struct MisuseCase
{
    std::string name;
    unsigned flags;
    std::function<void(CFile&)> act;
    CFileException::Cause cause;
};

void PrintTo(const MisuseCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.flags);
}

class FileMisuseTest : public FileTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(FileMisuseTest, ThrowsFileException)
{
    const MisuseCase& c = GetParam();
    Put("m.bin", "abc");
    // The open stands outside the try block, so an exception from it fails the test and cannot
    // pass for the expected one.
    CFile file(PathOf("m.bin").c_str(), c.flags);
    try
    {
        c.act(file);
        ADD_FAILURE() << "no exception";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(c.cause, e.m_cause);
    }
    // A refused call must leave the content alone. This matters most for SetLength(0), where a
    // check made too late would find the file already emptied.
    EXPECT_EQ("abc", Get("m.bin"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileMisuseTest, ::testing::Values(
    MisuseCase{ "WriteToReadOnly", CFile::modeRead, [](CFile& f) { f.Write("x", 1); },
                CFileException::accessDenied },
    MisuseCase{ "SetLengthOfReadOnly", CFile::modeRead, [](CFile& f) { f.SetLength(0); },
                CFileException::accessDenied },
    MisuseCase{ "ReadFromWriteOnly", CFile::modeWrite, [](CFile& f) { char b; f.Read(&b, 1); },
                CFileException::accessDenied },
    MisuseCase{ "ReadAfterClose", CFile::modeRead, [](CFile& f) { f.Close(); char b; f.Read(&b, 1); },
                CFileException::invalidFile }),
    RowName());

TEST_F(FileTest, FolderIsNoFile)
{
    CFile file;
    CFileException error(CFileException::none, 0, std::string());
    // POSIX lets a folder be opened for reading, so a successful system call is not enough and the
    // refusal has to come from CFile.
    EXPECT_FALSE(file.Open(m_folder.Path().c_str(), CFile::modeRead, &error));
    EXPECT_EQ(CFileException::accessDenied, error.m_cause);
    EXPECT_FALSE(file.IsOpen());
}

// Readers of named files take regular files only. A FIFO with no writer is
// refused at once (a plain open would wait for a writer for ever), and so
// are a device and a folder; a regular file reads whole.
TEST_F(FileTest, OpenForReadingTakesRegularFilesOnly)
{
    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // The length is passed because of the NUL inside; without it the string would end after the a.
    Put("plain.txt", std::string("a\0b", 3));
    const struct
    {
        std::string path;
        bool opens;
        const char* reason;
    } cases[] = {
        { fifo, false, "not a regular file" },
        { "/dev/zero", false, "not a regular file" },
        { m_folder.Path(), false, "directory" },
        { PathOf("plain.txt"), true, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Opened on another thread: should the open block, the test opens
        // the FIFO's writing end to release it and fails instead of hanging.
        auto opened = std::async(std::launch::async, [&c] {
            // File and error stay on this thread, and only the answer and the message text are
            // handed out. c is captured by reference, which holds because each pass of the loop
            // waits for the thread before it ends.
            CFile file;
            CFileException error(CFileException::none, 0, std::string());
            const bool ok = file.OpenForReading(c.path.c_str(), &error);
            return std::make_pair(ok, std::string(error.GetErrorMessage()));
        });
        if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the open waits for a writer";
            // O_NONBLOCK keeps this thread from waiting in turn: the open succeeds if a reader is
            // there and fails at once if not. The reader has to be released, because the
            // destructor of a future from std::async waits for its thread.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            opened.wait();
            ::close(writer);
            continue;
        }
        const auto [ok, message] = opened.get();
        EXPECT_EQ(c.opens, ok);
        if (!c.opens)
        {
            EXPECT_NE(std::string::npos, message.find(c.reason)) << message;
        }
    }

    // Given known content first, to show that a refused read leaves the target string alone.
    std::string bytes = "old";
    EXPECT_FALSE(ReadWholeFile(fifo.c_str(), &bytes));
    EXPECT_EQ("old", bytes);
    ASSERT_TRUE(ReadWholeFile(PathOf("plain.txt").c_str(), &bytes));
    EXPECT_EQ(std::string("a\0b", 3), bytes);

    // A file past the cap is refused whole, with the reason.
    CFileException error(CFileException::none, 0, "");
    // The cap counts bytes and is itself allowed: the file has 3, so a cap of 2 refuses it and the
    // cap of 3 below takes it.
    EXPECT_FALSE(ReadWholeFile(PathOf("plain.txt").c_str(), &bytes, &error, 2));
    EXPECT_EQ(std::string("a\0b", 3), bytes);
    EXPECT_NE(std::string::npos, std::string(error.what()).find("too large")) << error.what();
    EXPECT_TRUE(ReadWholeFile(PathOf("plain.txt").c_str(), &bytes, nullptr, 3));
}

// A path in Windows form with a drive letter, backslashes and another case
// reaches the file that exists.
TEST_F(FileTest, OpensWindowsFormPath)
{
    Put("Sample.WAV", "RIFF");
    // Makes /tmp/x/sample.wav, for example, into C:\tmp\x\sample.wav, while the file on disk is
    // called Sample.WAV.
    std::string windowsPath = "C:" + PathOf("sample.wav");
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    CFile file(windowsPath.c_str(), CFile::modeRead);
    char out[4] = {};
    EXPECT_EQ(4u, file.Read(out, 4));
    EXPECT_EQ("RIFF", std::string(out, 4));
    EXPECT_EQ(windowsPath, file.GetFilePath().Std()) << "the caller's form is kept";
}

TEST_F(FileTest, RemoveAndRename)
{
    Put("a.txt", "A");
    // The source is named in another case than the file on disk, and so is the file given to
    // Remove, so both calls must look names up without regard to case.
    CFile::Rename(PathOf("A.TXT").c_str(), PathOf("b.txt").c_str());
    EXPECT_EQ("A", Get("b.txt"));
    CFile::Remove(PathOf("B.txt").c_str());
    EXPECT_EQ(0, std::filesystem::exists(PathOf("b.txt")));
    try
    {
        // The file is already gone, and a second removal is reported as an error and not passed
        // over.
        CFile::Remove(PathOf("b.txt").c_str());
        ADD_FAILURE() << "removed a missing file";
    }
    catch (const CFileException& e)
    {
        EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
    }
}
}
