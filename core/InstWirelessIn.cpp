// CInstWirelessIn: sender list, pulls answered from the senders' inputs,
// stream passes summing several senders, type adoption and the record.
#include "core/InstWirelessIn.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstInputRecords.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/WirelessMark.h"
#include "core/WirelessSender.h"
#include "platform/file/Archive.h"

#include <algorithm>

namespace
{

// Stands in for a cable: what is pulled from output 0 is answered by input 0 of each wireless
// sender in m_senders. Pulls either combine the senders (sums, joined text, merged arrays) or ask
// the first one alone. Stream passes go straight through for one sender, while several share a sum
// slot whose offset and stamps live in the merge record; offsets must be allocated before code is
// compiled. The output type is negotiated between the links on the output and the first sender,
// with m_typeFlags telling a fixed type from an adopted one.
constexpr int kPropertiesStartTypeId = 400;

bool IsMonoOrPoly(int type)
{
    return type == ConnPoly || type == ConnMono || type == ConnMono4;
}

bool IsBoolStream(int type)
{
    return type == ConnPolyBoolean || type == ConnMonoBoolean;
}

int BooleanFormOf(int type)
{
    switch (type)
    {
    case ConnPoly:
        return ConnPolyBoolean;
    case ConnMono:
        return ConnMonoBoolean;
    case ConnPolyBoolean:
    case ConnMonoBoolean:
        return type;
    // ConnMono4 lands here too, as do types that are no stream at all: they get the general
    // boolean stream.
    default:
        return ConnStreamBoolean;
    }
}

bool IsCodeSection(int section)
{
    // Guards the index into the merge record's m_compileStamps, which holds a stamp per section.
    return section >= 0 && section < kCodeSectionCount;
}

// Element-wise fan-in of arrays, the input connector's rule: the result
// grows to the longer length; numbers add, strings append.
template <class V>
void MergeInto(V& merged, const V& more)
{
    // The result never shrinks. Merging {10, 20, 30} into {1, 2} gives {11, 22, 30}; an element
    // without a partner is carried over as it is.
    if (merged.size() < more.size())
        merged.resize(more.size());
    for (size_t i = 0; i < more.size(); i++)
        merged[i] += more[i];
}

}

CInstWirelessIn::CInstWirelessIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    AddToRunningList();
}

CInstWirelessIn::~CInstWirelessIn()
{
    if (!IsDocumentClosing())
    {
        // The qualified call names this class's version outright; in a destructor a virtual call
        // would not reach a derived class anyway. It takes this receiver off the senders' lists
        // before ClearSenders undoes the links themselves.
        CInstWirelessIn::StopRunning();
        RemoveFromRunningList();
    }
    // Also while the document closes: a sender deleted after us (a hidden
    // panel part's, say) must not find us on its lists.
    ClearSenders();
}

CString CInstWirelessIn::GetDescription()
{
    return "Wireless link input connector. This automatically creates a wireless link between itself and matching "
           "wirelss outputs above it in the module hierarchy";
}

// ---- Senders

CWirelessSender* CInstWirelessIn::GetSender(int index) const
{
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    return index >= 0 && index < GetSenderCount() ? m_senders[static_cast<size_t>(index)] : nullptr;
}

bool CInstWirelessIn::MatchesSender(CWirelessSender* pSender)
{
    CInstOutput* pOut = GetOutputAt(0);
    CInstInput* pIn = pSender ? pSender->GetInputAt(0) : nullptr;
    // The link rule is an equal connector type and an equal caption. A null sender leaves pIn
    // null, so the caption is not reached through it.
    return pOut && pIn && pOut->GetType() == pIn->GetType() && pSender->GetCaption() == m_caption;
}

bool CInstWirelessIn::AddWirelessOut(CWirelessSender* pSender)
{
    if (!pSender)
        return false;
    CSynth* pSynth = GetSynth();
    // While the synth is loading, the sender is taken without comparing type and caption; at other
    // times a mismatch is refused and the caller gets false.
    if (!(pSynth && pSynth->IsLoading()) && !MatchesSender(pSender))
        return false;
    // The list is not searched first. A caller must add a sender once, as a second entry would
    // count twice in each sum.
    m_senders.push_back(pSender);
    return true;
}

