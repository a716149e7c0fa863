// Exported VST 2 plug-ins under hosts that do what hosts should not, or do
// what they may at awkward moments: a generic editor reading every text
// and value as fast as it can while blocks render (no block may come out
// silent, and the texts follow the values whether or not blocks run),
// damaged states (refused whole before anything changes; whatever is taken
// leaves only finite values in range), and calls through an effect after
// the host closed it (answered 0 from memory the plug-in still owns).
#include "app/PluginBundleExport.h"

#include "plugin/ExportedModules.h"
#include "plugin/VstTestHost.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>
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
    const std::string binary = ExportLevels(BuildLevelPresets(m_synth.GetRootModule()));
    CVstTestHost host(binary);
    AEffect* pEffect = host.Make();
    ASSERT_NE(nullptr, pEffect);
    ASSERT_EQ(1, pEffect->numParams);
    // Short blocks: many of them, each a chance for the reader to be in
    // the way.
    constexpr int kFrames = 32;
    constexpr int kBlocks = 100000;
    CVstTestHost::Start(pEffect, kRate, kFrames);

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
    host.Close(pEffect);
}

TEST_F(VstSloppyHostTest, TextsFollowTheValuesWhetherOrNotBlocksRun)
{
    const std::string binary = ExportLevels(BuildLevelsShowingTheirValue(m_synth.GetRootModule()));
    CVstTestHost host(binary);
    AEffect* pEffect = host.Make();
    ASSERT_NE(nullptr, pEffect);
    CVstTestHost::Start(pEffect, kRate, kBlock);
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
    host.Close(pEffect);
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
}
