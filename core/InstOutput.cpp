// CInstOutput: construction, type and name, link notifications, the
// downstream walks and pushes, and the pulls handed to the owner unchanged.
// The converting pulls are in InstOutputPulls.cpp, stream constants in
// InstOutputStream.cpp.
#include "core/InstOutput.h"

#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutputRecords.h"
#include "core/Link.h"
#include "core/MouseEvent.h"
#include "core/TimedEvent.h"

CInstOutput::CInstOutput(CInst* pOwner, int xOffset, int yOffset, int type)
    : CInstConnector(pOwner), m_xOffset(static_cast<uint8_t>(xOffset)), m_yOffset(static_cast<uint8_t>(yOffset))
{
}

CInstOutput::~CInstOutput()
{
    // CutLinks may have run before; a second run finds no links and no process to leave.
    CutLinks();
}

void CInstOutput::CutLinks()
{
    // The voice group that holds our lanes must not call us once we are gone.
    if (CSoundProcess* pProcess = m_pStreamConst ? m_pStreamConst->m_pProcess : nullptr)
    {
        // The audio lock covers both leaving the process and clearing the pointer, and is released
        // before the links are cut.
        CGlobalAudioLock audioLock;
        pProcess->RemoveConstantOutput(this);
        // Clearing the pointer makes a later CutLinks skip this block, so the output is removed
        // from the process only once.
        m_pStreamConst->m_pProcess = nullptr;
    }
    // The links are copied and the member list is emptied before any link is told to go. The loop
    // therefore does not depend on a list that the removal may change.
    const CLinkList links = CopyLinks();
    m_links.RemoveAll();
    for (CObject* p : links)
        static_cast<CLink*>(p)->RemoveEverywhereFromOutput();
}

int CInstOutput::GetType() const
{
    // Type 0 stands for an output without a template; callers below compare against it.
    return m_pDesc ? m_pDesc->m_type : 0;
}

void CInstOutput::SetType(int type)
{
    // The old type has to be read before the next line replaces the template it comes from.
    m_previousType = static_cast<int16_t>(GetType());
    m_pDesc = GetOutputTemplate(type);
}

int CInstOutput::GetLinkedInputType(int argument)
{
    // Links are asked in list order and the first concrete type wins. A link without an input is
    // passed over, and the answer is 0 when no link leads to a concrete type.
    for (int i = 0; i < GetLinkCount(); i++)
    {
        CInstInput* pInput = GetLink(i)->GetInput();
        if (!pInput)
            continue;
        int type = pInput->GetType();
        // An input that is untyped or still a template has no type of its own to give, so the
        // question is passed on through it. If that brings no concrete type either, the next link
        // is tried.
        if (type == 0 || type == ConnTemplate)
            type = pInput->L2R_QueryInputType(argument);
        if (type != 0 && type != ConnTemplate)
            return type;
    }
    return 0;
}

CString CInstOutput::GetName()
{
    // The output's own label takes precedence. Without one, the name is the help text that the
    // owner's symbol holds for the output at the same index, or empty when the owner, symbol or
    // description is absent.
    if (m_pLabel)
        return *m_pLabel;
    CSymbol* pKind = m_pOwner ? m_pOwner->GetSymbol() : nullptr;
    CSymbOutput* pDesc = pKind ? pKind->GetOutput(m_index) : nullptr;
    return pDesc ? pDesc->m_helpText : CString();
}

bool CInstOutput::GetColour(int* pAlpha, int* pRed, int* pGreen, int* pBlue)
{
    const CSymbolConnector* pGlyph = m_pDesc ? m_pDesc->m_glyph : nullptr;
    // On false the four colour values are left untouched, so the caller must test the result
    // before using them.
    if (!pGlyph)
        return false;
    *pAlpha = pGlyph->m_linkColour.alpha;
    *pRed = pGlyph->m_linkColour.red;
    *pGreen = pGlyph->m_linkColour.green;
    *pBlue = pGlyph->m_linkColour.blue;
    return true;
}

