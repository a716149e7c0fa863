// Hosting VST 2 plug-ins: the small test plug-ins (a well-behaved gain and
// hostile ones, each refused with its reason while the process lives on),
// the host callback's answers, MIDI both ways, parameters, programs, chunk
// state (announced with its bank record, refusals seen), latency and the
// transport; and the folders plug-ins are found in.
#include "platform/vst/VSTPlugin.h"
#include "platform/vst/Vst2Folders.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace
{
// The name goes in without its ending: "Reverb.x86" becomes ".../Reverb.x86.so". VST2_TEST_PLUGINS
// has to come from the build as text, since nothing here defines it.
std::string TestPlugin(const std::string& name)
{
    return std::string(VST2_TEST_PLUGINS) + "/" + name + ".so";
}

// Keeps the MIDI and automation the plug-in sends.
class CRecordingOwner : public CVstPluginOwner
{
public:
    // The order of the five numbers is part of what the MIDI test checks: element 2 is data1, the
    // note, and element 4 is the frame within the block.
    void OnPluginMidi(int status, int channel, int data1, int data2, int frame) override
    {
        m_midi.push_back({ status, channel, data1, data2, frame });
    }
    // Each call is kept as it comes, without filtering, so a value the host should have dropped
    // would show up here as an extra entry.
    void OnPluginAutomate(int index, float value) override { m_automation.push_back({ index, value }); }
    std::vector<std::array<int, 5>> m_midi;
    std::vector<std::pair<int, float>> m_automation;
};

// Runs one block of frames through the plug-in: 2 inputs of value in.
std::vector<std::vector<float>> RunBlock(CHostedPlugin& plugin, int frames, float in)
{
    // The numbers of buffers follow the plug-in's own pin counts as the host reports them, so the
    // callers index the result by output, then by frame.
    std::vector<std::vector<float>> ins(size_t(plugin.GetNumInputs()), std::vector<float>(size_t(frames), in));
    // The outputs start at -9, a value no test expects: a buffer left unwritten can then be told
    // from one that was filled with silence.
    std::vector<std::vector<float>> outs(size_t(plugin.GetNumOutputs()), std::vector<float>(size_t(frames), -9.0f));
    // The pointers are taken once both sets of buffers have their final size. Adding a buffer
    // later could move the others' owners, so keep this order when changing it.
    std::vector<float*> pIns, pOuts;
    for (auto& b : ins)
        pIns.push_back(b.data());
    for (auto& b : outs)
        pOuts.push_back(b.data());
    // Whatever was queued for the plug-in, MIDI and transport included, is used up by this one
    // call. Tests that look for it therefore count in calls of RunBlock.
    plugin.Process(pIns.data(), pOuts.data(), frames);
    return outs;
}

// One plug-in that must not load. The same file can appear twice, with its trial and without,
// because the two ways give different texts for some faults.
struct RefusalCase
{
    std::string name;
    std::string file;           // in the test plug-ins' folder, or a path of its own
    // Handed to Load as its last argument: true runs the plug-in in a trial first, false opens it
    // straight in the test's process.
    bool probe;
    // The exact code Load must return. It separates a file that is no library, one without an
    // entry, an entry without a usable effect, and a plug-in refused for what it does.
    int result;
    std::string reason;         // a piece of the error
};
// GoogleTest finds this through the type's namespace and prints the row's name in a failure;
// otherwise it would dump the bytes of the struct. It has to stay in the same namespace as
// RefusalCase.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Vst2RefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

// After the refusal the object must look as if nothing had been loaded, yet still hold its error
// text. The reason is matched as a piece, so the wording around it may change.
TEST_P(Vst2RefusalTest, TheLoadIsRefusedWithItsReasonAndNothingStaysOpen)
{
    const RefusalCase& c = GetParam();
    // A slash marks a path to be used as it stands, such as the missing library's; a bare name is
    // looked up among the test plug-ins.
    std::string path = c.file.find('/') == std::string::npos ? TestPlugin(c.file) : c.file;
    // "text" is no test plug-in but a request to write one on the spot, so the path worked out
    // above is replaced.
    if (c.file == "text")
    {
        path = (std::filesystem::temp_directory_path() / "schematic-vst2-text.so").string();
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // Load opens the file.
        std::ofstream(path) << "not a shared object\n";
    }
    CRecordingOwner owner;
    CVSTPlugin plugin(&owner);
    EXPECT_EQ(c.result, plugin.Load(path, 48000.0, 512, c.probe));
    EXPECT_NE(std::string::npos, plugin.GetError().find(c.reason)) << plugin.GetError();
    EXPECT_FALSE(plugin.IsLoaded());
    EXPECT_EQ(nullptr, plugin.GetEffect());
    EXPECT_EQ(0, plugin.Dispatch(effGetVstVersion)) << "no effect open: the dispatcher answers 0";
    // The program goes on: a sound plug-in loads after it.
    CVSTPlugin good(&owner);
    // The refused object is still alive here and shares its owner with the new one, so anything it
    // left behind in the process would get in the way of this load.
    EXPECT_EQ(CVSTPlugin::kLoaded, good.Load(TestPlugin("good"), 48000.0, 512));
}

// The crash, the hang and the output that is not finite are listed with the trial alone: opened
// directly, the first two would take the test program down or stop it. The faults found while
// loading are listed both ways, and "noeffect" shows why the text is part of the row: the code is
// the same, the sentence differs. Row names must stay unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Hostile, Vst2RefusalTest,
    ::testing::Values(
        RefusalCase{ "Missing", "/nonexistent/plugin.so", true, CVSTPlugin::kNoLibrary, "does not load" },
        RefusalCase{ "NotASharedObject", "text", false, CVSTPlugin::kNoLibrary, "does not load" },
        RefusalCase{ "NoEntryTried", "noentry", true, CVSTPlugin::kNoEntry, "neither \"VSTPluginMain\" nor \"main\"" },
        RefusalCase{ "NoEntry", "noentry", false, CVSTPlugin::kNoEntry, "neither \"VSTPluginMain\" nor \"main\"" },
        RefusalCase{ "WrongMagicTried", "wrongmagic", true, CVSTPlugin::kNoEffect, "'VstP'" },
        RefusalCase{ "WrongMagic", "wrongmagic", false, CVSTPlugin::kNoEffect, "'VstP'" },
        RefusalCase{ "NoEffectTried", "noeffect", true, CVSTPlugin::kNoEffect, "no VST 2 effect" },
        RefusalCase{ "NoEffect", "noeffect", false, CVSTPlugin::kNoEffect, "gave no effect" },
        RefusalCase{ "CrashInOpen", "crashopen", true, CVSTPlugin::kRefused, "crashed in a trial run" },
        RefusalCase{ "HangInProcess", "hangprocess", true, CVSTPlugin::kRefused, "hung" },
        RefusalCase{ "NaNOutput", "nan", true, CVSTPlugin::kRefused, "not finite" }),
    RowName());

