// The oscillators of the stream library run through the engine: band-
// limited saws and triangle, sine, ramp, LFOs, the frame sine, the table
// approximations and pitch to frequency.
#include "audio/OscTables.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/stream/OscBandLimited.h"
#include "components/stream/OscFrameTriangle.h"
#include "components/stream/OscKinds.h"
#include "components/stream/OscLfo.h"
#include "components/stream/OscSine.h"
#include "components/stream/PitchToFreq.h"
#include "components/stream/SineApprox.h"
#include "core/InstFactory.h"
#include "core/PitchTables.h"
#include "tests/components/stream/OscTestFolder.h"
#include "platform/mem/LowMemory.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <immintrin.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

namespace
{

// The processor's approximate reciprocal and round-to-nearest conversion,
// as the generated code uses them.
float Rcp(float x)
{
    // The instruction's result is only an approximation, so the models must use it and not 1 / x:
    // at x = 0.5 it gives about 2, and after the subtraction of 0.5 a tiny error decides between
    // table rows 1 and 2. For x = 0 it gives infinity, which the callers cap at 255.
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
}

int Nearest(float x)
{
    // Follows the rounding mode in force, by default nearest with ties to even: 254.5 gives 254,
    // not 255. A cast to int would cut the fraction off and choose other samples.
    return _mm_cvtss_si32(_mm_set_ss(x));
}

// The stream oscillators in an engine: sources whose output blocks the test
// writes before each sample, the component under test, and a sink.
class OscFixture : public ::testing::Test
{
protected:
    // The folder comes first, so that a table file written while an oscillator is built lands in
    // the temporary folder. The shared code is freed so that a test does not start with code built
    // under another test's SSE2 flag.
    void SetUp() override
    {
        OscTestFolder();
        SetHasSSE2(true);
        FreeAllSharedCode();
    }
    // Parameterized tests may have cleared the flag, so it is set again before the shared code is
    // dropped.
    void TearDown() override
    {
        SetHasSSE2(true);
        FreeAllSharedCode();
    }

    static void FreeAllSharedCode()
    {
        CInstPolySaw::FreeSharedCode();
        CInstPolySawDB::FreeSharedCode();
        CInstPolySaw2::FreeSharedCode();
        CInstPolyTri::FreeSharedCode();
        CInstDynSine::FreeSharedCode();
        CInstPolySSine::FreeSharedCode();
    }

    // A source of `count` outputs whose blocks hold whatever the test writes.
    CTestCodeInst* AddSources(int count)
    {
        // The text does not write its outputs, so a value the test puts in an output block stays
        // there from sample to sample until the test writes another.
        CTestCodeInst* p = h.AddCode("float unused=0.0;", 0, count);
        EXPECT_NE(nullptr, p);
        return p;
    }

    // pInst of kind id, fed by one source output per input, into a sink.
    template <class T>
    T* Build(int kindId, int inputs)
    {
        // Failures are recorded with EXPECT, as gtest's ASSERT macros need a function that returns
        // void. Input i of the component is fed by source output i, the numbering SetInput relies
        // on, and the tests write their inputs after this returns, when the engine is compiled.
        CSymbol* pKind = GetSymbolByKind(kindId);
        EXPECT_NE(nullptr, pKind) << kindId;
        T* pInst = h.Add<T>(pKind);
        EXPECT_NE(nullptr, pInst->GetCodeObject()) << pInst->GetBuildError().GetString();
        if (inputs > 0)
        {
            m_pSources = AddSources(inputs);
            for (int i = 0; i < inputs; i++)
                EXPECT_NE(nullptr, h.Link(m_pSources, i, pInst, i)) << "input " << i;
        }
        m_pSink = h.AddSink();
        EXPECT_NE(nullptr, h.Link(pInst, 0, m_pSink, 0));
        EXPECT_TRUE(h.Compile());
        return pInst;
    }

    void SetInput(int index, float value) { SetInputLanes(index, { value, value, value, value }); }
    void SetInputLanes(int index, const CLanes& lanes)
    {
        std::memcpy(h.Data() + m_pSources->R2L_GetOffset(index), lanes.data(), sizeof lanes);
    }
    // True is a lane with all bits set, as a packed compare leaves it. Read as a float that
    // pattern is a NaN, so it is copied as integers. The mask goes to source output 2, so the
    // component must have been built with at least three inputs.
    void SetSync(bool on)
    {
        const uint32_t mask = on ? 0xFFFFFFFFu : 0u;
        const uint32_t lanes[4] = { mask, mask, mask, mask };
        std::memcpy(h.Data() + m_pSources->R2L_GetOffset(2), lanes, sizeof lanes);
    }
    // Lane 0 of the output, one sample at a time from counter first on.
    std::vector<float> Run(int count, uint32_t first = 0)
    {
        // The oscillators keep their state between calls, so a test that goes on must pass the
        // next counter: Run(3) is followed by Run(40, 3) and then Run(3, 43). The LFO tests depend
        // on the counter itself.
        std::vector<float> out;
        for (const CLanes& lanes : h.RunAndRecordSink(m_pSink, count, first))
            out.push_back(lanes[0]);
        return out;
    }
    // The mask wraps indices past either end of the 65536-entry period: -4096 becomes 61440. Entry
    // 16384 is a quarter period, where the sine is 1.
    float Sine(int index) { return GetSineTable()[index & 65535]; }

