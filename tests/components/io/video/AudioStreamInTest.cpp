// VLC and Audio Stream In: the ring between libvlc's decoding thread and the
// audio thread, the ring's length, the per-sample program, and real media
// (a 440 Hz wave file the test writes) through libvlc into ASIO Out.
#include "audio/AsioDriverHost.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/io/video/AudioStreamIn.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/mem/LowMemory.h"
#include "platform/thread/MainLoop.h"
#include "tests/components/io/DeviceTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/CaseNames.h"
#include "tests/support/InterleavedWave.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/WaveAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

namespace
{
constexpr int kAudioStreamInKind = 603;
constexpr int kVlcKind = 657;
constexpr int kAsioOutKind = 160;

// A component whose output 0 answers a fixed text, float or string array.
class CValueSource : public CInst
{
public:
    using CInst::CInst;
    CString R2L_GetString(uint32_t, int, void*) override { return m_text; }
    float R2L_GetFloat(uint32_t, int) override { return m_value; }
    StringVector* R2L_GetStringArray(uint32_t, int) override { return &m_array; }
    CString m_text;
    float m_value = 0.0f;
    StringVector m_array;
};

// ---- The ring alone

TEST(SampleRingTest, SamplesArriveScaledAndMonoFeedsBothSides)
{
    CSampleRing ring;
    ring.Reset(16);
    EXPECT_EQ(8, ring.GetWriteIndex());
    EXPECT_EQ(0, ring.GetReadIndex());
    const int16_t stereo[] = { 32767, -32768, 0, 16384 };
    ring.Write(stereo, 2, 2);
    const int16_t mono[] = { -32767 };
    ring.Write(mono, 1, 1);
    // Reading 8 behind the writer is in range: the reader starts at 0 and
    // reaches the written samples at 8.
    float left[11];
    float right[11];
    ring.Read(left, right, 11);
    EXPECT_FLOAT_EQ(1.0f, left[8]);
    EXPECT_LT(right[8], -1.0f);
    EXPECT_FLOAT_EQ(0.0f, left[9]);
    EXPECT_FLOAT_EQ(16384.0f / 32767.0f, right[9]);
    EXPECT_FLOAT_EQ(-1.0f, left[10]);
    EXPECT_FLOAT_EQ(-1.0f, right[10]);
}

TEST(SampleRingTest, MoreThanTwoChannelsGiveTheirFirstTwo)
{
    CSampleRing ring;
    ring.Reset(16);
    const int16_t frames[] = { 100, 200, 300, 400, 500, 600 };
    ring.Write(frames, 3, 2);
    float left[10];
    float right[10];
    ring.Read(left, right, 10);
    EXPECT_FLOAT_EQ(100.0f / 32767.0f, left[8]);
    EXPECT_FLOAT_EQ(200.0f / 32767.0f, right[8]);
    EXPECT_FLOAT_EQ(400.0f / 32767.0f, left[9]);
    EXPECT_FLOAT_EQ(500.0f / 32767.0f, right[9]);
}

// What the reader took is zeroed: a starved ring gives silence, never the
// old samples again; an empty ring gives zeros.
TEST(SampleRingTest, AStarvedReaderGetsSilence)
{
    CSampleRing ring;
    float left[64];
    float right[64];
    std::fill(left, left + 64, 7.0f);
    ring.Read(left, right, 64);
    for (float v : left)
        ASSERT_EQ(0.0f, v);

    ring.Reset(64);
    std::vector<int16_t> samples(64 * 2, 1000);
    ring.Write(samples.data(), 2, 64);
    bool heard = false;
    for (int block = 0; block < 4; block++)
    {
        ring.Read(left, right, 16);
        heard = heard || left[0] != 0.0f;
    }
    EXPECT_TRUE(heard);
    for (int block = 0; block < 8; block++)
        ring.Read(left, right, 16);
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(0.0f, left[i]) << i;
}

// Each side re-centres its own index half a ring from the other when their
// distance leaves N/4 .. 3N/4; the distance before the write is answered.
TEST(SampleRingTest, EachSideRecentresItsOwnIndex)
{
    CSampleRing ring;
    ring.Reset(100);
    const int16_t one[2] = { 1, 1 };
    // Write 50, read 0: in range, written where it stood.
    EXPECT_EQ(50, ring.Write(one, 2, 1));
    EXPECT_EQ(51, ring.GetWriteIndex());
    float left[30];
    float right[30];
    ring.Read(left, right, 30);                 // read 30, write 51: 21 < 25
    std::vector<int16_t> more(2 * 1, 2);
    EXPECT_EQ(21, ring.Write(more.data(), 2, 1));
    EXPECT_EQ(81, ring.GetWriteIndex()) << "the writer moved to read + N/2";
    ring.Read(left, right, 1);                  // read 30, write 81: in range
    EXPECT_EQ(31, ring.GetReadIndex());
}

// A start hands over more than the steady state keeps: while the reader
// has not taken a whole ring, it moves to half a ring behind the writer when
// it is more than two blocks further behind (the start's burst), so the
// latency from then on is half the ring; the move skips the silence ahead of
// the burst, nothing of the stream; the steady state's jitter moves nothing.
TEST(SampleRingTest, TheStartSettlesAtHalfARing)
{
    CSampleRing ring;
    ring.Reset(200);
    int16_t next = 1;
    const auto write = [&](int frames) {
        std::vector<int16_t> samples;
        for (int i = 0; i < frames; i++, next++)
            samples.insert(samples.end(), { next, next });
        ring.Write(samples.data(), 2, frames);
    };
    const auto behind = [&] { return (ring.GetWriteIndex() - ring.GetReadIndex() + 200) % 200; };
    float left[10];
    float right[10];
    std::vector<float> heard;
    const auto read = [&] {
        ring.Read(left, right, 10);
        for (float v : left)
            if (v != 0.0f)
                heard.push_back(v * 32767.0f);
    };
    read();                 // 10 taken; the writer stays 100 ahead of 0
    write(40);              // the burst: 130 ahead of 10, inside 50 .. 150
    read();
    EXPECT_EQ(90, behind()) << "moved to half a ring behind, then read a block";
    // Steady: a chunk of 12 against blocks of 10 (jitter within two blocks).
    for (int block = 0; block < 30; block++)
    {
        if (block % 6 != 5)
            write(12);
        read();
        ASSERT_LE(behind(), 100 + 20) << "block " << block;
    }
    // Every sample from the first, without a gap.
    ASSERT_GE(heard.size(), 100u);
    EXPECT_EQ(1.0f, std::round(heard[0]));
    for (size_t i = 1; i < heard.size(); i++)
        ASSERT_EQ(1, int(std::lround(heard[i] - heard[i - 1]))) << "at " << heard[i - 1];
}

// Playing on after a pause: the reader ran on and came to a quarter of a
// ring behind the writer; the next write goes half a ring ahead of it, once,
// and a writer still half a ring or more ahead (the pause was short) writes
// on where it stood.
TEST(SampleRingTest, PlayingOnAfterAPauseStartsHalfARingAhead)
{
    // Frames written before the pause, frames the reader took since, where
    // the next frame goes.
    for (const auto& [written, taken, at] : { std::tuple { 0, 25, 75 }, std::tuple { 10, 5, 60 } })
    {
        CSampleRing ring;
        ring.Reset(100);                        // write 50, read 0
        const std::vector<int16_t> frames(size_t(written + 1) * 2, 1);
        if (written > 0)
            ring.Write(frames.data(), 2, written);
        std::vector<float> left(30);
        std::vector<float> right(30);
        ring.Read(left.data(), right.data(), taken);
        ring.Rejoin();
        ring.Write(frames.data(), 2, 1);
        EXPECT_EQ(at + 1, ring.GetWriteIndex()) << taken << " taken";
        ring.Write(frames.data(), 2, 1);
        EXPECT_EQ(at + 2, ring.GetWriteIndex()) << "once only, " << taken << " taken";
    }
}

// The writer on its own thread and the reader on this one: every sample
// read is one the writer wrote or silence, and the indices stay in range.
TEST(SampleRingTest, AWriterThreadAndAReaderShareTheRing)
{
    CSampleRing ring;
    ring.Reset(11025);
    std::atomic<bool> done { false };
    std::thread writer([&] {
        std::vector<int16_t> block(2 * 441, 16384);
        while (!done.load())
        {
            ring.Write(block.data(), 2, 441);
            std::this_thread::yield();
        }
    });
    float left[512];
    float right[512];
    for (int block = 0; block < 2000; block++)
    {
        ring.Read(left, right, 512);
        for (int i = 0; i < 512; i++)
            ASSERT_TRUE(left[i] == 0.0f || left[i] == 16384.0f / 32767.0f) << left[i];
        ASSERT_GE(ring.GetReadIndex(), 0);
        ASSERT_LT(ring.GetReadIndex(), 11025);
    }
    done = true;
    writer.join();
}

// ---- The components

class AudioStreamInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        ResetLibraryCheckWarnings();
    }

    template <class T>
    T* AddStream(int kind)
    {
        CSymbol* pKind = GetSymbolByKind(kind);
        EXPECT_NE(nullptr, pKind);
        return h.Add<T>(pKind);
    }
    CValueSource* AddSource(int type)
    {
        return h.Add<CValueSource>(h.MakeKind({}, { type }, 901 + m_sources++));
    }
    CValueSource* LinkSource(CInst* pTo, int inIndex, int type)
    {
        CValueSource* p = AddSource(type);
        EXPECT_NE(nullptr, h.Link(p, 0, pTo, inIndex));
        return p;
    }

    CStreamHarness h;
    int m_sources = 0;
};