// The three loads cover the usual entry point, the old one and a plug-in without a name of its
// own.
TEST(Vst2HostTest, TheGoodPluginOpensWithItsNameCountsAndCapabilities)
{
    CRecordingOwner owner;
    CVSTPlugin plugin(&owner);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("good"), 48000.0, 512)) << plugin.GetError();
    EXPECT_TRUE(plugin.IsVst2());
    EXPECT_EQ("Test Gain", plugin.GetName());
    EXPECT_EQ(2, plugin.GetNumInputs());
    EXPECT_EQ(2, plugin.GetNumOutputs());
    EXPECT_FALSE(plugin.IsSynth());
    EXPECT_TRUE(plugin.CanReceiveMidi());
    EXPECT_TRUE(plugin.CanSendMidi());
    EXPECT_TRUE(plugin.CanDo("receiveVstMidiEvent"));
    // A capability the plug-in does not claim must come out false, which shows that CanDo does not
    // simply agree to whatever it is asked.
    EXPECT_FALSE(plugin.CanDo("bypass"));
    // The delay in samples that this test plug-in declares; it has nothing to do with the block
    // size of 512 given to Load.
    EXPECT_EQ(64, plugin.GetLatency());
    EXPECT_EQ(plugin.GetEffect()->user, &plugin) << "the effect finds its host object";
    // Opened, told the rate and the largest block, switched on.
    EXPECT_EQ(kVstVersion, plugin.Dispatch(effGetVstVersion));

    // The old entry point "main" serves as well.
    CVSTPlugin old(&owner);
    // The same effect name as above must come back, so the difference lies in the entry point and
    // not in what is loaded through it.
    ASSERT_EQ(CVSTPlugin::kLoaded, old.Load(TestPlugin("oldentry"), 48000.0, 512)) << old.GetError();
    EXPECT_EQ("Test Gain", old.GetName());

    // A plug-in that gives no name is named by its file, cut before the
    // first dot.
    CVSTPlugin nameless(&owner);
    // The file is "Reverb.x86.so". Cutting at the last dot would leave "Reverb.x86"; cutting at
    // the first leaves "Reverb".
    ASSERT_EQ(CVSTPlugin::kLoaded, nameless.Load(TestPlugin("Reverb.x86"), 48000.0, 512, false));
    EXPECT_EQ("Reverb", nameless.GetName());
}

// The default gain is 0.5, so an input of 0.25 gives 0.25 x 2 x 0.5 = 0.25. The position is then
// followed over three blocks of different lengths.
TEST(Vst2HostTest, AudioRunsThroughProcessReplacingAndTheClockCounts)
{
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("good"), 48000.0, 512, false));
    // Gain 0.5 doubles: out = in x 2 x gain.
    const auto outs = RunBlock(plugin, 256, 0.25f);
    // ASSERT stops at the first wrong sample; EXPECT could print up to 512 failures for the two
    // channels of 256 frames.
    for (const auto& channel : outs)
        for (float v : channel)
            ASSERT_FLOAT_EQ(0.25f, v);
    EXPECT_EQ(256.0, plugin.GetSamplePos());
    RunBlock(plugin, 100, 0.0f);
    // The position is a running sum of the frames processed since the load, 256 + 100, whatever
    // the input was.
    EXPECT_EQ(356.0, plugin.GetSamplePos());
    // Blocks beyond the largest the load allowed are cut to it.
    RunBlock(plugin, 512, 0.0f);
    // 356 + 512: a block of exactly the size given to Load counts in full.
    EXPECT_EQ(868.0, plugin.GetSamplePos());
}

// Values are read back through the effect after each write, so a write that went to the host alone
// would be noticed.
TEST(Vst2HostTest, ParametersAndProgramsReadAndWriteThroughTheEffect)
{
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("good"), 48000.0, 512, false));
    ASSERT_EQ(2, plugin.GetNumParams());
    EXPECT_EQ("Gain", plugin.GetParamName(0));
    EXPECT_EQ("Mix", plugin.GetParamName(1));
    EXPECT_EQ("dB", plugin.GetParamLabel(0));
    // This test plug-in shows its gain in thousandths: 0.5 reads "500", and the 0.125 set below
    // reads "125".
    EXPECT_EQ("500", plugin.GetParamDisplay(0));
    plugin.SetParameter(0, 0.125f);
    EXPECT_FLOAT_EQ(0.125f, plugin.GetParameter(0));
    EXPECT_EQ("125", plugin.GetParamDisplay(0));
    // Beyond the range, or not a number: nothing changes.
    plugin.SetParameter(0, std::nanf(""));
    // The plug-in has two parameters, so index 5 belongs to none. Parameter 0 is read after both
    // bad writes, and its earlier 0.125 must have survived them.
    plugin.SetParameter(5, 0.7f);
    EXPECT_FLOAT_EQ(0.125f, plugin.GetParameter(0));
    // The indices are one below the range, the first one past its end and one far beyond. Texts
    // answer with a fixed phrase, values with 0.
    for (int index : { -1, 2, 1000 })
    {
        EXPECT_EQ("Out of range", plugin.GetParamName(index));
        EXPECT_EQ("Out of range", plugin.GetParamDisplay(index));
        EXPECT_EQ("Out of range", plugin.GetParamLabel(index));
        EXPECT_EQ(0.0f, plugin.GetParameter(index));
    }

    ASSERT_EQ(2, plugin.GetNumPrograms());
    EXPECT_EQ("Unity", plugin.GetProgramName(0));
    EXPECT_EQ("Half", plugin.GetProgramName(1));
    // A program outside the range gives an empty name, unlike a parameter, which gives "Out of
    // range". Callers cannot treat the two alike.
    EXPECT_EQ("", plugin.GetProgramName(2));
    plugin.SetProgram(1);
    EXPECT_EQ(1, plugin.GetProgram());
    // Choosing a program overwrites parameters: the 0.125 set by hand above is gone and the
    // program's 0.25 stands.
    EXPECT_FLOAT_EQ(0.25f, plugin.GetParameter(0)) << "the program set its gain";
    // With two programs, 7 is ignored and is not cut to the last one. Since program 1 is both the
    // current and the last, starting from program 0 would be needed to tell those apart.
    plugin.SetProgram(7);
    EXPECT_EQ(1, plugin.GetProgram());
}

// Two instances are used so that nothing of the first can help the second: the bytes are the only
// thing that passes between them.
TEST(Vst2HostTest, TheChunkStateComesBackByteForByteInAnotherInstance)
{
    CVSTPlugin first(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, first.Load(TestPlugin("good"), 48000.0, 512, false));
    // The program is chosen before the parameter is set, because a program brings parameter values
    // of its own and could overwrite one set earlier.
    first.SetProgram(1);
    first.SetParameter(1, 0.375f);
    const std::string state = first.SaveState();
    ASSERT_FALSE(state.empty());
    EXPECT_EQ('T', state[0]) << "the plug-in's own chunk";

    CVSTPlugin second(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, second.Load(TestPlugin("good"), 48000.0, 512, false));
    // The length is passed along with the data: a chunk is raw bytes and may hold zeros, so it
    // cannot be treated as text that ends at the first one.
    ASSERT_TRUE(second.RestoreState(state.data(), state.size()));
    EXPECT_EQ(state, second.SaveState());
    // This instance had neither a program nor a parameter set by the test, so both values come
    // from the chunk.
    EXPECT_EQ(1, second.GetProgram());
    EXPECT_FLOAT_EQ(0.375f, second.GetParameter(1));
}

