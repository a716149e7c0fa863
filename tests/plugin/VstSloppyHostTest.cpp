// Exported VST 2 plug-ins under hosts that do what hosts should not, or do
// what they may at awkward moments: a generic editor reading every text
// and value as fast as it can while blocks render (no block may come out
// silent, and the texts follow the values whether or not blocks run),
// damaged states (refused whole before anything changes; whatever is taken
// leaves only finite values in range), and calls through an effect after
// the host closed it (answered 0 from memory the plug-in still owns, whose
// records serve new effects only long after).
#include "app/PluginBundleExport.h"

#include "plugin/ExportedModules.h"
#include "plugin/VstTestHost.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace
{
constexpr float kRate = 48000.0f;
constexpr int kBlock = 256;

class VstSloppyHostTest : public CPluginBundleTest
{
protected:
    std::string ExportLevels(CInstCustom* pModule)
    {
        return ExportTestBundle(pModule, m_folder / "vst", "Levels", "Lvl1", kPluginKindEffect, false,
                                PluginFormat::vst2);
    }

    // An effect of the module exported, switched on at blocks of frames
    // frames; null when it cannot be made.
    AEffect* Open(CInstCustom* pModule, int frames = kBlock)
    {
        m_host = std::make_unique<CVstTestHost>(ExportLevels(pModule));
        AEffect* pEffect = m_host->Make();
        if (pEffect != nullptr)
            CVstTestHost::Start(pEffect, kRate, frames);
        return pEffect;
    }
    void TearDown() override { m_host.reset(); }

    // The first output after one block of frames frames.
    static std::vector<float> OneBlock(AEffect* pEffect, int frames = kBlock)
    {
        std::vector<std::vector<float>> in(size_t(pEffect->numInputs), std::vector<float>(size_t(frames), 0.0f));
        std::vector<std::vector<float>> out(size_t(pEffect->numOutputs), std::vector<float>(size_t(frames), -7.0f));
        CVstTestHost::Process(pEffect, in, out, frames);
        return out[0];
    }

    static VstIntPtr SetChunk(AEffect* pEffect, std::vector<uint8_t> bytes)
    {
        return CVstTestHost::Dispatch(pEffect, effSetChunk, 0, VstIntPtr(bytes.size()), bytes.data());
    }

    std::unique_ptr<CVstTestHost> m_host;
};

// The Levels module whose parameter shows its own value as its display
// text (the value's Float output linked to the Disp input).
CInstCustom* BuildLevelsShowingTheirValue(CInstCustom* pParent)
{
    constexpr int kDisplayInput = 3;
    CInstCustom* pTop = BuildLevelPresets(pParent);
    auto* pManager = dynamic_cast<CInstPresetManager*>(pTop->GetPresetManager());
    EXPECT_NE(nullptr, pManager);
    if (pManager == nullptr || pManager->GetAutomationEntries().empty())
        return pTop;
    CInstPresetBase* pLevel = pManager->GetAutomationEntries()[0];
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pLevel, 0, pLevel, kDisplayInput));
    return pTop;
}

TEST_F(VstSloppyHostTest, AReaderOfEveryTextAndValueNeverSilencesABlock)
{
    // Short blocks: many of them, each a chance for the reader to be in
    // the way.
    constexpr int kFrames = 32;
    constexpr int kBlocks = 100000;
    AEffect* pEffect = Open(BuildLevelPresets(m_synth.GetRootModule()), kFrames);
    ASSERT_NE(nullptr, pEffect);
    ASSERT_EQ(1, pEffect->numParams);

    std::atomic<bool> done { false };
    std::atomic<long> reads { 0 };
    std::thread reader([&]
    {
        char text[256];
        VstParameterProperties properties {};
        void* pChunk = nullptr;
        while (!done)
        {
            for (VstInt32 opcode : { effGetParamName, effGetParamLabel, effGetParamDisplay })
                CVstTestHost::Dispatch(pEffect, opcode, 0, 0, text);
            CVstTestHost::Dispatch(pEffect, effGetProgramName, 0, 0, text);
            for (VstInt32 program = 0; program < pEffect->numPrograms; program++)
                CVstTestHost::Dispatch(pEffect, effGetProgramNameIndexed, program, 0, text);
            CVstTestHost::Dispatch(pEffect, effGetProgram);
            CVstTestHost::Dispatch(pEffect, effGetParameterProperties, 0, 0, &properties);
            CVstTestHost::Dispatch(pEffect, effGetChunk, 0, 0, &pChunk);
            pEffect->getParameter(pEffect, 0);
            reads++;
        }
    });
    int silent = 0;
    std::vector<std::vector<float>> none, out(1, std::vector<float>(kFrames));
    for (int block = 0; block < kBlocks; block++)
    {
        std::fill(out[0].begin(), out[0].end(), 0.0f);
        CVstTestHost::Process(pEffect, none, out, kFrames);
        if (std::all_of(out[0].begin(), out[0].end(), [](float v) { return v == 0.0f; }))
            silent++;
    }
    done = true;
    reader.join();
    EXPECT_EQ(0, silent) << "of " << kBlocks << " blocks, with " << reads << " rounds of reads";
    EXPECT_GT(reads.load(), 1000) << "the reader ran beside the blocks";
}

