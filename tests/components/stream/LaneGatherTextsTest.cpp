// The oscillator and sine-lookup texts that gather their lanes in registers
// (and the band-limited ones that make their table row and phase step only
// when Freq changes) against the texts they replaced, kept here as the
// reference: both run side by side in one program over a sweep of inputs
// and states, every output lane and every variable of the former text
// compared bit for bit after every sample.
#include "audio/OscTables.h"
#include "audio/ProcessorFeatures.h"
#include "components/stream/Delay.h"
#include "components/stream/FrameConvert.h"
#include "components/stream/OscBandLimited.h"
#include "components/stream/OscLfo.h"
#include "components/stream/OscSine.h"
#include "components/stream/SineApprox.h"
#include "components/stream/StreamConvert.h"
#include "core/PitchTables.h"
#include "platform/mem/LowMemory.h"
#include "tests/components/stream/FormerTextRun.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// ---- The former texts

CString FormerBandLimitedText(EBandLimitedWave wave, uint32_t tableAddress)
{
    CString text = "float var=0.0;\r\nfloat one=1.0;\r\nfloat waveIndex=0.0;\r\nfloat mult=2048;\r\nfloat half=-0.5;\r\n"
                   "float h=0.5;\r\nfloat max=255;\r\nfloat two=2.0;\r\nint tff=255;\r\nint mask=16376;\r\n";
    text.AppendFormat("int offset=%d;\r\nfloat prev=0.0;\r\n", static_cast<int32_t>(tableAddress));
    text += "movaps xmm2,in2;movaps xmm1,prev;movaps prev,xmm2;andnps xmm1,xmm2;movaps xmm3,var;andnps xmm1,xmm3;\r\n"
            "movaps xmm0,in0;";
    if (wave == EBandLimitedWave::SawHalfBand)
        text += "mulps xmm0,two;";
    text += "rcpps xmm0,xmm0;";
    if (wave == EBandLimitedWave::SawDoubleBand)
        text += "mulps xmm0,two;";
    text += "minps xmm0,max;addps xmm0,half;"
            "cvtps2dq xmm2,xmm0;pand xmm2,tff;pslld xmm2,14;paddd xmm2,offset;movaps waveIndex,xmm2;\r\n"
            "movaps xmm0,xmm1;addps xmm0,in1;mulps xmm0,mult;cvtps2dq xmm3,xmm0;cvtdq2ps xmm2,xmm3;"
            "subps xmm2,xmm0;\r\n"
            "pslld xmm3,3;pand xmm3,mask;paddd xmm3,waveIndex;movaps tmp,xmm3;\r\n"
            "mov eax,tmp[0];movsd xmm4,[eax];mov eax,tmp[1];movsd xmm6,[eax];shufps xmm4,xmm6,68;\r\n"
            "mov eax,tmp[2];movsd xmm7,[eax];mov eax,tmp[3];movsd xmm6,[eax];shufps xmm7,xmm6,68;\r\n"
            "movaps xmm5,xmm4;shufps xmm4,xmm7,-120;shufps xmm5,xmm7,-35;\r\n"
            "movaps xmm0,xmm4;subps xmm0,xmm5;mulps xmm0,xmm2;addps xmm0,xmm4;movaps out0,xmm0;\r\n"
            "movaps xmm0,in0;mulps xmm0,h;addps xmm0,xmm1;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
            "subps xmm0,xmm1;movaps var,xmm0;\r\n";
    return text;
}

