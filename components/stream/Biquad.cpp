// Program texts and classes of the biquad filters.
#include "components/stream/Biquad.h"

#include "audio/OscTables.h"
#include "audio/ProcessorFeatures.h"
#include "core/InstFactory.h"

namespace
{

// Every 4th sample (the counter's low two bits clear): one test of them.
const char kQuarterGate[] = "test ecx,3;\r\njnz end;\r\n";

// After the quarter gate: skips the coefficient work when it would give what
// the outputs already hold, i.e. when the coefficients were computed since
// the lanes' variables were last initialised ("computed" all bits set) from
// cutoff and res inputs bitwise equal to the present ones (the work is a
// pure function of them and the fixed sine table). Constant inputs thus
// cost a compare every 4th sample, not two table lookups per lane.
CString InputsUnchanged(const char* cutoff, const char* res)
{
    CString text;
    text.AppendFormat("movaps xmm0,%s;pcmpeqd xmm0,lastCutoff;movaps xmm1,%s;pcmpeqd xmm1,lastRes;"
                      "andps xmm0,xmm1;andps xmm0,computed;movmskps eax,xmm0;cmp eax,15;jz end;\r\n"
                      "movaps xmm0,%s;movaps lastCutoff,xmm0;movaps xmm0,%s;movaps lastRes,xmm0;"
                      "movaps xmm0,one;cmpps xmm0,one,0;movaps computed,xmm0;\r\n",
                      cutoff, res, cutoff, res);
    return text;
}

// The declarations of InputsUnchanged and TableLookups.
const char kInputsUnchangedDeclarations[] = "float computed=0.0;\r\nfloat lastCutoff=0.0;\r\nfloat lastRes=0.0;\r\n"
                                            "float tableIndex=0.0;\r\nint tableMask=65535;\r\n";

// The clamped cutoff, scaled to the table's quarter, into reg.
CString ScaledCutoff(const char* cutoff, const char* reg)
{
    CString text;
    text.AppendFormat("movaps %s,%s;\r\nminps %s,vmax;\r\nmaxps %s,vmin;\r\nmulps %s,mult;\r\nmulps %s,four;\r\n",
                      reg, cutoff, reg, reg, reg, reg);
    return text;
}

// The table lookup once xmm0 holds the scaled cutoff as integers: the
// table indices are made for all four lanes at once (the conversion rounds
// to nearest, as the x87 store of an integer did) and the four table values
// gathered in registers (four 4-byte stores read back as one vector would
// wait for the stores to reach the cache), then stored to target.
CString TableGather(const char* target)
{
    CString text = "pand xmm0,tableMask;\r\npslld xmm0,2;\r\nmovaps tableIndex,xmm0;\r\n"
                   "mov eax,tableIndex[0];add eax,sine;movss xmm4,[eax];"
                   "mov eax,tableIndex[1];add eax,sine;movss xmm6,[eax];shufps xmm4,xmm6,0;\r\n"
                   "mov eax,tableIndex[2];add eax,sine;movss xmm3,[eax];"
                   "mov eax,tableIndex[3];add eax,sine;movss xmm6,[eax];shufps xmm3,xmm6,0;\r\n"
                   "shufps xmm4,xmm3,136;\r\n";
    text.AppendFormat("movaps %s,xmm4;\r\n", target);
    return text;
}

// sin and cos of pi*c/2 for each lane into the variables sin and cos, c the
// clamped cutoff operand; cosine adds a quarter of the table. The SSE text
// scales the cutoff for each lookup; with vex it is scaled once and kept in
// xmm5 (the gather leaves it), the quarter added by a VEX sum.
CString TableLookups(bool vex, const char* cutoff)
{
    if (!vex)
    {
        return ScaledCutoff(cutoff, "xmm0") + "cvtps2dq xmm0,xmm0;\r\n" + TableGather("sin")
               + ScaledCutoff(cutoff, "xmm0") + "addps xmm0,add;\r\ncvtps2dq xmm0,xmm0;\r\n" + TableGather("cos");
    }
    return ScaledCutoff(cutoff, "xmm5") + "cvtps2dq xmm0,xmm5;\r\n" + TableGather("sin")
           + "vaddps xmm0,xmm5,add;\r\ncvtps2dq xmm0,xmm0;\r\n" + TableGather("cos");
}

// K = sin/cos, Kq = K/q, n = 1/(K^2 + 1 + Kq), then the five coefficients
// stored to a0 (and a2), a1, b1, b2. q is clamped to qmin first. With vex,
// the sums and products that the SSE text made on a copy take VEX forms,
// and the reciprocal of cos is taken from the register it was stored from,
// not read back; operands and their order stay.
CString Coefficients(bool vex, const char* res, const char* a0, const char* a2, const char* a1, const char* b1,
                     const char* b2)
{
    CString text = "movaps xmm0,cos;\r\nrcpps xmm0,xmm0;\r\nmovaps cos,xmm0;\r\nmovaps xmm7,sin;\r\n";
    text += vex ? "mulps xmm7,xmm0;\r\nvmulps xmm0,xmm7,xmm7;\r\n"
                : "movaps xmm1,cos;\r\nmulps xmm7,xmm1;\r\nmovaps xmm0,xmm7;\r\nmulps xmm0,xmm0;\r\n";
    text.AppendFormat("movaps xmm1,%s;\r\nmaxps xmm1,qmin;\r\nrcpps xmm1,xmm1;\r\nmulps xmm1,xmm7;\r\n", res);
    text += vex ? "vaddps xmm2,xmm0,one;\r\nvaddps xmm3,xmm2,xmm1;\r\nrcpps xmm3,xmm3;\r\nvmulps xmm4,xmm3,xmm0;\r\n"
                : "movaps xmm2,xmm0;\r\naddps xmm2,one;\r\nmovaps xmm3,xmm2;\r\naddps xmm3,xmm1;\r\n"
                  "rcpps xmm3,xmm3;\r\nmovaps xmm4,xmm3;\r\nmulps xmm4,xmm0;\r\n";
    text.AppendFormat("movaps %s,xmm4;\r\nmovaps %s,xmm4;\r\nmulps xmm4,two;\r\nmovaps %s,xmm4;\r\n", a0, a2, a1);
    text += vex ? "vaddps xmm5,xmm0,mone;\r\n" : "movaps xmm5,xmm0;\r\naddps xmm5,mone;\r\n";
    text.AppendFormat("mulps xmm5,two;\r\nmulps xmm5,xmm3;\r\nmovaps %s,xmm5;\r\n", b1);
    text += vex ? "vmulps xmm6,xmm1,mone;\r\n" : "movaps xmm6,xmm1;\r\nmulps xmm6,mone;\r\n";
    text.AppendFormat("addps xmm6,xmm2;\r\nmulps xmm6,xmm3;\r\nmovaps %s,xmm6;\r\nend:\r\n", b2);
    return text;
}

// One direct-form-II section: w = x - b1*d1 - b2*d2, y = w*a0 + d2*a2 +
// d1*a1; the second cell passes through +1e-18 - 1e-18, which flushes
// denormals to zero. Operands name the coefficient and cell variables.
// The feedback terms are d*b*(-1): the same bits as d*(b*(-1)) (negation is
// exact and rounding symmetric; a NaN operand passes either way as the
// first NaN of d, b), one load fewer per term than negating b first.
// With vex, each cell is read once into a register (d2 in xmm0, d1 in
// xmm3) and the products take it as their first operand through VEX forms,
// where the SSE text loaded the cell again for each product; products,
// sums and their operand order are the same.
CString Section(bool vex, const char* in, const char* a0, const char* a1, const char* a2, const char* b1,
                const char* b2, const char* d1, const char* d2, const char* minus)
{
    // The product of a cell and an operand into a register.
    auto product = [vex](const char* reg, const char* cell, const char* cellReg, const char* operand)
    {
        CString text;
        if (vex)
            text.Format("vmulps %s,%s,%s;\r\n", reg, cellReg, operand);
        else
            text.Format("movaps %s,%s;\r\nmulps %s,%s;\r\n", reg, cell, reg, operand);
        return text;
    };
    CString text;
    if (vex)
        text.AppendFormat("movaps xmm0,%s;\r\nmovaps xmm3,%s;\r\n", d2, d1);
    text += product("xmm2", d2, "xmm0", b2);
    text.AppendFormat("mulps xmm2,%s;\r\n", minus);
    text += product("xmm1", d1, "xmm3", b1);
    text.AppendFormat("mulps xmm1,%s;\r\naddps xmm1,xmm2;\r\naddps xmm1,%s;\r\n", minus, in);
    text += product("xmm4", d1, "xmm3", a1);
    text += product("xmm5", d2, "xmm0", a2);
    text += vex ? "vmulps xmm6,xmm1," : "movaps xmm6,xmm1;\r\nmulps xmm6,";
    text.AppendFormat("%s;\r\naddps xmm6,xmm5;\r\naddps xmm6,xmm4;\r\n", a0);
    if (!vex)
        text.AppendFormat("movaps xmm3,%s;\r\n", d1);
    text.AppendFormat("addps xmm3,aa;\r\naddps xmm3,ss;\r\nmovaps %s,xmm1;\r\nmovaps %s,xmm3;\r\n"
                      "movaps out0,xmm6;\r\n",
                      d1, d2);
    return text;
}

CString FilterText(EBiquadForms forms)
{
    CString text = "float aa=1e-18;\r\nfloat ss=-1e-18;\r\nfloat one=1.0;\r\nfloat mone=-1.0;\r\nfloat two=2.0;\r\n"
                   "float sin=0.0;\r\nfloat cos=0.0;\r\nfloat vmax=0.99;\r\nfloat vmin=0.005;\r\nfloat four=0.25;\r\n"
                   "float mult=65536;\r\nfloat add=16384;\r\nfloat a0=0.0;\r\nfloat a1=0.0;\r\nfloat a2=0.0;\r\n"
                   "float b1=0.0;\r\nfloat b2=0.0;\r\nfloat d1=0.0;\r\nfloat d2=0.0;\r\nfloat e1=0.0;\r\n"
                   "float e2=0.0;\r\nfloat qmin=0.001;\r\n";
    text += kInputsUnchangedDeclarations;
    text += kQuarterGate;
    text += InputsUnchanged("in1", "in2");
    const bool vex = forms == EBiquadForms::Avx;
    text += TableLookups(vex, "in1");
    text += Coefficients(vex, "in2", "a0", "a2", "a1", "b1", "b2");
    text += Section(vex, "in0", "a0", "a1", "a2", "b1", "b2", "d1", "d2", "mone");
    text += Section(vex, "out0", "a0", "a1", "a2", "b1", "b2", "e1", "e2", "mone");
    return text;
}

CString CoefficientsText(EBiquadForms forms)
{
    CString text = "float one=1.0;\r\nfloat mone=-1.0;\r\nfloat two=2.0;\r\nfloat sin=0.0;\r\nfloat cos=0.0;\r\n"
                   "float vmax=0.997;\r\nfloat vmin=0.01;\r\nfloat four=0.25;\r\nfloat mult=65536;\r\n"
                   "float add=16384;\r\nfloat qmin=0.001;\r\n";
    text += kInputsUnchangedDeclarations;
    text += kQuarterGate;
    text += InputsUnchanged("in0", "in1");
    const bool vex = forms == EBiquadForms::Avx;
    text += TableLookups(vex, "in0");
    text += Coefficients(vex, "in1", "out0", "out2", "out1", "out3", "out4");
    return text;
}

CString SectionText(EBiquadForms forms)
{
    CString text = "float aa=1e-18;\r\nfloat ss=-1e-18;\r\nfloat a0=0.0;\r\nfloat a1=0.0;\r\nfloat a2=0.0;\r\n"
                   "float b1=0.0;\r\nfloat b2=0.0;\r\nfloat d1=0.0;\r\nfloat d2=0.0;\r\nfloat minus1=-1.0;\r\n";
    text += Section(forms == EBiquadForms::Avx, "in0", "in1", "in2", "in3", "in4", "in5", "d1", "d2", "minus1");
    return text;
}

}

