// Exported bundles in jalv on a private JACK server (dummy back end), jalv
// driven through its console on a pipe: the Levels module's programs are
// jalv's presets, and a preset or a control set there reaches the module
// (the plug-in's output, read by a JACK client of the test, takes the
// level); the sine instrument plays the notes the test's JACK MIDI port
// sends into the plug-in's atom port, at each note's pitch.
// The names hold "Jack": these run with the real-time tests, one at a time.
#include "app/PluginBundle.h"

#include "platform/audio/JackTestServer.h"
#include "plugin/ExportedModules.h"
#include "support/BoundedChildWait.h"
#include "support/ForeignHost.h"
#include "support/WaveAnalysis.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

namespace
{
constexpr int kRate = 48000;
constexpr int kPeriod = 256;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// jalv running one plug-in as JACK client clientName, its console's input
// a pipe the test writes commands into, its output (line-buffered) in a
// file. The destructor closes the console (jalv ends at its end) and reaps
// it, killing it when it does not end.
class CJalvProcess
{
public:
    CJalvProcess(const std::string& plugins, const std::string& uri, const std::string& clientName,
                 const std::string& outputFile)
        : m_outputFile(outputFile)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::vector<std::string> hostEnvironment = ForeignHostEnvironment();
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::dup2(fds[0], 0);
            ::close(fds[0]);
            ::close(fds[1]);
            const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::setenv("LV2_PATH", plugins.c_str(), 1);
            for (std::string& entry : hostEnvironment)
                ::putenv(entry.data());
            ::execlp("stdbuf", "stdbuf", "-oL", "jalv", "-x", "-n", clientName.c_str(), uri.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        m_console = fds[1];
        if (m_pid < 0)
            Close();
    }
    ~CJalvProcess()
    {
        Close();
        if (m_pid > 0 && !WaitForChildWithin(m_pid, std::chrono::seconds(5)))
            KillChild(m_pid);
    }
    CJalvProcess(const CJalvProcess&) = delete;
    CJalvProcess& operator=(const CJalvProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    bool Command(const std::string& line)
    {
        const std::string text = line + "\n";
        return m_console >= 0 && ::write(m_console, text.data(), text.size()) == ssize_t(text.size());
    }
    std::string Output() const
    {
        std::ifstream file(m_outputFile);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Waits until the output holds text.
    bool WaitForOutput(const std::string& text) const
    {
        return WaitFor([&] { return Output().find(text) != std::string::npos; }, std::chrono::seconds(10));
    }

private:
    void Close()
    {
        if (m_console >= 0)
            ::close(m_console);
        m_console = -1;
    }

    std::string m_outputFile;
    pid_t m_pid = -1;
    int m_console = -1;
};

// The test's JACK client: an audio input that keeps the newest samples and
// a MIDI output that sends the messages queued for it at the next cycle.
class CJackProbe
{
public:
    CJackProbe()
    {
        jack_status_t status {};
        m_pClient = jack_client_open("probe", JackNoStartServer, &status);
        if (m_pClient == nullptr)
            return;
        m_pIn = jack_port_register(m_pClient, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_pMidi = jack_port_register(m_pClient, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_pClient, [](jack_nframes_t frames, void* pArg)
        { return static_cast<CJackProbe*>(pArg)->Process(frames); }, this);
        if (m_pIn == nullptr || m_pMidi == nullptr || jack_activate(m_pClient) != 0)
        {
            jack_client_close(m_pClient);
            m_pClient = nullptr;
        }
    }
    ~CJackProbe()
    {
        if (m_pClient != nullptr)
        {
            jack_deactivate(m_pClient);
            jack_client_close(m_pClient);
        }
    }
    CJackProbe(const CJackProbe&) = delete;
    CJackProbe& operator=(const CJackProbe&) = delete;

    bool IsOpen() const { return m_pClient != nullptr; }

    // Connects from to to, again and again until both ports exist and their
    // clients are active.
    bool Connect(const std::string& from, const std::string& to)
    {
        return WaitFor([&] {
            const int result = jack_connect(m_pClient, from.c_str(), to.c_str());
            return result == 0 || result == EEXIST;
        }, std::chrono::seconds(10));
    }
    std::string InName() const { return jack_port_name(m_pIn); }
    std::string MidiName() const { return jack_port_name(m_pMidi); }

    void Send(std::vector<uint8_t> message)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_outgoing.push_back(std::move(message));
    }

    // The newest frames samples once that many have arrived after the call.
    std::vector<float> Capture(size_t frames)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_captured.clear();
            m_wanted = frames;
        }
        std::vector<float> samples;
        WaitFor([&] {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_captured.size() < frames)
                return false;
            samples = m_captured;
            return true;
        }, std::chrono::seconds(10));
        return samples;
    }