void CInstWirelessIn::RemoveSender(CWirelessSender* pSender)
{
    UnlinkWireless(pSender, this);
}

void CInstWirelessIn::ClearSenders()
{
    // Unlinking takes each sender off the list: walk a copy.
    const std::vector<CWirelessSender*> senders = m_senders;
    for (CWirelessSender* pSender : senders)
        UnlinkWireless(pSender, this);
}

void CInstWirelessIn::ForgetSender(CWirelessSender* pSender)
{
    // Changes this end's list only and does not call the sender back. To break a link on both
    // ends, go through RemoveSender.
    std::erase(m_senders, pSender);
}

void CInstWirelessIn::StopRunning()
{
    CInst::StopRunning();
    // The senders stay on our list for StartRunning; each keeps us aside.
    for (CWirelessSender* pSender : m_senders)
        pSender->RemoveReceiver(this);
}

void CInstWirelessIn::StartRunning()
{
    // Goes back in at m_receiverPosition, the place that is also saved in the record, so a stop
    // and start need not change the order of the sender's receivers.
    for (CWirelessSender* pSender : m_senders)
        pSender->InsertReceiver(this, m_receiverPosition);
}

// ---- Helpers

CInstInput* CInstWirelessIn::SenderInput(int index) const
{
    CWirelessSender* pSender = GetSender(index);
    return pSender ? pSender->GetInputAt(0) : nullptr;
}

CInstInput* CInstWirelessIn::FirstInput() const
{
    return SenderInput(0);
}

// Calls a pull on the first sender's input. Without one, R() gives a null pointer or false. P
// comes from the member's signature and A from the call, so arguments may convert; a member
// pointer knows no default arguments, so each must be passed.
template <class R, class... P, class... A>
R CInstWirelessIn::FromFirst(R (CInstInput::*pull)(P...), A&&... args)
{
    CInstInput* pIn = FirstInput();
    return pIn ? (pIn->*pull)(std::forward<A>(args)...) : R();
}

template <class... P, class... A>
void CInstWirelessIn::ToEach(void (CInstInput::*request)(P...), A&&... args)
{
    for (int i = 0; i < GetSenderCount(); i++)
    {
        // The arguments are passed on without std::forward: they are used again for the next
        // sender, and a moved string would reach it empty.
        if (CInstInput* pIn = SenderInput(i))
            (pIn->*request)(args...);
    }
}

// ---- Pulls

float CInstWirelessIn::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    // The sum starts at zero, which is therefore the answer without senders; a sender lacking an
    // input adds nothing.
    float sum = 0.0f;
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            sum += pIn->R2L_GetFloat(triggerId);
    return sum;
}

int CInstWirelessIn::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    int sum = 0;
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            sum += pIn->R2L_GetInt(triggerId);
    return sum;
}

bool CInstWirelessIn::R2L_GetBoolean(uint32_t triggerId, int /*outIndex*/)
{
    for (int i = 0; i < GetSenderCount(); i++)
    {
        CInstInput* pIn = SenderInput(i);
        // A logical or that stops at the first true, so senders further down the list are not
        // asked.
        if (pIn && pIn->R2L_GetBoolean(triggerId))
            return true;
    }
    return false;
}

CString CInstWirelessIn::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    CString joined;
    // Joined in list order with no separator: "ab" and "c" give "abc".
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            joined += pIn->R2L_GetString(triggerId);
    return joined;
}

float CInstWirelessIn::R2L_BusGetFloat(CString name, uint32_t triggerId, int /*outIndex*/)
{
    float sum = 0.0f;
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            sum += pIn->R2L_BusGetFloat(name, triggerId);
    return sum;
}

int CInstWirelessIn::R2L_BusGetInt(CString name, uint32_t triggerId, int /*outIndex*/)
{
    int sum = 0;
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            sum += pIn->R2L_BusGetInt(name, triggerId);
    return sum;
}

