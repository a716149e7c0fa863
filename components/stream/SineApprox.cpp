// Program texts and classes of Poly Sine, Poly Cosine and Poly Tangent.
#include "components/stream/SineApprox.h"

#include "audio/OscTables.h"
#include "audio/Synth.h"
#include "components/stream/OscLfo.h"

// Builds the program text for one of three functions and hands it to the constructors below, which
// store it and then rebuild their code. Each text scales in0 into a table position in xmm0, and
// the shared lookup text appended last reads from there. The sse2 flag must be the same for the
// declarations and the lookup, so one argument feeds both.
CString SineApproxText(ESineApprox function, bool sse2)
{
    CString text;
    switch (function)
    {
    case ESineApprox::Sine:
        text = "float max=0.997;\r\nfloat mult=65536;\r\nfloat four=0.25;\r\n";
        text += SineLookupDeclarations(sse2);
        text += kQuarterRateGate;
        // The cap applies only upwards: 1.0 becomes 0.997 and lands at about 16334.8, just below
        // 16384, while negative input passes unchanged.
        text += "movaps xmm0,in0;minps xmm0,max;mulps xmm0,mult;mulps xmm0,four;\r\n";
        break;
    case ESineApprox::Cosine:
        text = "float max=0.997;\r\nfloat four=0.25;\r\nfloat mult=65536;\r\nfloat add=16384;\r\n";
        text += SineLookupDeclarations(sse2);
        text += kQuarterRateGate;
        // The offset is added after scaling, so 0.5 gives 8192 + 16384 = 24576.
        text += "movaps xmm0,in0;minps xmm0,max;mulps xmm0,mult;mulps xmm0,four;addps xmm0,add;\r\n";
        break;
    case ESineApprox::Tangent:
        text = "float mult=65536;\r\nfloat add=16384;\r\n";
        text += SineLookupDeclarations(sse2);
        // Without the quarter factor, 0.5 gives 32768 + 16384 = 49152.
        text += "movaps xmm0,in0;mulps xmm0,mult;addps xmm0,add;\r\n";
        break;
    }
    text += SineLookupText(sse2);
    // The label accompanies the rate gate, which the Tangent text leaves out.
    if (function != ESineApprox::Tangent)
        text += "end:\r\n";
    return text;
}

namespace
{

// The three classes differ only in their text.
// The SSE2 lookup gathers with a component form (movss).
void BuildApprox(CInst* pInst, ESineApprox function, CString& codeText, bool& usesComponentForms)
{
    if (pInst->GetSynth())
        RegisterSineTable();
    usesComponentForms = true;
    codeText = SineApproxText(function, HasSSE2());
}

}

CInstDynMathSine::CInstDynMathSine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    // Text and flag must be set before RebuildCode runs.
    BuildApprox(this, ESineApprox::Sine, m_codeText.Edit(), m_usesComponentForms);
    RebuildCode();
}

CInstDynMathSine::~CInstDynMathSine() = default;

CInstDynMathCosine::CInstDynMathCosine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    BuildApprox(this, ESineApprox::Cosine, m_codeText.Edit(), m_usesComponentForms);
    RebuildCode();
}

CInstDynMathCosine::~CInstDynMathCosine() = default;

CInstDynMathTan::CInstDynMathTan(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    BuildApprox(this, ESineApprox::Tangent, m_codeText.Edit(), m_usesComponentForms);
    RebuildCode();
}

CInstDynMathTan::~CInstDynMathTan() = default;
