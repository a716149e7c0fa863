// Mono to Frame captures into its own buffer and hands scripts a Frame
// object that takes the capture in on the interpreter thread; Frame to Mono
// plays the plain samples its events carry; Frame Sync announces every
// block with its length.
#include "catalogue/SymbolLibrary.h"
#include "components/stream/FrameToMono.h"
#include "components/stream/MonoToFrame.h"
#include "core/InstOutput.h"
#include "core/TimedEventQueue.h"
#include "ruby/RubyFrame.h"
#include "ruby/ScriptFrames.h"
#include "support/RubyTestWork.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// Counts samples from 1 in every lane: sample k of the run has the value k.
const char* const kCounter = "float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;movaps acc,xmm0;"
                             "movaps out0,xmm0;";

// The events the component posted, taken out of the engine's queue.
std::vector<std::unique_ptr<CTimedEventValue>> TakeValueEvents(CSynth& synth)
{
    std::vector<std::unique_ptr<CTimedEventValue>> events;
    CTimedEventQueue& scheduler = synth.GetScheduler();
    while (CTimedEventBase* pEvent = scheduler.PopDue(synth.GetTimedEventTime() + 1.0))
    {
        if (pEvent->GetValueTypeCode() == TimedEventScriptValue)
            events.emplace_back(static_cast<CTimedEventValue*>(pEvent));
        else
            delete pEvent;
    }
    return events;
}

// What f posts, taken out of the queue as the audio block would: under the
// engine's lock. With no audio running, the 10 ms timer thread dispatches
// due events, under that lock, and would otherwise take some first.
template <class F>
std::vector<std::unique_ptr<CTimedEventValue>> PostedBy(CSynth& synth, F&& f)
{
    CGlobalAudioLock audioLock;
    f();
    return TakeValueEvents(synth);
}

// The samples a frame object shows a script, read on the interpreter thread.
std::vector<float> FrameSamples(ScriptValueHandle frame)
{
    std::vector<float> samples;
    RunOnInterpreter([&] {
        if (const RubyFrameData* pFrame = RubyFrameGet(static_cast<VALUE>(frame)))
            samples.assign(pFrame->pSamples, pFrame->pSamples + pFrame->SampleCount());
    });
    return samples;
}

std::vector<float> Counting(int first, int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; i++)
        values.push_back(float(first + i));
    return values;
}

class MonoToFrameTest : public ::testing::Test
{
protected:
    CInstMonoToRuby* AddTap(int kind)
    {
        CTestCodeInst* pSource = m_h.AddCode(kCounter, 0, 1);
        auto* pTap = m_h.Add<CInstMonoToRuby>(GetSymbolByKind(kind));
        m_h.Link(pSource, 0, pTap, 0);
        return pTap;
    }

    CStreamHarness m_h;
};

TEST_F(MonoToFrameTest, BlockCaptureSendsThePreviousSamplesAsOneFrame)
{
    CInstMonoToRuby* pTap = AddTap(1034);
    EXPECT_EQ(CString("Mono to Frame"), pTap->GetDisplayName());
    ASSERT_NE(0u, pTap->GetFrameValue());
    ASSERT_TRUE(m_h.Compile());
    m_h.Run(100, 0);
    EXPECT_EQ(4096, pTap->GetCaptureLength());
    EXPECT_EQ(100, pTap->GetWritePosition());

    auto events = PostedBy(m_h.Synth(), [&] { pTap->CaptureFrame(64, false); });
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(pTap->GetOutputAt(0), events[0]->GetOutput());
    EXPECT_EQ(pTap->GetFrameValue(), events[0]->GetScriptValue());
    EXPECT_EQ(Counting(37, 64), FrameSamples(pTap->GetFrameValue()));

    // The next capture refills the same object, at its new size, with the
    // samples just before the block whatever the blocks before were.
    m_h.Run(64, 100);
    EXPECT_EQ(1u, PostedBy(m_h.Synth(), [&] { pTap->CaptureFrame(3, false); }).size());
    EXPECT_EQ(Counting(162, 3), FrameSamples(pTap->GetFrameValue()));
    m_h.Run(3, 164);
    PostedBy(m_h.Synth(), [&] { pTap->CaptureFrame(64, false); });
    EXPECT_EQ(Counting(104, 64), FrameSamples(pTap->GetFrameValue()));
}