    CStreamHarness h;
    CTestCodeInst* m_pSources = nullptr;
    CTestStreamSink* m_pSink = nullptr;
};

// ---- Band-limited table oscillators

struct CBandLimitedCase
{
    const char* name;
    int kindId;
    EBandLimitedWave wave;
    // Each case names its own class here, while the tests handle the result through the common
    // base. The harness is passed in, since each test has a fresh one.
    std::function<CInstDynBase2*(CStreamHarness&, CSymbol*)> make;
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it the bytes
// of the struct would be shown.
void PrintTo(const CBandLimitedCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

const CBandLimitedCase kBandLimited[] = {
    { "Saw", 27, EBandLimitedWave::Saw, [](CStreamHarness& h, CSymbol* k) { return h.Add<CInstPolySaw>(k); } },
    { "SawDB", 196, EBandLimitedWave::SawDoubleBand,
      [](CStreamHarness& h, CSymbol* k) { return h.Add<CInstPolySawDB>(k); } },
    { "SawHB", 157, EBandLimitedWave::SawHalfBand,
      [](CStreamHarness& h, CSymbol* k) { return h.Add<CInstPolySaw2>(k); } },
    { "Triangle", 165, EBandLimitedWave::Triangle,
      [](CStreamHarness& h, CSymbol* k) { return h.Add<CInstPolyTri>(k); } },
};

// The oscillator's arithmetic for one lane, sample by sample.
class CBandLimitedModel
{
public:
    // Holds the phase of one voice, starting at 0, so four lanes need four models. It has no sync
    // input and must be stepped exactly once per sample, in order.
    CBandLimitedModel(EBandLimitedWave wave, const float* pTable) : m_wave(wave), m_pTable(pTable) {}

    float Step(float f, float p)
    {
        // Row k of the table sums k harmonics, and the reciprocal of Freq is how many fit below
        // the Nyquist frequency. The half-band form doubles Freq before the reciprocal and the
        // double-band form doubles the result after it, the same order as in the text, because the
        // approximation need not give equal bits the other way round.
        float r = m_wave == EBandLimitedWave::SawHalfBand ? Rcp(f * 2.0f) : Rcp(f);
        if (m_wave == EBandLimitedWave::SawDoubleBand)
            r *= 2.0f;
        // Subtracting a half before rounding comes close to rounding down. For 440 Hz at 44100,
        // Freq is 0.019955 and the reciprocal about 50.1, so 49.6 rounds to row 50, whose top
        // harmonic is 22000 Hz. The half-band form gets row 25 and the double-band form row 100.
        const int k = Nearest(std::min(r, 255.0f) + -0.5f) & 255;
        // The position is left unwrapped; the masks below wrap the two indices separately, so that
        // sample 2047 is followed by sample 0 of the same row.
        const float x = (m_phase + p) * 2048.0f;
        const int i = Nearest(x);
        const float lower = m_pTable[k * 2048 + (i & 2047)];
        const float upper = m_pTable[k * 2048 + ((i + 1) & 2047)];
        // As i is the nearest index and not the one below, i - x lies between -0.5 and 0.5. At x =
        // 614.4 the result is 0.4 of the way from sample 614 to 615; at x = 614.6 the line through
        // 615 and 616 is extended back by 0.4.
        const float out = lower + (lower - upper) * (float(i) - x);
        // Freq 1 is the Nyquist frequency, half a period per sample, hence the factor. The phase
        // moves after the output is worked out, so the first sample is read at phase 0. One
        // subtraction is enough to wrap it for Freq up to 2.
        m_phase = m_phase + f * 0.5f;
        if (m_phase >= 1.0f)
            m_phase -= 1.0f;
        return out;
    }

private:
    EBandLimitedWave m_wave;
    const float* m_pTable;
    float m_phase = 0.0f;
};

// The bool of the parameter is the SSE2 flag under which the oscillator is built.
class BandLimitedTest : public OscFixture, public ::testing::WithParamInterface<std::tuple<CBandLimitedCase, bool>>
{
protected:
    const CBandLimitedCase& Case() { return std::get<0>(GetParam()); }
    void SetUp() override
    {
        OscFixture::SetUp();
        // Must come after the base SetUp, which sets the flag to true, and before the oscillator
        // is made, so that its code is built under the chosen flag.
        SetHasSSE2(std::get<1>(GetParam()));
        CSymbol* pKind = GetSymbolByKind(Case().kindId);
        ASSERT_NE(nullptr, pKind);
        m_pOsc = Case().make(h, pKind);
        ASSERT_NE(nullptr, m_pOsc->GetCodeObject()) << m_pOsc->GetBuildError().GetString();
        m_pSources = AddSources(3);
        for (int i = 0; i < 3; i++)
            ASSERT_NE(nullptr, h.Link(m_pSources, i, m_pOsc, i));
        m_pSink = h.AddSink();
        ASSERT_NE(nullptr, h.Link(m_pOsc, 0, m_pSink, 0));
        ASSERT_TRUE(h.Compile());
        // Read after the oscillator is made: the test itself does not call a load function and
        // relies on the oscillator having loaded the table.
        m_pTable = Case().wave == EBandLimitedWave::Triangle ? GetTriTable() : GetSawTable();
        ASSERT_NE(nullptr, m_pTable);
    }

    CInstDynBase2* m_pOsc = nullptr;
    const float* m_pTable = nullptr;
};

TEST_P(BandLimitedTest, FollowsTheTableReadPerLane)
{
    // Each lane a voice of its own frequency and phase offset.
    const CLanes freqs = { 440.0f / 22050.0f, 0.1f, 0.0037f, 0.6f };
    // With these frequencies the sawtooth takes rows on both sides of the cap: 0.0037 has a
    // reciprocal near 270, is cut to 255 and reads row 254, while 0.6 gives 1.67 - 0.5 and reads
    // row 1. The half-band form at 0.6 falls to the silent row 0.
    const CLanes phases = { 0.0f, 0.3f, 0.77f, 0.5f };
    SetInputLanes(0, freqs);
    SetInputLanes(1, phases);
    std::vector<CBandLimitedModel> models(4, CBandLimitedModel(Case().wave, m_pTable));
    const std::vector<CLanes> out = h.RunAndRecordSink(m_pSink, 300, 0);
    for (size_t n = 0; n < out.size(); n++)
        for (int lane = 0; lane < 4; lane++)
            ASSERT_NEAR(models[size_t(lane)].Step(freqs[size_t(lane)], phases[size_t(lane)]), out[n][size_t(lane)], 2e-6)
                << "sample " << n << ", lane " << lane;
}

TEST_P(BandLimitedTest, FrequencyZeroHoldsTable254AndFrequencyOneIsSilent)
{
    // The reciprocal of 0 is infinite, is capped at 255, and 254.5 rounds to the even 254.
    // Doubling before or after changes nothing, so all four waves share this expectation. The
    // phase stands still, so every sample is the same.
    SetInput(0, 0.0f);
    SetInput(1, 0.3f);
    // x = 614.4, i = 614: the line through samples 614 and 615.
    const float* pRow = m_pTable + 254 * 2048;
    const float expected = pRow[614] + (pRow[614] - pRow[615]) * (614.0f - 0.3f * 2048.0f);
    for (float v : Run(16))
        ASSERT_NEAR(expected, v, 1e-6);

    // Sawtooth DB doubles the reciprocal: table 2 at Freq 1.
    if (Case().wave == EBandLimitedWave::SawDoubleBand)
        return;
    // The reciprocal is about 1, or about a half for the half-band form, and less 0.5 it rounds to
    // row 0. That row is zero at each phase, so where the phase stands does not matter.
    SetInput(0, 1.0f);
    for (float v : Run(16))
        ASSERT_EQ(0.0f, v);
}

TEST_P(BandLimitedTest, SyncResetsOnARisingEdgeOnly)
{
    // The 40 samples between the two runs move the phase away from 0, so equal output can only
    // come from a reset. Sync stays true for all three compared samples: a reset on each of them
    // would repeat the first value instead of following the start. Exact equality holds because
    // the same operations run again from phase 0.
    SetInput(0, 0.013f);
    SetInput(1, 0.1f);
    SetSync(false);
    const std::vector<float> start = Run(3);
    Run(40, 3);
    SetSync(true);
    const std::vector<float> synced = Run(3, 43);
    EXPECT_EQ(start, synced) << "the phase restarts from 0 at the edge, and held true does not reset again";
    EXPECT_NE(start[0], Run(1, 46)[0]);
}

INSTANTIATE_TEST_SUITE_P(Oscillators, BandLimitedTest,
                         ::testing::Combine(::testing::ValuesIn(kBandLimited), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<CBandLimitedCase, bool>>& info) {
                             // gtest needs unique names of letters, digits and underscores; these
                             // come out as Saw_Sse2 or SawDB_X87.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Sse2" : "_X87");
                         });

// The band-limited oscillators' text before its table values were gathered
// in registers: four x87 stores per end, read back as one vector. Kept as
// the reference the present text must match bit for bit.
CString GatherByStoresText(EBandLimitedWave wave, uint32_t table)
{
    // The constants are the table's geometry: 2048 samples a row, 2047 to wrap an index, 255 as
    // the cap and the row mask.
    CString text = "float var=0.0;\r\nfloat one=1.0;\r\nfloat waveIndex=0.0;\r\nfloat mult=2048;\r\n"
                   "float half=-0.5;\r\nfloat h=0.5;\r\nfloat max=255;\r\nfloat two=2.0;\r\nfloat iLower=0.0;\r\n"
                   "float iUpper=0.0;\r\nfloat fRest=0.0;\r\nfloat fUpper=0.0;\r\nfloat fLower=0.0;\r\n"
                   "int tff=255;\r\nint iOne=1;\r\nint mask=2047;\r\n";
    // The table's address is written into the text as a 32-bit integer and added to byte offsets
    // lane by lane, so the table has to lie in low memory. Printing it as signed keeps the same 32
    // bits.
    text.AppendFormat("int offset=%d;\r\nfloat prev=0.0;\r\n", static_cast<int32_t>(table));
    // prev holds the sync mask of the sample before. The first andnps leaves true where sync is on
    // now and was off then, the second clears the phase in those lanes. The resulting phase stays
    // in xmm1 until the last line of the text.
    text += "movaps xmm2,in2;movaps xmm1,prev;movaps prev,xmm2;andnps xmm1,xmm2;movaps xmm3,var;andnps xmm1,xmm3;\r\n"
            "movaps xmm0,in0;";
    if (wave == EBandLimitedWave::SawHalfBand)
        text += "mulps xmm0,two;";
    text += "rcpps xmm0,xmm0;";
    if (wave == EBandLimitedWave::SawDoubleBand)
        text += "mulps xmm0,two;";
    // The shift by 13 turns a row number into bytes, 2048 floats of 4 bytes: row 50 starts at
    // 409600. The operand order of minps matters: if Freq is not a number it returns max, so the
    // lane reads row 254. out0 serves as scratch for the position until the result is stored.
    text += "minps xmm0,max;addps xmm0,half;"
            "cvtps2dq xmm2,xmm0;pand xmm2,tff;pslld xmm2,13;movaps waveIndex,xmm2;\r\n"
            "movaps xmm0,xmm1;addps xmm0,in1;mulps xmm0,mult;movaps out0,xmm0;cvtps2dq xmm2,xmm0;"
            "movaps iLower,xmm2;paddd xmm2,iOne;movaps iUpper,xmm2;movaps xmm0,out0;cvtps2dq xmm2,xmm0;"
            "cvtdq2ps xmm2,xmm2;subps xmm2,xmm0;\r\n";
    for (const char* end : { "Lower", "Upper" })
    {
        // The mask is applied here, after iOne has been added, so that index 2047 + 1 wraps to 0
        // instead of running into the next row. Then the index becomes bytes, and table address
        // and row offset are added.
        text.AppendFormat("movaps xmm0,i%s;pand xmm0,mask;pslld xmm0,2;paddd xmm0,offset;paddd xmm0,waveIndex;"
                          "movaps tmp,xmm0;\r\n", end);
        for (int lane = 0; lane < 4; lane++)
            text.AppendFormat("mov eax,tmp[%d];fld [eax];fstp f%s[%d];\r\n", lane, end, lane);
    }
    // The phase step uses the phase after sync, still held in xmm1, so nothing between may
    // overwrite that register. Predicate 5 is not-less-than: the mask is set where the phase is 1
    // or more, or not a number, and the andps turns it into the 1.0 to subtract.
    text += "movaps xmm0,fLower;movaps xmm3,xmm0;subps xmm0,fUpper;mulps xmm0,xmm2;addps xmm0,xmm3;"
            "movaps out0,xmm0;\r\n"
            "movaps xmm0,in0;mulps xmm0,h;addps xmm0,xmm1;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
            "subps xmm0,xmm1;movaps var,xmm0;\r\n";
    return text;
}

// Every lane of every sample equals the reference text's, bit for bit, over
// a sweep of frequencies (zero, tiny, below the normal range, negative, past
// 1, infinite, not a number), phase offsets and sync edges.
TEST_F(OscFixture, BandLimitedTextsMatchTheStoreAndReloadTextBitForBit)
{
    // 1e-40 is below the normal range, where rcpps takes its input as zero and returns infinity.
    // An infinite or undefined Freq leaves the phase so until a sync edge clears it, which is one
    // reason the sync input is driven too.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float freqs[] = { 0.0f, 1e-30f, 1e-40f, -0.3f, 1e-4f, 0.0037f, 0.02f, 0.1f, 0.5f, 0.999f, 1.0f, 1.5f,
                            300.0f, inf, -inf, nan };
    const float phases[] = { 0.0f, 0.3f, -0.25f, 0.999999f, 1.0f, 7.5f, -1e-40f, 1e6f, inf, nan };
    for (const CBandLimitedCase& c : kBandLimited)
    {
        SCOPED_TRACE(c.name);
        CStreamHarness& harness = h;
        // All four waves are added to the same harness, so the earlier oscillators stay in the
        // engine; m_pSources is replaced in each round and the writes below reach only the newest
        // pair.
        CInstDynBase2* pOsc = c.make(harness, GetSymbolByKind(c.kindId));
        ASSERT_NE(nullptr, pOsc->GetCodeObject()) << pOsc->GetBuildError().GetString();
        const float* pTable = c.wave == EBandLimitedWave::Triangle ? GetTriTable() : GetSawTable();
        CTestCodeInst* pReference = h.AddCode(GatherByStoresText(c.wave, LowAddress32(pTable)), 3, 1);
        ASSERT_NE(nullptr, pReference);
        m_pSources = AddSources(3);
        for (int i = 0; i < 3; i++)
        {
            // Both components hang on the same source outputs, so they cannot be given different
            // inputs.
            ASSERT_NE(nullptr, h.Link(m_pSources, i, pOsc, i));
            ASSERT_NE(nullptr, h.Link(m_pSources, i, pReference, i));
        }
        CTestStreamSink* pOut = h.AddSink();
        CTestStreamSink* pExpected = h.AddSink();
        ASSERT_NE(nullptr, h.Link(pOsc, 0, pOut, 0));
        ASSERT_NE(nullptr, h.Link(pReference, 0, pExpected, 0));
        ASSERT_TRUE(h.Compile());
        // A fixed seed gives the same inputs for each wave and on each run, so a reported sample
        // number can be found again. The low 8 bits are dropped because they repeat after short
        // periods in such a generator.
        uint32_t seed = 12345;
        auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
        for (uint32_t n = 0; n < 3000; n++)
        {
            CLanes f {};
            CLanes p {};
            uint32_t sync[4] = {};
            for (size_t lane = 0; lane < 4; lane++)
            {
                // Mostly ordinary voices, so that the phases run through the
                // tables; now and then an extreme.
                const uint32_t r = next();
                // Three draws in four give a Freq from 0 to 0.99999, the rest one of the extremes.
                // Two phase draws in three are ordinary.
                f[lane] = r % 4 ? float(next() % 100000) * 1e-5f : freqs[next() % std::size(freqs)];
                p[lane] = r % 3 ? float(next() % 1000) * 1e-3f : phases[next() % std::size(phases)];
                // About one sample in 50 for each lane. The draws are independent, so sync mostly
                // falls again at once and the next true is a new edge.
                sync[lane] = next() % 50 == 0 ? 0xFFFFFFFFu : 0u;
            }
            SetInputLanes(0, f);
            SetInputLanes(1, p);
            // Written directly because SetSync gives all lanes the same mask, and here each lane
            // has its own.
            std::memcpy(h.Data() + m_pSources->R2L_GetOffset(2), sync, sizeof sync);
            h.Run(1, n);
            const CLanes out = h.SinkLanes(pOut);
            const CLanes expected = h.SinkLanes(pExpected);
            // Compared as bytes: with == a NaN would differ from itself, and 0 and -0 would pass
            // as equal.
            ASSERT_EQ(0, std::memcmp(out.data(), expected.data(), sizeof out))
                << "sample " << n << ": " << out[0] << " " << out[1] << " " << out[2] << " " << out[3] << " against "
                << expected[0] << " " << expected[1] << " " << expected[2] << " " << expected[3];
        }
    }
}

TEST_F(OscFixture, SawNIRepeatsEveryFourSamplesAtAQuarter)
{
    // A quarter is exact in binary, so the phase comes back to the same bits and the outputs can
    // be compared with EXPECT_EQ. A period of four samples means that this oscillator adds all of
    // Freq to its phase, not half.
    Build<CInstPolySawNI>(72, 2);
    SetInput(0, 0.25f);
    SetInput(1, 0.1f);
    const std::vector<float> out = Run(12);
    for (size_t n = 4; n < out.size(); n++)
        EXPECT_EQ(out[n - 4], out[n]) << n;
    EXPECT_NE(out[0], out[1]);
    // Table choice from twice the frequency; the phase after the increment.
    const int k = Nearest(std::min(Rcp(0.5f), 255.0f) - 0.5f) & 255;
    // The first output is already read one increment on, at phase 0.25 plus the offset 0.1: x =
    // 716.8, sample 717. It equals a single table entry, without interpolation.
    const float x = (0.25f + 0.1f) * 2048.0f;
    EXPECT_EQ(GetSawTable()[k * 2048 + (Nearest(x) & 2047)], out[0]);
}

TEST_F(OscFixture, SawtoothRepeatsEveryEightSamplesAtAQuarter)
{
    // Half of 0.25 is added per sample, so a period is eight samples. The check of sample 0
    // against sample 4 rules out a period of four, which would pass the loop as well.
    Build<CInstPolySaw>(27, 3);
    SetInput(0, 0.25f);
    const std::vector<float> out = Run(16);
    for (size_t n = 8; n < out.size(); n++)
        EXPECT_EQ(out[n - 8], out[n]) << n;
    EXPECT_NE(out[0], out[4]);
}

// ---- Sine, Ramp, LFOs

class SineOscTest : public OscFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SineOscTest, PeakAtAQuarterPhaseAndAlternationAtFrequencyOne)
{
    // Set before Build, as the code is built there.
    SetHasSSE2(GetParam());
    Build<CInstDynSine>(33, 3);
    // With Freq 0 the phase stays at 0 and the offset alone picks the entry: 0.25 * 65536 = 16384.
    SetInput(0, 0.0f);
    SetInput(1, 0.25f);
    for (float v : Run(8))
        ASSERT_EQ(Sine(16384), v);
    EXPECT_EQ(1.0f, Sine(16384));

