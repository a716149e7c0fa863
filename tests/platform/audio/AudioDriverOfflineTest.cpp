// The offline driver's file when writing fails: a file that cannot be opened
// and a file-size limit reached before, at and inside the blocks. The driver
// says which file and why, stops, is never "finished", and leaves a header
// that claims no more frames than the file holds. And what it does to each
// kind of target (new, existing, devices, pipes, links, folders, read-only
// and full file systems): nothing that was there is lost or changes kind.
#include "platform/audio/AudioDriverOffline.h"
#include "tests/platform/audio/RecordingCallbacks.h"
#include "tests/platform/file/FileTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

uint32_t U32At(const Bytes& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, &bytes[offset], 4);
    return value;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr int kChannels = 2;
constexpr int kFrameBytes = 4 * kChannels;
constexpr int kBlock = 512;

OfflineDriverSetup SetupFor(const std::string& path)
{
    OfflineDriverSetup setup;
    setup.filePath = path;
    setup.seconds = 1.0;
    setup.sampleRate = 48000.0;
    setup.outputs = kChannels;
    setup.blockSize = kBlock;
    return setup;
}

// A driver of two outputs with its buffers made, ready to start.
std::unique_ptr<CAudioDriverOffline> MakeDriver(const OfflineDriverSetup& setup, CRecordingCallbacks* pCallbacks)
{
    auto pDriver = std::make_unique<CAudioDriverOffline>(setup);
    EXPECT_TRUE(pDriver->Init());
    AudioBufferInfo infos[kChannels] = {{false, 0, {}}, {false, 1, {}}};
    EXPECT_EQ(audioOk, pDriver->CreateBuffers(infos, kChannels, kBlock, pCallbacks));
    return pDriver;
}

