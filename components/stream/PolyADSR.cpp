// The envelopes' program texts, their lane increments and registrations,
// and the family's class table.
#include "components/stream/PolyADSR.h"

#include "audio/ProcessorFeatures.h"
#include "audio/SoundProcess.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/StreamInitContext.h"
#include "asm/Var.h"
#include "codegen/CodeWalk.h"

#include <algorithm>
#include <xmmintrin.h>

namespace
{
CString Declarations(bool manual, bool steady)
{
    CString text = "float attack=0.0005;\r\nfloat decay=-0.0005;\r\nfloat sustain=0.5;\r\nfloat release=-0.0001;\r\n"
                   "float relSamples=-500;\r\nfloat value=0.0;\r\n";
    text += manual ? "float stage=5.0;\r\n" : "float stage=1.0;\r\n";
    text += "float stageAttack=0.5;\r\nfloat stageDecay=1.5;\r\nfloat stageSustain=2.5;\r\nfloat stageRelease=3.5;\r\n"
            "float stageFree=4.5;\r\nfloat one=1.0;\r\nfloat zero=0.0;\r\nfloat half=0.5;\r\nfloat bcalculated=0.0;\r\n";
    text += manual ? "float fastReleaseAmt=-0.001;\r\n" : "float fastReleaseAmt=-0.01;\r\n";
    text += "float fastRelease=0.0;\r\n";
    // heldLevel is AdsrHeldLevel(sustain); 0.5 is that of the declared 0.5.
    if (steady)
        text += "float three=3.0;\r\nfloat five=5.0;\r\nfloat heldLevel=0.5;\r\n";
    if (manual)
        text += "float gate=0.0;\r\nfloat trig=0.0;\r\nfloat atRelease=4.0;\r\nfloat bfirstTrig=0.0;\r\n";
    return text;
}

// The manual ADSR's gate program. An unlinked Gate reads open (all bits
// set, as its help text promises), an unlinked Trig closed.
CString GateProgram(bool gateLinked, bool trigLinked)
{
    CString text = "movaps xmm0,gate;";
    text += gateLinked ? "movaps xmm1,in5;" : "movaps xmm1,one;cmpps xmm1,one,0;";
    text += "movaps xmm2,fastRelease;andnps xmm2,xmm1;movaps xmm1,xmm2;"
            "movaps xmm2,xmm1;andnps xmm2,xmm0;"
            "movaps xmm4,xmm0;andnps xmm4,xmm1;"
            "movaps xmm7,xmm2;andps xmm7,atRelease;maxps xmm7,stage;";
    text += trigLinked ? "movaps xmm5,in6;" : "movaps xmm5,zero;";
    text += "movaps xmm6,trig;movaps trig,xmm5;andnps xmm6,xmm5;"
            "movaps xmm5,xmm7;cmpps xmm5,atRelease,1;andps xmm6,xmm5;andps xmm6,xmm0;orps xmm6,xmm4;"
            "movaps xmm5,one;andps xmm5,xmm6;andnps xmm6,xmm7;addps xmm6,xmm5;movaps stage,xmm6;"
            "movaps xmm0,bfirstTrig;orps xmm0,xmm4;movaps bfirstTrig,xmm0;movaps gate,xmm1;\r\n";
    return text;
}

// dst = src op operand (then the immediate, if any): a copy and the
// two-operand form, or the three-operand VEX form.
CString Op3(bool vex, const char* op, const char* dst, const char* src, const char* operand,
            const char* imm = nullptr)
{
    CString text;
    if (vex)
        text.AppendFormat("v%s %s,%s,%s", op, dst, src, operand);
    else
        text.AppendFormat("movaps %s,%s;%s %s,%s", dst, src, op, dst, operand);
    if (imm)
        text.AppendFormat(",%s", imm);
    return text + ";";
}

// The automatic ADSR's steady state, most of a held note's life: every lane
// sustaining (stage exactly 3) or free (exactly 5), none under fast release.
// There the full program below reduces, bit for bit in every output and in
// "stage" and the level, to what this path computes: the level becomes
// clamp((0 + sustain) + 0) in sustaining lanes and 0 in free ones, and the
// stage keeps its value (it adds three zeros). The full program also adds 0
// to "release" and "bcalculated", which only turns a -0 into +0 (or quiets
// a signalling NaN); that reaches nothing (the level a release increment is
// added to passes an addition and the clamp first, and "bcalculated" is only
// compared with 0.5 or masked), so this path leaves them be. Any other lane
// state takes the full program. The steady paths compute the level as
// clamp(sustain + 0), the same bits as clamp((0 + sustain) + 0) (adding +0
// once or twice turns -0 into +0 and quiets a NaN alike, and flushes alike
// when the processor flushes).
// A group whose four lanes all sustain, the usual case by far, is tested
// first, as one bitwise test of (stage ^ 3.0) | fastRelease against zero
// (3.0 has no other bit pattern that compares equal, and any bit of a
// fast-release mask sends a lane to the full program, as before), and takes
// the shortest path, placed last so that it runs without a jump; the other
// short paths store the level and jump past it.
// A group whose four lanes share one stage (a chord struck or released
// together), none under fast release, takes that stage's path: attack (1),
// decay (2) or release (4, while no lane starts its release increment).
// Each is the full program with the work of the other stages left out: the
// masks of those are clear, so they add +0 to the level (or subtract it),
// which changes at most the sign of a zero level or quiets a NaN one; the
// clamp at the end makes every such level +0 and every comparison on the
// way treats both zeros alike, so stage, level and outputs keep their bits.
// The stage adds exact 0s and 1s to 1, 2 or 4. Any other lane state takes
// the full program.
CString SteadyProgram(EAdsrForms forms)
{
    const bool vex = forms == EAdsrForms::Avx;
    CString text = "movaps xmm1,stage;" + Op3(vex, "pxor", "xmm4", "xmm1", "three");
    text += vex ? "vorps xmm4,xmm4,fastRelease;vptest xmm4,xmm4;jz held;\r\n"
          : forms == EAdsrForms::Sse41 ? "orps xmm4,fastRelease;ptest xmm4,xmm4;jz held;\r\n"
                                       : "orps xmm4,fastRelease;pcmpeqd xmm4,zero;movmskps eax,xmm4;cmp eax,15;jz held;\r\n";
    text += Op3(vex, "cmpps", "xmm2", "xmm1", "three", "0") + "movaps xmm4,fastRelease;pcmpeqd xmm4,zero;"
          + Op3(vex, "cmpps", "xmm3", "xmm1", "five", "0") + "orps xmm3,xmm2;andps xmm3,xmm4;"
            "movmskps eax,xmm3;cmp eax,15;jnz alike;\r\n"
            "movaps out1,xmm1;movaps xmm0,heldLevel;andps xmm0,xmm2;movaps value,xmm0;movaps out0,xmm0;jmp done;\r\n"
            // Every lane's stage equal to lane 0's, none fast: by lane 0's bits.
            "alike:\r\n";
    text += vex ? "vshufps xmm3,xmm1,xmm1,0;" : "movaps xmm3,xmm1;shufps xmm3,xmm3,0;";
    text += "cmpps xmm3,xmm1,0;andps xmm3,xmm4;"
            "movmskps eax,xmm3;cmp eax,15;jnz full;\r\n"
            "movd eax,xmm1;cmp eax,1065353216;jz onAttack;cmp eax,1073741824;jz onDecay;cmp eax,1082130432;jnz full;\r\n"
            // Release: only while no lane's release increment is due.
            "movaps xmm3,bcalculated;cmpps xmm3,half,2;movmskps eax,xmm3;cmp eax,0;jnz full;\r\n"
            "movaps out1,xmm1;movaps xmm0,value;addps xmm0,release;";
    text += Op3(vex, "cmpps", "xmm4", "xmm0", "zero", "2");
    text += "andps xmm4,one;addps xmm1,xmm4;movaps stage,xmm1;cmpps xmm1,stageFree,2;andps xmm0,xmm1;"
            "maxps xmm0,zero;minps xmm0,one;movaps value,xmm0;movaps out0,xmm0;jmp done;\r\n"
            "onAttack:\r\n"
            "movaps out1,xmm1;movaps xmm0,value;addps xmm0,attack;";
    text += Op3(vex, "cmpps", "xmm2", "xmm0", "one", "5");
    text += "andps xmm2,one;addps xmm1,xmm2;movaps stage,xmm1;"
            "maxps xmm0,zero;minps xmm0,one;movaps value,xmm0;movaps out0,xmm0;jmp done;\r\n"
            "onDecay:\r\n"
            "movaps out1,xmm1;movaps xmm0,value;addps xmm0,decay;";
    text += Op3(vex, "subps", "xmm7", "xmm0", "sustain") + Op3(vex, "cmpps", "xmm6", "xmm7", "zero", "2");
    text += "andps xmm6,xmm7;subps xmm0,xmm6;";
    text += Op3(vex, "cmpps", "xmm3", "xmm0", "sustain", "2");
    text += "andps xmm3,one;addps xmm1,xmm3;movaps stage,xmm1;"
            "maxps xmm0,zero;minps xmm0,one;movaps value,xmm0;movaps out0,xmm0;jmp done;\r\n"
            "full:\r\n";
    return text;
}

// The all-sustaining group's path (see SteadyProgram), after the full
// program's end, which jumps over it. Its level, clamp(sustain + 0), is
// the same for every sample of a held note: it is made where the sustain
// level is written (AdsrHeldLevel) and kept in "heldLevel", so the path
// copies it instead of an addition and the clamp's two operations a sample.
// The path of sustaining and free lanes masks the same value: a free lane's
// +0 passes the clamp as +0 either way.
CString HeldProgram()
{
    return "jmp done;\r\nheld:\r\nmovaps out1,xmm1;movaps xmm0,heldLevel;movaps value,xmm0;movaps out0,xmm0;\r\n"
           "done:\r\n";
}

// Steps 2 to 6 of the full program: from the stage in xmm1 and the level
// in xmm0, the level after the attack, decay, sustain and release segments
// and the new stage (stored); the segment masks stay in xmm4 (attack), xmm5
// (decay) and xmm6 (release) for step 7.
CString FullProgramStages(bool four)
{
    CString text;
    // 2: attack.
    text += "movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageAttack,5;cmpps xmm3,stageDecay,2;andps xmm3,xmm2;"
            "movaps xmm4,xmm3;andps xmm3,attack;addps xmm0,xmm3;\r\n";
    // 3: decay, landing exactly on the sustain level.
    text += "movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageDecay,5;cmpps xmm3,stageSustain,2;andps xmm3,xmm2;"
            "movaps xmm5,xmm3;andps xmm3,decay;addps xmm0,xmm3;"
            "movaps xmm7,xmm0;subps xmm7,sustain;movaps xmm6,xmm7;cmpps xmm6,zero,2;andps xmm6,xmm5;"
            "andps xmm6,xmm7;subps xmm0,xmm6;\r\n";
    // 4: sustain.
    text += "movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageSustain,5;cmpps xmm3,stageRelease,2;andps xmm3,xmm2;"
            "movaps xmm7,xmm3;andnps xmm7,xmm0;movaps xmm0,xmm7;andps xmm3,sustain;addps xmm0,xmm3;\r\n";
    // 5: release.
    text += "movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageRelease,5;cmpps xmm3,stageFree,2;andps xmm3,xmm2;"
            "movaps xmm6,xmm3;andps xmm2,release;addps xmm0,xmm2;\r\n";
    // 6: stage advance.
    text += "movaps xmm2,xmm0;cmpps xmm2,one,5;andps xmm2,xmm4;andps xmm2,one;"
            "movaps xmm3,xmm0;cmpps xmm3,sustain,2;andps xmm3,xmm5;andps xmm3,one;"
            "movaps xmm4,xmm0;cmpps xmm4,zero,2;andps xmm4,xmm6;andps xmm4,one;";
    if (!four)
        text += "movaps xmm1,stage;";
    text += "addps xmm1,xmm2;addps xmm1,xmm3;addps xmm1,xmm4;movaps stage,xmm1;\r\n";
    return text;
}

// The same in three-operand VEX forms: the same operations in the same
// order, without the copies (the stage is not reloaded: xmm1 still holds it).
CString FullProgramStagesAvx()
{
    // 2: attack.
    return "vcmpps xmm2,xmm1,stageAttack,5;vcmpps xmm3,xmm1,stageDecay,2;vandps xmm4,xmm3,xmm2;"
           "vandps xmm3,xmm4,attack;addps xmm0,xmm3;\r\n"
           // 3: decay, landing exactly on the sustain level.
           "vcmpps xmm2,xmm1,stageDecay,5;vcmpps xmm3,xmm1,stageSustain,2;vandps xmm5,xmm3,xmm2;"
           "vandps xmm3,xmm5,decay;addps xmm0,xmm3;"
           "vsubps xmm7,xmm0,sustain;vcmpps xmm6,xmm7,zero,2;andps xmm6,xmm5;andps xmm6,xmm7;subps xmm0,xmm6;\r\n"
           // 4: sustain.
           "vcmpps xmm2,xmm1,stageSustain,5;vcmpps xmm3,xmm1,stageRelease,2;andps xmm3,xmm2;"
           "vandnps xmm0,xmm3,xmm0;andps xmm3,sustain;addps xmm0,xmm3;\r\n"
           // 5: release.
           "vcmpps xmm2,xmm1,stageRelease,5;vcmpps xmm3,xmm1,stageFree,2;vandps xmm6,xmm3,xmm2;"
           "andps xmm2,release;addps xmm0,xmm2;\r\n"
           // 6: stage advance.
           "vcmpps xmm2,xmm0,one,5;andps xmm2,xmm4;andps xmm2,one;"
           "vcmpps xmm3,xmm0,sustain,2;andps xmm3,xmm5;andps xmm3,one;"
           "vcmpps xmm4,xmm0,zero,2;andps xmm4,xmm6;andps xmm4,one;"
           "addps xmm1,xmm2;addps xmm1,xmm3;addps xmm1,xmm4;movaps stage,xmm1;\r\n";
}

// The automatic ADSR keeps its level in its output's lanes, not in a
// variable of its own: every path of its text ends by storing the level in
// both, a lane's initialisation sets both to 0 (the output's operand is
// declared 0 too) and nothing else writes either, so the output always
// holds what the variable would; one store a sample fewer.
void KeepLevelInOutput(CString& text)
{
    text.Replace("float value=0.0;\r\n", "");
    text.Replace("movaps value,xmm0;", "");
    text.Replace(",value;", ",out0;");
}

// Lane copy of a float into a group's data area, skipped outside it.
void WriteLane(float* pCell, float value)
{
    if (pCell)
        *pCell = value;
}
}

