// CInstDynBase2: building the component's text, and its part of the
// engine's stream walks (offsets, stage code, sizes, initial values, marks,
// compile collection, relinks).
#include "codegen/InstDynBase2.h"

#include "asm/AsmPass.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "asm/Var.h"
#include "codegen/CodeWalk.h"
#include "codegen/CompileEntry.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/MidiMessage.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/StreamInitContext.h"
#include "platform/base/Exception.h"
#include "platform/ui/MessageService.h"

#include <optional>

namespace
{
// Holds one component's code object, built from its text or cloned from code its class shares, and
// feeds it into the engine's stream walks. RebuildCode and both GetCode forms replace the code
// under the global audio lock; the walks reach it through OwnCode, which makes the private copy
// when it is first needed. The offset walk fills m_outOffsets and the variables' addresses, so it
// has to precede stage code, lane values and output offsets. Walks remember pass ids, so branches
// that meet or loop back do not repeat the work.
constexpr int kPerInstanceSpare = 20;
}

CInstDynBase2::CInstDynBase2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstDynBase2::~CInstDynBase2() = default;

bool CInstDynBase2::IsConnectorName(const CString& name)
{
    return IsConnectorOperand(name);
}

bool CInstDynBase2::IsOutputVarName(const CString& name) const
{
    return IsOutputOperand(*this, name);
}

uint8_t* CInstDynBase2::LaneAddress(uint8_t* pDataArea, const CVar* pVar, int lane)
{
    return CodeLaneAddress(pDataArea, pVar, lane);
}

float* CInstDynBase2::LaneCell(CSoundProcess* pVoices, const char* name, int lane) const
{
    CCode* pCode = OwnCode();
    CVar* pVar = pCode ? pCode->FindVar(name) : nullptr;
    // The whole 16-byte block of four float lanes must fit, not just the lane asked for: a
    // variable at address 96 needs a data area of at least 112 bytes. A negative address means the
    // variable has no place in the area.
    if (!pVoices || !pVar || lane < 0 || lane >= CSoundProcess::kLaneCount || pVar->m_address < 0
        || pVar->m_address + 16 > pVoices->GetDataSize())
        return nullptr;
    return reinterpret_cast<float*>(pVoices->GetDataArea() + pVar->m_address + 4 * lane);
}

namespace
{
// A component-text scope while a build of this component's own text runs,
// when the class asked for the component forms.
class CComponentFormsIf
{
public:
    // The scope lasts as long as this object, so a caller keeps it in a named local across the
    // build; an unnamed temporary would close it before the build began.
    explicit CComponentFormsIf(bool open)
    {
        if (open)
            m_scope.emplace();
    }

private:
    std::optional<CComponentTextScope> m_scope;
};
}

// ---- Building the text

std::unique_ptr<CCode> CInstDynBase2::CompileCodeText(const CString& text)
{
    CCodeTextError error;
    const CComponentFormsIf componentText(m_usesComponentForms);
    std::unique_ptr<CCode> pCode = BuildCodeFromText(text, this, kPerInstanceSpare, &error);
    // A successful build clears the message of an earlier failure.
    m_buildError = pCode ? CString() : error.m_message;
    return pCode;
}

void CInstDynBase2::GetCode(std::shared_ptr<CCode>* ppShared)
{
    if (!GetSynth() || !ppShared)
        return;
    CGlobalAudioLock lock;
    if (!*ppShared)
    {
        // The class's code has no owner: it outlives the instance that
        // happened to build it.
        CCodeTextError error;
        const CComponentFormsIf componentText(m_usesComponentForms);
        *ppShared = BuildCodeFromText(m_codeText, nullptr, 0, &error);
        // Only the instance that runs the build sets its message; one that finds the class's code
        // ready keeps the message it had. After a failure *ppShared stays null, so the next
        // instance to call tries again.
        m_buildError = *ppShared ? CString() : error.m_message;
    }
    // OwnCode clones only while m_code is null, so an old copy left here would hide the new class
    // code.
    m_code.reset();
    m_pClassCode = *ppShared;
}

void CInstDynBase2::GetCode(CCode** ppShared)
{
    if (!GetSynth() || !ppShared)
        return;
    CGlobalAudioLock lock;
    if (!*ppShared)
    {
        CCodeTextError error;
        const CComponentFormsIf componentText(m_usesComponentForms);
        *ppShared = BuildCodeFromText(m_codeText, nullptr, 0, &error).release();
        m_buildError = *ppShared ? CString() : error.m_message;
    }
    // If the build failed, m_code becomes null below, and a class code still held here would then
    // be cloned by OwnCode in its place.
    m_pClassCode.reset();
    m_code = *ppShared ? (*ppShared)->Clone(this) : nullptr;
}

