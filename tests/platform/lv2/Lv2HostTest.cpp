// Hosting LV2 plug-ins: ports, names and parameters as lv2info lists them,
// refusals of lying or misbehaving plug-ins (the process lives on), MIDI,
// capabilities and state; control ports as the parameter list's rows (their
// scales as the ports describe them: toggles, enumerations, integers).
#include "platform/base/AsanBuild.h"
#include "platform/lv2/Lv2Plugin.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <map>
#include <sstream>

namespace
{
#ifdef SCHEMATIC_ASAN
// Debian's DJ EQ frees its instance but not the filters it allocated with
// it. Kept loaded after the host closes it, its allocation is named by its
// library, which the run's leak suppressions list; unloaded, it would be an
// unnamed leak failing this program.
const void* const s_pinnedDjEq =
    dlopen("/usr/lib/lv2/dj_eq-swh.lv2/plugin-linux.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#endif

std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pPipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), pPipe)) > 0)
            output.append(buffer, got);
        pclose(pPipe);
    }
    return output;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// What lv2info says of a plug-in: its name and, per port, its kinds,
// symbol, name and range.
struct InfoPort
{
    std::string m_types;
    std::string m_symbol;
    std::string m_name;
    std::map<std::string, float> m_range;
};

struct InfoPlugin
{
    std::string m_name;
    std::vector<InfoPort> m_ports;
};

InfoPlugin ReadLv2Info(const std::string& uri)
{
    InfoPlugin info;
    std::istringstream lines(RunCommand("lv2info '" + uri + "' 2>/dev/null"));
    std::string line;
    bool inTypes = false;
    while (std::getline(lines, line))
    {
        const std::string text = Trim(line);
        const size_t colon = text.find(':');
        const std::string key = colon == std::string::npos ? std::string() : text.substr(0, colon);
        const std::string value = colon == std::string::npos ? text : Trim(text.substr(colon + 1));
        if (text.rfind("Port ", 0) == 0)
        {
            info.m_ports.emplace_back();
            continue;
        }
        if (info.m_ports.empty())
        {
            if (key == "Name" && info.m_name.empty())
                info.m_name = value;
            continue;
        }
        InfoPort& port = info.m_ports.back();
        if (key == "Type")
            port.m_types += value + " ", inTypes = true;
        else if (inTypes && text.rfind("http", 0) == 0)
            port.m_types += text + " ";
        else
        {
            inTypes = false;
            if (key == "Symbol")
                port.m_symbol = value;
            else if (key == "Name")
                port.m_name = value;
            else if (key == "Minimum" || key == "Maximum" || key == "Default")
                port.m_range[key] = std::strtof(value.c_str(), nullptr);
        }
    }
    return info;
}

struct PluginCase
{
    std::string name;
    std::string uri;
};
void PrintTo(const PluginCase& c, std::ostream* os) { *os << c.name; }

CLv2World& TestWorld()
{
    return CLv2World::ForFolder(LV2_TEST_BUNDLES);
}

class Lv2DebianPluginTest : public ::testing::TestWithParam<PluginCase>
{
};

TEST_P(Lv2DebianPluginTest, PortsNamesAndParametersAreWhatLv2infoLists)
{
    const PluginCase& c = GetParam();
    const InfoPlugin info = ReadLv2Info(c.uri);
    ASSERT_FALSE(info.m_ports.empty()) << "lv2info knows no " << c.uri;
    CLv2Plugin plugin(nullptr, TestWorld());
    ASSERT_EQ(CLv2Plugin::kLoaded, plugin.Load(c.uri, 48000.0, 1024)) << plugin.GetError();
    EXPECT_EQ(info.m_name, plugin.GetName());
    const Lv2PortLayout& layout = plugin.GetLayout();
    ASSERT_EQ(info.m_ports.size(), layout.m_ports.size());
    int audioIns = 0, audioOuts = 0, param = 0;
    for (size_t i = 0; i < info.m_ports.size(); i++)
    {
        const InfoPort& expected = info.m_ports[i];
        const Lv2Port& port = layout.m_ports[i];
        EXPECT_EQ(expected.m_symbol, port.m_symbol) << "port " << i;
        EXPECT_EQ(expected.m_name, port.m_name) << "port " << i;
        const bool input = expected.m_types.find("#InputPort") != std::string::npos;
        if (expected.m_types.find("#AudioPort") != std::string::npos)
            (input ? audioIns : audioOuts)++;
        if (expected.m_types.find("#ControlPort") != std::string::npos && input)
        {
            // The parameter of this index is this port, its value the default
            // over the range.
            EXPECT_EQ(expected.m_name, plugin.GetParamName(param)) << "parameter " << param;
            if (expected.m_range.count("Maximum") && expected.m_range.count("Default"))
            {
                const float min = expected.m_range.at("Minimum"), max = expected.m_range.at("Maximum");
                if (max > min)
                {
                    EXPECT_NEAR((expected.m_range.at("Default") - min) / (max - min), plugin.GetParameter(param),
                                1e-5f)
                        << "parameter " << param;
                }
            }
            param++;
        }
    }
    EXPECT_EQ(audioIns, plugin.GetNumInputs());
    EXPECT_EQ(audioOuts, plugin.GetNumOutputs());
    EXPECT_EQ(param, plugin.GetNumParams());
    EXPECT_EQ("Out of range", plugin.GetParamName(param));
    EXPECT_EQ("Out of range", plugin.GetParamDisplay(param));
    EXPECT_EQ("Out of range", plugin.GetParamLabel(-1));
}

