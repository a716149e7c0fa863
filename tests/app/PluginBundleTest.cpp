// The bundle's description text and the ports it lists: URIs from ids
// (stable, distinct, plain characters), Turtle literals of awkward names,
// file references of names with blanks, and the ports of modules of several
// shapes (stereo effect, instrument, programs, latency).
#include "app/PluginBundle.h"
#include "app/PluginDocument.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"

#include <set>

#include "core/ModuleTestSupport.h"
#include "support/AppTestSupport.h"

namespace
{
// Kind numbers for Place. The symbol library and the registry must be set up first, which
// SetUpTestSuite does.
constexpr int kMonoIn = 75;
constexpr int kMonoOut = 76;
constexpr int kTemplateIn = 138;
constexpr int kMidiIn = 73;
constexpr int kPresetManagerKind = 190;

TEST(PluginUriTest, SameIdSameUriOtherIdsOtherUris)
{
    // Pairs that are easily confused: the first two differ only in the last character, the third
    // from the first only in case.
    const CString ids[] = { "Ab1}", "Ab1|", "aB1}", "~~~~", "VST1" };
    std::set<std::string> seen;
    for (const CString& id : ids)
    {
        const std::string uri = PluginUriFromId(id);
        // The id goes in again as a separate string, so the URI has to depend on the text alone.
        EXPECT_EQ(uri, PluginUriFromId(CString(id.GetString()))) << id.Std();
        EXPECT_TRUE(seen.insert(uri).second) << uri;
        // These characters may not stand inside a Turtle reference in angle brackets. The ids hold
        // some of them, such as } and |, and must come out encoded.
        EXPECT_EQ(std::string::npos, uri.find_first_of("<>\" {}|\\^`")) << uri;
    }
    // Each character becomes two hex digits: A is 41, b is 62, 1 is 31 and } is 7d.
    EXPECT_EQ("urn:schematic:lv2:4162317d", PluginUriFromId("Ab1}"));
    // The preset index counts from 0 and the name in the URI from 1, so index 1 gives preset2.
    EXPECT_EQ("urn:schematic:lv2:4162317d#preset2", PluginPresetUri("Ab1}", 1));
}

struct CLiteralCase
{
    const char* name;
    const char* text;
    const char* expected;
};

void PrintTo(const CLiteralCase& c, std::ostream* os) { *os << c.name; }

class TurtleLiteralTest : public ::testing::TestWithParam<CLiteralCase>
{
};

TEST_P(TurtleLiteralTest, EscapedAsTurtleReadsItBack)
{
    EXPECT_EQ(GetParam().expected, TurtleString(GetParam().text));
}

// In the last case the single byte E9, an accented e in Windows-1252, becomes the UTF-8 pair C3
// A9. The z behind \x01 is no hex digit, so the escape ends where it should.
const CLiteralCase kLiteralCases[] = {
    { "plain", "Gain", "\"Gain\"" },
    { "quote_and_backslash", "a\"b\\c", "\"a\\\"b\\\\c\"" },
    { "line_breaks", "a\r\nb\tc", "\"a\\r\\nb\\tc\"" },
    { "control_character", "a\x01z", "\"a\\u0001z\"" },
    { "windows_1252_accent", "caf\xe9", "\"caf\xc3\xa9\"" },
};
INSTANTIATE_TEST_SUITE_P(Texts, TurtleLiteralTest, ::testing::ValuesIn(kLiteralCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TurtleReferenceTest, FileNamesAndNumbers)
{
    EXPECT_EQ("<My%20Synth.so>", TurtleFileReference("My Synth.so"));
    // An unescaped # would begin a fragment, and > would close the reference early.
    EXPECT_EQ("<a%23b%3Ec.ttl>", TurtleFileReference("a#b>c.ttl"));
    EXPECT_EQ("0.5", TurtleNumber(0.5f));
    // Whole values keep their decimal point; a bare 1 would be read as an integer in Turtle, not a
    // decimal.
    EXPECT_EQ("1.0", TurtleNumber(1.0f));
    EXPECT_EQ("0.0", TurtleNumber(0.0f));
}

class PluginPortsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }

    // Connectors are placed in list order, at heights 4, 8 and so on, inputs at 2 and outputs at
    // 40. The lists therefore decide which connector is first.
    CInstCustom* Module(std::initializer_list<int> inputs, std::initializer_list<int> outputs)
    {
        CInstCustom* pTop = PlaceModule(m_synth.GetRootModule(), 10, 10, "Top");
        int y = 0;
        for (int kind : inputs)
            Place(pTop, kind, 2, y += 4);
        y = 0;
        for (int kind : outputs)
            Place(pTop, kind, 40, y += 4);
        return pTop;
    }

    static std::vector<std::string> Symbols(const CPluginPortLayout& layout)
    {
        std::vector<std::string> symbols;
        for (const CPluginPort& port : layout.ports)
            symbols.push_back(port.symbol.Std());
        return symbols;
    }

    CSynth m_synth;
};

TEST_F(PluginPortsTest, StereoEffectHasTwoAudioPortsEachWay)
{
    CInstCustom* pTop = Module({ kMonoIn, kTemplateIn }, { kMonoOut, kMonoOut });
    const CPluginPortLayout layout = DescribePluginPorts(pTop);
    EXPECT_EQ((std::vector<std::string> { "in_1", "in_2", "out_1", "out_2" }), Symbols(layout));
    EXPECT_EQ(1, layout.ports[1].index) << "the Template input, wired as Mono, is the module's second connector";
    // The fields are given by position: 3 is the version, expected as the revision, and false says
    // the module is no instrument.
    const std::string ttl = BuildPluginTurtle({ "Ab1}", "Stereo", "Me", 3, false, "Stereo.so", "Stereo.ttl" }, layout);
    EXPECT_EQ(std::string::npos, ttl.find("InstrumentPlugin"));
    EXPECT_NE(std::string::npos, ttl.find("doap:name \"Stereo\""));
    EXPECT_NE(std::string::npos, ttl.find("doap:revision \"3\""));
    EXPECT_NE(std::string::npos, ttl.find("foaf:name \"Me\""));
}

TEST_F(PluginPortsTest, InstrumentWithProgramsAndLatency)
{
    CInstCustom* pTop = Module({ kMidiIn }, { kMonoOut, kMonoOut });
    CInst* pManager = Place(pTop, kPresetManagerKind, 20, 20, "presets");
    // Placing the component is not enough; the module also has to be told which one is its preset
    // manager.
    pTop->SetPresetManager(pManager);
    Place(pTop, kDelayCompensationKindId, 20, 30, "delay");
    const CPluginPortLayout layout = DescribePluginPorts(pTop);
    // Audio ports come first, even before the MIDI input, followed by the program and latency
    // ports.
    EXPECT_EQ((std::vector<std::string> { "out_1", "out_2", "midi_in", "program", "latency" }), Symbols(layout));
    ASSERT_EQ(1u, layout.programNames.size());
    const CPluginBundleInfo info { "Syn1", "Synth", "", 0, true, "Synth.so", "Synth.ttl" };
    const std::string ttl = BuildPluginTurtle(info, layout);
    EXPECT_NE(std::string::npos, ttl.find("lv2:InstrumentPlugin"));
    EXPECT_NE(std::string::npos, ttl.find("lv2:designation lv2:latency"));
    // The label counts programs from 1, while the value sent to the port counts from 0.
    EXPECT_NE(std::string::npos, ttl.find("lv2:scalePoint [ rdfs:label \"Program 1\" ; rdf:value 0 ]"));
    EXPECT_NE(std::string::npos, ttl.find("pset:value 0"));
    const std::string manifest = BuildManifestTurtle(info, layout);
    EXPECT_NE(std::string::npos, manifest.find("lv2:binary <Synth.so>"));
    // The manifest must use the URI that PluginPresetUri gives for index 0, ending in preset1.
    EXPECT_NE(std::string::npos, manifest.find("<" + PluginPresetUri("Syn1", 0) + ">\n    a pset:Preset"));
}
}
