// The host transport kinds in the stand-alone program: stream kinds copying
// the transport into every lane of every sample, the event kinds' answers,
// Timing Info and Sample Rate following the engine's rate, Set Sample Rate's
// limits, VST input replaying its ring each block, Sample Position's source,
// Delay Compensation and Start Folder.
#include "audio/HostTransport.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/HostTimingKinds.h"
#include "components/io/HostTransportStreams.h"
#include "audio/SoundProcess.h"
#include "core/InstInput.h"
#include "settings/AppFolders.h"
#include "tests/components/stream/StreamMathsFixture.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

// Counts the triggers reaching its input 0.
class CTriggerCounter : public CInst
{
public:
    using CInst::CInst;
    // Both arguments are ignored: the count is of calls, so two triggers carrying the same id
    // count as two.
    void L2R_TriggerId(uint32_t, int) override { ++m_count; }
    // Links coming back (Enable) bring no trigger of their own.
    bool TriggerOnConnect(int) override { return false; }
    int m_count = 0;
};

// Each test gets a new fixture and so a new harness. The helpers add instances to it and return
// them without a cast.
class HostTransportTest : public ::testing::Test
{
protected:
    template <class T>
    T* Make(int kind)
    {
        CSymbol* pSymbol = GetSymbolByKind(kind);
        // ASSERT_ macros work only in functions returning void, so an unknown kind is recorded
        // here with its number and the null symbol still goes on to Add.
        EXPECT_NE(nullptr, pSymbol) << kind;
        return h.Add<T>(pSymbol);
    }

    // Links a counter to one output. The counter refuses the trigger on connect, so its count
    // starts at 0 and the tests can compare exact totals.
    CTriggerCounter* CountTriggers(CInst* pInst, int outIndex)
    {
        auto* p = h.Add<CTriggerCounter>(h.MakeKind({ ConnTrigger }, {}, 905));
        EXPECT_NE(nullptr, h.Link(pInst, outIndex, p, 0));
        return p;
    }

    // Both values are stored whatever the type, so a float source passes 0 as a filler for the
    // integer, as in Value(ConnFloat, 0, 140.0f).
    CEventSource* Value(int type, int intValue, float floatValue = 0.0f)
    {
        auto* p = h.Add<CEventSource>(h.MakeKind({}, { type }, 904));
        p->m_int = intValue;
        p->m_float = floatValue;
        return p;
    }

    CStreamHarness h;
};

// ---- Stream kinds

struct StreamCase
{
    int kind;
    int outIndex;
    float value;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    // The output index is needed beside the kind: kind 469 appears twice, and both of its cases
    // expect 4.0.
    PrintFields(os, c.kind, c.outIndex);
}

