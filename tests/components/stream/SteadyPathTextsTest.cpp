// The texts that skip work in a steady state (the automatic ADSR's sustain
// and free lanes and its release increment, the coefficient programs'
// unchanged inputs) or take fewer instructions (the biquad section) against
// the texts they replaced, kept here as the reference: both run side by side in
// one program over a sweep of states and inputs, and every output lane and
// every variable they share must match bit for bit after every sample.
#include "asm/AsmPass.h"
#include "asm/Code.h"
#include "asm/Var.h"
#include "audio/OscTables.h"
#include "audio/ProcessorFeatures.h"
#include "codegen/CodeWalk.h"
#include "components/stream/Biquad.h"
#include "components/stream/PolyADSR.h"
#include "tests/components/stream/FormerTextRun.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
// ---- The former texts

const char kFormerAdsrText[] =
    "float attack=0.0005;\r\nfloat decay=-0.0005;\r\nfloat sustain=0.5;\r\nfloat release=-0.0001;\r\n"
    "float relSamples=-500;\r\nfloat value=0.0;\r\nfloat stage=1.0;\r\n"
    "float stageAttack=0.5;\r\nfloat stageDecay=1.5;\r\nfloat stageSustain=2.5;\r\nfloat stageRelease=3.5;\r\n"
    "float stageFree=4.5;\r\nfloat one=1.0;\r\nfloat zero=0.0;\r\nfloat half=0.5;\r\nfloat bcalculated=0.0;\r\n"
    "float fastReleaseAmt=-0.01;\r\nfloat fastRelease=0.0;\r\n"
    "movaps xmm0,value;movaps xmm1,stage;movaps out1,xmm1;\r\n"
    "movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageAttack,5;cmpps xmm3,stageDecay,2;andps xmm3,xmm2;"
    "movaps xmm4,xmm3;andps xmm3,attack;addps xmm0,xmm3;\r\n"
    "movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageDecay,5;cmpps xmm3,stageSustain,2;andps xmm3,xmm2;"
    "movaps xmm5,xmm3;andps xmm3,decay;addps xmm0,xmm3;"
    "movaps xmm7,xmm0;subps xmm7,sustain;movaps xmm6,xmm7;cmpps xmm6,zero,2;andps xmm6,xmm5;"
    "andps xmm6,xmm7;subps xmm0,xmm6;\r\n"
    "movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageSustain,5;cmpps xmm3,stageRelease,2;andps xmm3,xmm2;"
    "movaps xmm7,xmm3;andnps xmm7,xmm0;movaps xmm0,xmm7;andps xmm3,sustain;addps xmm0,xmm3;\r\n"
    "movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageRelease,5;cmpps xmm3,stageFree,2;andps xmm3,xmm2;"
    "movaps xmm6,xmm3;andps xmm2,release;addps xmm0,xmm2;\r\n"
    "movaps xmm2,xmm0;cmpps xmm2,one,5;andps xmm2,xmm4;andps xmm2,one;"
    "movaps xmm3,xmm0;cmpps xmm3,sustain,2;andps xmm3,xmm5;andps xmm3,one;"
    "movaps xmm4,xmm0;cmpps xmm4,zero,2;andps xmm4,xmm6;andps xmm4,one;"
    "movaps xmm1,stage;addps xmm1,xmm2;addps xmm1,xmm3;addps xmm1,xmm4;movaps stage,xmm1;\r\n"
    "movaps xmm2,xmm1;movaps xmm3,bcalculated;cmpps xmm3,half,2;andps xmm3,xmm6;movaps xmm4,value;"
    "movaps xmm5,relSamples;rcpps xmm5,xmm5;mulps xmm5,xmm4;andps xmm5,xmm3;movaps xmm4,release;"
    "movaps xmm6,xmm3;andnps xmm6,xmm4;addps xmm6,xmm5;"
    "movaps xmm5,fastRelease;movaps xmm2,xmm5;movaps xmm4,fastReleaseAmt;andps xmm5,xmm4;andnps xmm2,xmm6;"
    "addps xmm5,xmm2;movaps release,xmm5;"
    "movaps xmm5,xmm3;andps xmm5,one;movaps xmm4,bcalculated;movaps xmm6,xmm3;andnps xmm6,xmm4;"
    "addps xmm6,xmm5;movaps bcalculated,xmm6;\r\n"
    "movaps xmm2,xmm1;cmpps xmm2,stageFree,2;andps xmm0,xmm2;maxps xmm0,zero;minps xmm0,one;"
    "movaps value,xmm0;\r\n"
    "end:\r\nmovaps out0,xmm0;\r\n";