EAdsrForms AdsrFormsForProcessor()
{
    return ProcessorFormsAs(EAdsrForms::Sse2, EAdsrForms::Sse41, EAdsrForms::Avx);
}

float AdsrHeldLevel(float sustain)
{
    // The held path's former operations, in order and in SSE, so NaN, -0,
    // out-of-range and denormal levels (under the thread's MXCSR, which the
    // generated code runs in too) come out as they did: maxss and minss
    // answer their second operand when either is a NaN.
    const __m128 zero = _mm_setzero_ps();
    const __m128 level = _mm_add_ss(_mm_set_ss(sustain), zero);
    return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(level, zero), _mm_set_ss(1.0f)));
}

// ---- CInstPolyADSRBase

CInstPolyADSRBase::CInstPolyADSRBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
}

void CInstPolyADSRBase::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int /*outIndex*/)
{
    if (!pContext)
        return;
    ForwardInitData(passId, pContext);
    if (pContext->AddEnvelope(this))
        RegisterVariables(pContext);
}

void CInstPolyADSRBase::Register(uint32_t /*passId*/, CSoundProcess* pVoices, int lane, bool hold, bool wait)
{
    float* pStage = LaneCell(pVoices, "stage", lane);
    if (!pStage)
        return;
    auto* pFast = reinterpret_cast<int32_t*>(LaneCell(pVoices, "fastRelease", lane));
    if (hold)
        pVoices->AddReleaseAddress(pStage, lane, false, wait, pFast);
    else
        pVoices->AddReleaseAddress2(pStage, lane, false, wait, pFast);
}