CString CInstWirelessIn::R2L_BusGetString(CString name, uint32_t triggerId, int /*outIndex*/)
{
    CString joined;
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            joined += pIn->R2L_BusGetString(name, triggerId);
    return joined;
}

Area* CInstWirelessIn::R2L_GetArea(uint32_t triggerId, int)
{
    // Objects cannot be summed, so this pull and the similar ones below take the first sender's
    // answer even when there are several.
    return FromFirst(&CInstInput::R2L_GetArea, triggerId);
}

ArgbColour* CInstWirelessIn::R2L_GetColor(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetColor, triggerId);
}

gfx::Pen* CInstWirelessIn::R2L_GetPen(uint32_t triggerId, float scale, int)
{
    return FromFirst(&CInstInput::R2L_GetPen, triggerId, scale);
}

gfx::Font* CInstWirelessIn::R2L_GetFont(uint32_t triggerId, float scale, int)
{
    return FromFirst(&CInstInput::R2L_GetFont, triggerId, scale);
}

CVQBitmap* CInstWirelessIn::R2L_GetVQBitmap(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetVQBitmap, triggerId);
}

gfx::StringFormat* CInstWirelessIn::R2L_GetStringFormat(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetStringFormat, triggerId);
}

Graph* CInstWirelessIn::R2L_GetGraph(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetGraph, triggerId);
}

CInstCustom* CInstWirelessIn::R2L_GetInstCustom(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetInstCustom, triggerId);
}

gfx::Bitmap* CInstWirelessIn::R2L_GetBitmap(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetBitmap, triggerId);
}

CBitmapArray* CInstWirelessIn::R2L_GetBitmapArray(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetBitmapArray, triggerId);
}

MemBuffer* CInstWirelessIn::R2L_GetMem(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetMem, triggerId);
}

MemBufferArray* CInstWirelessIn::R2L_GetMemArray(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetMemArray, triggerId);
}

ColourMatrix* CInstWirelessIn::R2L_GetColourMatrix(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetColourMatrix, triggerId);
}

Area* CInstWirelessIn::R2L_GetViewArea(uint32_t triggerId, int)
{
    return FromFirst(&CInstInput::R2L_GetViewArea, triggerId);
}

bool CInstWirelessIn::R2L_GetVstCanDo(uint32_t triggerId, CString capability, int)
{
    return FromFirst(&CInstInput::R2L_GetVstCanDo, triggerId, capability);
}

FloatVector* CInstWirelessIn::R2L_GetFloatArray(uint32_t triggerId, int)
{
    // With one sender its own array is handed out and nothing is copied.
    if (GetSenderCount() <= 1)
        return FromFirst(&CInstInput::R2L_GetFloatArray, triggerId);
    auto& merged = MergeRecord().m_pFloats;
    // A fresh vector for each pull, so the last result is not added in again. The returned pointer
    // belongs to the merge record and holds only until the next merged pull of this kind.
    merged = std::make_unique<FloatVector>();
    for (int i = 0; i < GetSenderCount(); i++)
        if (FloatVector* p = SenderInput(i) ? SenderInput(i)->R2L_GetFloatArray(triggerId) : nullptr)
            MergeInto(*merged, *p);
    return merged.get();
}

IntVector* CInstWirelessIn::R2L_GetIntArray(uint32_t triggerId, int)
{
    if (GetSenderCount() <= 1)
        return FromFirst(&CInstInput::R2L_GetIntArray, triggerId);
    auto& merged = MergeRecord().m_pInts;
    merged = std::make_unique<IntVector>();
    for (int i = 0; i < GetSenderCount(); i++)
        if (IntVector* p = SenderInput(i) ? SenderInput(i)->R2L_GetIntArray(triggerId) : nullptr)
            MergeInto(*merged, *p);
    return merged.get();
}

