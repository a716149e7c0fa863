// Poly to Frame, Frame to Poly and Frames Sine, and their class table.
#include "components/stream/FrameConvert.h"

#include "audio/SoundProcess.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"

#include <cmath>
#include <cstring>

// ---- CInstPolyToFrame

CInstPolyToFrame::CInstPolyToFrame(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = "mov eax,ecx;\r\nand eax,255;\r\nshl eax,2;\r\nadd eax,out0[0];\r\n"
                 "fld in0[0];\r\nfstp [eax];\r\nadd eax,1024;\r\nfld in0[1];\r\nfstp [eax];\r\n"
                 "add eax,1024;\r\nfld in0[2];\r\nfstp [eax];\r\nadd eax,1024;\r\nfld in0[3];\r\nfstp [eax];\r\n";
    RebuildCode();
}

CInstPolyToFrame::~CInstPolyToFrame() = default;

void CInstPolyToFrame::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    AllocateOffsets(passId, offset, CInstFrameBase::kFrameBlockBytes);
}

void* CInstPolyToFrame::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex)
{
    void* pAnswer = CInstDynBase2::R2L_InitSound(passId, pVoices, lane, outIndex);
    if (uint8_t* pData = pVoices ? pVoices->GetDataArea() : nullptr)
        CInstFrameBase::SetLanePointers(pData, m_outOffsets, lane);
    return pAnswer;
}

// ---- CInstFrameToPoly

CInstFrameToPoly::CInstFrameToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = ProgramText();
    m_usesComponentForms = true;    // movss
    RebuildCode();
}

CInstFrameToPoly::~CInstFrameToPoly() = default;

CString CInstFrameToPoly::ProgramText()
{
    // The four lanes are gathered in registers and stored as one vector
    // (four lane stores read back as one vector by the next component would
    // wait for the stores); adding -0 quiets a signalling NaN as the x87
    // load did and leaves every other value as it is.
    return "float mzero=-0.0;\r\n"
           "mov eax,in0[0];\r\ncmp eax,0;\r\njz skip2;\r\nmov eax,ecx;\r\nand eax,255;\r\nshl eax,2;\r\n"
           "add eax,in0[0];\r\nmovss xmm4,[eax];\r\nadd eax,1024;\r\nmovss xmm6,[eax];\r\n"
           "shufps xmm4,xmm6,0;\r\nadd eax,1024;\r\nmovss xmm7,[eax];\r\nadd eax,1024;\r\n"
           "movss xmm6,[eax];\r\nshufps xmm7,xmm6,0;\r\nshufps xmm4,xmm7,136;\r\naddps xmm4,mzero;\r\n"
           "movaps out0,xmm4;\r\nskip2:\r\n";
}

// ---- CInstFrameSine

CInstFrameSine::CInstFrameSine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstFrameBase(pSynth, pParent, pSymbol, x, y)
{
}

CInstFrameSine::~CInstFrameSine() = default;

void CInstFrameSine::OnFrameAllocate(int& offset)
{
    m_stateOffset = offset;
    offset += 16;
}

void CInstFrameSine::OnFrameInit(uint8_t* pDataArea, int lane)
{
    const float zero = 0.0f;
    if (pDataArea && m_stateOffset > 0 && lane >= 0 && lane < 4)
        std::memcpy(pDataArea + m_stateOffset + 4 * lane, &zero, sizeof zero);
}

void CInstFrameSine::OnFrame()
{
    uint8_t* pData = GetFrameData();
    if (!pData || m_stateOffset <= 0 || GetInputCount() < 2 || GetOutputCount() < 1)
        return;
    // An input without a link reads as a frame of zeros.
    const int freqOffset = GetInputAt(0)->R2L_GetOffset();
    const int phaseOffset = GetInputAt(1)->R2L_GetOffset();
    const int outOffset = R2L_GetOffset(0);
    for (int lane = 0; lane < 4; lane++)
    {
        int32_t mask;
        std::memcpy(&mask, pData + CSoundProcess::kLaneMaskOffset + 4 * lane, sizeof mask);
        if (mask == 0)
            continue;
        const float* pFreq = freqOffset > 0 ? FrameLane(pData, freqOffset, lane) : nullptr;
        const float* pPhase = phaseOffset > 0 ? FrameLane(pData, phaseOffset, lane) : nullptr;
        float* pOut = FrameLane(pData, outOffset, lane);
        float acc;
        std::memcpy(&acc, pData + m_stateOffset + 4 * lane, sizeof acc);
        for (int i = 0; i < kFrameSamples; i++)
        {
            const long double phase = pPhase ? pPhase[i] : 0.0f;
            pOut[i] = static_cast<float>(std::sin(6.283185307179586L * (acc + phase)));
            acc += pFreq ? pFreq[i] : 0.0f;
        }
        std::memcpy(pData + m_stateOffset + 4 * lane, &acc, sizeof acc);
    }
}

// ---- The family's class table: type ids are stored in schematic files.

static const CInstClassRow s_frameClasses[] =
{
    { "CInstFrameToPoly", &CreateInst<CInstFrameToPoly> },  // 151
    { "CInstFrameSine", &CreateInst<CInstFrameSine> },      // 152
    { "CInstPolyToFrame", &CreateInst<CInstPolyToFrame> },  // 153
};

void RegisterFrameKinds(CInstFactory& factory)
{
    factory.AddClasses(s_frameClasses);
}
