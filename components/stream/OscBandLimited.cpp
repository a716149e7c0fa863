// Program texts and classes of the band-limited table oscillators, and
// their shared code objects.
#include "components/stream/OscBandLimited.h"

#include "asm/Code.h"
#include "audio/OscTables.h"
#include "audio/ProcessorFeatures.h"
#include "audio/Synth.h"
#include "platform/mem/LowMemory.h"

namespace
{

// Lane-indexed instructions: fmt holds one "%d" per lane reference.
void AppendPerLane(CString& text, const char* fmt)
{
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat(fmt, lane, lane, lane, lane, lane, lane);
}

const char kSyncText[] =
    "movaps xmm2,in2;movaps xmm1,prev;movaps prev,xmm2;andnps xmm1,xmm2;movaps xmm3,var;andnps xmm1,xmm3;\r\n";

// The phase (xmm1) advanced by half of Freq and wrapped below 1. The SSE2
// text adds the half it keeps in step (the same product, made when Freq
// changed).
const char kPhaseUpdateText[] =
    "movaps xmm0,in0;mulps xmm0,h;addps xmm0,xmm1;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
    "subps xmm0,xmm1;movaps var,xmm0;\r\n";
const char kStepPhaseUpdateText[] =
    "movaps xmm0,step;addps xmm0,xmm1;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
    "subps xmm0,xmm1;movaps var,xmm0;\r\n";
// The same update leaving xmm1 (the phase before it) as it was; with the
// VEX compare, which writes the wrap mask without copying the sum first.
const char kStepPhaseUpdateFromXmm1[] =
    "movaps xmm0,step;addps xmm0,xmm1;movaps xmm3,xmm0;cmpps xmm3,one,5;andps xmm3,one;"
    "subps xmm0,xmm3;movaps var,xmm0;\r\n";
const char kVexStepPhaseUpdateFromXmm1[] =
    "movaps xmm0,step;addps xmm0,xmm1;vcmpps xmm3,xmm0,one,5;andps xmm3,one;subps xmm0,xmm3;movaps var,xmm0;\r\n";

// The texts that keep the table row in floats, for loads that scale eax by 4
// (the SSE4.1 text and its VEX form).
bool RowInFloats(EBandLimitedForms forms)
{
    return forms == EBandLimitedForms::Sse41 || forms == EBandLimitedForms::Avx;
}

// "movaps xmm0,in0;" ... "movaps waveIndex," without the final register:
// the reciprocal of Freq (with the variant's doubling), clamped and biased.
void AppendTableChoice(CString& text, EBandLimitedWave wave)
{
    text += "movaps xmm0,in0;";
    if (wave == EBandLimitedWave::SawHalfBand)
        text += "mulps xmm0,two;";
    text += "rcpps xmm0,xmm0;";
    if (wave == EBandLimitedWave::SawDoubleBand)
        text += "mulps xmm0,two;";
    text += "minps xmm0,max;addps xmm0,half;";
}

// The table row a lane of Freq +0 reads (the declared state of the SSE4.1
// text): rcpps gives +inf, the clamp 255, the bias 254.5, rounded to even
// 254; doubling 0 or +inf changes nothing, so it holds for every wave.
constexpr int kRowOfFreqZero = 254;

void AppendDeclarations(CString& text, EBandLimitedForms forms, uint32_t tableAddress)
{
    text += "float var=0.0;\r\nfloat one=1.0;\r\n";
    if (!RowInFloats(forms))
        text += "float waveIndex=0.0;\r\n";
    text += "float mult=2048;\r\nfloat half=-0.5;\r\nfloat h=0.5;\r\nfloat max=255;\r\nfloat two=2.0;\r\n";
    switch (forms)
    {
    case EBandLimitedForms::X87:
        text += "float iLower=0.0;\r\nfloat iUpper=0.0;\r\nfloat fRest=0.0;\r\nfloat fUpper=0.0;\r\nfloat fLower=0.0;\r\n";
        break;
    case EBandLimitedForms::Sse2:
        // mask: bits 2 to 12, the index within a row already times 4;
        // rowBytes: a row's stride in bytes (exact as a float).
        text += "int tff=255;\r\nint mask=8188;\r\n";
        text.AppendFormat("float rowBytes=%d;\r\nint offset=%d;\r\n", kOscGuardedRowFloats * 4,
                          static_cast<int32_t>(tableAddress));
        // What the table choice and the step were made from (see AppendSse2Body).
        text += "float computed=0.0;\r\nfloat seen=0.0;\r\nfloat step=0.0;\r\n";
        break;
    case EBandLimitedForms::Sse41:
    case EBandLimitedForms::Avx:
        // Addresses in floats (the loads scale by 4): the row's start is
        // row * stride + offsetFloats. The declared row, step and Freq seen
        // are those of Freq +0 (see AppendSse41Body).
        text.AppendFormat("int tff=255;\r\nint rowMask=2047;\r\nfloat stride=%d;\r\n", kOscGuardedRowFloats);
        text.AppendFormat("int offsetFloats=%d;\r\nint rowFloats=%d;\r\n", static_cast<int32_t>(tableAddress / 4),
                          static_cast<int32_t>(tableAddress / 4 + kRowOfFreqZero * kOscGuardedRowFloats));
        text += "float seen=0.0;\r\nfloat step=0.0;\r\n";
        break;
    }
    text += "float prev=0.0;\r\n";
}

// What the SSE texts make when Freq changed: the Freq seen, the step, the
// table row (0 to 255) in xmm2, stored by storeRow; then the label chosen.
void AppendStepAndRow(CString& text, EBandLimitedWave wave, const char* storeRow)
{
    text += "movaps xmm0,in0;movaps seen,xmm0;mulps xmm0,h;movaps step,xmm0;\r\n";
    AppendTableChoice(text, wave);
    text += "cvtps2dq xmm2,xmm0;pand xmm2,tff;";
    text += storeRow;
    text += "chosen:\r\n";
}

// Reads the guarded form of the table (audio/OscTables.h: each row followed
// by its first sample again), so that one 8-byte load per lane fetches both
// ends: the four pairs are gathered with scalar loads and shuffles into the
// lower ends (xmm4) and the upper ends (xmm5), where lanes stored one by one
// and read back as one vector would wait for the stores. waveIndex holds the
// row's byte offset (the row times rowBytes, made in floats, where every
// such product is exact) plus the table's address, so a lane's address is
// ((i << 2) & mask) + waveIndex, i the lower index; (i & 2047) is the row's
// sample, and the float after it sample (i + 1) & 2047.
// The table row (waveIndex) and the phase step depend on Freq alone, which
// mostly holds still for a voice's life: they are made again only when a
// lane's Freq bits differ from those they were made from (seen), or when
// the lanes hold none yet (computed clear: the declared state, or data that
// was zeroed), so every lane ends each sample as if they were made afresh.
void AppendSse2Body(CString& text, EBandLimitedWave wave)
{
    text += "movaps xmm0,in0;pcmpeqd xmm0,seen;andps xmm0,computed;movmskps eax,xmm0;cmp eax,15;jz chosen;\r\n"
            "movaps xmm0,one;cmpps xmm0,one,0;movaps computed,xmm0;\r\n";
    AppendStepAndRow(text, wave,
                     "cvtdq2ps xmm2,xmm2;mulps xmm2,rowBytes;cvtps2dq xmm2,xmm2;paddd xmm2,offset;"
                     "movaps waveIndex,xmm2;\r\n");
    // xmm3: the lower index; xmm2: its distance below the position.
    text += "movaps xmm0,xmm1;addps xmm0,in1;mulps xmm0,mult;cvtps2dq xmm3,xmm0;cvtdq2ps xmm2,xmm3;"
            "subps xmm2,xmm0;\r\n"
            "pslld xmm3,2;pand xmm3,mask;paddd xmm3,waveIndex;movaps tmp,xmm3;\r\n"
            "mov eax,tmp[0];movsd xmm4,[eax];mov eax,tmp[1];movsd xmm6,[eax];shufps xmm4,xmm6,68;\r\n"
            "mov eax,tmp[2];movsd xmm7,[eax];mov eax,tmp[3];movsd xmm6,[eax];shufps xmm7,xmm6,68;\r\n"
            "movaps xmm5,xmm4;shufps xmm4,xmm7,-120;shufps xmm5,xmm7,-35;\r\n";
    text += "movaps xmm0,xmm4;subps xmm0,xmm5;mulps xmm0,xmm2;addps xmm0,xmm4;movaps out0,xmm0;\r\n";
}

// The SSE2 text's work with SSE4.1 forms, in fewer instructions and the
// same bits: the sync and-nots the phase in memory; the test of Freq is one
// exclusive or against the Freq seen and one bit test, and needs no flag for
// "made": the declared state (Freq seen +0, step +0, the row of Freq +0) is
// what Freq +0 makes, and any other Freq differs from it. The phase is
// advanced before the position is made, so the position takes the phase
// register itself. The lanes' addresses stay in floats (index within the
// row plus rowFloats), read by 8-byte loads that scale eax by 4, the
// second pair of each register into its high half (movhps): xmm4 and xmm7
// hold lower end, upper end, lower end, upper end. One shuffle gathers the
// lower ends and hsubps makes lower - upper for the four lanes in lane order,
// the same subtraction as the SSE2 text's; the product and the sum follow
// in its order. With vex (processors with AVX), the wrap mask and the
// lower ends are written by three-operand forms, not copied first.
void AppendSse41Body(CString& text, EBandLimitedWave wave, bool vex)
{
    text += "movaps xmm2,in2;movaps xmm1,prev;movaps prev,xmm2;andnps xmm1,xmm2;andnps xmm1,var;\r\n"
            "movaps xmm0,in0;pxor xmm0,seen;ptest xmm0,xmm0;jz chosen;\r\n";
    AppendStepAndRow(text, wave,
                     "cvtdq2ps xmm2,xmm2;mulps xmm2,stride;cvtps2dq xmm2,xmm2;paddd xmm2,offsetFloats;"
                     "movaps rowFloats,xmm2;\r\n");
    text += vex ? kVexStepPhaseUpdateFromXmm1 : kStepPhaseUpdateFromXmm1;
    // xmm3: the lower index; xmm2: its distance below the position.
    text += "addps xmm1,in1;mulps xmm1,mult;cvtps2dq xmm3,xmm1;cvtdq2ps xmm2,xmm3;subps xmm2,xmm1;\r\n"
            "pand xmm3,rowMask;paddd xmm3,rowFloats;\r\n"
            "movd eax,xmm3;movsd xmm4,[eax*4];pextrd eax,xmm3,1;movhps xmm4,[eax*4];\r\n"
            "pextrd eax,xmm3,2;movsd xmm7,[eax*4];pextrd eax,xmm3,3;movhps xmm7,[eax*4];\r\n";
    // With VEX the upper ends are shuffled out beside the lower ends and
    // subtracted from them: the same IEEE subtraction in lane order as
    // hsubps, but one shuffle and one subtraction take fewer cycles on the
    // processors with AVX than hsubps's several operations.
    text += vex ? "vshufps xmm5,xmm4,xmm7,-120;vshufps xmm4,xmm4,xmm7,-35;vsubps xmm4,xmm5,xmm4;\r\n"
                : "movaps xmm5,xmm4;shufps xmm5,xmm7,-120;hsubps xmm4,xmm7;\r\n";
    text += "mulps xmm4,xmm2;addps xmm4,xmm5;movaps out0,xmm4;\r\n";
}

void AppendX87Body(CString& text, EBandLimitedWave wave)
{
    const char* const table = wave == EBandLimitedWave::Triangle ? "triangle" : "sawtooth";
    AppendTableChoice(text, wave);
    text += "movaps waveIndex,xmm0;\r\n";
    AppendPerLane(text, "fld waveIndex[%d];fistp waveIndex[%d];");
    AppendPerLane(text, "mov eax,waveIndex[%d];and eax,255;shl eax,13;mov waveIndex[%d],eax;\r\n");
    text += "movaps xmm0,xmm1;addps xmm0,in1;mulps xmm0,mult;movaps out0,xmm0;\r\n";
    AppendPerLane(text, "fld out0[%d];fistp iLower[%d];mov eax,iLower[%d];add eax,1;mov iUpper[%d],eax;\r\n");
    AppendPerLane(text, "fld out0[%d];fist fRest[%d];fild fRest[%d];fxch;fsub;fstp fRest[%d];\r\n");
    for (int lane = 0; lane < 4; lane++)
    {
        for (const char* end : { "Lower", "Upper" })
            text.AppendFormat("mov eax,i%s[%d];and eax,2047;shl eax,2;add eax,%s;add eax,waveIndex[%d];"
                              "fld [eax];fstp f%s[%d];",
                              end, lane, table, lane, end, lane);
        text.AppendFormat("fld fLower[%d];fld fLower[%d];fld fUpper[%d];fsub;fld fRest[%d];fmul;fadd;"
                          "fstp out0[%d];\r\n",
                          lane, lane, lane, lane, lane);
    }
}

// Loads the table the wave reads (with an engine only) and answers the
// 32-bit address the text reads: the guarded form's for the SSE texts, the
// table's otherwise (the x87 text names the table). 0 without an engine.
uint32_t PrepareTable(CInst* pInst, EBandLimitedWave wave, EBandLimitedForms forms)
{
    if (!pInst->GetSynth())
        return 0;
    const bool guarded = forms != EBandLimitedForms::X87;
    if (wave == EBandLimitedWave::Triangle)
    {
        LoadTriTable();
        return LowAddress32(guarded ? LoadTriGuardedTable() : GetTriTable());
    }
    LoadSawTable();
    return LowAddress32(guarded ? LoadSawGuardedTable() : GetSawTable());
}

void DeleteShared(std::shared_ptr<CCode>& pShared)
{
    CGlobalAudioLock lock;
    pShared.reset();
}

CString FormatBandLimitedOscText(EBandLimitedWave wave, EBandLimitedForms forms, uint32_t tableAddress)
{
    if (RowInFloats(forms) && tableAddress % 4 != 0)
        forms = EBandLimitedForms::Sse2;
    CString text;
    AppendDeclarations(text, forms, tableAddress);
    if (!RowInFloats(forms))
        text += kSyncText;      // the SSE4.1 body has its own, shorter
    switch (forms)
    {
    case EBandLimitedForms::Sse41:
    case EBandLimitedForms::Avx:
        AppendSse41Body(text, wave, forms == EBandLimitedForms::Avx);
        break;
    case EBandLimitedForms::Sse2:
        AppendSse2Body(text, wave);
        text += kStepPhaseUpdateText;
        break;
    case EBandLimitedForms::X87:
        AppendX87Body(text, wave);
        text += kPhaseUpdateText;
        break;
    }
    return text;
}

}