    // The phase is still 0 after the first part, so this run starts at entry 0. Freq 1 adds half a
    // period per sample, which alternates entries 0 and 32768. The expected values are the table's
    // own entries, so their rounding does not matter.
    SetInput(1, 0.0f);
    SetInput(0, 1.0f);
    const std::vector<float> alternating = Run(6);
    for (size_t n = 0; n < alternating.size(); n++)
        EXPECT_EQ(Sine(n % 2 ? 32768 : 0), alternating[n]) << n;
}

INSTANTIATE_TEST_SUITE_P(Programs, SineOscTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Sse2" : "X87"; });

TEST_F(OscFixture, RampRunsZeroToThreeQuartersAndSyncsFromInputOne)
{
    // The output is the phase before the step of Freq / 2, and it wraps from 0.75 to 0. After six
    // samples the next value would be 0.5, so the 0 that follows shows the reset; the 0.25 and 0.5
    // after it show that sync held true does not reset again.
    Build<CInstDynRamp>(32, 2);
    SetInput(0, 0.5f);
    EXPECT_EQ((std::vector<float> { 0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.25f }), Run(6));
    // Written by hand because SetSync writes to source output 2, and this component has two inputs
    // with sync as the second.
    const uint32_t on[4] = { 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu };
    std::memcpy(h.Data() + m_pSources->R2L_GetOffset(1), on, sizeof on);
    EXPECT_EQ((std::vector<float> { 0.0f, 0.25f, 0.5f }), Run(3));
}

TEST_F(OscFixture, RampLfoStepsEveryFourthSample)
{
    // The step is all of Freq and is taken before the output, so counters 0 to 3 already give
    // 0.25. Counters 12 to 15 reach 1.0, which wraps to 0.
    Build<CInstPolySRamp>(45, 1);
    SetInput(0, 0.25f);
    const std::vector<float> out = Run(16, 0);
    for (size_t n = 0; n < out.size(); n++)
        EXPECT_EQ(std::fmod(0.25f * float(n / 4 + 1), 1.0f), out[n]) << "counter " << n;
}

TEST_F(OscFixture, SineLfoUpdatesOnlyOnMultiplesOfFour)
{
    // One update moves the phase by four times Freq, 4/64 of a period or 4096 table entries, so
    // counter 16 reaches entry 16384. The run starts at counter 1 so that the samples before the
    // first update can be seen.
    Build<CInstPolySSine>(46, 2);
    SetInput(0, 1.0f / 64.0f);
    SetInput(1, 0.0f);
    const std::vector<float> out = Run(16, 1);
    // Counters 1-3 leave the output at its initial 0; at 4 the phase is 4/64.
    for (size_t n = 0; n < out.size(); n++)
    {
        const uint32_t counter = uint32_t(n) + 1;
        const int updates = int(counter / 4);
        EXPECT_EQ(updates ? Sine(updates * 4096) : 0.0f, out[n]) << "counter " << counter;
    }
}

// ---- Frames Triangle

// A frame source: lane 0 of its two frame outputs holds constants.
class CFrameConst : public CInstFrameBase
{
public:
    CFrameConst(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstFrameBase(pSynth, pParent, pSymbol, x, y) {}
    // Fills whole blocks from m_values at each frame, so a value changed between two runs takes
    // effect from the next frame.
    void OnFrame() override
    {
        for (int output = 0; output < 2; output++)
            std::fill_n(FrameLane(GetFrameData(), R2L_GetOffset(output), 0), kFrameSamples, m_values[output]);
    }
    float m_values[2] = {};
};

TEST_F(OscFixture, FramesTriangleIsASineOfTheSummedFrequency)
{
    // The frame blocks travel over stream-typed connectors here: the walks
    // of the core do not take Frame connectors yet.
    auto* pTri = h.Add<CInstFrameTriangle>(h.MakeMonoKind(2, 1));
    // Output 0 feeds the frequency and output 1 the phase offset, as the two parts of the test
    // below show.
    auto* pSource = h.Add<CFrameConst>(h.MakeMonoKind(0, 2));
    ASSERT_NE(nullptr, h.Link(pSource, 0, pTri, 0));
    ASSERT_NE(nullptr, h.Link(pSource, 1, pTri, 1));
    m_pSink = h.AddSink();
    ASSERT_NE(nullptr, h.Link(pTri, 0, m_pSink, 0));
    ASSERT_TRUE(h.Compile());

    // Frequency 0 with an offset of a quarter period holds the sine at its peak, and leaves the
    // running phase at 0 for the second part.
    pSource->m_values[0] = 0.0f;
    pSource->m_values[1] = 0.25f;
    Run(256, 0);
    const float* pOut = CInstFrameBase::FrameLane(h.Data(), pTri->R2L_GetOffset(0), 0);
    for (int n = 0; n < 256; n++)
        ASSERT_EQ(1.0f, pOut[n]) << n;

    // One period in 256 samples, starting at sine 0 because the phase is used before the frequency
    // is added. The run goes on at counter 256, where the first ended, and pOut points at the same
    // output block.
    pSource->m_values[0] = 1.0f / 256.0f;
    pSource->m_values[1] = 0.0f;
    Run(256, 256);
    for (int n = 0; n < 256; n++)
        ASSERT_NEAR(std::sin(2.0 * M_PI * n / 256.0), pOut[n], 1e-6) << n;
}

// ---- Table approximations and pitch to frequency

struct CApproxCase
{
    int kindId;
    float input;
    // Where in the sine table the result is read; may be negative, as Sine wraps it.
    int tableIndex;
};

TEST_F(OscFixture, TableApproximationsReadTheSineTable)
{
    // Poly Sine maps 0.5 to 0.5 * 16384 = 8192, but 1.0 to 16335, a little short of the quarter
    // period. Poly Cosine's entries lie 16384 further on: 32719 is 16384 + 16335. For kind 44 an
    // input of 0.25 moves the entry by a quarter period.
    const CApproxCase cases[] = {
        { 42, 1.0f, 16335 }, { 42, 0.5f, 8192 }, { 42, -0.25f, -4096 },
        { 43, 0.0f, 16384 }, { 43, 2.0f, 32719 },
        { 44, 0.0f, 16384 }, { 44, 0.25f, 32768 },
    };
    for (const CApproxCase& c : cases)
    {
        // A harness for each case, so that the output still has its initial 0 when the sample at
        // counter 1 is checked.
        CStreamHarness local;
        CSymbol* pKind = GetSymbolByKind(c.kindId);
        ASSERT_NE(nullptr, pKind);
        CInstDynBase2* pInst = c.kindId == 42   ? static_cast<CInstDynBase2*>(local.Add<CInstDynMathSine>(pKind))
                               : c.kindId == 43 ? static_cast<CInstDynBase2*>(local.Add<CInstDynMathCosine>(pKind))
                                                : static_cast<CInstDynBase2*>(local.Add<CInstDynMathTan>(pKind));
        CTestCodeInst* pSource = local.AddCode("float unused=0.0;", 0, 1);
        ASSERT_NE(nullptr, local.Link(pSource, 0, pInst, 0));
        CTestStreamSink* pSink = local.AddSink();
        ASSERT_NE(nullptr, local.Link(pInst, 0, pSink, 0));
        ASSERT_TRUE(local.Compile());
        const CLanes in = { c.input, c.input, c.input, c.input };
        std::memcpy(local.Data() + pSource->R2L_GetOffset(0), in.data(), sizeof in);
        // Counter 1: Poly Sine and Poly Cosine wait for the next multiple of 4.
        const float before = local.RunAndRecordSink(pSink, 1, 1)[0][0];
        // Kind 44 works on each sample and has its value already at counter 1; the other two still
        // show the initial 0.
        EXPECT_EQ(c.kindId == 44 ? Sine(c.tableIndex) : 0.0f, before) << c.kindId << " at " << c.input;
        EXPECT_EQ(Sine(c.tableIndex), local.RunAndRecordSink(pSink, 1, 4)[0][0]) << c.kindId << " at " << c.input;
    }
}

TEST_F(OscFixture, PitchToFreqAtNotes57And69And81)
{
    Build<CInstPitchToFreq>(35, 1);
    // The rate is taken from the engine, as the result is a fraction of half of it: note 69 at
    // 44100 gives 440 / 22050 = 0.019955. The tolerance is relative, so low notes are checked as
    // strictly as high ones.
    const double fs = h.Synth().GetSampleRate();
    ASSERT_GT(fs, 0.0);
    for (float note : { 57.0f, 69.0f, 81.0f, 24.0f, 105.0f })
    {
        SetInput(0, note);
        const double expected = 440.0 * std::pow(2.0, (note - 69.0) / 12.0) / (fs / 2.0);
        EXPECT_NEAR(expected, Run(1)[0], expected * 1e-5) << note;
    }
}


TEST_F(OscFixture, PitchToFreqFollowsTheSampleRate)
{
    Build<CInstPitchToFreq>(35, 1);
    // Written once, before the rates change: the component has to follow each new rate without
    // being rebuilt and without a new input. 880 / rate is 440 Hz over half the rate, 0.018333 at
    // 48000.
    SetInput(0, 69.0f);
    for (int rate : { 48000, 96000, 44100 })
    {
        ASSERT_TRUE(h.Synth().SetSampleRate(rate, true)) << rate;
        ASSERT_EQ(float(rate), h.Synth().GetSampleRate());
        EXPECT_NEAR(880.0 / rate, Run(1)[0], 880.0 / rate * 1e-5) << rate;
    }
}

// ---- Registration and the shared tables

TEST_F(OscFixture, FactoryMakesEveryOscillatorWithItsName)
{
    struct CKindName
    {
        int16_t id;
        const char* name;
    };
    const CKindName kinds[] = {
        { 27, "Sawtooth" }, { 196, "Sawtooth DB" }, { 157, "Sawtooth HB" }, { 165, "Triangle" },
        { 72, "Sawtooth NI" }, { 33, "Sine" }, { 32, "Ramp" }, { 46, "Sine LFO" }, { 45, "Ramp LFO" },
        { 161, "Frames Triangle" }, { 42, "Poly Sine" }, { 43, "Poly Cosine" }, { 44, "Poly Tangent" },
        { 35, "Pitch to Freq" }, { 36, "Impulse" },
    };
    CInstFactory factory;
    // A factory of its own, so that a kind left out of the registration shows up here as a null
    // instance.
    RegisterOscillatorKinds(factory);
    for (const CKindName& kind : kinds)
    {
        // The test owns what Create returns and frees it at the end of each round.
        std::unique_ptr<CInst> pInst(factory.Create(h.Module(), &h.Synth(), h.Module(), kind.id, 0, 0));
        ASSERT_NE(nullptr, pInst) << kind.id;
        EXPECT_EQ(CString(kind.name), pInst->GetDisplayName()) << kind.id;
    }
}

TEST_F(OscFixture, LaterOscillatorsNeitherReloadNorRewriteTheTables)
{
    Build<CInstPolySaw>(27, 3);
    const float* pTable = GetSawTable();
    const std::string file = OscTestFolder() + "/saw2KtableVQ.dat";
    // Removed after the first oscillator has loaded the table: if a later one wrote the file
    // again, it would be found below. The second of the later oscillators is another class that
    // reads the same table.
    std::remove(file.c_str());
    CSymbol* pKind = GetSymbolByKind(27);
    h.Add<CInstPolySaw>(pKind);
    h.Add<CInstPolySawNI>(GetSymbolByKind(72));
    EXPECT_EQ(pTable, GetSawTable());
    FILE* pFile = std::fopen(file.c_str(), "rb");
    EXPECT_EQ(nullptr, pFile);
    if (pFile)
        std::fclose(pFile);
}

// ---- Spectrum of a band-limited saw

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // Puts the input in bit-reversed order. j counts along with i but carries from the top bit
    // down: for size 8 it runs 4, 2, 6, 1, 5, 3, 7. Swapping only where i < j keeps a pair from
    // being swapped back.
    for (size_t i = 1, j = 0; i < n; i++)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Joins transforms of len / 2 into transforms of len, doubling each time, which is why the
    // size must be a power of two. u and v are taken before either place is overwritten.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; k++, w *= step)
            {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

TEST_F(OscFixture, BandLimitedSawAt440HzHasOnlyHarmonicPeaks)
{
    constexpr int kRate = 44100;
    constexpr size_t kSize = 65536;
    // About 0.673 Hz, so 440 Hz falls near bin 654.
    constexpr double kBinHz = double(kRate) / double(kSize);
    Build<CInstPolySaw>(27, 3);
    // This Freq selects the row with 50 harmonics, the highest at 22000 Hz, just below half the
    // rate.
    SetInput(0, 440.0f / (kRate / 2.0f));
    const std::vector<float> samples = Run(kRate);

    // A 4-term Blackman-Harris window (side lobes below -92 dB) over the
    // second, zero-padded to the transform size.
    std::vector<std::complex<double>> spectrum(kSize);
    // One second of samples is used; the remaining 21436 entries keep their zeros.
    for (int n = 0; n < kRate; n++)
    {
        const double x = 2.0 * M_PI * n / (kRate - 1);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        spectrum[size_t(n)] = samples[size_t(n)] * w;
    }
    Fft(spectrum);
    // The input is real, so the upper half of the spectrum mirrors the lower and is left out.
    std::vector<double> level(kSize / 2);
    for (size_t k = 0; k < level.size(); k++)
        level[k] = std::abs(spectrum[k]);

    const size_t strongest = size_t(std::max_element(level.begin(), level.end()) - level.begin());
    EXPECT_NEAR(440.0, double(strongest) * kBinHz, 1.5 * kBinHz);
    const double fundamental = level[strongest];

    // Bins within the window's main lobe of a multiple of 440 Hz belong to a
    // harmonic; every other bin is inharmonic (aliasing, interpolation images).
    auto nearHarmonic = [&](size_t k) {
        // The main lobe of this window reaches 4 * 65536 / 44100, about 6 bins, to each side, so 8
        // bins (5.4 Hz) cover it. Multiple 0 is excluded, so an offset or slow drift counts as
        // inharmonic.
        const double hz = double(k) * kBinHz;
        const double nearest = std::round(hz / 440.0) * 440.0;
        return nearest > 0.0 && std::fabs(hz - nearest) <= 8.0 * kBinHz;
    };
    double worst = 0.0;
    size_t worstBin = 0;
    // Starting at bin 8 leaves out the lobe around 0 Hz and keeps k - 1 in range; the end
    // condition does the same for k + 1.
    for (size_t k = 8; k + 1 < level.size(); k++)
    {
        const bool peak = level[k] > level[k - 1] && level[k] >= level[k + 1];
        // Takes the level of any inharmonic bin, peak or not, so a raised noise floor counts as
        // well.
        if (!nearHarmonic(k) && level[k] > worst)
        {
            worst = level[k];
            worstBin = k;
        }
        // A factor of 1e-3 is -60 dB, the same limit as the final check; this one names the
        // frequency of each peak that breaks it.
        if (peak && level[k] > fundamental * 1e-3)
        {
            EXPECT_TRUE(nearHarmonic(k)) << "peak at " << double(k) * kBinHz << " Hz, "
                                         << 20.0 * std::log10(level[k] / fundamental) << " dB";
        }
    }
    // The lower bound keeps log10 from being given 0 if no inharmonic bin has any level.
    const double worstDb = 20.0 * std::log10(std::max(worst, 1e-300) / fundamental);
    std::printf("440 Hz band-limited saw: strongest inharmonic component %.1f dB below the fundamental, at %.0f Hz\n",
                -worstDb, double(worstBin) * kBinHz);
    EXPECT_LT(worstDb, -60.0);
}

}