// A host that sets the rate from its user-interface thread while its audio
// thread sends events and asks for texts between blocks: each rate change
// makes the engine anew, and no call on the audio thread reads the one
// that went. Every block plays the level or, while a change holds the
// engine, silence.
TEST_F(VstSloppyHostTest, RateChangesOnOneThreadWhileAnotherSendsEventsAndRunsBlocks)
{
    constexpr int kFrames = 64;
    constexpr int kChanges = 24;
    AEffect* pEffect = Open(BuildLevelPresets(m_synth.GetRootModule()), kFrames);
    ASSERT_NE(nullptr, pEffect);
    std::atomic<bool> done { false };
    std::thread ui([&]
    {
        for (int n = 0; n < kChanges; n++)
            CVstTestHost::Dispatch(pEffect, effSetSampleRate, 0, 0, nullptr, n % 2 == 0 ? 48000.0f : 44100.0f);
        done = true;
    });
    VstEvents none {};
    int blocks = 0, foreign = 0;
    std::vector<std::vector<float>> in, out(1, std::vector<float>(kFrames));
    while (!done || blocks < 100)
    {
        CVstTestHost::Dispatch(pEffect, effProcessEvents, 0, 0, &none);
        CVstTestHost::Text(pEffect, effGetVendorString);
        CVstTestHost::Process(pEffect, in, out, kFrames);
        for (float sample : out[0])
            foreign += sample != 0.0f && std::fabs(sample - kProgramLevels[0]) > 1e-6f;
        blocks++;
    }
    ui.join();
    EXPECT_EQ(0, foreign) << "samples neither the level nor silence, in " << blocks << " blocks";
    EXPECT_NEAR(kProgramLevels[0], OneBlock(pEffect, kFrames)[0], 1e-6f);
}

// Hosts run their tracks' blocks on threads of their own: two effects of
// the binary play their own levels at once, each on its thread, while a
// third thread reads their texts.
TEST_F(VstSloppyHostTest, TwoEffectsRenderOnTwoThreadsAtOnce)
{
    constexpr int kFrames = 64;
    constexpr int kBlocks = 3000;
    AEffect* pFirst = Open(BuildLevelPresets(m_synth.GetRootModule()), kFrames);
    ASSERT_NE(nullptr, pFirst);
    AEffect* pSecond = m_host->Make();
    ASSERT_NE(nullptr, pSecond);
    CVstTestHost::Start(pSecond, kRate, kFrames);
    CVstTestHost::Dispatch(pSecond, effSetProgram, 0, 2);
    std::atomic<int> running { 2 };
    auto render = [&](AEffect* pEffect, float level, int* pWrong)
    {
        std::vector<std::vector<float>> in, out(1, std::vector<float>(kFrames));
        for (int block = 0; block < kBlocks; block++)
        {
            CVstTestHost::Process(pEffect, in, out, kFrames);
            for (float sample : out[0])
                *pWrong += std::fabs(sample - level) > 1e-6f;
        }
        running--;
    };
    int wrongFirst = 0, wrongSecond = 0;
    std::thread first(render, pFirst, kProgramLevels[0], &wrongFirst);
    std::thread second(render, pSecond, kProgramLevels[2], &wrongSecond);
    long reads = 0;
    while (running > 0)
    {
        for (AEffect* pEffect : { pFirst, pSecond })
        {
            CVstTestHost::Text(pEffect, effGetParamDisplay);
            CVstTestHost::Text(pEffect, effGetProgramName);
            pEffect->getParameter(pEffect, 0);
        }
        reads++;
    }
    first.join();
    second.join();
    EXPECT_EQ(0, wrongFirst) << "with " << reads << " rounds of reads";
    EXPECT_EQ(0, wrongSecond);
    EXPECT_EQ("High", CVstTestHost::Text(pSecond, effGetProgramName));
    m_host->Close(pSecond);
}