CString FormerTableLookup(const char* cutoff, const char* target, bool cosine)
{
    CString text;
    text.AppendFormat("movaps xmm0,%s;\r\nminps xmm0,vmax;\r\nmaxps xmm0,vmin;\r\nmulps xmm0,mult;\r\n"
                      "mulps xmm0,four;\r\n",
                      cutoff);
    if (cosine)
        text += "addps xmm0,add;\r\n";
    text.AppendFormat("movaps %s,xmm0;\r\n", target);
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld %s[%d];\r\nfistp %s[%d];\r\nmov eax,%s[%d];\r\nand eax,65535;\r\nshl eax,2;\r\n"
                          "add eax,sine;\r\nfld [eax];\r\nfstp %s[%d];\r\n",
                          target, lane, target, lane, target, lane, target, lane);
    return text;
}

CString FormerCoefficients(const char* res, const char* a0, const char* a2, const char* a1, const char* b1,
                           const char* b2)
{
    CString text = "movaps xmm0,cos;\r\nrcpps xmm0,xmm0;\r\nmovaps cos,xmm0;\r\nmovaps xmm7,sin;\r\n"
                   "movaps xmm1,cos;\r\nmulps xmm7,xmm1;\r\nmovaps xmm0,xmm7;\r\nmulps xmm0,xmm0;\r\n";
    text.AppendFormat("movaps xmm1,%s;\r\nmaxps xmm1,qmin;\r\n", res);
    text += "rcpps xmm1,xmm1;\r\nmulps xmm1,xmm7;\r\nmovaps xmm2,xmm0;\r\naddps xmm2,one;\r\nmovaps xmm3,xmm2;\r\n"
            "addps xmm3,xmm1;\r\nrcpps xmm3,xmm3;\r\nmovaps xmm4,xmm3;\r\nmulps xmm4,xmm0;\r\n";
    text.AppendFormat("movaps %s,xmm4;\r\nmovaps %s,xmm4;\r\nmulps xmm4,two;\r\nmovaps %s,xmm4;\r\n", a0, a2, a1);
    text += "movaps xmm5,xmm0;\r\naddps xmm5,mone;\r\nmulps xmm5,two;\r\nmulps xmm5,xmm3;\r\n";
    text.AppendFormat("movaps %s,xmm5;\r\n", b1);
    text += "movaps xmm6,xmm1;\r\nmulps xmm6,mone;\r\naddps xmm6,xmm2;\r\nmulps xmm6,xmm3;\r\n";
    text.AppendFormat("movaps %s,xmm6;\r\nend:\r\n", b2);
    return text;
}

CString FormerSection(const char* in, const char* d1, const char* d2)
{
    CString text;
    text += "movaps xmm3,b1;\r\nmulps xmm3,mone;\r\nmovaps xmm7,b2;\r\nmulps xmm7,mone;\r\n";
    text.AppendFormat("movaps xmm2,%s;\r\nmulps xmm2,xmm7;\r\nmovaps xmm1,%s;\r\nmulps xmm1,xmm3;\r\n"
                      "addps xmm1,xmm2;\r\naddps xmm1,%s;\r\n",
                      d2, d1, in);
    text.AppendFormat("movaps xmm4,%s;\r\nmulps xmm4,a1;\r\nmovaps xmm5,%s;\r\nmulps xmm5,a2;\r\n"
                      "movaps xmm6,xmm1;\r\nmulps xmm6,a0;\r\naddps xmm6,xmm5;\r\naddps xmm6,xmm4;\r\n",
                      d1, d2);
    text.AppendFormat("movaps xmm3,%s;\r\naddps xmm3,aa;\r\naddps xmm3,ss;\r\nmovaps %s,xmm1;\r\nmovaps %s,xmm3;\r\n"
                      "movaps out0,xmm6;\r\n",
                      d1, d1, d2);
    return text;
}

