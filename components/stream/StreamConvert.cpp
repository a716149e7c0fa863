// The stream conversion components: their programs, the blocks their code
// reads or writes through embedded addresses, their event-side pulls, the
// connector kinds they ask for, and the factory registration of the family.
#include "components/stream/StreamConvert.h"

#include "audio/SoundProcess.h"
#include "audio/ProcessorFeatures.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "components/stream/OscLfo.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>
#include <cstring>

namespace
{

// "<first>in0[k];\r\n<second>out0[k];\r\n" for lanes 0 to 3.
CString PerLaneText(const char* load, const char* store)
{
    CString text;
    for (int k = 0; k < 4; k++)
        text.AppendFormat("%s in0[%d];\r\n%s out0[%d];\r\n", load, k, store, k);
    return text;
}

// Sends the type request upstream through input inIndex with a fresh id.
void AskUpstream(CInst* pInst, int inIndex, int type)
{
    if (CInstInput* pInput = pInst->GetInputAt(short(inIndex)))
        pInput->R2L_SetInOutType(pInst->NewTriggerId(), type);
}

// A class-wide program: built by the first instance, copied by every one.
struct CClassCode
{
    std::shared_ptr<CCode> pCode;
};

CClassCode s_polyIntToPolyCode;
CClassCode s_polyToPolyIntCode;
CClassCode s_packCode;
CClassCode s_unpackCode;
CClassCode s_graphToPolyCode;

}

// ---- Int to PolyInt

CInstIntToPolyInt::CInstIntToPolyInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y),
      m_pCell(static_cast<int32_t*>(LowCalloc(4, sizeof(int32_t), 16)))
{
    RegisterAfterLoad();
    if (!GetSynth())
        return;
    m_codeText.Format("mov eax,%u;\r\nmovaps xmm0,[eax];\r\nmovaps out0,xmm0;\r\n", LowAddress32(m_pCell));
    RebuildCode();
}

CInstIntToPolyInt::~CInstIntToPolyInt()
{
    // The code that reads the cell goes first.
    m_code.reset();
    LowFree(m_pCell);
}

CString CInstIntToPolyInt::GetDisplayName()
{
    return "Int to PolyInt";
}

CString CInstIntToPolyInt::GetDescription()
{
    return "Converts an integer to a poly int signal";
}

void CInstIntToPolyInt::PullValue(uint32_t triggerId)
{
    CInstInput* pInput = GetInputAt(0);
    if (!pInput)
        return;
    const int32_t value = pInput->R2L_GetInt(triggerId);
    for (int k = 0; k < 4; k++)
        m_pCell[k] = value;
}

void CInstIntToPolyInt::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    PullValue(triggerId);
}

void CInstIntToPolyInt::AfterDuplicate()
{
    PullValue(NewTriggerId());
}

void CInstIntToPolyInt::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return;
    m_passId = passId;
    AskUpstream(this, 0, ConnPoly);
}

// ---- Float to Poly

CInstFloatToPoly::CInstFloatToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstFloatToPoly::~CInstFloatToPoly() = default;

CString CInstFloatToPoly::GetDisplayName()
{
    return "Float to Poly";
}

void CInstFloatToPoly::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    if (passId == m_allocPass)
        return;
    m_allocPass = passId;
    m_outOffset = offset;
    offset += 16;
}

void CInstFloatToPoly::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    // The stream sees the value only when the next voice group starts.
    if (CInstInput* pInput = GetInputAt(0))
        m_value = pInput->R2L_GetFloat(NewTriggerId());
}

void* CInstFloatToPoly::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int lane, int /*outIndex*/)
{
    if (passId == m_initPass)
        return nullptr;
    m_initPass = passId;
    if (CInstInput* pInput = GetInputAt(0))
        m_value = pInput->R2L_GetFloat(NewTriggerId());
    uint8_t* pData = pProcess ? pProcess->GetDataArea() : nullptr;
    if (pData && lane >= 0 && lane < 4)
        std::memcpy(pData + m_outOffset + 4 * lane, &m_value, sizeof m_value);
    return nullptr;
}

// ---- PolyInt to Poly, Poly to PolyInt

CInstPolyIntToPoly::CInstPolyIntToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    if (!GetSynth())
        return;
    m_codeText = ProgramText(HasSSE2());
    GetCode(&s_polyIntToPolyCode.pCode);
}

