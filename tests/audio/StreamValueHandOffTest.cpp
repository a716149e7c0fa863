// Values set on the main thread reaching the generated code on the audio
// thread: a pair of event values (a value and its negation, set together in
// one main-thread entry) fed into stream code as stream constants while the
// offline driver's thread renders blocks. Every sample the code reads holds
// one pair as written: all four lanes of each value alike, the two values
// of the same entry, never an older pair after a newer one. The generated
// code is not seen by ThreadSanitizer: this test is what watches that
// hand-off.
#include "audio/AsioDriverHost.h"
#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/SyncEvent.h"
#include "core/SyncInst.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{

// Two Float outputs, a value and its negation, changed together by one
// sync event: the main thread's drain runs it under the global audio lock,
// as every main-thread entry that triggers does.
class CValuePair : public CSyncInst
{
public:
    using CSyncInst::CSyncInst;
    float R2L_GetFloat(uint32_t /*triggerId*/, int outIndex) override { return outIndex == 0 ? m_value : -m_value; }
    void OnSyncEvent(SyncEvent* pEvent) override
    {
        const float* pValue = pEvent->GetFloat();
        if (pValue == nullptr)
            return;
        m_value = *pValue;
        for (int out = 0; out < 2; out++)
            GetOutputAt(short(out))->L2R_TriggerId(GetSynth()->NewTriggerId());
    }

private:
    float m_value = 0.0f;
};

// The audio output, on the driver's thread: after each sample the four
// lanes of both blocks its inputs read, checked and counted.
class CPairCheckingOut : public CTestAudioOut
{
public:
    using CTestAudioOut::CTestAudioOut;

    void RunOneSample(int /*frame*/, int /*channelCount*/) override { RunChecked(1); }
    void RunSamples(int first, int end, int /*channelCount*/) override { RunChecked(end - first); }

    std::atomic<long> m_samples { 0 };
    std::atomic<long> m_torn { 0 };         // lanes of one value unlike
    std::atomic<long> m_apart { 0 };        // the two values of different entries
    std::atomic<long> m_foreign { 0 };      // a value never written
    std::atomic<long> m_backwards { 0 };    // an older pair after a newer one
    std::atomic<float> m_last { 0.0f };

private:
    void RunChecked(int count)
    {
        if (!IsBuilt())
            return;
        for (int k = 0; k < count; k++)
        {
            Program().RunOneSample();
            Check();
        }
    }
    void Check()
    {
        CLanes value {}, negated {};
        uint8_t* pData = Program().GetDataArea();
        std::memcpy(value.data(), pData + GetInputAt(0)->R2L_GetOffset(), sizeof value);
        std::memcpy(negated.data(), pData + GetInputAt(1)->R2L_GetOffset(), sizeof negated);
        m_samples++;
        for (int lane = 1; lane < 4; lane++)
        {
            if (value[size_t(lane)] != value[0] || negated[size_t(lane)] != negated[0])
                m_torn++;
        }
        if (negated[0] != -value[0])
            m_apart++;
        if (value[0] < 0.0f || value[0] != std::floor(value[0]))
            m_foreign++;
        if (value[0] < m_last.load())
            m_backwards++;
        m_last = value[0];
    }
};

class StreamValueHandOffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        InstallAsioDriverHost();
        CAsioDriverHost::Instance().SetDriverTable({{"Offline", [this] {
            OfflineDriverSetup setup;
            setup.filePath = "/dev/null";
            setup.seconds = 3600.0;         // stopped long before
            setup.sampleRate = 48000.0;
            setup.outputs = 2;
            setup.blockSize = 64;           // many blocks, many lock hand-overs
            setup.hold = true;
            auto p = std::make_unique<CAudioDriverOffline>(setup);
            m_pOffline = p.get();
            return p;
        }}});
    }

    void TearDown() override
    {
        h.Synth().StopAsio(true);
        CAsioDriverHost::Instance().UnloadDriver();
        CAsioDriverHost::Instance().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
        SyncEventQueue::Instance().Drain();
    }

    CStreamHarness h;
    CAudioDriverOffline* m_pOffline = nullptr;
};

TEST_F(StreamValueHandOffTest, ValuesSetOnTheMainThreadReachTheGeneratedCodeWholeAndInOrder)
{
    auto* pPair = h.Add<CValuePair>(h.MakeKind({}, { ConnFloat, ConnFloat }));
    // The code reads each value's four lanes in one instruction and stores
    // them whole: what the output checks is what the code read.
    CTestCodeInst* pCopy = h.AddCode("movaps xmm0,in0;movaps out0,xmm0;movaps xmm1,in1;movaps out1,xmm1;", 2, 2);
    ASSERT_NE(nullptr, pCopy);
    auto* pOut = h.Add<CPairCheckingOut>(h.MakeMonoKind(2, 0, 902));
    h.Link(pPair, 0, pCopy, 0);
    h.Link(pPair, 1, pCopy, 1);
    h.Link(pCopy, 0, pOut, 0);
    h.Link(pCopy, 1, pOut, 1);
    h.Synth().SetAsioOut(pOut);
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_NE(nullptr, m_pOffline);
    h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());
    m_pOffline->Release();

    // Each value once, as fast as the main thread can, until blocks of
    // enough samples ran meanwhile (at most 20 s).
    constexpr int kLeastValues = 20000;
    constexpr long kLeastSamples = 20000;
    const long samplesBefore = pOut->m_samples.load();
    const auto writeEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int value = 0;
    while (value < kLeastValues ||
           (pOut->m_samples.load() - samplesBefore < kLeastSamples && std::chrono::steady_clock::now() < writeEnd))
    {
        pPair->PostSyncEvent(new SyncEventFloat(float(++value), 0));
        SyncEventQueue::Instance().Drain();
    }
    const long samplesWhileWriting = pOut->m_samples.load() - samplesBefore;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pOut->m_last.load() != float(value) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    h.Synth().StopAsio(false);

    EXPECT_EQ(float(value), pOut->m_last.load()) << "the last value reached the code";
    EXPECT_GE(samplesWhileWriting, kLeastSamples) << "blocks ran while the values changed";
    EXPECT_EQ(0, pOut->m_torn.load()) << "of " << pOut->m_samples.load() << " samples";
    EXPECT_EQ(0, pOut->m_apart.load());
    EXPECT_EQ(0, pOut->m_foreign.load());
    EXPECT_EQ(0, pOut->m_backwards.load());
}

}