int CInstOutput::GetGlyphIndex()
{
    return m_pDesc ? m_pDesc->m_glyphIndex : 0;
}

void CInstOutput::SetOffset(int x, int y)
{
    // Each offset is held in one byte, so the range is 0 to 255 grid units from the owner's
    // origin.
    m_xOffset = static_cast<uint8_t>(x);
    m_yOffset = static_cast<uint8_t>(y);
}

void CInstOutput::DetachLinks()
{
    // The loop runs over a copy, so a change to the link list while a link detaches does not
    // disturb it.
    for (CObject* p : CopyLinks())
        static_cast<CLink*>(p)->DetachFromInput();
}

void CInstOutput::AttachLinks()
{
    // Last detached first, as CInstInput::AttachLinks.
    const CLinkList links = CopyLinks();
    // Links detached in the order A, B, C are attached again as C, B, A.
    for (int i = links.GetSize() - 1; i >= 0; i--)
        static_cast<CLink*>(links[i])->ReattachToInput();
}

void CInstOutput::LinksChanged()
{
    // The owner hears of the change before anything downstream does, and is told which of its
    // outputs is concerned.
    if (m_pOwner)
        m_pOwner->OnOutputLinkChanged(m_index);
    // The two walks from here take separate fresh ids, so the relink does not run under the id of
    // the walk that announces the change.
    L2R_LinkChanged(FreshTriggerId());
    // The same five types are listed in L2R_RelinkInLinksChanged, which returns at once for
    // others. A type added to one list must be added to the other.
    switch (GetType())
    {
    case ConnPoly:
    case ConnMono:
    case ConnPolyInt:
    case ConnMono4:
    case ConnStream:
        L2R_RelinkInLinksChanged(FreshTriggerId());
        break;
    default:
        break;
    }
}

// ---- Downstream walks

void CInstOutput::L2R_TriggerId(uint32_t triggerId)
{
    CSynth* pSynth = m_pOwner ? m_pOwner->GetSynth() : nullptr;
    // The decision is stored because the links may change while the trigger runs. Testing the
    // count again afterwards could leave RaiseFanOut and LowerFanOut unpaired.
    const bool fanOut = pSynth && GetLinkCount() > 1;
    if (fanOut)
        pSynth->RaiseFanOut();
    ForEachLink([&](CLink* pLink) { pLink->L2R_TriggerId(triggerId); });
    if (fanOut)
        pSynth->LowerFanOut();
    // The stream constant is refreshed only after the links have been triggered, and only with a
    // synth, an existing constant and a type that keeps one.
    if (pSynth && m_pStreamConst && KeepsStreamConst())
        RefreshStreamConst(triggerId);
}

void CInstOutput::L2R_LinkChanged(uint32_t passId)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_LinkChanged(passId); });
}

int CInstOutput::L2R_RelinkInLinksChanged(uint32_t passId)
{
    switch (GetType())
    {
    case ConnPoly:
    case ConnMono:
    case ConnPolyInt:
    case ConnMono4:
    case ConnStream:
        break;
    default:
        return 0;
    }
    int answer = 0;
    // Each link's answer overwrites the one before, so the last link decides: answers of 1 and
    // then 0 return 0. With no links the result stays 0.
    ForEachLink([&](CLink* pLink) { answer = pLink->L2R_RelinkInLinksChanged(passId); });
    return answer;
}

void CInstOutput::L2R_GetCompileInsts(uint32_t passId, CObArray* pList)
{
    // Instances are gathered only along stream connections; for other types the list is left as it
    // is.
    if (!IsStreamConnType(GetType()))
        return;
    ForEachLink([&](CLink* pLink) { pLink->L2R_GetCompileInsts(passId, pList); });
}

