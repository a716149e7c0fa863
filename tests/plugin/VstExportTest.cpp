// Modules exported as VST 2 plug-ins, loaded back by the tests' own small
// host (VstTestHost.h): the effect record filled from the module and the
// document (pins, flags, id, version, texts, can-do answers), both entry
// names, audio through the stereo effect with two instances at once, the
// Levels module's programs and parameter (names, display, automation back
// to the host) and its preset state as the chunk (restored byte for byte;
// damaged chunks refused without a change), MIDI into an instrument and out
// of a module with XMIDI Out, the Delay Compensation's samples as the
// initial delay (a change told to the host), and a binary whose payload was damaged refusing to make
// an effect while the process goes on.
#include "app/PluginBundleExport.h"

#include "plugin/ExportedModules.h"
#include "plugin/StereoEffect.h"
#include "plugin/VstTestHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Builds small modules in a synth, exports them as VST 2 shared objects and drives the results
// through the C interface a real host would use. A test passes a module to Export, gives the
// returned path to a CVstTestHost, and gets an AEffect from Make. Audio runs after Start has
// passed the sample rate and block size, and Close ends the instance. OneBlock is the short way to
// hear an effect: it feeds silence and hands back two samples. The synth and the temporary folder
// come from the base fixture, so a test can export a module and later load or alter the file it
// wrote.
constexpr float kRate = 48000.0f;
// Both the block size announced through Start and the length of the test buffers, so a block never
// asks for more frames than the effect was told to expect.
constexpr int kBlock = 256;
// The two gains differ so that swapped channels would show. Both are powers of two, so the text
// the module stores them as and the products stay exact.
constexpr float kLeftGain = 0.5f;
constexpr float kRightGain = 0.25f;

// Packs four characters into the effect's id, the first in the highest byte: "St2}" is 0x53, 0x74,
// 0x32, 0x7D and gives 0x5374327D. Each character goes through uint8_t first, since a plain char
// may be signed and a negative one would spread ones over the higher bytes. The text must hold at
// least four characters.
VstInt32 IdOf(const char* id)
{
    return VstInt32((uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
                    (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3])));
}

class VstExportTest : public CPluginBundleTest
{
protected:
    // Writes into the "vst" folder and returns the path of the binary. The payload is left
    // uncompressed unless a test asks otherwise; the damage test takes that default and then edits
    // the document's bytes in place.
    std::string Export(CInstCustom* pModule, const char* name, const char* id, int kind = kPluginKindEffect,
                       bool compress = false)
    {
        return ExportTestBundle(pModule, m_folder / "vst", name, id, kind, compress, PluginFormat::vst2);
    }

    // The first output's first and last sample after one block of silence
    // in; both must agree for the block to be steady.
    static std::pair<float, float> OneBlock(AEffect* pEffect)
    {
        // Buffers are sized from the effect's own pin counts, so this works for instruments
        // without inputs as well. At least one output is required, because out[0] is read without
        // a check.
        std::vector<std::vector<float>> in(size_t(pEffect->numInputs), std::vector<float>(kBlock, 0.0f));
        // Filled with -7, a value no module here produces, so an output the effect leaves
        // unwritten cannot pass for silence or a level.
        std::vector<std::vector<float>> out(size_t(pEffect->numOutputs), std::vector<float>(kBlock, -7.0f));
        CVstTestHost::Process(pEffect, in, out, kBlock);
        // Two samples stand for the block; the ones between are not looked at. Every call also
        // moves the effect on by 256 frames.
        return { out[0][0], out[0][kBlock - 1] };
    }
};