EBandLimitedForms BandLimitedFormsOf(bool sse2)
{
    if (!sse2)
        return EBandLimitedForms::X87;
    return ProcessorFormsAs(EBandLimitedForms::Sse2, EBandLimitedForms::Sse41, EBandLimitedForms::Avx);
}

CString BandLimitedOscText(EBandLimitedWave wave, EBandLimitedForms forms, uint32_t tableAddress)
{
    return SharedBandLimitedOscText(wave, forms, tableAddress).Get();
}

CSharedCodeText SharedBandLimitedOscText(EBandLimitedWave wave, EBandLimitedForms forms, uint32_t tableAddress)
{
    // Every instance of a wave asks for the same text: the last one built
    // per wave is kept (main thread), so a load of many oscillators formats
    // it once.
    struct CLastText
    {
        bool built = false;
        EBandLimitedForms forms = EBandLimitedForms::Sse2;
        uint32_t tableAddress = 0;
        CSharedCodeText text;
    };
    static CLastText s_last[4];
    CLastText& last = s_last[static_cast<int>(wave) & 3];
    if (!last.built || last.forms != forms || last.tableAddress != tableAddress)
    {
        last.text = FormatBandLimitedOscText(wave, forms, tableAddress);
        last.forms = forms;
        last.tableAddress = tableAddress;
        last.built = true;
    }
    return last.text;
}