StringVector* CInstWirelessIn::R2L_GetStringArray(uint32_t triggerId, int)
{
    if (GetSenderCount() <= 1)
        return FromFirst(&CInstInput::R2L_GetStringArray, triggerId);
    // Follows the float merge, but elements are joined: {"a"} and {"b", "c"} give {"ab", "c"}.
    auto& merged = MergeRecord().m_pStrings;
    merged = std::make_unique<StringVector>();
    for (int i = 0; i < GetSenderCount(); i++)
        if (StringVector* p = SenderInput(i) ? SenderInput(i)->R2L_GetStringArray(triggerId) : nullptr)
            MergeInto(*merged, *p);
    return merged.get();
}

bool CInstWirelessIn::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int)
{
    for (int i = 0; i < GetSenderCount(); i++)
    {
        CInstInput* pIn = SenderInput(i);
        // The first sender that answers true supplies the rectangle; later ones are not asked and
        // cannot overwrite it.
        if (pIn && pIn->QueryWndArea(triggerId, pX, pY, pW, pH))
            return true;
    }
    return false;
}

void CInstWirelessIn::R2L_SetCapture(uint32_t triggerId, CLink*, int)
{
    ToEach(&CInstInput::R2L_SetCapture, triggerId);
}

void CInstWirelessIn::R2L_ReleaseCapture(uint32_t triggerId, int)
{
    ToEach(&CInstInput::R2L_ReleaseCapture, triggerId);
}

void CInstWirelessIn::R2L_Invalidate(uint32_t triggerId, int)
{
    ToEach(&CInstInput::R2L_Invalidate, triggerId);
}

void CInstWirelessIn::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int)
{
    ToEach(&CInstInput::R2L_InvalidateArea, triggerId, pArea);
}

int CInstWirelessIn::R2L_PresetChange(float value, CInst* pSource, int)
{
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            pIn->R2L_PresetChange(value, pSource);
    // The senders' results are not gathered; the caller gets 0 whatever they do.
    return 0;
}

// ---- Stream passes: one sender passes straight through; several share a
// 16-byte sum slot, filled by code of 7 bytes per operand.

bool CInstWirelessIn::TakesStreamPasses()
{
    CInstOutput* pOut = GetOutputAt(0);
    const int type = pOut ? pOut->GetType() : 0;
    // Template and type 0 pass as well, so an output whose type is not settled still takes part. A
    // missing output counts as type 0.
    return IsStreamConnType(type) || type == ConnTemplate || type == 0;
}

CInputMergeRecord& CInstWirelessIn::MergeRecord()
{
    // Made at first need and then kept, because stamps and the sum offset must last from one pass
    // to the next. The merged arrays live in the same record.
    if (!m_pMerge)
        m_pMerge = std::make_unique<CInputMergeRecord>();
    return *m_pMerge;
}

void CInstWirelessIn::R2L_AllocateOffsets(uint32_t passId, int& offset, int)
{
    if (!TakesStreamPasses() || GetSenderCount() == 0)
        return;
    if (GetSenderCount() > 1)
    {
        CInputMergeRecord& record = MergeRecord();
        // The output may be reached several times in one pass; the stamp makes sure that the slot
        // is taken once and the offset moves on once.
        if (record.m_allocationStamp == passId)
            return;
        record.m_allocationStamp = passId;
        record.m_sumOffset = offset;
        // One slot is four 32-bit lanes. From offset 64 the sum gets 64 and the senders allocate
        // from 80. MOVAPS and ADDPS need operands aligned to 16 bytes, so the step must stay a
        // multiple of 16.
        offset += 16;
    }
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            pIn->R2L_AllocateOffsets(passId, offset);
}