TEST_F(VstExportTest, TheStereoEffectIsOneSharedObjectWhoseEffectDescribesTheModule)
{
    // The one export here with compression on, so loading it also covers a compressed document.
    const std::string binary = Export(BuildStereoEffect(m_synth.GetRootModule(), kLeftGain, kRightGain),
                                      "Stereo Gain", "St2}", kPluginKindEffect, true);
    EXPECT_EQ(m_folder / "vst/Stereo Gain.so", binary);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "vst/Stereo Gain.lv2")) << "no bundle beside it";
    CVstTestHost host(binary);
    ASSERT_TRUE(host.IsLoaded()) << host.Error();
    AEffect* pEffect = host.Make();
    ASSERT_NE(nullptr, pEffect);
    EXPECT_EQ(2, pEffect->numInputs);
    EXPECT_EQ(2, pEffect->numOutputs);
    EXPECT_EQ(0, pEffect->numPrograms);
    EXPECT_EQ(0, pEffect->numParams);
    // Compared as a whole rather than bit by bit: an extra flag, such as the synth flag, fails
    // here too.
    EXPECT_EQ(effFlagsCanReplacing | effFlagsProgramChunks, pEffect->flags);
    EXPECT_EQ(IdOf("St2}"), pEffect->uniqueID);
    EXPECT_EQ(2, pEffect->version);
    EXPECT_EQ(0, pEffect->initialDelay);
    EXPECT_NE(nullptr, pEffect->processReplacing);
    EXPECT_EQ("Stereo Gain", CVstTestHost::Text(pEffect, effGetEffectName));
    EXPECT_EQ("Stereo Gain", CVstTestHost::Text(pEffect, effGetProductString));
    EXPECT_EQ("Tests", CVstTestHost::Text(pEffect, effGetVendorString));
    EXPECT_EQ(kPlugCategEffect, CVstTestHost::Dispatch(pEffect, effGetPlugCategory));
    EXPECT_EQ(kVstVersion, CVstTestHost::Dispatch(pEffect, effGetVstVersion));
    // An array rather than a literal, because the dispatcher takes a pointer to non-const data. In
    // VST 2, effCanDo answers 1 for yes, -1 for no and 0 for not known.
    char receive[] = kVstHostCanReceiveVstMidiEvent;
    EXPECT_EQ(-1, CVstTestHost::Dispatch(pEffect, effCanDo, 0, 0, receive)) << "no Midi input";
    char unknown[] = "somethingElse";
    EXPECT_EQ(-1, CVstTestHost::Dispatch(pEffect, effCanDo, 0, 0, unknown));
    VstPinProperties pin {};
    // Pins count from 0 while their labels count from 1: index 1 is "Out 2", and index 2 is
    // already past the end.
    EXPECT_EQ(1, CVstTestHost::Dispatch(pEffect, effGetOutputProperties, 1, 0, &pin));
    EXPECT_STREQ("Out 2", pin.label);
    EXPECT_EQ(0, CVstTestHost::Dispatch(pEffect, effGetOutputProperties, 2, 0, &pin)) << "past the last pin";

    // The older entry name makes an instance of its own: both run at once
    // with their own signals.
    AEffect* pOld = host.Make(kVstEntryNameOld);
    ASSERT_NE(nullptr, pOld);
    ASSERT_NE(pEffect, pOld);
    CVstTestHost::Start(pEffect, kRate, kBlock);
    CVstTestHost::Start(pOld, kRate, kBlock);
    // The two instances get unrelated signals, and each signal differs between channels, so state
    // shared between instances or crossed channels would break the comparison. The ramp repeats
    // every 97 frames, which does not divide 256, so successive blocks hold different samples.
    auto sine = [](int channel, int frame) { return 0.8f * std::sin(0.05f * float(frame) + float(channel)); };
    auto ramp = [](int channel, int frame) { return float(frame % 97) / 97.0f - float(channel); };
    std::vector<std::vector<float>> inA(2, std::vector<float>(kBlock)), inB = inA, outA = inA, outB = inA;
    for (int block = 0; block < 6; block++)
    {
        // The last blocks are longer than the engine's step and shorter
        // than the block size: any length runs.
        const int frames = block < 4 ? kBlock : (block == 4 ? 100 : kBlock);
        // Counts whole blocks even after the short one: block 5 starts at signal frame 1280
        // although the effect has run 1124 frames. The jump does no harm, as a plain gain keeps no
        // memory of earlier samples. Inputs and expected values both use this offset.
        const int first = block * kBlock;
        for (int c = 0; c < 2; c++)
        {
            for (int k = 0; k < frames; k++)
            {
                inA[size_t(c)][size_t(k)] = sine(c, first + k);
                inB[size_t(c)][size_t(k)] = ramp(c, first + k);
            }
        }
        CVstTestHost::Process(pEffect, inA, outA, frames);
        CVstTestHost::Process(pOld, inB, outB, frames);
        for (int c = 0; c < 2; c++)
        {
            const float gain = c == 0 ? kLeftGain : kRightGain;
            for (int k = 0; k < frames; k++)
            {
                // Checks no further than frames: in the 100-frame block the rest of the buffers
                // still holds samples of the block before.
                ASSERT_NEAR(sine(c, first + k) * gain, outA[size_t(c)][size_t(k)], 1e-6f)
                    << "block " << block << ", frame " << k << ", channel " << c;
                ASSERT_NEAR(ramp(c, first + k) * gain, outB[size_t(c)][size_t(k)], 1e-6f)
                    << "old entry, block " << block << ", frame " << k << ", channel " << c;
            }
        }
    }
    host.Close(pOld);
    host.Close(pEffect);
}