CString BiquadProgramText(EBiquadProgram program, EBiquadForms forms)
{
    switch (program)
    {
    case EBiquadProgram::Filter:
        return FilterText(forms);
    case EBiquadProgram::Coefficients:
        return CoefficientsText(forms);
    case EBiquadProgram::Section:
        break;
    }
    return SectionText(forms);
}

EBiquadForms BiquadFormsOfProcessor()
{
    return ProcessorFormsAs(EBiquadForms::Sse, EBiquadForms::Sse, EBiquadForms::Avx);
}

// ---- CInstFilterLP

std::shared_ptr<CCode> CInstFilterLP::s_code;

CInstFilterLP::CInstFilterLP(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    if (GetSynth())
        RegisterSineTable();
    m_usesComponentForms = true;    // the unchanged-inputs test, the VEX forms
    static const CSharedCodeText s_text = BiquadProgramText(EBiquadProgram::Filter, BiquadFormsOfProcessor());
    m_codeText = s_text;
    GetCode(&s_code);
}

CInstFilterLP::~CInstFilterLP() = default;

// ---- CInstDynFilterCoefs

std::shared_ptr<CCode> CInstDynFilterCoefs::s_code;

CInstDynFilterCoefs::CInstDynFilterCoefs(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    if (GetSynth())
        RegisterSineTable();
    m_usesComponentForms = true;    // the unchanged-inputs test, the VEX forms
    static const CSharedCodeText s_text = BiquadProgramText(EBiquadProgram::Coefficients, BiquadFormsOfProcessor());
    m_codeText = s_text;
    GetCode(&s_code);
}

CInstDynFilterCoefs::~CInstDynFilterCoefs() = default;

// ---- CInstDynFilter2P2Z

std::shared_ptr<CCode> CInstDynFilter2P2Z::s_code;

CInstDynFilter2P2Z::CInstDynFilter2P2Z(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_usesComponentForms = BiquadFormsOfProcessor() == EBiquadForms::Avx;   // the VEX forms
    static const CSharedCodeText s_text = BiquadProgramText(EBiquadProgram::Section, BiquadFormsOfProcessor());
    m_codeText = s_text;
    GetCode(&s_code);
}

CInstDynFilter2P2Z::~CInstDynFilter2P2Z() = default;

// ---- The family's class table: type ids are stored in schematic files.

static const CInstClassRow s_biquadClasses[] =
{
    { "CInstDynFilter2P2Z", &CreateInst<CInstDynFilter2P2Z> },  // 40
    { "CInstDynFilterCoefs", &CreateInst<CInstDynFilterCoefs> },  // 41
    { "CInstFilterLP", &CreateInst<CInstFilterLP> },            // 47, 79
};

void RegisterBiquadKinds(CInstFactory& factory)
{
    factory.AddClasses(s_biquadClasses);
}