// Waits (a generous bound: a render of a second takes milliseconds) until
// the render finished or stopped by itself.
void WaitForEnd(const CAudioDriverOffline& driver, CRecordingCallbacks& callbacks)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!driver.IsFinished() && callbacks.Stops().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A FIFO at path with a reader that has not read yet (the reader's file, or
// -1 where the system refused).
int MakeFifoWithReader(const std::string& path)
{
    if (::mkfifo(path.c_str(), 0644) != 0)
        return -1;
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

TEST(AudioDriverOffline, AFileThatCannotBeOpenedIsNamedWithTheReason)
{
    CTempFolder folder;
    const std::string path = folder / "no-such-folder/out.wav";
    CRecordingCallbacks callbacks;
    auto pDriver = MakeDriver(SetupFor(path), &callbacks);
    EXPECT_EQ(audioNotPresent, pDriver->Start());
    EXPECT_EQ("the offline audio file " + path + " could not be opened (No such file or directory)",
              pDriver->GetFailureReason());
    EXPECT_FALSE(pDriver->IsRunning());
    EXPECT_TRUE(callbacks.Stops().empty()) << "a start that failed is no stop";
}

TEST(AudioDriverOffline, AStreamWhoseReaderLeavesStopsTheRenderWithTheReason)
{
    CTempFolder folder;
    const std::string path = folder / "pipe";
    const int reader = MakeFifoWithReader(path);
    ASSERT_GE(reader, 0);
    // An hour at 192 kHz: more bytes than a header's 32-bit lengths hold.
    OfflineDriverSetup setup = SetupFor(path);
    setup.seconds = 3600.0;
    setup.sampleRate = 192000.0;
    setup.hold = true;
    CRecordingCallbacks callbacks;
    auto pDriver = MakeDriver(setup, &callbacks);
    ASSERT_EQ(audioOk, pDriver->Start());

    // The header is in the pipe at the start; then the reader goes.
    Bytes header(44);
    EXPECT_EQ(44, ::read(reader, header.data(), header.size()));
    ::close(reader);
    pDriver->Release();
    WaitForEnd(*pDriver, callbacks);
    EXPECT_EQ(audioOk, pDriver->Stop());

    const uint32_t largest = (UINT32_MAX - 36) / kFrameBytes * kFrameBytes;
    EXPECT_EQ(largest, U32At(header, 40));
    EXPECT_EQ(largest + 36, U32At(header, 4));
    EXPECT_EQ(std::vector<std::string> {"the offline audio file " + path + " could not be written (Broken pipe)"},
              callbacks.Stops());
    EXPECT_FALSE(pDriver->IsFinished());
}

TEST(AudioDriverOffline, AStopEndsAStreamWhoseReaderStoppedReading)
{
    CTempFolder folder;
    const std::string path = folder / "pipe";
    const int reader = MakeFifoWithReader(path);
    ASSERT_GE(reader, 0);
    // Far more than a pipe holds: the render fills the pipe and waits.
    OfflineDriverSetup setup = SetupFor(path);
    setup.seconds = 60.0;
    CRecordingCallbacks callbacks;
    auto pDriver = MakeDriver(setup, &callbacks);
    ASSERT_EQ(audioOk, pDriver->Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(callbacks.Stops().empty());
    ASSERT_FALSE(pDriver->IsFinished()) << "the pipe took a minute of sound";

    // The reader holds the pipe open and reads nothing: the stop must not
    // wait for it (the bound only proves the wait ended).
    std::atomic<bool> stopped {false};
    std::thread stopper([&] {
        pDriver->Stop();
        stopped = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stopped && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool ended = stopped;
    ::close(reader);                // frees a stop that still waits, so the test ends
    stopper.join();
    EXPECT_TRUE(ended) << "Stop waited for a reader that reads nothing";
    EXPECT_TRUE(callbacks.Stops().empty()) << "a stop is not a failure";
}

struct CLimitCase
{
    const char* name;
    rlim_t limit;                   // bytes the file may reach
    bool starts;                    // the header of no frames fits
};

void PrintTo(const CLimitCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.limit);
}

class AudioDriverOfflineLimitTest : public ::testing::TestWithParam<CLimitCase>
{
};

TEST_P(AudioDriverOfflineLimitTest, AFullFileStopsTheRenderAndKeepsAnHonestHeader)
{
    const CLimitCase& c = GetParam();
    CTempFolder folder;
    const std::string path = folder / "out.wav";
    CRecordingCallbacks callbacks;
    auto pDriver = MakeDriver(SetupFor(path), &callbacks);
    {
        CFileSizeLimit limit(c.limit);
        const int started = pDriver->Start();
        if (!c.starts)
        {
            EXPECT_EQ(audioNotPresent, started);
            EXPECT_EQ("the offline audio file " + path + " could not be written (File too large)",
                      pDriver->GetFailureReason());
            EXPECT_FALSE(std::filesystem::exists(path)) << "a file without a whole header is removed";
            return;
        }
        ASSERT_EQ(audioOk, started);
        WaitForEnd(*pDriver, callbacks);
        EXPECT_EQ(audioOk, pDriver->Stop());
    }
    const std::vector<std::string> stops = callbacks.Stops();
    ASSERT_EQ(1u, stops.size());
    EXPECT_EQ("the offline audio file " + path + " could not be written (File too large)", stops[0]);
    EXPECT_EQ(stops[0], pDriver->GetFailureReason());
    EXPECT_FALSE(pDriver->IsFinished());

    // Whole frames only, as many as the header says and the driver counted.
    const Bytes file = ReadAll(path);
    const int64_t frames = (int64_t(c.limit) - 44) / kFrameBytes;
    ASSERT_EQ(size_t(44 + frames * kFrameBytes), file.size());
    EXPECT_EQ(0, std::memcmp(file.data(), "RIFF", 4));
    EXPECT_EQ(file.size() - 8, U32At(file, 4));
    EXPECT_EQ(0, std::memcmp(&file[36], "data", 4));
    EXPECT_EQ(file.size() - 44, U32At(file, 40));
    EXPECT_EQ(frames, pDriver->GetFramesWritten());
    EXPECT_LT(frames, 48000);
}

INSTANTIATE_TEST_SUITE_P(Limits, AudioDriverOfflineLimitTest, ::testing::Values(
    CLimitCase{"HeaderDoesNotFit", 20, false},
    CLimitCase{"InsideTheFirstBlock", 44 + 1000, true},
    CLimitCase{"AtABlockBoundary", 44 + 3 * kBlock * kFrameBytes, true},
    CLimitCase{"InsideAFrame", 44 + 10 * kBlock * kFrameBytes + 6, true}),
    RowName());

// ---- What each kind of target keeps

constexpr int64_t kPlannedBytes = 48000 * kFrameBytes;     // SetupFor's second
const Bytes kOldBytes = {'o', 'l', 'd', ' ', 'w', 'a', 'v', 'e'};

// A whole render of SetupFor's second, with a header that says so.
void ExpectWholeWave(const Bytes& file)
{
    ASSERT_EQ(size_t(44 + kPlannedBytes), file.size());
    EXPECT_EQ(0, std::memcmp(file.data(), "RIFF", 4));
    EXPECT_EQ(file.size() - 8, U32At(file, 4));
    EXPECT_EQ(uint32_t(kPlannedBytes), U32At(file, 40));
}

// A tmpfs mounted at a new folder while it lives; Mounted() is false where
// this process may not mount.
class CTmpfs
{
public:
    CTmpfs(const std::string& path, const char* pOptions) : m_path(path)
    {
        m_mounted = ::mkdir(path.c_str(), 0755) == 0 && ::mount("tmpfs", path.c_str(), "tmpfs", 0, pOptions) == 0;
    }
    ~CTmpfs()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    CTmpfs(const CTmpfs&) = delete;
    CTmpfs& operator=(const CTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    // What it holds stays; nothing can be added or changed.
    bool MakeReadOnly() { return ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::string m_path;
    bool m_mounted = false;
};

// What a case made for the driver to write to, and what it expects.
struct CTarget
{
    explicit CTarget(std::string targetPath, std::string failureText = "", bool failsFirst = true, bool wave = false)
        : path(std::move(targetPath)), failure(std::move(failureText)), failsAtStart(failsFirst), holdsWave(wave)
    {
    }

    std::string path;                       // the driver's file
    std::string failure;                    // empty: the render succeeds; else "<what> (<reason>)"
    bool failsAtStart;                      // a failure refuses the start rather than stopping the render
    bool holdsWave;                         // after, path reads the whole render
    std::string skip;                       // not empty: this machine cannot make the target
    std::shared_ptr<void> pDuring;          // kept through the render (a file-size limit)
    std::function<void()> after;            // the case's own checks
};

class AudioDriverOfflineTargetTest;

struct CTargetCase
{
    const char* name;
    std::function<CTarget(AudioDriverOfflineTargetTest&)> make;
};

void PrintTo(const CTargetCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

// The file system entries a render may touch: kind and permissions, and the
// bytes of regular files.
struct CEntry
{
    mode_t mode;
    Bytes bytes;
};

class AudioDriverOfflineTargetTest : public ::testing::TestWithParam<CTargetCase>
{
public:
    ~AudioDriverOfflineTargetTest() override
    {
        if (m_reader.joinable())
            m_reader.join();
        // Mounted inside the folder: gone before it is removed.
        m_mounts.clear();
        for (const std::string& folder : m_lockedFolders)
            ::chmod(folder.c_str(), 0755);
    }

    std::string In(const std::string& name) const { return m_folder / name; }
    void Put(const std::string& path, mode_t mode = 0644)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kOldBytes.data()), kOldBytes.size());
        ::chmod(path.c_str(), mode);
    }
    // A folder mounted as a tmpfs of options; false where mounting is refused.
    CTmpfs* Mount(const std::string& name, const char* pOptions)
    {
        m_mounts.push_back(std::make_unique<CTmpfs>(In(name), pOptions));
        return m_mounts.back()->Mounted() ? m_mounts.back().get() : nullptr;
    }
    // A folder nobody may write to (holding out.wav with kOldBytes when
    // withFile); the system's reason a new file there fails, or empty where
    // this process writes anywhere (root that may not mount).
    std::string ReadOnlyFolder(const std::string& name, bool withFile)
    {
        if (CTmpfs* pMount = Mount(name, "size=64k"))
        {
            if (withFile)
                Put(In(name + "/out.wav"));
            return pMount->MakeReadOnly() ? ::strerror(EROFS) : std::string();
        }
        if (::geteuid() == 0)
            return std::string();
        ::mkdir(In(name).c_str(), 0755);
        if (withFile)
            Put(In(name + "/out.wav"));
        ::chmod(In(name).c_str(), 0555);
        m_lockedFolders.push_back(In(name));
        return ::strerror(EACCES);
    }
    // A reader that takes everything the FIFO at path brings, up to want
    // bytes, into StreamRead() (opened before the driver opens it).
    void ReadFifo(const std::string& path, size_t want)
    {
        const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(file, 0);
        m_reader = std::thread([this, file, want] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            uint8_t buffer[65536];
            while (m_streamRead.size() < want && std::chrono::steady_clock::now() < deadline)
            {
                const ssize_t done = ::read(file, buffer, sizeof buffer);
                if (done > 0)
                    m_streamRead.insert(m_streamRead.end(), buffer, buffer + done);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::close(file);
        });
    }
    const Bytes& StreamRead()
    {
        if (m_reader.joinable())
            m_reader.join();
        return m_streamRead;
    }

    // Everything in the folder and the target itself, links not followed.
    std::map<std::string, CEntry> Snapshot(const std::string& target) const
    {
        std::map<std::string, CEntry> entries;
        std::vector<std::string> paths {target};
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.Path()))
            paths.push_back(entry.path().string());
        for (const std::string& path : paths)
        {
            struct stat info;
            if (::lstat(path.c_str(), &info) == 0)
                entries[path] = {info.st_mode, S_ISREG(info.st_mode) ? ReadAll(path) : Bytes()};
        }
        return entries;
    }

private:
    CTempFolder m_folder;
    std::vector<std::unique_ptr<CTmpfs>> m_mounts;
    std::vector<std::string> m_lockedFolders;
    std::thread m_reader;
    Bytes m_streamRead;
};

TEST_P(AudioDriverOfflineTargetTest, WhatWasThereStaysAndAFailureSaysWhy)
{
    CTarget target = GetParam().make(*this);
    if (!target.skip.empty())
        GTEST_SKIP() << target.skip;
    const std::map<std::string, CEntry> before = Snapshot(target.path);
    std::error_code noFile;
    const std::string replaced = std::filesystem::canonical(target.path, noFile).string();

    CRecordingCallbacks callbacks;
    auto pDriver = MakeDriver(SetupFor(target.path), &callbacks);
    const int started = pDriver->Start();
    if (started == audioOk)
    {
        WaitForEnd(*pDriver, callbacks);
        EXPECT_EQ(audioOk, pDriver->Stop());
    }
    target.pDuring.reset();

    const bool renders = target.failure.empty();
    EXPECT_EQ(renders || !target.failsAtStart ? audioOk : audioNotPresent, started);
    EXPECT_EQ(renders, pDriver->IsFinished());
    const std::string message = renders ? "" : "the offline audio file " + target.path + " could not be " + target.failure;
    EXPECT_EQ(message, pDriver->GetFailureReason());
    EXPECT_EQ(renders || target.failsAtStart ? std::vector<std::string>() : std::vector<std::string> {message},
              callbacks.Stops());

    // Every entry keeps its kind and permissions; a file keeps its bytes
    // unless it is the one a render that succeeded replaced.
    const std::map<std::string, CEntry> after = Snapshot(target.path);
    for (const auto& [path, entry] : before)
    {
        const auto found = after.find(path);
        ASSERT_NE(after.end(), found) << path << " is gone";
        EXPECT_EQ(entry.mode, found->second.mode) << path;
        if (!(renders && path == replaced))
        {
            EXPECT_EQ(entry.bytes, found->second.bytes) << path;
        }
    }
    for (const auto& [path, entry] : after)
    {
        EXPECT_EQ(std::string::npos, path.find(".render-")) << "left behind: " << path;
    }
    if (target.holdsWave)
        ExpectWholeWave(ReadAll(target.path));
    if (target.after)
        target.after();
}

CTarget OnReadOnlyFolder(AudioDriverOfflineTargetTest& t, bool withFile)
{
    CTarget target {t.In("locked/out.wav")};
    const std::string reason = t.ReadOnlyFolder("locked", withFile);
    target.skip = reason.empty() ? "no read-only folder for root without mounting" : "";
    target.failure = "opened (" + reason + ")";
    return target;
}

CTarget OnFullDisk(AudioDriverOfflineTargetTest& t, bool withFile)
{
    CTarget target {t.In("small/out.wav"), "written (No space left on device)", false};
    if (!t.Mount("small", "size=64k"))
        target.skip = "a small file system cannot be mounted here";
    else if (withFile)
        t.Put(target.path);
    return target;
}

const CTargetCase kTargetCases[] = {
    {"NewFile", [](AudioDriverOfflineTargetTest& t) { return CTarget {t.In("out.wav"), "", true, true}; }},
    {"ExistingFile",
     [](AudioDriverOfflineTargetTest& t)
     {
         t.Put(t.In("out.wav"), 0640);
         return CTarget {t.In("out.wav"), "", true, true};
     }},
    {"ExistingFileWhenTheRenderFails",
     [](AudioDriverOfflineTargetTest& t)
     {
         t.Put(t.In("out.wav"));
         CTarget target {t.In("out.wav"), "written (File too large)", false};
         target.pDuring = std::make_shared<CFileSizeLimit>(44 + 1000);
         return target;
     }},
    {"DevNull", [](AudioDriverOfflineTargetTest&) { return CTarget {"/dev/null"}; }},
    {"DevFull",
     [](AudioDriverOfflineTargetTest&) { return CTarget {"/dev/full", "written (No space left on device)"}; }},
    {"FifoWithAReader",
     [](AudioDriverOfflineTargetTest& t)
     {
         CTarget target {t.In("pipe")};
         ::mkfifo(target.path.c_str(), 0644);
         t.ReadFifo(target.path, size_t(44 + kPlannedBytes));
         // Streamed: the header was written first, with the planned length.
         target.after = [&t] { ExpectWholeWave(t.StreamRead()); };
         return target;
     }},
    {"FifoWithoutAReader",
     [](AudioDriverOfflineTargetTest& t)
     {
         ::mkfifo(t.In("pipe").c_str(), 0644);
         return CTarget {t.In("pipe"), "opened (a pipe that no program reads)"};
     }},
    {"SymbolicLink",
     [](AudioDriverOfflineTargetTest& t)
     {
         t.Put(t.In("named.wav"), 0600);
         ::symlink("named.wav", t.In("link.wav").c_str());
         CTarget target {t.In("link.wav"), "", true, true};
         target.after = [&t] { EXPECT_EQ("named.wav", std::filesystem::read_symlink(t.In("link.wav")).string()); };
         return target;
     }},
    {"Folder",
     [](AudioDriverOfflineTargetTest& t)
     {
         ::mkdir(t.In("out.wav").c_str(), 0755);
         return CTarget {t.In("out.wav"), "opened (Is a directory)"};
     }},
    {"ReadOnlyFolder", [](AudioDriverOfflineTargetTest& t) { return OnReadOnlyFolder(t, false); }},
    {"ExistingFileInAReadOnlyFolder", [](AudioDriverOfflineTargetTest& t) { return OnReadOnlyFolder(t, true); }},
    {"FullDisk",
     [](AudioDriverOfflineTargetTest& t)
     {
         // A new file keeps the whole frames it took (the limit cases above).
         return OnFullDisk(t, false);
     }},
    {"ExistingFileOnAFullDisk", [](AudioDriverOfflineTargetTest& t) { return OnFullDisk(t, true); }},
};

INSTANTIATE_TEST_SUITE_P(Targets, AudioDriverOfflineTargetTest, ::testing::ValuesIn(kTargetCases), RowName());

// What another program puts at the target's name while a render of an
// existing file runs: it stays as it was put there (kind, bytes, link), and
// the render says why its file is not in place.
struct CSwapCase
{
    const char* name;
    // Puts the new entry at path (the old file already moved away).
    std::function<void(const CTempFolder&, const std::string& path)> put;
};

void PrintTo(const CSwapCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

const Bytes kOtherBytes = {'o', 't', 'h', 'e', 'r'};

const CSwapCase kSwapCases[] = {
    {"Pipe", [](const CTempFolder&, const std::string& path) { ::mkfifo(path.c_str(), 0644); }},
    {"SymbolicLink",
     [](const CTempFolder& folder, const std::string& path)
     {
         std::ofstream(folder / "other.wav", std::ios::binary)
             .write(reinterpret_cast<const char*>(kOtherBytes.data()), std::streamsize(kOtherBytes.size()));
         ::symlink("other.wav", path.c_str());
     }},
    {"AnotherFile",
     [](const CTempFolder&, const std::string& path)
     {
         std::ofstream(path, std::ios::binary)
             .write(reinterpret_cast<const char*>(kOtherBytes.data()), std::streamsize(kOtherBytes.size()));
     }},
    {"Folder", [](const CTempFolder&, const std::string& path) { ::mkdir(path.c_str(), 0755); }},
};

class AudioDriverOfflineSwapTest : public ::testing::TestWithParam<CSwapCase>
{
};

TEST_P(AudioDriverOfflineSwapTest, WhatTookTheNameDuringTheRenderStays)
{
    CTempFolder folder;
    const std::string path = folder / "out.wav";
    std::ofstream(path, std::ios::binary).write("old", 3);
    OfflineDriverSetup setup = SetupFor(path);
    setup.hold = true;
    CRecordingCallbacks callbacks;
    auto pDriver = MakeDriver(setup, &callbacks);
    ASSERT_EQ(audioOk, pDriver->Start());

    ASSERT_EQ(0, ::rename(path.c_str(), (folder / "moved.wav").c_str()));
    GetParam().put(folder, path);
    struct stat before;
    ASSERT_EQ(0, ::lstat(path.c_str(), &before));
    pDriver->Release();
    WaitForEnd(*pDriver, callbacks);
    EXPECT_EQ(audioOk, pDriver->Stop());

    struct stat after;
    ASSERT_EQ(0, ::lstat(path.c_str(), &after)) << "the entry put there is gone";
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mode, after.st_mode);
    if (S_ISREG(after.st_mode) || S_ISLNK(after.st_mode))
    {
        EXPECT_EQ(kOtherBytes, ReadAll(path));
    }
    EXPECT_EQ(Bytes({'o', 'l', 'd'}), ReadAll(folder / "moved.wav"));
    EXPECT_FALSE(pDriver->IsFinished());
    EXPECT_EQ(std::vector<std::string> {"the offline audio file " + path +
                                        " could not be written (it was replaced while the render ran and is left "
                                        "as it is)"},
              callbacks.Stops());
    // Nothing of the render is left beside it.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++entries;
    EXPECT_EQ(S_ISLNK(after.st_mode) ? 3u : 2u, entries);
}

INSTANTIATE_TEST_SUITE_P(Swaps, AudioDriverOfflineSwapTest, ::testing::ValuesIn(kSwapCases), RowName());

} // namespace
