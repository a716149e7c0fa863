// A preset text file across processes. Two programs exported by
// build_example --module, wired alike (a manager of three programs, two
// Preset Parameters, a Preset Text File on "presets.txt", an ASIO Out on
// the offline driver), but their parameters hold other values. Run
// headless, the first saves its programs into the file once it has loaded;
// the second loads that file once it has loaded and then saves what its
// parameters hold into "check.txt": both files are equal byte for byte and
// carry the first program's values. The executables are found beside this
// test's build folder (SCHEMATIC_BUILD_EXAMPLE and SCHEMATIC_RUNTIME
// override).
#include "audio/AsioDriverHost.h"
#include "components/Registry.h"
#include "components/data/InstPresetParams.h"
#include "core/InstFactory.h"
#include "core/InstOptionSelector.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "settings/ProcessFlags.h"

#include "components/data/DataTestSupport.h"
#include "support/AppTestSupport.h"
#include "support/BuiltPrograms.h"
#include "tests/support/ChildLeakOptions.h"

#include <array>
#include <cstdio>
#include <string>

namespace
{
constexpr int kManager = 190;
constexpr int kParam = 189;
constexpr int kTextFile = 191;
constexpr int kAfterLoad = 258;
constexpr int kAsioOut = 160;
constexpr int kIntConstant = 29;
constexpr int kStringConstant = 88;
constexpr int kFileSave = 1;
constexpr int kFileLoad = 2;
constexpr int kFileAfter = 3;

using CPrograms = std::array<std::array<float, 3>, 2>;     // [parameter][program]
const char* const kNames[] = { "Vol", "Cutoff" };

// The ASIO Out takes the run-time's driver numbers, over a device that
// never runs here (as build_example chooses a driver without sound).
class CSilentDrivers
{
public:
    CSilentDrivers()
    {
        InstallAsioDriverHost();
        std::vector<AudioDriverEntry> table = DefaultAudioDrivers();
        for (AudioDriverEntry& entry : table)
        {
            entry.create = []
            {
                SimulatedDriverSetup setup;
                setup.inputs = 0;
                return std::unique_ptr<CAudioDriver>(std::make_unique<CAudioDriverSimulated>(setup));
            };
        }
        CAsioDriverHost::Instance().SetDriverTable(std::move(table));
    }
    ~CSilentDrivers()
    {
        CAsioDriverHost::Instance().UnloadDriver();
        CAsioDriverHost::Instance().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
    }
    CSilentDrivers(const CSilentDrivers&) = delete;
    CSilentDrivers& operator=(const CSilentDrivers&) = delete;

    static int OfflineNumber()
    {
        const std::vector<AudioDriverEntry> drivers = DefaultAudioDrivers();
        for (size_t i = 0; i < drivers.size(); i++)
        {
            if (drivers[i].name == "Offline")
                return int(i);
        }
        return -1;
    }
};

// The module record file (length, version, record) of one program.
// reader: its After Load loads "presets.txt", and once that is done a
// second text file saves "check.txt"; else its After Load saves
// "presets.txt".
Bytes ModuleFile(const CPrograms& values, bool reader)
{
    CSilentDrivers drivers;
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    pTop->SetCaption(reader ? "Preset reader" : "Preset writer");
    CInstCustom* pModule = pTop.get();
    auto link = [pModule](CInst* pFrom, int out, CInst* pTo, int in)
    {
        EXPECT_NE(nullptr, LinkAsEditor(pModule, pFrom, out, pTo, in)) << "output " << out << " to input " << in;
    };
    auto constant = [&](int typeId, const char* text, CInst* pTo, int in)
    {
        CInst* p = Place(pModule, typeId, 0, 0);
        TypeLine(p, text);
        link(p, 0, pTo, in);
    };
    CInst* pManager = Place(pModule, kManager, 10, 2, "presets");
    CInst* pFile = Place(pModule, kTextFile, 10, 12, "file");
    constant(kStringConstant, "presets.txt", pFile, 0);
    std::vector<CInst*> files { pFile };
    if (reader)
    {
        CInst* pCheck = Place(pModule, kTextFile, 10, 22, "check");
        constant(kStringConstant, "check.txt", pCheck, 0);
        link(pFile, kFileAfter, pCheck, kFileSave);
        files.push_back(pCheck);
    }
    for (int i = 0; i < 2; i++)
    {
        auto* pParam = static_cast<CInstPreset*>(Place(pModule, kParam, 30, 2 + 10 * i, kNames[i]));
        constant(kStringConstant, kNames[i], pParam, 2);
        link(pManager, 0, pParam, 0);
        for (CInst* pFrom : files)
            link(pFrom, 0, pParam, 0);
    }
    constant(kIntConstant, "3", pManager, 0);
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0, param = 0; i < pContents->GetInstCount(); i++)
    {
        auto* pParam = dynamic_cast<CInstPreset*>(pContents->GetInstAt(i));
        if (pParam == nullptr)
            continue;
        EXPECT_EQ(3, pParam->GetProgramCount());
        for (int p = 0; p < 3; p++)
            pParam->SetProgramValue(p, values[size_t(param)][size_t(p)]);
        param++;
    }
    link(Place(pModule, kAfterLoad, 2, 12, "loaded"), 0, pFile, reader ? kFileLoad : kFileSave);

