// CInstWirelessOut: receiver list, relinking and the resolution of stored
// paths, forwarded pushes, connector type of input 0, record.
#include "components/data/InstWirelessOut.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/IndexPath.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/InstWirelessIn.h"
#include "core/Link.h"
#include "core/MouseEvent.h"
#include "core/RecordChecks.h"
#include "platform/file/Archive.h"

#include <algorithm>

namespace
{

// Kind of component that, when linked to a sender without a caption, makes OnInputLinkChanged name
// the sender "Properties".
constexpr int kPropertiesStartTypeId = 400;
constexpr int kMaxPathLength = 200;     // deeper than the deepest module nesting

// The any-type ConnStream is not included; callers that accept it test for it separately. The same
// goes for ConnStreamBoolean and the function below.
bool IsMonoOrPoly(int type)
{
    return type == ConnPoly || type == ConnMono || type == ConnMono4;
}

bool IsBoolStream(int type)
{
    return type == ConnPolyBoolean || type == ConnMonoBoolean;
}

}

// A sender is listed with the synth and on the running list from construction on. Its links to
// receivers come later, through RelinkReceivers, InsertReceiver or the paths kept by LoadData, and
// each link is recorded on both sides: here in m_receivers and in the receiver's own list of
// senders.
CInstWirelessOut::CInstWirelessOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CWirelessSender(pSynth, pParent, pSymbol, x, y)
{
    if (CSynth* p = GetSynth())
        p->AddWirelessOut(this);
    AddToRunningList();
}

CInstWirelessOut::~CInstWirelessOut()
{
    // Undoes the two registrations of the constructor, but only while the document stays open.
    if (!IsDocumentClosing())
    {
        if (CSynth* p = GetSynth())
            p->RemoveWirelessOut(this);
        RemoveFromRunningList();
    }
    // Also while the document closes: a receiver deleted after us (in a
    // sub-module of the module whose panel part we belong to, say) must not
    // find us on its list.
    RemoveAllReceivers();
}

CString CInstWirelessOut::GetDisplayName()
{
    return IsModuleWirelessOut() ? "Module Wireless Output" : "Wireless Output";
}

CString CInstWirelessOut::GetDescription()
{
    if (IsModuleWirelessOut())
        return "Makes the parent module into a wireless transmitter. This automatically creates a wireless link "
               "between the parent module and matching wirelss inputs below the parent module it in the module "
               "hierarchy";
    return "Wireless link output connector. This automatically creates a wireless link between itself and matching "
           "wirelss inputs below it in the module hierarchy";
}

bool CInstWirelessOut::IsModuleWirelessOut()
{
    // One class serves both the separate component and the module's own transmitter; the symbol's
    // kind decides. Without a symbol it counts as the separate component.
    return m_pSymbol && m_pSymbol->m_kindId == kModuleTypeId;
}

// ---- Modes

bool CInstWirelessOut::IsStreamMode()
{
    if (m_wirelessMode & kAnyStreamBool)
        return true;
    if (m_wirelessMode & kAnyStream)
        return false;
    // Neither flag is set here, so the input is open and its current type decides.
    const int type = GetInputAt(0)->GetType();
    return IsMonoOrPoly(type) || type == ConnStream;
}

bool CInstWirelessOut::IsStreamBoolMode()
{
    if (m_wirelessMode & kAnyStreamBool)
        return true;
    if (m_wirelessMode & kAnyStream)
        return false;
    const int type = GetInputAt(0)->GetType();
    return IsBoolStream(type) || type == ConnStreamBoolean;
}

bool CInstWirelessOut::IsFixedPolyType()
{
    // Fixed means that kAnyStream is set, kAnyStreamBool is not, and input 0 has a concrete mono
    // or poly type. Such a sender imposes its type on the components to its left instead of
    // adopting one, see L2R_LinkChanged.
    return (m_wirelessMode & kAnyStream) && !(m_wirelessMode & kAnyStreamBool) && IsMonoOrPoly(GetInputAt(0)->GetType());
}

bool CInstWirelessOut::IsFixedPolyBoolType()
{
    return (m_wirelessMode & kAnyStream) && !(m_wirelessMode & kAnyStreamBool) && IsBoolStream(GetInputAt(0)->GetType());
}

// ---- Receivers

