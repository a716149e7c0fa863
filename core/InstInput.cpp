// CInstInput: construction, type and name, link list operations and
// notifications, and the pushes handed to the owner. Pulls are in
// InstInputPulls.cpp, stream passes in InstInputStream.cpp.
#include "core/InstInput.h"

#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "core/Inst.h"
#include "core/InstInputRecords.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/TimedEvent.h"

// Keeps an ordered list of links and stands between them and the owning component. The L2R methods
// hand a call to the owner with this input's index added, so one owner method can serve several
// inputs and tell them apart. The R2L methods go the other way, out through the links. With no
// owner a push does nothing, and one that returns a value gives a neutral answer: 0, false, null
// or, for the cursor, -1. When links change, LinksChanged tells the owner in a fixed order.
CInstInput::CInstInput(CInst* pOwner, int xOffset, int yOffset, int type)
    : CInstConnector(pOwner), m_xOffset(static_cast<int16_t>(xOffset)), m_yOffset(static_cast<int16_t>(yOffset))
{
}

CInstInput::~CInstInput()
{
    CutLinks();
}

// Works on a copy, because removing a link may edit the list being walked. The member list is
// emptied first, so anything called from RemoveEverywhere already finds this input without links.
void CInstInput::CutLinks()
{
    const CLinkList links = CopyLinks();
    m_links.RemoveAll();
    for (CObject* p : links)
        static_cast<CLink*>(p)->RemoveEverywhere();
}

int CInstInput::GetType() const
{
    // The type lives in the descriptor, not in the input, so an input without one reports 0.
    return m_pDesc ? m_pDesc->m_type : 0;
}

void CInstInput::SetType(int type)
{
    // Must come before the descriptor is replaced, since GetType reads through it. Setting the
    // same type twice therefore makes the previous type equal to the current one.
    m_previousType = static_cast<int16_t>(GetType());
    m_pDesc = GetInputTemplate(type);
}

// Link 0 alone decides; later links are not asked. The answer is 0 without links and also while
// link 0 has no output.
int CInstInput::GetSourceType()
{
    CLink* pLink = GetLink(0);
    CInstOutput* pOutput = pLink ? pLink->GetOutput() : nullptr;
    return pOutput ? pOutput->GetType() : 0;
}

// A label set on this input wins, even an empty one. Otherwise the help text of the owner's symbol
// at the same index is used, and an empty string when there is none.
CString CInstInput::GetName()
{
    if (m_pLabel)
        return *m_pLabel;
    CSymbol* pKind = m_pOwner ? m_pOwner->GetSymbol() : nullptr;
    CSymbInput* pDesc = pKind ? pKind->GetInput(m_index) : nullptr;
    return pDesc ? pDesc->m_helpText : CString();
}

// On false the four values are left unwritten, so the caller must test the result or preset them.
bool CInstInput::GetColour(int* pAlpha, int* pRed, int* pGreen, int* pBlue)
{
    const CSymbolConnector* pGlyph = m_pDesc ? m_pDesc->m_glyph : nullptr;
    if (!pGlyph)
        return false;
    *pAlpha = pGlyph->m_linkColour.alpha;
    *pRed = pGlyph->m_linkColour.red;
    *pGreen = pGlyph->m_linkColour.green;
    *pBlue = pGlyph->m_linkColour.blue;
    return true;
}

int CInstInput::GetGlyphIndex()
{
    const CSymbolConnector* pGlyph = m_pDesc ? m_pDesc->m_glyph : nullptr;
    return pGlyph ? pGlyph->m_glyphIndex : 0;
}

void CInstInput::SetOffset(int x, int y)
{
    // Offsets are held in 16 bits; values outside -32768 to 32767 do not survive the cast.
    m_xOffset = static_cast<int16_t>(x);
    m_yOffset = static_cast<int16_t>(y);
}

// Moves one link within the list. As "from", -1 means the last link; as "to", it means the end.
// With links A B C, from 0 to 2 gives B C A, and from 2 to 0 gives C A B. A position out of range,
// or an empty list, returns false and changes nothing.
bool CInstInput::MoveLink(int from, int to)
{
    const int length = GetLinkCount();
    if (length == 0 || from < -1 || from > length - 1 || to < -1 || to > length)
        return false;
    // Resolved only after the range check, which has already turned away the empty list.
    if (from == -1)
        from = length - 1;
    if (from == to)
        return true;
    CObject* pLink = m_links[from];
    // The link is taken out before it is put back, so "to" counts places in the shortened list.
    m_links.RemoveAt(from);
    // "to" may be the old length, one past the shortened list: append then,
    // never pad the list with an empty entry.
    if (to == -1 || to >= m_links.GetSize())
        m_links.Add(pLink);
    else
        m_links.InsertAt(to, pLink);
    // Each link stores its own position, which has to follow the new order.
    Renumber();
    return true;
}

