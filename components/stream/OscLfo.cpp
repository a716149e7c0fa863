// Program texts and classes of Sine LFO and Ramp LFO, and the shared
// four-lane sine lookup.
#include "components/stream/OscLfo.h"

#include "asm/Code.h"
#include "audio/OscTables.h"
#include "audio/Synth.h"

// Assembles the program texts of two phase-accumulating oscillators from string pieces. The sine's
// text steps and wraps var, scales the phase to table positions and leaves them in xmm0 for
// SineLookupText, whose SSE2 form ends in a four-lane gather. The gate jumps to end, so a text
// that uses it must place that label.
const char kQuarterRateGate[] = "mov eax,ecx;and eax,3;cmp eax,0;jnz end;\r\n";

std::shared_ptr<CCode> CInstPolySSine::s_pSharedCode;

CString SineLookupDeclarations(bool sse2)
{
    return sse2 ? "int sineMask=65535;\r\n" : "";
}

CString GatherLanesText(const std::function<CString(int lane)>& laneAddress, const char* finish)
{
    // Lanes stored one by one and read back as one vector would wait for
    // the stores to reach the cache: the values are gathered in registers.
    CString text;
    const char* const regs[4] = { "xmm4", "xmm6", "xmm7", "xmm6" };
    for (int lane = 0; lane < 4; lane++)
    {
        text += laneAddress(lane);
        text.AppendFormat("movss %s,[eax];", regs[lane]);
        // An odd lane joins the one before it: xmm4 becomes v0,v0,v1,v1, which frees xmm6 for lane
        // 3, and xmm7 becomes v2,v2,v3,v3.
        if (lane % 2)
            text.AppendFormat("shufps %s,xmm6,0;\r\n", regs[lane - 1]);
    }
    // 136 selects elements 0 and 2 of each register, giving v0,v1,v2,v3.
    text += "shufps xmm4,xmm7,136;";
    text += finish;
    text += "movaps out0,xmm4;\r\n";
    return text;
}

CString GatherLanesText(const char* index, const char* table)
{
    return GatherLanesText(
        [index, table](int lane)
        {
            CString address;
            address.Format("mov eax,%s[%d];", index, lane);
            if (table)
                address.AppendFormat("add eax,%s;", table);
            return address;
        },
        "");
}

CString SineLookupText(bool sse2)
{
    // The mask wraps the rounded position and the shift makes it a byte offset: 65539 becomes 3,
    // then 12.
    if (sse2)
        return "cvtps2dq xmm0,xmm0;pand xmm0,sineMask;pslld xmm0,2;movaps sineIndex,xmm0;\r\n"
               + GatherLanesText("sineIndex", "sine");
    CString text = "movaps out0,xmm0;\r\n";
    for (int lane = 0; lane < 4; lane++)
        text.AppendFormat("fld out0[%d];fistp out0[%d];mov eax,out0[%d];and eax,65535;shl eax,2;add eax,sine;"
                          "fld [eax];fstp out0[%d];\r\n",
                          lane, lane, lane, lane);
    return text;
}

CString SineLfoText(bool sse2)
{
    CString text = "float var=0.0;\r\nfloat one=1.0;\r\nfloat four=4.0;\r\nfloat mult=65536;\r\n";
    text += SineLookupDeclarations(sse2);
    text += kQuarterRateGate;
    // One run stands for four samples, hence the factor four. With var 0.9 and in0 0.05 the sum
    // 1.1 reaches one, so 0.1 is stored; in1 is added after the store and never accumulates.
    text += "movaps xmm0,in0;mulps xmm0,four;addps xmm0,var;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
            "subps xmm0,xmm1;movaps var,xmm0;addps xmm0,in1;mulps xmm0,mult;\r\n";
    text += SineLookupText(sse2);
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
    // The text refers to the table by the name sine, so it is registered before GetCode.
    if (GetSynth())
        RegisterSineTable();
    m_usesComponentForms = true;    // the SSE2 lookup's gather
    m_codeText = SineLfoText(HasSSE2());
    GetCode(&s_pSharedCode);
}

CInstPolySSine::~CInstPolySSine() = default;

void CInstPolySSine::FreeSharedCode()
{
    CGlobalAudioLock lock;
    // Drops only the class's reference; code still held through another shared_ptr stays alive.
    s_pSharedCode.reset();
}

CInstPolySRamp::CInstPolySRamp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = RampLfoText();
    RebuildCode();
}

CInstPolySRamp::~CInstPolySRamp() = default;