CInstWirelessIn* CInstWirelessOut::GetReceiver(int index) const
{
    // An index out of range gives null, and receivers on the stopped list can't be reached this
    // way.
    return index >= 0 && index < static_cast<int>(m_receivers.size()) ? m_receivers[static_cast<size_t>(index)]
                                                                      : nullptr;
}

bool CInstWirelessOut::MatchesReceiver(CInstWirelessIn* pReceiver)
{
    CInstOutput* pOut = pReceiver ? pReceiver->GetOutputAt(0) : nullptr;
    // A link needs the same connector type and the same caption. A ConnMono sender called "Gain"
    // takes a ConnMono receiver called "Gain", but not a ConnPoly one of that name.
    return pOut && pOut->GetType() == GetInputAt(0)->GetType() && pReceiver->GetCaption() == m_caption;
}

bool CInstWirelessOut::MatchesSender(CWirelessSender* pOther)
{
    CInstInput* pIn = pOther ? pOther->GetInputAt(0) : nullptr;
    return pIn && pIn->GetType() == GetInputAt(0)->GetType() && pOther->GetCaption() == m_caption;
}

bool CInstWirelessOut::MatchesChannel(int type, const CString& label)
{
    return type == GetInputAt(0)->GetType() && label == m_caption;
}

bool CInstWirelessOut::AddReceiver(CInstWirelessIn* pReceiver)
{
    // Appends without looking for an existing entry, so the caller must not add a receiver twice.
    // Only this side of the link is recorded here.
    if (!MatchesReceiver(pReceiver))
        return false;
    m_receivers.push_back(pReceiver);
    return true;
}

bool CInstWirelessOut::InsertReceiver(CInstWirelessIn* pReceiver, int16_t position)
{
    if (!MatchesReceiver(pReceiver))
        return false;
    // A receiver is on the active or the stopped list, not on both, so a restarted one leaves the
    // stopped list first.
    std::erase(m_stoppedReceivers, pReceiver);
    std::erase(m_receivers, pReceiver);             // started twice: still listed once
    // The size is taken after the erase above, and positions outside the list are clamped: with
    // three entries left, 7 becomes 3 and appends, while -1 becomes 0 and inserts at the front.
    const size_t at = position < 0 ? 0 : std::min(static_cast<size_t>(position), m_receivers.size());
    m_receivers.insert(m_receivers.begin() + static_cast<long>(at), pReceiver);
    return true;
}

// Moves the receiver to the stopped list instead of forgetting it, so that RemoveAllReceivers can
// still unlink it later. One that isn't active is left alone.
void CInstWirelessOut::RemoveReceiver(CInstWirelessIn* pReceiver)
{
    if (!pReceiver || std::erase(m_receivers, pReceiver) == 0)
        return;
    if (std::find(m_stoppedReceivers.begin(), m_stoppedReceivers.end(), pReceiver) == m_stoppedReceivers.end())
        m_stoppedReceivers.push_back(pReceiver);
}

void CInstWirelessOut::RemoveAllReceivers()
{
    // Unlinking takes each receiver off the lists: walk a copy.
    std::vector<CInstWirelessIn*> all = m_receivers;
    // Stopped receivers are still linked to this sender, so they have to be unlinked along with
    // the active ones.
    all.insert(all.end(), m_stoppedReceivers.begin(), m_stoppedReceivers.end());
    for (CInstWirelessIn* p : all)
        UnlinkWireless(this, p);
}

// Drops the receiver from both lists, where RemoveReceiver would keep it as stopped.
void CInstWirelessOut::ForgetReceiver(CInstWirelessIn* pReceiver)
{
    std::erase(m_receivers, pReceiver);
    std::erase(m_stoppedReceivers, pReceiver);
}

void CInstWirelessOut::GetReceivers(CObArray& list)
{
    for (CInstWirelessIn* p : m_receivers)
        list.Add(p);
}

void CInstWirelessOut::SortReceivers()
{
    // The stable sort keeps receivers with equal positions in the order they were listed.
    std::stable_sort(m_receivers.begin(), m_receivers.end(), [](CInstWirelessIn* a, CInstWirelessIn* b)
                     { return a->GetReceiverPosition() < b->GetReceiverPosition(); });
}