void CInstOutput::CollectCompileInsts(uint32_t passId, CObArray* pList)
{
    if (!m_pOwner || !IsStreamConnType(GetType()))
        return;
    // The owner's side is collected first and the downstream side second, both into the same list
    // and under the same pass id. The order in which instances enter the list depends on this
    // sequence.
    m_pOwner->R2L_GetCompileInsts(pList, passId, m_index);
    L2R_GetCompileInsts(passId, pList);
}

void CInstOutput::L2R_BusGetCompileInsts(CString name, uint32_t passId, CObArray* pList)
{
    // The bus walk is the counterpart of the stream walk above, and the type test keeps the two
    // apart.
    if (GetType() != ConnBus)
        return;
    ForEachLink([&](CLink* pLink) { pLink->L2R_BusGetCompileInsts(name, passId, pList); });
}

void CInstOutput::BusCollectCompileInsts(CString name, uint32_t passId, CObArray* pList)
{
    if (!m_pOwner || GetType() != ConnBus)
        return;
    // On the owner's side the bus collection goes through R2L_BusAllocateOffsets2, which receives
    // the same list and pass id as the downstream walk that follows.
    m_pOwner->R2L_BusAllocateOffsets2(name, passId, pList, m_index);
    L2R_BusGetCompileInsts(name, passId, pList);
}

// ---- Pushes through every link

void CInstOutput::L2R_BusTriggerId(CString name, uint32_t triggerId)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_BusTriggerId(name, triggerId); });
}

void CInstOutput::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_MidiEvent(triggerId, pMessage); });
}

void CInstOutput::L2R_MidiAllNotesOff(uint32_t triggerId)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_MidiAllNotesOff(triggerId); });
}

void CInstOutput::L2R_SetStreamOffset(int offset, int b)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_SetStreamOffset(offset, b); });
}

void CInstOutput::L2R_SetStreamOffset2(int a, int b, int c)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_SetStreamOffset2(a, b, c); });
}

void CInstOutput::L2R_SetVstParameter(uint32_t triggerId, int index, float value)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_SetVstParameter(triggerId, index, value); });
}

int CInstOutput::L2R_SetNProgs(int count)
{
    int answer = 0;
    // Only the answer of the last link is returned, though the count is sent to the earlier ones
    // as well. The result is 0 without links.
    ForEachLink([&](CLink* pLink) { answer = pLink->L2R_SetNProgs(count); });
    return answer;
}

void CInstOutput::L2R_SetCurrentProg(int program, bool force)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_SetCurrentProg(program, force); });
}

void CInstOutput::L2R_PresetUpdate(int value)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_PresetUpdate(value); });
}

int CInstOutput::L2R_SaveCurrentProg()
{
    int answer = 0;
    // As with L2R_SetNProgs, the last link's answer is the one returned.
    ForEachLink([&](CLink* pLink) { answer = pLink->L2R_SaveCurrentProg(); });
    return answer;
}

void CInstOutput::L2R_SetLock(bool lock)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_SetLock(lock); });
}

void CInstOutput::L2R_GetGuiInsts(CObArray* pList, uint32_t passId)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_GetGuiInsts(pList, passId); });
}

void CInstOutput::L2R_GetPresetInsts(CObArray* pList)
{
    // Unlike the two neighbouring collectors, this one carries no pass id, only the list.
    ForEachLink([&](CLink* pLink) { pLink->L2R_GetPresetInsts(pList); });
}

void CInstOutput::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_GetWirelessOuts(pList, passId); });
}

void CInstOutput::L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_RecordSet(triggerId, pRecordSet); });
}

int CInstOutput::L2R_ReLink(uint32_t passId)
{
    int answer = 0;
    // An earlier link's answer is lost when a later one replaces it, so the result does not say
    // whether any link returned a nonzero value.
    ForEachLink([&](CLink* pLink) { answer = pLink->L2R_ReLink(passId); });
    return answer;
}

int CInstOutput::L2R_StreamInputChanged(uint32_t triggerId)
{
    int answer = 0;
    ForEachLink([&](CLink* pLink) { answer = pLink->L2R_StreamInputChanged(triggerId); });
    return answer;
}