void CInstWirelessIn::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int)
{
    if (!TakesStreamPasses() || GetSenderCount() == 0)
        return;
    // Runs on each visit, ahead of the stamp check. For a single sender this is the whole job.
    if (CInstInput* pFirst = FirstInput())
        pFirst->R2L_Compile(passId, value, section, pCode, writePos);
    if (GetSenderCount() < 2 || !IsCodeSection(section))
        return;
    CInputMergeRecord& record = MergeRecord();
    // Stamped per section: the same pass comes by once for each section, and the code of one must
    // not block that of another.
    if (record.m_compileStamps[section] == passId)
        return;
    record.m_compileStamps[section] = passId;
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            pIn->R2L_Compile(passId, value, section, pCode, writePos);
    // Only section 1 gets the summing code; the others end with the senders' own code.
    if (section != 1)
        return;
    for (int i = 0; i < GetSenderCount(); i++)
    {
        CInstInput* pIn = SenderInput(i);
        // The first operand is loaded, which discards the register's old content, and the others
        // are added. Three senders give one load, two additions and the store below: four
        // instructions, 28 bytes at 7 each.
        EmitSseOp(i == 0 ? kMovapsLoad : kAddps, pIn ? pIn->R2L_GetOffset() : 0, pCode, writePos);
    }
    EmitSseOp(kMovapsStore, record.m_sumOffset, pCode, writePos);
}

int CInstWirelessIn::R2L_GetOffset(int)
{
    if (!TakesStreamPasses() || GetSenderCount() == 0)
        return 0;
    if (GetSenderCount() == 1)
        return FirstInput() ? FirstInput()->R2L_GetOffset() : 0;
    // Must agree with what the allocation pass did. If the sender count rose from one to two after
    // it, this would name a slot which that pass never assigned, so the offsets have to be
    // allocated again first.
    return MergeRecord().m_sumOffset;
}

void CInstWirelessIn::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int)
{
    if (!TakesStreamPasses() || GetSenderCount() == 0)
        return;
    if (GetSenderCount() > 1)
    {
        CInputMergeRecord& record = MergeRecord();
        if (record.m_initStamp == passId)
            return;
        // R2L_InitSound uses the same stamp, so data and sound passes need different ids. A sound
        // pass reusing this id with its previous argument would be skipped.
        record.m_initStamp = passId;
    }
    ToEach(&CInstInput::R2L_InitData, passId, pContext);
}

void* CInstWirelessIn::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int)
{
    if (!TakesStreamPasses() || GetSenderCount() == 0)
        return nullptr;
    if (GetSenderCount() > 1)
    {
        CInputMergeRecord& record = MergeRecord();
        // The argument counts along with the pass: the same id with another value goes through to
        // the senders again.
        if (record.m_initStamp == passId && record.m_soundArgument == value)
            return nullptr;
        record.m_initStamp = passId;
        record.m_soundArgument = value;
    }
    ToEach(&CInstInput::R2L_InitSound, passId, pProcess, value);
    // ToEach takes requests that return nothing, so there is no address to hand back.
    return nullptr;
}

// ---- Types

bool CInstWirelessIn::IsOutputTemplate(short index)
{
    // An output that only adopted its type from a link still counts as a template, because the
    // flags, not the current type, decide.
    return CInst::IsOutputTemplate(index) || (m_typeFlags & kTyped) == 0;
}

bool CInstWirelessIn::IsOutputStreamAny(short index)
{
    CInstOutput* pOut = GetOutputAt(index);
    const int type = pOut ? pOut->GetType() : 0;
    // An untyped output also qualifies while it holds a mono, poly or general stream type, so an
    // adopted stream can still change.
    return CInst::IsOutputStreamAny(index) || (m_typeFlags & kAnyStream) != 0
        || ((m_typeFlags & kTyped) == 0 && (IsMonoOrPoly(type) || type == ConnStream));
}

bool CInstWirelessIn::IsOutputStreamBool(short index)
{
    CInstOutput* pOut = GetOutputAt(index);
    const int type = pOut ? pOut->GetType() : 0;
    return CInst::IsOutputStreamBool(index) || (m_typeFlags & kAnyStreamBool) != 0
        || ((m_typeFlags & kTyped) == 0 && (IsBoolStream(type) || type == ConnStreamBoolean));
}

void CInstWirelessIn::AskFirstSenderToAdopt(int type)
{
    if (CInstInput* pIn = FirstInput())
        pIn->R2L_SetInOutType(NewTriggerId(), type);
}