// AttachLinks is the counterpart. The copy keeps the walk steady whatever a detach does to the
// lists.
void CInstInput::DetachLinks()
{
    for (CObject* p : CopyLinks())
        static_cast<CLink*>(p)->DetachFromOutput();
}

void CInstInput::AttachLinks()
{
    // Last detached first: each far end's list and the module's list get
    // back the order they had.
    const CLinkList links = CopyLinks();
    // Links detached as 0, 1, 2 come back as 2, 1, 0, so each step undoes the latest detach still
    // open.
    for (int i = links.GetSize() - 1; i >= 0; i--)
        static_cast<CLink*>(links[i])->ReattachToOutput();
}

// Does nothing until the input has an owner that belongs to a synth.
void CInstInput::LinksChanged()
{
    if (!m_pOwner || !m_pOwner->GetSynth())
        return;
    const int type = GetType();     // 0 without a descriptor: not a stream
    // A trigger needs at least one link left, so removing the last link sends none, though the
    // three notifications below still go out.
    if (!IsStreamConnType(type) && type != ConnTemplate && m_pOwner->TriggerOnConnect(m_index)
        && GetLinkCount() > 0)
    {
        m_pOwner->L2R_TriggerId(FreshTriggerId(), m_index);
    }
    m_pOwner->OnInputLinkChanged(m_index);
    // Each call gets a fresh id, because a receiver that takes an id only once would ignore a
    // second call carrying the same one.
    m_pOwner->L2R_LinkChanged(FreshTriggerId(), m_index);
    m_pOwner->L2R_RelinkInLinksChanged(FreshTriggerId(), m_index);
}

int CInstInput::R2L_SetInOutType(uint32_t passId, int type)
{
    int answer = 0;
    // Every link is asked, but each answer overwrites the one before: answers 3 and then 5 return
    // 5. Without links the result is 0.
    ForEachLink([&](CLink* pLink) { answer = pLink->R2L_SetInOutType(passId, type); });
    return answer;
}

// ---- Pushes to the owner

void CInstInput::L2R_TriggerId(uint32_t triggerId)
{
    if (m_pOwner)
        m_pOwner->L2R_TriggerId(triggerId, m_index);
}

void CInstInput::L2R_BusTriggerId(CString name, uint32_t triggerId)
{
    if (m_pOwner)
        m_pOwner->L2R_BusTriggerId(name, triggerId, m_index);
}

void CInstInput::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage)
{
    if (m_pOwner)
        m_pOwner->L2R_MidiEvent(triggerId, pMessage, m_index);
}

void CInstInput::L2R_MidiAllNotesOff(uint32_t triggerId)
{
    if (m_pOwner)
        m_pOwner->L2R_MidiAllNotesOff(triggerId, m_index);
}

void CInstInput::L2R_SetStreamOffset(int offset, int b)
{
    if (m_pOwner)
        m_pOwner->L2R_SetStreamOffset(offset, b, m_index);
}

void CInstInput::L2R_SetStreamOffset2(int a, int b, int c)
{
    if (m_pOwner)
        m_pOwner->L2R_SetStreamOffset2(a, b, c, m_index);
}

void CInstInput::L2R_GetGuiInsts(CObArray* pList, uint32_t passId)
{
    if (m_pOwner)
        m_pOwner->L2R_GetGuiInsts(pList, passId, m_index);
}

void CInstInput::L2R_GetPresetInsts(CObArray* pList)
{
    if (m_pOwner)
        m_pOwner->L2R_GetPresetInsts(pList, m_index);
}

void CInstInput::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId)
{
    if (m_pOwner)
        m_pOwner->L2R_GetWirelessOuts(pList, passId, m_index);
}

CObject* CInstInput::L2R_GetRule(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->L2R_GetRule(triggerId, m_index) : nullptr;
}