CString FormerSineOscText(uint32_t sineAddress)
{
    CString text = "float var=0.0;\r\nfloat one=1.0;\r\nfloat mult=65536;\r\nfloat half=0.5;\r\nint mask=65535;\r\n";
    text.AppendFormat("int offset=%d;\r\n", static_cast<int32_t>(sineAddress));
    text += "float prev=0.0;\r\n"
            "movaps xmm2,in2;movaps xmm1,prev;movaps prev,xmm2;andnps xmm1,xmm2;movaps xmm3,var;andnps xmm1,xmm3;\r\n"
            "movaps xmm0,xmm1;addps xmm0,in1;mulps xmm0,mult;cvtps2dq xmm0,xmm0;movaps out0,xmm0;"
            "movaps xmm0,out0;pand xmm0,mask;pslld xmm0,2;paddd xmm0,offset;movaps tmp,xmm0;\r\n";
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("mov eax,tmp[%d];fld [eax];fstp out0[%d];\r\n", lane, lane);
    text += "movaps xmm0,in0;mulps xmm0,half;addps xmm0,xmm1;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
            "subps xmm0,xmm1;movaps var,xmm0;\r\n";
    return text;
}

CString FormerSineLookup()
{
    CString text;
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld out0[%d];fistp out0[%d];mov eax,out0[%d];and eax,65535;shl eax,2;add eax,sine;"
                          "fld [eax];fstp out0[%d];\r\n",
                          lane, lane, lane, lane);
    return text;
}

const char kFormerQuarterGate[] = "mov eax,ecx;and eax,3;cmp eax,0;jnz end;\r\n";

CString FormerSineLfoText()
{
    CString text = "float var=0.0;\r\nfloat one=1.0;\r\nfloat four=4.0;\r\nfloat mult=65536;\r\n";
    text += kFormerQuarterGate;
    text += "movaps xmm0,in0;mulps xmm0,four;addps xmm0,var;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
            "subps xmm0,xmm1;movaps var,xmm0;addps xmm0,in1;mulps xmm0,mult;movaps out0,xmm0;\r\n";
    return text + FormerSineLookup() + "end:\r\n";
}

CString FormerSineApproxText(ESineApprox function)
{
    switch (function)
    {
    case ESineApprox::Sine:
        return CString("float max=0.997;\r\nfloat mult=65536;\r\nfloat four=0.25;\r\n") + kFormerQuarterGate
               + "movaps xmm0,in0;minps xmm0,max;mulps xmm0,mult;mulps xmm0,four;movaps out0,xmm0;\r\n"
               + FormerSineLookup() + "end:\r\n";
    case ESineApprox::Cosine:
        return CString("float max=0.997;\r\nfloat four=0.25;\r\nfloat mult=65536;\r\nfloat add=16384;\r\n")
               + kFormerQuarterGate
               + "movaps xmm0,in0;minps xmm0,max;mulps xmm0,mult;mulps xmm0,four;addps xmm0,add;"
                 "movaps out0,xmm0;\r\n"
               + FormerSineLookup() + "end:\r\n";
    case ESineApprox::Tangent:
        break;
    }
    return CString("float mult=65536;\r\nfloat add=16384;\r\n"
                   "movaps xmm0,in0;mulps xmm0,mult;addps xmm0,add;movaps out0,xmm0;\r\n")
           + FormerSineLookup();
}

CString FormerStreamDelayText(int max)
{
    const int cells = max + 1;
    CString text;
    text.Format("float ring[%d];\r\nint pos=0;\r\nint dist=0;\r\nfloat zero=0.0;\r\nfloat most=%d.0;\r\n",
                cells, max);
    text += "movaps xmm1,in2;\r\nmaxps xmm1,zero;\r\nminps xmm1,most;\r\nmovaps xmm2,zero;\r\n"
            "subps xmm2,xmm1;\r\ncvtps2dq xmm2,xmm2;\r\nmovaps dist,xmm2;\r\n";
    for (int lane = 0; lane < 4; lane++)
    {
        const int column = 4 * lane;
        text.AppendFormat("mov eax,pos[%d];\r\nshl eax,4;\r\nadd eax,%d;\r\nfld in0[%d];\r\nfstp ring[eax];\r\n",
                          lane, column, lane);
        text.AppendFormat("mov eax,pos[%d];\r\nadd eax,dist[%d];\r\ncmp eax,0;\r\njnl inside%d;\r\n"
                          "add eax,%d;\r\ninside%d:\r\nshl eax,4;\r\nadd eax,%d;\r\nfld ring[eax];\r\n"
                          "fstp out0[%d];\r\n",
                          lane, lane, lane, cells, lane, column, lane);
        text.AppendFormat("mov eax,pos[%d];\r\nadd eax,1;\r\ncmp eax,%d;\r\njl advance%d;\r\nmov eax,0;\r\n"
                          "advance%d:\r\nmov pos[%d],eax;\r\n",
                          lane, cells, lane, lane, lane);
    }
    return text;
}