// A stored state goes to the plug-in after the record effBeginLoadBank
// takes, naming the plug-in; the plug-in may answer 0 to effSetChunk whether
// it took the state or not, so a 0 is a refusal only when its state stayed
// its own. A refusal changes nothing and says why.
struct StateCase
{
    std::string name;
    std::string file;
    float level;                // the level in the stored state (0.5 is the default)
    // Both what RestoreState must return and which half of the test applies: the new state in
    // place, or the defaults untouched.
    bool restored;
    std::string reason;         // a piece of the error when refused
};
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class Vst2StateTest : public ::testing::TestWithParam<StateCase>
{
};

// The state is made by one instance and offered to a second of the same plug-in. That second one
// starts at its defaults, so a state taken and a state ignored leave different bytes behind.
TEST_P(Vst2StateTest, TheStateGoesInAfterTheBankRecordAndARefusalChangesNothing)
{
    const StateCase& c = GetParam();
    CVSTPlugin first(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, first.Load(TestPlugin(c.file), 48000.0, 512, false)) << first.GetError();
    first.SetParameter(0, c.level);
    const std::string state = first.SaveState();
    // Six bytes are the test plug-in's own chunk. The form the host writes for plug-ins without
    // chunks is longer, at least 16 bytes in the test further down.
    ASSERT_EQ(6u, state.size());

    CVSTPlugin second(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, second.Load(TestPlugin(c.file), 48000.0, 512, false));
    // Taken before the restore, since it is the only record of what the plug-in held if the state
    // is refused.
    const std::string defaults = second.SaveState();
    EXPECT_EQ(c.restored, second.RestoreState(state.data(), state.size()));
    // The test plug-in reports through parameter 1 how the bank record reached it, so this is
    // checked for refused states too: the record must have been sent in every row.
    EXPECT_EQ(1.0f, second.GetParameter(1)) << "effBeginLoadBank's record (2: a null pointer, 3: another plug-in's, "
                                               "0: none was sent)";
    if (c.restored)
    {
        EXPECT_EQ(state, second.SaveState());
        return;
    }
    // The whole chunk is compared first and then the level by itself, which must still be the
    // default 0.5 and not the 0.25 that was offered.
    EXPECT_EQ(defaults, second.SaveState()) << "a refusal changes nothing";
    EXPECT_EQ(0.5f, second.GetParameter(0));
    EXPECT_NE(std::string::npos, second.GetError().find(c.reason)) << second.GetError();
}

// The two "refusesstate" rows differ in the level alone. At 0.25 the plug-in keeps its 0.5, its
// state differs from the one offered, and that is a refusal. At 0.5 it ignores the chunk just the
// same, but already holds that very state, so the restore counts as done.
INSTANTIATE_TEST_SUITE_P(
    Chunks, Vst2StateTest,
    ::testing::Values(StateCase{ "TakenAndSaidSo", "hostaudio_takesstate", 0.25f, true, "" },
                      StateCase{ "TakenAnswering0", "hostaudio_takesquietly", 0.25f, true, "" },
                      StateCase{ "Ignored", "hostaudio_refusesstate", 0.25f, false, "did not take the state" },
                      StateCase{ "IgnoredButAlreadyItsOwn", "hostaudio_refusesstate", 0.5f, true, "" },
                      StateCase{ "BankRefused", "hostaudio_refusesbank", 0.25f, false, "effBeginLoadBank" }),
    RowName());

TEST(Vst2HostTest, AParameterStateThatIsNotOursOrCutShortIsRefusedWithItsReason)
{
    // A plug-in without chunks: its program and parameter values in our form.
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("hostaudio_notfinite"), 48000.0, 512, false));
    const std::string state = plugin.SaveState();
    // Guards the write to byte 12 below, which would lie outside a shorter state.
    ASSERT_GE(state.size(), 16u);
    std::string cut = state;
    // The bytes keep their number; what changes is the count they announce, so the reader must
    // compare it with the length that is really there before it reads the values.
    cut[12] = 100;      // a hundred values said, two given
    const std::pair<std::string, const char*> cases[] = {
        { "a chunk of another form", "not the program and parameters" }, { cut, "cut short" } };
    // Both refusals are made on one instance, and the untouched state is offered to it afterwards:
    // a refusal must not leave it unable to take a good one.
    for (const auto& c : cases)
    {
        EXPECT_FALSE(plugin.RestoreState(c.first.data(), c.first.size())) << c.second;
        EXPECT_NE(std::string::npos, plugin.GetError().find(c.second)) << plugin.GetError();
    }
    EXPECT_TRUE(plugin.RestoreState(state.data(), state.size()));
}

// The echo makes the plug-in's input visible: what the owner records shows which events went in,
// in what order and at which frame.
TEST(Vst2HostTest, MidiGoesInAsEventsAndComesBackAtItsFrame)
{
    CRecordingOwner owner;
    CVSTPlugin plugin(&owner);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("good"), 48000.0, 512, false));
    // Six more than the queue holds. The first 64 calls, i = 0 to 63, must answer true and the
    // last six false: a full queue turns the new event away and keeps the older ones.
    for (int i = 0; i < 70; i++)
        EXPECT_EQ(i < CHostedPlugin::kMaxQueuedMidi, plugin.QueueMidi(0x90, uint8_t(40 + i), 100)) << i;
    RunBlock(plugin, 64, 0.0f);
    // The plug-in echoes each note one up, at frame 0 of the block.
    ASSERT_EQ(size_t(CHostedPlugin::kMaxQueuedMidi), owner.m_midi.size());
    // Status and channel arrive as separate numbers: the 0x90 queued with note 40 and velocity 100
    // comes back as 0x90, channel 0, note 41, velocity 100, frame 0.
    EXPECT_EQ((std::array<int, 5>{ 0x90, 0, 41, 100, 0 }), owner.m_midi.front());
    // The last event accepted was i = 63, note 103, echoed as 104. A queue that dropped its oldest
    // events instead would end at 110.
    EXPECT_EQ(40 + 63 + 1, owner.m_midi.back()[2]);
    // The queue is empty again: nothing comes back from the next block.
    owner.m_midi.clear();
    RunBlock(plugin, 64, 0.0f);
    EXPECT_TRUE(owner.m_midi.empty());
    // The queue was full before the first block, so this also shows that running a block makes
    // room again.
    EXPECT_TRUE(plugin.QueueMidi(0x80, 40, 0));
}

