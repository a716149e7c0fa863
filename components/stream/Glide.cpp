// The Glide's program and the family's class table.
#include "components/stream/Glide.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/ModuleContents.h"

#include <limits>

namespace
{
// The first component of kind kindId in pModule, nested modules searched
// depth-first where they stand.
CInst* FindFirstOfKind(CInstCustom* pModule, int kindId)
{
    CModuleContents* pContents = pModule ? pModule->GetContents() : nullptr;
    if (!pContents)
        return nullptr;
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (pInst && pInst->GetSymbol() && pInst->GetSymbol()->m_kindId == kindId)
            return pInst;
        if (pInst && pInst->IsModule())
        {
            if (CInst* pFound = FindFirstOfKind(static_cast<CInstCustom*>(pInst), kindId))
                return pFound;
        }
    }
    return nullptr;
}
}

CString CInstGlide::ProgramText()
{
    // Per lane: cnt samples left, prevIn the target of the last
    // recalculation, step the per-sample increment. Recalculated when ECX
    // (the sample counter) is a multiple of 128: a changed target restarts
    // cnt at the glide length, else cnt falls by 128 (never below 1); the
    // step is the remaining distance over cnt, and where cnt is 1 or less
    // the output jumps to the target.
    return "float retri=0;\r\nfloat cnt=0;\r\nfloat prevIn=0;\r\nfloat step=0;\r\nfloat F0=0;\r\nfloat F1=1;\r\n"
           "float F128=128;\r\n"
           "movaps xmm7,out0;\r\n"
           "mov eax,ecx;\r\nand eax,127;\r\ncmp eax,0;\r\njnz endCalcStep;\r\n"
           "movaps xmm0,cnt;\r\nmovaps xmm2,xmm0;\r\nmovaps xmm3,xmm0;\r\nsubps xmm0,F128;\r\n"
           "movaps xmm6,in0;\r\nmovaps xmm1,prevIn;\r\ncmpps xmm1,xmm6,4;\r\n"
           "movaps xmm4,in1;\r\naddps xmm4,F128;\r\ncmpps xmm2,F0,6;\r\nsubps xmm4,xmm3;\r\nandps xmm1,xmm2;\r\n"
           "andps xmm1,xmm4;\r\naddps xmm0,xmm1;\r\nmaxps xmm0,F1;\r\nmovaps cnt,xmm0;\r\n"
           "movaps xmm3,xmm0;\r\ncmpps xmm0,F1,6;\r\nmovaps xmm4,xmm6;\r\nsubps xmm6,xmm7; //in-out\r\n"
           "movaps xmm2,xmm6;\r\ndivps xmm2,xmm3;\r\nandps xmm0,xmm2;\r\nmovaps step,xmm0;\r\n"
           "movaps xmm2,xmm0;\r\ncmpps xmm0,F0,4;\r\nandps xmm7,xmm0;\r\ncmpps xmm2,F0,0;\r\nandps xmm2,xmm4;\r\n"
           "addps xmm7,xmm2;\r\nmovaps out0,xmm7;\r\nmovaps prevIn,xmm4;\r\n"
           "endCalcStep:\r\naddps xmm7,step;\r\nmovaps out0,xmm7;\r\n";
}

std::shared_ptr<CCode> CInstGlide::s_code;

CInstGlide::CInstGlide(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    // One text for every Glide, shared, not copied.
    static const CSharedCodeText s_text = ProgramText();
    m_codeText = s_text;
    GetCode(&s_code);
}

CInstGlide::~CInstGlide() = default;

// ---- CInstDezip2

CInstDezip2::CInstDezip2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstCustomPrimitive(pSynth, pParent, pSymbol, x, y, kModuleResource)
{
    if (GetSynth())
    {
        GetSynth()->AddSampleRateInst(this);
        OnSampleRateChanged();
    }
}

CInstDezip2::~CInstDezip2()
{
    if (GetSynth())
        GetSynth()->RemoveSampleRateInst(this);
}

CString CInstDezip2::GetDescription()
{
    return "Removes zipper noise by smoothing transitions between float values.\nYou can set the transition time in "
           "millisecs or leave blank for default or 40ms";
}

int CInstDezip2::GlideLength(float ms, float sampleRate)
{
    if (ms == 0.0f)
        ms = kDefaultMs;
    const float blocks = ms * sampleRate / 128000.0f;
    // A huge or NaN "Dur" must not overflow the conversion: the longest
    // length that fits, or none.
    constexpr int kMaxBlocks = std::numeric_limits<int>::max() / 128;
    if (!(blocks > -float(kMaxBlocks) && blocks < float(kMaxBlocks)))
        return blocks > 0.0f ? kMaxBlocks * 128 : 0;
    return static_cast<int>(blocks) * 128;
}

void CInstDezip2::OnSampleRateChanged()
{
    if (!GetSynth())
        return;
    CInstInput* pDur = GetInputAt(1);
    const float ms = pDur ? pDur->R2L_GetFloat(NewTriggerId()) : 0.0f;
    CInst* pLength = FindFirstOfKind(this, 29);
    if (!pLength)
        return;
    CString text;
    text.Format("%d", GlideLength(ms, GetSynth()->GetSampleRate()));
    CStringArray lines;
    lines.Add(text);
    pLength->SetEditText(&lines);
}

void CInstDezip2::StartRunning()
{
    CInstCustomPrimitive::StartRunning();
    if (!GetSynth())
        return;
    GetSynth()->AddSampleRateInst(this);
    OnSampleRateChanged();
}

void CInstDezip2::StopRunning()
{
    if (GetSynth())
        GetSynth()->RemoveSampleRateInst(this);
    CInstCustomPrimitive::StopRunning();
}

void CInstDezip2::Disable()
{
    CInstCustomPrimitive::Disable();
    StopRunning();
}

void CInstDezip2::Enable()
{
    CInstCustomPrimitive::Enable();
    StartRunning();
}

void CInstDezip2::AfterDuplicate()
{
    CInstCustomPrimitive::AfterDuplicate();
    OnSampleRateChanged();
}

void CInstDezip2::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    CInstCustomPrimitive::L2R_TriggerId(triggerId, inIndex);
    if (inIndex == 1)
        OnSampleRateChanged();
}

// ---- The family's class table: type ids are stored in schematic files.

static const CInstClassRow s_glideClasses[] =
{
    { "CInstGlide", &CreateInst<CInstGlide> },  // 533
    { "CInstDezip", &CreateInst<CInstDezip> },  // 534
    { "CInstDezip2", &CreateInst<CInstDezip2> },  // 535
};

void RegisterGlideKinds(CInstFactory& factory)
{
    factory.AddClasses(s_glideClasses);
}