    // Waits until a whole block of the input stands at level.
    bool WaitForLevel(float level)
    {
        return WaitFor([&] {
            const std::vector<float> block = Capture(kPeriod);
            return !block.empty() && std::all_of(block.begin(), block.end(),
                                                 [level](float v) { return std::fabs(v - level) < 1e-5f; });
        }, std::chrono::seconds(10));
    }

private:
    int Process(jack_nframes_t frames)
    {
        // The test's own thread holds the lock only for a copy: no
        // real-time guarantees are asked of this server.
        std::lock_guard<std::mutex> lock(m_lock);
        const auto* pIn = static_cast<const float*>(jack_port_get_buffer(m_pIn, frames));
        for (jack_nframes_t k = 0; k < frames && m_captured.size() < m_wanted; k++)
            m_captured.push_back(pIn[k]);
        void* pMidi = jack_port_get_buffer(m_pMidi, frames);
        jack_midi_clear_buffer(pMidi);
        for (const std::vector<uint8_t>& message : m_outgoing)
            jack_midi_event_write(pMidi, 0, message.data(), message.size());
        m_outgoing.clear();
        return 0;
    }

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pIn = nullptr;
    jack_port_t* m_pMidi = nullptr;
    std::mutex m_lock;
    std::vector<float> m_captured;
    size_t m_wanted = 0;
    std::vector<std::vector<uint8_t>> m_outgoing;
};

class PluginJackTest : public CPluginBundleTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CPluginBundleTest::SetUp());
        if (access("/usr/bin/jalv", X_OK) != 0)
            GTEST_SKIP() << "jalv is not installed";
        m_server = std::make_unique<CJackTestServer>(kRate, kPeriod);
        ASSERT_TRUE(m_server->IsRunning()) << "the JACK server did not start";
    }

    void TearDown() override
    {
        m_jalv.reset();
        m_server.reset();
    }

    // jalv over the bundle's plug-in as client "plug"; the probe's input
    // takes its output out_1.
    void StartJalv(const char* pluginId, CJackProbe& probe)
    {
        m_jalv = std::make_unique<CJalvProcess>(m_folder / "plugins", PluginUriFromId(pluginId), "plug",
                                                m_folder / "jalv.txt");
        ASSERT_TRUE(m_jalv->Started());
        ASSERT_TRUE(probe.Connect("plug:out_1", probe.InName())) << m_jalv->Output();
    }

    std::unique_ptr<CJackTestServer> m_server;
    std::unique_ptr<CJalvProcess> m_jalv;
};