TEST_F(VstExportTest, ProgramsAndTheParameterComeFromThePresetManager)
{
    const std::string binary = Export(BuildLevelPresets(m_synth.GetRootModule()), "Levels", "Lvl1");
    CVstTestHost host(binary);
    AEffect* pEffect = host.Make();
    ASSERT_NE(nullptr, pEffect);
    ASSERT_EQ(3, pEffect->numPrograms);
    ASSERT_EQ(1, pEffect->numParams);
    EXPECT_EQ(0, pEffect->numInputs);
    EXPECT_EQ(1, pEffect->numOutputs);
    CVstTestHost::Start(pEffect, kRate, kBlock);
    const char* names[3] = { "Low", "Mid", "High" };
    for (int p = 0; p < 3; p++)
        EXPECT_EQ(names[p], CVstTestHost::Text(pEffect, effGetProgramNameIndexed, p)) << p;
    // A null buffer is passed on purpose: the index must be refused before anything is written.
    EXPECT_EQ(0, CVstTestHost::Dispatch(pEffect, effGetProgramNameIndexed, 3, 0, nullptr)) << "past the last";
    // The short name is cut to the interface's eight bytes; the long one
    // comes with the parameter's properties.
    EXPECT_EQ("Paramet", CVstTestHost::Text(pEffect, effGetParamName, 0));
    VstParameterProperties properties {};
    EXPECT_EQ(1, CVstTestHost::Dispatch(pEffect, effGetParameterProperties, 0, 0, &properties));
    EXPECT_STREQ("Parameter 1", properties.label);
    EXPECT_EQ(1, CVstTestHost::Dispatch(pEffect, effCanBeAutomated, 0));
    EXPECT_EQ(0, CVstTestHost::Dispatch(pEffect, effCanBeAutomated, 1));
    EXPECT_NEAR(kProgramLevels[0], pEffect->getParameter(pEffect, 0), 1e-6f);
    EXPECT_EQ(0.0f, pEffect->getParameter(pEffect, 5)) << "out of range";

    // One change to the effect and the level expected after it, in the parameter as well as in the
    // sound.
    struct CStep
    {
        const char* name;
        int program;            // -1: none set
        float parameter;        // < 0: none set
        float level;
    };
    // The order matters, as each row starts from what the last one left. Setting 0.35 edits
    // program 2, so moving to program 1 and back must give 0.35, not the exported level. Then 1.7
    // is clamped to 1.0, and program 7 of three is ignored. The checks after the loop rely on this
    // end state: program 2, at 1.0.
    const CStep steps[] = {
        { "program_2", 2, -1.0f, kProgramLevels[2] },
        { "parameter", -1, 0.35f, 0.35f },
        { "program_1", 1, -1.0f, kProgramLevels[1] },
        { "program_2_keeps_what_was_set_in_it", 2, -1.0f, 0.35f },
        { "parameter_clamped", -1, 1.7f, 1.0f },
        { "program_out_of_range_changes_nothing", 7, -1.0f, 1.0f },
    };
    for (const CStep& step : steps)
    {
        if (step.program >= 0)
            CVstTestHost::Dispatch(pEffect, effSetProgram, 0, step.program);
        if (step.parameter >= 0.0f)
            pEffect->setParameter(pEffect, 0, step.parameter);
        // Read before any audio runs, so the host sees the new value at once. The block after it
        // must hold the level from its first sample to its last, with no glide.
        EXPECT_NEAR(step.level, pEffect->getParameter(pEffect, 0), 1e-6f) << step.name;
        const auto [first, last] = OneBlock(pEffect);
        EXPECT_NEAR(step.level, first, 1e-6f) << step.name;
        EXPECT_NEAR(step.level, last, 1e-6f) << step.name;
    }
    EXPECT_EQ(2, CVstTestHost::Dispatch(pEffect, effGetProgram));
    EXPECT_EQ("High", CVstTestHost::Text(pEffect, effGetProgramName));
    EXPECT_EQ("1.000", CVstTestHost::Text(pEffect, effGetParamDisplay, 0));
    EXPECT_TRUE(host.Automations().empty()) << "the host's own changes are not echoed back";
    host.Close(pEffect);
}