// Makes each stored position equal to the list index again, which MoveReceiver relies on.
void CInstWirelessOut::RenumberReceivers()
{
    for (size_t i = 0; i < m_receivers.size(); i++)
        m_receivers[i]->SetReceiverPosition(static_cast<int16_t>(i));
}

void CInstWirelessOut::MoveReceiver(CInstWirelessIn* pReceiver, int16_t position)
{
    const int count = GetReceiverCount();
    if (!pReceiver || count < 2)
        return;
    // The stored position is used as the index to erase, without searching for the receiver. The
    // positions must therefore match the list, as they do after RenumberReceivers.
    const int old = pReceiver->GetReceiverPosition();
    if (old == position || old < 0 || old >= count || position < 0 || position >= count)
        return;
    m_receivers.erase(m_receivers.begin() + old);
    // The position refers to the list after the erase and so is the final index: moving A from 0
    // to 2 in A B C D first leaves B C D, then gives B C A D.
    m_receivers.insert(m_receivers.begin() + position, pReceiver);
    RenumberReceivers();
}

void CInstWirelessOut::RelinkReceivers()
{
    // Old links go first, so nothing is listed twice after the search. Without a search root the
    // sender simply stays unlinked.
    RemoveAllReceivers();
    CInstCustom* pRoot = GetSearchRoot();
    if (!pRoot)
        return;
    CInstCustom::CollectWirelessReceivers(pRoot, this);
    // The search has filled this side's list; now each receiver records the sender as well. The
    // loop walks the live list, so AddWirelessOut must not change it.
    for (CInstWirelessIn* p : m_receivers)
        p->AddWirelessOut(this);
    if (GetInputAt(0)->GetType() == ConnView)
    {
        // Views are drawn in list order, so the stored positions are restored and then closed up:
        // receivers with positions 4, 0 and 2 end up sorted as 0, 1 and 2. Sorting must come
        // first, since renumbering overwrites the positions it reads.
        SortReceivers();
        RenumberReceivers();
    }
}

CString CInstWirelessOut::CaptionPath(CInst* pInst, bool withOwnCaption)
{
    CString path;
    // Walks outwards from the parent and puts each caption in front. For "Gain" inside "Osc"
    // inside "Main" the path grows from "Osc" to "Main\Osc", and the component's own caption then
    // makes it "Main\Osc\Gain".
    for (CInstCustom* p = pInst->GetParent(); p; p = p->GetParent())
    {
        const CString caption = p->GetCaption().IsEmpty() ? CString("[noname]") : p->GetCaption();
        path = path.IsEmpty() ? caption : caption + "\\" + path;
    }
    if (withOwnCaption)
        path = path.IsEmpty() ? pInst->GetCaption() : path + "\\" + pInst->GetCaption();
    return path;
}

void CInstWirelessOut::ResolveLoadedReceivers(std::vector<CString>& failures)
{
    // Taking the paths out of the member makes this a one-time step: a second call finds none and
    // returns.
    std::unique_ptr<std::vector<std::vector<int32_t>>> pPaths = std::move(m_pPendingPaths);
    CInstCustom* pRoot = GetSearchRoot();
    if (!pPaths || !pRoot)
        return;
    bool failed = false;
    for (const std::vector<int32_t>& path : *pPaths)
    {
        // The vector carries its step count in element 0, as LoadData stored it, so the bare
        // pointer is enough.
        CInst* pFound = ResolvePath(pRoot, path.data());
        CString message;
        if (pFound && pFound->GetSymbol() && pFound->GetSymbol()->m_kindId == CInstWirelessIn::kTypeId)
        {
            // Listed on both sides or on neither: a receiver that refuses us
            // (it no longer matches) is left to the search below.
            auto* pReceiver = static_cast<CInstWirelessIn*>(pFound);
            if (pReceiver->AddWirelessOut(this))
                m_receivers.push_back(pReceiver);
            else
                failed = true;
            continue;
        }
        if (pFound)
            message.Format("Error: loading wireless - found non wireless in - Type=%d, Path:%s",
                           pFound->GetSymbol() ? pFound->GetSymbol()->m_kindId : 0,
                           CaptionPath(pFound, true).GetString());
        else if (!m_caption.IsEmpty())
            message.Format("Error: loading wireless - could not find wireless input for %s",
                           CaptionPath(this, true).GetString());
        else
            message = "Error: loading wireless - could not find wireless input";
        // Problems are gathered for the caller rather than thrown, so the remaining paths are
        // still tried. A receiver that merely refuses the link adds no message.
        failures.push_back(message);
        failed = true;
    }
    if (failed)
    {
        // One failed path discards all links, including those that did resolve, and the search
        // below the root rebuilds them.
        RemoveAllReceivers();
        RelinkReceivers();
    }
}