bool CInstOutput::L2R_AmIRunning(uint32_t triggerId)
{
    bool running = false;
    // The call stands to the left of the or, so a link is still asked after an earlier one
    // answered true. Swapping the operands would cut the walk short at the first running link.
    ForEachLink([&](CLink* pLink) { running = pLink->L2R_AmIRunning(triggerId) || running; });
    return running;
}

CObject* CInstOutput::L2R_GetRule(uint32_t triggerId)
{
    // One rule is wanted, so only the first link is asked. Without links the result is null.
    CLink* pLink = GetLink(0);
    return pLink ? pLink->L2R_GetRule(triggerId) : nullptr;
}

void CInstOutput::L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_VoiceNew(a, b, c, d, e, f); });
}

void CInstOutput::L2R_VoiceAttack(int a, int b, int c, int d, int e)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_VoiceAttack(a, b, c, d, e); });
}

void CInstOutput::L2R_VoiceUpdate(int a, int b, int c, int d, int e)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_VoiceUpdate(a, b, c, d, e); });
}

void CInstOutput::L2R_VoiceRelease(int a, int b, int c, int d, int e)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_VoiceRelease(a, b, c, d, e); });
}

void CInstOutput::L2R_VoiceEvent(int a, int b, float c, float d, int e, int f, CInst* g)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_VoiceEvent(a, b, c, d, e, f, g); });
}

void CInstOutput::L2R_VoiceKill(int a, int b)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_VoiceKill(a, b); });
}

void CInstOutput::L2R_VoiceAttackEx(int a, int b, float c, float d, int e, int f)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_VoiceAttackEx(a, b, c, d, e, f); });
}

void CInstOutput::L2R_VoiceUpdateEx(int a, int b, float c, float d, int e, int f)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_VoiceUpdateEx(a, b, c, d, e, f); });
}

void CInstOutput::L2R_BusReLink(CString name, uint32_t passId)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_BusReLink(name, passId); });
}

void CInstOutput::L2R_BusOffsetChange(int value, CString name)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_BusOffsetChange(value, name); });
}

void CInstOutput::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                           void* pContext, const Area* pClip)
{
    // Hit tests and mouse events go through the links from last to first, so a change to the
    // drawing order here has to be weighed against those walks.
    ForEachLink([&](CLink* pLink)
    {
        pLink->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
    });
}

bool CInstOutput::L2R_HitTest(int flag, uint32_t passId, float x, float y)
{
    // The walk starts at the last link and stops at the first hit, so later links take precedence
    // over earlier ones.
    for (int i = GetLinkCount() - 1; i >= 0; i--)
    {
        CLink* pLink = GetLink(i);
        if (pLink && pLink->L2R_HitTest(flag, passId, x, y))
            return true;
    }
    return false;
}

void CInstOutput::L2R_Mouse(uint32_t passId, MouseEvent* pEvent)
{
    if (!pEvent)
        return;
    // The stop mark is read before each link, so an event that arrives already stopped reaches
    // none, and a link that sets it keeps the event from the links before it in the list.
    for (int i = GetLinkCount() - 1; i >= 0 && !pEvent->m_stop; i--)
    {
        if (CLink* pLink = GetLink(i))
            pLink->L2R_Mouse(passId, pEvent);
    }
}

void CInstOutput::T_Event(CTimedEventBase* pEvent)
{
    if (!pEvent)
        return;
    // A single link gets the event directly: with no second receiver there is no value to
    // preserve.
    if (GetLinkCount() == 1)
    {
        GetLink(0)->T_Event(pEvent);
        return;
    }
    if (GetLinkCount() == 0)
        return;
    // The value is saved once, before any link sees the event, because a receiver may change it.
    pEvent->SaveValue();
    ForEachLink([&](CLink* pLink)
    {
        // Restoring before each link gives them the same starting value. If the event carries 5
        // and the first link turns it into 7, the second still receives 5. After the loop the
        // event holds whatever the last link left in it.
        pEvent->RestoreValue();
        pLink->T_Event(pEvent);
    });
}