TEST_F(VstSloppyHostTest, TextsFollowTheValuesWhetherOrNotBlocksRun)
{
    AEffect* pEffect = Open(BuildLevelsShowingTheirValue(m_synth.GetRootModule()));
    ASSERT_NE(nullptr, pEffect);
    auto display = [&] { return CVstTestHost::Text(pEffect, effGetParamDisplay, 0); };
    EXPECT_EQ("0.2", display()) << "as made";
    pEffect->setParameter(pEffect, 0, 0.35f);
    EXPECT_EQ("0.35", display()) << "no block has run: the text call applies the value";
    CVstTestHost::Dispatch(pEffect, effSetProgram, 0, 2);
    EXPECT_EQ("0.8", display());
    EXPECT_EQ("High", CVstTestHost::Text(pEffect, effGetProgramName));
    EXPECT_EQ(2, CVstTestHost::Dispatch(pEffect, effGetProgram));
    const std::vector<uint8_t> high = CVstTestHost::Chunk(pEffect);

    // While blocks run the audio thread applies the host's values and
    // makes their texts.
    EXPECT_NEAR(0.8f, OneBlock(pEffect)[0], 1e-6f);
    pEffect->setParameter(pEffect, 0, 0.6f);
    EXPECT_NEAR(0.6f, OneBlock(pEffect)[0], 1e-6f);
    EXPECT_EQ("0.6", display());
    CVstTestHost::Dispatch(pEffect, effSetProgram, 0, 1);
    EXPECT_EQ("0.5", display());
    EXPECT_EQ("Mid", CVstTestHost::Text(pEffect, effGetProgramName));
    EXPECT_EQ(1, SetChunk(pEffect, high));
    EXPECT_EQ("0.8", display()) << "a state taken";
    EXPECT_EQ(2, CVstTestHost::Dispatch(pEffect, effGetProgram));

    // Switched off, the host's values wait for no block.
    CVstTestHost::Dispatch(pEffect, effMainsChanged, 0, 0);
    pEffect->setParameter(pEffect, 0, 0.125f);
    EXPECT_EQ("0.125", display());
}