TEST_F(VstExportTest, ThePresetStateIsTheChunkAndComesBackByteForByte)
{
    const std::string binary = Export(BuildLevelPresets(m_synth.GetRootModule()), "Levels", "Lvl1");
    CVstTestHost host(binary);
    AEffect* pEffect = host.Make();
    ASSERT_NE(nullptr, pEffect);
    CVstTestHost::Start(pEffect, kRate, kBlock);
    CVstTestHost::Dispatch(pEffect, effSetProgram, 0, 2);
    pEffect->setParameter(pEffect, 0, 0.35f);
    // Holds program 2 selected with its level edited to 0.35, so the chunk carries both a
    // selection and a value that differ from the exported module.
    const std::vector<uint8_t> saved = CVstTestHost::Chunk(pEffect);
    ASSERT_FALSE(saved.empty());

    // Moves to another program and level before any restore; otherwise a restore that did nothing
    // would still pass.
    CVstTestHost::Dispatch(pEffect, effSetProgram, 0, 0);
    pEffect->setParameter(pEffect, 0, 0.9f);
    EXPECT_NEAR(0.9f, OneBlock(pEffect).first, 1e-6f);

    // Damaged states: refused, and nothing of them stays.
    const std::vector<uint8_t> before = CVstTestHost::Chunk(pEffect);
    // As long as a real chunk, so its length alone cannot be the reason for refusal. The formula
    // makes the same bytes on every run.
    std::vector<uint8_t> garbage(saved.size());
    for (size_t i = 0; i < garbage.size(); i++)
        garbage[i] = uint8_t(i * 37 + 11);
    std::vector<uint8_t> tagged = saved;
    tagged[tagged.size() / 2] ^= 0xFF;      // a count or a tag inside goes wrong, or just a value
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
        { "cut_short", std::vector<uint8_t>(saved.begin(), saved.begin() + long(saved.size() / 2)) },
        { "noise", garbage },
        { "head_only", std::vector<uint8_t>(saved.begin(), saved.begin() + 8) },
    };
    for (const auto& [name, bytes] : damaged)
    {
        // The table is const and the dispatcher wants a writable pointer, hence a copy for each
        // case.
        std::vector<uint8_t> copy = bytes;
        EXPECT_EQ(0, CVstTestHost::Dispatch(pEffect, effSetChunk, 0, VstIntPtr(copy.size()), copy.data())) << name;
        // The whole state is compared, then the sound. A reader that applied some values before it
        // found the damage would fail here.
        EXPECT_EQ(before, CVstTestHost::Chunk(pEffect)) << name;
        EXPECT_NEAR(0.9f, OneBlock(pEffect).first, 1e-6f) << name;
    }
    EXPECT_EQ(0, CVstTestHost::Dispatch(pEffect, effSetChunk, 0, 0, nullptr)) << "no data";

    std::vector<uint8_t> copy = saved;
    // The chunk's size travels in the value argument and the call answers 1 when the state is
    // taken, 0 when refused.
    EXPECT_EQ(1, CVstTestHost::Dispatch(pEffect, effSetChunk, 0, VstIntPtr(copy.size()), copy.data()));
    EXPECT_EQ(saved, CVstTestHost::Chunk(pEffect));
    EXPECT_EQ(2, CVstTestHost::Dispatch(pEffect, effGetProgram));
    EXPECT_NEAR(0.35f, pEffect->getParameter(pEffect, 0), 1e-6f);
    EXPECT_NEAR(0.35f, OneBlock(pEffect).first, 1e-6f);

    // A second instance, as a host reopening a song: the same state in,
    // the same bytes and the same sound out; a new sample rate keeps it.
    AEffect* pSecond = host.Make();
    ASSERT_NE(nullptr, pSecond);
    CVstTestHost::Start(pSecond, 44100.0f, kBlock);
    EXPECT_EQ(1, CVstTestHost::Dispatch(pSecond, effSetChunk, 0, VstIntPtr(copy.size()), copy.data()));
    // Sent after the chunk was taken: if the change of rate reset the presets, the chunk and the
    // level checked next would fall back to the exported ones.
    CVstTestHost::Dispatch(pSecond, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_EQ(saved, CVstTestHost::Chunk(pSecond));
    EXPECT_NEAR(0.35f, OneBlock(pSecond).first, 1e-6f);
    host.Close(pSecond);
    host.Close(pEffect);
}