TEST_F(MonoToFrameTest, CaptureAcrossTheRingEndKeepsTheOrder)
{
    CInstMonoToRuby* pTap = AddTap(1034);
    ASSERT_TRUE(m_h.Compile());
    m_h.Run(4096 + 5, 0);
    EXPECT_EQ(5, pTap->GetWritePosition());
    PostedBy(m_h.Synth(), [&] { pTap->CaptureFrame(8, false); });
    EXPECT_EQ(Counting(4094, 8), FrameSamples(pTap->GetFrameValue()));
}

// A tap that keeps every frame it captures: a long block's chunks capture
// several times inside one driver block.
class CRecordingTap : public CInstMonoToRuby
{
public:
    using CInstMonoToRuby::CInstMonoToRuby;

    void CaptureFrame(int frames, bool partOfLongerBlock) override
    {
        CInstMonoToRuby::CaptureFrame(frames, partOfLongerBlock);
        std::vector<float> frame;
        if (GetCapture()->TakeNewer(&m_serial, frame))
            m_frames.push_back(std::move(frame));
    }

    std::vector<std::vector<float>> m_frames;

private:
    uint64_t m_serial = 0;
};

struct FrameSummary
{
    size_t count = 0;
    float first = 0.0f;
    float last = 0.0f;
    double sum = 0.0;

    bool operator==(const FrameSummary& o) const
    {
        return count == o.count && first == o.first && last == o.last && sum == o.sum;
    }
};

void PrintTo(const FrameSummary& f, std::ostream* os)
{
    *os << f.count << " samples " << f.first << ".." << f.last << " sum " << f.sum;
}

FrameSummary Summarise(const std::vector<float>& frame)
{
    FrameSummary f;
    f.count = frame.size();
    if (!frame.empty())
    {
        f.first = frame.front();
        f.last = frame.back();
    }
    for (float v : frame)
        f.sum += v;
    return f;
}

// The counter's samples [first, end) (sample n has the value n + 1; before
// the run the ring holds zeros).
FrameSummary CounterSpan(int first, int end)
{
    std::vector<float> values;
    for (int n = first; n < end; n++)
        values.push_back(n < 0 ? 0.0f : float(n + 1));
    return Summarise(values);
}

struct BlockRunCase
{
    const char* name;
    std::vector<int> blocks;        // driver blocks, in frames
};

void PrintTo(const BlockRunCase& c, std::ostream* os)
{
    *os << c.name;
}

// What each capture should hold: a block up to the ring's length takes the
// samples just before it, as many as it has; the chunks of a longer block
// (the ring's length each, then the rest) each take theirs a ring's length
// back, so that one chunk's frame carries on where the one before ended.
std::vector<FrameSummary> ExpectedFrames(const std::vector<int>& blocks, int ring)
{
    std::vector<FrameSummary> frames;
    int position = 0;
    for (int block : blocks)
    {
        if (block <= ring)
            frames.push_back(CounterSpan(position - block, position));
        else
        {
            for (int first = 0; first < block; first += ring)
            {
                const int chunk = std::min(ring, block - first);
                const int end = position + first - (ring - chunk);
                frames.push_back(CounterSpan(end - chunk, end));
            }
        }
        position += block;
    }
    return frames;
}

class MonoToFrameBlockCase : public MonoToFrameTest, public ::testing::WithParamInterface<BlockRunCase> {};