// ---- Running

void CInstWirelessOut::StopRunning()
{
    CInst::StopRunning();
    // Without a synth neither the registration nor the links are touched.
    if (CSynth* p = GetSynth())
    {
        p->RemoveWirelessOut(this);
        RemoveAllReceivers();
    }
}

void CInstWirelessOut::StartRunning()
{
    // Only registers the sender again; the links that StopRunning removed are not rebuilt in this
    // method.
    if (CSynth* p = GetSynth())
        p->AddWirelessOut(this);
}

void CInstWirelessOut::Disable()
{
    CInst::Disable();
    StopRunning();
}

void CInstWirelessOut::Enable()
{
    CInst::Enable();
    StartRunning();
}

// ---- Types

bool CInstWirelessOut::IsInputTemplate(short index)
{
    // The mode decides, not the current type: an open input still reports itself as a template
    // after it has adopted a type from its link.
    return CInst::IsInputTemplate(index) || (m_wirelessMode & kAnyStream) == 0;
}

bool CInstWirelessOut::IsInputStreamAny(short index)
{
    return CInst::IsInputStreamAny(index) || IsStreamMode();
}

bool CInstWirelessOut::IsInputStreamBool(short index)
{
    return CInst::IsInputStreamBool(index) || IsStreamBoolMode();
}

void CInstWirelessOut::SetInputType(int index, int type)
{
    CInst::SetInputType(index, type);
    // The mode has to be set before the IsFixedPoly tests below, which read it. A template gives
    // 0, which leaves the input open to the type of its next link.
    m_wirelessMode = type == ConnTemplate ? 0 : type == ConnStream ? 3 : type == ConnStreamBoolean ? 5 : 1;
    if (type == ConnStream || type == ConnStreamBoolean)
    {
        // All receivers get the same pass id, so a component reached through several of them can
        // recognise the pass it has already handled.
        const uint32_t id = NewTriggerId();
        for (CInstWirelessIn* p : m_receivers)
            p->GetOutputAt(0)->L2R_LinkChanged(id);
    }
    else if (IsFixedPolyType() || IsFixedPolyBoolType())
    {
        // A concrete stream type is sent on to the left so that the linked components follow it.
        GetInputAt(0)->R2L_SetInOutType(NewTriggerId(), type);
    }
}

void CInstWirelessOut::OnInputLinkChanged(int inIndex)
{
    CInstInput* pIn = GetInputAt(static_cast<short>(inIndex));
    if (!pIn || inIndex != 0)
        return;
    if (pIn->GetType() == ConnTemplate)
    {
        // An open input adopts the type of its source. A source that is itself a template, or that
        // reports 0, settles nothing, so the input stays a template.
        const int source = pIn->GetSourceType();
        if (source != ConnTemplate && source != 0)
            pIn->SetType(source);
    }
    else if ((m_wirelessMode & kAnyStream) == 0 && pIn->GetLinkCount() == 0)
    {
        // The last link of an open input is gone, so the adopted type is given up and the next
        // link can bring another.
        pIn->SetType(ConnTemplate);
    }
    // Only an empty caption is filled in, so a name that is already set survives relinking.
    if (pIn->GetLinkCount() > 0 && m_caption.IsEmpty())
    {
        CInstOutput* pFar = pIn->GetLink(0)->GetOutput();
        CInst* pOwner = pFar ? pFar->GetOwner() : nullptr;
        if (pOwner && pOwner->GetSymbol() && pOwner->GetSymbol()->m_kindId == kPropertiesStartTypeId)
            m_caption = "Properties";
    }
}