CInstPolyIntToPoly::~CInstPolyIntToPoly() = default;

CString CInstPolyIntToPoly::ProgramText(bool sse2)
{
    return sse2 ? CString("cvtdq2ps xmm0,in0;movaps out0,xmm0;") : PerLaneText("fild", "fstp");
}

CString CInstPolyIntToPoly::GetDisplayName()
{
    return "PolyInt to Poly";
}

CString CInstPolyIntToPoly::GetDescription()
{
    return "Converts a poly int signal to a poly signal by changing each sample from an int to a float";
}

CInstPolyToPolyInt::CInstPolyToPolyInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
    if (!GetSynth())
        return;
    m_codeText = ProgramText(HasSSE2());
    GetCode(&s_polyToPolyIntCode.pCode);
}

CInstPolyToPolyInt::~CInstPolyToPolyInt() = default;

CString CInstPolyToPolyInt::ProgramText(bool sse2)
{
    return sse2 ? CString("cvtps2dq xmm0,in0;movaps out0,xmm0;") : PerLaneText("fld", "fistp");
}

CString CInstPolyToPolyInt::GetDisplayName()
{
    return "Poly to PolyInt";
}

CString CInstPolyToPolyInt::GetDescription()
{
    return "Converts a poly signal to a poly int signal by rounding each sample from a float to an int";
}

void CInstPolyToPolyInt::AfterDuplicate()
{
    L2R_LinkChanged(NewTriggerId(), 0);
}

int CInstPolyToPolyInt::R2L_SetInOutType(uint32_t passId, int type, int /*outIndex*/)
{
    if (passId == m_passId)
        return 0;
    m_passId = passId;
    if (CInstInput* pInput = GetInputAt(0))
        pInput->R2L_SetInOutType(passId, type);
    return 0;
}

// ---- Pack, Unpack

CInstPack::CInstPack(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
    if (!GetSynth())
        return;
    static const CSharedCodeText s_text = ProgramText();    // one, shared by every Pack
    m_codeText = s_text;
    GetCode(&s_packCode.pCode);
}

CString CInstPack::ProgramText()
{
    // (a, a, b, b) and (c, c, d, d), then lanes 0 and 2 of each: (a, b, c, d).
    return "movaps xmm0,in0;movaps xmm1,in1;shufps xmm0,xmm1,0;\r\n"
           "movaps xmm2,in2;movaps xmm3,in3;shufps xmm2,xmm3,0;\r\n"
           "shufps xmm0,xmm2,136;movaps out0,xmm0;\r\n";
}

CInstPack::~CInstPack() = default;

CString CInstPack::GetDisplayName()
{
    return "Pack";
}

CString CInstPack::GetDescription()
{
    return "Packs 4 mono streams into one Mono4 which can then be connected to other stream components to "
           "process 4 channels at the same time.\nThis component is used to enhance performance in the mono "
           "section by taking advantage of SSE";
}

void CInstPack::AfterDuplicate()
{
    L2R_LinkChanged(NewTriggerId(), 0);
}

void CInstPack::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return;
    m_passId = passId;
    const uint32_t requestId = NewTriggerId();
    for (int n = 0; n < 4; n++)
    {
        if (CInstInput* pInput = GetInputAt(short(n)))
            pInput->R2L_SetInOutType(requestId, ConnMono);
    }
}

CInstUnpack::CInstUnpack(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
    if (!GetSynth())
        return;
    // Formatted once and shared: every Unpack has the same text (insertps
    // is a component form).
    m_usesComponentForms = true;
    static const CSharedCodeText s_text = ProgramText(ProcessorFormsAs(EForms::Sse, EForms::Sse41, EForms::Avx));
    m_codeText = s_text;
    GetCode(&s_unpackCode.pCode);
}