TEST_F(VstSloppyHostTest, ADamagedStateIsRefusedWholeBeforeAnythingChanges)
{
    AEffect* pEffect = Open(BuildLevelPresets(m_synth.GetRootModule()));
    ASSERT_NE(nullptr, pEffect);
    CVstTestHost::Dispatch(pEffect, effSetProgram, 0, 2);
    pEffect->setParameter(pEffect, 0, 0.35f);
    const std::vector<uint8_t> saved = CVstTestHost::Chunk(pEffect);
    CVstTestHost::Dispatch(pEffect, effSetProgram, 0, 0);
    pEffect->setParameter(pEffect, 0, 0.9f);
    EXPECT_NEAR(0.9f, OneBlock(pEffect)[0], 1e-6f);
    const std::vector<uint8_t> before = CVstTestHost::Chunk(pEffect);

    // The level's record: the program count, the three programs' values
    // (the third set to 0.35), the lock, the current value.
    const size_t firstValue = FindValue(saved, kProgramLevels[0]);
    ASSERT_NE(std::string::npos, firstValue);
    ASSERT_EQ(firstValue + 4, FindValue(saved, kProgramLevels[1]));
    const size_t current = FindValue(saved, 0.35f, firstValue + 12);
    ASSERT_EQ(firstValue + 13, current);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    std::vector<uint8_t> longer = saved;
    longer.push_back(0);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
        { "not_a_number_in_a_program", WithValueAt(saved, firstValue, nan) },
        { "not_a_number_as_the_current_value", WithValueAt(saved, current, nan) },
        { "infinity", WithValueAt(saved, firstValue + 4, infinity) },
        { "minus_infinity", WithValueAt(saved, current, -infinity) },
        { "above_the_range", WithValueAt(saved, firstValue + 8, 1.5f) },
        { "below_the_range", WithValueAt(saved, current, -0.25f) },
        { "huge", WithValueAt(saved, firstValue, 3.0e38f) },
        { "cut_by_a_byte", std::vector<uint8_t>(saved.begin(), saved.end() - 1) },
        { "a_byte_past_the_end", longer },
        { "one_program_more", WithValueAt<int32_t>(saved, firstValue - 4, 4) },
        { "one_program_less", WithValueAt<int32_t>(saved, firstValue - 4, 2) },
        { "no_programs", WithValueAt<int32_t>(saved, firstValue - 4, 0) },
        { "a_negative_program_count", WithValueAt<int32_t>(saved, firstValue - 4, -1) },
        { "one_component_more", WithValueAt<int32_t>(saved, 12, 2) },
        { "another_kind", WithValueAt<int32_t>(saved, firstValue - 8, 409) },
        { "names_without_end", WithValueAt<int32_t>(saved, 16, 0x7FFFFFFF) },
    };
    for (const auto& [name, bytes] : damaged)
    {
        EXPECT_EQ(0, SetChunk(pEffect, bytes)) << name;
        EXPECT_EQ(before, CVstTestHost::Chunk(pEffect)) << name;
        EXPECT_EQ(0.9f, pEffect->getParameter(pEffect, 0)) << name;
        EXPECT_NEAR(0.9f, OneBlock(pEffect)[0], 1e-6f) << name;
    }
    EXPECT_EQ(1, SetChunk(pEffect, saved)) << "the good state still goes in";
    EXPECT_EQ(saved, CVstTestHost::Chunk(pEffect));
}

// Random changes to a good state: whatever the effect takes leaves every
// program's value finite and within 0 to 1, in what the host reads and in
// what the module plays; whatever it refuses changes nothing.
TEST_F(VstSloppyHostTest, RandomlyDamagedStatesLeaveOnlyFiniteValuesInRange)
{
    constexpr int kFrames = 16;
    AEffect* pEffect = Open(BuildLevelPresets(m_synth.GetRootModule()), kFrames);
    ASSERT_NE(nullptr, pEffect);
    const std::vector<uint8_t> good = CVstTestHost::Chunk(pEffect);
    const size_t firstValue = FindValue(good, kProgramLevels[0]);
    ASSERT_NE(std::string::npos, firstValue);
    const float special[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0000001f, -1e-7f, 2.0f, 1e30f,
                              std::numeric_limits<float>::denorm_min(), 1.0f, 0.0f };
    std::mt19937 random(20261217);
    constexpr int kStates = 1000;
    int accepted = 0;
    for (int n = 0; n < kStates; n++)
    {
        std::vector<uint8_t> bytes = good;
        switch (random() % 4)
        {
        case 0:     // a few bytes anywhere
            for (unsigned k = 0, changes = 1 + random() % 3; k < changes; k++)
                bytes[random() % bytes.size()] = uint8_t(random());
            break;
        case 1:     // a value of the level's record, made special
            bytes = WithValueAt(bytes, firstValue + 4 * (random() % 3), special[random() % std::size(special)]);
            break;
        case 2:     // the current value, made special
            bytes = WithValueAt(bytes, firstValue + 13, special[random() % std::size(special)]);
            break;
        default:    // cut or grown
            bytes.resize(random() % (bytes.size() + 8), uint8_t(random()));
            break;
        }
        const std::vector<uint8_t> held = CVstTestHost::Chunk(pEffect);
        if (SetChunk(pEffect, bytes) == 0)
        {
            ASSERT_EQ(held, CVstTestHost::Chunk(pEffect)) << "state " << n << " refused";
            continue;
        }
        accepted++;
        for (int program = 0; program < pEffect->numPrograms; program++)
        {
            CVstTestHost::Dispatch(pEffect, effSetProgram, 0, program);
            const float value = pEffect->getParameter(pEffect, 0);
            ASSERT_TRUE(std::isfinite(value) && value >= 0.0f && value <= 1.0f)
                << "state " << n << ", program " << program << ": " << value;
            for (float sample : OneBlock(pEffect, kFrames))
                ASSERT_TRUE(std::isfinite(sample) && sample >= 0.0f && sample <= 1.0f)
                    << "state " << n << ", program " << program << ": " << sample;
        }
        ASSERT_EQ(1, SetChunk(pEffect, good));
    }
    EXPECT_GT(accepted, 0) << "some changes leave a state the effect takes";
}