// ---- Pulls to the owner

Area* CInstOutput::R2L_GetArea(uint32_t triggerId)
{
    // The pulls from here on share one pattern: the owner does the work, and m_index goes along as
    // the last argument so that an owner with several outputs knows which one is asked. Without an
    // owner a pointer result is null, so callers must test it.
    return m_pOwner ? m_pOwner->R2L_GetArea(triggerId, m_index) : nullptr;
}

ArgbColour* CInstOutput::R2L_GetColor(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetColor(triggerId, m_index) : nullptr;
}

gfx::Pen* CInstOutput::R2L_GetPen(uint32_t triggerId, float scale)
{
    // The scale is handed on as it came; nothing is converted or kept here.
    return m_pOwner ? m_pOwner->R2L_GetPen(triggerId, scale, m_index) : nullptr;
}

gfx::Font* CInstOutput::R2L_GetFont(uint32_t triggerId, float scale)
{
    return m_pOwner ? m_pOwner->R2L_GetFont(triggerId, scale, m_index) : nullptr;
}

PointArray* CInstOutput::R2L_GetPointArray(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetPointArray(triggerId, m_index) : nullptr;
}

CVQBitmap* CInstOutput::R2L_GetVQBitmap(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetVQBitmap(triggerId, m_index) : nullptr;
}

gfx::StringFormat* CInstOutput::R2L_GetStringFormat(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetStringFormat(triggerId, m_index) : nullptr;
}

Graph* CInstOutput::R2L_GetGraph(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetGraph(triggerId, m_index) : nullptr;
}

CCode* CInstOutput::R2L_GetCode(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetCode(triggerId, m_index) : nullptr;
}

VstParamInfo* CInstOutput::R2L_GetVstParamInfo(uint32_t triggerId, int param)
{
    return m_pOwner ? m_pOwner->R2L_GetVstParamInfo(triggerId, param, m_index) : nullptr;
}

bool CInstOutput::R2L_GetVstCanDo(uint32_t triggerId, CString capability)
{
    // False can mean that the owner declined or that there is no owner; the caller cannot tell
    // which.
    return m_pOwner ? m_pOwner->R2L_GetVstCanDo(triggerId, capability, m_index) : false;
}

CInstCustom* CInstOutput::R2L_GetInstCustom(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetInstCustom(triggerId, m_index) : nullptr;
}

CBitmapArray* CInstOutput::R2L_GetBitmapArray(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetBitmapArray(triggerId, m_index) : nullptr;
}

gfx::Bitmap* CInstOutput::R2L_GetBitmap(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetBitmap(triggerId, m_index) : nullptr;
}

cv::Mat* CInstOutput::R2L_GetImage(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetImage(triggerId, m_index) : nullptr;
}

StringVector* CInstOutput::R2L_GetStringArray(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetStringArray(triggerId, m_index) : nullptr;
}

IntVector* CInstOutput::R2L_GetIntArray(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetIntArray(triggerId, m_index) : nullptr;
}

FloatVector* CInstOutput::R2L_GetFloatArray(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetFloatArray(triggerId, m_index) : nullptr;
}

MemBuffer* CInstOutput::R2L_GetMem(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetMem(triggerId, m_index) : nullptr;
}

MemBufferArray* CInstOutput::R2L_GetMemArray(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetMemArray(triggerId, m_index) : nullptr;
}

CDatabase* CInstOutput::R2L_GetDataBase(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetDataBase(triggerId, m_index) : nullptr;
}

ColourMatrix* CInstOutput::R2L_GetColourMatrix(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetColourMatrix(triggerId, m_index) : nullptr;
}

float CInstOutput::R2L_BusGetFloat(CString name, uint32_t triggerId)
{
    // The bus pulls add the name of the bus member ahead of the usual arguments. A result of 0 may
    // be a real value or the fallback for an output without an owner.
    return m_pOwner ? m_pOwner->R2L_BusGetFloat(name, triggerId, m_index) : 0.0f;
}