void CInstPolyADSRBase::CompileVoiceRelease(uint32_t passId, CSoundProcess* pVoices, int lane)
{
    CInstInput* pHold = GetInputAt(4);
    Register(passId, pVoices, lane, pHold && pHold->R2L_GetBoolean(passId), true);
}

// ---- CInstPolyADSRCommon

CInstPolyADSRCommon::CInstPolyADSRCommon(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                         EVariant variant)
    : CInstPolyADSRBase(pSynth, pParent, pSymbol, x, y),
      m_variant(variant)
{
}

CString CInstPolyADSRCommon::ProgramText(EVariant variant, bool gateLinked, bool trigLinked, EAdsrForms forms)
{
    const bool four = variant == variantFour;
    CString text = Declarations(variant == variantManual, variant == variantAutomatic);
    if (variant == variantManual)
        text += GateProgram(gateLinked, trigLinked);
    if (variant == variantAutomatic)
        text += SteadyProgram(forms);
    // 1: the stage as it was before this update goes to output 1.
    text += "movaps xmm0,value;";
    if (four)
        text += "mov eax,ecx;and eax,3;cmp eax,0;jnz end;";
    text += "movaps xmm1,stage;movaps out1,xmm1;\r\n";
    if (variant == variantAutomatic && forms == EAdsrForms::Avx)
        text += FullProgramStagesAvx();
    else
        text += FullProgramStages(four);
    // 7: the release increment, once per release and lane. The automatic
    // variant skips it when no lane starts its release (the mask in xmm3 is
    // clear) and none is under fast release: then it would only add 0 to
    // "release" and "bcalculated" (see SteadyProgram: a sign no output sees).
    if (variant == variantAutomatic)
        text += "movaps xmm3,bcalculated;cmpps xmm3,half,2;andps xmm3,xmm6;"
                "movaps xmm4,fastRelease;orps xmm4,xmm3;pcmpeqd xmm4,zero;movmskps eax,xmm4;cmp eax,15;jz clamp;"
                "movaps xmm4,value;";
    else
        text += "movaps xmm2,xmm1;movaps xmm3,bcalculated;cmpps xmm3,half,2;andps xmm3,xmm6;movaps xmm4,value;";
    text += "movaps xmm5,relSamples;rcpps xmm5,xmm5;mulps xmm5,xmm4;andps xmm5,xmm3;movaps xmm4,release;"
            "movaps xmm6,xmm3;andnps xmm6,xmm4;addps xmm6,xmm5;"
            "movaps xmm5,fastRelease;movaps xmm2,xmm5;movaps xmm4,fastReleaseAmt;andps xmm5,xmm4;andnps xmm2,xmm6;"
            "addps xmm5,xmm2;movaps release,xmm5;"
            "movaps xmm5,xmm3;andps xmm5,one;movaps xmm4,bcalculated;movaps xmm6,xmm3;andnps xmm6,xmm4;"
            "addps xmm6,xmm5;movaps bcalculated,xmm6;\r\n";
    // 8: free stage, clamp, store.
    if (variant == variantAutomatic)
        text += "clamp:\r\n";
    text += variant == variantAutomatic && forms == EAdsrForms::Avx ? "vcmpps xmm2,xmm1,stageFree,2;"
                                                                    : "movaps xmm2,xmm1;cmpps xmm2,stageFree,2;";
    text += "andps xmm0,xmm2;maxps xmm0,zero;minps xmm0,one;";
    if (variant == variantManual)
        text += "movaps xmm1,bfirstTrig;andps xmm0,xmm1;";
    text += "movaps value,xmm0;\r\n";
    // 9.
    text += "end:\r\nmovaps out0,xmm0;\r\n";
    if (variant == variantAutomatic)
    {
        text += HeldProgram();
        KeepLevelInOutput(text);
    }
    return text;
}