TEST_F(AudioStreamInTest, KindTextsAndTheirRegistrationAsAudioInputs)
{
    auto* pStream = AddStream<CInstAudioStreamIn>(kAudioStreamInKind);
    auto* pVlc = AddStream<CInstVlc>(kVlcKind);
    EXPECT_STREQ("Audio Stream In", pStream->GetDisplayName().GetString());
    EXPECT_STREQ("Allows you to stream audio into Kestrune", pStream->GetDescription().GetString());
    EXPECT_STREQ("VLC", pVlc->GetDisplayName().GetString());
    EXPECT_STREQ("Allows you to stream data into Kestrune using VLC", pVlc->GetDescription().GetString());
    EXPECT_FALSE(pStream->TriggerOnConnect(0));
    EXPECT_EQ(5, pStream->GetInputCount());
    EXPECT_EQ(4, pStream->GetOutputCount());
    EXPECT_EQ(5, pVlc->GetInputCount());
    EXPECT_EQ(3, pVlc->GetOutputCount());
    EXPECT_EQ(0, pStream->GetRingLength()) << "no ring before the first start";
}

// The program the Part gives: sample [counter] of each array into lane 0 of
// out0 and out1, the counter advanced and wrapped at the capacity.
TEST_F(AudioStreamInTest, TheProgramTextIsTheAudioInputsText)
{
    auto* p = AddStream<CInstAudioStreamIn>(kAudioStreamInKind);
    ASSERT_NE(nullptr, p->GetCodeObject());
    const int c = int(LowAddress32(p->GetCounterCell()));
    const std::vector<uint32_t> arrays = p->GetSampleArrays().Addresses();
    const int k = int(LowAddress32(p->GetCapacityCell()));
    CString expected;
    expected.Format("mov eax,%d;\r\nmov eax,[eax];\r\nshl eax,2;\r\n"
                    "push eax;\r\nadd eax,%d;\r\nfld [eax];\r\nfstp out0[0];\r\npop eax;\r\n"
                    "push eax;\r\nadd eax,%d;\r\nfld [eax];\r\nfstp out1[0];\r\npop eax;\r\n"
                    "mov eax,%d;\r\ninc [eax];\r\n"
                    "mov eax,%d;\r\npush ebx;\r\nmov ebx,[eax];\r\n"
                    "mov eax,%d;\r\nmov eax,[eax];\r\ncmp eax,ebx;\r\njl end;"
                    "mov eax,%d;\r\nmov [eax],0;\r\nend:pop ebx;\r\n",
                    c, int(arrays[0]), int(arrays[1]), c, k, c, c);
    EXPECT_STREQ(expected.GetString(), p->GetCodeText().GetString());
    EXPECT_GE(CInstVlc::kCapacity, 4608);
    EXPECT_GE(CInstVlc::kCapacity, CSynth::kMaxBlockFrames);
    EXPECT_EQ(CInstVlc::kCapacity, p->GetSampleArrays().GetFrameCount());
    EXPECT_LT(uint64_t(reinterpret_cast<uintptr_t>(p->GetSampleArrays().Channel(1))), uint64_t(1) << 31)
        << "the arrays are in low memory";
}