void CInstWirelessIn::SetOutputType(int index, int type)
{
    CInstOutput* pOut = GetOutputAt(static_cast<short>(index));
    if (!pOut)
        return;
    // A general stream gives 3, a general boolean stream 5, a template 0 and any other type 1.
    // This records what was asked for; the type that the output ends up with may differ.
    m_typeFlags = type == ConnStream ? 3 : type == ConnStreamBoolean ? 5 : type != ConnTemplate ? 1 : 0;
    if (type == ConnStream || type == ConnStreamBoolean)
    {
        pOut->L2R_LinkChanged(NewTriggerId());
    }
    else if (type == ConnTemplate && index == 0)
    {
        // A template takes the type of the input it is linked to. The flags stay 0, so
        // OnOutputLinkChanged can turn it back into a template once the last link is gone.
        const int linked = pOut->GetLinkedInputType(static_cast<int>(NewTriggerId()));
        if (linked != 0 && linked != ConnTemplate)
            type = linked;
    }
    const int current = pOut->GetType();
    const bool fixedMono = (m_typeFlags & kTyped) && !(m_typeFlags & kAnyStream) && IsMonoOrPoly(current);
    const bool fixedBool = (m_typeFlags & kTyped) && !(m_typeFlags & kAnyStreamBool) && IsBoolStream(current);
    // The output already has a definite stream type and senders depend on it. The change is put to
    // the first sender instead, and the output is not touched here.
    if (type != ConnTemplate && (fixedMono || fixedBool) && GetSenderCount() > 0)
    {
        AskFirstSenderToAdopt(type);
        return;
    }
    pOut->SetType(type);
    if (type == ConnStream && index == 0)
    {
        // The links may settle the general stream on a definite type. Only if it is still general
        // afterwards is the sender side asked.
        pOut->L2R_LinkChanged(NewTriggerId());
        if (pOut->GetType() == ConnStream && GetSenderCount() > 0)
            AskFirstSenderToAdopt(ConnStream);
    }
}

void CInstWirelessIn::OnOutputLinkChanged(int outIndex)
{
    CInstOutput* pOut = GetOutputAt(static_cast<short>(outIndex));
    if (!pOut)
        return;
    if (pOut->GetType() == ConnTemplate)
    {
        const int linked = pOut->GetLinkedInputType(static_cast<int>(NewTriggerId()));
        if (linked != 0 && linked != ConnTemplate)
            pOut->SetType(linked);
    }
    else if ((m_typeFlags & kTyped) == 0 && pOut->GetLinkCount() == 0)
    {
        pOut->SetType(ConnTemplate);
    }
    else if (IsOutputStreamAny(static_cast<short>(outIndex)))
    {
        pOut->L2R_LinkChanged(NewTriggerId());
        const bool fixedBool = (m_typeFlags & kTyped) && !(m_typeFlags & kAnyStreamBool)
                            && IsBoolStream(pOut->GetType());
        if (fixedBool && GetSenderCount() > 0)
        {
            AskFirstSenderToAdopt(ConnStream);
        }
        else
        {
            // Back to the general type first, then the links are asked again; otherwise a type
            // adopted from a removed link would stick.
            pOut->SetType(ConnStream);
            pOut->L2R_LinkChanged(NewTriggerId());
            if (pOut->GetType() == ConnStream && GetSenderCount() > 0)
                AskFirstSenderToAdopt(ConnStream);
        }
    }
    // An unnamed input feeding a properties start is the properties channel.
    if (pOut->GetLinkCount() > 0 && m_caption.IsEmpty())
    {
        // Only the first link is looked at, and a caption that is already set is left alone.
        CLink* pLink = pOut->GetLink(0);
        CInstInput* pFar = pLink ? pLink->GetInput() : nullptr;
        CInst* pOwner = pFar ? pFar->GetOwner() : nullptr;
        if (pOwner && pOwner->GetSymbol() && pOwner->GetSymbol()->m_kindId == kPropertiesStartTypeId)
            m_caption = "Properties";
    }
}