CString CInstUnpack::ProgramText(EForms forms)
{
    CString text = "movaps xmm0,in0;\r\n";
    if (forms == EForms::Avx)
    {
        // Lane n of xmm0 into lane 0 of its own register, lanes 1 to 3
        // cleared: the VEX form's first source is xmm0 too, so nothing
        // depends on what the register held.
        const int registers[4] = { 1, 2, 3, 5 };
        for (int n = 0; n < 4; n++)
            text.AppendFormat("vinsertps xmm%d,xmm0,xmm0,%d;movaps out%d,xmm%d;\r\n", registers[n], n << 6 | 0x0E, n,
                              registers[n]);
        return text;
    }
    if (forms == EForms::Sse41)
    {
        // Lane n of xmm0 into lane 0 of xmm1, lanes 1 to 3 cleared.
        for (int n = 0; n < 4; n++)
            text.AppendFormat("insertps xmm1,xmm0,%d;movaps out%d,xmm1;\r\n", n << 6 | 0x0E, n);
        return text;
    }
    // xmm7 = 0 (~x & x, whatever xmm7 held). Per pair of lanes (a, b):
    // (in a, in b, 0, 0), then (in a, 0, 0, 0) and (in b, 0, 0, 0).
    text += "andnps xmm7,xmm7;\r\n";
    for (int a = 0; a < 4; a += 2)
    {
        text.AppendFormat("movaps xmm1,xmm0;shufps xmm1,xmm7,%d;movaps xmm2,xmm1;shufps xmm1,xmm7,8;"
                          "shufps xmm2,xmm7,9;movaps out%d,xmm1;movaps out%d,xmm2;\r\n",
                          a | (a + 1) << 2, a, a + 1);
    }
    return text;
}

CInstUnpack::~CInstUnpack() = default;

CString CInstUnpack::GetDisplayName()
{
    return "Unpack";
}

CString CInstUnpack::GetDescription()
{
    return "Unpacks 4 mono channels that were previously packed into a Mono4 using the Pack component";
}

void CInstUnpack::AfterDuplicate()
{
    L2R_LinkChanged(NewTriggerId(), 0);
}

void CInstUnpack::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return;
    m_passId = passId;
    AskUpstream(this, 0, ConnMono4);
}

// ---- Float Array to Poly

CInstGraphToPoly::CInstGraphToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y),
      m_pTable(static_cast<float*>(LowCalloc(kTableSize, sizeof(float), 16)))
{
    m_tableAddress = LowAddress32(m_pTable);
    RegisterAfterLoad();
    if (!GetSynth())
        return;
    m_codeText = ProgramText();
    m_usesComponentForms = true;    // movss
    GetCode(&s_graphToPolyCode.pCode);
    PatchTableAddress();
}

CInstGraphToPoly::~CInstGraphToPoly()
{
    m_code.reset();
    LowFree(m_pTable);
}

CString CInstGraphToPoly::ProgramText(uint32_t tableCell)
{
    // The four values are gathered in registers and stored as one vector
    // (four lane stores read back as one vector by the next component would
    // wait for the stores); adding -0 quiets a signalling NaN as an x87
    // load does and leaves every other value as it is.
    auto laneAddress = [tableCell](int lane)
    {
        CString text;
        text.Format("mov eax,in1[%d];and eax,2047;shl eax,2;mov ebx,eax;mov eax,%u;mov eax,[eax];add eax,ebx;",
                    lane, tableCell);
        return text;
    };
    return "float mzero=-0.0;\r\npush ebx;\r\n" + GatherLanesText(laneAddress, "addps xmm4,mzero;")
           + "pop ebx;\r\n";
}

void CInstGraphToPoly::PatchTableAddress()
{
    // The placeholder is found where the assembler put it, in whichever
    // stage holds the per-sample code, rather than at assumed offsets.
    m_patchCount = 0;
    CCode* pCode = OwnCode();
    if (!pCode)
        return;
    const uint32_t address = LowAddress32(&m_tableAddress);
    for (int stage = 0; stage < CODE_STAGE_COUNT; stage++)
    {
        uint8_t* pBytes = pCode->GetStage(stage);
        const int size = pCode->GetStageSize(stage);
        for (int i = 0; pBytes && i + 4 <= size; i++)
        {
            uint32_t value;
            std::memcpy(&value, pBytes + i, sizeof value);
            if (value != kPlaceholder)
                continue;
            std::memcpy(pBytes + i, &address, sizeof address);
            m_patchCount++;
            i += 3;
        }
    }
}

CString CInstGraphToPoly::GetDisplayName()
{
    return "Float Array to Poly";
}

CString CInstGraphToPoly::GetDescription()
{
    return "Creates a poly signal which consists of values extracted from a float array. The values are "
           "extracted using a poly int signal as an index";
}