// Blocks of the heap filled with a pattern, so that whatever was freed
// reads as the pattern (kept until the process ends).
void FillFreedMemoryWithPattern()
{
    constexpr size_t kLargest = 4096;
    constexpr int kEach = 64;
    for (size_t size = 16; size <= kLargest; size += 16)
    {
        for (int i = 0; i < kEach; i++)
        {
            void* pBlock = std::malloc(size);
            if (pBlock != nullptr)
                std::memset(pBlock, 0xA5, size);
        }
    }
}

// Closes one of two effects, fills the freed memory with a pattern and
// calls every entry through the closed one: the exit code counts what went
// wrong (2: no effects).
[[noreturn]] void CallThroughAClosedEffect(const std::string& binary)
{
    CVstTestHost host(binary);
    AEffect* pEffect = host.Make();
    AEffect* pOther = host.Make();
    if (pEffect == nullptr || pOther == nullptr)
        std::_Exit(2);
    CVstTestHost::Start(pEffect, kRate, kBlock);
    CVstTestHost::Start(pOther, kRate, kBlock);
    const AEffect record = *pEffect;
    host.Close(pEffect);
    FillFreedMemoryWithPattern();
    int wrong = 0;
    wrong += std::memcmp(&record, pEffect, sizeof record) != 0;
    char text[256] = "untouched";
    wrong += CVstTestHost::Dispatch(pEffect, effGetProgramNameIndexed, 0, 0, text) != 0;
    wrong += std::strcmp(text, "untouched") != 0;
    wrong += CVstTestHost::Dispatch(pEffect, effGetVendorVersion) != 0;
    wrong += CVstTestHost::Dispatch(pEffect, effClose) != 0;
    pEffect->setParameter(pEffect, 0, 0.5f);
    wrong += pEffect->getParameter(pEffect, 0) != 0.0f;
    std::vector<std::vector<float>> none, out(1, std::vector<float>(kBlock, 3.0f));
    CVstTestHost::Process(pEffect, none, out, kBlock);
    wrong += std::any_of(out[0].begin(), out[0].end(), [](float v) { return v != 0.0f; });
    // The other effect goes on as before.
    CVstTestHost::Process(pOther, none, out, kBlock);
    wrong += std::fabs(out[0][0] - kProgramLevels[0]) > 1e-6f;
    host.Close(pOther);
    std::_Exit(wrong == 0 ? 0 : 1);
}

TEST_F(VstSloppyHostTest, CallsThroughAClosedEffectAnswerNothingAndReadOnlyThePluginsOwnMemory)
{
    const std::string binary = ExportLevels(BuildLevelPresets(m_synth.GetRootModule()));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child: a call through freed memory may end it with a signal.
    EXPECT_EXIT(CallThroughAClosedEffect(binary), ::testing::ExitedWithCode(0), "");
}

// A host making and closing effects again and again (a scan, offline
// renders) does not make the records grow without end, and a record is
// made again only well after its effect closed.
TEST_F(VstSloppyHostTest, ClosedRecordsServeNewEffectsOnlyLongAfter)
{
    CVstTestHost host(ExportLevels(BuildLevelPresets(m_synth.GetRootModule())));
    AEffect* pFirst = host.Make();
    ASSERT_NE(nullptr, pFirst);
    host.Close(pFirst);
    constexpr int kSoon = 32;
    constexpr int kCycles = 200;
    std::set<AEffect*> records;
    for (int n = 0; n < kCycles; n++)
    {
        AEffect* pEffect = host.Make();
        ASSERT_NE(nullptr, pEffect) << n;
        records.insert(pEffect);
        if (n < kSoon)
        {
            EXPECT_NE(pFirst, pEffect) << n;
            EXPECT_EQ(0, CVstTestHost::Dispatch(pFirst, effGetVendorVersion)) << n;
        }
        host.Close(pEffect);
    }
    EXPECT_LT(records.size(), size_t(kCycles / 2)) << "records are made again";
}
}