int CInstWirelessIn::R2L_SetInOutType(uint32_t passId, int type, int outIndex)
{
    CInstOutput* pOut = GetOutputAt(static_cast<short>(outIndex));
    if (!pOut)
        return 0;
    const int current = pOut->GetType();
    const bool anyStream = (m_typeFlags & kTyped) == 0 || (m_typeFlags & kAnyStream) != 0;
    // Decides whether the output may change. A general or loosely held stream takes the type as it
    // comes, a boolean stream takes its boolean form, and any other output refuses, in which case
    // the senders are not told.
    if (current == ConnStream || (anyStream && IsMonoOrPoly(current)))
        pOut->SetType(type);
    else if (type == ConnStreamBoolean || IsOutputStreamBool(static_cast<short>(outIndex)))
        pOut->SetType(type = BooleanFormOf(type));
    else
        return 0;
    for (int i = 0; i < GetSenderCount(); i++)
        if (CInstInput* pIn = SenderInput(i))
            pIn->R2L_SetInOutType(passId, type);
    return 0;
}

CInst* CInstWirelessIn::Duplicate(CInstCustom* pTarget)
{
    CInst* pCopy = CInst::Duplicate(pTarget);
    if (!pCopy)
        return nullptr;
    // The copied record holds the type that the original had adopted. The copy is set back to
    // template or general stream so that it can settle its own type; other typed outputs keep
    // theirs.
    if ((m_typeFlags & kTyped) == 0)
        pCopy->SetOutputType(0, ConnTemplate);
    else if ((m_typeFlags & (kTyped | kAnyStream)) == (kTyped | kAnyStream))
        pCopy->SetOutputType(0, ConnStream);
    return pCopy;
}

void CInstWirelessIn::AfterDuplicateCounted()
{
    CInstOutput* pOut = GetOutputAt(0);
    if (!pOut || GetSenderCount() == 0)
        return;
    switch (pOut->GetType())
    {
    case ConnPoly: case ConnMono: case ConnView: case ConnTrigger: case ConnPolyBoolean:
    case ConnPreset: case ConnMono4: case ConnMonoBoolean: case ConnStream: case ConnStreamBoolean:
        // For these types nothing is sent after a duplication; only the remaining types trigger
        // their links.
        return;
    default:
        break;
    }
    CSynth* pSynth = GetSynth();
    // Raised and lowered in pairs around the trigger. A return added between the two would leave
    // the count too high.
    if (pSynth)
        pSynth->RaiseDuplicationCount();
    if (pOut->GetLinkCount() > 0)
        pOut->L2R_TriggerId(NewTriggerId());
    if (pSynth)
        pSynth->LowerDuplicationCount();
}

// ---- Record: type, flags, receiver position (from 58)

void CInstWirelessIn::SaveData(CArchive& ar)
{
    CInstOutput* pOut = GetOutputAt(0);
    // The type must fit in one byte. The current type is written, even an adopted one, and the
    // flags beside it tell the two cases apart.
    ar << static_cast<uint8_t>(pOut ? pOut->GetType() : 0);
    ar << m_typeFlags;
    ar << m_receiverPosition;
}

void CInstWirelessIn::LoadData(CArchive& ar, int version)
{
    uint8_t type, flags;
    ar >> type >> flags;
    // SetType directly, since SetOutputType would rewrite the flags and might ask links and
    // senders in the middle of reading.
    if (CInstOutput* pOut = GetOutputAt(0))
        pOut->SetType(type);
    // Before 60 the byte only told typed from untyped: a stored 3 is read as 1 there, and as 3
    // from 60 on.
    m_typeFlags = version < 60 ? (flags != 0 ? 1 : 0) : flags;
    // An older record ends after the flags; the position then keeps the value it had.
    if (version >= 58)
        ar >> m_receiverPosition;
}

// ---- Drawing

void CInstWirelessIn::Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip)
{
    // The mark follows the sender list, which StopRunning leaves intact, so a stopped receiver is
    // still drawn as linked.
    DrawWithWirelessMark(*this, WirelessEnd::Receiver, GetSenderCount() > 0, graphics, scale, pHost, pClip);
}

void CInstWirelessIn::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    DrawZoomedWithWirelessMark(*this, WirelessEnd::Receiver, GetSenderCount() > 0, graphics, px, py, zoom);
}