// The transport is checked twice: through the audio, as the plug-in saw it during a block, and
// through the callback, as it stands after the block.
TEST(Vst2HostTest, ThePluginReadsTheTransportTheHostGives)
{
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("good"), 48000.0, 512, false));
    // With gain 0 the test plug-in writes the tempo it reads into the last
    // sample of its second output.
    plugin.SetParameter(0, 0.0f);
    // Index 1 is the second output and 63 the last of 64 frames. No transport has been set yet, so
    // this is the host's default tempo.
    EXPECT_EQ(120.0f, RunBlock(plugin, 64, 0.0f)[1][63]) << "the stand-alone program's 120";
    HostedTransport transport;
    transport.tempo = 97.5;
    transport.numerator = 3;
    transport.playing = true;
    transport.ppqPosition = 8.0;
    transport.ppqValid = true;
    plugin.SetTransport(transport);
    EXPECT_EQ(97.5f, RunBlock(plugin, 64, 0.0f)[1][63]);
    // The callback answers with an integer that carries the address of the time record, hence the
    // cast. The record is the host's, so it is read here and not freed.
    auto* pTime = reinterpret_cast<const VstTimeInfo*>(
        CVSTPlugin::HostCallback(plugin.GetEffect(), audioMasterGetTime, 0, 0, nullptr, 0.0f));
    ASSERT_NE(nullptr, pTime);
    EXPECT_EQ(48000.0, pTime->sampleRate);
    EXPECT_EQ(3, pTime->timeSigNumerator);
    // With three quarters to a bar, bars begin at 0, 3, 6 and 9. Quarter 8 lies in the one that
    // began at 6.
    EXPECT_EQ(6.0, pTime->barStartPos) << "bars of three quarters: the bar that holds quarter 8";
    EXPECT_TRUE(pTime->flags & kVstTransportPlaying);
    EXPECT_TRUE(pTime->flags & kVstTempoValid);
    // One block has run since the transport was set: 64 / 48000 seconds at 97.5 / 60 quarters a
    // second is about 0.00217, so the position reads about 8.00217.
    EXPECT_NEAR(8.0 + 64.0 / 48000.0 * 97.5 / 60.0, pTime->ppqPos, 1e-9) << "the position moves while playing";
    // This call answers in ten-thousandths of a beat per minute: 97.5 x 10000 = 975000.
    EXPECT_EQ(975000, CVSTPlugin::HostCallback(plugin.GetEffect(), audioMasterTempoAt, 0, 0, nullptr, 0.0f));
}

// One question put to the host callback. The rows need no index or value, since the test passes 0
// for both.
struct AnswerCase
{
    std::string name;
    VstInt32 opcode;
    std::string text;           // the pointer's text, or empty for none
    VstIntPtr answer;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class Vst2HostAnswerTest : public ::testing::TestWithParam<AnswerCase>
{
};

// The load uses 44100 and 1024, unlike the 48000 and 512 of most other tests, so that the rate and
// block size answered must be those of this instance.
TEST_P(Vst2HostAnswerTest, TheHostCallbackAnswers)
{
    const AnswerCase& c = GetParam();
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("good"), 44100.0, 1024, false));
    // The callback takes a pointer it may write through, so the row's text is copied into a buffer
    // of its own. A row without text passes an empty string, not a null pointer.
    char buffer[256] = {};
    std::snprintf(buffer, sizeof(buffer), "%s", c.text.c_str());
    // With the plug-in's effect and with none (a plug-in asking from its entry).
    EXPECT_EQ(c.answer, CVSTPlugin::HostCallback(plugin.GetEffect(), c.opcode, 0, 0, buffer, 0.0f));
    // These three depend on a particular plug-in: its rate, its block size, its count of display
    // changes. Without an effect there is no instance to ask, so they are left out of the second
    // call.
    if (c.opcode != audioMasterGetSampleRate && c.opcode != audioMasterGetBlockSize &&
        c.opcode != audioMasterUpdateDisplay)
    {
        EXPECT_EQ(c.answer, CVSTPlugin::HostCallback(nullptr, c.opcode, 0, 0, buffer, 0.0f));
    }
}

// A capability the host lacks is answered with -1, a plain no, whether the host knows the word or
// not. An opcode it does not handle, such as 99, is answered with 0. New rows whose answer depends
// on the instance must also be added to the exception in the test above.
INSTANTIATE_TEST_SUITE_P(
    Opcodes, Vst2HostAnswerTest,
    ::testing::Values(AnswerCase{ "Version", audioMasterVersion, "", kVstVersion },
                      AnswerCase{ "CurrentId", audioMasterCurrentId, "", 0x616F6678 },
                      AnswerCase{ "SampleRate", audioMasterGetSampleRate, "", 44100 },
                      AnswerCase{ "BlockSize", audioMasterGetBlockSize, "", 1024 },
                      AnswerCase{ "Quantization", audioMasterGetParameterQuantization, "", 1001 },
                      AnswerCase{ "NeedIdle", audioMasterNeedIdle, "", 1 },
                      AnswerCase{ "VendorVersion", audioMasterGetVendorVersion, "", 90 },
                      AnswerCase{ "Language", audioMasterGetLanguage, "", 1 },
                      AnswerCase{ "UpdateDisplay", audioMasterUpdateDisplay, "", 1 },
                      AnswerCase{ "CanSendMidi", audioMasterCanDo, "sendVstMidiEvent", 1 },
                      AnswerCase{ "CanSendEvents", audioMasterCanDo, "sendVstEvents", 1 },
                      AnswerCase{ "CanSendTime", audioMasterCanDo, "sendVstTimeInfo", 1 },
                      AnswerCase{ "CanReceiveMidi", audioMasterCanDo, "receiveVstMidiEvent", 1 },
                      AnswerCase{ "CannotOffline", audioMasterCanDo, "offline", -1 },
                      AnswerCase{ "CannotUnknown", audioMasterCanDo, "anythingElse", -1 },
                      AnswerCase{ "Unlisted", 99, "", 0 },
                      AnswerCase{ "WantMidi", audioMasterWantMidi, "", 0 }),
    RowName());

TEST(Vst2HostTest, TheVendorAndProductAreDefaultAndDisplayUpdatesAreCounted)
{
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("good"), 44100.0, 256, false));
    for (VstInt32 opcode : { audioMasterGetVendorString, audioMasterGetProductString })
    {
        // The x's show whether the answer brings its own terminator: without one the text would
        // read "Defaultxxxxx".
        char text[kVstMaxVendorStrLen] = "xxxxxxxxxxxx";
        CVSTPlugin::HostCallback(plugin.GetEffect(), opcode, 0, 0, text, 0.0f);
        EXPECT_STREQ("Default", text);
    }
    // Zero right after the load, so the count below consists of the two calls made here. Taking
    // the count also resets it, which the last line checks.
    EXPECT_EQ(0, plugin.TakeDisplayChanges());
    CVSTPlugin::HostCallback(plugin.GetEffect(), audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    CVSTPlugin::HostCallback(plugin.GetEffect(), audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(2, plugin.TakeDisplayChanges());
    EXPECT_EQ(0, plugin.TakeDisplayChanges());
}

// The callback receives just the effect, so reaching this owner also proves the way from the
// effect back to its host object.
TEST(Vst2HostTest, AutomationFromThePluginReachesTheOwner)
{
    CRecordingOwner owner;
    CVSTPlugin plugin(&owner);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("good"), 44100.0, 256, false));
    EXPECT_EQ(0, CVSTPlugin::HostCallback(plugin.GetEffect(), audioMasterAutomate, 1, 0, nullptr, 0.625f));
    // A value that is not a number must stop at the host. The size of 1 below shows that the first
    // call got through and this one did not.
    CVSTPlugin::HostCallback(plugin.GetEffect(), audioMasterAutomate, 1, 0, nullptr, std::nanf(""));
    ASSERT_EQ(1u, owner.m_automation.size());
    EXPECT_EQ(1, owner.m_automation[0].first);
    EXPECT_EQ(0.625f, owner.m_automation[0].second);
}