TEST_F(VstExportTest, AnInstrumentPlaysTheNotesTheHostSends)
{
    const std::string binary =
        Export(BuildSineInstrument(m_synth.GetRootModule()), "Sine Synth", "Sin1", kPluginKindInstrument);
    CVstTestHost host(binary);
    AEffect* pEffect = host.Make();
    ASSERT_NE(nullptr, pEffect);
    // Masked to the one bit, as the other flags are not this test's concern.
    EXPECT_EQ(effFlagsIsSynth, pEffect->flags & effFlagsIsSynth);
    EXPECT_EQ(kPlugCategSynth, CVstTestHost::Dispatch(pEffect, effGetPlugCategory));
    char receive[] = kVstHostCanReceiveVstMidiEvent;
    EXPECT_EQ(1, CVstTestHost::Dispatch(pEffect, effCanDo, 0, 0, receive));
    EXPECT_EQ(0, pEffect->numInputs);
    ASSERT_EQ(1, pEffect->numOutputs);
    CVstTestHost::Start(pEffect, kRate, kBlock);
    // Loudest of the first and last samples of each block, so 8 blocks give 16 samples. Key 69 is
    // 440 Hz, about 2.35 cycles per 256 frames at 48 kHz; the samples therefore land on different
    // phases and cannot all fall near a zero crossing.
    auto loudestOver = [&](int blocks) {
        float loudest = 0.0f;
        for (int b = 0; b < blocks; b++)
        {
            const auto samples = OneBlock(pEffect);
            loudest = std::max({ loudest, std::fabs(samples.first), std::fabs(samples.second) });
        }
        return loudest;
    };
    EXPECT_EQ(0.0f, loudestOver(4)) << "silent before a note";
    // Events the shell must pass over: another type, a null pointer in the
    // list (a hostile host), a system message.
    std::vector<uint8_t> list(sizeof(VstEvents) + 2 * sizeof(VstEvent*));
    auto* pList = reinterpret_cast<VstEvents*>(list.data());
    VstEvent sysex {};
    sysex.type = kVstSysExType;
    pList->numEvents = 2;
    pList->events[0] = &sysex;
    pList->events[1] = nullptr;
    EXPECT_EQ(1, CVstTestHost::Dispatch(pEffect, effProcessEvents, 0, 0, pList));
    // 0xF8 is the MIDI timing clock, a single status byte that names no note.
    CVstTestHost::SendMidi(pEffect, { { 3, { 0xF8, 0, 0 } } });
    EXPECT_EQ(0.0f, loudestOver(4)) << "nothing plays from them";
    // Note on, channel 1, key 69, velocity 100. No note off follows, so the effect is closed while
    // the note still sounds.
    CVstTestHost::SendMidi(pEffect, { { 10, { 0x90, 69, 100 } } });
    EXPECT_GT(loudestOver(8), 0.1f) << "the note plays";
    host.Close(pEffect);
}

