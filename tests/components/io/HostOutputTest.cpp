// The plug-in host's output components: a test host runs the host output's
// program sample by sample and reads left and right at its source
// pointers; the build report; relinks; a too-large program; the engine's
// Mono Out list as Mono Out components enter and leave it.
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/HXOut.h"
#include "components/io/HostOutputKinds.h"
#include "components/io/MonoExtOut.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/thread/MainLoop.h"
#include "settings/AppSettings.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace
{

constexpr int kHostOutKind = 487;
constexpr int kMonoOutKind = 332;
const char* const kTooLarge =
    "The audio code in a mono section has exceeded the limit. Please report to the support team";

// What a plug-in host does with the component each sample: run the
// per-sample program (the program advances the counter in ECX) and take the
// two samples at the source pointers.
class CTestHost
{
public:
    explicit CTestHost(CInstHXOut* pOut) : m_pOut(pOut) {}

    void Run(int samples)
    {
        CGlobalAudioLock lock;
        for (int k = 0; k < samples; k++)
        {
            m_pOut->GetProgram().RunOneSample();
            m_left.push_back(*m_pOut->GetSourcePointer(0));
            m_right.push_back(*m_pOut->GetSourcePointer(1));
        }
    }

    std::vector<float> m_left;
    std::vector<float> m_right;

private:
    CInstHXOut* m_pOut;
};

class HostOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        RegisterHostOutputKinds(CInstFactory::Instance());
    }

    template <class T>
    T* AddKind(int kind)
    {
        CSymbol* pKind = GetSymbolByKind(kind);
        EXPECT_NE(nullptr, pKind);
        return pKind ? h.Add<T>(pKind) : nullptr;
    }

    CTestCodeInst* AddConstant(float value)
    {
        char text[128];
        std::snprintf(text, sizeof text, "float c=%.9g;movaps xmm0,c;movaps out0,xmm0;", double(value));
        return h.AddCode(text, 0, 1);
    }

    // Sample k after a build gives k + 1.
    CTestCodeInst* AddCounter()
    {
        return h.AddCode("float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;"
                         "movaps acc,xmm0;movaps out0,xmm0;", 0, 1);
    }

    CStreamHarness h;
};

TEST_F(HostOutputTest, TheHostReadsLeftAndRightAtTheSourcePointers)
{
    CInstHXOut* pOut = AddKind<CInstHXOut>(kHostOutKind);
    ASSERT_NE(nullptr, pOut);
    EXPECT_EQ(CString("Audio Output"), pOut->GetDisplayName());
    EXPECT_EQ(pOut, h.Synth().GetHostOut());
    ASSERT_EQ(2, pOut->GetInputCount());
    EXPECT_EQ(ConnString, pOut->GetOutputAt(0)->GetType());
    EXPECT_EQ(nullptr, pOut->GetSourcePointer(0));

    CTestCodeInst* pCounter = AddCounter();
    CTestCodeInst* pRight = AddConstant(-0.375f);
    ASSERT_NE(nullptr, h.Link(pCounter, 0, pOut, 0));
    ASSERT_NE(nullptr, h.Link(pRight, 0, pOut, 1));
    // The engine builds through a registered host output, with no driver.
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());
    EXPECT_EQ(pOut->GetSoundProcess(), h.Synth().GetActiveSoundProcess());
    EXPECT_EQ(-1, *pOut->GetSoundProcess()->LaneCell(CSoundProcess::kLaneMaskOffset, 0));

    CTestHost host(pOut);
    host.Run(5);
    EXPECT_EQ((std::vector<float> { 1, 2, 3, 4, 5 }), host.m_left);
    EXPECT_EQ(std::vector<float>(5, -0.375f), host.m_right);
    EXPECT_EQ(5u, pOut->GetSampleCounter());

    // A new layout keeps the host's counter; the variables start again.
    h.Synth().Recompile(true);
    EXPECT_EQ(5u, pOut->GetSampleCounter());
    host.Run(1);
    EXPECT_EQ(1.0f, host.m_left.back());
}

TEST_F(HostOutputTest, ReportGivesTheDataSizeTheInputOffsetsAndBothPrograms)
{
    CInstHXOut* pOut = AddKind<CInstHXOut>(kHostOutKind);
    ASSERT_NE(nullptr, pOut);
    ASSERT_NE(nullptr, h.Link(AddConstant(0.5f), 0, pOut, 0));
    h.Synth().Recompile(true);
    const CString report = pOut->R2L_GetString(0, 0, nullptr);
    CString head;
    head.Format("Data Size=%d\r\nin0=%d\r\nin1=%d\r\n\r\n***** Init ***** \r\n", pOut->GetDataSize(),
                pOut->GetInputAt(0)->R2L_GetOffset(), pOut->GetInputAt(1)->R2L_GetOffset());
    EXPECT_EQ(0, report.Find(head)) << report.GetString();
    EXPECT_GT(report.Find("***** Sample Rate ***** \r\n"), report.Find("***** Init *****"));
    // No code sizes and no "nothing compiled" case, unlike a device output.
    EXPECT_EQ(-1, report.Find("Code Size"));
    EXPECT_EQ(-1, report.Find("No audio code compiled"));
}