const char kFormerFrameToPolyText[] =
    "mov eax,in0[0];\r\ncmp eax,0;\r\njz skip2;\r\nmov eax,ecx;\r\nand eax,255;\r\nshl eax,2;\r\n"
    "add eax,in0[0];\r\nfld [eax];\r\nfstp out0[0];\r\nadd eax,1024;\r\nfld [eax];\r\nfstp out0[1];\r\n"
    "add eax,1024;\r\nfld [eax];\r\nfstp out0[2];\r\nadd eax,1024;\r\nfld [eax];\r\nfstp out0[3];\r\n"
    "skip2:\r\n";

CString FormerGraphToPolyText(uint32_t tableCell)
{
    CString text = "push ebx;\r\n";
    for (int k = 0; k < 4; k++)
    {
        text.AppendFormat("mov eax,in1[%d];\r\nand eax,2047;\r\nshl eax,2;\r\nmov ebx,eax;\r\n", k);
        text.AppendFormat("mov eax,%u;\r\nmov eax,[eax];\r\nadd eax,ebx;\r\n", tableCell);
        text.AppendFormat("fld [eax];\r\nfstp out0[%d];\r\n", k);
    }
    text += "pop ebx;\r\n";
    return text;
}

// Audio values a lane may carry, signalling NaNs (which the x87 loads
// quieted) and signed zeros among them.
const float kSignals[] = { 0.0f, -0.0f, 0.5f, -0.75f, 1.0f, 1e-40f, -1e-40f, 3e38f, kInf, -kInf, kNan,
                           FromBits(0x7F800001u), FromBits(0xFFA00005u), FromBits(0x7FC00001u) };

// ---- The cases

// The pair form the former text read: element 2 * (n * 2048 + s) is sample
// s of row n, the next element sample (s + 1) % 2048 of the same row. Built
// here from the table as it is now, one block per wave for the process.
uint32_t FormerPairAddress(bool triangle)
{
    static float* s_pPairs[2] = {};
    float*& pPairs = s_pPairs[triangle ? 1 : 0];
    if (!pPairs)
        pPairs = static_cast<float*>(LowAlloc(2 * kOscTableBytes));
    if (!pPairs)
        return 0;
    triangle ? LoadTriTable() : LoadSawTable();
    const float* pTable = triangle ? GetTriTable() : GetSawTable();
    for (int i = 0; i < kOscTableRows * kOscTableRowSamples; i++)
    {
        const int rowStart = i - i % kOscTableRowSamples;
        pPairs[2 * i] = pTable[i];
        pPairs[2 * i + 1] = pTable[rowStart + (i + 1) % kOscTableRowSamples];
    }
    return LowAddress32(pPairs);
}
uint32_t GuardedAddress(bool triangle)
{
    if (!triangle)
        return LowAddress32(LoadSawGuardedTable());
    LoadTriTable();
    return LowAddress32(LoadTriGuardedTable());
}
uint32_t SineAddress()
{
    RegisterSineTable();
    return LowAddress32(GetSineTable());
}

struct CGatherTextCase
{
    const char* name;
    CString (*present)();
    CString (*former)();
    int inputs;
    bool phase;     // a phase variable ("var") to force now and then
    bool sse41 = false;     // the present text takes SSE4.1: its row in floats
    bool avx = false;       // the present text takes AVX (its VEX forms)
};

