// The main job end to end, as processes: build_example writes a copy of the
// run-time carrying the example schematic for the offline driver; that
// program, run headless, loads it, plays it into the wave file its settings
// name, says where the file is and ends; the file's spectrum peaks at
// 440 Hz. A copy whose document is damaged ends with a message and plays
// nothing. An offline file that cannot be opened or written (a file-size
// limit, a full tiny disk) and a JACK server killed under the playing
// program end the run with the reason and status 1. The executables are
// found beside this test's build folder (SCHEMATIC_BUILD_EXAMPLE and
// SCHEMATIC_RUNTIME override).
#include "AppTestSupport.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WaveAnalysis.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr double kSampleRate = 44100.0;

std::string OwnFolder()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::filesystem::path(std::string(buffer, size_t(length))).parent_path().string()
                      : std::string();
}

// The variable's value, else the path relative to the build folder (this
// test lives in <build>/tests).
std::string FindExecutable(const char* variable, const char* relative)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0')
        return value;
    return (std::filesystem::path(OwnFolder()) / ".." / relative).lexically_normal().string();
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct CProcessResult
{
    int exitCode = -1;          // -1: ended by a signal or not run
    std::string output;         // standard output
};

CProcessResult RunCommand(const std::string& command)
{
    CProcessResult result;
    FILE* pPipe = ::popen(command.c_str(), "r");
    if (pPipe == nullptr)
        return result;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pPipe)) > 0)
        result.output.append(buffer, got);
    const int status = ::pclose(pPipe);
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

class CMainJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_buildExample = FindExecutable("SCHEMATIC_BUILD_EXAMPLE", "examples/build_example");
        m_runtime = FindExecutable("SCHEMATIC_RUNTIME", "app/runtime");
        if (!std::filesystem::exists(m_buildExample) || !std::filesystem::exists(m_runtime))
        {
            if (std::getenv("SCHEMATIC_RUNTIME") != nullptr)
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
    // standard error kept in "stderr.txt", ended after a minute at most.
    std::string Command(const std::string& arguments) const
    {
        const std::string home = m_folder / "home";
        return "cd " + Quoted(m_folder.Path()) + " && env SCHEMATIC_SETTINGS_FILE=" +
               Quoted(m_folder / "settings.ini") + " HOME=" + Quoted(home) + " XDG_DATA_HOME=" +
               Quoted(home + "/data") + " XDG_DOCUMENTS_DIR=" + Quoted(home + "/documents") + " timeout 60 " +
               arguments + " 2>" + Quoted(m_folder / "stderr.txt");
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

    std::string StandardError() const
    {
        const Bytes bytes = ReadBytes(m_folder / "stderr.txt");
        return std::string(bytes.begin(), bytes.end());
    }

    void BuildProgram()
    {
        const CProcessResult built = Run(Quoted(m_buildExample) + " --runtime " + Quoted(m_runtime) +
                                         " --driver Offline --out " + Quoted(ProgramPath()));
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
    const CProcessResult played = Run(Quoted(ProgramPath()));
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

// Damage inside the document entry (the trailer stays whole): the payload
// reads, the document does not.
struct CDamageCase
{
    const char* name;
    void (*damage)(Bytes& program, size_t entryOffset, size_t entrySize);
};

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

    const CProcessResult played = Run(Quoted(ProgramPath()));
    EXPECT_EQ(1, played.exitCode) << "ended by itself, saying nothing played: " << played.output << StandardError();
    EXPECT_EQ(std::string::npos, played.output.find("Playing")) << played.output;
    EXPECT_FALSE(StandardError().empty()) << "the damage is reported";
    EXPECT_FALSE(std::filesystem::exists(WavePath()));
}

INSTANTIATE_TEST_SUITE_P(Damage, CMainJobDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<CDamageCase>& info)
                         {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// ---- Offline files that cannot be written, a JACK server that goes away

TEST_F(CMainJobTest, OfflineFileThatCannotBeOpenedIsNamedWithTheReason)
{
    BuildProgram();
    const std::string path = m_folder / "missing/sine.wav";
    SetOfflineFile(path);
    const CProcessResult played = Run(Quoted(ProgramPath()));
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

class CMainJobFullDiskTest : public CMainJobTest, public ::testing::WithParamInterface<CFullDiskCase>
{
protected:
    static constexpr rlim_t kLimit = 64 * 1024;

    // The program's run with a file-size limit on it and on its shell.
    CProcessResult RunLimited()
    {
        CFileSizeLimit limit(kLimit);
        return Run(Quoted(ProgramPath()));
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
            const CProcessResult result = Run(Quoted(ProgramPath()));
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
    [](const ::testing::TestParamInfo<CFullDiskCase>& info) { return std::string(info.param.name); });

// The program plays on a private JACK server; the test kills the server once
// the program says it plays. The program says the server went away and ends
// by itself with status 1, well before its time limit.
TEST_F(CMainJobTest, JackServerThatGoesAwayEndsTheProgramWithStatus1)
{
    CJackTestServer server(48000, 256);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    const CProcessResult built = Run(Quoted(m_buildExample) + " --runtime " + Quoted(m_runtime) +
                                     " --driver JACK --out " + Quoted(ProgramPath()));
    ASSERT_EQ(0, built.exitCode) << built.output << StandardError();

    FILE* pPipe = ::popen(Command(Quoted(ProgramPath())).c_str(), "r");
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
}