const char kQuarterGate[] = "mov eax,ecx;\r\nand eax,3;\r\ncmp eax,0;\r\njnz end;\r\n";

CString FormerFilterText()
{
    CString text = "float aa=1e-18;\r\nfloat ss=-1e-18;\r\nfloat one=1.0;\r\nfloat mone=-1.0;\r\nfloat two=2.0;\r\n"
                   "float sin=0.0;\r\nfloat cos=0.0;\r\nfloat vmax=0.99;\r\nfloat vmin=0.005;\r\nfloat four=0.25;\r\n"
                   "float mult=65536;\r\nfloat add=16384;\r\nfloat a0=0.0;\r\nfloat a1=0.0;\r\nfloat a2=0.0;\r\n"
                   "float b1=0.0;\r\nfloat b2=0.0;\r\nfloat d1=0.0;\r\nfloat d2=0.0;\r\nfloat e1=0.0;\r\n"
                   "float e2=0.0;\r\nfloat qmin=0.001;\r\n";
    text += kQuarterGate;
    text += FormerTableLookup("in1", "sin", false);
    text += FormerTableLookup("in1", "cos", true);
    text += FormerCoefficients("in2", "a0", "a2", "a1", "b1", "b2");
    text += FormerSection("in0", "d1", "d2");
    text += FormerSection("out0", "e1", "e2");
    return text;
}

CString FormerCoefficientsText()
{
    CString text = "float one=1.0;\r\nfloat mone=-1.0;\r\nfloat two=2.0;\r\nfloat sin=0.0;\r\nfloat cos=0.0;\r\n"
                   "float vmax=0.997;\r\nfloat vmin=0.01;\r\nfloat four=0.25;\r\nfloat mult=65536;\r\n"
                   "float add=16384;\r\nfloat qmin=0.001;\r\n";
    text += kQuarterGate;
    text += FormerTableLookup("in0", "sin", false);
    text += FormerTableLookup("in0", "cos", true);
    text += FormerCoefficients("in1", "out0", "out2", "out1", "out3", "out4");
    return text;
}

// The biquad section of Biquad Filter Coeff before its feedback terms took
// d*b*(-1) in place of d*(b*(-1)).
const char kFormerSectionText[] =
    "float aa=1e-18;\r\nfloat ss=-1e-18;\r\nfloat a0=0.0;\r\nfloat a1=0.0;\r\nfloat a2=0.0;\r\n"
    "float b1=0.0;\r\nfloat b2=0.0;\r\nfloat d1=0.0;\r\nfloat d2=0.0;\r\nfloat minus1=-1.0;\r\n"
    "movaps xmm3,in4;\r\nmulps xmm3,minus1;\r\nmovaps xmm7,in5;\r\nmulps xmm7,minus1;\r\n"
    "movaps xmm2,d2;\r\nmulps xmm2,xmm7;\r\nmovaps xmm1,d1;\r\nmulps xmm1,xmm3;\r\naddps xmm1,xmm2;\r\n"
    "addps xmm1,in0;\r\nmovaps xmm4,d1;\r\nmulps xmm4,in2;\r\nmovaps xmm5,d2;\r\nmulps xmm5,in3;\r\n"
    "movaps xmm6,xmm1;\r\nmulps xmm6,in1;\r\naddps xmm6,xmm5;\r\naddps xmm6,xmm4;\r\n"
    "movaps xmm3,d1;\r\naddps xmm3,aa;\r\naddps xmm3,ss;\r\nmovaps d1,xmm1;\r\nmovaps d2,xmm3;\r\n"
    "movaps out0,xmm6;\r\n";

const char kNoAvx[] = "the processor has no AVX (or the system does not save its state)";

// The fixture of this file: the former text run beside the present one.
class SteadyPathTexts : public FormerTextRun
{
};