// A block longer than the arrays takes only what they hold: the left array
// never runs into the right one.
TEST_F(AudioStreamInTest, ABlockLongerThanTheArraysDoesNotOverflow)
{
    auto* p = AddStream<CInstAudioStreamIn>(kAudioStreamInKind);
    LinkSource(p, 0, ConnString)->m_text = "/nonexistent/none.wav";
    p->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
    const int n = p->GetRingLength();
    ASSERT_GT(n, CInstVlc::kCapacity * 2);
    std::vector<int16_t> frames(size_t(n) * 2);
    for (size_t i = 0; i < frames.size(); i += 2)
    {
        frames[i] = 10000;
        frames[i + 1] = -20000;
    }
    p->OnVlcSamples(frames.data(), 2, 44100, n / 2, 16);
    p->OnAudioBlock(2 * (CInstVlc::kCapacity + 3000));
    const float* pLeft = p->GetSampleArrays().Channel(0);
    const float* pRight = p->GetSampleArrays().Channel(1);
    for (int i = 0; i < CInstVlc::kCapacity; i += 97)
    {
        ASSERT_FLOAT_EQ(-20000.0f / 32767.0f, pRight[i]) << i;
        ASSERT_FLOAT_EQ(10000.0f / 32767.0f, pLeft[i]) << i;
    }
}