void CInstPolyADSRCommon::CompileVoiceStage(uint32_t passId, CSoundProcess* pVoices, int lane)
{
    CInstInput* pA = GetInputAt(0);
    CInstInput* pD = GetInputAt(1);
    CInstInput* pS = GetInputAt(2);
    CInstInput* pR = GetInputAt(3);
    if (!pA || !pD || !pS || !pR || !OwnCode())
        return;
    const int minimum = m_variant == variantAutomatic ? 2 : 5;
    const long double a = std::max(pA->R2L_GetInt(passId), minimum);
    const long double d = std::max(pD->R2L_GetInt(passId), minimum);
    const float sustainLevel = pS->R2L_GetFloat(passId);
    const long double s = sustainLevel;
    const int rInt = std::max(pR->R2L_GetInt(passId), minimum);
    const long double r = rInt;
    const long double sRelease = m_variant == variantAutomatic ? s : std::max(s, 0.0L);
    const long double step = m_variant == variantFour ? 4.0L : 1.0L;
    WriteLane(LaneCell(pVoices, "sustain", lane), sustainLevel);
    WriteLane(LaneCell(pVoices, "heldLevel", lane), AdsrHeldLevel(sustainLevel));
    WriteLane(LaneCell(pVoices, "attack", lane), float(step / a));
    WriteLane(LaneCell(pVoices, "decay", lane), float(-step * (1.0L - s) / d));
    WriteLane(LaneCell(pVoices, "release", lane), float(-step * sRelease / r));
    WriteLane(LaneCell(pVoices, "relSamples", lane), m_variant == variantFour ? float(-(rInt / 4)) : float(-r));
}