int CInstOutput::R2L_BusGetInt(CString name, uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_BusGetInt(name, triggerId, m_index) : 0;
}

CString CInstOutput::R2L_BusGetString(CString name, uint32_t triggerId)
{
    // The fallback is an empty string, so the result can be used without a null test.
    return m_pOwner ? m_pOwner->R2L_BusGetString(name, triggerId, m_index) : CString();
}

Area* CInstOutput::R2L_BusGetArea(CString name, uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_BusGetArea(name, triggerId, m_index) : nullptr;
}

ArgbColour* CInstOutput::R2L_BusGetColor(CString name, uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_BusGetColor(name, triggerId, m_index) : nullptr;
}

Graph* CInstOutput::R2L_BusGetGraph(CString name, uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_BusGetGraph(name, triggerId, m_index) : nullptr;
}

gfx::Pen* CInstOutput::R2L_BusGetPen(CString name, uint32_t triggerId, float scale)
{
    return m_pOwner ? m_pOwner->R2L_BusGetPen(name, triggerId, scale, m_index) : nullptr;
}

FloatVector* CInstOutput::R2L_BusGetFloatArray(CString name, uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_BusGetFloatArray(name, triggerId, m_index) : nullptr;
}

IntVector* CInstOutput::R2L_BusGetIntArray(CString name, uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_BusGetIntArray(name, triggerId, m_index) : nullptr;
}

StringVector* CInstOutput::R2L_BusGetStringArray(CString name, uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_BusGetStringArray(name, triggerId, m_index) : nullptr;
}

ColourMatrix* CInstOutput::R2L_BusGetColourMatrix(CString name, uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_BusGetColourMatrix(name, triggerId, m_index) : nullptr;
}

void CInstOutput::R2L_BusSetInOutType(CString name, uint32_t passId, int type)
{
    // Without an owner the type request is dropped without notice, as there is no result to report
    // it.
    if (m_pOwner)
        m_pOwner->R2L_BusSetInOutType(name, passId, type, m_index);
}

void CInstOutput::R2L_BusGetNames(uint32_t passId, CStringArray* pNames)
{
    // The list is handled by the owner alone; without one it keeps whatever the caller had put in
    // it.
    if (m_pOwner)
        m_pOwner->R2L_BusGetNames(passId, pNames, m_index);
}

void CInstOutput::R2L_Invalidate(uint32_t triggerId)
{
    if (m_pOwner)
        m_pOwner->R2L_Invalidate(triggerId, m_index);
}

void CInstOutput::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea)
{
    if (m_pOwner)
        m_pOwner->R2L_InvalidateArea(triggerId, pArea, m_index);
}

void CInstOutput::R2L_SetCapture(uint32_t triggerId, CLink* pRequester)
{
    // The requesting link is passed along with the output index, so the owner receives both the
    // link and the output it came through.
    if (m_pOwner)
        m_pOwner->R2L_SetCapture(triggerId, pRequester, m_index);
}

void CInstOutput::R2L_ReleaseCapture(uint32_t triggerId)
{
    if (m_pOwner)
        m_pOwner->R2L_ReleaseCapture(triggerId, m_index);
}

int CInstOutput::R2L_PresetChange(float value, CInst* pSource)
{
    return m_pOwner ? m_pOwner->R2L_PresetChange(value, pSource, m_index) : 0;
}

void CInstOutput::R2L_MarkStream(uint32_t passId, int value)
{
    if (m_pOwner)
        m_pOwner->R2L_MarkStream(passId, value, m_index);
}

int CInstOutput::R2L_SetInOutType(uint32_t passId, int type)
{
    // The type only travels upstream here. This output's own template and m_previousType change in
    // SetType, not in this call.
    return m_pOwner ? m_pOwner->R2L_SetInOutType(passId, type, m_index) : 0;
}