// ---- Guards against sloppy plug-ins

INSTANTIATE_TEST_SUITE_P(
    Guards, Vst2RefusalTest,
    ::testing::Values(
        RefusalCase{ "NameFloodsTheBufferTried", "guardfloodname", true, CVSTPlugin::kRefused,
                     "wrote its effect name past the 4096 bytes" },
        RefusalCase{ "NameFloodsTheBuffer", "guardfloodname", false, CVSTPlugin::kRefused,
                     "wrote its effect name past the 4096 bytes" },
        RefusalCase{ "DisplayFloodsTheBufferInTheTrial", "guardflooddisplay", true, CVSTPlugin::kRefused,
                     "wrote the display of parameter 0 past" },
        RefusalCase{ "PropertiesFloodTheBufferInTheTrial", "guardfloodproperties", true, CVSTPlugin::kRefused,
                     "wrote the properties of parameter 0 past" },
        RefusalCase{ "HugeParameterCountTried", "guardhugeparams", true, CVSTPlugin::kRefused,
                     "asks for 2147483647 parameters; at most 100000 are hosted" },
        RefusalCase{ "HugeParameterCount", "guardhugeparams", false, CVSTPlugin::kRefused,
                     "asks for 2147483647 parameters; at most 100000 are hosted" },
        RefusalCase{ "HugeProgramCount", "guardhugeprograms", false, CVSTPlugin::kRefused,
                     "asks for 2147483647 programs; at most 100000 are hosted" },
        RefusalCase{ "SixtyFivePinsInOpenTried", "guardopen65", true, CVSTPlugin::kRefused,
                     "asks for 65 inputs; at most 64 are hosted" },
        RefusalCase{ "SixtyFivePinsInOpen", "guardopen65", false, CVSTPlugin::kRefused,
                     "asks for 65 inputs; at most 64 are hosted" },
        RefusalCase{ "TwoThousandOutputsInOpen", "guardopen2000out", false, CVSTPlugin::kRefused,
                     "asks for 2000 outputs; at most 64 are hosted" },
        // The trial's own run would allocate for these counts: the count is
        // what is refused, not a hang or a crash of the trial.
        RefusalCase{ "HundredThousandOutputsInOpenTried", "guardopen100000out", true, CVSTPlugin::kRefused,
                     "the plug-in asks for 100000 outputs; at most 64 are hosted" },
        RefusalCase{ "NegativeOutputsInOpenTried", "guardopenminusout", true, CVSTPlugin::kRefused,
                     "the plug-in asks for -1 outputs; at most 64 are hosted" }),
    RowName());

// One plug-in whose texts are too long for the interface but still fit the host's buffer. Such a
// plug-in is hosted with its texts cut, not refused.
struct LongTextCase
{
    std::string name;
    std::string file;
    // With the trial, the same long texts must also get through the checks made there.
    bool probe;
    char fill;                  // what the plug-in writes into every text
};
void PrintTo(const LongTextCase& c, std::ostream* os) { *os << c.name; }

class Vst2LongTextTest : public ::testing::TestWithParam<LongTextCase>
{
};

TEST_P(Vst2LongTextTest, TextsLongerThanTheInterfaceAllowsAreCutToItsLengths)
{
    const LongTextCase& c = GetParam();
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin(c.file), 48000.0, 512, c.probe)) << plugin.GetError();
    // The interface's lengths include the terminating zero, so one character fewer is kept: a
    // limit of 8 would leave 7.
    auto cut = [&](size_t length) { return std::string(length - 1, c.fill); };
    // Each kind of text has a limit of its own. One common limit for all of them would fail some
    // of these lines.
    EXPECT_EQ(cut(kVstMaxEffectNameLen), plugin.GetName());
    EXPECT_EQ(cut(kVstMaxLabelLen), plugin.GetParamName(1));
    EXPECT_EQ(cut(kVstMaxLabelLen), plugin.GetParamLabel(0));
    EXPECT_EQ(cut(kVstMaxLabelLen), plugin.GetParamDisplay(0));
    EXPECT_EQ(cut(kVstMaxProgNameLen), plugin.GetProgramName(1));
    EXPECT_EQ(cut(kVstMaxVendorStrLen), plugin.AskText(effGetVendorString));
    EXPECT_EQ(cut(kVstMaxProductStrLen), plugin.AskText(effGetProductString));
    EXPECT_EQ("", plugin.TakeRefusal()) << "long texts inside the buffer are no refusal";
    // A last look at the sound: 0.25 goes in and comes out, so cutting texts did not disturb the
    // effect.
    EXPECT_FLOAT_EQ(0.25f, RunBlock(plugin, 64, 0.25f)[1][63]);
}

// The "Unterminated" rows leave it to the host to end the text. It must cut by length and cannot
// rely on finding a zero among the bytes the plug-in wrote.
INSTANTIATE_TEST_SUITE_P(
    Guards, Vst2LongTextTest,
    ::testing::Values(LongTextCase{ "ThreeHundredBytesTried", "guardlongtext", true, 'L' },
                      LongTextCase{ "ThreeHundredBytes", "guardlongtext", false, 'L' },
                      LongTextCase{ "AKilobyteUnterminatedTried", "guardunterminated", true, 'U' },
                      LongTextCase{ "AKilobyteUnterminated", "guardunterminated", false, 'U' }),
    RowName());

TEST(Vst2HostTest, ATextFloodAfterLoadEmptiesTheTextAndIsSaidOnceWhileTheAudioGoesOn)
{
    // Loaded without its trial, which would have refused it.
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("guardflooddisplay"), 48000.0, 512, false));
    // Asked before the display on purpose. The same call must give nothing further down, which
    // shows that the flood silenced it and not some lack in the plug-in.
    EXPECT_EQ("Level", plugin.GetParamName(0));
    EXPECT_EQ("", plugin.TakeRefusal());
    EXPECT_EQ("", plugin.GetParamDisplay(0));
    // The reason is handed over once and then cleared, so it is kept in a variable for the check
    // and its message.
    const std::string why = plugin.TakeRefusal();
    EXPECT_NE(std::string::npos, why.find("wrote the display of parameter 0 past the 4096 bytes")) << why;
    EXPECT_EQ("", plugin.TakeRefusal()) << "said once";
    EXPECT_EQ("", plugin.GetParamName(0)) << "its texts are no longer asked";
    EXPECT_EQ("", plugin.GetProgramName(0));
    // Losing its texts does not cost the plug-in its audio: the block still runs through it and
    // gives 0.25 for 0.25.
    EXPECT_FLOAT_EQ(0.25f, RunBlock(plugin, 64, 0.25f)[0][10]);
}