void CInstPolyADSRCommon::CompileVoiceRelease(uint32_t passId, CSoundProcess* pVoices, int lane)
{
    CInstPolyADSRBase::CompileVoiceRelease(passId, pVoices, lane);
}

void CInstPolyADSRCommon::OnVoiceRelease(CSoundProcess* pVoices, int lane)
{
    WriteLane(LaneCell(pVoices, "bcalculated", lane), 0.0f);
}

void* CInstPolyADSRCommon::OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int /*extra*/)
{
    if (m_variant == variantManual)
        return nullptr;
    CompileVoiceStage(passId, pVoices, lane);
    CompileVoiceRelease(passId, pVoices, lane);
    return nullptr;
}

// ---- CInstPolyADSRsr

std::shared_ptr<CCode> CInstPolyADSRsr::s_code;

CInstPolyADSRsr::CInstPolyADSRsr(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPolyADSRCommon(pSynth, pParent, pSymbol, x, y, variantAutomatic)
{
    m_usesComponentForms = true;    // the steady path's lane tests
    m_codeText = ProgramText(variantAutomatic, true, true, AdsrFormsForProcessor());
    GetCode(&s_code);
}

CString CInstPolyADSRsr::GetDescription()
{
    return "Attack, Decay, Sustain and Release. The classic envelope generator using linear segments.\n"
           "This version is triggered automatically by the software when new notes play";
}

void CInstPolyADSRsr::ResetState()
{
    s_code.reset();
}

// ---- CInstPolyADSR2

std::shared_ptr<CCode> CInstPolyADSR2::s_code;

CInstPolyADSR2::CInstPolyADSR2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPolyADSRCommon(pSynth, pParent, pSymbol, x, y, variantFour)
{
    m_codeText = ProgramText(variantFour);
    GetCode(&s_code);
}

CString CInstPolyADSR2::GetDescription()
{
    return "Attack, Decay, Sustain and Release. The classic envelope generator using linear segments\n"
           "This component is the same as the ADSR (manual) but it runs only on every 4th sample. Use this if you "
           "need efficiency over sample precisce accuracy ";
}

void CInstPolyADSR2::ResetState()
{
    s_code.reset();
}

// ---- CInstPolyADSR2Trig

CInstPolyADSR2Trig::CInstPolyADSR2Trig(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPolyADSRCommon(pSynth, pParent, pSymbol, x, y, variantManual)
{
    BuildText();
    RegisterAfterLoad();
}

bool CInstPolyADSR2Trig::IsInputLinked(int inIndex)
{
    CInstInput* pInput = GetInputAt(short(inIndex));
    return pInput && pInput->GetLinkCount() > 0;
}

void CInstPolyADSR2Trig::BuildText()
{
    m_gateLinked = IsInputLinked(5);
    m_trigLinked = IsInputLinked(6);
    m_codeText = ProgramText(variantManual, m_gateLinked, m_trigLinked);
    RebuildCode();
}

void CInstPolyADSR2Trig::MatchTextToLinks()
{
    if (IsInputLinked(5) != m_gateLinked || IsInputLinked(6) != m_trigLinked)
        BuildText();
}

void CInstPolyADSR2Trig::OnInputLinkChanged(int inIndex)
{
    CInstPolyADSRCommon::OnInputLinkChanged(inIndex);
    MatchTextToLinks();
}

void CInstPolyADSR2Trig::AfterDuplicate()
{
    CInstPolyADSRCommon::AfterDuplicate();
    MatchTextToLinks();
}

CString CInstPolyADSR2Trig::GetDescription()
{
    return "Attack, Decay, Sustain and Release. The classic envelope generator using linear segments.\n"
           "This version uses a Gate so you can manually control when the ADSR is active and a Trigger input to "
           "determine when to re-attack";
}

void CInstPolyADSR2Trig::ForwardInitData(uint32_t passId, StreamInitContext* pContext)
{
    for (short i : { short(5), short(6) })
    {
        if (CInstInput* pInput = GetInputAt(i))
            pInput->R2L_InitData(passId, pContext);
    }
}

// ---- CInstPolyADSRsrStage

std::shared_ptr<CCode> CInstPolyADSRsrStage::s_code;

CString CInstPolyADSRsrStage::ProgramText()
{
    return "float stage=1.0;\r\nfloat stageOn=0.5;\r\nfloat stageExecute=2.5;\r\nfloat stageRelease=3.5;\r\n"
           "float stageFree=4.5;\r\nfloat one=1.0;\r\nfloat two=2.0;\r\nfloat five=5.0;\r\nfloat fastRelease=0.0;\r\n"
           "movaps xmm1,fastRelease;movaps out1,xmm1;movaps xmm1,stage;movaps out0,xmm1;"
           "movaps xmm2,xmm1;movaps xmm3,xmm1;cmpps xmm2,stageOn,5;cmpps xmm3,stageExecute,2;andps xmm3,xmm2;"
           "andps xmm3,two;addps xmm1,xmm3;movaps xmm2,five;movaps xmm3,xmm1;subps xmm2,xmm3;movaps xmm4,in0;"
           "andps xmm4,xmm2;addps xmm1,xmm4;movaps stage,xmm1;\r\n";
}

CInstPolyADSRsrStage::CInstPolyADSRsrStage(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPolyADSRBase(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = ProgramText();
    GetCode(&s_code);
}

CString CInstPolyADSRsrStage::GetDescription()
{
    return "An envelope triggered automatically by the software when new notes play\n"
           "Use this component to create your own custom envelopes";
}

void CInstPolyADSRsrStage::CompileVoiceRelease(uint32_t passId, CSoundProcess* pVoices, int lane)
{
    CInstInput* pHold = GetInputAt(1);
    Register(passId, pVoices, lane, pHold && pHold->R2L_GetBoolean(passId), false);
}

void* CInstPolyADSRsrStage::OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int /*extra*/)
{
    CompileVoiceRelease(passId, pVoices, lane);
    return nullptr;
}

void CInstPolyADSRsrStage::ResetState()
{
    s_code.reset();
}

void CInstPolyADSRsrStage::ForwardInitData(uint32_t passId, StreamInitContext* pContext)
{
    if (CInstInput* pInput = GetInputAt(0))
        pInput->R2L_InitData(passId, pContext);
}

// ---- Class table. Type ids are stored in schematic files: the factory's
// id table says which id makes which class; never renumber or reuse one.

static const CInstClassRow s_envelopeClasses[] =
{
    { "CInstPolyADSR2", &CreateInst<CInstPolyADSR2> },                  // 28
    { "CInstPolyADSRsr", &CreateInst<CInstPolyADSRsr> },                // 217
    { "CInstPolyADSR2Trig", &CreateInst<CInstPolyADSR2Trig> },          // 461
    { "CInstPolyADSRsrStage", &CreateInst<CInstPolyADSRsrStage> },      // 481
};

void RegisterEnvelopeKinds(CInstFactory& factory)
{
    factory.AddClasses(s_envelopeClasses);
}