// Each block's capture comes before its samples run; a block longer than
// the ring comes as the engine hands it over, in chunks of the ring's
// length and a shorter last one (the engine's side: AsioOutTest).
TEST_P(MonoToFrameBlockCase, EachFrameHoldsTheSamplesItsBlockCalls)
{
    CTestCodeInst* pCounter = m_h.AddCode(kCounter, 0, 1);
    ASSERT_NE(nullptr, pCounter);
    auto* pTap = m_h.Add<CRecordingTap>(GetSymbolByKind(1034));
    m_h.Link(pCounter, 0, pTap, 0);
    ASSERT_TRUE(m_h.Compile());
    const int ring = pTap->GetCaptureLength();

    uint32_t position = 0;
    for (int block : GetParam().blocks)
    {
        for (int first = 0; first < block; first += ring)
        {
            const int chunk = std::min(ring, block - first);
            pTap->CaptureFrame(chunk, block > ring);
            m_h.Run(chunk, position);
            position += uint32_t(chunk);
        }
        TakeValueEvents(m_h.Synth());
    }
    const std::vector<FrameSummary> expected = ExpectedFrames(GetParam().blocks, ring);
    ASSERT_EQ(expected.size(), pTap->m_frames.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(expected[i], Summarise(pTap->m_frames[i])) << "frame " << i;
}

const BlockRunCase kBlockRunCases[] = {
    { "Even", { 64, 64, 64, 64 } },
    { "Uneven", { 64, 100, 32, 64 } },
    { "ShrinkingAndGrowing", { 4096, 1, 4096, 2000, 3 } },
    { "TheRingsLength", { 4096, 4096, 4096 } },
    { "LongerThanTheRing", { 9000, 9000, 64, 9000 } },
    { "OneFrameMoreThanTheRing", { 4097, 4097 } },
    { "WholeChunks", { 8192, 8192 } },
};
INSTANTIATE_TEST_SUITE_P(MonoToFrame, MonoToFrameBlockCase, ::testing::ValuesIn(kBlockRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RequestCase
{
    const char* name;
    ScriptValueHandle value;
    int captured;           // -1: nothing posted
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class MonoToFrameRequestCase : public MonoToFrameTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(MonoToFrameRequestCase, CapturesWhatTheValueAsks)
{
    CInstMonoToRuby* pTap = AddTap(1036);
    ASSERT_TRUE(m_h.Compile());
    m_h.Run(4096, 0);
    // The block hook is for the other kind.
    EXPECT_TRUE(PostedBy(m_h.Synth(), [&] { pTap->CaptureFrame(256, false); }).empty());

    CTimedEventValue request(0.0, nullptr, GetParam().value);
    const auto events = PostedBy(m_h.Synth(), [&] { pTap->T_Event(&request, 1); });
    if (GetParam().captured < 0)
    {
        EXPECT_TRUE(events.empty());
        return;
    }
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(size_t(GetParam().captured), FrameSamples(pTap->GetFrameValue()).size());
}

const RequestCase kRequestCases[] = {
    { "TenSamples", ScriptIntegerValue(10), 10 },
    { "MoreThanTheRing", ScriptIntegerValue(5000), 4096 },
    { "ZeroCount", ScriptIntegerValue(0), -1 },
    { "NegativeCount", ScriptIntegerValue(-3), -1 },
    { "FalseValue", 0, -1 },
    { "EvenValue", 4, -1 },
    { "ObjectValue", 0x1000, -1 },
};
INSTANTIATE_TEST_SUITE_P(MonoToFrame, MonoToFrameRequestCase, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FrameToMonoTest : public ::testing::Test
{
protected:
    // An event as a script's output makes it, with its plain samples.
    static void Send(CInstRubyToMono* p, std::vector<float> samples, bool fromArray)
    {
        auto plain = std::make_shared<ScriptSamples>();
        plain->samples = std::move(samples);
        plain->fromArray = fromArray;
        CTimedEventValue event(0.0, nullptr, 0);
        event.SetSamples(plain);
        p->T_Event(&event, 0);
    }

    CStreamHarness m_h;
};

TEST_F(FrameToMonoTest, PlaysTheSamplesOfTheBlockFromItsStart)
{
    auto* p = m_h.Add<CInstRubyToMono>(GetSymbolByKind(1033));
    EXPECT_EQ(CString("Frame to Mono"), p->GetDisplayName());
    CTestStreamSink* pSink = m_h.AddSink();
    m_h.Link(p, 0, pSink, 0);
    ASSERT_TRUE(m_h.Compile());
    p->TakeFrame(0, 4);
    Send(p, { 0.5f, -1.0f, 2.0f }, false);
    const auto lanes = m_h.RunAndRecordSink(pSink, 4, 0);
    ASSERT_EQ(4u, lanes.size());
    EXPECT_EQ(0.5f, lanes[0][0]);
    EXPECT_EQ(-1.0f, lanes[1][0]);
    EXPECT_EQ(2.0f, lanes[2][0]);
    EXPECT_EQ(0.0f, lanes[3][0]) << "what no script sent plays as silence";
    EXPECT_EQ(4, p->R2L_GetInt(0, 1));

    // The next block starts from a cleared buffer.
    p->TakeFrame(0, 4);
    EXPECT_EQ(0, p->R2L_GetInt(0, 1));
    EXPECT_EQ(0.0f, p->GetSample(0));
}

TEST_F(FrameToMonoTest, FramesFillAtMostWhatPlaysAndArraysWrap)
{
    auto* p = m_h.Add<CInstRubyToMono>(GetSymbolByKind(1033));
    Send(p, std::vector<float>(10000, 3.0f), false);
    EXPECT_EQ(3.0f, p->GetSample(8191));
    EXPECT_EQ(0.0f, p->GetSample(8192));

    p->TakeFrame(0, 256);
    Send(p, { 2.5f, 7.0f, 1.5f }, true);
    EXPECT_EQ(2.5f, p->GetSample(0));
    EXPECT_EQ(7.0f, p->GetSample(1));
    EXPECT_EQ(1.5f, p->GetSample(2));
    EXPECT_EQ(3, p->GetWriteIndex());

    std::vector<float> longer = Counting(0, CInstRubyToMono::kPlayed + 2);
    Send(p, longer, true);
    EXPECT_EQ(float(CInstRubyToMono::kPlayed), p->GetSample(0)) << "the array wraps at the end of what plays";
    EXPECT_EQ(2.0f, p->GetSample(2));
    EXPECT_EQ(2, p->GetWriteIndex());

    // A value without samples (nil, a number, a text) changes nothing.
    CTimedEventValue plain(0.0, nullptr, ScriptIntegerValue(5));
    p->T_Event(&plain, 0);
    EXPECT_EQ(2.0f, p->GetSample(2));
}

TEST_F(FrameToMonoTest, FrameSyncAnnouncesEveryBlockWithItsLength)
{
    auto* p = m_h.Add<CInstRubyToMono>(GetSymbolByKind(1035));
    EXPECT_EQ(CString("Frame Sync"), p->GetDisplayName());
    const auto events = PostedBy(m_h.Synth(), [&] {
        p->TakeFrame(0, 512);
        p->TakeFrame(0, 128);
    });
    ASSERT_EQ(2u, events.size());
    int32_t first = 0, second = 0;
    ASSERT_TRUE(ScriptIntegerFromValue(events[0]->GetScriptValue(), &first));
    ASSERT_TRUE(ScriptIntegerFromValue(events[1]->GetScriptValue(), &second));
    EXPECT_EQ(512, first);
    EXPECT_EQ(128, second);
    EXPECT_EQ(p->GetOutputAt(0), events[0]->GetOutput());

    // Frame to Mono sends nothing of its own.
    auto* pToMono = m_h.Add<CInstRubyToMono>(GetSymbolByKind(1033));
    EXPECT_TRUE(PostedBy(m_h.Synth(), [&] { pToMono->TakeFrame(0, 512); }).empty());
}

}