CCode* CInstDynBase2::OwnCode() const
{
    // An existing m_code wins. The clone gets this component as its owner, which the class's code
    // lacks, and the shared reference is dropped once the copy exists. The members are mutable so
    // that const accessors can do this.
    if (!m_code && m_pClassCode)
    {
        m_code = m_pClassCode->Clone(const_cast<CInstDynBase2*>(this));
        m_pClassCode.reset();
    }
    return m_code.get();
}

void CInstDynBase2::RebuildCode()
{
    if (!GetSynth())
        return;
    CGlobalAudioLock lock;
    // The old code goes before the new build starts, so a failed build leaves the component with
    // no code rather than the previous one.
    m_code.reset();
    m_pClassCode.reset();
    // A copy, so that the text under build stays fixed even if an override of CompileCodeText
    // assigns m_codeText.
    const CString text = m_codeText;
    m_code = CompileCodeText(text);
}

// ---- Walks

void CInstDynBase2::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    AllocateOffsets(passId, offset, 16);
}

void CInstDynBase2::AllocateOffsets(uint32_t passId, int& offset, int outputBlockBytes)
{
    // A repeated visit leaves offset untouched, so a component that feeds two others is laid out
    // once.
    if (FirstVisit(m_allocPass, passId))
        AllocateCodeOffsets(*this, OwnCode(), passId, offset, outputBlockBytes, m_outOffsets, &m_varRoles);
}

void CInstDynBase2::AllocatePlainOutputs(int& offset)
{
    CCode* pCode = OwnCode();
    // The roles are refreshed before the blocks are placed, and AllocatePlainVariables later uses
    // them without refreshing, so this method has to run first in a pass.
    if (pCode)
        m_varRoles.Update(*this, *pCode);
    AllocateOutputBlocks(*this, pCode, &m_varRoles, offset, 16, m_outOffsets);
}

void CInstDynBase2::AllocatePlainVariables(int& offset)
{
    AllocateOwnVariables(*this, OwnCode(), &m_varRoles, offset);
}

void CInstDynBase2::R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                                int /*outIndex*/)
{
    if (FirstCodeStageVisit(passId, section))
        CompileCodeStage(*this, OwnCode(), passId, dataBase, section, pCode, writePos);
}

int CInstDynBase2::R2L_GetCodeSize(uint32_t passId, int section, int /*outIndex*/)
{
    if (!FirstCodeStageVisit(passId, section))
        return 0;
    return CodeStageSize(*this, OwnCode(), passId, section);
}

bool CInstDynBase2::FirstCodeStageVisit(uint32_t passId, int section)
{
    // R2L_Compile and R2L_GetCodeSize share these marks, so measuring and compiling need different
    // pass ids; with the same id the second of them would be taken for a repeated visit and do
    // nothing.
    return FirstStageVisit(m_stagePass, passId, section);
}

void CInstDynBase2::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int /*outIndex*/)
{
    if (passId == m_initDataPass)
        return;
    m_initDataPass = passId;
    // Inputs go first, so variables from upstream stand in the context's lists ahead of this
    // component's own.
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->R2L_InitData(passId, pContext);
    RegisterVariables(pContext);
}

void CInstDynBase2::RegisterVariables(StreamInitContext* pContext)
{
    // The poly section writes these variables' initial values into every
    // voice it starts.
    CCode* pCode = OwnCode();
    if (!pCode || !pContext)
        return;
    for (int i = 0; i < pCode->GetVarCount(); i++)
    {
        CVar* pVar = pCode->GetVar(i);
        // An operand such as "in0" has no storage of its own here; it stands for data that belongs
        // to the component upstream.
        if (IsInputOperand(pVar->m_name))
            continue;
        if (pVar->m_kind == CVar::kindDouble)
            pContext->m_doubleVariables.push_back(pVar);
        else
            pContext->m_floatVariables.push_back(pVar);
    }
}

void CInstDynBase2::ForwardInitSound(uint32_t passId, CSoundProcess* pVoices, int lane)
{
    InitInputLanes(*this, passId, pVoices, lane);
}

void* CInstDynBase2::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int extra)
{
    if (!FirstInitLaneVisit(passId, lane))
        return nullptr;
    // Inputs first, then the own lane: HasPlainInitLanes promises the engine exactly this
    // sequence, so a change here must be matched there.
    InitInputLanes(*this, passId, pVoices, lane);
    return InitOwnLane(passId, pVoices, lane, extra);
}

bool CInstDynBase2::FirstInitLaneVisit(uint32_t passId, int lane)
{
    return FirstLaneVisit(m_initSoundPass, m_initSoundLane, passId, lane);
}

void* CInstDynBase2::InitOwnLane(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex)
{
    // The initial values are written before the hook runs, so an override of OnCodeBuilt finds
    // them in place and can replace them.
    WriteCodeLane(*this, OwnCode(), passId, pVoices, lane, &m_varRoles);
    return OnCodeBuilt(passId, pVoices, lane, outIndex);
}