int CInstOutput::R2L_GetCodeSize(uint32_t passId, int section)
{
    // Without an owner the size is 0, which agrees with R2L_Compile writing nothing in that case.
    return m_pOwner ? m_pOwner->R2L_GetCodeSize(passId, section, m_index) : 0;
}

void CInstOutput::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos)
{
    // writePos is a reference handed through to the owner, so any advance the owner makes is seen
    // by the caller. Without an owner it stays where it was.
    if (m_pOwner)
        m_pOwner->R2L_Compile(passId, value, section, pCode, writePos, m_index);
}

void CInstOutput::R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode,
                                 int& writePos)
{
    if (m_pOwner)
        m_pOwner->R2L_BusCompile(name, passId, value, section, pCode, writePos, m_index);
}

void CInstOutput::R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset)
{
    // The offset is a running value passed by reference: what the owner changes carries over to
    // the caller's next allocation.
    if (m_pOwner)
        m_pOwner->R2L_BusAllocateOffsets(name, passId, offset, m_index);
}

void CInstOutput::R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext)
{
    if (m_pOwner)
        m_pOwner->R2L_BusInitData(name, passId, pContext, m_index);
}

void* CInstOutput::R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value)
{
    return m_pOwner ? m_pOwner->R2L_BusInitSound(name, passId, pProcess, value, m_index) : nullptr;
}

int CInstOutput::R2L_BusGetOffset(CString name)
{
    // 0 is also what an output without an owner answers, so it is no proof that the name was
    // found.
    return m_pOwner ? m_pOwner->R2L_BusGetOffset(name, m_index) : 0;
}

CString CInstOutput::GetDebugString()
{
    return CString();
}

// ---- Geometry and view chain

int CInstOutput::GetX()
{
    // An output without an owner has no origin to add its offset to and reports the fixed position
    // 1, as GetY does.
    return m_pOwner ? m_pOwner->GetX() + m_xOffset : 1;
}

int CInstOutput::GetY()
{
    return m_pOwner ? m_pOwner->GetY() + m_yOffset : 1;
}

int CInstOutput::GetGridX()
{
    // The owner's position is taken from GetOwnerX here, not from the owner directly as in GetX.
    return GetOwnerX() + m_xOffset;
}

int CInstOutput::GetGridY()
{
    return GetOwnerY() + m_yOffset;
}

bool CInstOutput::QueryWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH)
{
    // When there is no owner the result is false and the four values are not written, so they may
    // be used only after a true result.
    return m_pOwner ? m_pOwner->R2L_GetWndArea(triggerId, pX, pY, pW, pH, m_index) : false;
}

int CInstOutput::L2R_GetMouseCursor(uint32_t passId, float x, float y)
{
    for (int i = GetLinkCount() - 1; i >= 0; i--)
    {
        CLink* pLink = GetLink(i);
        // -1 means that no cursor was given, and an absent link is treated the same way, so the
        // search moves on to the next one.
        const int cursor = pLink ? pLink->L2R_GetMouseCursor(passId, x, y) : -1;
        // The first real answer wins. As the walk goes backwards, this is the same precedence that
        // L2R_HitTest gives the links.
        if (cursor != -1)
            return cursor;
    }
    return -1;
}

Area* CInstOutput::R2L_GetViewArea(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->R2L_GetViewArea(triggerId, m_index) : nullptr;
}

void CInstOutput::L2R_ViewAreaChanged(uint32_t triggerId)
{
    ForEachLink([&](CLink* pLink) { pLink->L2R_ViewAreaChanged(triggerId); });
}

uint8_t CInstOutput::GetPosition(const CLink* pLink) const
{
    // The position is kept by the link, not by the output. The link must not be null, and the
    // answer is a byte, so it lies between 0 and 255.
    return pLink->GetOutputPosition();
}

void CInstOutput::SetPosition(CLink* pLink, int position) const
{
    // The method can be const because only the link changes; the output's own state is untouched.
    pLink->SetOutputPosition(position);
}
