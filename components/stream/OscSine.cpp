// Program texts and classes of the Sine oscillator and the Ramp.
#include "components/stream/OscSine.h"

#include "asm/Code.h"
#include "audio/OscTables.h"
#include "audio/Synth.h"
#include "components/stream/OscLfo.h"
#include "core/PitchTables.h"
#include "platform/mem/LowMemory.h"

// Builds the assembly text of two phase accumulators: the Sine looks its phase up in a table, the
// Ramp puts the phase out as it is. Both clear the phase in lanes where the sync mask's bits have
// just come on, then advance it by half the frequency input and wrap it at one. The Sine passes a
// class-wide slot for its compiled code, which FreeSharedCode empties; the Ramp builds without
// one.
std::shared_ptr<CCode> CInstDynSine::s_pSharedCode;

CString SineOscText(bool sse2, uint32_t sineAddress)
{
    CString text = "float var=0.0;\r\nfloat one=1.0;\r\nfloat mult=65536;\r\nfloat half=0.5;\r\n";
    if (sse2)
    {
        text += "int mask=65535;\r\n";
        text.AppendFormat("int offset=%d;\r\n", static_cast<int32_t>(sineAddress));
    }
    text += "float prev=0.0;\r\n"
            "movaps xmm2,in2;movaps xmm1,prev;movaps prev,xmm2;andnps xmm1,xmm2;movaps xmm3,var;andnps xmm1,xmm3;\r\n";
    // in1 shifts only the table index, not the phase kept in xmm1, so it does not accumulate. In
    // the SSE2 text a sum of 1.25 gives 81920, which the mask wraps to entry 16384.
    text += "movaps xmm0,xmm1;addps xmm0,in1;mulps xmm0,mult;\r\n";
    if (sse2)
    {
        // The table's address is in the text: one add for all four lanes.
        text += "cvtps2dq xmm0,xmm0;pand xmm0,mask;pslld xmm0,2;paddd xmm0,offset;movaps tmp,xmm0;\r\n";
        text += GatherLanesText("tmp", nullptr);
    }
    else
    {
        text += SineLookupText(false);
    }
    // The lookup has to leave xmm1 alone, because the phase is taken from it here. One conditional
    // subtraction does the wrap: 0.9 + 0.25 = 1.15 becomes 0.15.
    text += "movaps xmm0,in0;mulps xmm0,half;addps xmm0,xmm1;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
            "subps xmm0,xmm1;movaps var,xmm0;\r\n";
    return text;
}

CString RampOscText()
{
    // out0 is stored before the advance, so it is 0 on the sample where a sync edge arrives.
    return "float var=0.0;\r\nfloat one=1.0;\r\nfloat half=0.5;\r\nfloat prev=0.0;\r\n"
           "movaps xmm2,in1;movaps xmm1,prev;movaps prev,xmm2;andnps xmm1,xmm2;movaps xmm3,var;andnps xmm1,xmm3;\r\n"
           "movaps xmm0,xmm1;movaps out0,xmm0;\r\n"
           "movaps xmm0,in0;mulps xmm0,half;addps xmm0,xmm1;movaps xmm1,xmm0;cmpps xmm1,one,5;andps xmm1,one;"
           "subps xmm0,xmm1;movaps var,xmm0;\r\n";
}

// ---- Sine

CInstDynSine::CInstDynSine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_usesComponentForms = true;    // the SSE2 text's gather
    BuildCode();
}

CInstDynSine::~CInstDynSine() = default;

void CInstDynSine::BuildCode()
{
    if (GetSynth())
        RegisterSineTable();
    m_codeText = SineOscText(HasSSE2(), GetSynth() ? LowAddress32(GetSineTable()) : 0);
    GetCode(&s_pSharedCode);
}

void CInstDynSine::FreeSharedCode()
{
    CGlobalAudioLock lock;
    s_pSharedCode.reset();
}

// ---- Ramp

CInstDynRamp::CInstDynRamp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    BuildCode();
}

CInstDynRamp::~CInstDynRamp() = default;

void CInstDynRamp::BuildCode()
{
    m_codeText = RampOscText();
    RebuildCode();
}