void CInstInput::L2R_Mouse(uint32_t passId, MouseEvent* pEvent)
{
    if (m_pOwner)
        m_pOwner->L2R_Mouse(passId, pEvent, m_index);
}

void CInstInput::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                          void* pContext, const Area* pClip)
{
    if (m_pOwner)
        m_pOwner->L2R_Draw(passId, pGraphics, originX, originY, scale, m_index, pContext, pClip);
}

bool CInstInput::L2R_HitTest(int flag, uint32_t passId, float x, float y)
{
    return m_pOwner ? m_pOwner->L2R_HitTest(flag, passId, x, y, m_index) : false;
}

int CInstInput::L2R_QueryInputType(int argument)
{
    return m_pOwner ? m_pOwner->L2R_QueryInputType(argument, m_index) : 0;
}

void CInstInput::L2R_SetVstParameter(uint32_t triggerId, int index, float value)
{
    if (m_pOwner)
        m_pOwner->L2R_SetVstParameter(triggerId, index, value, m_index);
}

int CInstInput::L2R_SetNProgs(int count)
{
    return m_pOwner ? m_pOwner->L2R_SetNProgs(count, m_index) : 0;
}

void CInstInput::L2R_SetCurrentProg(int program, bool force)
{
    if (m_pOwner)
        m_pOwner->L2R_SetCurrentProg(program, force, m_index);
}

void CInstInput::L2R_PresetUpdate(int value)
{
    if (m_pOwner)
        m_pOwner->L2R_PresetUpdate(value, m_index);
}

int CInstInput::L2R_SaveCurrentProg()
{
    return m_pOwner ? m_pOwner->L2R_SaveCurrentProg(m_index) : 0;
}

void CInstInput::L2R_SetLock(bool lock)
{
    if (m_pOwner)
        m_pOwner->L2R_SetLock(lock, m_index);
}

int CInstInput::L2R_ReLink(uint32_t passId)
{
    return m_pOwner ? m_pOwner->L2R_ReLink(passId, m_index) : 0;
}

void CInstInput::L2R_BusReLink(CString name, uint32_t passId)
{
    if (m_pOwner)
        m_pOwner->L2R_BusReLink(name, passId, m_index);
}

void CInstInput::L2R_BusOffsetChange(int value, CString name)
{
    if (m_pOwner)
        m_pOwner->L2R_BusOffsetChange(value, name, m_index);
}

void CInstInput::L2R_LinkChanged(uint32_t passId)
{
    if (m_pOwner)
        m_pOwner->L2R_LinkChanged(passId, m_index);
}

int CInstInput::L2R_StreamInputChanged(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->L2R_StreamInputChanged(triggerId, static_cast<short>(m_index)) : 0;
}

int CInstInput::L2R_RelinkInLinksChanged(uint32_t passId)
{
    return m_pOwner ? m_pOwner->L2R_RelinkInLinksChanged(passId, m_index) : 0;
}

void CInstInput::L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet)
{
    if (m_pOwner)
        m_pOwner->L2R_RecordSet(triggerId, pRecordSet, m_index);
}

bool CInstInput::L2R_AmIRunning(uint32_t triggerId)
{
    return m_pOwner ? m_pOwner->L2R_AmIRunning(triggerId, m_index) : false;
}

void CInstInput::L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f)
{
    if (m_pOwner)
        m_pOwner->L2R_VoiceNew(a, b, c, d, e, f, m_index);
}

void CInstInput::L2R_VoiceAttack(int a, int b, int c, int d, int e)
{
    if (m_pOwner)
        m_pOwner->L2R_VoiceAttack(a, b, c, d, e, m_index);
}

void CInstInput::L2R_VoiceUpdate(int a, int b, int c, int d, int e)
{
    if (m_pOwner)
        m_pOwner->L2R_VoiceUpdate(a, b, c, d, e, m_index);
}

void CInstInput::L2R_VoiceRelease(int a, int b, int c, int d, int e)
{
    if (m_pOwner)
        m_pOwner->L2R_VoiceRelease(a, b, c, d, e, m_index);
}

void CInstInput::L2R_VoiceEvent(int a, int b, float c, float d, int e, int f, CInst* g)
{
    if (m_pOwner)
        m_pOwner->L2R_VoiceEvent(a, b, c, d, e, f, g, m_index);
}

void CInstInput::L2R_VoiceKill(int a, int b)
{
    if (m_pOwner)
        m_pOwner->L2R_VoiceKill(a, b, m_index);
}