struct RingCase
{
    const char* name;
    int kind;
    int rate;
    float buffer;           // < 0: Buffer unlinked
    int expected;
};
void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class AudioStreamRingLengthTest : public AudioStreamInTest, public ::testing::WithParamInterface<RingCase> {};

// N = rate x seconds, at least 11025: Audio Stream In's seconds from Buffer
// (1 unlinked, at least 0.25), VLC's 0.25.
TEST_P(AudioStreamRingLengthTest, TheRingHoldsTheBuffersSeconds)
{
    const RingCase& c = GetParam();
    ASSERT_TRUE(h.Synth().SetSampleRate(c.rate, true));
    CInstVlc* p = c.kind == kAudioStreamInKind ? AddStream<CInstAudioStreamIn>(c.kind) : AddStream<CInstVlc>(c.kind);
    LinkSource(p, 0, ConnString)->m_text = "  /nonexistent/none.wav ";
    if (c.buffer >= 0.0f)
        LinkSource(p, 4, ConnFloat)->m_value = c.buffer;
    p->L2R_TriggerId(h.Synth().NewTriggerId(), c.kind == kAudioStreamInKind ? 1 : 2);
    EXPECT_EQ(c.expected, p->GetRingLength());
    EXPECT_EQ(c.expected / 2, p->GetRing().GetWriteIndex());
    EXPECT_EQ(0, p->GetRing().GetReadIndex());
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioStreamRingLengthTest, ::testing::Values(
    RingCase { "StreamBufferUnlinked44100", kAudioStreamInKind, 44100, -1.0f, 44100 },
    RingCase { "StreamBufferTenth44100", kAudioStreamInKind, 44100, 0.1f, 11025 },
    RingCase { "StreamBufferTwo44100", kAudioStreamInKind, 44100, 2.0f, 88200 },
    RingCase { "Vlc48000", kVlcKind, 48000, -1.0f, 12000 },
    RingCase { "Vlc22050", kVlcKind, 22050, -1.0f, 11025 }),
    [](const ::testing::TestParamInfo<RingCase>& info) { return TestNameOf(info.param.name); });
}