int CInstWirelessOut::R2L_SetInOutType(uint32_t passId, int type, int)
{
    CInstInput* pIn = GetInputAt(0);
    const int current = pIn->GetType();
    const bool open = (m_wirelessMode & kAnyStream) == 0;
    // Types arriving from the right are adopted only while the current stream type is still
    // negotiable; a fixed mono, poly or boolean type ignores them. The result is 0 in either case.
    if (current == ConnStream || current == ConnStreamBoolean || (IsMonoOrPoly(current) && (open || IsStreamMode()))
        || (IsBoolStream(current) && (open || IsStreamBoolMode())))
    {
        pIn->SetType(type);
        // Passed on to the left under the same pass id, after the own type is set, so that a
        // component asking back sees the new type.
        pIn->R2L_SetInOutType(passId, type);
    }
    return 0;
}

void CInstWirelessOut::L2R_LinkChanged(uint32_t passId, int)
{
    if (IsFixedPolyType() || IsFixedPolyBoolType())
    {
        // The pass is marked before the call to the left, because that call may come back here;
        // the second arrival then returns instead of looping.
        if (m_lastPassId == passId)
            return;
        m_lastPassId = passId;
        // A fixed type is sent back to the left rather than announced to the receivers. The new id
        // makes this a pass separate from the one that arrived.
        GetInputAt(0)->R2L_SetInOutType(NewTriggerId(), GetInputAt(0)->GetType());
        return;
    }
    for (CInstWirelessIn* p : m_receivers)
        p->GetOutputAt(0)->L2R_LinkChanged(passId);
}

void CInstWirelessOut::AfterDuplicate()
{
    // Lets a copied sender impose its fixed type again. The new id keeps the pass check in
    // L2R_LinkChanged from skipping the call.
    if (GetSynth() && (IsFixedPolyType() || IsFixedPolyBoolType()))
        L2R_LinkChanged(NewTriggerId(), 0);
}

void CInstWirelessOut::AfterDuplicateCounted()
{
    // The types listed here send nothing after a copy. With any other type, each receiver's output
    // is triggered so that what is linked to it can update.
    const int type = GetInputAt(0)->GetType();
    switch (type)
    {
    case ConnPoly: case ConnMono: case ConnView: case ConnTrigger: case ConnPolyBoolean:
    case ConnPreset: case ConnMono4: case ConnMonoBoolean: case ConnStream: case ConnStreamBoolean:
        return;
    default:
        break;
    }
    // Leaves before the count is raised, so raising and lowering stay paired.
    if (m_receivers.empty())
        return;
    CSynth* pSynth = GetSynth();
    // The count stays raised for the whole round of triggers and is lowered right after it; a
    // return added in between would leave it raised.
    if (pSynth)
        pSynth->RaiseDuplicationCount();
    for (CInstWirelessIn* p : m_receivers)
        p->GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    if (pSynth)
        pSynth->LowerDuplicationCount();
}

CInst* CInstWirelessOut::Duplicate(CInstCustom* pTarget)
{
    CInst* pCopy = CInst::Duplicate(pTarget);
    if (!pCopy)
        return nullptr;
    // An open original may have adopted a type from its own link. The copy starts as a template
    // again, so that its links decide.
    if ((m_wirelessMode & kAnyStream) == 0)
        pCopy->SetInputType(0, ConnTemplate);
    else if (IsStreamMode())
        pCopy->SetInputType(0, ConnStream);
    else if (IsStreamBoolMode())
        pCopy->SetInputType(0, ConnStreamBoolean);
    return pCopy;
}

// ---- Record: type, mode, then (from 101) the receivers' paths

void CInstWirelessOut::SaveData(CArchive& ar)
{
    // The order and widths must match LoadData: type as 32 bits, the mode byte, the receiver
    // count, then for each receiver a step count and its steps. Receivers on the stopped list are
    // not saved.
    ar << static_cast<int32_t>(GetInputAt(0)->GetType());
    ar << m_wirelessMode;
    ar << static_cast<int32_t>(m_receivers.size());
    CInstCustom* pRoot = GetSearchRoot();
    for (CInstWirelessIn* p : m_receivers)
    {
        std::vector<int32_t> path;
        // Receivers are stored as index paths from the search root. One with three steps takes
        // four 32-bit values: 3 and the steps.
        if (pRoot && GetPathIndices(p, pRoot, path))
        {
            ar << static_cast<int32_t>(path.size());
            for (int32_t step : path)
                ar << step;
        }
        else
        {
            // A receiver without a path still writes a length of 0, because the count above has
            // already included it; LoadData skips such entries.
            ar << static_cast<int32_t>(0);
        }
    }
}