class TransportStreamTest : public HostTransportTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(TransportStreamTest, EveryLaneOfEverySampleHoldsTheValue)
{
    const StreamCase& c = GetParam();
    CInst* pInst = nullptr;
    // Make needs the class at compile time while the kind is a run-time parameter, hence the
    // switch. FAIL returns from the test, so pInst is not null from an unlisted kind further on.
    switch (c.kind)
    {
    case 467: pInst = Make<CInstPPQPos>(c.kind); break;
    case 468: pInst = Make<CInstBarStartPos>(c.kind); break;
    case 469: pInst = Make<CInstTimeSignature>(c.kind); break;
    case 470: pInst = Make<CInstTempo>(c.kind); break;
    case 471: pInst = Make<CInstIsPlaying>(c.kind); break;
    default: FAIL() << c.kind;
    }
    // The cast is unchecked: a kind added to the switch must have a class derived from
    // CInstDynBase2.
    auto* pCode = static_cast<CInstDynBase2*>(pInst);
    ASSERT_NE(nullptr, pCode->GetCodeObject()) << pCode->GetBuildError().GetString();
    // Every output gets a sink of its own, so for kind 469 both numerator and denominator are
    // linked whichever one the case records.
    for (int out = 0; out < pInst->GetOutputCount(); out++)
        ASSERT_NE(nullptr, h.Link(pInst, out, h.AddSink(), 0));
    ASSERT_TRUE(h.Compile());
    for (const CLanes& lanes : h.RunAndRecord(pInst, c.outIndex, 3, 0))
        EXPECT_EQ((CLanes { c.value, c.value, c.value, c.value }), lanes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransportStreamTest, ::testing::Values(
    StreamCase{ 470, 0, 120.0f },       // Tempo
    StreamCase{ 469, 0, 4.0f },         // Time Signature: numerator
    StreamCase{ 469, 1, 4.0f },         //   and denominator
    StreamCase{ 467, 0, 0.0f },         // PPQ Position
    StreamCase{ 468, 0, 0.0f },         // Bar Start Position
    StreamCase{ 471, 0, 0.0f }), PrintedName());       // Is Playing

TEST_F(HostTransportTest, WithoutAnEngineThereIsNoCodeText)
{
    // Built directly with null for the first two arguments instead of through the harness, which
    // leaves it no engine to take values from.
    CInstTempo tempo(nullptr, nullptr, GetSymbolByKind(470), 0, 0);
    EXPECT_TRUE(tempo.GetCodeText().IsEmpty());
    CInstSamplePos position(nullptr, nullptr, GetSymbolByKind(180), 0, 0);
    EXPECT_TRUE(position.GetCodeText().IsEmpty());
    // Addresses are compared, not values: with no engine the source is the shared zero cell, not a
    // null pointer.
    EXPECT_EQ(&GetTransportValues().zero, position.GetPositionSource());
}

TEST_F(HostTransportTest, SamplePositionReadsTheActiveProcessAfterACompileAndZeroWhenDisabled)
{
    auto* pPosition = Make<CInstSamplePos>(180);
    ASSERT_NE(nullptr, pPosition->GetCodeObject()) << pPosition->GetBuildError().GetString();
    ASSERT_NE(nullptr, h.Link(pPosition, 0, h.AddSink(), 0));
    ASSERT_TRUE(h.Compile());
    // Fetched only after the compile, because the expected cell lies inside the active process's
    // own data area.
    CSoundProcess* pProcess = h.Synth().GetActiveSoundProcess();
    ASSERT_NE(nullptr, pProcess);
    float* pCell = reinterpret_cast<float*>(pProcess->GetDataArea() + CSoundProcess::kPlayPositionOffset);
    EXPECT_EQ(pCell, pPosition->GetPositionSource());
    *pCell = 321.0f;
    // The cell was written after the compile, so getting 321 in all four lanes shows that the code
    // reads it at run time and holds no copy from the build.
    EXPECT_EQ((CLanes { 321.0f, 321.0f, 321.0f, 321.0f }), h.RunAndRecord(pPosition, 0, 1, 0).back());

    pPosition->Disable();
    EXPECT_EQ(&GetTransportValues().zero, pPosition->GetPositionSource());
    pPosition->Enable();
    // Enabling finds the same cell again without another compile.
    EXPECT_EQ(pCell, pPosition->GetPositionSource());
}

TEST_F(HostTransportTest, VstInputReplaysItsRingFromTheStartOfEveryBlock)
{
    auto* pInput = Make<CInstVstIn>(207);
    ASSERT_NE(nullptr, pInput->GetCodeObject()) << pInput->GetBuildError().GetString();
    ASSERT_NE(nullptr, h.Link(pInput, 0, h.AddSink(), 0));
    ASSERT_TRUE(h.Compile());
    // The notification must come before the samples run: it rewinds the ring, and each sample then
    // moves the read index on by one. Only lane 0 is kept.
    auto block = [&](int frames) {
        h.Synth().NotifyBlockStart(frames);
        std::vector<float> out;
        for (const CLanes& lanes : h.RunAndRecord(pInput, 0, frames, 0))
            out.push_back(lanes[0]);
        return out;
    };
    // Nothing has been filled in yet, so the ring reads as zeros.
    EXPECT_EQ(std::vector<float>(256, 0.0f), block(256));
    EXPECT_EQ(256, pInput->GetReadIndex());

    std::vector<float> ramp(256);
    // The ramp starts at 1, so even its first sample differs from the zeros of an unfilled ring.
    for (int k = 0; k < 256; k++)
        ramp[size_t(k)] = float(k + 1);
    pInput->FillInput(ramp.data(), 256);
    EXPECT_EQ(ramp, block(256));
    // No new fill comes between these two blocks; the rewind alone brings the ramp back. For the
    // same reason the index below is 256, not 512.
    EXPECT_EQ(ramp, block(256));
    EXPECT_EQ(256, pInput->GetReadIndex());

    // A count past the ring is cut to it; below 1 only rewinds.
    std::vector<float> big(CInstVstIn::kRingSize + 10, 2.0f);
    pInput->FillInput(big.data(), int(big.size()));
    // With a count of 0 the null pointer is acceptable, and the samples already in the ring stay:
    // the block below still reads 2.0.
    pInput->FillInput(nullptr, 0);
    EXPECT_EQ(0, pInput->GetReadIndex());
    EXPECT_EQ(std::vector<float>(4, 2.0f), block(4));

    // Disabled, the engine no longer rewinds it.
    pInput->Disable();
    h.Synth().NotifyBlockStart(64);
    // The last block of 4 left the index at 4; a rewind would have made it 0.
    EXPECT_EQ(4, pInput->GetReadIndex());
}

// ---- Event kinds

TEST_F(HostTransportTest, EventKindsAnswerTheTransport)
{
    // The second argument is the output index, as the two signature outputs below show.
    EXPECT_EQ(120.0f, Make<CInstTempoFloat>(474)->R2L_GetFloat(1, 0));
    auto* pSignature = Make<CInstTimeSignatureFloat>(495);
    EXPECT_EQ(4.0f, pSignature->R2L_GetFloat(1, 0));
    EXPECT_EQ(4.0f, pSignature->R2L_GetFloat(1, 1));
    // The signature is answered only as a float: the integer getter gives 0 where the float getter
    // gives 4.
    EXPECT_EQ(0, pSignature->R2L_GetInt(1, 0));
    EXPECT_EQ(0, pSignature->R2L_GetInt(1, 1));
    EXPECT_FALSE(Make<CInstOfflineMode>(473)->R2L_GetBoolean(1, 0));
    EXPECT_FALSE(Make<CInstIsPlayingBool>(475)->R2L_GetBoolean(1, 0));
    EXPECT_TRUE(Make<CInstVSTEditorOpen>(476)->R2L_GetBoolean(1, 0));
    // Compared with the engine's own rate, since this test sets none.
    EXPECT_EQ(h.Synth().GetSampleRate(), Make<CInstSampleRate>(472)->R2L_GetFloat(1, 0));

    // The same kind without an engine answers false, where the one in the harness answers true.
    CInstVSTEditorOpen alone(nullptr, nullptr, GetSymbolByKind(476), 0, 0);
    EXPECT_FALSE(alone.R2L_GetBoolean(1, 0));
}

TEST_F(HostTransportTest, TimingInfoTakesTheBpmQuietlyAndFiresOnceOnARateChange)
{
    // A known starting rate makes the later 48000 a real change. It is set before any counter is
    // linked.
    ASSERT_TRUE(h.Synth().SetSampleRate(44100, true));
    auto* pInfo = Make<CInstTimeInfo>(179);
    ASSERT_NE(nullptr, h.Link(Value(ConnFloat, 0, 140.0f), 0, pInfo, 0));
    CTriggerCounter* pRate = CountTriggers(pInfo, 0);
    CTriggerCounter* pTempo = CountTriggers(pInfo, 1);
    // The trigger makes it take 140 from the linked source; the tempo output then answers 140
    // though its counter stays at 0.
    pInfo->L2R_TriggerId(pInfo->NewTriggerId(), 0);
    EXPECT_EQ(140.0f, pInfo->R2L_GetFloat(1, 1));
    EXPECT_EQ(0, pTempo->m_count);

    ASSERT_TRUE(h.Synth().SetSampleRate(48000, false));
    EXPECT_EQ(1, pRate->m_count);
    EXPECT_EQ(48000.0f, pInfo->R2L_GetFloat(1, 0));
    EXPECT_EQ(0.0f, pInfo->R2L_GetFloat(1, 2));
    EXPECT_FALSE(pInfo->R2L_GetBoolean(1, 2));

    // Disabled it hears nothing; enabled it reads the rate again.
    pInfo->Disable();
    ASSERT_TRUE(h.Synth().SetSampleRate(44100, false));
    // Still 1: the change to 44100 went by unheard while it was disabled.
    EXPECT_EQ(1, pRate->m_count);
    pInfo->Enable();
    // The counter takes no trigger from links coming back, so this second one is sent by Timing
    // Info itself.
    EXPECT_EQ(2, pRate->m_count);
    EXPECT_EQ(44100.0f, pInfo->R2L_GetFloat(1, 0));
}

TEST_F(HostTransportTest, SampleRateWritesTheProcessRateAndFiresOnEveryChange)
{
    ASSERT_TRUE(h.Synth().SetSampleRate(44100, true));
    auto* pRate = Make<CInstSampleRate>(472);
    CTriggerCounter* pCounter = CountTriggers(pRate, 0);
    ASSERT_TRUE(h.Synth().SetSampleRate(96000, false));
    EXPECT_EQ(1, pCounter->m_count);
    // This value is reached through a free function, not through the harness, so it is checked
    // apart from the component's own answer.
    EXPECT_EQ(96000.0f, GetTransportValues().sampleRate);
    EXPECT_EQ(96000.0f, pRate->R2L_GetFloat(1, 0));
    pRate->Disable();
    ASSERT_TRUE(h.Synth().SetSampleRate(44100, false));
    EXPECT_EQ(1, pCounter->m_count);
    pRate->Enable();
    EXPECT_EQ(2, pCounter->m_count);
    // The rate changed while the component was disabled, so enabling has to bring the shared value
    // up to date.
    EXPECT_EQ(44100.0f, GetTransportValues().sampleRate);
}

struct SetRateCase
{
    int wanted;
    float engineAfter;
    // Expected triggers from output 0: 1 when the wanted rate had to be limited, otherwise 0.
    int fired;
};

void PrintTo(const SetRateCase& c, std::ostream* os)
{
    PrintFields(os, c.wanted);
}

class SetSampleRateTest : public HostTransportTest, public ::testing::WithParamInterface<SetRateCase> {};

TEST_P(SetSampleRateTest, AsksForTheLimitedRateAndFiresWhenItWasOutOfRange)
{
    const SetRateCase& c = GetParam();
    ASSERT_TRUE(h.Synth().SetSampleRate(44100, true));
    auto* pSet = Make<CInstSetSampleRate>(556);
    // The wanted rate waits at input 0; a trigger at input 1 applies it. For 500 the engine ends
    // at 1000 and the output fires once.
    CEventSource* pWanted = Value(ConnInt, c.wanted);
    ASSERT_NE(nullptr, h.Link(pWanted, 0, pSet, 0));
    CTriggerCounter* pCounter = CountTriggers(pSet, 0);
    pSet->L2R_TriggerId(pSet->NewTriggerId(), 0);       // Rate alone does nothing
    EXPECT_EQ(44100.0f, h.Synth().GetSampleRate());
    pSet->L2R_TriggerId(pSet->NewTriggerId(), 1);
    EXPECT_EQ(c.engineAfter, h.Synth().GetSampleRate());
    // The count covers both triggers sent above, so it also shows that the one at input 0 fired
    // nothing.
    EXPECT_EQ(c.fired, pCounter->m_count);
}

INSTANTIATE_TEST_SUITE_P(Rates, SetSampleRateTest, ::testing::Values(
    SetRateCase{ 500, 1000.0f, 1 },         // below: 1000 asked, accepted, still fires
    SetRateCase{ 250000, 192000.0f, 1 },    // above
    SetRateCase{ 48000, 48000.0f, 0 },
    SetRateCase{ 44100, 44100.0f, 0 }), PrintedName());    // the current rate: nothing at all

TEST_F(HostTransportTest, DelayCompensationPassesItsLatencyToTheEngine)
{
    auto* pDelay = Make<CInstVSTDelayCompensation>(453);
    ASSERT_NE(nullptr, h.Link(Value(ConnInt, 512), 0, pDelay, 0));
    // Linking a source is not enough: the latency counts as set only after a trigger arrives.
    EXPECT_FALSE(pDelay->IsLatencySet());
    pDelay->L2R_TriggerId(pDelay->NewTriggerId(), 0);
    EXPECT_TRUE(pDelay->IsLatencySet());
    EXPECT_EQ(512, pDelay->GetLatency());
    EXPECT_EQ(512, h.Synth().GetHostTransport().hostLatency);
}

TEST_F(HostTransportTest, StartFolderIsTheProgramsFolderAnnouncedAfterLoad)
{
    // The path is shared by the whole program, so it is kept here and put back at the end.
    const CString saved = GetAppPath();
    SetAppPath("C:\\Apps\\Tool\\run.exe");
    auto* pFolder = Make<CInstPluginFolder>(456);
    // The file name and the backslash before it are both cut off.
    EXPECT_EQ(CString("C:\\Apps\\Tool"), pFolder->R2L_GetString(1, 0, nullptr));
    CTriggerCounter* pCounter = CountTriggers(pFolder, 0);
    // Called by hand to act out the end of a load; it fires the output once, and the trigger at
    // input 0 fires it again.
    pFolder->AfterDuplicate();
    EXPECT_EQ(1, pCounter->m_count);
    pFolder->L2R_TriggerId(pFolder->NewTriggerId(), 0);
    EXPECT_EQ(2, pCounter->m_count);
    // Only EXPECT_ checks stand between the change and this line, so a failed one cannot return
    // early and leave the changed path to later tests.
    SetAppPath(saved);
}

}