void CInstGraphToPoly::FillTable()
{
    CInstInput* pInput = GetInputAt(0);
    const FloatVector* pArray = pInput ? pInput->R2L_GetFloatArray(NewTriggerId()) : nullptr;
    if (!pArray || pArray->empty())
        return;
    const size_t count = std::min(pArray->size(), size_t(kTableSize));
    std::memcpy(m_pTable, pArray->data(), count * sizeof(float));
}

void CInstGraphToPoly::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    FillTable();
}

void CInstGraphToPoly::AfterDuplicate()
{
    FillTable();
}

int CInstGraphToPoly::R2L_SetInOutType(uint32_t passId, int type, int /*outIndex*/)
{
    if (passId == m_passId)
        return 0;
    m_passId = passId;
    if (CInstInput* pInput = GetInputAt(1))
        pInput->R2L_SetInOutType(passId, type);
    return 0;
}

// ---- Poly to Graph

CInstPolyToGraph::CInstPolyToGraph(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y),
      m_pBlock(static_cast<uint8_t*>(LowCalloc(1, kCaptureSize * 16 + 32, 16))),
      m_array(kCaptureSize, 0.0f)
{
    // Samples past the capture go to cell kCaptureSize, in the spare bytes.
    m_pCapture = m_pBlock + ((16 - LowAddress32(m_pBlock) % 16) % 16);
    RegisterAfterLoad();
    if (!GetSynth())
        return;
    m_codeText = "float counter=0.0;float index=0.0;float constOne=1.0;float size=2048;";
    m_codeText += "movaps xmm0,in0;movaps out0,xmm0;";
    m_codeText += "fld counter[0];\r\nfistp index[0];\r\n";
    m_codeText.AppendFormat("mov eax,index[0];shl eax,4;add eax,%u;fld in0[0];fstp [eax];",
                            LowAddress32(m_pCapture));
    m_codeText += "movaps xmm0,counter;addps xmm0,constOne;minps xmm0,size;movaps counter,xmm0;";
    RebuildCode();
}

CInstPolyToGraph::~CInstPolyToGraph()
{
    m_code.reset();
    LowFree(m_pBlock);
}

CString CInstPolyToGraph::GetDisplayName()
{
    return "Poly to Graph";
}

CString CInstPolyToGraph::GetDescription()
{
    return "Takes only the first 2048 samples from a poly signal and puts them in a float array";
}

void CInstPolyToGraph::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 1)
        return;
    if (CInstOutput* pOutput = GetOutputAt(1))
        pOutput->L2R_TriggerId(NewTriggerId());
}

void CInstPolyToGraph::L2R_LinkChanged(uint32_t /*passId*/, int /*inIndex*/)
{
    AskUpstream(this, 0, ConnPoly);
}

void CInstPolyToGraph::AfterDuplicate()
{
    L2R_LinkChanged(NewTriggerId(), 0);
}

FloatVector* CInstPolyToGraph::R2L_GetFloatArray(uint32_t /*triggerId*/, int /*outIndex*/)
{
    for (int i = 0; i < kCaptureSize; i++)
        std::memcpy(&m_array[size_t(i)], m_pCapture + 16 * i, sizeof(float));
    return &m_array;
}

// ---- Poly To Poly

CInstPolyToPoly::CInstPolyToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstPolyToPoly::~CInstPolyToPoly() = default;

CString CInstPolyToPoly::GetDisplayName()
{
    return "Poly To Poly";
}

// ---- Registration (class names as the factory's type-id table has them)

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstFloatToPoly", &CreateInst<CInstFloatToPoly> },        // 19
    { "CInstPolyToGraph", &CreateInst<CInstPolyToGraph> },        // 177
    { "CInstGraphToPoly", &CreateInst<CInstGraphToPoly> },        // 184
    { "CInstPolyToPolyInt", &CreateInst<CInstPolyToPolyInt> },    // 185
    { "CInstPolyIntToPoly", &CreateInst<CInstPolyIntToPoly> },    // 186
    { "CInstPolyToPoly", &CreateInst<CInstPolyToPoly> },          // 201
    { "CInstPack", &CreateInst<CInstPack> },                      // 205
    { "CInstUnpack", &CreateInst<CInstUnpack> },                  // 206
    { "CInstIntToPolyInt", &CreateInst<CInstIntToPolyInt> },      // 644
};
}

void RegisterStreamConvertKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