// The automatic ADSR: lanes left to run their envelopes (through attack,
// decay, sustain, release and free), and now and then a lane forced into an
// odd state: stages on and off the segment bounds, levels and sustain
// levels out of range, -0 and NaN increments, fast-release masks; often all
// four lanes sustaining or free together, or all in one moving stage, with
// such values, so the short paths meet them too. The steady path leaves a -0 release increment or
// flag as it is where the former text made it +0 (a sign no output sees).
// Every form of the steady-state paths (SSE2, SSE4.1, AVX) runs the sweep.
std::string AdsrFormsName(EAdsrForms forms)
{
    switch (forms)
    {
    case EAdsrForms::Sse2:
        return "Sse2";
    case EAdsrForms::Sse41:
        return "Sse41";
    case EAdsrForms::Avx:
        return "Avx";
    }
    return "";
}

// The processor's flush-to-zero and denormals-are-zero modes the sweep runs
// in (the generated code runs in the caller's MXCSR): a text that left out
// an addition of +0 would differ only where results are flushed.
struct CAdsrTextCase
{
    EAdsrForms forms;
    uint32_t mxcsrModes;    // 0x8000 flush to zero, 0x40 denormals are zero
};

void PrintTo(const CAdsrTextCase& c, std::ostream* os)
{
    PrintFields(os, AdsrFormsName(c.forms), c.mxcsrModes);
}

std::string AdsrTextCaseName(const ::testing::TestParamInfo<CAdsrTextCase>& info)
{
    const char* modes = info.param.mxcsrModes == 0 ? "" : info.param.mxcsrModes == 0x8000u ? "FlushToZero"
                                                                                          : "FlushAndDenormalsZero";
    return AdsrFormsName(info.param.forms) + modes;
}

class AutomaticAdsrTexts : public SteadyPathTexts, public ::testing::WithParamInterface<CAdsrTextCase>
{
};