// A parameter's name is the label of its properties where the plug-in
// describes it (an exported module's "Tone Level", which the name call cuts
// to "Tone Le"); the name call's answer where it does not, or describes it
// without a label. Loaded with and without the trial, which asks every text.
TEST(Vst2HostTest, AParametersNameIsItsPropertiesLabelWhereThePluginGivesOne)
{
    // The trial asks for the same texts beforehand, so both ways are needed to show that its
    // questions change nothing about the names.
    for (const bool probe : { true, false })
    {
        // The checks are the same in both rounds; this adds the round to a failure's message.
        SCOPED_TRACE(probe ? "tried" : "loaded without its trial");
        CVSTPlugin plugin(nullptr);
        ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("paramnames"), 48000.0, 512, probe))
            << plugin.GetError();
        // AskText puts the name call to the plug-in directly and skips its properties, which is
        // what makes the difference to GetParamName visible: seven characters here, ten there.
        EXPECT_EQ("Tone Le", plugin.AskText(effGetParamName, 0)) << "the name call, as the plug-in cuts it";
        EXPECT_EQ("Tone Level", plugin.GetParamName(0)) << "described";
        // The plug-in writes a label here although it answers that it does not describe the
        // parameter. The answer decides, not what the buffer holds.
        EXPECT_EQ("Gain", plugin.GetParamName(1)) << "not described: the scribbled label is not its name";
        EXPECT_EQ("Mix", plugin.GetParamName(2)) << "described without a label";
        // The plug-in has parameters 0 to 2, so 3 is the first index past the end. It is turned
        // down before the properties come into it.
        EXPECT_EQ("Out of range", plugin.GetParamName(3));
        EXPECT_EQ("", plugin.TakeRefusal());
    }
}

TEST(Vst2HostTest, PropertiesFloodingTheBufferAfterLoadEmptyTheNameAndAreSaidOnce)
{
    // Loaded without its trial, which would have refused it.
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("guardfloodproperties"), 48000.0, 512, false));
    // The name call is no way out after a flood: the name stays empty, although that call would
    // normally serve where the properties give none.
    EXPECT_EQ("", plugin.GetParamName(0));
    const std::string why = plugin.TakeRefusal();
    EXPECT_NE(std::string::npos, why.find("wrote the properties of parameter 0 past the 4096 bytes")) << why;
    // Parameter 1 was not asked before. The flood of parameter 0 silences the texts of the whole
    // plug-in, not just of the one that caused it.
    EXPECT_EQ("", plugin.GetParamName(1)) << "its texts are no longer asked";
    EXPECT_EQ("", plugin.TakeRefusal()) << "said once";
    EXPECT_FLOAT_EQ(0.25f, RunBlock(plugin, 64, 0.25f)[0][10]);
}

// One change of counts that the test plug-in makes to itself after loading, and what the host must
// make of it.
struct PinChangeCase
{
    std::string name;
    VstInt32 index;             // the new inputs, or -1: value is the new parameter count
    VstIntPtr value;            // the new outputs
    // When false, the plug-in changes its counts silently, and the host has to notice by looking
    // at them itself.
    bool told;                  // with audioMasterIOChanged
    std::string reason;         // a piece of what TakeRefusal says; empty: none
    bool runs;                  // the plug-in still runs after it
};
void PrintTo(const PinChangeCase& c, std::ostream* os) { *os << c.name; }

class Vst2PinChangeTest : public ::testing::TestWithParam<PinChangeCase>
{
};

// The change is made between the load and the next block, the moment when a host relying on the
// counts it loaded would hand over too few buffers.
TEST_P(Vst2PinChangeTest, PinsChangedWhileRunningAreHostedUpToTheLimitAndRefusedBeyond)
{
    const PinChangeCase& c = GetParam();
    CVSTPlugin plugin(nullptr);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(TestPlugin("guardchangespins"), 48000.0, 512)) << plugin.GetError();
    // The vendor call is the test plug-in's remote control: index and value carry the new counts,
    // and the last argument says whether it tells the host, 0 for yes and 1 for no.
    EXPECT_EQ(0, plugin.Dispatch(effVendorSpecific, c.index, c.value, nullptr, c.told ? 0.0f : 1.0f))
        << "the host takes no change";
    // RunBlock still passes two buffers each way, even when the plug-in has just gone to 64. The
    // host has to supply the rest itself.
    const auto outs = RunBlock(plugin, 64, 0.25f);
    // The component's pins stay as they were loaded.
    EXPECT_EQ(2, plugin.GetNumInputs());
    ASSERT_EQ(2u, outs.size());
    // A refused plug-in gives silence: 0, not the -9 the buffers were filled with, so the host
    // must clear them. A plug-in left without inputs puts out 0.5; otherwise the input's 0.25
    // comes through.
    const float expected = !c.runs ? 0.0f : c.index == 0 ? 0.5f : 0.25f;
    EXPECT_FLOAT_EQ(expected, outs[0][0]);
    EXPECT_FLOAT_EQ(expected, outs[1][63]);
    const std::string why = plugin.TakeRefusal();
    if (c.reason.empty())
    {
        EXPECT_EQ("", why);
    }
    else
    {
        EXPECT_NE(std::string::npos, why.find(c.reason)) << why;
    }
    EXPECT_EQ("", plugin.TakeRefusal()) << "said once";
    // A parameter count beyond the bound is handled more mildly than pins: it is reported and cut,
    // and the plug-in goes on running.
    if (c.index == -1)
    {
        EXPECT_EQ(CVSTPlugin::kMaxParams, plugin.GetNumParams()) << "an impossible count is cut to the bound";
    }
}

// The rows sit on both sides of the limit: 64 is hosted, 65 is refused. The negative row uses -5
// because -1 in that field means a change of the parameter count.
INSTANTIATE_TEST_SUITE_P(
    Guards, Vst2PinChangeTest,
    ::testing::Values(
        PinChangeCase{ "FourOutputs", 2, 4, true, "", true },
        PinChangeCase{ "SixtyFourEach", 64, 64, true, "", true },
        PinChangeCase{ "NoInputs", 0, 2, true, "", true },
        PinChangeCase{ "SixtyFiveOutputs", 2, 65, true, "asks for 65 outputs; at most 64 are hosted", false },
        PinChangeCase{ "HundredThousandOutputs", 2, 100000, true, "asks for 100000 outputs; at most 64 are hosted",
                       false },
        PinChangeCase{ "NegativeInputs", -5, 2, true, "asks for -5 inputs; at most 64 are hosted", false },
        PinChangeCase{ "ThousandOutputsUntold", 2, 1000, false, "asks for 1000 outputs; at most 64 are hosted",
                       false },
        PinChangeCase{ "HugeParameterCount", -1, 2147483647, true,
                       "asks for 2147483647 parameters; at most 100000 are hosted", true }),
    RowName());

