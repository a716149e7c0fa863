// CInstFrameBase: the frame stub and its call-out, frame blocks and their
// lane pointers, and the process-wide frame data cell.
#include "codegen/InstFrameBase.h"

#include "asm/CallOutShim.h"
#include "audio/SoundProcess.h"
#include "core/InstInput.h"
#include "platform/mem/LowMemory.h"

#include <cstring>
#include <exception>

namespace
{
// Called by the stub through its shim, with the component in ECX.
void CallOnFrame(void* pObject) noexcept
{
    try
    {
        static_cast<CInstFrameBase*>(pObject)->OnFrame();
    }
    catch (...)
    {
        // Nothing may unwind into generated code.
    }
}
}

uint32_t* GetFrameDataCell()
{
    // Never freed: code of any engine may store into it.
    static uint32_t* s_pCell = static_cast<uint32_t*>(LowCalloc(1, sizeof(uint32_t), 16));
    return s_pCell;
}

uint8_t* GetFrameData()
{
    return reinterpret_cast<uint8_t*>(uintptr_t(*GetFrameDataCell()));
}

CString CInstFrameBase::StubText(CInstFrameBase* pInst)
{
    // ECX holds the sample counter, EBP the data area. The call happens when
    // the counter's low 8 bits are zero; ECX is kept.
    CString text;
    text.Format("push ecx;"
                "mov eax,ecx;"
                "and eax,255;"
                "cmp eax,0;"
                "jnz skip;"
                "mov eax,%d;"
                "mov [eax],ebp;"
                "mov eax,%d;"
                "mov ecx,eax;"
                "mov eax,%d;"
                "call eax;"
                "skip:"
                "pop ecx;",
                int(LowAddress32(GetFrameDataCell())), int(LowAddress32(pInst)),
                int(LowAddress32(MakeCallOutShim(&CallOnFrame))));
    return text;
}

CInstFrameBase::CInstFrameBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = StubText(this);
    RebuildCode();
}

CInstFrameBase::~CInstFrameBase() = default;

float* CInstFrameBase::FrameLane(uint8_t* pDataArea, int blockOffset, int lane)
{
    return reinterpret_cast<float*>(pDataArea + blockOffset + 16 + 4 * kFrameSamples * lane);
}

void CInstFrameBase::SetLanePointers(uint8_t* pDataArea, const std::vector<int>& blockOffsets, int lane)
{
    for (int offset : blockOffsets)
    {
        const uint32_t lanePointer = LowAddress32(FrameLane(pDataArea, offset, lane));
        std::memcpy(pDataArea + offset + 4 * lane, &lanePointer, sizeof lanePointer);
    }
}

void CInstFrameBase::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    if (passId == m_allocPass)
        return;
    m_allocPass = passId;
    m_outOffsets.clear();
    for (int i = 0; i < CInst::GetOutputCount(); i++)
    {
        if (m_code)
        {
            CString name;
            name.Format("out%d", i);
            m_code->SetVarAddress(name, offset);
        }
        m_outOffsets.push_back(offset);
        offset += kFrameBlockBytes;
    }
    OnFrameAllocate(offset);
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->R2L_AllocateOffsets(passId, offset);
}

void* CInstFrameBase::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int /*outIndex*/)
{
    if (passId == m_initSoundPass && lane == m_initSoundLane)
        return nullptr;
    m_initSoundPass = passId;
    m_initSoundLane = lane;
    ForwardInitSound(passId, pVoices, lane);
    uint8_t* pData = pVoices ? pVoices->GetDataArea() : nullptr;
    if (!pData)
        return nullptr;
    SetLanePointers(pData, m_outOffsets, lane);
    OnFrameInit(pData, lane);
    return nullptr;
}