INSTANTIATE_TEST_SUITE_P(Plugins, Lv2DebianPluginTest,
                         ::testing::Values(PluginCase{ "MdaDelay", "http://drobilla.net/plugins/mda/Delay" },
                                           PluginCase{ "MdaDeEss", "http://drobilla.net/plugins/mda/DeEss" },
                                           PluginCase{ "MdaJX10", "http://drobilla.net/plugins/mda/JX10" },
                                           PluginCase{ "SwhAmp", "http://plugin.org.uk/swh-plugins/amp" },
                                           PluginCase{ "SwhDjEq", "http://plugin.org.uk/swh-plugins/dj_eq" },
                                           PluginCase{ "X42Fil4Stereo", "http://gareus.org/oss/lv2/fil4#stereo" },
                                           PluginCase{ "X42DplStereo", "http://gareus.org/oss/lv2/dpl#stereo" }),
                         RowName());

struct RefusalCase
{
    std::string name;
    std::string uri;
    int code;
    std::string message;    // a part of the error text
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Lv2RefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

// Each is refused with its reason; the process (this test) lives on and
// the next plug-in still loads.
TEST_P(Lv2RefusalTest, IsRefusedWithItsReason)
{
    const RefusalCase& c = GetParam();
    CLv2Plugin plugin(nullptr, TestWorld());
    EXPECT_EQ(c.code, plugin.Load(c.uri, 44100.0, 512));
    EXPECT_NE(std::string::npos, plugin.GetError().find(c.message)) << plugin.GetError();
    EXPECT_FALSE(plugin.IsLoaded());
    CLv2Plugin good(nullptr, TestWorld());
    EXPECT_EQ(CLv2Plugin::kLoaded, good.Load("urn:schematic:test:pass", 44100.0, 512)) << good.GetError();
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, Lv2RefusalTest,
    ::testing::Values(
        RefusalCase{ "UnknownUri", "urn:schematic:test:none", CLv2Plugin::kNoPlugin, "no LV2 plug-in has the URI" },
        RefusalCase{ "StoredDllName", "Reverb.dll", CLv2Plugin::kNoPlugin, "no LV2 plug-in has the URI" },
        RefusalCase{ "MissingBinary", "urn:schematic:test:nobinary", CLv2Plugin::kNoPlugin, "library is missing" },
        RefusalCase{ "TextBinary", "urn:schematic:test:textbinary", CLv2Plugin::kNoPlugin, "library does not load" },
        RefusalCase{ "DuplicateIndex", "urn:schematic:test:sameindex", CLv2Plugin::kDescriptionLies,
                     "two ports share the index 0" },
        RefusalCase{ "UnservablePort", "urn:schematic:test:cvport", CLv2Plugin::kDescriptionLies,
                     "\"runs\" has a type this host cannot serve" },
        RefusalCase{ "Crashes", "urn:schematic:test:crash", CLv2Plugin::kRefused, "crashed" },
        RefusalCase{ "Hangs", "urn:schematic:test:hang", CLv2Plugin::kRefused, "within 5 seconds" },
        RefusalCase{ "WritesNaN", "urn:schematic:test:nan", CLv2Plugin::kRefused, "not finite" }),
    RowName());

// A bundle this test writes into a folder of its own: the pass-through's
// description with the second input's index as given, and as its binary a
// copy of the pass-through's library, a FIFO or nothing.
enum class BinaryKind { Copy, Fifo };

struct WrittenBundleCase
{
    std::string name;
    std::string secondIndex;    // the literal of the second port's lv2:index
    BinaryKind binary;
    int code;
    std::string message;        // a part of the error text; empty when it loads
};
void PrintTo(const WrittenBundleCase& c, std::ostream* os) { *os << c.name; }

std::string WriteBundle(const WrittenBundleCase& c)
{
    std::string folder = (std::filesystem::temp_directory_path() / "lv2-written-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return std::string();
    const std::filesystem::path bundle = std::filesystem::path(folder) / "written.lv2";
    std::filesystem::create_directory(bundle);
    std::ofstream(bundle / "manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "<urn:schematic:test:pass> a lv2:Plugin ; lv2:binary <pass.so> ; rdfs:seeAlso <plugin.ttl> .\n";
    std::ofstream(bundle / "plugin.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "<urn:schematic:test:pass> a lv2:Plugin ; lv2:binary <pass.so> ; lv2:port\n"
           "[ a lv2:AudioPort, lv2:InputPort ; lv2:index 0 ; lv2:symbol \"in_l\" ; lv2:name \"In L\" ] ,\n"
           "[ a lv2:AudioPort, lv2:InputPort ; lv2:index " + c.secondIndex + " ; lv2:symbol \"in_r\" ; lv2:name \"In R\" ] ,\n"
           "[ a lv2:AudioPort, lv2:OutputPort ; lv2:index 2 ; lv2:symbol \"out_l\" ; lv2:name \"Out L\" ] ,\n"
           "[ a lv2:AudioPort, lv2:OutputPort ; lv2:index 3 ; lv2:symbol \"out_r\" ; lv2:name \"Out R\" ] ,\n"
           "[ a lv2:ControlPort, lv2:OutputPort ; lv2:index 4 ; lv2:symbol \"runs\" ; lv2:name \"Runs\" ] .\n";
    const std::filesystem::path binary = bundle / "pass.so";
    if (c.binary == BinaryKind::Fifo)
        ::mkfifo(binary.c_str(), 0600);
    else
        std::filesystem::copy_file(std::string(LV2_TEST_BUNDLES) + "/pass.lv2/pass.so", binary);
    return folder;
}

class Lv2WrittenBundleTest : public ::testing::TestWithParam<WrittenBundleCase>
{
};

// Lying indexes are refused before anything is sized by them (lilv sizes
// its port table by the largest index: 4294967294 made it write through a
// failed allocation, 100,000,000 cost 0.8 GB); a FIFO as the library is
// refused for what it is, not tried until the trial gives up on it.
TEST_P(Lv2WrittenBundleTest, LoadsOrIsRefusedWithItsReason)
{
    const WrittenBundleCase& c = GetParam();
    const std::string folder = WriteBundle(c);
    ASSERT_FALSE(folder.empty());
    {
        CLv2Plugin plugin(nullptr, CLv2World::ForFolder(folder));
        EXPECT_EQ(c.code, plugin.Load("urn:schematic:test:pass", 44100.0, 512));
        if (c.message.empty())
            EXPECT_TRUE(plugin.GetNumInputs() == 2 && plugin.GetNumOutputs() == 2) << plugin.GetError();
        else
            EXPECT_NE(std::string::npos, plugin.GetError().find(c.message)) << plugin.GetError();
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, Lv2WrittenBundleTest,
    ::testing::Values(
        WrittenBundleCase{ "Sound", "1", BinaryKind::Copy, CLv2Plugin::kLoaded, "" },
        WrittenBundleCase{ "IndexNearTwoToThe32", "4294967294", BinaryKind::Copy, CLv2Plugin::kDescriptionLies,
                           "the port index 4294967294 does not fit the plug-in's 5 ports" },
        WrittenBundleCase{ "IndexWrappingToOne", "4294967297", BinaryKind::Copy, CLv2Plugin::kDescriptionLies,
                           "the port index 4294967297 does not fit" },
        WrittenBundleCase{ "IndexOfAHundredMillion", "100000000", BinaryKind::Copy, CLv2Plugin::kDescriptionLies,
                           "the port index 100000000 does not fit" },
        WrittenBundleCase{ "IndexJustPastTheEnd", "5", BinaryKind::Copy, CLv2Plugin::kDescriptionLies,
                           "the port index 5 does not fit" },
        WrittenBundleCase{ "NegativeIndex", "-1", BinaryKind::Copy, CLv2Plugin::kDescriptionLies,
                           "the port index -1 does not fit" },
        WrittenBundleCase{ "FloatIndex", "1.0", BinaryKind::Copy, CLv2Plugin::kDescriptionLies,
                           "a port has no valid index" },
        WrittenBundleCase{ "FifoLibrary", "1", BinaryKind::Fifo, CLv2Plugin::kNoPlugin,
                           "the plug-in's library is not a regular file" }),
    RowName());

// Collects what the plug-in sends.
class MidiSink : public CVstPluginOwner
{
public:
    void OnPluginMidi(int status, int channel, int data1, int data2, int frame) override
    {
        m_count++;
        m_last = { status, channel, data1, data2, frame };
    }
    int m_count = 0;
    std::array<int, 5> m_last{};
};

float Peak(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

TEST(Lv2HostTest, ASynthSoundsOnlyAfterANoteAndSeventyQueuedNotesKeepSixtyFour)
{
    MidiSink sink;
    CLv2Plugin plugin(&sink, TestWorld());
    ASSERT_EQ(CLv2Plugin::kLoaded, plugin.Load("http://drobilla.net/plugins/mda/JX10", 44100.0, 256));
    EXPECT_TRUE(plugin.IsSynth());
    EXPECT_TRUE(plugin.CanDo("receiveVstMidiEvent"));
    EXPECT_FALSE(plugin.CanDo("sendVstMidiEvent"));
    std::vector<float> left(256), right(256);
    float* outs[2] = { left.data(), right.data() };
    plugin.Process(nullptr, outs, 256);
    EXPECT_EQ(0.0f, Peak(left));
    int accepted = 0;
    for (int i = 0; i < 70; i++)
        accepted += plugin.QueueMidi(0x90, uint8_t(30 + i), 100) ? 1 : 0;
    EXPECT_EQ(CLv2Plugin::kMaxQueuedMidi, accepted);
    for (int block = 0; block < 8; block++)
        plugin.Process(nullptr, outs, 256);
    EXPECT_GT(Peak(left), 0.01f);
    // The queue was emptied by the first block: room again.
    EXPECT_TRUE(plugin.QueueMidi(0x80, 30, 0));
}

TEST(Lv2HostTest, MidiThePluginSendsReachesTheOwnerWithItsFrame)
{
    MidiSink sink;
    CLv2Plugin plugin(&sink, TestWorld());
    ASSERT_EQ(CLv2Plugin::kLoaded, plugin.Load("urn:schematic:test:echo", 44100.0, 64)) << plugin.GetError();
    EXPECT_TRUE(plugin.CanDo("receiveVstMidiEvent"));
    EXPECT_TRUE(plugin.CanDo("sendVstMidiEvent"));
    std::vector<float> in(64, 0.0f), out(64);
    float* ins[2] = { in.data(), in.data() };
    float* outs[2] = { out.data(), out.data() };
    ASSERT_TRUE(plugin.QueueMidi(0x94, 60, 100));
    plugin.Process(ins, outs, 64);
    EXPECT_EQ(1, sink.m_count);
    EXPECT_EQ((std::array<int, 5>{ 0x90, 4, 60, 100, 1 }), sink.m_last);
    plugin.Process(ins, outs, 64);
    EXPECT_EQ(1, sink.m_count) << "sent once";
}

TEST(Lv2HostTest, CapabilitiesAreTheListedFeaturesAndExtensions)
{
    CLv2Plugin plugin(nullptr, TestWorld());
    ASSERT_EQ(CLv2Plugin::kLoaded, plugin.Load("http://drobilla.net/plugins/mda/Delay", 44100.0, 256));
    EXPECT_TRUE(plugin.CanDo("http://lv2plug.in/ns/lv2core#hardRTCapable"));
    EXPECT_FALSE(plugin.CanDo("http://lv2plug.in/ns/ext/worker#schedule"));
    EXPECT_FALSE(plugin.CanDo("receiveVstMidiEvent"));
    EXPECT_FALSE(plugin.CanDo("hardRTCapable"));     // not a URI
}

TEST(Lv2HostTest, StateCarriesParametersIntoAnotherInstance)
{
    CLv2Plugin first(nullptr, TestWorld());
    ASSERT_EQ(CLv2Plugin::kLoaded, first.Load("http://drobilla.net/plugins/mda/Delay", 44100.0, 256));
    first.SetParameter(2, 0.25f);
    first.SetParameter(4, 0.8f);
    const std::string state = first.SaveState();
    ASSERT_FALSE(state.empty());
    CLv2Plugin second(nullptr, TestWorld());
    ASSERT_EQ(CLv2Plugin::kLoaded, second.Load("http://drobilla.net/plugins/mda/Delay", 44100.0, 256));
    EXPECT_NE(0.25f, second.GetParameter(2));
    ASSERT_TRUE(second.RestoreState(state.data(), state.size()));
    EXPECT_FLOAT_EQ(0.25f, second.GetParameter(2));
    EXPECT_FLOAT_EQ(0.8f, second.GetParameter(4));
    EXPECT_EQ(state, second.SaveState());
    // Text that is no state changes nothing.
    const char junk[] = { 'x', 'y', '\0', 'z' };
    EXPECT_FALSE(second.RestoreState(junk, sizeof(junk)));
    EXPECT_FLOAT_EQ(0.25f, second.GetParameter(2));
}

TEST(Lv2HostTest, ControlOutputChangesCountAsDisplayUpdates)
{
    CLv2Plugin plugin(nullptr, TestWorld());
    ASSERT_EQ(CLv2Plugin::kLoaded, plugin.Load("urn:schematic:test:pass", 44100.0, 64));
    std::vector<float> in(64, 0.5f), out(64);
    float* ins[2] = { in.data(), in.data() };
    float* outs[2] = { out.data(), out.data() };
    plugin.Process(ins, outs, 64);
    plugin.Process(ins, outs, 64);
    EXPECT_EQ(2, plugin.TakeDisplayChanges());
    EXPECT_EQ(0, plugin.TakeDisplayChanges());
    EXPECT_EQ(0.5f, out[63]);
    EXPECT_EQ(128.0, plugin.GetSamplePos());
}

int FindParam(const CLv2Plugin& plugin, const std::string& name)
{
    for (int i = 0; i < plugin.GetNumParams(); i++)
    {
        if (plugin.GetParamName(i) == name)
            return i;
    }
    return -1;
}

TEST(Lv2HostTest, DisplayTextIsTheScalePointOrTheValueAndTheLabelIsTheUnit)
{
    CLv2Plugin plugin(nullptr, TestWorld());
    ASSERT_EQ(CLv2Plugin::kLoaded, plugin.Load("http://gareus.org/oss/lv2/fil4#stereo", 44100.0, 64));
    const int resonance = FindParam(plugin, "HighPass Resonance");
    ASSERT_GE(resonance, 0);
    EXPECT_EQ("-3dB @freq, flat", plugin.GetParamDisplay(resonance));
    const int gain = FindParam(plugin, "Gain");
    ASSERT_GE(gain, 0);
    plugin.SetParameter(gain, 0.75f);     // -18 to 18 dB
    EXPECT_EQ("9", plugin.GetParamDisplay(gain));
    EXPECT_EQ("dB", plugin.GetParamLabel(gain));
    EXPECT_EQ("", plugin.GetParamLabel(resonance));
}
}

namespace
{
// ---- Control ports as the parameter list's rows

Lv2Port ControlPort(float min, float max, bool toggled, bool integer, bool enumeration,
                    std::vector<std::pair<float, std::string>> points = {})
{
    Lv2Port port;
    port.m_kind = Lv2PortKind::ControlIn;
    port.m_min = min;
    port.m_max = max;
    port.m_toggled = toggled;
    port.m_integer = integer;
    port.m_enumeration = enumeration;
    port.m_scalePoints = std::move(points);
    return port;
}

// A port's scale: what a press at each place (0 to 1) sets, and where the
// keys lead from each of those places.
struct ScaleCase
{
    std::string name;
    Lv2Port port;
    CParamScale::Kind kind;
    std::vector<double> stops;
    std::vector<std::pair<double, float>> presses;     // place, the port value it sets
    std::vector<std::pair<float, float>> stepsUp;      // port value, the one a step up reaches
    std::vector<std::pair<float, float>> stepsDown;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class Lv2ControlScaleTest : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(Lv2ControlScaleTest, PressesAndKeysGiveOnlyTheValuesThePortAllows)
{
    const ScaleCase& c = GetParam();
    const CLv2ControlScale scale(c.port);
    EXPECT_EQ(int(c.kind), int(scale.GetKind()));
    const std::vector<double> stops = scale.Stops();
    ASSERT_EQ(c.stops.size(), stops.size());
    for (size_t i = 0; i < stops.size(); i++)
        EXPECT_NEAR(c.stops[i], stops[i], 1e-9) << "stop " << i;
    // Steps and choices land on their values exactly; a continuous scale's
    // float arithmetic within a millionth of its range.
    const float within = c.kind == CParamScale::Kind::continuous ? 1e-6f * (c.port.m_max - c.port.m_min) : 0.0f;
    for (const auto& [place, value] : c.presses)
    {
        EXPECT_NEAR(value, scale.PortValue(place), within) << "a press at " << place;
        EXPECT_NEAR(scale.Normalised(value), scale.Snap(place), 1e-6) << "the knob's place after a press at " << place;
    }
    for (const auto& [from, to] : c.stepsUp)
        EXPECT_NEAR(to, scale.PortValue(scale.Step(scale.Normalised(from), 1)), within) << "a step up from " << from;
    for (const auto& [from, to] : c.stepsDown)
        EXPECT_NEAR(to, scale.PortValue(scale.Step(scale.Normalised(from), -1)), within) << "a step down from " << from;
}

INSTANTIATE_TEST_SUITE_P(Ports, Lv2ControlScaleTest, ::testing::Values(
    ScaleCase{ "continuous", ControlPort(-18.0f, 18.0f, false, false, false), CParamScale::Kind::continuous, {},
               { { 0.0, -18.0f }, { 0.75, 9.0f }, { 1.5, 18.0f }, { -1.0, -18.0f }, { std::nan(""), -18.0f } },
               { { 0.0f, 0.36f } }, { { 0.0f, -0.36f }, { -18.0f, -18.0f } } },
    // Scale points alone (no enumeration) name values of a continuous scale.
    ScaleCase{ "points_without_enumeration", ControlPort(0.0f, 1.0f, false, false, false, { { 0.7f, "flat" } }),
               CParamScale::Kind::continuous, {}, { { 0.5, 0.5f } }, {}, {} },
    ScaleCase{ "toggle", ControlPort(0.0f, 1.0f, true, true, false), CParamScale::Kind::toggle, { 0.0, 1.0 },
               { { 0.2, 0.0f }, { 0.5, 1.0f }, { 0.9, 1.0f } }, { { 0.0f, 1.0f }, { 1.0f, 1.0f } },
               { { 1.0f, 0.0f }, { 0.0f, 0.0f } } },
    ScaleCase{ "integer", ControlPort(1.0f, 8.0f, false, true, false), CParamScale::Kind::steps,
               { 0.0, 1 / 7.0, 2 / 7.0, 3 / 7.0, 4 / 7.0, 5 / 7.0, 6 / 7.0, 1.0 },
               { { 0.0, 1.0f }, { 0.5, 5.0f }, { 0.43, 4.0f }, { 1.0, 8.0f } },
               { { 4.0f, 5.0f }, { 8.0f, 8.0f } }, { { 4.0f, 3.0f }, { 1.0f, 1.0f } } },
    // Whole numbers inside a range whose ends are not whole.
    ScaleCase{ "integer_between_fractions", ControlPort(0.5f, 3.5f, false, true, false), CParamScale::Kind::steps,
               { 0.5 / 3, 1.5 / 3, 2.5 / 3 }, { { 0.0, 1.0f }, { 1.0, 3.0f } }, { { 3.0f, 3.0f } },
               { { 1.0f, 1.0f } } },
    ScaleCase{ "integer_without_a_whole_number", ControlPort(0.2f, 0.8f, false, true, false),
               CParamScale::Kind::continuous, {}, { { 0.5, 0.5f } }, {}, {} },
    ScaleCase{ "integer_of_too_many_steps_to_mark", ControlPort(0.0f, 100000.0f, false, true, false),
               CParamScale::Kind::steps, {}, { { 0.123456, 12346.0f } }, { { 7.0f, 8.0f } }, {} },
    // Uneven points, not in order, one outside the range (not a choice).
    ScaleCase{ "enumeration", ControlPort(0.0f, 10.0f, false, false, true,
                                          { { 10.0f, "high" }, { 0.0f, "low" }, { 2.0f, "mid" }, { 12.0f, "out" } }),
               CParamScale::Kind::steps, { 0.0, 0.2, 1.0 },
               { { 0.05, 0.0f }, { 0.15, 2.0f }, { 0.55, 2.0f }, { 0.65, 10.0f }, { 1.0, 10.0f } },
               { { 0.0f, 2.0f }, { 2.0f, 10.0f }, { 10.0f, 10.0f } }, { { 10.0f, 2.0f }, { 0.0f, 0.0f } } },
    // An enumeration without points falls back to its integer property.
    ScaleCase{ "enumeration_without_points", ControlPort(0.0f, 2.0f, false, true, true), CParamScale::Kind::steps,
               { 0.0, 0.5, 1.0 }, { { 0.3, 1.0f } }, { { 1.0f, 2.0f } }, { { 1.0f, 0.0f } } }),
    RowName());

struct RowCase
{
    std::string name;
    std::string uri;
    std::string parameter;
    CParamScale::Kind kind;
    std::string shownFirst;     // the display text of the default
    float set;                  // a value (0 to 1) the list sets
    std::string shownAfter;     // and the display text then
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class Lv2ControlRowTest : public ::testing::TestWithParam<RowCase>
{
};

// A control port as the list shows it: its name, its scale as the port
// describes it, the display text of its value, before and after a change.
TEST_P(Lv2ControlRowTest, NameScaleAndDisplayAreThePortsOwn)
{
    const RowCase& c = GetParam();
    if (c.uri.rfind("urn:schematic:", 0) != 0 && ReadLv2Info(c.uri).m_ports.empty())
        GTEST_SKIP() << c.uri << " is not installed";
    CLv2Plugin plugin(nullptr, TestWorld());
    ASSERT_EQ(CLv2Plugin::kLoaded, plugin.Load(c.uri, 48000.0, 256, false)) << plugin.GetError();
    const int index = FindParam(plugin, c.parameter);
    ASSERT_GE(index, 0) << c.parameter;
    EXPECT_EQ(int(c.kind), int(plugin.GetParamScale(index).GetKind()));
    EXPECT_EQ(c.shownFirst, plugin.GetParamDisplay(index));
    plugin.SetParameter(index, c.set);
    EXPECT_EQ(c.shownAfter, plugin.GetParamDisplay(index));
    EXPECT_FLOAT_EQ(float(plugin.GetParamScale(index).Snap(c.set)), plugin.GetParameter(index))
        << "the parameter reads back as the scale snaps it";
}

INSTANTIATE_TEST_SUITE_P(Rows, Lv2ControlRowTest, ::testing::Values(
    RowCase{ "continuous", "urn:schematic:test:controls", "Gain", CParamScale::Kind::continuous, "0.5", 0.3f, "0.6" },
    RowCase{ "toggle", "urn:schematic:test:controls", "Bypass", CParamScale::Kind::toggle, "off", 0.7f, "on" },
    RowCase{ "integer", "urn:schematic:test:controls", "Voices", CParamScale::Kind::steps, "4", 0.5f, "5" },
    RowCase{ "enumeration", "urn:schematic:test:controls", "Mode", CParamScale::Kind::steps, "Band pass", 0.8f,
             "High pass" },
    RowCase{ "mda_deess_threshold", "http://drobilla.net/plugins/mda/DeEss", "Thresh", CParamScale::Kind::continuous,
             "0.5", 0.25f, "0.25" },
    RowCase{ "mda_deess_drive", "http://drobilla.net/plugins/mda/DeEss", "HF Drive", CParamScale::Kind::continuous,
             "0.5", 1.0f, "1" },
    RowCase{ "ardour_delay_invert", "urn:ardour:a-delay", "Invert", CParamScale::Kind::toggle, "off", 1.0f, "on" },
    RowCase{ "ardour_delay_divisor", "urn:ardour:a-delay", "Divisor", CParamScale::Kind::steps,
             "c - \u2669", 0.5f, "i - \u266c\u00b3 (Triplet)" }),
    RowName());
}

namespace
{
// Bundles of descriptions only (nothing loads them): each plug-in's name
// written another way.
struct NamedBundle
{
    const char* bundle;
    const char* manifestExtra;     // more statements in the manifest
    const char* description;       // the description file's statements
    const char* expected;          // empty: the URI stands for the name
};

const char* const kPrefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

std::string BundleUri(const NamedBundle& b)
{
    return std::string("urn:schematic:names:") + b.bundle;
}
}

// The chooser's names come from the descriptions' text without lilv's
// model; they must be the names lilv gives, whichever way they are written.
TEST(Lv2WorldTest, PluginNamesAreReadAsLilvReadsThem)
{
    const std::vector<NamedBundle> bundles = {
        { "curie", "", "<urn:schematic:names:curie> doap:name \"Curie Name\" .", "Curie Name" },
        { "fulluri", "", "<urn:schematic:names:fulluri> <http://usefulinc.com/ns/doap#name> \"Full\" .", "Full" },
        { "ports", "",
          "<urn:schematic:names:ports> a lv2:Plugin ; lv2:port [ a lv2:InputPort ; lv2:name \"Not this\" ] ;\n"
          "  doap:name \"After the ports\" ; doap:maintainer [ doap:name \"Nor this\" ] .",
          "After the ports" },
        { "local", "", "@prefix my: <urn:schematic:names:> .\nmy:local doap:name \"Own prefix\" .", "Own prefix" },
        { "inmanifest", "<urn:schematic:names:inmanifest> doap:name \"From the manifest\" .", "", "From the manifest" },
        { "tagged", "", "<urn:schematic:names:tagged> doap:name \"Getaggt\"@de , \"Tagged\" .", "Tagged" },
        { "escaped", "", "<urn:schematic:names:escaped> doap:name \"Quote \\\" and \\u00e9\" .",
          "Quote \" and \xc3\xa9" },
        { "nameless", "", "<urn:schematic:names:nameless> a lv2:Plugin .", "" },
        { "damaged", "", "<urn:schematic:names:damaged> a lv2:Plugin ; doap:name ((( \"Lost\"", "" },
    };
    std::string folder = (std::filesystem::temp_directory_path() / "lv2-names-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(folder.data()));
    for (const NamedBundle& b : bundles)
    {
        const std::filesystem::path bundle = std::filesystem::path(folder) / (std::string(b.bundle) + ".lv2");
        std::filesystem::create_directory(bundle);
        std::ofstream(bundle / "manifest.ttl") << kPrefixes << "<" << BundleUri(b)
                                               << "> a lv2:Plugin ; lv2:binary <none.so> ; rdfs:seeAlso <plugin.ttl> .\n"
                                               << b.manifestExtra << "\n";
        std::ofstream(bundle / "plugin.ttl") << kPrefixes << b.description << "\n";
    }
    CLv2World& world = CLv2World::ForFolder(folder);
    const std::vector<Lv2PluginEntry> entries = world.ListPlugins();
    for (const NamedBundle& b : bundles)
    {
        const std::string uri = BundleUri(b);
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const Lv2PluginEntry& e) { return e.m_uri == uri; });
        ASSERT_NE(entries.end(), found) << uri;
        EXPECT_EQ(*b.expected ? b.expected : uri, found->m_name) << b.bundle;
        // The tagged case depends on the locale in lilv; the others agree.
        LilvNode* pName = lilv_plugin_get_name(world.FindPlugin(uri));
        if (pName && std::string(b.bundle) != "tagged")
        {
            EXPECT_EQ(lilv_node_as_string(pName), found->m_name) << b.bundle;
        }
        lilv_node_free(pName);
    }
    std::filesystem::remove_all(folder);
}

// The "Plugins Folder" is ~/.lv2 unless the user chose another, and ~/.lv2
// is on the LV2 path too: a folder named twice, however spelled, has its
// bundles read once (lilv says "Reloading plugin" for each bundle read
// again, "Duplicate plugin" when the second spelling differs), and its
// plug-ins are listed once.
TEST(Lv2WorldTest, AFolderOnTheLv2PathAndAsThePluginsFolderIsReadOnce)
{
    struct SpellingCase
    {
        const char* what;
        std::string (*spell)(const std::string& folder);
    };
    const SpellingCase cases[] = {
        { "the same text", [](const std::string& f) { return f; } },
        { "a trailing slash", [](const std::string& f) { return f + "/"; } },
        { "through a link", [](const std::string& f) { return f + "-link"; } },
    };
    const char* pSaved = std::getenv("LV2_PATH");
    const std::string saved = pSaved ? pSaved : "";
    for (const SpellingCase& c : cases)
    {
        std::string folder = (std::filesystem::temp_directory_path() / "lv2-twice-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(folder.data()));
        std::filesystem::create_directory_symlink(folder, folder + "-link");
        const std::filesystem::path bundle = std::filesystem::path(folder) / "export.lv2";
        std::filesystem::create_directory(bundle);
        std::ofstream(bundle / "manifest.ttl")
            << kPrefixes << "<urn:schematic:twice:export> a lv2:Plugin ; lv2:binary <none.so> ; "
            << "rdfs:seeAlso <plugin.ttl> .\n";
        std::ofstream(bundle / "plugin.ttl") << kPrefixes << "<urn:schematic:twice:export> doap:name \"Export\" .\n";
        setenv("LV2_PATH", (c.spell(folder) + ":/nonexistent-lv2").c_str(), 1);
        testing::internal::CaptureStderr();
        const std::vector<Lv2PluginEntry> entries = CLv2World::ForFolder(folder).ListPlugins();
        const std::string said = testing::internal::GetCapturedStderr();
        // The same spelling makes lilv reload; another makes it a duplicate.
        EXPECT_EQ(std::string::npos, said.find("Reloading plugin")) << c.what << ": " << said;
        EXPECT_EQ(std::string::npos, said.find("Duplicate plugin")) << c.what << ": " << said;
        EXPECT_EQ(1, std::count_if(entries.begin(), entries.end(), [](const Lv2PluginEntry& e) {
                      return e.m_uri == "urn:schematic:twice:export";
                  })) << c.what;
        std::filesystem::remove(folder + "-link");
        std::filesystem::remove_all(folder);
    }
    if (pSaved)
        setenv("LV2_PATH", saved.c_str(), 1);
    else
        unsetenv("LV2_PATH");
}

// A second opening of the chooser reuses the names the first one read: the
// world never loads more, so its descriptions are not read again (here the
// description is gone, and its name is still the one read first).
TEST(Lv2WorldTest, ASecondListingReusesTheNamesReadFirst)
{
    std::string folder = (std::filesystem::temp_directory_path() / "lv2-again-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(folder.data()));
    const std::filesystem::path bundle = std::filesystem::path(folder) / "again.lv2";
    std::filesystem::create_directory(bundle);
    std::ofstream(bundle / "manifest.ttl") << kPrefixes << "<urn:schematic:again:one> a lv2:Plugin ; "
                                           << "lv2:binary <none.so> ; rdfs:seeAlso <plugin.ttl> .\n";
    std::ofstream(bundle / "plugin.ttl") << kPrefixes << "<urn:schematic:again:one> doap:name \"Read Once\" .\n";
    CLv2World& world = CLv2World::ForFolder(folder);
    const auto nameOf = [&world] {
        for (const Lv2PluginEntry& e : world.ListPlugins())
            if (e.m_uri == "urn:schematic:again:one")
                return e.m_name + " in " + e.m_bundle;
        return std::string("not listed");
    };
    EXPECT_EQ("Read Once in again.lv2", nameOf());
    std::filesystem::remove(bundle / "plugin.ttl");
    EXPECT_EQ("Read Once in again.lv2", nameOf());
    std::filesystem::remove_all(folder);
}