void PrintTo(const CGatherTextCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

template <EBandLimitedWave Wave, EBandLimitedForms Forms = EBandLimitedForms::Sse2>
CString PresentBandLimited()
{
    return BandLimitedOscText(Wave, Forms, GuardedAddress(Wave == EBandLimitedWave::Triangle));
}
template <EBandLimitedWave Wave>
CString FormerBandLimited()
{
    return FormerBandLimitedText(Wave, FormerPairAddress(Wave == EBandLimitedWave::Triangle));
}
template <ESineApprox Function>
CString PresentApprox()
{
    return SineApproxText(Function, true);
}
template <ESineApprox Function>
CString FormerApprox()
{
    return FormerSineApproxText(Function);
}

const CGatherTextCase kGatherTextCases[] = {
    { "Sawtooth", PresentBandLimited<EBandLimitedWave::Saw>, FormerBandLimited<EBandLimitedWave::Saw>, 3, true },
    { "SawtoothDB", PresentBandLimited<EBandLimitedWave::SawDoubleBand>,
      FormerBandLimited<EBandLimitedWave::SawDoubleBand>, 3, true },
    { "SawtoothHB", PresentBandLimited<EBandLimitedWave::SawHalfBand>, FormerBandLimited<EBandLimitedWave::SawHalfBand>,
      3, true },
    { "Triangle", PresentBandLimited<EBandLimitedWave::Triangle>, FormerBandLimited<EBandLimitedWave::Triangle>, 3,
      true },
    { "Sine", [] { return SineOscText(true, SineAddress()); }, [] { return FormerSineOscText(SineAddress()); }, 3,
      true },
    { "SawtoothSse41", PresentBandLimited<EBandLimitedWave::Saw, EBandLimitedForms::Sse41>,
      FormerBandLimited<EBandLimitedWave::Saw>, 3, true, true },
    { "SawtoothDBSse41", PresentBandLimited<EBandLimitedWave::SawDoubleBand, EBandLimitedForms::Sse41>,
      FormerBandLimited<EBandLimitedWave::SawDoubleBand>, 3, true, true },
    { "SawtoothHBSse41", PresentBandLimited<EBandLimitedWave::SawHalfBand, EBandLimitedForms::Sse41>,
      FormerBandLimited<EBandLimitedWave::SawHalfBand>, 3, true, true },
    { "TriangleSse41", PresentBandLimited<EBandLimitedWave::Triangle, EBandLimitedForms::Sse41>,
      FormerBandLimited<EBandLimitedWave::Triangle>, 3, true, true },
    // The AVX texts beside the SSE4.1 texts they replace (the same variables).
    { "SawtoothAvx", PresentBandLimited<EBandLimitedWave::Saw, EBandLimitedForms::Avx>,
      PresentBandLimited<EBandLimitedWave::Saw, EBandLimitedForms::Sse41>, 3, true, false, true },
    { "SawtoothDBAvx", PresentBandLimited<EBandLimitedWave::SawDoubleBand, EBandLimitedForms::Avx>,
      PresentBandLimited<EBandLimitedWave::SawDoubleBand, EBandLimitedForms::Sse41>, 3, true, false, true },
    { "SawtoothHBAvx", PresentBandLimited<EBandLimitedWave::SawHalfBand, EBandLimitedForms::Avx>,
      PresentBandLimited<EBandLimitedWave::SawHalfBand, EBandLimitedForms::Sse41>, 3, true, false, true },
    { "TriangleAvx", PresentBandLimited<EBandLimitedWave::Triangle, EBandLimitedForms::Avx>,
      PresentBandLimited<EBandLimitedWave::Triangle, EBandLimitedForms::Sse41>, 3, true, false, true },
    { "SineLfo", [] { return SineLfoText(true); }, FormerSineLfoText, 2, true },
    { "PolySine", PresentApprox<ESineApprox::Sine>, FormerApprox<ESineApprox::Sine>, 1, false },
    { "PolyCosine", PresentApprox<ESineApprox::Cosine>, FormerApprox<ESineApprox::Cosine>, 1, false },
    { "PolyTangent", PresentApprox<ESineApprox::Tangent>, FormerApprox<ESineApprox::Tangent>, 1, false },
};

class GatherSweep : public FormerTextRun
{
protected:
    // The texts side by side over the sweep below; skipped where the
    // processor lacks the present text's instructions.
    void Sweep(const CGatherTextCase& c);

    // The band-limited texts read the guarded table where the former read
    // the pair form: the SSE4.1 texts keep the row in floats (rowFloats,
    // from offsetFloats) and no scratch address vector (tmp), the SSE2 text
    // its row's bytes (waveIndex, from offset) in the guarded table. Each
    // lane's row, so read, against the former's; "" when they match.
    void KeepRowsInFloats()
    {
        m_notKept = { "tmp", "mask", "offset", "waveIndex" };
        m_rows = ERows::Floats;
    }
    void KeepRowsInGuardedBytes()
    {
        m_notKept = { "tmp", "mask", "offset", "waveIndex" };
        m_notCompared = m_notKept;
        m_rows = ERows::Bytes;
    }
    uint32_t Lane(CTestCodeInst* pInst, const char* name, int lane)
    {
        uint32_t value = 0;
        if (CVar* pVar = Var(pInst, name))
            std::memcpy(&value, CodeLaneAddress(h.Data(), pVar, lane), 4);
        return value;
    }
    std::string RowDifference()
    {
        if (m_rows == ERows::None)
            return "";
        const bool floats = m_rows == ERows::Floats;
        const char* const row = floats ? "rowFloats" : "waveIndex";
        if (!Var(m_pFormer, "waveIndex") || !Var(m_pPresent, row))
            return "no row variables";
        const uint32_t unit = floats ? kOscGuardedRowFloats : 4 * kOscGuardedRowFloats;
        for (int lane = 0; lane < 4; lane++)
        {
            const uint32_t former = Lane(m_pFormer, "waveIndex", lane) - Lane(m_pFormer, "offset", lane);
            const uint32_t present = Lane(m_pPresent, row, lane) - Lane(m_pPresent, floats ? "offsetFloats" : "offset", lane);
            if (present % unit != 0 || former % 16384 != 0 || present / unit != former / 16384)
                return "row of lane " + std::to_string(lane) + ": " + std::to_string(present) + " against the former "
                       + std::to_string(former);
        }
        return "";
    }

    enum class ERows
    {
        None,
        Floats,
        Bytes,
    };
    ERows m_rows = ERows::None;
};

class LaneGatherTexts : public GatherSweep, public ::testing::WithParamInterface<CGatherTextCase>
{
};

// Frequencies across the tables' octaves (Freq 1 is the Nyquist frequency),
// 0 and -0, negative, huge, infinite, denormal and NaN, held for stretches
// (so the texts that keep their table row run their short path) and
// changed lane by lane; phase offsets in and past [0, 1); sync inputs
// rising and falling (any bits: the sync masks with them); phases forced
// next to the wrap and beyond; lanes initialised as a voice start does;
// the sample counter jumping now and then (the quarter gate's phase). The
// value inputs of the sine readers sweep over and past their period.
void GatherSweep::Sweep(const CGatherTextCase& c)
{
    if ((c.sse41 || c.avx) && !ProcessorHasSSE41())
        GTEST_SKIP() << "the processor has no SSE4.1";
    if (c.avx && !ProcessorHasAVX())
        GTEST_SKIP() << "the processor has no AVX (or the system does not save its state)";
    if (c.sse41)
        KeepRowsInFloats();
    Build(c.present(), c.former(), c.inputs, 1);
    if (!c.sse41 && !c.avx && Var(m_pPresent, "rowBytes"))
        KeepRowsInGuardedBytes();
    const float freqs[] = { 55.0f / 22050, 110.0f / 22050, 440.0f / 22050, 0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.75f,
                            0.999f, 1.0f, 1.5f, 4.0f, 1.0f / 255, 1.0f / 256, 0.0f, -0.0f, -0.01f, -0.7f, 1e30f,
                            -1e30f, kInf, -kInf, 1e-40f, kNan, FromBits(0x7FC12345u), FromBits(0xFFFFFFFFu) };
    const float phases[] = { 0.0f, 0.0f, 0.25f, 0.5f, 0.999f, -0.3f, 1.7f, -0.0f, 3e9f, kNan };
    const float syncs[] = { 0.0f, 0.0f, 1.0f, -0.0f, FromBits(0xFFFFFFFFu), FromBits(0x00F0F0F0u), kNan };
    const float states[] = { 0.0f, 0.9999999f, 0.99999994f, 1.0f, -0.5f, 2.5f, -0.0f, 1e-40f, 1e20f, kNan, kInf };
    const std::vector<const float*> lists = { freqs, phases, syncs };
    const std::vector<size_t> sizes = { std::size(freqs), std::size(phases), std::size(syncs) };
    for (int input = 0; input < c.inputs; input++)
        for (int lane = 0; lane < 4; lane++)
            SetInput(input, lane, input == 0 ? freqs[lane * 3] : 0.0f);
    uint32_t counter = 0;
    int moving = 0;     // samples whose lane 0 differs from the sample before
    float last = 0.0f;
    for (int sample = 0; sample < 30000; sample++)
    {
        if (Next() % 50 == 0)
        {
            for (int input = 0; input < c.inputs; input++)
                for (int lane = 0; lane < 4; lane++)
                    if (Next() % 3 == 0)
                        SetInput(input, lane, lists[input][Next() % sizes[input]]);
        }
        if (!c.phase)
        {
            // A value input: a slow sweep over and past a period, lane by lane.
            for (int lane = 0; lane < 4; lane++)
                if (Next() % 8)
                    SetInput(0, lane, float(int((sample * 37 + lane * 9001) % 60000) - 30000) * 1e-4f);
        }
        if (c.phase && Next() % 400 == 0)
            SetBoth("var", int(Next() % 4), Pick(states));
        if (Next() % 300 == 0)
            InitialiseLane(int(Next() % 4));
        if (Next() % 500 == 0)
            counter += Next() % 7;
        h.Run(1, counter++);
        const std::string difference = Difference() + RowDifference();
        ASSERT_EQ("", difference) << c.name << ", sample " << sample;
        float out;
        std::memcpy(&out, h.Data() + m_pPresent->R2L_GetOffset(0), 4);
        moving += Bits(out) != Bits(last) ? 1 : 0;
        last = out;
    }
    // The sweep made waves, not a constant that would match any text.
    EXPECT_GT(moving, 300);
}

TEST_P(LaneGatherTexts, MatchTheTextsThatStoredLaneByLaneBitForBit)
{
    Sweep(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, LaneGatherTexts, ::testing::ValuesIn(kGatherTextCases), RowName());

// The band-limited oscillators' SSE4.1 and AVX texts over the same sweep
// with flush to zero, denormals are zero and both: the engine runs them in
// whatever modes the caller left, and a text that reached a lane through
// other operations (a shuffle and a subtraction for hsubps, say) must
// still agree where a denormal is flushed or read as zero.
class OscTextsUnderMxcsrModes : public GatherSweep,
                                public ::testing::WithParamInterface<std::tuple<CGatherTextCase, uint32_t>>
{
};

TEST_P(OscTextsUnderMxcsrModes, MatchTheirReferenceBitForBit)
{
    const CMxcsrModes modes(std::get<1>(GetParam()));
    Sweep(std::get<0>(GetParam()));
}

std::vector<CGatherTextCase> RowInFloatsCases()
{
    std::vector<CGatherTextCase> cases;
    for (const CGatherTextCase& c : kGatherTextCases)
        if (c.sse41 || c.avx)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Texts, OscTextsUnderMxcsrModes,
                         ::testing::Combine(::testing::ValuesIn(RowInFloatsCases()),
                                            ::testing::Values(0x8000u, 0x40u, 0x8040u)),
                         [](const ::testing::TestParamInfo<std::tuple<CGatherTextCase, uint32_t>>& info)
                         {
                             const uint32_t modes = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name)
                                    + (modes == 0x8000u ? "FlushToZero" : modes == 0x40u ? "DenormalsAreZero" : "Both");
                         });

// The SSE4.1 oscillator texts have no "made" flag: their declared state
// (Freq seen +0, step +0, the row of Freq +0) must be what Freq +0 makes.
// Lanes started as a voice start does while Freq holds values next to that
// state (+0, -0, the smallest denormal, a NaN, a Freq seen before the start),
// then run: output, phase and row as the former text makes them afresh.
class DeclaredOscState : public LaneGatherTexts
{
};

TEST_P(DeclaredOscState, IsWhatFreqZeroMakes)
{
    const CGatherTextCase& c = GetParam();
    if (!ProcessorHasSSE41())
        GTEST_SKIP() << "the processor has no SSE4.1";
    KeepRowsInFloats();
    Build(c.present(), c.former(), c.inputs, 1);
    const float freqs[] = { 0.0f, -0.0f, 1e-45f, kNan, 0.01f };
    for (float before : freqs)
        for (float at : freqs)
        {
            for (int lane = 0; lane < 4; lane++)
            {
                SetInput(0, lane, before);
                SetInput(1, lane, 0.25f * float(lane));
            }
            h.Run(3, 0);
            for (int lane = 0; lane < 4; lane++)
            {
                SetInput(0, lane, lane % 2 ? at : before);
                InitialiseLane(lane);
            }
            for (int sample = 0; sample < 3; sample++)
            {
                h.Run(1, uint32_t(sample));
                const std::string difference = Difference() + RowDifference();
                ASSERT_EQ("", difference) << c.name << ", Freq " << before << " then " << at << ", sample " << sample;
            }
        }
}

std::vector<CGatherTextCase> Sse41OscCases()
{
    std::vector<CGatherTextCase> cases;
    for (const CGatherTextCase& c : kGatherTextCases)
        if (c.sse41)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Texts, DeclaredOscState, ::testing::ValuesIn(Sse41OscCases()), RowName());

// The SSE4.1 and AVX texts address the guarded table in floats: an address
// that is no multiple of 4 would have them read between floats, so for one
// they give the SSE2 text (addresses in bytes) instead; the SSE2 text takes
// any address.
TEST(BandLimitedTexts, AnAddressBetweenFloatsGivesTheSse2Text)
{
    const uint32_t base = GuardedAddress(false);
    const struct
    {
        EBandLimitedForms forms;
        uint32_t address;
        bool floats;    // the text keeps its row in floats
    } cases[] = {
        { EBandLimitedForms::Sse41, base, true },     { EBandLimitedForms::Avx, base + 4, true },
        { EBandLimitedForms::Sse41, base + 2, false }, { EBandLimitedForms::Avx, base + 1, false },
        { EBandLimitedForms::Sse2, base, false },     { EBandLimitedForms::Sse2, base + 3, false },
    };
    for (const auto& c : cases)
    {
        const std::string text = BandLimitedOscText(EBandLimitedWave::Saw, c.forms, c.address).GetString();
        SCOPED_TRACE(std::to_string(int(c.forms)) + " at " + std::to_string(c.address - base));
        EXPECT_EQ(c.floats, text.find("[eax*4]") != std::string::npos);
        EXPECT_EQ(!c.floats, text.find("int offset=" + std::to_string(int32_t(c.address)) + ";") != std::string::npos);
    }
}

// The Stream Delay over a short ring (so positions wrap often): each lane
// with its own delay (0, inside, at and past the ring, negative, fractional,
// NaN), input values of every kind, lanes initialised as a voice start does.
TEST_F(FormerTextRun, StreamDelayMatchesTheTextThatStoredLaneByLaneBitForBit)
{
    const int max = 7;
    Build(CInstStreamDelay::ProgramText(max), FormerStreamDelayText(max), 3, 1);
    const float delays[] = { 0.0f, 1.0f, 3.0f, 6.0f, 7.0f, 8.0f, 100.0f, -2.0f, 2.5f, 3.5f, kNan, kInf };
    for (int lane = 0; lane < 4; lane++)
        SetInput(2, lane, float(lane + 1));
    int moving = 0;
    for (uint32_t n = 0; n < 20000; n++)
    {
        for (int lane = 0; lane < 4; lane++)
            SetInput(0, lane, Next() % 4 ? float(int(Next() % 2001) - 1000) * 1e-3f : Pick(kSignals));
        if (Next() % 40 == 0)
            SetInput(2, int(Next() % 4), Pick(delays));
        if (Next() % 500 == 0)
            InitialiseLane(int(Next() % 4));
        h.Run(1, n);
        const std::string difference = Difference();
        ASSERT_EQ("", difference) << "sample " << n;
        float out;
        std::memcpy(&out, h.Data() + m_pPresent->R2L_GetOffset(0) + 8, 4);
        moving += out != 0.0f ? 1 : 0;
    }
    EXPECT_GT(moving, 10000);
}

// Frame to Poly: sample (counter & 255) of each row of a frame block of
// audio values of every kind, the block's address in lane 0 of the input
// and now and then 0 (the output holds).
TEST_F(FormerTextRun, FrameToPolyMatchesTheTextThatStoredLaneByLaneBitForBit)
{
    Build(CInstFrameToPoly::ProgramText(), kFormerFrameToPolyText, 1, 1);
    auto* pBlock = static_cast<float*>(LowAlloc(4 * 256 * sizeof(float)));
    ASSERT_NE(nullptr, pBlock);
    const float address = FromBits(LowAddress32(pBlock));
    int moving = 0;
    for (uint32_t n = 0; n < 5000; n++)
    {
        for (int i = 0; i < 4 * 256; i++)
            pBlock[i] = Next() % 3 ? float(int(Next() % 2001) - 1000) * 1e-3f : Pick(kSignals);
        SetInput(0, 0, Next() % 20 ? address : 0.0f);
        h.Run(1, n * 7 + Next() % 3);
        const std::string difference = Difference();
        ASSERT_EQ("", difference) << "sample " << n;
        float out;
        std::memcpy(&out, h.Data() + m_pPresent->R2L_GetOffset(0) + 12, 4);
        moving += out != 0.0f ? 1 : 0;
    }
    LowFree(pBlock);
    EXPECT_GT(moving, 2500);
}

// Float Array to Poly: indexes in, past and below the table (they wrap),
// over a table of values of every kind rewritten as the sweep goes.
TEST_F(FormerTextRun, FloatArrayToPolyMatchesTheTextThatStoredLaneByLaneBitForBit)
{
    auto* pTable = static_cast<float*>(LowCalloc(CInstGraphToPoly::kTableSize, sizeof(float)));
    auto* pCell = static_cast<uint32_t*>(LowAlloc(sizeof(uint32_t)));
    ASSERT_NE(nullptr, pTable);
    ASSERT_NE(nullptr, pCell);
    *pCell = LowAddress32(pTable);
    Build(CInstGraphToPoly::ProgramText(LowAddress32(pCell)), FormerGraphToPolyText(LowAddress32(pCell)), 2, 1);
    const int32_t indexes[] = { 0, 1, 2047, 2048, -1, 5000, INT32_MIN, INT32_MAX };
    int moving = 0;
    for (uint32_t n = 0; n < 5000; n++)
    {
        for (int i = 0; i < 64; i++)
            pTable[Next() % CInstGraphToPoly::kTableSize] =
                Next() % 3 ? float(int(Next() % 2001) - 1000) * 1e-3f : Pick(kSignals);
        for (int lane = 0; lane < 4; lane++)
            SetInput(1, lane, FromBits(uint32_t(Next() % 4 ? int32_t(Next() % 2048) : indexes[Next() % std::size(indexes)])));
        h.Run(1, n);
        const std::string difference = Difference();
        ASSERT_EQ("", difference) << "sample " << n;
        float out;
        std::memcpy(&out, h.Data() + m_pPresent->R2L_GetOffset(0) + 4, 4);
        moving += out != 0.0f ? 1 : 0;
    }
    LowFree(pCell);
    LowFree(pTable);
    EXPECT_GT(moving, 1000);
}

}