void CInstWirelessOut::LoadData(CArchive& ar, int version)
{
    int32_t type;
    uint8_t mode;
    ar >> type >> mode;
    // Checked before the type reaches the connector; 0 to 255 are accepted.
    if (type < 0 || type > 255)
        ThrowRecordError("Schematic Load: a wireless output in module \"%s\" has connector type %d",
                         m_pParentInstCustom ? m_pParentInstCustom->GetCaption().GetString() : "", type);
    // Set on the connector directly, since SetInputType would derive a new mode from the type and
    // notify neighbours, while the mode comes from the record.
    GetInputAt(0)->SetType(type);
    // Before version 60 the byte was a plain yes or no, so any non-zero value becomes 1: a stored
    // 3 loads as 1 from version 59 and as 3 from version 60.
    m_wirelessMode = version < 60 ? (mode != 0 ? 1 : 0) : mode;
    m_pPendingPaths.reset();
    // Older records end after the mode. They leave the pending paths null, and
    // ResolveLoadedReceivers then returns without linking anything.
    if (version > 100)
    {
        int32_t count;
        ar >> count;
        // The 4 is the least an entry can take, namely its 32-bit length.
        CheckRecordCount(ar, count, 4, "wireless receivers", m_pParentInstCustom);
        auto pPaths = std::make_unique<std::vector<std::vector<int32_t>>>();
        for (int i = 0; i < count; i++)
        {
            int32_t length;
            ar >> length;
            // Tested before the length is used for an allocation: 200 steps pass, 201 are refused.
            if (length > kMaxPathLength)
                ThrowRecordError("Schematic Load: a wireless receiver path of %d steps in module \"%s\"", length,
                                 m_pParentInstCustom ? m_pParentInstCustom->GetCaption().GetString() : "");
            // No steps follow a length of 0, so nothing more is read for this entry.
            if (length <= 0)
                continue;
            CheckRecordCount(ar, length, 4, "wireless path steps", m_pParentInstCustom);
            // One element more than the steps, with the length in front: three steps 2, 0, 5 are
            // kept as 3, 2, 0, 5, the form handed to ResolvePath.
            std::vector<int32_t> path(static_cast<size_t>(length) + 1);
            path[0] = length;
            for (int k = 1; k <= length; k++)
                ar >> path[static_cast<size_t>(k)];
            pPaths->push_back(std::move(path));
        }
        // Handed over only once all paths are read, so a load that throws midway leaves no
        // half-filled list behind. The receivers themselves may not exist yet, hence the separate
        // resolving step.
        m_pPendingPaths = std::move(pPaths);
    }
    if (GetSynth() && (IsFixedPolyType() || IsFixedPolyBoolType()))
        RegisterAfterLoad();
}

// ---- Pushes forwarded to every receiver's output

CInstOutput* CInstWirelessOut::ReceiverOutput(int index) const
{
    // Null for an index out of range, which L2R_GetRule relies on when there are no receivers.
    CInstWirelessIn* p = GetReceiver(index);
    return p ? p->GetOutputAt(0) : nullptr;
}

// Calls f for each active receiver's output in list order, skipping receivers without one. Stopped
// receivers get no pushes.
template <class F>
void CInstWirelessOut::EachReceiver(F f) const
{
    // A push may relink (and so change the list): walk a copy.
    const std::vector<CInstWirelessIn*> receivers = m_receivers;
    for (CInstWirelessIn* p : receivers)
        if (CInstOutput* pOut = p->GetOutputAt(0))
            f(pOut);
}

void CInstWirelessOut::L2R_TriggerId(uint32_t triggerId, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_TriggerId(triggerId); });
}

void CInstWirelessOut::L2R_BusTriggerId(CString name, uint32_t triggerId, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_BusTriggerId(CString(name), triggerId); });
}

void CInstWirelessOut::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_MidiEvent(triggerId, pMessage); });
}

void CInstWirelessOut::L2R_MidiAllNotesOff(uint32_t triggerId, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_MidiAllNotesOff(triggerId); });
}

void CInstWirelessOut::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int)
{
    // The output takes the pass id before the list, the reverse of this method and of
    // L2R_GetGuiInsts below.
    EachReceiver([&](CInstOutput* o) { o->L2R_GetCompileInsts(passId, pList); });
}