    // It plays a second of silence, so that the run ends by itself.
    auto* pOut = dynamic_cast<CInstOptionSelector*>(Place(pModule, kAsioOut, 50, 2, "out"));
    EXPECT_NE(nullptr, pOut);
    if (pOut != nullptr)
        pOut->SelectOption(CSilentDrivers::OfflineNumber(), true);
    const Bytes file = WithHead(CurrentFileVersion(), SaveRecord(pTop.get()));
    pTop.reset();
    return file;
}

// "<name>\tFloat\t<v0>\t<v1>\t<v2>\r\n", as the table layout writes a row.
std::string Row(const char* name, const std::array<float, 3>& values)
{
    std::string row = std::string(name) + "\tFloat";
    for (float v : values)
    {
        char text[32];
        std::snprintf(text, sizeof text, "\t%f", double(v));
        row += text;
    }
    return row + "\r\n";
}

class PresetFileProcessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }

    void SetUp() override
    {
        m_programs = FindBuiltPrograms();
        if (!m_programs.found)
        {
            if (m_programs.required)
                FAIL() << "missing " << m_programs.buildExample << " or " << m_programs.runtime;
            GTEST_SKIP() << "build_example and runtime are not built in this folder";
        }
        ASSERT_FALSE(m_folder.Path().empty());
        std::filesystem::create_directories(m_folder / "home");
        const std::string settings = "[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"
                                     "\"File\" = sz:\"" + m_folder / "silence.wav" + "\"\n"
                                     "\"Seconds\" = dword:0x00000001\n";
        WriteBytes(m_folder / "settings.ini", Bytes(settings.begin(), settings.end()));
    }

    void TearDown() override { SetApplicationMode(false); }

    // Exports the module file as the program name in the temporary folder.
    void Export(const Bytes& moduleFile, const std::string& name)
    {
        WriteBytes(m_folder / (name + ".mod"), moduleFile);
        const CProcessResult built = RunCommand(ShellQuoted(m_programs.buildExample) + " --runtime " +
                                                ShellQuoted(m_programs.runtime) + " --module " +
                                                ShellQuoted(m_folder / (name + ".mod")) + " --out " +
                                                ShellQuoted(m_folder / name) + " 2>&1");
        ASSERT_EQ(0, built.exitCode) << built.output;
    }

    // Runs the program headless in the temporary folder with its own
    // settings and home; its standard output and error.
    CProcessResult Run(const std::string& name)
    {
        const std::string home = m_folder / "home";
        std::string command = "cd " + ShellQuoted(m_folder.Path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY";
        for (const std::string& entry : { "SCHEMATIC_SETTINGS_FILE=" + m_folder / "settings.ini", "HOME=" + home,
                                          "XDG_DATA_HOME=" + home + "/data", "XDG_DOCUMENTS_DIR=" + home + "/documents",
                                          ChildLeakOptions(m_folder / "lsan-suppressions.txt") })
            command += " " + ShellQuoted(entry);
        return RunCommand(command + " timeout 60 " + ShellQuoted(m_folder / name) + " 2>&1");
    }

    std::string Text(const std::string& name)
    {
        const Bytes bytes = ReadBytes(m_folder / name);
        return std::string(bytes.begin(), bytes.end());
    }

    CAppTempFolder m_folder;
    CBuiltPrograms m_programs;
    CMessageRecorder m_messages;
};

}

TEST_F(PresetFileProcessTest, AFileSavedByOneRunLoadsIntoTheNextWithEqualValues)
{
    const CPrograms written { { { 0.25f, 0.5f, 0.75f }, { 100.0f, 2000.5f, -3.125f } } };
    const CPrograms other { { { 0.0f, 0.0f, 1.0f }, { 7.0f, 8.0f, 9.0f } } };
    ASSERT_NO_FATAL_FAILURE(Export(ModuleFile(written, false), "writer"));
    ASSERT_NO_FATAL_FAILURE(Export(ModuleFile(other, true), "reader"));

    const CProcessResult first = Run("writer");
    ASSERT_EQ(0, first.exitCode) << first.output;
    const std::string saved = Text("presets.txt");
    ASSERT_FALSE(saved.empty()) << first.output;
    EXPECT_EQ(0u, saved.find("Preset Table Format\r\nNumber of programs = 3\r\nNumber of parameters = 2\r\n\r\n"
                             "Parameter\tType\t1\t2\t3\t\r\n"))
        << saved;
    for (int i = 0; i < 2; i++)
        EXPECT_NE(std::string::npos, saved.find(Row(kNames[i], written[size_t(i)]))) << saved;

    const CProcessResult second = Run("reader");
    ASSERT_EQ(0, second.exitCode) << second.output;
    EXPECT_EQ(saved, Text("check.txt")) << "the second run holds the first run's values";
    EXPECT_EQ(saved, Text("presets.txt")) << "loading leaves the file as it was";
}