int CInstDynBase2::R2L_GetOffset(int outIndex)
{
    if (outIndex < 0)
        throw CInvalidArgException("negative output index");
    // The bound is the last offset pass, not the number of outputs: before the first pass even
    // index 0 is reported and answered with 0.
    if (outIndex >= static_cast<int>(m_outOffsets.size()))
    {
        CString caption = m_pParentInstCustom ? m_pParentInstCustom->GetCaption() : GetCaption();
        CString text;
        text.Format("CInstDynBase2::R2L_GetOffset> error: outIndex>=m_outOffsets.GetSize()\r\ncaption=%s",
                    caption.GetString());
        ShowMessage(text);
        return 0;
    }
    return m_outOffsets[size_t(outIndex)];
}

void CInstDynBase2::R2L_MarkStream(uint32_t passId, int value, int /*outIndex*/)
{
    if (passId == m_markPass)
        return;
    // Marked before the links are followed, so a feedback loop that comes back here stops.
    m_markPass = passId;
    for (int i = 0; i < GetInputCount(); i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        for (int k = 0; k < pInput->GetLinkCount(); k++)
            pInput->GetLink(k)->R2L_MarkStream(passId, value);
    }
}

void CInstDynBase2::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int /*inIndex*/)
{
    if (passId == m_listPass)
        return;
    m_listPass = passId;
    // The walk spreads to both sides, outputs and then inputs, and the mark set above is what ends
    // it. The qualified call counts the outputs of CInst even where a derived class overrides
    // GetOutputCount.
    for (int i = 0; i < CInst::GetOutputCount(); i++)
        GetOutputAt(short(i))->L2R_GetCompileInsts(passId, pList);
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->CollectCompileInsts(passId, pList);
}

void CInstDynBase2::R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int /*outIndex*/)
{
    // Shares its mark with L2R_GetCompileInsts, so whichever direction arrives first does the
    // spreading, here with the inputs ahead of the outputs.
    if (passId == m_listPass)
        return;
    m_listPass = passId;
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(short(i))->CollectCompileInsts(passId, pList);
    for (int i = 0; i < CInst::GetOutputCount(); i++)
        GetOutputAt(short(i))->L2R_GetCompileInsts(passId, pList);
}

int CInstDynBase2::L2R_ReLink(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_relinkPass)
        return 0;
    m_relinkPass = passId;
    int result = 0;
    for (int i = 0; i < CInst::GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        // The answer is that of the last link followed, not a sum; without links it stays 0.
        for (int k = 0; k < pOutput->GetLinkCount(); k++)
            result = pOutput->GetLink(k)->L2R_ReLink(passId);
    }
    return result;
}

bool CInstDynBase2::L2R_AmIRunning(uint32_t triggerId, int /*inIndex*/)
{
    // The mark is shared with R2L_MarkStream, so a query needs an id that no marking walk has just
    // used, or it answers false at once. A path that loops back here also gets false and so does
    // not count as running.
    if (triggerId == m_markPass)
        return false;
    m_markPass = triggerId;
    for (int i = 0; i < CInst::GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        for (int k = 0; k < pOutput->GetLinkCount(); k++)
        {
            if (pOutput->GetLink(k)->L2R_AmIRunning(triggerId))
                return true;
        }
    }
    return false;
}

int CInstDynBase2::L2R_StreamInputChanged(uint32_t /*triggerId*/, short inIndex)
{
    CInstInput* pInput = GetInputAt(inIndex);
    CCode* pCode = OwnCode();
    if (!pCode || !pInput)
        return 0;
    const int offset = pInput->R2L_GetOffset();
    const CString label = pInput->GetName();
    // A variable named after the input's label takes precedence over the numbered operand, and
    // only one of them is set. If input 1 is labelled "freq" and the code has that variable, "in1"
    // keeps its address; if the code lacks it, "in1" gets the offset.
    if (!label.IsEmpty() && pCode->FindVar(label))
        pCode->SetVarAddress(label, offset);
    else if (pCode->FindVar(ConnectorOperand("in", inIndex)))
        pCode->SetVarAddress(ConnectorOperand("in", inIndex), offset);
    return 0;
}

// ---- CCodeOwner

CString CInstDynBase2::GetOutputName(int outIndex) const
{
    CInstOutput* pOutput = const_cast<CInstDynBase2*>(this)->GetOutputAt(short(outIndex));
    return pOutput ? pOutput->GetName() : CString();
}

void CInstDynBase2::SendTriggerOut(int outIndex, uint32_t triggerId)
{
    if (CInstOutput* pOutput = GetOutputAt(short(outIndex)))
        pOutput->L2R_TriggerId(triggerId);
}

void CInstDynBase2::SendMidiOut(int outIndex, uint32_t triggerId, uint8_t status)
{
    CInstOutput* pOutput = GetOutputAt(short(outIndex));
    if (!pOutput)
        return;
    // The message lives on this stack frame, so a receiver may use the pointer only during the
    // call.
    MidiMessage message(status, 0, 64, 100);
    pOutput->L2R_MidiEvent(triggerId, &message);
}
