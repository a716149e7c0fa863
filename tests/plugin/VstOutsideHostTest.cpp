// A module exported as a VST 2 plug-in rendered by a host that is not ours:
// Ardour's headless Lua interpreter (ardour7-lua) makes a session on its
// dummy audio engine with a stereo bus carrying the plug-in, sets the
// plug-in's parameter and saves the session; ardour7-export renders the
// session's range to a float wave (the plug-in reloaded from the saved
// session, its state through the chunk). The module, a Sine times the
// Levels parameter with a second output at half, is rendered by the
// run-time too: the two renders agree sample for sample from the frame
// where Ardour's starts (Ardour runs the plug-in before its export starts,
// so its first frame is somewhere in the sine's period; the sine's step is
// a power of two, so its phase repeats exactly).
#include "app/PluginBundleExport.h"

#include "plugin/ExportedModules.h"
#include "support/BuildFolder.h"
#include "support/BuiltPrograms.h"
#include "support/ForeignHost.h"
#include "support/InterleavedWave.h"
#include "support/OfflineAsioRender.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace
{
constexpr int kRate = 48000;
// 1/64 of half the rate: a step of 1/128 of a period, a period of 128
// samples.
constexpr float kSineFrequency = 0.015625f;
constexpr int kPeriod = 128;
constexpr float kLevel = 0.35f;
constexpr const char* kArdourLibraries = "/usr/lib/ardour7";
// timeout(1)'s status for a command it stopped.
constexpr int kTimedOut = 124;

bool IsProgram(const std::string& name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1").exitCode == 0;
}

// Superclock ticks per second of Ardour 7's time positions ("a" ticks).
constexpr long long kSuperclockRate = 282240000;

// The Lua script: the dummy engine, a session, a stereo bus with the
// plug-in, its parameter set, saved.
std::string SessionScript(const std::string& folder, const std::string& plugin)
{
    return "local backend = AudioEngine:set_backend('None (Dummy)', '', '')\n"
           "assert(backend, 'no dummy backend')\n"
           "backend:set_device_name('Silence')\n"
           "backend:set_sample_rate(" + std::to_string(kRate) + ")\n"
           "assert(AudioEngine:start(false) == 0, 'the engine does not start')\n"
           "local s = create_session('" + folder + "', 'render', " + std::to_string(kRate) + ")\n"
           "assert(s, 'no session')\n"
           "local routes = Session:new_audio_route(2, 2, nil, 1, 'gen', ARDOUR.PresentationInfo.Flag.AudioBus,"
           " ARDOUR.PresentationInfo.max_order)\n"
           "local bus = routes:front()\n"
           "local proc = ARDOUR.LuaAPI.new_plugin(Session, '" + plugin + "', ARDOUR.PluginType.LXVST, '')\n"
           "assert(not proc:isnil(), 'the plug-in is not found')\n"
           "assert(bus:add_processor_by_index(proc, 0, nil, true) == 0, 'the plug-in is not added')\n"
           "assert(ARDOUR.LuaAPI.set_processor_param(proc, 0, " + std::to_string(kLevel) + "), 'no parameter')\n"
           "Session:save_state('', false, false, false, false, false)\n"
           "close_session()\n"
           "print('session written')\n";
}

// The session range the exporter renders, written into the saved session
// (the interpreter offers no call that sets it on a session without
// regions): frames from 0.
bool AddSessionRange(const std::string& sessionFile, int frames)
{
    std::ifstream in(sessionFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string empty = "<Locations/>";
    const size_t at = text.find(empty);
    if (at == std::string::npos)
        return false;
    const long long end = (long long)frames * kSuperclockRate / kRate;
    text.replace(at, empty.size(),
                 "<Locations><Location id=\"999001\" name=\"session\" start=\"a0\" end=\"a" + std::to_string(end) +
                     "\" flags=\"IsSessionRange\" locked=\"0\" timestamp=\"0\" cue=\"0\"/></Locations>");
    std::ofstream(sessionFile, std::ios::trunc) << text;
    return true;
}
}

class VstOutsideHostTest : public CPluginBundleTest
{
protected:
    static constexpr int kWaveFileKind = 156;
    static constexpr int kAsioOutKind = 160;

    void SetUp() override
    {
        CPluginBundleTest::SetUp();
        m_render.Install();
    }
    void TearDown() override
    {
        m_synth.StopAsio(true);
        m_render.Uninstall();
    }

    // Ardour's per-user folders inside the test's folder, its VST 2 path
    // the folder of the plug-in.
    std::string ArdourEnvironment(const std::string& pluginFolder)
    {
        const std::string config = m_folder / "ardour-config";
        std::filesystem::create_directories(config + "/ardour7");
        std::ofstream(config + "/ardour7/config")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour>\n  <Config>\n"
            << "    <Option name=\"plugin-path-lxvst\" value=\"" << pluginFolder << "\"/>\n"
            << "    <Option name=\"use-lxvst\" value=\"1\"/>\n"
            << "  </Config>\n</Ardour>\n";
        return "env " + ForeignHostEnvWords() + "HOME=" + ShellQuoted(m_folder / "ardour-home") +
               " XDG_CONFIG_HOME=" + ShellQuoted(config) + " XDG_CACHE_HOME=" + ShellQuoted(m_folder / "ardour-cache") +
               " XDG_DATA_HOME=" + ShellQuoted(m_folder / "ardour-data") + " ";
    }

    COfflineAsioRender m_render;
};

TEST_F(VstOutsideHostTest, ArdourRendersWhatTheRunTimeRenders)
{
    ASSERT_TRUE(IsProgram("ardour7-lua") && IsProgram("ardour7-export"))
        << "Ardour's headless tools are missing (setup.sh installs the package ardour)";
#ifdef SCHEMATIC_ASAN
    // With the address checker preloaded, Ardour's scanner never ends: at
    // its exit a library of its own (p11-kit) frees a locale and waits for
    // ever on the C library's locale lock, after the scan. The plain build
    // runs this test.
    GTEST_SKIP() << "Ardour's scanner hangs at its own exit with the address checker preloaded";
#endif
    CInstCustom* pRoot = m_synth.GetRootModule();
    auto* pOut = static_cast<CInstAsioOut*>(Place(pRoot, kAsioOutKind, 60, 2));
    m_render.SetPath(BuildFolderFile("vst-outside-render-build.wav"));
    pOut->RefreshOptions();
    pOut->SelectOption(0, true);
    ASSERT_EQ(2, pOut->GetInputCount());
    CInstCustom* pModule = BuildLevelPresets(pRoot, kSineFrequency);
    ASSERT_EQ(2, pModule->GetOutputCount());
    for (int c = 0; c < 2; c++)
        ASSERT_NE(nullptr, pRoot->AddLink(pModule, pOut, c, c));

    const std::string plugins = m_folder / "vst";
    const std::string binary =
        ExportTestBundle(pModule, plugins, "Sine Levels", "SnL1", kPluginKindEffect, true, PluginFormat::vst2);
    ASSERT_FALSE(binary.empty());

    // The run-time's render, the module's parameter set as Ardour sets it.
    auto* pManager = dynamic_cast<CInstPresetManager*>(pModule->GetPresetManager());
    ASSERT_NE(nullptr, pManager);
    ASSERT_EQ(1u, pManager->GetAutomationEntries().size());
    pManager->GetAutomationEntries()[0]->SetValueFromHost(0, kLevel);
    m_render.Driver()->Release();
    pOut->ClearOption(0);
    CFloatWave ours;
    m_render.Render(pOut, "vst-outside-render.wav", &ours);
    ASSERT_EQ(size_t(kRate), ours.GetFrameCount());

    // Ardour: the plug-in indexed by its scanner, the session made by the
    // Lua interpreter, the export by the command-line exporter.
    const std::string env = ArdourEnvironment(plugins);
    // Ardour takes a cached index only when it is newer than the plug-in:
    // the binary, written this very second, is dated a minute back.
    std::filesystem::last_write_time(binary, std::filesystem::last_write_time(binary) - std::chrono::minutes(1));
    const CProcessResult scanned = RunCommand(env + "LD_LIBRARY_PATH=" + kArdourLibraries + " timeout 60 " +
                                              kArdourLibraries + "/ardour-vst-scanner -f " + ShellQuoted(binary) +
                                              " 2>&1");
    ASSERT_EQ(0, scanned.exitCode) << scanned.output;
    const int frames = kRate / 2;
    const std::string script = m_folder / "session.lua";
    std::ofstream(script) << SessionScript(m_folder / "session", "Sine Levels");
    const CProcessResult made = RunCommand(env + "timeout 120 ardour7-lua " + ShellQuoted(script) + " 2>&1");
    ASSERT_EQ(0, made.exitCode) << made.output << "\nscanner: " << scanned.output;
    ASSERT_NE(std::string::npos, made.output.find("session written")) << made.output;
    ASSERT_TRUE(AddSessionRange(m_folder / "session/render.ardour", frames));
    const std::string wave = BuildFolderFile("vst-outside-ardour.wav").string();
    std::filesystem::remove(wave);
    // The exporter's dummy engine now and then stalls for good as the
    // export starts (its process graph waits on itself, none of its
    // threads in the plug-in; the same session renders on the next run):
    // a run that does not end within 45 s (it takes a few) is tried again,
    // three times at most.
    CProcessResult exported;
    for (int attempt = 0; attempt < 4; attempt++)
    {
        exported = RunCommand(env + "timeout 45 ardour7-export -b float -o " + ShellQuoted(wave) + " " +
                              ShellQuoted(m_folder / "session") + " render 2>&1");
        if (exported.exitCode != kTimedOut)
            break;
    }
    ASSERT_EQ(0, exported.exitCode) << exported.output;
    int channels = 0;
    const std::vector<float> theirs = ReadInterleavedWave(wave, &channels);
    ASSERT_EQ(2, channels) << exported.output;
    ASSERT_EQ(size_t(frames), theirs.size() / 2) << exported.output;
    const size_t theirFrames = std::min(theirs.size() / 2, size_t(kRate - kPeriod));

    // Ardour's first frame is one of the period's: the shift that matches
    // best, then every frame of both channels at that shift.
    size_t bestShift = 0;
    const float best = SmallestDifferenceOverShifts(
        [&](size_t c, size_t i) { return ours.samples[c][i]; }, [&](size_t c, size_t i) { return theirs[2 * i + c]; },
        theirFrames, size_t(kPeriod), &bestShift);
    float peak = 0.0f;
    for (size_t i = 0; i < theirFrames; i++)
        peak = std::max(peak, std::fabs(theirs[2 * i]));
    EXPECT_NEAR(kLevel, peak, 1e-3f) << "Ardour's left channel is the sine at the level set";
    EXPECT_LE(best, 1e-6f) << "at the best shift, " << bestShift << " frames";
}
