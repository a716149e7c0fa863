// Program texts and classes of Sine LFO and Ramp LFO, and the shared
// four-lane sine lookup.
#include "components/stream/OscLfo.h"

#include "asm/Code.h"
#include "audio/OscTables.h"
#include "audio/Synth.h"

const char kQuarterRateGate[] = "mov eax,ecx;and eax,3;cmp eax,0;jnz end;\r\n";

std::shared_ptr<CCode> CInstPolySSine::s_pSharedCode;

CString SineLookupText()
{
    CString text;
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld out0[%d];fistp out0[%d];mov eax,out0[%d];and eax,65535;shl eax,2;add eax,sine;"
                          "fld [eax];fstp out0[%d];\r\n",
                          lane, lane, lane, lane);
    return text;
}

CString SineLfoText()
{
    CString text = "float var=0.0;\r\nfloat one=1.0;\r\nfloat four=4.0;\r\nfloat mult=65536;\r\n";
    text += kQuarterRateGate;
    text += "movaps xmm0,in0;mulps xmm0,four;addps xmm0,var;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
            "subps xmm0,xmm1;movaps var,xmm0;addps xmm0,in1;mulps xmm0,mult;movaps out0,xmm0;\r\n";
    text += SineLookupText();
    text += "end:\r\n";
    return text;
}

CString RampLfoText()
{
    CString text = "float var=0.0;\r\nfloat one=1.0;\r\n";
    text += kQuarterRateGate;
    text += "movaps xmm0,in0;addps xmm0,var;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;subps xmm0,xmm1;"
            "movaps var,xmm0;movaps out0,xmm0;\r\nend:\r\n";
    return text;
}

CInstPolySSine::CInstPolySSine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    if (GetSynth())
        RegisterSineTable();
    m_codeText = SineLfoText();
    GetCode(&s_pSharedCode);
}

CInstPolySSine::~CInstPolySSine() = default;

void CInstPolySSine::FreeSharedCode()
{
    CGlobalAudioLock lock;
    s_pSharedCode.reset();
}

CInstPolySRamp::CInstPolySRamp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = RampLfoText();
    RebuildCode();
}

CInstPolySRamp::~CInstPolySRamp() = default;