TEST_F(HostOutputTest, RelinkOncePerPassAndATooLargeProgramIsSilentAndReportedOnce)
{
    CInstHXOut* pOut = AddKind<CInstHXOut>(kHostOutKind);
    ASSERT_NE(nullptr, pOut);
    CTestCodeInst* pSource = AddConstant(0.25f);
    ASSERT_NE(nullptr, h.Link(pSource, 0, pOut, 0));
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());

    // A relink rebuilds the code over the same data area; the same pass id
    // again does nothing (the changed limit is not even looked at).
    uint8_t* pData = pOut->GetProgram().GetDataArea();
    const uint32_t pass = h.Synth().NewTriggerId();
    pOut->L2R_ReLink(pass, 0);
    EXPECT_TRUE(pOut->IsBuilt());
    EXPECT_EQ(pData, pOut->GetProgram().GetDataArea());
    const int savedSize = GetMaxCodeSize();
    SetMaxCodeSize(8);
    pOut->L2R_ReLink(pass, 0);
    EXPECT_TRUE(pOut->IsBuilt());

    // Too large: measured first, not built, silent; said once however often.
    const size_t before = h.Messages().GetCount();
    h.Synth().Recompile(true);
    pOut->L2R_ReLink(h.Synth().NewTriggerId(), 0);
    h.Synth().Recompile(true);
    SetMaxCodeSize(savedSize);
    RunMainLoopFor(20);
    EXPECT_FALSE(pOut->IsBuilt());
    ASSERT_EQ(before + 1, h.Messages().GetCount());
    EXPECT_EQ(CString(kTooLarge), h.Messages().GetMessages().back().text);
    EXPECT_EQ(0xC3, pOut->GetProgram().GetMainCode()[0]);

    h.Synth().Recompile(true);
    EXPECT_TRUE(pOut->IsBuilt());
    CTestHost host(pOut);
    host.Run(2);
    EXPECT_EQ(std::vector<float>(2, 0.25f), host.m_left);
    EXPECT_EQ(std::vector<float>(2, 0.0f), host.m_right);
}

TEST_F(HostOutputTest, StoppingLeavesTheSlotAndStartingTakesItAgain)
{
    CInstHXOut* pOut = AddKind<CInstHXOut>(kHostOutKind);
    ASSERT_NE(nullptr, pOut);
    pOut->StopRunning();
    EXPECT_EQ(nullptr, h.Synth().GetHostOut());
    pOut->StartRunning();
    EXPECT_EQ(pOut, h.Synth().GetHostOut());
}

TEST_F(HostOutputTest, MonoOutEnabledTwiceIsListedTwiceAndEachDisableRemovesOne)
{
    CInstMonoExtOut* pMono = AddKind<CInstMonoExtOut>(kMonoOutKind);
    ASSERT_NE(nullptr, pMono);
    EXPECT_EQ(CString("Mono Out"), pMono->GetDisplayName());
    ASSERT_NE(nullptr, h.Link(AddConstant(0.75f), 0, pMono, 0));
    const auto listed = [&] {
        h.Synth().CompileHostOutputs(h.Synth().NewTriggerId());
        return h.Synth().GetOutputAddresses().size();
    };
    ASSERT_TRUE(h.Compile());
    ASSERT_EQ(1u, h.Synth().GetOutputAddresses().size());
    // The published address holds the block feeding the component.
    const uint32_t address = h.Synth().GetOutputAddresses()[0];
    ASSERT_NE(0u, address);
    h.Run(1, 0);
    EXPECT_EQ(0.75f, *reinterpret_cast<const float*>(uintptr_t(address)));

    pMono->Enable();
    EXPECT_EQ(2u, listed());
    pMono->Disable();
    EXPECT_EQ(1u, listed());
    pMono->Disable();
    EXPECT_EQ(0u, listed());
    // A relink asks the engine for its code-only compile.
    pMono->Enable();
    pMono->L2R_ReLink(h.Synth().NewTriggerId(), 0);
    EXPECT_EQ(1u, h.Synth().GetOutputAddresses().size());
}

}
