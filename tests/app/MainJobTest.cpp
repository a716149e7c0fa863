// The main job end to end, as processes: build_example writes a copy of the
// run-time carrying the example schematic for the offline driver; that
// program, run headless, loads it, plays it into the wave file its settings
// name, says where the file is and ends; the file's spectrum peaks at
// 440 Hz. A copy whose payload or document is damaged, and the run-time
// without a payload, end with one message and a status that says nothing
// played; a quit signal during the load ends the run quietly, and a second
// one (or the quit's time limit) ends a shutdown that is held up. An offline
// file that cannot be opened or written (a file-size limit, a full tiny
// disk) and a JACK server killed under the playing program end the run with
// the reason and status 1. The executables are found beside this test's
// build folder (SCHEMATIC_BUILD_EXAMPLE and SCHEMATIC_RUNTIME override).
#include "app/PayloadExtractor.h"
#include "app/SchematicArchive.h"
#include "app/SelfExtractor.h"
#include "platform/file/Archive.h"
#include "platform/file/File.h"

#include "support/AppTestSupport.h"
#include "support/BuiltPrograms.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/JackCapture.h"
#include "tests/support/WaveAnalysis.h"
#include "support/CaseNames.h"

#include "tests/support/ChildLeakOptions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr double kSampleRate = 44100.0;

