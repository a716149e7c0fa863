// The sample writers' code texts. Buffer following is the readers' base:
// unlike the texts' first users, the mono and stereo writers register with
// their record too, so a producer that goes away without a trigger (its
// destruction) still takes their pointer away before the block is freed.
#include "components/wave/InstWaveWrite.h"

#include "catalogue/ConnType.h"
#include "core/InstFactory.h"
#include "platform/mem/LowMemory.h"

namespace
{
int Operand(const void* p)
{
    return static_cast<int32_t>(LowAddress32(p));
}

// Lane 0 rounded, raised to 0, and compared with the limit: skips to end
// when it is above.
CString IndexWithinLimit(const uint32_t* pData, const int32_t* pLimit)
{
    CString text;
    text.AppendFormat("push eax;\r\npush ebx;\r\nmov eax,%d;\r\nmov eax,[eax];\r\ncmp eax,0;\r\njz end;", Operand(pData));
    text += "movaps xmm0,in1;\r\nmaxps xmm0,zero;\r\nmovaps protected,xmm0;\r\nfld protected[0];\r\nfistp waveindex[0];\r\n";
    text.AppendFormat("mov eax,waveindex[0];\r\nmov ebx,eax;\r\nmov eax,%d;\r\nmov eax,[eax];\r\ncmp ebx,eax;\r\njg end;",
                      Operand(pLimit));
    return text;
}
}

// ---- CInstMonoWaveWrite1 ----

CInstMonoWaveWrite1::CInstMonoWaveWrite1(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveReaderBase(pSynth, pParent, pSymbol, x, y, CReaderKind{ EBound::Float, false, ConnMono, 1, 2 })
{
    BuildCode();
}

CString CInstMonoWaveWrite1::BuildText() const
{
    CString text = "float waveindex=0;\r\nfloat protected=0;\r\nfloat zero=0;\r\nmovaps xmm0,in2;\r\nmovaps out0,xmm0;\r\n";
    text += IndexWithinLimit(&m_data, &m_limit);
    text.AppendFormat("mov eax,waveindex[0];\r\nshl eax,2;\r\nmov ebx,eax;\r\nmov eax,%d;\r\nmov eax,[eax];\r\n"
                      "add eax,ebx;\r\nfld in2[0];\r\nfstp [eax];\r\n", Operand(&m_data));
    return text + "end:pop ebx;\r\npop eax;\r\n";
}

// ---- CInstMonoWaveWrite ----

CInstMonoWaveWrite::CInstMonoWaveWrite(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveReaderBase(pSynth, pParent, pSymbol, x, y, CReaderKind{ EBound::Float, false, ConnMono, 1, 3 })
{
    BuildCode();
}

CString CInstMonoWaveWrite::BuildText() const
{
    CString text = "float waveindex=0;\r\nfloat protected=0;\r\nfloat zero=0;\r\nmovaps xmm0,in2;\r\nmovaps out0,xmm0;\r\n"
                   "movaps xmm1,in3;\r\nmovaps out1,xmm1;\r\n";
    text += IndexWithinLimit(&m_data, &m_limit);
    text.AppendFormat("mov eax,waveindex[0];\r\nshl eax,3;\r\nmov ebx,eax;\r\nmov eax,%d;\r\nmov eax,[eax];\r\n"
                      "add eax,ebx;\r\nfld in2[0];\r\nfstp [eax];\r\nadd eax,4;\r\nfld in3[0];\r\nfstp [eax];\r\n",
                      Operand(&m_data));
    return text + "end:pop ebx;\r\npop eax;\r\n";
}

// ---- CInstMonoWaveWriteByte ----

CInstMonoWaveWriteByte::CInstMonoWaveWriteByte(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstWaveReaderBase(pSynth, pParent, pSymbol, x, y, CReaderKind{ EBound::Int, false })
{
    BuildCode();
}

CString CInstMonoWaveWriteByte::BuildText() const
{
    // The word at the byte is read and written back with its upper three
    // bytes kept; at the block's end they are its spare bytes.
    CString text = "float waveindex=0;\r\nfloat protected=0;\r\nfloat zero=0;\r\nfloat ttt=0;\r\n"
                   "movaps xmm0,in2;\r\nmovaps out0,xmm0;\r\npush eax;\r\npush ebx;\r\npush ecx;\r\n";
    text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\ncmp eax,0;\r\njz eee;", Operand(&m_data));
    text.AppendFormat("mov eax,%d;\r\n", Operand(m_bound));
    text += "movaps xmm0,[eax];movaps xmm1,in1;movaps xmm2,xmm0;movaps xmm3,xmm1;pcmpgtd xmm0,xmm1;"
            "movaps xmm4,xmm0;andnps xmm0,xmm2;andps xmm4,xmm3;addps xmm0,xmm4;"
            "movaps xmm1,zero;movaps xmm2,xmm0;movaps xmm3,xmm1;pcmpgtd xmm0,xmm1;"
            "movaps xmm4,xmm0;andps xmm0,xmm2;andnps xmm4,xmm3;addps xmm0,xmm4;movaps waveindex,xmm0;\r\n";
    text.AppendFormat("mov eax,waveindex[0];\r\nmov ebx,eax;\r\nmov eax,%d;\r\nmov eax,[eax];\r\ncmp ebx,eax;\r\njg eee;",
                      Operand(&m_limit));
    text.AppendFormat("mov eax,waveindex[0];\r\nmov ebx,eax;\r\nmov eax,%d;\r\nmov eax,[eax];\r\nadd eax,ebx;\r\n"
                      "mov ecx,[eax];\r\nand ecx,0xffffff00;\r\nfld in2[0];\r\nfstp out0[0];\r\nmov ebx,in2[0];\r\n"
                      "and ebx,255;\r\nor ebx,ecx;\r\nmov [eax],ebx;\r\n", Operand(&m_data));
    return text + "eee:\r\npop ecx;\r\npop ebx;\r\npop eax;\r\n";
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMonoWaveWrite1", &CreateInst<CInstMonoWaveWrite1> },          // 355
    { "CInstMonoWaveWrite", &CreateInst<CInstMonoWaveWrite> },            // 345
    { "CInstMonoWaveWriteByte", &CreateInst<CInstMonoWaveWriteByte> },    // 377
};
}

void RegisterWaveWriteKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