void CInstWirelessOut::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_GetGuiInsts(pList, passId); });
}

void CInstWirelessOut::L2R_GetPresetInsts(CObArray* pList, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_GetPresetInsts(pList); });
}

int CInstWirelessOut::L2R_SetNProgs(int count, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_SetNProgs(count); });
    // The receivers' own results are dropped, since there may be several or none; callers get 0.
    return 0;
}

void CInstWirelessOut::L2R_SetCurrentProg(int program, bool force, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_SetCurrentProg(program, force); });
}

void CInstWirelessOut::L2R_PresetUpdate(int value, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_PresetUpdate(value); });
}

int CInstWirelessOut::L2R_SaveCurrentProg(int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_SaveCurrentProg(); });
    return 0;
}

void CInstWirelessOut::L2R_SetLock(bool lock, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_SetLock(lock); });
}

void CInstWirelessOut::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int)
{
    // Adds the sender itself and does not go on to the receivers. The pass id keeps it from being
    // listed twice when several links lead here in one pass; L2R_LinkChanged uses the same member
    // for its own check.
    if (m_lastPassId == passId)
        return;
    m_lastPassId = passId;
    if (pList)
        pList->Add(this);
}

void CInstWirelessOut::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                float scale, int, void* pContext, const Area* pClip)
{
    // Drawn in list order, so the last receiver ends up on top; the mouse and cursor methods walk
    // the other way for that reason.
    EachReceiver([&](CInstOutput* o) { o->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip); });
}

void CInstWirelessOut::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int)
{
    // The top view first.
    const std::vector<CInstWirelessIn*> receivers = m_receivers;
    // With receivers A, B, C the event goes to C, B, A. It is not stopped at the first view, so
    // each of them gets it.
    for (auto it = receivers.rbegin(); it != receivers.rend(); ++it)
        (*it)->GetOutputAt(0)->L2R_Mouse(passId, pEvent);
}

bool CInstWirelessOut::L2R_HitTest(int flag, uint32_t passId, float x, float y, int)
{
    // Any hit is enough, so the order doesn't affect the result and the search ends at the first
    // one.
    for (int i = 0; i < GetReceiverCount(); i++)
        if (ReceiverOutput(i)->L2R_HitTest(flag, passId, x, y))
            return true;
    return false;
}

int CInstWirelessOut::L2R_GetMouseCursor(uint32_t passId, int, float x, float y)
{
    // Starts at the top view. A result of -1 means that view sets no cursor, so the one beneath is
    // asked; -1 is also the answer if none does.
    for (int i = GetReceiverCount() - 1; i >= 0; i--)
    {
        const int cursor = ReceiverOutput(i)->L2R_GetMouseCursor(passId, x, y);
        if (cursor != -1)
            return cursor;
    }
    return -1;
}

CObject* CInstWirelessOut::L2R_GetRule(uint32_t triggerId, int)
{
    // A single result can't be merged from several receivers, so the first in the list answers for
    // all.
    CInstOutput* pOut = ReceiverOutput(0);
    return pOut ? pOut->L2R_GetRule(triggerId) : nullptr;
}

bool CInstWirelessOut::L2R_AmIRunning(uint32_t triggerId, int)
{
    // One running receiver is enough; a sender without receivers counts as not running.
    for (int i = 0; i < GetReceiverCount(); i++)
        if (ReceiverOutput(i)->L2R_AmIRunning(triggerId))
            return true;
    return false;
}

void CInstWirelessOut::L2R_ViewAreaChanged(uint32_t triggerId, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_ViewAreaChanged(triggerId); });
}

int CInstWirelessOut::L2R_ReLink(uint32_t passId, int)
{
    EachReceiver([&](CInstOutput* o) { o->L2R_ReLink(passId); });
    return 0;
}

void CInstWirelessOut::T_Event(CTimedEventBase* pEvent, int)
{
    EachReceiver([&](CInstOutput* o) { o->T_Event(pEvent); });
}

// ---- Registration

namespace
{
// One row covers both kinds, as GetDisplayName and GetDescription tell them apart through the
// symbol.
const CInstClassRow s_classes[] =
{
    { "CInstWirelessOut", &CreateInst<CInstWirelessOut> },  // 401, 419
};
}

void RegisterWirelessKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