// Midi input into XMIDI Out, and a Delay Compensation of 64 samples (an
// Int) sent once the module is loaded (After Load into its input too).
CInstCustom* BuildMidiThroughWithLatency(CInstCustom* pParent)
{
    constexpr int kModuleMidiIn = 73;
    constexpr int kXMidiOut = 331;
    constexpr int kIntKind = 29;
    constexpr int kAfterLoadKind = 258;
    CInstCustom* pTop = PlaceModule(pParent, 10, 10, "Through");
    CInst* pMidi = Place(pTop, kModuleMidiIn, 2, 2, "keys");
    EXPECT_NE(nullptr, pTop->AddLink(pMidi, Place(pTop, kXMidiOut, 12, 2), 0, 0));
    CInst* pSamples = Place(pTop, kIntKind, 2, 10);
    TypeLine(pSamples, "64");
    CInst* pDelay = Place(pTop, kDelayCompensationKindId, 12, 10);
    // The number and the After Load trigger share input 0 of the delay.
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pSamples, 0, pDelay, 0));
    EXPECT_NE(nullptr, LinkAsEditor(pTop, Place(pTop, kAfterLoadKind, 0, 16), 0, pDelay, 0));
    return pTop;
}

TEST_F(VstExportTest, MidiGoesOutThroughTheHostAndTheDelayIsTheLatency)
{
    const std::string binary = Export(BuildMidiThroughWithLatency(m_synth.GetRootModule()), "Through", "Thr1");
    CVstTestHost host(binary);
    AEffect* pEffect = host.Make();
    ASSERT_NE(nullptr, pEffect);
    char send[] = kVstHostCanSendVstMidiEvent;
    EXPECT_EQ(1, CVstTestHost::Dispatch(pEffect, effCanDo, 0, 0, send));
    // Read straight after Make, before Start and before any block: the latency must already be
    // known when the host first sees the effect.
    EXPECT_EQ(64, pEffect->initialDelay);
    CVstTestHost::Start(pEffect, kRate, kBlock);
    // Note on and note off for channel 2 at the same time. The channel must survive the way
    // through, and the on must come out ahead of the off.
    CVstTestHost::SendMidi(pEffect, { { 0, { 0x91, 60, 90 } }, { 0, { 0x81, 60, 0 } } });
    // The module has no audio pins, so there are no buffers to pass. The block still has to run
    // before the MIDI is collected.
    std::vector<std::vector<float>> none;
    CVstTestHost::Process(pEffect, none, none, kBlock);
    const std::vector<CVstTestHost::CMidi> midi = host.TakeMidi();
    ASSERT_EQ(2u, midi.size());
    EXPECT_EQ((std::array<uint8_t, 3> { 0x91, 60, 90 }), midi[0].bytes);
    EXPECT_EQ((std::array<uint8_t, 3> { 0x81, 60, 0 }), midi[1].bytes);
    EXPECT_EQ(0, host.IoChanges()) << "the delay did not change";
    host.Close(pEffect);
}