CString SawNIText()
{
    CString text = "float var=0.0;float one=1.0;float waveIndex=0.0;float mult=2048;float half=-0.5;float max=255;"
                   "float two=2.0;\r\n"
                   "movaps xmm0,in0;mulps xmm0,two;rcpps xmm0,xmm0;minps xmm0,max;addps xmm0,half;"
                   "movaps waveIndex,xmm0;fld waveIndex[0];fld waveIndex[1];fld waveIndex[2];fld waveIndex[3];"
                   "fistp waveIndex[3];fistp waveIndex[2];fistp waveIndex[1];fistp waveIndex[0];\r\n";
    AppendPerLane(text, "mov eax,waveIndex[%d];and eax,255;shl eax,13;mov waveIndex[%d],eax;\r\n");
    text += "movaps xmm0,in0;addps xmm0,var;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;subps xmm0,xmm1;"
            "movaps var,xmm0;\r\n"
            "addps xmm0,in1;mulps xmm0,mult;movaps out0,xmm0;fld out0[0];fld out0[1];fld out0[2];fld out0[3];"
            "fistp out0[3];fistp out0[2];fistp out0[1];fistp out0[0];\r\n";
    AppendPerLane(text, "mov eax,out0[%d];and eax,2047;shl eax,2;add eax,sawtooth;add eax,waveIndex[%d];"
                        "fld [eax];fstp out0[%d];\r\n");
    return text;
}