// A program started directly, its standard output read through a pipe as
// it comes (standard error goes to a file), so that a test can act at a
// line the program prints. Killed if it is still running at the end.
class CRunningProgram
{
public:
    // hook: the run-time's test hook that gives the test its moment; empty
    // for a run that plays as it would for a user.
    CRunningProgram(const std::string& program, const std::string& folder, const std::vector<std::string>& settings,
                    const std::string& errorFile, const std::string& hook = "SCHEMATIC_TEST_HOLD_LOAD=1")
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        std::vector<std::string> variables = settings;
        if (!hook.empty())
            variables.push_back(hook);
        // Without a display, as a console program: the run ends with its
        // sound instead of keeping a window open.
        variables = ChildEnvironment(variables, { "DISPLAY", "WAYLAND_DISPLAY" });
        std::vector<char*> envp;
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[] = { const_cast<char*>(program.c_str()), nullptr };
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        m_out = pipeEnds[0];
    }

    ~CRunningProgram()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    // Reads standard output until it holds line (a whole line) or ends;
    // false when a minute passes first.
    bool WaitForLine(const std::string& line)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (("\n" + m_output).find("\n" + line + "\n") == std::string::npos)
        {
            if (!ReadSome(deadline))
                return false;
        }
        return true;
    }

    void Signal(int number) { ::kill(m_pid, number); }

    // Reads the rest of standard output and waits for the end: the exit
    // status, or -1 when the program was ended by a signal or ran a minute.
    int Finish()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (ReadSome(deadline))
        {
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& GetOutput() const { return m_output; }
    bool IsRunning() const { return m_pid > 0; }

private:
    // False at the end of the output or at the deadline.
    bool ReadSome(std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry { m_out, POLLIN, 0 };
        if (left.count() <= 0 || ::poll(&entry, 1, int(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(m_out, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        m_output.append(buffer, size_t(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
};

class CMainJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const CBuiltPrograms programs = FindBuiltPrograms();
        m_buildExample = programs.buildExample;
        m_runtime = programs.runtime;
        if (!programs.found)
        {
            if (programs.required)
                FAIL() << "missing " << m_buildExample << " or " << m_runtime;
            GTEST_SKIP() << "build_example and runtime are not built in this folder";
        }
        ASSERT_FALSE(m_folder.Path().empty());
        // Everything the processes keep goes to the temporary folder; the
        // offline driver renders one second.
        std::filesystem::create_directories(m_folder / "home");
        WriteText(m_folder / "settings.ini",
                  "[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"
                  "\"File\" = sz:\"" + WavePath() + "\"\n"
                  "\"Seconds\" = dword:0x00000001\n");
    }

    std::string WavePath() const { return m_folder / "sine.wav"; }
    std::string ProgramPath() const { return m_folder / "sine440"; }

    // The command in the temporary folder with its own settings and home,
    // without a display (a console run ends with its sound), standard
    // error kept in "stderr.txt", ended after a minute at most.
    std::string Command(const std::string& arguments) const
    {
        std::string command = "cd " + ShellQuoted(m_folder.Path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY";
        for (const std::string& entry : Environment())
            command += " " + ShellQuoted(entry);
        return command + " timeout 60 " + arguments + " 2>" + ShellQuoted(m_folder / "stderr.txt");
    }

    CProcessResult Run(const std::string& arguments) const { return RunCommand(Command(arguments)); }

    // The offline driver's settings: one second into path.
    void SetOfflineFile(const std::string& path)
    {
        WriteText(m_folder / "settings.ini",
                  "[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"
                  "\"File\" = sz:\"" + path + "\"\n"
                  "\"Seconds\" = dword:0x00000001\n");
    }

    // The per-process environment of Run, for a program started directly.
    std::vector<std::string> Environment() const
    {
        const std::string home = m_folder / "home";
        return { "SCHEMATIC_SETTINGS_FILE=" + m_folder / "settings.ini", "HOME=" + home,
                 "XDG_DATA_HOME=" + home + "/data", "XDG_DOCUMENTS_DIR=" + home + "/documents",
                 ChildLeakOptions(m_folder / "lsan-suppressions.txt") };
    }

    // Frames of sound in the offline driver's file; 0 when there is none.
    // (The driver makes the file, header only, when it opens: a run that
    // ends before its sound begins leaves that empty file.)
    size_t WrittenFrames() const
    {
        CFloatWave wave;
        return ReadFloatWave(WavePath(), &wave) ? wave.GetFrameCount() : 0;
    }

    std::string StandardError() const
    {
        const Bytes bytes = ReadBytes(m_folder / "stderr.txt");
        return std::string(bytes.begin(), bytes.end());
    }

    void BuildProgram()
    {
        const CProcessResult built = Run(ShellQuoted(m_buildExample) + " --runtime " + ShellQuoted(m_runtime) +
                                         " --driver Offline --out " + ShellQuoted(ProgramPath()));
        ASSERT_EQ(0, built.exitCode) << built.output << StandardError();
    }

    static void WriteText(const std::string& path, const std::string& text)
    {
        WriteBytes(path, Bytes(text.begin(), text.end()));
    }

    CAppTempFolder m_folder;
    std::string m_buildExample;
    std::string m_runtime;
};

TEST_F(CMainJobTest, ExportedExampleRendersA440HzSineIntoTheOfflineFile)
{
    BuildProgram();
    const CProcessResult played = Run(ShellQuoted(ProgramPath()));
    ASSERT_EQ(0, played.exitCode) << played.output << StandardError();
    EXPECT_NE(std::string::npos, played.output.find("Playing \"Sine 440\" on the audio driver \"Offline\""))
        << played.output;
    EXPECT_NE(std::string::npos, played.output.find("Offline audio written to " + WavePath())) << played.output;

    CFloatWave wave;
    ASSERT_TRUE(ReadFloatWave(WavePath(), &wave));
    ASSERT_EQ(2, wave.channels);
    EXPECT_EQ(int(kSampleRate), wave.sampleRate);
    const std::vector<float>& left = wave.samples[0];
    ASSERT_EQ(size_t(kSampleRate), left.size()) << "one second, as the settings say";
    EXPECT_EQ(left, wave.samples[1]) << "both outputs carry the sine";
    float peak = 0;
    for (float x : left)
        peak = std::max(peak, std::fabs(x));
    EXPECT_NEAR(1.0f, peak, 0.01f);

    // The loudest of 10 Hz steps from 100 Hz to 2 kHz.
    EXPECT_EQ(440.0, LoudestTone(left, kSampleRate, 100, 2000, 10).frequency);
    const double fundamental = ToneMagnitude(left, 440, kSampleRate);
    const double harmonic = ToneMagnitude(left, 880, kSampleRate);
    EXPECT_GT(fundamental * fundamental, 1000 * harmonic * harmonic) << "a pure tone, no harmonic to speak of";
}

// The export runs the packer it finds on the PATH on the program's copy of
// the run-time before the schematic is appended. A stand-in that rewrites
// the program for real (every symbol stripped: another file that still
// runs) gives a program that starts, plays and renders the very samples of
// the one written when the packer fails (kept unpacked, with the reason).
TEST_F(CMainJobTest, APackedProgramStartsAndRendersAsTheUnpackedOneDoes)
{
    const char* pPath = std::getenv("PATH");
    auto packerFolder = [&](const std::string& name, const std::string& body)
    {
        const std::string folder = m_folder / name;
        std::filesystem::create_directories(folder);
        const std::string text = "#!/bin/sh\n" + body + "\n";
        WriteBytes(folder + "/upx", Bytes(text.begin(), text.end()));
        std::filesystem::permissions(folder + "/upx", std::filesystem::perms::owner_all);
        return "env " + ShellQuoted("PATH=" + folder + ":" + (pPath ? pPath : "/usr/bin:/bin")) + " ";
    };
    auto build = [&](const std::string& withPath, const std::string& out)
    {
        const CProcessResult built = Run(withPath + ShellQuoted(m_buildExample) + " --runtime " + ShellQuoted(m_runtime) +
                                         " --driver Offline --out " + ShellQuoted(m_folder / out));
        EXPECT_EQ(0, built.exitCode) << built.output << StandardError();
        return StandardError();
    };
    auto render = [&](const std::string& program, CFloatWave* pWave)
    {
        std::filesystem::remove(WavePath());
        const CProcessResult played = Run(ShellQuoted(m_folder / program));
        ASSERT_EQ(0, played.exitCode) << played.output << StandardError();
        EXPECT_NE(std::string::npos, played.output.find("Playing \"Sine 440\"")) << played.output;
        ASSERT_TRUE(ReadFloatWave(WavePath(), pWave));
    };

    const std::string failing = build(packerFolder("failing", "echo 'upx: cannot pack' >&2; exit 1"), "unpacked");
    EXPECT_NE(std::string::npos, failing.find("is written unpacked: the packer failed (status 1): upx: cannot pack"))
        << failing;
    const std::string packing = build(packerFolder("stripping", "for file; do :; done\nexec objcopy --strip-all \"$file\""),
                                      "packed");
    EXPECT_EQ(std::string::npos, packing.find("unpacked")) << packing;
    const uintmax_t unpackedSize = std::filesystem::file_size(m_folder / "unpacked");
    const uintmax_t packedSize = std::filesystem::file_size(m_folder / "packed");
    EXPECT_LT(packedSize, unpackedSize) << "the packer's program is the start of the exported one";

    CFloatWave unpacked;
    CFloatWave packed;
    ASSERT_NO_FATAL_FAILURE(render("unpacked", &unpacked));
    ASSERT_NO_FATAL_FAILURE(render("packed", &packed));
    ASSERT_EQ(size_t(kSampleRate), packed.GetFrameCount());
    EXPECT_EQ(unpacked.channels, packed.channels);
    EXPECT_TRUE(unpacked.samples == packed.samples) << "the same second of sound";
    EXPECT_EQ(440.0, LoudestTone(packed.samples[0], kSampleRate, 100, 2000, 10).frequency);
}

// Damage inside the document entry (the trailer stays whole): the payload
// reads, the document does not.
struct CDamageCase
{
    const char* name;
    void (*damage)(Bytes& program, size_t entryOffset, size_t entrySize);
};

void PrintTo(const CDamageCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

const CDamageCase kDamageCases[] = {
    { "noise over the document", [](Bytes& p, size_t offset, size_t size) {
          const Bytes noise = NoiseBytes(size, 7);
          std::copy(noise.begin(), noise.end(), p.begin() + std::ptrdiff_t(offset));
      } },
    { "document cut to half its length", [](Bytes& p, size_t, size_t size) {
          // The directory's size field of the one entry, before its name
          // ("mod.kvd"), the name's length, the count and the magic.
          const size_t sizeField = p.size() - 4 - 4 - 4 - 7 - 4;
          const uint32_t half = uint32_t(size / 2);
          std::memcpy(&p[sizeField], &half, sizeof half);
      } },
};

class CMainJobDamageTest : public CMainJobTest, public ::testing::WithParamInterface<CDamageCase>
{
};

TEST_P(CMainJobDamageTest, DamagedDocumentEndsWithAMessageAndPlaysNothing)
{
    BuildProgram();
    Bytes program = ReadBytes(ProgramPath());
    ASSERT_GT(program.size(), 8u + 4 + 4 + 7 + 4);
    // The one directory record: offset, size, "mod.kvd", 7; then count 1 and "KVQB".
    const size_t record = program.size() - 8 - (4 + 4 + 7 + 4);
    uint32_t offset = 0, size = 0;
    std::memcpy(&offset, &program[record], 4);
    std::memcpy(&size, &program[record + 4], 4);
    ASSERT_LE(size_t(offset) + size, record);
    GetParam().damage(program, offset, size);
    WriteBytes(ProgramPath(), program);

    const CProcessResult played = Run(ShellQuoted(ProgramPath()));
    EXPECT_EQ(1, played.exitCode) << "ended by itself, saying nothing played: " << played.output << StandardError();
    EXPECT_EQ(std::string::npos, played.output.find("Playing")) << played.output;
    EXPECT_FALSE(StandardError().empty()) << "the damage is reported";
    EXPECT_FALSE(std::filesystem::exists(WavePath()));
}

INSTANTIATE_TEST_SUITE_P(Damage, CMainJobDamageTest, ::testing::ValuesIn(kDamageCases), RowName());

// ---- One message and a status that tells, whenever nothing plays

size_t LineCount(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

class CMainJobNothingPlaysTest : public CMainJobTest
{
protected:
    // The run of the program: ended by itself with status 1, nothing on
    // standard output, one line on standard error that holds message, and
    // no sound written.
    void ExpectOneMessageAndNothingPlayed(const std::string& message)
    {
        const CProcessResult played = Run(ShellQuoted(ProgramPath()));
        const std::string errors = StandardError();
        EXPECT_EQ(1, played.exitCode) << played.output << errors;
        EXPECT_EQ("", played.output);
        EXPECT_EQ(1u, LineCount(errors)) << errors;
        EXPECT_NE(std::string::npos, errors.find(message)) << errors;
        EXPECT_EQ(0u, WrittenFrames());
    }

    // The document stream of the example program, unpacked, as the
    // exporter stored it.
    Bytes ExampleDocumentStream()
    {
        BuildProgram();
        PayloadExtractor reader;
        if (reader.ReadPayload(SystemPathFromPosix(ProgramPath())) != kPayloadSuccess || reader.GetCount() != 1)
            return Bytes();
        const PayloadEntry& entry = reader.GetEntry(0);
        const Bytes program = ReadBytes(ProgramPath());
        Bytes stored(program.begin() + std::ptrdiff_t(entry.m_offset),
                     program.begin() + std::ptrdiff_t(entry.m_offset + entry.m_size));
        UnscramblePayloadBytes(stored.data(), stored.size(), 0);
        CMemFile file(stored.data(), stored.size());
        Bytes stream;
        ReadSchematicFile(&file, [&stream](CArchive& ar)
        {
            uint8_t buffer[4096];
            for (size_t got; (got = ar.Read(buffer, sizeof buffer)) > 0;)
                stream.insert(stream.end(), buffer, buffer + got);
        });
        return stream;
    }

    // A new program: the run-time with stream as its document, written by
    // the exporter's writer (plain, not zipped).
    void WriteProgram(const Bytes& stream)
    {
        CMemFile plain(1024);
        plain.Write(stream.data(), stream.size());
        plain.SeekToBegin();
        CSelfExtractor writer;
        ASSERT_TRUE(writer.AddMemFile(&plain, "mod.kvd"));
        ASSERT_EQ(kPayloadSuccess, writer.Create(SystemPathFromPosix(m_runtime), SystemPathFromPosix(ProgramPath())));
    }
};

TEST_F(CMainJobNothingPlaysTest, RunTimeWithoutPayloadSaysSoInOneSentence)
{
    std::filesystem::copy_file(m_runtime, ProgramPath());
    ExpectOneMessageAndNothingPlayed("This run-time carries no schematic yet: there is nothing to load or play.");
}

// The trailer that the exporter wrote, damaged: the last four bytes are the
// magic, the four before them the entry count, then the one directory
// record ends with its name length, name ("mod.kvd"), size and offset.
struct CTrailerDamage
{
    const char* name;
    void (*damage)(Bytes& program);
    const char* message;
};

void PrintTo(const CTrailerDamage& c, std::ostream* os)
{
    PrintFields(os, c.name, c.message);
}

void PutAt(Bytes& program, size_t fromEnd, uint32_t value)
{
    std::memcpy(&program[program.size() - fromEnd], &value, sizeof value);
}

const CTrailerDamage kTrailerDamages[] = {
    { "magic", [](Bytes& p) { p.back() = 'X'; }, "carries no schematic" },
    // Erased rather than resized: GCC 12's sanitizer build reads a resize to
    // size - 2 as a possible huge fill.
    { "magic cut off", [](Bytes& p) { p.erase(p.end() - 2, p.end()); }, "carries no schematic" },
    { "count 0", [](Bytes& p) { PutAt(p, 8, 0); }, "Nothing to do" },
    { "count 300", [](Bytes& p) { PutAt(p, 8, 300); }, "Damaged payload" },
    { "entry beyond the end", [](Bytes& p) { PutAt(p, 8 + 4 + 7 + 4 + 4, 0x7FFFFFF0); }, "Damaged payload" },
};

class CMainJobTrailerTest : public CMainJobNothingPlaysTest, public ::testing::WithParamInterface<CTrailerDamage>
{
};

TEST_P(CMainJobTrailerTest, DamagedTrailerEndsWithOneMessage)
{
    BuildProgram();
    Bytes program = ReadBytes(ProgramPath());
    ASSERT_GT(program.size(), 64u);
    GetParam().damage(program);
    WriteBytes(ProgramPath(), program);
    ExpectOneMessageAndNothingPlayed(GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Trailer, CMainJobTrailerTest, ::testing::ValuesIn(kTrailerDamages),
                         RowName());

// A document stream that ends early, wherever it ends, fails the load: the
// top module that was read before the end never plays.
TEST_F(CMainJobNothingPlaysTest, DocumentThatEndsEarlyNeverPlays)
{
    const Bytes whole = ExampleDocumentStream();
    ASSERT_GT(whole.size(), 200u);
    struct CCut { const char* where; size_t keep; const char* message; };
    const CCut cuts[] = {
        { "in the tail, after the top module", whole.size() - 1, "" },
        { "inside the top module", whole.size() / 2, "" },
        { "inside the start-up header", 8, "The schematic of this program cannot be read" },
    };
    for (const CCut& cut : cuts)
    {
        SCOPED_TRACE(cut.where);
        std::filesystem::remove(WavePath());
        WriteProgram(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut.keep)));
        ExpectOneMessageAndNothingPlayed(cut.message);
    }
    // The whole stream through the same writer plays.
    WriteProgram(whole);
    const CProcessResult played = Run(ShellQuoted(ProgramPath()));
    EXPECT_EQ(0, played.exitCode) << played.output << StandardError();
    EXPECT_EQ(size_t(kSampleRate), WrittenFrames());
}

// ---- A quit signal during the load

// The run-time's test hook holds the load at the top module's record until
// the signal has arrived: the load then goes on and ends the run without a
// word, neither a driver's failure nor "Playing", and with the status of a
// run where nothing played.
TEST_F(CMainJobTest, QuitSignalDuringTheLoadEndsQuietly)
{
    BuildProgram();
    for (int number : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE(number);
        CRunningProgram run(ProgramPath(), m_folder.Path(), Environment(), m_folder / "stderr.txt");
        ASSERT_TRUE(run.IsRunning());
        ASSERT_TRUE(run.WaitForLine("Load held")) << run.GetOutput() << StandardError();
        run.Signal(number);
        EXPECT_EQ(1, run.Finish()) << run.GetOutput() << StandardError();
        EXPECT_EQ("Load held\n", run.GetOutput());
        EXPECT_EQ("", StandardError());
        EXPECT_EQ(0u, WrittenFrames());
    }
}

// A quit held up after the run has ended (the test hook holds the shutdown
// for good, as a driver that does not close would): a second quit signal
// ends the program at once, with the status a shell gives a process that
// signal ended; without one the quit ends by itself after its bound, with
// the first signal's status and a line that says why.
struct CStuckQuitCase
{
    const char* name;
    int first;
    int second;         // 0: none
    int status;
};

void PrintTo(const CStuckQuitCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

const CStuckQuitCase kStuckQuitCases[] = {
    { "SIGTERM twice", SIGTERM, SIGTERM, 128 + SIGTERM },
    { "SIGTERM then SIGINT", SIGTERM, SIGINT, 128 + SIGINT },
    { "SIGINT once", SIGINT, 0, 128 + SIGINT },
};

class CMainJobStuckQuitTest : public CMainJobTest, public ::testing::WithParamInterface<CStuckQuitCase>
{
};

TEST_P(CMainJobStuckQuitTest, QuitSignalsEndAShutdownThatIsHeldUp)
{
    const CStuckQuitCase& c = GetParam();
    BuildProgram();
    std::vector<std::string> environment = Environment();
    environment.push_back("SCHEMATIC_TEST_HOLD_SHUTDOWN=1");
    CRunningProgram run(ProgramPath(), m_folder.Path(), environment, m_folder / "stderr.txt");
    ASSERT_TRUE(run.WaitForLine("Load held")) << run.GetOutput() << StandardError();
    run.Signal(c.first);
    ASSERT_TRUE(run.WaitForLine("Shutdown held")) << run.GetOutput() << StandardError();
    const auto signalled = std::chrono::steady_clock::now();
    if (c.second != 0)
        run.Signal(c.second);
    // A minute at most (Finish gives up then): the held shutdown would never end.
    EXPECT_EQ(c.status, run.Finish()) << run.GetOutput() << StandardError();
    if (c.second != 0)
    {
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
        EXPECT_NE(std::string::npos, StandardError().find("A second quit signal")) << StandardError();
    }
    else
        EXPECT_NE(std::string::npos, StandardError().find("did not finish quitting in time")) << StandardError();
}

INSTANTIATE_TEST_SUITE_P(StuckQuit, CMainJobStuckQuitTest, ::testing::ValuesIn(kStuckQuitCases), RowName());

// The same on JACK, with the quit signal arriving while the driver connects
// to the server: it may not cut that short (that would be reported as a
// driver that cannot be opened or started). One signal a run, as a second
// one ends the run at once: a first run measures the rest of the load from
// its first module on (the driver opens in it) and the runs after it send
// their signal at steps across that time. Wherever it lands, the run-time's
// test hook holds the run before it plays until the signal has come, and
// the run ends quietly.
TEST_F(CMainJobTest, QuitSignalsWhileTheJackDriverOpensEndQuietly)
{
    CJackTestServer server;
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    const CProcessResult built = Run(ShellQuoted(m_buildExample) + " --runtime " + ShellQuoted(m_runtime) +
                                     " --driver JACK --out " + ShellQuoted(ProgramPath()));
    ASSERT_EQ(0, built.exitCode) << built.output << StandardError();

    // One run, the signal sent delay after "Loading", or once "Play held"
    // is said when delay is negative. The time from "Loading" to the signal.
    const auto runSignalledAfter = [this](std::chrono::microseconds delay)
    {
        CRunningProgram run(ProgramPath(), m_folder.Path(), Environment(), m_folder / "stderr.txt",
                            "SCHEMATIC_TEST_HOLD_PLAY=1");
        EXPECT_TRUE(run.WaitForLine("Loading")) << run.GetOutput() << StandardError();
        const auto loading = std::chrono::steady_clock::now();
        if (delay.count() < 0)
            EXPECT_TRUE(run.WaitForLine("Play held")) << run.GetOutput() << StandardError();
        else
            std::this_thread::sleep_for(delay);
        const auto signalled = std::chrono::steady_clock::now();
        run.Signal(SIGTERM);
        EXPECT_EQ(1, run.Finish()) << run.GetOutput() << StandardError();
        EXPECT_EQ("Loading\nPlay held\n", run.GetOutput());
        EXPECT_EQ("", StandardError());
        return std::chrono::duration_cast<std::chrono::microseconds>(signalled - loading);
    };
    const std::chrono::microseconds rest = runSignalledAfter(std::chrono::microseconds(-1));
    ASSERT_FALSE(HasFailure());
    constexpr int kSteps = 8;
    for (int step = 0; step <= kSteps; ++step)
    {
        SCOPED_TRACE(step);
        runSignalledAfter(rest * step / kSteps);
    }
}

// ---- Offline files that cannot be written, a JACK server that goes away

TEST_F(CMainJobTest, OfflineFileThatCannotBeOpenedIsNamedWithTheReason)
{
    BuildProgram();
    const std::string path = m_folder / "missing/sine.wav";
    SetOfflineFile(path);
    const CProcessResult played = Run(ShellQuoted(ProgramPath()));
    EXPECT_EQ(1, played.exitCode) << played.output << StandardError();
    EXPECT_EQ(std::string::npos, played.output.find("Playing")) << played.output;
    EXPECT_NE(std::string::npos, StandardError().find("The audio driver could not be started: the offline audio file " +
                                                       path + " could not be opened (No such file or directory)."))
        << StandardError();
}

// The disk fills while the program renders: through a file-size limit on
// the process, or a tiny file system of its own (a tmpfs mounted in a mount
// namespace of a child; skipped where that cannot be had).
struct CFullDiskCase
{
    const char* name;
    bool tinyFileSystem;            // else the file-size limit
    const char* reason;             // the system's words
};

void PrintTo(const CFullDiskCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.tinyFileSystem, c.reason);
}

class CMainJobFullDiskTest : public CMainJobTest, public ::testing::WithParamInterface<CFullDiskCase>
{
protected:
    static constexpr rlim_t kLimit = 64 * 1024;

    // The program's run with a file-size limit on it and on its shell.
    CProcessResult RunLimited()
    {
        CFileSizeLimit limit(kLimit);
        return Run(ShellQuoted(ProgramPath()));
    }

    // The run in a child that mounts a 64 KiB tmpfs at "disk" in a mount
    // namespace of its own; the child keeps standard output in "stdout.txt"
    // and copies the wave file out of the tmpfs. Status 77: no tmpfs here.
    CProcessResult RunOnTinyFileSystem(std::string* pWavePath)
    {
        const std::string disk = m_folder / "disk";
        std::filesystem::create_directories(disk);
        *pWavePath = disk + "/sine.wav";
        SetOfflineFile(*pWavePath);
        const pid_t child = ::fork();
        if (child == 0)
        {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
                std::_Exit(77);
            const CProcessResult result = Run(ShellQuoted(ProgramPath()));
            WriteText(m_folder / "stdout.txt", result.output);
            std::error_code ignored;
            std::filesystem::copy_file(*pWavePath, m_folder / "copied.wav", ignored);
            std::_Exit(result.exitCode < 0 ? 126 : result.exitCode);
        }
        CProcessResult result;
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        const Bytes output = ReadBytes(m_folder / "stdout.txt");
        result.output.assign(output.begin(), output.end());
        *pWavePath = m_folder / "copied.wav";
        return result;
    }
};

TEST_P(CMainJobFullDiskTest, FullDiskEndsWithTheFileTheReasonAndStatus1)
{
    BuildProgram();
    std::string wave = WavePath();
    const std::string named = GetParam().tinyFileSystem ? m_folder / "disk/sine.wav" : WavePath();
    const CProcessResult played = GetParam().tinyFileSystem ? RunOnTinyFileSystem(&wave) : RunLimited();
    if (played.exitCode == 77)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(1, played.exitCode) << played.output << StandardError();
    EXPECT_NE(std::string::npos, played.output.find("Playing \"Sine 440\"")) << played.output;
    EXPECT_EQ(std::string::npos, played.output.find("Offline audio written")) << played.output;
    EXPECT_NE(std::string::npos, StandardError().find("The audio driver \"Offline\" stopped: the offline audio file " +
                                                       named + " could not be written (" + GetParam().reason + ")."))
        << StandardError();

    // What the file holds is whole frames, and its header claims no more.
    const Bytes file = ReadBytes(wave);
    ASSERT_GE(file.size(), 44u);
    ASSERT_LE(file.size(), size_t(kLimit));
    EXPECT_EQ(0u, (file.size() - 44) % 8);
    uint32_t dataBytes = 0;
    std::memcpy(&dataBytes, &file[40], 4);
    EXPECT_EQ(file.size() - 44, dataBytes);
}

INSTANTIATE_TEST_SUITE_P(FullDisk, CMainJobFullDiskTest, ::testing::Values(
    CFullDiskCase{"FileSizeLimit", false, "File too large"},
    CFullDiskCase{"TinyFileSystem", true, "No space left on device"}),
    RowName());

// The program plays on a private JACK server; the test kills the server once
// the program says it plays. The program says the server went away and ends
// by itself with status 1, well before its time limit.
TEST_F(CMainJobTest, JackServerThatGoesAwayEndsTheProgramWithStatus1)
{
    CJackTestServer server(48000, 256);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    const CProcessResult built = Run(ShellQuoted(m_buildExample) + " --runtime " + ShellQuoted(m_runtime) +
                                     " --driver JACK --out " + ShellQuoted(ProgramPath()));
    ASSERT_EQ(0, built.exitCode) << built.output << StandardError();

    FILE* pPipe = ::popen(Command(ShellQuoted(ProgramPath())).c_str(), "r");
    ASSERT_NE(nullptr, pPipe);
    std::string output;
    char line[4096];
    while (output.find("Playing") == std::string::npos && std::fgets(line, sizeof line, pPipe) != nullptr)
        output += line;
    const bool playing = output.find("Playing \"Sine 440\" on the audio driver \"JACK\"") != std::string::npos;
    const auto killed = std::chrono::steady_clock::now();
    server.Kill();
    while (std::fgets(line, sizeof line, pPipe) != nullptr)
        output += line;
    const int status = ::pclose(pPipe);
    ASSERT_TRUE(playing) << output << StandardError();
    EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(10));
    ASSERT_TRUE(WIFEXITED(status)) << output << StandardError();
    EXPECT_EQ(1, WEXITSTATUS(status)) << output << StandardError();
    EXPECT_NE(std::string::npos,
              StandardError().find("The audio driver \"JACK\" stopped: the JACK server went away"))
        << StandardError();
}

// Without a JACK server the program says once why nothing plays: its
// window's first focus does not open the driver a second time.
TEST_F(CMainJobTest, WithoutAJackServerTheRefusalIsSaidOnce)
{
    const CProcessResult built = Run(ShellQuoted(m_buildExample) + " --runtime " + ShellQuoted(m_runtime) +
                                     " --driver JACK --out " + ShellQuoted(ProgramPath()));
    ASSERT_EQ(0, built.exitCode) << built.output << StandardError();
    const CProcessResult played =
        Run("env " + ShellQuoted("JACK_DEFAULT_SERVER=" + CJackTestServer::UniqueName()) + " " + ShellQuoted(ProgramPath()));
    EXPECT_EQ(1, played.exitCode) << played.output;
    EXPECT_EQ("ASIO: The audio driver could not be opened: no JACK server answers.\n"
              "The schematic \"Sine 440\" is loaded, but no audio driver runs: nothing plays.\n",
              StandardError());
}

// ---- A JACK server that changes its block size under the playing program

// What a stretch of the program's sine (amplitude 1, 440 Hz) sounded like
// at the listener: breaks are steps between two sounding samples larger
// than the sine ever makes (a block cut short or played twice, a buzz);
// gaps are runs of silence longer than a sine's zero crossing, the longest
// of them in frames; the level is the root mean square (a sine of
// amplitude 1 has 0.707, whatever breaks its phase).
struct CHeardSine
{
    size_t breaks = 0;
    size_t gaps = 0;
    size_t longestGap = 0;
    double frequency = 0.0;
    double level = 0.0;
};

CHeardSine Hear(const std::vector<float>& samples, double rate)
{
    // The sine's largest step is 2 pi 440 / rate, 0.058 at 48 kHz.
    constexpr float kLargestStep = 0.1f;
    constexpr size_t kZeroCrossing = 2;
    CHeardSine heard;
    size_t silent = 0;
    for (size_t i = 0; i <= samples.size(); i++)
    {
        if (i < samples.size() && samples[i] == 0.0f)
        {
            silent++;
            continue;
        }
        if (silent > kZeroCrossing)
        {
            heard.gaps++;
            heard.longestGap = std::max(heard.longestGap, silent);
        }
        silent = 0;
        if (i > 0 && i < samples.size() && samples[i - 1] != 0.0f && std::fabs(samples[i] - samples[i - 1]) > kLargestStep)
            heard.breaks++;
    }
    heard.frequency = LoudestTone(samples, rate, 100, 2000, 10).frequency;
    double sum = 0.0;
    for (float x : samples)
        sum += double(x) * double(x);
    heard.level = samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
    return heard;
}

// The exported example plays on a private JACK server; its first output is
// routed to the test's own client by hand. The test changes the server's
// block size under it as jack_bufsize does: 64, 128, 512 and 1024 frames
// and back to 256. After each change the program restarts its driver at the
// new size (the routing kept) and plays on: the last half second is the
// sine at its pitch and level; the wait for the restart is one stretch of
// silence, not a broken tone; and no break or gap is heard that a cycle the
// server reported late does not explain.
TEST_F(CMainJobTest, JackBlockSizeChangesUnderThePlayingProgramRestartItsDriverAndTheToneGoesOnClean)
{
    constexpr double kRate = 48000.0;
    CJackTestServer server(int(kRate), 256);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    const CProcessResult built = Run(ShellQuoted(m_buildExample) + " --runtime " + ShellQuoted(m_runtime) +
                                     " --driver JACK --out " + ShellQuoted(ProgramPath()));
    ASSERT_EQ(0, built.exitCode) << built.output << StandardError();
    CRunningProgram run(ProgramPath(), m_folder.Path(), Environment(), m_folder / "stderr.txt", "");
    ASSERT_TRUE(run.WaitForLine("Playing \"Sine 440\" on the audio driver \"JACK\"; Ctrl+C ends it"))
        << run.GetOutput() << StandardError();
    CJackCapture listener;
    ASSERT_TRUE(listener.IsOpen());
    ASSERT_TRUE(listener.ConnectFrom("schematic:playback_1", 0));

    // Three seconds after each change; the restart takes a fraction of one.
    const size_t settledFrames = size_t(kRate / 2);
    for (int size : {256, 64, 128, 512, 1024, 256})
    {
        SCOPED_TRACE(size);
        // The first round hears the size the program started at.
        const bool changed = size != listener.GetBlockSize();
        ASSERT_TRUE(listener.SetServerBlockSize(size));
        const int xrunsBefore = listener.GetXruns();
        ASSERT_TRUE(listener.RecordFor(6 * settledFrames, [] {}, std::chrono::seconds(30)));
        const size_t late = size_t(listener.GetXruns() - xrunsBefore);
        const std::vector<float> heard = listener.GetSamples(0);
        const std::vector<float> settled(heard.end() - std::ptrdiff_t(settledFrames), heard.end());
        const CHeardSine end = Hear(settled, kRate);
        EXPECT_EQ(440.0, end.frequency);
        EXPECT_NEAR(std::sqrt(0.5), end.level, 0.02) << "a sine of amplitude 1";
        const CHeardSine all = Hear(heard, kRate);
        // A late cycle may cut the sine where it begins and where it ends.
        EXPECT_LE(all.breaks, 2 * late);
        EXPECT_LE(all.gaps, (changed ? 1 : 0) + late) << "the wait for the restart, and no other";
        EXPECT_LT(all.longestGap, heard.size() - settledFrames);
    }
    run.Signal(SIGINT);
    EXPECT_EQ(0, run.Finish()) << run.GetOutput() << StandardError();
    EXPECT_EQ("", StandardError());
}
}