// ---- Folders

class Vst2FoldersTest : public ::testing::Test
{
protected:
    // VST_PATH belongs to the whole process, so what these tests do to it would reach the tests
    // that run later.
    void SetUp() override
    {
        const char* pPath = std::getenv("VST_PATH");
        // Kept apart from the text, because a variable set to nothing and one not set are
        // different things to restore.
        m_hadPath = pPath != nullptr;
        // Copied, since the pointer from getenv may stop being valid at the first setenv or
        // unsetenv.
        m_savedPath = pPath ? pPath : "";
    }
    // GoogleTest runs this after a failed assertion too, so a test may return early without
    // putting the variable back.
    void TearDown() override
    {
        if (m_hadPath)
            setenv("VST_PATH", m_savedPath.c_str(), 1);
        else
            unsetenv("VST_PATH");
    }
    bool m_hadPath = false;
    std::string m_savedPath;
};

TEST_F(Vst2FoldersTest, TheUsualFoldersServeWithoutVstPathAndVstPathReplacesThem)
{
    // Removed explicitly: the machine running the tests may have a VST_PATH of its own.
    unsetenv("VST_PATH");
    const auto usual = Vst2SearchFolders("/plugins");
    // Stops the test before the fixed positions below are read from a list that is too short.
    ASSERT_GE(usual.size(), 3u);
    EXPECT_EQ("/plugins", usual[0]);
    EXPECT_EQ("/usr/lib/vst", usual[1]);
    // Searched for and not tied to a position: the order is fixed here for the first two folders
    // alone.
    EXPECT_NE(usual.end(), std::find(usual.begin(), usual.end(), "/usr/lib/lxvst"));
    // The trailing slash is dropped, the empty part between the two colons is skipped and the
    // second "/a" is a repeat, which leaves "/a" and "/b". The folder passed in still comes first.
    setenv("VST_PATH", "/a/:/b::/a", 1);
    EXPECT_EQ((std::vector<std::string>{ "/plugins", "/a", "/b" }), Vst2SearchFolders("/plugins"));
}

TEST_F(Vst2FoldersTest, ThePluginsAreListedBelowTheFoldersAndStoredNamesFindThemAgain)
{
    setenv("VST_PATH", VST2_TEST_PLUGINS, 1);
    const auto entries = ListVst2Plugins("");
    // Looks an entry up by its stored name. It gives the end when there is none, so the ASSERT
    // below has to come before its result is read.
    auto find = [&](const std::string& file) {
        return std::find_if(entries.begin(), entries.end(), [&](const Vst2PluginEntry& e) { return e.m_file == file; });
    };
    ASSERT_NE(entries.end(), find("good.so"));
    EXPECT_EQ("good", find("good.so")->m_name);
    EXPECT_EQ(TestPlugin("good"), find("good.so")->m_path);
    // The way back: a stored name alone must lead to the same path the listing gave.
    EXPECT_EQ(TestPlugin("good"), FindVst2Plugin("good.so", ""));
    // Debian's folders hold plug-ins in sub-folders: their stored name keeps it.
    unsetenv("VST_PATH");
    const std::string lsp = "lsp-plugins/comp-delay-mono.so";
    // These plug-ins may not be installed, and the checks are then skipped without failing the
    // test.
    if (std::filesystem::exists("/usr/lib/vst/" + lsp))
    {
        const auto usual = ListVst2Plugins("");
        EXPECT_NE(usual.end(), std::find_if(usual.begin(), usual.end(),
                                            [&](const Vst2PluginEntry& e) { return e.m_file == lsp; }));
        EXPECT_EQ("/usr/lib/vst/" + lsp, FindVst2Plugin(lsp, ""));
    }
    // Names that are no plain path below a folder find nothing.
    setenv("VST_PATH", VST2_TEST_PLUGINS, 1);
    // The path points at the test plug-ins again, so that good.so is within reach and a refusal is
    // due to the form of the name. "a/../good.so" comes down to good.so once simplified and is
    // turned down all the same, "good" lacks its ending, and "gone.so" is well formed but not
    // there.
    for (const char* name : { "/etc/passwd.so", "../vst2/good.so", "a/../good.so", "./good.so", "good", "", "gone.so",
                              "urn:schematic:test:pass" })
        EXPECT_EQ("", FindVst2Plugin(name, "")) << name;
    // The ending is compared without regard to case, and a sub-folder in front is allowed.
    EXPECT_TRUE(IsVst2FileName("x/ProM.SO"));
    EXPECT_FALSE(IsVst2FileName("http://lsp-plug.in/plugins/lv2/comp_delay_mono"));
}
}

