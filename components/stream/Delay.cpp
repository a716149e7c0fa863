// The Delay's program text, its length handling and the class table of the
// delays and glides.
#include "components/stream/Delay.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
// Low addresses lie below 2^31, so the signed decimal operand holds them.
int AsOperand(uint32_t address)
{
    return static_cast<int32_t>(address);
}
}

CString CInstDynDelay::ProgramText(uint32_t position, uint32_t buffer, uint32_t length)
{
    const int p = AsOperand(position);
    const int b = AsOperand(buffer);
    CString text = "stage 1;";
    text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\nand eax,262143;\r\nshl eax,2;\r\nadd eax,%d;\r\n"
                      "fld [eax];\r\nfstp out0[0];\r\n",
                      p, b);
    text += "stage 3;";
    text.AppendFormat("mov eax,%d;\r\nmov eax,[eax];\r\nand eax,262143;\r\nshl eax,2;\r\nadd eax,%d;\r\n"
                      "fld in0[0];\r\nfstp [eax];\r\n",
                      p, b);
    text.AppendFormat("mov eax,%d;\r\ninc [eax];\r\n", p);
    text.AppendFormat("mov eax,%d;\r\npush ebx;\r\nmov ebx,[eax];\r\nmov eax,%d;\r\nmov eax,[eax];\r\n"
                      "cmp eax,ebx;\r\njnz end;mov eax,%d;\r\nmov [eax],0;\r\nend:pop ebx;\r\n",
                      AsOperand(length), p, p);
    return text;
}

CInstDynDelay::CInstDynDelay(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = ProgramText(LowAddress32(&m_position), LowAddress32(m_buffer), LowAddress32(&m_length));
    RebuildCode();
    RegisterAfterLoad();
}

CInstDynDelay::~CInstDynDelay() = default;

void CInstDynDelay::ReadLength(uint32_t triggerId)
{
    if (!GetSynth())
        return;
    CInstInput* pInput = GetInputAt(1);
    const int value = pInput ? pInput->R2L_GetInt(triggerId) : 0;
    CGlobalAudioLock lock;
    m_length = std::clamp(value, 1, kMaxLength);
    std::memset(m_buffer, 0, sizeof m_buffer);
    m_position = 0;
}

void CInstDynDelay::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    ReadLength(triggerId);
}

void CInstDynDelay::AfterDuplicate()
{
    if (!GetSynth())
        return;
    L2R_LinkChanged(NewTriggerId(), 0);
    ReadLength(NewTriggerId());
}

void CInstDynDelay::L2R_LinkChanged(uint32_t /*passId*/, int /*inIndex*/)
{
    if (CInstInput* pInput = GetInputAt(0))
        pInput->R2L_SetInOutType(NewTriggerId(), ConnMono);
}

void CInstDynDelay::ClearForPass(uint32_t passId)
{
    if (passId == m_clearPass)
        return;
    m_clearPass = passId;
    CGlobalAudioLock lock;
    std::memset(m_buffer, 0, sizeof m_buffer);
}

void CInstDynDelay::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    CInstDynBase2::R2L_InitData(passId, pContext, outIndex);
    ClearForPass(passId);
}

void* CInstDynDelay::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex)
{
    void* pAnswer = CInstDynBase2::R2L_InitSound(passId, pVoices, lane, outIndex);
    ClearForPass(passId);
    return pAnswer;
}

// ---- CInstDynDelaySample

std::shared_ptr<CCode> CInstDynDelaySample::s_code;

CInstDynDelaySample::CInstDynDelaySample(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = "float prev=0.0;\r\nstage 3;movaps xmm0,in0;\r\nmovaps prev,xmm0;\r\n"
                 "stage 1;movaps xmm0,prev;\r\nmovaps out0,xmm0;\r\n";
    GetCode(&s_code);
}

CInstDynDelaySample::~CInstDynDelaySample() = default;