// A preset parameter (0 to 1) as the Delay Compensation's samples.
CInstCustom* BuildParameterLatency(CInstCustom* pParent)
{
    constexpr int kManagerKind = 190;
    constexpr int kParameterKind = 189;
    constexpr int kMonoOut = 76;
    CInstCustom* pTop = PlaceModule(pParent, 10, 10, "Delay");
    CInst* pManager = Place(pTop, kManagerKind, 2, 2, "presets");
    CInst* pDelay = Place(pTop, kParameterKind, 12, 2, "delay");
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pManager, 0, pDelay, 0));
    // The parameter's range makes the latency 0 or 1 sample at its ends, which is all the test
    // needs to see a change.
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pDelay, 0, Place(pTop, kDelayCompensationKindId, 24, 2), 0));
    // Linked to nothing, but it gives the effect the output that OneBlock reads.
    Place(pTop, kMonoOut, 40, 2, "out");
    pTop->SetPresetManager(pManager);
    pTop->UpdatePresetManager();
    return pTop;
}

TEST_F(VstExportTest, ALatencyThatChangesIsTheNewInitialDelayAndTheHostIsTold)
{
    const std::string binary = Export(BuildParameterLatency(m_synth.GetRootModule()), "Delay", "Dly1");
    CVstTestHost host(binary);
    AEffect* pEffect = host.Make();
    ASSERT_NE(nullptr, pEffect);
    ASSERT_EQ(1, pEffect->numParams);
    CVstTestHost::Start(pEffect, kRate, kBlock);
    // A first block with the parameter untouched sets the baseline: no delay and no message to the
    // host.
    OneBlock(pEffect);
    EXPECT_EQ(0, pEffect->initialDelay);
    EXPECT_EQ(0, host.IoChanges());
    // Each change is looked for after the next block, not straight after setParameter.
    pEffect->setParameter(pEffect, 0, 1.0f);
    OneBlock(pEffect);
    EXPECT_EQ(1, pEffect->initialDelay);
    EXPECT_EQ(1, host.IoChanges());
    OneBlock(pEffect);
    EXPECT_EQ(1, host.IoChanges()) << "told once per change";
    // Going back to 0 is a change as well, so the count rises to 2.
    pEffect->setParameter(pEffect, 0, 0.0f);
    OneBlock(pEffect);
    EXPECT_EQ(0, pEffect->initialDelay);
    EXPECT_EQ(2, host.IoChanges());
    host.Close(pEffect);
}

TEST_F(VstExportTest, ADamagedPayloadMakesNoEffectAndTheProcessGoesOn)
{
    const std::string good = Export(BuildStereoEffect(m_synth.GetRootModule(), kLeftGain, kRightGain), "Stereo Gain",
                                    "St2}");
    Bytes binary = ReadBytes(good);
    const auto [offset, size] = DocumentEntry(binary);
    // Checked before the bytes are overwritten. The minimum size makes the second half lie past
    // the document's fields, and the sum is taken in size_t so that it cannot wrap at 32 bits. For
    // a size of 1000, bytes 500 to 999 of the entry are replaced.
    ASSERT_GT(size, 200u);
    ASSERT_LE(size_t(offset) + size, binary.size());
    // The module record, past the fields: its bytes become noise.
    for (uint32_t i = size / 2; i < size; i++)
        binary[offset + i] = uint8_t(0xA5 ^ (i * 7));
    // A separate file, so the good binary stays intact for the second half of the test.
    const std::string damaged = m_folder / "damaged.so";
    WriteBytes(damaged, binary);
    {
        CVstTestHost host(damaged);
        // The shared object itself must still load, since the changed bytes are in the document
        // and not in the code. The refusal has to come from Make, as a null effect.
        ASSERT_TRUE(host.IsLoaded()) << host.Error();
        EXPECT_EQ(nullptr, host.Make());
    }
    // Loaded in the same process after the refusal, to show that a sound binary still makes an
    // effect that runs.
    CVstTestHost host(good);
    AEffect* pEffect = host.Make();
    ASSERT_NE(nullptr, pEffect);
    CVstTestHost::Start(pEffect, kRate, kBlock);
    // Input and output both start at 1.0, so the 0.5 read from the left channel can only have been
    // written by the effect.
    std::vector<std::vector<float>> in(2, std::vector<float>(kBlock, 1.0f)), out = in;
    CVstTestHost::Process(pEffect, in, out, kBlock);
    EXPECT_FLOAT_EQ(kLeftGain, out[0][10]);
    host.Close(pEffect);
}
}