namespace
{
// A folder of its own below the system's temporary folder, removed after.
struct ScratchFolder
{
    // The folder lives as long as this object. Pass it by reference: a copy would remove the
    // folder when the copy goes.
    std::filesystem::path path;
    ScratchFolder()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the X's.
        char pattern[] = "/tmp/vst2-scan-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchFolder()
    {
        // With an error code, remove_all reports a failure here and does not throw one out of a
        // destructor. It removes symbolic links themselves and does not follow them, which matters
        // to the test full of links.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    // Gives plain text, so the results can be joined with ":" into a search path.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as empty, without an error, so a caller that needs the
    // content must check its size.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> StoredNames(const std::vector<Vst2PluginEntry>& entries)
{
    std::vector<std::string> names;
    for (const Vst2PluginEntry& entry : entries)
        names.push_back(entry.m_file);
    // Sorted, so the comparisons do not depend on the order in which the folders were walked.
    std::sort(names.begin(), names.end());
    return names;
}
}

TEST_F(Vst2FoldersTest, OnlySharedObjectsExportingAVst2EntryAreListed)
{
    ScratchFolder folder;
    const std::string good = ReadFile(TestPlugin("good"));
    // Makes sure the plug-in was really read and is long enough for the header bytes changed and
    // the pieces cut below.
    ASSERT_GT(good.size(), 4096u);
    std::string noSections = good;      // the section table's offset past the end
    // In a 64-bit ELF header the section table's offset fills bytes 0x28 to 0x2f, lowest first.
    // Setting the lowest to 0xff and the highest to 0x7f gives an enormous offset that is still
    // positive as a signed number, so a check for negative values alone would miss it.
    noSections[0x28] = char(0xff);
    noSections[0x2f] = char(0x7f);
    struct Case
    {
        const char* name;
        std::string bytes;
        bool listed;
    };
    // The broken files fail at different depths: no ELF header at all, a header with nothing after
    // it, sections that are cut off, and a table that points outside the file. Each must be
    // answered with a no, not with a crash or a read past the end.
    const std::vector<Case> cases = {
        { "good.so", good, true },
        { "oldentry.so", ReadFile(TestPlugin("oldentry")), true },    // only "main"
        { "noentry.so", ReadFile(TestPlugin("noentry")), false },     // a library without the entries
        { "plain.so", ReadFile("/lib/x86_64-linux-gnu/libm.so.6"), false },
        { "notes.so", "just text, named like a library\n", false },
        { "empty.so", "", false },
        { "head.so", good.substr(0, 64), false },                     // cut after the ELF header
        { "half.so", good.substr(0, good.size() / 2), false },        // the symbols' sections cut off
        { "nosections.so", noSections, false },
    };
    for (const Case& c : cases)
        WriteFile(folder / c.name, c.bytes);
    for (const Case& c : cases)
        EXPECT_EQ(c.listed, ExportsVst2Entry(folder / c.name)) << c.name;
    EXPECT_FALSE(ExportsVst2Entry(folder / "missing.so"));
    // A folder is no plug-in either, even though it exists and has a path.
    EXPECT_FALSE(ExportsVst2Entry(folder.path.string()));
    setenv("VST_PATH", folder.path.c_str(), 1);
    // The listing must agree with the single checks above: just the two rows marked as listed
    // remain.
    EXPECT_EQ((std::vector<std::string>{ "good.so", "oldentry.so" }), StoredNames(ListVst2Plugins("")));
}

TEST_F(Vst2FoldersTest, EachFileIsListedOnceAndLinkLoopsEndTheWalk)
{
    ScratchFolder folder;
    const std::string first = folder / "first";
    const std::string second = folder / "second";
    std::filesystem::create_directories(first + "/sub");
    std::filesystem::create_directories(second);
    std::filesystem::copy_file(TestPlugin("good"), first + "/good.so");
    std::filesystem::copy_file(TestPlugin("oldentry"), first + "/sub/old.so");
    // A second name of the same file, a link back to the folder from inside
    // it, a loop of links, and a second folder on the path that is the
    // first one again under another name.
    std::filesystem::create_symlink("good.so", first + "/alias.so");
    // ".." is read from where the link lies, so sub/up leads back to "first". A walk that followed
    // it without remembering where it had been would go round for ever.
    std::filesystem::create_symlink("..", first + "/sub/up");
    // The target does not exist yet at this point, which a symbolic link allows. Together with the
    // next line, neither name leads to a real file.
    std::filesystem::create_symlink("loop-b", first + "/loop-a");
    std::filesystem::create_symlink("loop-a", first + "/loop-b");
    std::filesystem::create_symlink(first, second + "/again");
    std::filesystem::create_symlink(first + "/sub/old.so", second + "/old-elsewhere.so");
    // The order counts. "first" is walked before its own sub-folder, so old.so is stored as
    // "sub/old.so"; with the sub-folder in front it would be found as "old.so".
    setenv("VST_PATH", (first + ":" + second + ":" + first + "/sub").c_str(), 1);
    const auto entries = ListVst2Plugins("");
    // alias.so sorts first but links to good.so: the file keeps its own name.
    EXPECT_EQ((std::vector<std::string>{ "good.so", "sub/old.so" }), StoredNames(entries));
    // The path is the searched folder plus the stored name, so no entry may carry one that leads
    // through a link.
    for (const Vst2PluginEntry& entry : entries)
        EXPECT_EQ(first + "/" + entry.m_file, entry.m_path);
}

namespace
{
// Every folder below root (root too) made ten seconds old, as folders are
// that nothing changed lately: a scan of them is kept.
void AgeFolders(const std::string& root)
{
    // The first time is that of the last access, the second that of the last change; both go ten
    // seconds back.
    const timespec old[2] = { { time(nullptr) - 10, 0 }, { time(nullptr) - 10, 0 } };
    // The walk below yields what is inside the root but not the root itself.
    utimensat(AT_FDCWD, root.c_str(), old, 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        // is_directory looks through links, so the second condition is what keeps a linked folder,
        // possibly outside the root, from being changed.
        if (entry.is_directory() && !entry.is_symlink())
            utimensat(AT_FDCWD, entry.path().c_str(), old, 0);
    }
}
}

// A second opening of the chooser reuses the first scan while no folder it
// looked at changed (a file rewritten in place, its folder untouched, is
// not read again); any change to a folder is seen at the next scan.
TEST_F(Vst2FoldersTest, AScanIsReusedUntilAFolderItLookedAtChanges)
{
    struct ChangeCase
    {
        const char* what;
        // A plain function pointer, so the rows' lambdas cannot capture anything; they get the
        // folder as their argument.
        void (*change)(const ScratchFolder& folder);
        std::vector<std::string> listed;
    };
    // The rewritten file is opened for reading as well, which keeps its length and puts "junk"
    // over its first four bytes. It is no longer a library, so a fresh scan would drop good.so;
    // that it stays listed proves the first scan was reused. The other changes add or remove
    // names, which alters the time of the folder concerned.
    const std::vector<ChangeCase> cases = {
        { "nothing changed", [](const ScratchFolder&) {}, { "good.so", "sub/deep.so" } },
        { "a file rewritten in place",
          [](const ScratchFolder& f) { std::ofstream(f / "a/good.so", std::ios::binary | std::ios::in) << "junk"; },
          { "good.so", "sub/deep.so" } },
        { "a file added", [](const ScratchFolder& f) { std::filesystem::copy_file(TestPlugin("good"), f / "a/new.so"); },
          { "good.so", "new.so", "sub/deep.so" } },
        { "a file added in a sub-folder",
          [](const ScratchFolder& f) { std::filesystem::copy_file(TestPlugin("good"), f / "a/sub/two.so"); },
          { "good.so", "sub/deep.so", "sub/two.so" } },
        { "a sub-folder removed", [](const ScratchFolder& f) { std::filesystem::remove_all(f / "a/sub"); },
          { "good.so" } },
        { "a missing folder made",
          [](const ScratchFolder& f) {
              // This folder is on the search path from the start but does not exist at the first
              // scan, so the kept scan has to notice its appearing as well.
              std::filesystem::create_directory(f / "later");
              std::filesystem::copy_file(TestPlugin("oldentry"), f / "later/old.so");
          },
          { "good.so", "old.so", "sub/deep.so" } },
    };
    for (const ChangeCase& c : cases)
    {
        // A new folder for each row: its path differs from the last one's, so a scan kept from an
        // earlier row cannot answer for this one.
        ScratchFolder folder;
        std::filesystem::create_directories(folder / "a/sub");
        std::filesystem::copy_file(TestPlugin("good"), folder / "a/good.so");
        std::filesystem::copy_file(TestPlugin("good"), folder / "a/sub/deep.so");
        // This has to follow the copying, since adding a file sets its folder's time to now.
        AgeFolders(folder.path.string());
        setenv("VST_PATH", (folder / "a" + ":" + folder / "later").c_str(), 1);
        // The first scan is the one to be reused, so it must be right before the change is made;
        // if it is not, the remaining rows are not run.
        ASSERT_EQ((std::vector<std::string>{ "good.so", "sub/deep.so" }), StoredNames(ListVst2Plugins(""))) << c.what;
        c.change(folder);
        EXPECT_EQ(c.listed, StoredNames(ListVst2Plugins(""))) << c.what;
    }
}