// ---- CInstStreamDelay

CString CInstStreamDelay::ProgramText(int max)
{
    const int cells = max + 1;
    // Each lane keeps its own position, so a lane that joins (its column
    // and position reset) leaves the others' lines alone. The input goes
    // into the cell at the position; the output is read delay cells behind
    // it (wrapping), so a delay of 0 is the input itself.
    CString text;
    text.Format("float ring[%d];\r\nint pos=0;\r\nint dist=0;\r\nfloat zero=0.0;\r\nfloat most=%d.0;\r\n",
                cells, max);
    // dist holds minus the delay: the only register-to-register subtract
    // the language has works on ECX, which the engine's loop owns.
    text += "movaps xmm1,in2;\r\nmaxps xmm1,zero;\r\nminps xmm1,most;\r\nmovaps xmm2,zero;\r\n"
            "subps xmm2,xmm1;\r\ncvtps2dq xmm2,xmm2;\r\nmovaps dist,xmm2;\r\n";
    for (int lane = 0; lane < 4; lane++)
    {
        const int column = 4 * lane;
        text.AppendFormat("mov eax,pos[%d];\r\nshl eax,4;\r\nadd eax,%d;\r\nfld in0[%d];\r\nfstp ring[eax];\r\n",
                          lane, column, lane);
        // The whole cell into xmm4 + lane; its column `lane` is the lane's
        // output (the later lanes write only their own columns).
        text.AppendFormat("mov eax,pos[%d];\r\nadd eax,dist[%d];\r\ncmp eax,0;\r\njnl inside%d;\r\n"
                          "add eax,%d;\r\ninside%d:\r\nshl eax,4;\r\nmovaps xmm%d,ring[eax];\r\n",
                          lane, lane, lane, cells, lane, 4 + lane);
        text.AppendFormat("mov eax,pos[%d];\r\nadd eax,1;\r\ncmp eax,%d;\r\njl advance%d;\r\nmov eax,0;\r\n"
                          "advance%d:\r\nmov pos[%d],eax;\r\n",
                          lane, cells, lane, lane, lane);
    }
    // Column k of lane k's cell, for each lane, stored with one vector
    // store: four lane stores read back as one vector by the next component
    // would wait for the stores to reach the cache.
    text += "shufps xmm4,xmm5,80;\r\nshufps xmm6,xmm7,250;\r\nshufps xmm4,xmm6,136;\r\nmovaps out0,xmm4;\r\n";
    return text;
}

CInstStreamDelay::CInstStreamDelay(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = ProgramText(m_max);
    RebuildCode();
    RegisterAfterLoad();
}

CInstStreamDelay::~CInstStreamDelay() = default;

void CInstStreamDelay::ReadMax(uint32_t triggerId)
{
    CInstInput* pInput = GetInputAt(1);
    const int max = pInput && pInput->GetLinkCount() > 0 ? std::clamp(pInput->R2L_GetInt(triggerId), 1, kMaxMax)
                                                         : kInitialMax;
    if (max == m_max)
        return;
    m_max = max;
    m_codeText = ProgramText(m_max);
    RebuildCode();
    L2R_RelinkInLinksChanged(NewTriggerId(), 0);
}

void CInstStreamDelay::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 1)
        ReadMax(triggerId);
}

void CInstStreamDelay::AfterDuplicate()
{
    ReadMax(NewTriggerId());
}

// ---- The family's class table: type ids are stored in schematic files.

static const CInstClassRow s_delayClasses[] =
{
    { "CInstDynDelaySample", &CreateInst<CInstDynDelaySample> },  // 30
    { "CInstDynDelay", &CreateInst<CInstDynDelay> },              // 77
    { "CInstStreamDelay", &CreateInst<CInstStreamDelay> },        // 369
};

void RegisterDelayKinds(CInstFactory& factory)
{
    factory.AddClasses(s_delayClasses);
}