TEST_P(AutomaticAdsrTexts, MatchTheBranchFreeTextBitForBit)
{
    const CAdsrTextCase& c = GetParam();
    if (c.forms == EAdsrForms::Sse41 && !ProcessorHasSSE41())
        GTEST_SKIP() << "this processor has no SSE4.1: the SSE4.1 text is not used here";
    if (c.forms == EAdsrForms::Avx && !ProcessorHasAVX())
        GTEST_SKIP() << kNoAvx;
    Build(CInstPolyADSRCommon::ProgramText(CInstPolyADSRCommon::variantAutomatic, true, true, c.forms),
          kFormerAdsrText, 0, 2);
    ASSERT_NE(nullptr, Var(m_pPresent, "heldLevel"));
    const CMxcsrModes modes(c.mxcsrModes);
    if (c.mxcsrModes != 0)
        m_flushFree = { "release", "bcalculated" };
    m_zeroSignFree = { "release", "bcalculated" };
    // The present text keeps the level in its output: the former's "value"
    // is compared with that.
    m_notKept = { "value" };
    auto levelLane = [this](CTestCodeInst* pInst, int lane)
    {
        CVar* pValue = Var(pInst, "value");
        return pValue ? CodeLaneAddress(h.Data(), pValue, lane) : h.Data() + pInst->R2L_GetOffset(0) + 4 * lane;
    };
    const float stages[] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 0.5f, 1.5f, 2.5f, 3.5f, 4.2f, 4.5f, 6.0f, 3.0001f,
                             -0.0f, kNan };
    const float levels[] = { 0.0f, 0.3f, 1.0f, 0.7f, -0.0f, 1.5f, -0.5f, 1e-40f, kNan };
    const float sustains[] = { 0.7f, 0.0f, -0.0f, 1.0f, 1.5f, -0.2f, 1e-40f, kInf, kNan };
    const float increments[] = { -0.001f, -0.0f, 0.0f, -0.25f, 0.01f, -kInf, kNan, -1e-40f };
    const float flags[] = { 0.0f, 1.0f, 0.5f, -0.0f, 2.0f };
    const uint32_t masks[] = { 0u, 0xFFFFFFFFu, 0x80000000u, 0x3F800000u };
    int steadySamples = 0;
    int sustainSamples = 0;     // all four lanes sustaining: the shortest path
    int movingSamples = 0;      // no lane sustaining or free, none fast
    int alikeSamples[3] = {};   // all four lanes in attack, in decay, in release; none fast
    for (uint32_t n = 0; n < 60000; n++)
    {
        if (Next() % 200 == 0)
        {
            // Half the time every lane in a steady state; else some lanes
            // odd, or every lane sustaining, or every lane in attack, decay
            // or release (a release increment due in some).
            const uint32_t mode = Next() % 9;
            const bool steady = mode < 4;
            const bool sustaining = mode == 6;
            const bool moving = mode >= 7;
            const float movingStages[] = { 1.0f, 2.0f, 4.0f, 1.0f, 2.0f, 4.0f, 1.5f, 4.2f };
            // Moving lanes all in one stage half the time (a chord together).
            const bool alike = moving && Next() % 2 == 0;
            const float alikeStage = Pick(movingStages);
            for (int lane = 0; lane < 4; lane++)
            {
                if (mode < 6 && !steady && Next() % 2)
                    continue;
                if (Next() % 4 == 0)
                    InitialiseLane(lane);
                const float stage = sustaining ? 3.0f
                                    : moving   ? (alike ? alikeStage : Pick(movingStages))
                                    : steady   ? (Next() % 3 ? 3.0f : 5.0f)
                                               : Pick(stages);
                SetBoth("stage", lane, stage);
                const float plainLevels[] = { 0.2f, 0.5f, 0.8f };
                const float level = (alike || (moving && Next() % 2)) ? Pick(plainLevels) : Pick(levels);
                for (CTestCodeInst* pInst : { m_pPresent, m_pFormer })
                    std::memcpy(levelLane(pInst, lane), &level, 4);
                const float sustain = alike && Next() % 2 ? 0.4f : Pick(sustains);
                SetBoth("sustain", lane, sustain);
                // As the component writes them: the held level beside the
                // sustain level (computed in this sweep's MXCSR modes).
                const float held = AdsrHeldLevel(sustain);
                std::memcpy(CodeLaneAddress(h.Data(), Var(m_pPresent, "heldLevel"), lane), &held, 4);
                SetBoth("release", lane, alike && Next() % 2 ? -0.002f : Pick(increments));
                SetBoth("attack", lane, Next() % 2 ? 0.01f : Pick(increments));
                SetBoth("decay", lane, Next() % 2 ? -0.005f : Pick(increments));
                SetBoth("relSamples", lane, Next() % 2 ? -100.0f : Pick(increments));
                SetBoth("bcalculated", lane, Pick(flags));
                SetBoth("fastRelease", lane,
                        FromBits(alike || ((steady || sustaining || moving) && Next() % 4) ? 0u
                                                                                          : masks[Next() % std::size(masks)]));
            }
        }
        bool steadyNow = true;
        bool sustainNow = true;
        bool movingNow = true;
        for (int lane = 0; lane < 4; lane++)
        {
            float stage, fast;
            std::memcpy(&stage, CodeLaneAddress(h.Data(), Var(m_pFormer, "stage"), lane), 4);
            std::memcpy(&fast, CodeLaneAddress(h.Data(), Var(m_pFormer, "fastRelease"), lane), 4);
            steadyNow = steadyNow && (stage == 3.0f || stage == 5.0f) && Bits(fast) == 0;
            sustainNow = sustainNow && stage == 3.0f && Bits(fast) == 0;
            movingNow = movingNow && stage != 3.0f && stage != 5.0f && Bits(fast) == 0;
        }
        float stage0;
        std::memcpy(&stage0, CodeLaneAddress(h.Data(), Var(m_pFormer, "stage"), 0), 4);
        bool alikeNow = movingNow && (stage0 == 1.0f || stage0 == 2.0f || stage0 == 4.0f);
        for (int lane = 1; lane < 4; lane++)
        {
            float stage;
            std::memcpy(&stage, CodeLaneAddress(h.Data(), Var(m_pFormer, "stage"), lane), 4);
            alikeNow = alikeNow && stage == stage0;
        }
        if (alikeNow)
            alikeSamples[stage0 == 1.0f ? 0 : stage0 == 2.0f ? 1 : 2]++;
        steadySamples += steadyNow ? 1 : 0;
        sustainSamples += sustainNow ? 1 : 0;
        movingSamples += movingNow ? 1 : 0;
        h.Run(1, n);
        const std::string difference = Difference();
        ASSERT_EQ("", difference) << "sample " << n;
        ASSERT_EQ(0, std::memcmp(levelLane(m_pPresent, 0), levelLane(m_pFormer, 0), 16)) << "level, sample " << n;
    }
    // The sweep reached the steady paths often (the all-sustaining one among
    // them), and the full program too, with and without fast release.
    EXPECT_GT(steadySamples, 5000);
    EXPECT_LT(steadySamples, 57000);
    EXPECT_GT(sustainSamples, 1000);
    EXPECT_GT(movingSamples, 200);
    EXPECT_GT(alikeSamples[0], 20);
    EXPECT_GT(alikeSamples[1], 20);
    EXPECT_GT(alikeSamples[2], 20);
}