void CInstInput::L2R_VoiceAttackEx(int a, int b, float c, float d, int e, int f)
{
    if (m_pOwner)
        m_pOwner->L2R_VoiceAttackEx(a, b, c, d, e, f, m_index);
}

void CInstInput::L2R_VoiceUpdateEx(int a, int b, float c, float d, int e, int f)
{
    if (m_pOwner)
        m_pOwner->L2R_VoiceUpdateEx(a, b, c, d, e, f, m_index);
}

void CInstInput::T_Event(CTimedEventBase* pEvent)
{
    if (!m_pOwner || !pEvent)
        return;
    // The event sees the links before the owner handles it, and it gets the member list itself,
    // not a copy.
    pEvent->OnInputLinks(m_links);
    m_pOwner->T_Event(pEvent, m_index);
}

// ---- Compile collection

void CInstInput::L2R_GetCompileInsts(uint32_t passId, CObArray* pList)
{
    // An input that is not a stream ends the collection here, for the owner as well as the links.
    if (!m_pOwner || !IsStreamConnType(GetType()))
        return;
    // The owner goes first, so what it adds to the list comes ahead of what the links add.
    m_pOwner->L2R_GetCompileInsts(pList, passId, m_index);
    CollectCompileInsts(passId, pList);
}

void CInstInput::L2R_BusGetCompileInsts(CString name, uint32_t passId, CObArray* pList)
{
    if (m_pOwner)
        m_pOwner->L2R_BusGetCompileInsts(name, pList, passId, m_index);
}

void CInstInput::CollectCompileInsts(uint32_t passId, CObArray* pList)
{
    // Tested again because this method can also be called directly, without the check in
    // L2R_GetCompileInsts. It needs no owner.
    if (!IsStreamConnType(GetType()))
        return;
    ForEachLink([&](CLink* pLink) { pLink->CollectCompileInsts(passId, pList); });
}

// ---- Geometry and view chain

int CInstInput::GetX()
{
    // Without an owner the offset alone is the position.
    return m_pOwner ? m_pOwner->GetX() + m_xOffset : m_xOffset;
}

int CInstInput::GetY()
{
    return m_pOwner ? m_pOwner->GetY() + m_yOffset : m_yOffset;
}

int CInstInput::GetGridX()
{
    return GetOwnerX() + m_xOffset;
}

int CInstInput::GetGridY()
{
    return GetOwnerY() + m_yOffset;
}

// The four values are both input and result. Links are tried in list order and the first that
// succeeds ends the search.
bool CInstInput::QueryWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH)
{
    // A link that fails may already have changed the values. If link 0 moves x from 4 to 9 and
    // then fails, link 1 must still start from 4.
    const float x = *pX, y = *pY, w = *pW, h = *pH;
    for (int i = 0; i < GetLinkCount(); i++)
    {
        *pX = x;
        *pY = y;
        *pW = w;
        *pH = h;
        if (GetLink(i)->R2L_GetWndArea(triggerId, pX, pY, pW, pH))
            return true;
    }
    *pX = x;
    *pY = y;
    *pW = w;
    *pH = h;
    // When no link answers, the caller gets its own values back unchanged.
    return false;
}

int CInstInput::L2R_GetMouseCursor(uint32_t passId, float x, float y)
{
    // The "no answer" value here is -1, not 0 as in the other integer pushes.
    return m_pOwner ? m_pOwner->L2R_GetMouseCursor(passId, m_index, x, y) : -1;
}

Area* CInstInput::R2L_GetViewArea(uint32_t triggerId)
{
    // Only link 0 is asked, unlike QueryWndArea, which goes on to the next link. Null means there
    // is no link or that link had no area to give.
    CLink* pLink = GetLink(0);
    return pLink ? pLink->R2L_GetViewArea(triggerId) : nullptr;
}

void CInstInput::L2R_ViewAreaChanged(uint32_t triggerId)
{
    if (m_pOwner)
        m_pOwner->L2R_ViewAreaChanged(triggerId, m_index);
}

uint8_t CInstInput::GetPosition(const CLink* pLink) const
{
    return pLink->GetInputPosition();
}

// Const because the position is stored in the link, on its input side; the input itself does not
// change.
void CInstInput::SetPosition(CLink* pLink, int position) const
{
    pLink->SetInputPosition(position);
}