TEST_F(PluginJackTest, JalvListsTheProgramsAsPresetsAndPresetsAndControlsReachTheModule)
{
    ASSERT_FALSE(ExportTestBundle(BuildLevelPresets(m_synth.GetRootModule()), m_folder / "plugins", "Levels",
                                  "Lvl1").empty());
    CJackProbe probe;
    ASSERT_TRUE(probe.IsOpen());
    ASSERT_NO_FATAL_FAILURE(StartJalv("Lvl1", probe));
    EXPECT_TRUE(probe.WaitForLevel(kProgramLevels[0])) << "the program exported plays\n" << m_jalv->Output();

    ASSERT_TRUE(m_jalv->Command("presets"));
    const char* names[3] = { "Low", "Mid", "High" };
    for (int p = 0; p < 3; p++)
    {
        EXPECT_TRUE(m_jalv->WaitForOutput(PluginPresetUri("Lvl1", p) + " (" + names[p] + ")"))
            << "preset " << p << "\n" << m_jalv->Output();
    }

    ASSERT_TRUE(m_jalv->Command("preset " + PluginPresetUri("Lvl1", 2)));
    EXPECT_TRUE(probe.WaitForLevel(kProgramLevels[2])) << "preset High\n" << m_jalv->Output();
    ASSERT_TRUE(m_jalv->Command("set param_1 0.35"));
    EXPECT_TRUE(probe.WaitForLevel(0.35f)) << "the control\n" << m_jalv->Output();
    ASSERT_TRUE(m_jalv->Command("preset " + PluginPresetUri("Lvl1", 1)));
    EXPECT_TRUE(probe.WaitForLevel(kProgramLevels[1])) << "preset Mid\n" << m_jalv->Output();
    ASSERT_TRUE(m_jalv->Command("set program 2"));
    EXPECT_TRUE(probe.WaitForLevel(0.35f)) << "program High keeps the level set in it\n" << m_jalv->Output();
    // jalv lists the controls on each preset too: the listing asked for
    // adds one more line of the program.
    auto programLines = [this] {
        const std::string text = m_jalv->Output();
        size_t count = 0;
        for (size_t at = text.find("program = 2.0"); at != std::string::npos; at = text.find("program = 2.0", at + 1))
            count++;
        return count;
    };
    const size_t before = programLines();
    ASSERT_TRUE(m_jalv->Command("controls"));
    EXPECT_TRUE(WaitFor([&] { return programLines() > before; }, std::chrono::seconds(10))) << m_jalv->Output();
}

TEST_F(PluginJackTest, AnInstrumentPlaysTheNotesOfAJackMidiPortAtTheirPitch)
{
    ASSERT_FALSE(ExportTestBundle(BuildSineInstrument(m_synth.GetRootModule()), m_folder / "plugins", "Sine Synth",
                                  "Sin1", kPluginKindInstrument).empty());
    const Bytes description = ReadBytes(m_folder / "plugins/Sine Synth.lv2/Sine Synth.ttl");
    const std::string ttl(description.begin(), description.end());
    EXPECT_NE(std::string::npos, ttl.find("lv2:InstrumentPlugin"));
    CJackProbe probe;
    ASSERT_TRUE(probe.IsOpen());
    ASSERT_NO_FATAL_FAILURE(StartJalv("Sin1", probe));
    ASSERT_TRUE(probe.Connect(probe.MidiName(), "plug:midi_in")) << m_jalv->Output();
    EXPECT_TRUE(probe.WaitForLevel(0.0f)) << "silent before a note\n" << m_jalv->Output();

    struct CNote
    {
        int key;
        double frequency;
    };
    for (const CNote note : { CNote { 69, 440.0 }, CNote { 81, 880.0 } })
    {
        probe.Send({ 0x90, uint8_t(note.key), 100 });
        // A tenth of a second after the note has sounded: its pitch.
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<float> block = probe.Capture(kPeriod);
            return std::any_of(block.begin(), block.end(), [](float v) { return std::fabs(v) > 0.1f; });
        }, std::chrono::seconds(10))) << "note " << note.key << " sounds\n" << m_jalv->Output();
        const std::vector<float> sound = probe.Capture(kRate / 10);
        ASSERT_EQ(size_t(kRate / 10), sound.size());
        const CTone tone = LoudestTone(sound, kRate, 100.0, 2000.0, 10.0);
        EXPECT_NEAR(note.frequency, tone.frequency, 10.0) << "note " << note.key;
        probe.Send({ 0x80, uint8_t(note.key), 0 });
        EXPECT_TRUE(probe.WaitForLevel(0.0f)) << "note " << note.key << " ends";
    }
}
}