INSTANTIATE_TEST_SUITE_P(Forms, AutomaticAdsrTexts,
                         ::testing::Values(CAdsrTextCase{ EAdsrForms::Sse2, 0 }, CAdsrTextCase{ EAdsrForms::Sse41, 0 },
                                           CAdsrTextCase{ EAdsrForms::Avx, 0 },
                                           CAdsrTextCase{ EAdsrForms::Sse2, 0x8000u },
                                           CAdsrTextCase{ EAdsrForms::Sse41, 0x8000u },
                                           CAdsrTextCase{ EAdsrForms::Avx, 0x8000u },
                                           CAdsrTextCase{ EAdsrForms::Sse41, 0x8040u }),
                         AdsrTextCaseName);

struct CCoefficientTextCase
{
    const char* name;
    EBiquadProgram program;
    CString (*former)();
    int inputs;
    int outputs;
    int cutoffInput;
    int resInput;
    EBiquadForms forms = EBiquadForms::Sse;   // Avx: skipped where the processor has none
};

void PrintTo(const CCoefficientTextCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

CString SseFilterText() { return BiquadProgramText(EBiquadProgram::Filter, EBiquadForms::Sse); }
CString SseCoefficientsText() { return BiquadProgramText(EBiquadProgram::Coefficients, EBiquadForms::Sse); }

// Whether this processor runs texts of these forms (the VEX forms need AVX).
bool FormsRunHere(EBiquadForms forms)
{
    return forms != EBiquadForms::Avx || ProcessorHasAVX();
}

class CoefficientTexts : public SteadyPathTexts, public ::testing::WithParamInterface<CCoefficientTextCase>
{
};

// Cutoff and res held for stretches (so the skipping path runs), changed in
// some lanes (values on and past the clamps, -0 against +0, NaN, infinite,
// Q 0), lanes initialised as a voice start does, the sample counter now and
// then jumping (the quarter gate's phase moves).
TEST_P(CoefficientTexts, MatchTheTextThatAlwaysComputedBitForBit)
{
    const CCoefficientTextCase& c = GetParam();
    if (!FormsRunHere(c.forms))
        GTEST_SKIP() << kNoAvx;
    Build(BiquadProgramText(c.program, c.forms), c.former(), c.inputs, c.outputs);
    const float cutoffs[] = { 0.0907f, 0.0907f, 0.5f, 0.001f, 0.005f, 0.01f, 0.99f, 0.997f, 1.0f, 3.0f, -0.2f,
                              0.0f, -0.0f, kInf, kNan };
    const float resonances[] = { 2.0f, 2.0f, 0.7071f, 0.0f, -0.0f, 0.0005f, 30.0f, -1.0f, kInf, kNan };
    for (int lane = 0; lane < 4; lane++)
    {
        SetInput(c.cutoffInput, lane, 0.0907f);
        SetInput(c.resInput, lane, 2.0f);
    }
    uint32_t counter = 0;
    for (int n = 0; n < 30000; n++)
    {
        if (Next() % 40 == 0)
        {
            for (int lane = 0; lane < 4; lane++)
            {
                if (Next() % 2)
                    SetInput(c.cutoffInput, lane, Pick(cutoffs));
                if (Next() % 2)
                    SetInput(c.resInput, lane, Pick(resonances));
            }
        }
        if (Next() % 300 == 0)
            InitialiseLane(int(Next() % 4));
        if (c.inputs > 2)
        {
            // The audio the filter runs on.
            for (int lane = 0; lane < 4; lane++)
                SetInput(0, lane, float(int(Next() % 2001) - 1000) * 1e-3f);
        }
        counter += Next() % 500 == 0 ? Next() % 7 : 1;
        h.Run(1, counter);
        const std::string difference = Difference();
        ASSERT_EQ("", difference) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, CoefficientTexts,
                         ::testing::Values(CCoefficientTextCase{ "FilterCoefficients", EBiquadProgram::Coefficients,
                                                                 &FormerCoefficientsText, 2, 5, 0, 1 },
                                           CCoefficientTextCase{ "BiquadFilter", EBiquadProgram::Filter,
                                                                 &FormerFilterText, 3, 1, 1, 2 },
                                           // The AVX texts beside the SSE texts they replace.
                                           CCoefficientTextCase{ "FilterCoefficientsAvx", EBiquadProgram::Coefficients,
                                                                 &SseCoefficientsText, 2, 5, 0, 1, EBiquadForms::Avx },
                                           CCoefficientTextCase{ "BiquadFilterAvx", EBiquadProgram::Filter,
                                                                 &SseFilterText, 3, 1, 1, 2, EBiquadForms::Avx }),
                         RowName());
}

namespace
{
// Biquad Filter Coeff's section: a low-pass's coefficients (as Filter
// Coefficients makes them) most of the time, now and then lanes of any
// coefficient, of the input or of a cell set to signed zeros, denormals,
// huge values, infinities and NaNs of both signs and several payloads (the
// NaN a product returns depends on its operands' order), lanes initialised
// as a voice start does.
struct CSectionTextCase
{
    const char* name;
    EBiquadForms forms;
    CString (*reference)();
};

void PrintTo(const CSectionTextCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

class SectionTexts : public SteadyPathTexts, public ::testing::WithParamInterface<CSectionTextCase>
{
};

TEST_P(SectionTexts, BiquadSectionMatchesItsReferenceBitForBit)
{
    const CSectionTextCase& c = GetParam();
    if (!FormsRunHere(c.forms))
        GTEST_SKIP() << kNoAvx;
    Build(BiquadProgramText(EBiquadProgram::Section, c.forms), c.reference(), 6, 1);
    const float odd[] = { 0.0f, -0.0f, 1e-40f, -1e-40f, 3e38f, -3e38f, kInf, -kInf, kNan, FromBits(0xFFC00000u),
                          FromBits(0x7FC12345u), FromBits(0xFFD00001u), 1.0f, -2.0f, 0.5f };
    const float lowPass[] = { 0.0185f, 0.0370f, 0.0185f, -1.5547f, 0.6286f };
    for (int lane = 0; lane < 4; lane++)
    {
        for (int i = 0; i < 5; i++)
            SetInput(1 + i, lane, lowPass[i]);
    }
    for (uint32_t n = 0; n < 30000; n++)
    {
        if (Next() % 60 == 0)
        {
            const int lane = int(Next() % 4);
            const int input = 1 + int(Next() % 5);
            SetInput(input, lane, Next() % 3 ? Pick(odd) : lowPass[input - 1]);
        }
        if (Next() % 400 == 0)
            SetBoth(Next() % 2 ? "d1" : "d2", int(Next() % 4), Pick(odd));
        if (Next() % 500 == 0)
            InitialiseLane(int(Next() % 4));
        for (int lane = 0; lane < 4; lane++)
            SetInput(0, lane, Next() % 50 ? float(int(Next() % 2001) - 1000) * 1e-3f : Pick(odd));
        h.Run(1, n);
        const std::string difference = Difference();
        ASSERT_EQ("", difference) << "sample " << n;
    }
}

// The SSE section against the text that negated its coefficients first,
// and the VEX section against the SSE section it replaces.
INSTANTIATE_TEST_SUITE_P(
    Forms, SectionTexts,
    ::testing::Values(CSectionTextCase{ "Sse", EBiquadForms::Sse, [] { return CString(kFormerSectionText); } },
                      CSectionTextCase{ "AvxBesideSse", EBiquadForms::Avx,
                                        [] { return BiquadProgramText(EBiquadProgram::Section, EBiquadForms::Sse); } }),
    RowName());
}