// ---- The four interpolating classes

#define BAND_LIMITED_CLASS(Class, Wave, Description)                                                       \
    std::shared_ptr<CCode> Class::s_pSharedCode;                                                           \
    Class::Class(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)                     \
        : CInstDynBase2(pSynth, pParent, pSymbol, x, y)                                                    \
    {                                                                                                      \
        m_usesComponentForms = true;                                                                       \
        BuildCode();                                                                                       \
    }                                                                                                      \
    Class::~Class() = default;                                                                             \
    void Class::BuildCode()                                                                                \
    {                                                                                                      \
        const EBandLimitedForms forms = BandLimitedFormsOf(HasSSE2());                                     \
        m_codeText = SharedBandLimitedOscText(Wave, forms, PrepareTable(this, Wave, forms));               \
        GetCode(&s_pSharedCode);                                                                           \
    }                                                                                                      \
    CString Class::GetDescription() { return Description; }                                                \
    void Class::FreeSharedCode() { DeleteShared(s_pSharedCode); }

BAND_LIMITED_CLASS(CInstPolySaw, EBandLimitedWave::Saw,
                   "Generates a bandlimited Sawtooth wave using a 256*2K sample wave table and linear interpolation")
BAND_LIMITED_CLASS(CInstPolySawDB, EBandLimitedWave::SawDoubleBand,
                   "Same as the Sawtooth but uses harmonics up to double the available bandwidth.\n"
                   "This is provided primarily for learning purposes.")
BAND_LIMITED_CLASS(CInstPolySaw2, EBandLimitedWave::SawHalfBand,
                   "Same as the Sawtooth but only using harmonics up to half of the available bandwidth")
BAND_LIMITED_CLASS(CInstPolyTri, EBandLimitedWave::Triangle,
                   "Generates a bandlimited Triangle wave using a 256*2K sample wave table and linear interpolation")

#undef BAND_LIMITED_CLASS

// ---- Sawtooth NI

CInstPolySawNI::CInstPolySawNI(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    if (GetSynth())
        LoadSawTable();
    m_codeText = SawNIText();
    RebuildCode();
}

CInstPolySawNI::~CInstPolySawNI() = default;
