// CLink: life cycle, attaching and detaching, error bits, the link record,
// and the guarded operations (loop guards, capture rule, compile stamps).
// The plain forwarding is in LinkForwarding.cpp.
#include "core/Link.h"

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "core/MouseEvent.h"
#include "settings/ProcessFlags.h"
#include "platform/file/Archive.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <cstdio>
#include <string>

// A link carries triggers downstream to its input and pulls upstream to its output, and cuts them
// when they come back through the same link too often. Triggers count their nesting in one depth
// field, scalar and array pulls share another, and both compare it with the two process-wide
// limits held here. Error bits raised by a cut are passed on to the module's error flag. Detaching
// takes the link out of lists but keeps its end pointers, so the detached bits, not null ends,
// tell which connector list no longer holds it. Reattaching relies on the positions remembered
// when it left.
std::atomic<int> LinkPassLimits::s_passLimit { 20 };
std::atomic<int> LinkPassLimits::s_secondLimit { 1 };

void LinkPassLimits::Set(int passLimit, int secondLimit)
{
    s_passLimit.store(passLimit, std::memory_order_relaxed);
    s_secondLimit.store(secondLimit, std::memory_order_relaxed);
}

void LinkPassLimits::SetForTriggerMode(int mode)
{
    if (mode == 1)
        Set(1000, 10);
    else
        Set(20, 1);
}

// With the default limits this is 4 * (20 + 1) = 84; in trigger mode 1 it is 4 * (1000 + 10) =
// 4040, which still fits the 12-bit count of the re-entry record.
int LinkPassLimits::GetReentryBudget()
{
    return 4 * (GetPassLimit() + GetSecondLimit());
}

namespace
{
// The re-entry record's layout: a 12-bit count under a 20-bit generation.
constexpr uint32_t kReentryCountBits = 12;
// The low 12 bits, so the largest count is 4095.
constexpr uint32_t kReentryCountMask = (1u << kReentryCountBits) - 1;

// Each thread's outermost trigger crossing takes a new generation; nested
// crossings share it.
std::atomic<uint32_t> s_triggerGeneration { 0 };
// Per thread, so a trigger running on one thread neither ends nor renews the generation of a
// trigger on another.
thread_local int t_triggerNesting = 0;
thread_local uint32_t t_generation = 0;

// Scope guard held for the length of one trigger crossing. Only the crossing that finds the
// nesting at 0 draws a new generation, which makes every link's older re-entry count stale without
// visiting the links.
class CTriggerNesting
{
public:
    CTriggerNesting()
    {
        if (t_triggerNesting++ == 0)
            t_generation = s_triggerGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    ~CTriggerNesting() { t_triggerNesting--; }
};

// The link and its module show the error flag each time; the log says it
// once, as a loop cut on every trigger would otherwise fill it.
void ReportFanOutOnce()
{
    // exchange returns the former value, so only one caller sees false and prints, even when
    // several threads cut a loop together.
    static std::atomic<bool> s_reported { false };
    if (!s_reported.exchange(true))
        std::fputs("Trigger loop: a trigger looping through components that feed each other was stopped\n", stderr);
}
}

// Needs a live CTriggerNesting on this thread, as that sets t_generation. Example: in generation 5
// the tag is 5 << 12 = 20480; a record from an earlier generation is reset to 20480, and the first
// re-entry stores 20481. With a budget of 84, the 85th re-entry is refused and the record stays as
// it is.
bool CLink::CountReentry()
{
    const uint32_t generation = t_generation << kReentryCountBits;
    if ((m_reentries & ~kReentryCountMask) != generation)
        m_reentries = generation;
    const uint32_t count = m_reentries & kReentryCountMask;
    // Capping at the mask keeps count + 1 from carrying into the generation bits when Set is given
    // large limits.
    const uint32_t budget = std::min<uint32_t>(LinkPassLimits::GetReentryBudget(), kReentryCountMask);
    if (count >= budget)
        return false;
    m_reentries = generation | (count + 1);
    return true;
}

CLink::CLink(CInstCustom* pParentInstCustom)
    : m_pParentInstCustom(pParentInstCustom)
{
    // Only reported: the methods that use the module test it for null themselves.
    if (!pParentInstCustom)
        ShowMessage("CLink::CLink>pParentInstCustom==NULL");
}

CLink::~CLink()
{
    delete m_pPoints;
}

CLinkPoints& CLink::GetOrCreatePoints()
{
    if (!m_pPoints)
        m_pPoints = new CLinkPoints;
    return *m_pPoints;
}

void CLink::DeletePoints()
{
    delete m_pPoints;
    // Must be null again, or the destructor would free the list twice and GetOrCreatePoints would
    // hand out a dead one.
    m_pPoints = nullptr;
}

// ---- Ends and lists

void CLink::SetInput(CInstInput* pInput)
{
    // The old end is left first; setting the same input again therefore takes the link out and
    // adds it anew, possibly at another position.
    if (m_pInput)
        m_pInput->RemoveLink(this);
    m_pInput = pInput;
    if (!pInput)
        return;
    // A negative answer means refused; m_inputPosition then keeps its former value.
    const int position = pInput->AddLink(this, true, false);
    if (position < 0)
        m_pInput = nullptr;         // the connector is full (it said so)
    else
        m_inputPosition = static_cast<uint8_t>(position);
}

void CLink::SetOutput(CInstOutput* pOutput)
{
    if (m_pOutput)
        m_pOutput->RemoveLink(this);
    m_pOutput = pOutput;
    if (!pOutput)
        return;
    const int position = pOutput->AddLink(this, true, false);
    if (position < 0)
        m_pOutput = nullptr;
    else
        m_outputPosition = static_cast<uint8_t>(position);
}

void CLink::RemoveFromModuleList()
{
    if (!m_pParentInstCustom)
        return;
    // A link that was not listed keeps the place it left last.
    const int position = m_pParentInstCustom->GetContents()->RemoveLink(this);
    // Example: DetachFromOutput followed by DetachFromInput removes the link from the module's
    // list once. The second call gets a negative position, and overwriting the remembered place
    // with it would lose where the link belongs.
    if (position >= 0)
        m_modulePosition = position;
}

void CLink::ReturnToModuleList()
{
    if (!m_pParentInstCustom)
        return;
    CModuleContents* pContents = m_pParentInstCustom->GetContents();
    // The check keeps the link from being listed twice when it is already back.
    if (!pContents->ContainsLink(this))
        pContents->InsertLink(this, m_modulePosition);
}

// Called after lists and flags are updated, so that both connectors look at the finished state.
void CLink::TellBothEnds()
{
    if (m_pOutput)
        m_pOutput->LinksChanged();
    if (m_pInput)
        m_pInput->LinksChanged();
}

void CLink::RemoveEverywhere()
{
    // After DetachFromOutput or Detach the end pointer is still set although the output no longer
    // lists the link, so the bit has to be tested too. The input's list is left alone because the
    // dying input empties it itself.
    if (!(m_flags & kDetachedOutput) && m_pOutput)
        m_pOutput->RemoveLink(this);
    if (m_pParentInstCustom)
        RemoveFromModuleList();
    else
        ShowMessage("CLink::RemoveEverywhere>m_pParentInstCustom==NULL");
    // The link is gone after this; neither this method nor its caller may touch it again.
    delete this;
}

void CLink::RemoveEverywhereFromOutput()
{
    if (!(m_flags & kDetachedInput) && m_pInput)
        m_pInput->RemoveLink(this);
    RemoveFromModuleList();
    delete this;
}

void CLink::Detach(bool notify)
{
    if (m_pOutput)
        m_pOutput->RemoveLink(this);
    if (m_pInput)
        m_pInput->RemoveLink(this);
    RemoveFromModuleList();
    // The ends stay set: Reattach needs them, and so do the calls below.
    m_flags |= kDetachedInput | kDetachedOutput;
    if (!notify)
        return;
    TellBothEnds();
    if (HasError() && m_pParentInstCustom)
    {
        // The loop is broken: let the input see one clean trigger and pull.
        const uint32_t id = m_pParentInstCustom->NewTriggerId();
        // Goes to the input directly, not through this link's own L2R_TriggerId, so the depth and
        // error bits are not touched. The error bits must survive for Reattach to raise the
        // module's flag again.
        if (m_pInput)
            m_pInput->L2R_TriggerId(id);
        // Pulled only for its effect upstream; the answer is dropped.
        if (m_pOutput)
            m_pOutput->R2L_GetString(id);
        m_pParentInstCustom->SetErrorFlag(false);
    }
}

void CLink::Reattach()
{
    if (m_pOutput)
        m_pOutput->ReinsertLink(this);
    if (m_pInput)
        m_pInput->ReinsertLink(this);
    ReturnToModuleList();
    m_flags &= ~(kDetachedInput | kDetachedOutput);
    TellBothEnds();
    // Counterpart of the clearing in Detach: the loop is closed again, so the module shows the
    // error at once, without waiting for the next trigger.
    if (HasError() && m_pParentInstCustom)
        m_pParentInstCustom->SetErrorFlag(true);
}

void CLink::DetachFromOutput()
{
    if (m_pOutput)
        m_pOutput->RemoveLink(this);
    RemoveFromModuleList();
    // The input still lists the link. This bit tells RemoveEverywhere not to remove it from the
    // output a second time.
    m_flags |= kDetachedOutput;
    TellBothEnds();
}

void CLink::DetachFromInput()
{
    if (m_pInput)
        m_pInput->RemoveLink(this);
    RemoveFromModuleList();
    m_flags |= kDetachedInput;
    TellBothEnds();
}

void CLink::ReattachToOutput()
{
    if (m_pOutput)
        m_pOutput->ReinsertLink(this);
    // Tested before the bits are cleared below, since they are what says the link had left the
    // module's list.
    if (m_flags & (kDetachedInput | kDetachedOutput))
        ReturnToModuleList();
    m_flags &= ~(kDetachedInput | kDetachedOutput);
    TellBothEnds();
}

void CLink::ReattachToInput()
{
    if (m_pInput)
        m_pInput->ReinsertLink(this);
    if (m_flags & (kDetachedInput | kDetachedOutput))
        ReturnToModuleList();
    m_flags &= ~(kDetachedInput | kDetachedOutput);
    TellBothEnds();
}

// ---- State

void CLink::UpdateErrorBit(uint8_t bit, bool on)
{
    const uint8_t before = m_flags;
    if (on)
        m_flags |= bit;
    else
        m_flags &= ~bit;
    // Told only on a change: a loop that hits the limit again with the bit already set does not
    // call the module.
    if (m_flags != before && m_pParentInstCustom)
        m_pParentInstCustom->SetErrorFlag(on);
}

void CLink::SetErrorBits(bool on, bool pullSide)
{
    UpdateErrorBit(pullSide ? kPullLoop : kTriggerLoop, on);
}

bool CLink::TouchesFlaggedModule()
{
    CInst* ends[2] = { m_pInput ? m_pInput->GetOwner() : nullptr,
                       m_pOutput ? m_pOutput->GetOwner() : nullptr };
    for (CInst* pInst : ends)
    {
        // IsModule has to come first, as the cast to CInstCustom holds only for modules. An
        // unattached end counts as not flagged.
        if (pInst && pInst->IsModule()
            && (static_cast<CInstCustom*>(pInst)->GetFlags() & CInstCustom::kFlagNoExport))
        {
            return true;
        }
    }
    return false;
}

int CLink::GetOutputDescriptorType()
{
    return m_pOutput ? m_pOutput->GetType() : 0;
}

// ---- Link record

namespace
{

// The record's byte for an end's connector index. The places that add
// connectors keep every index within the byte; one that is not is refused
// here rather than written as another connector's index.
uint8_t StoredConnectorIndex(const CInstConnector* pConnector)
{
    // A missing connector is stored as index 0; the owner position of -1 beside it is what marks
    // the end as absent.
    const int index = pConnector ? pConnector->GetIndex() : 0;
    if (index < 0 || index >= CInstConnector::kMaxConnectors)
    {
        throw CArchiveException(CArchiveException::badIndex,
                                "Link record: connector index " + std::to_string(index) + " does not fit the record");
    }
    return static_cast<uint8_t>(index);
}

}

void CLink::SaveBin(CArchive& ar)
{
    // Both indexes are checked before anything is written, so a refusal leaves no partial record
    // in the archive.
    const uint8_t outIndex = StoredConnectorIndex(m_pOutput);
    const uint8_t inIndex = StoredConnectorIndex(m_pInput);
    // A longer list is cut to its first 255 points, since a count of 256 would wrap to 0 in the
    // byte and the reader would lose its place.
    const int count = m_pPoints ? std::min(m_pPoints->GetCount(), kMaxStoredPoints) : 0;
    ar << static_cast<uint8_t>(count);
    for (int i = 0; i < count; i++)
        ar << m_pPoints->GetX(i) << m_pPoints->GetY(i);
    ar << static_cast<int16_t>(m_pOutput ? m_pOutput->GetOwnerIndex() : -1) << outIndex
       << static_cast<int16_t>(m_pInput ? m_pInput->GetOwnerIndex() : -1) << inIndex
       << m_outputPosition << m_inputPosition;
}

// The whole record is read before the first return of false, so the archive stands at the next
// record even when this link is refused. From version 126 a record with two bend points takes 1 +
// 2 * 4 + 3 + 3 + 2 = 17 bytes.
bool CLink::LoadBin(CArchive& ar, int version)
{
    const int moduleVersion = m_pParentInstCustom ? m_pParentInstCustom->GetFileVersion() : kCurrentVersion;
    if (version <= 1 && moduleVersion <= 2)
    {
        int16_t ignored;
        // These oldest records hold a 16-bit value where later ones have the point list; it is
        // read only to stay in step.
        ar >> ignored;
    }
    else
    {
        uint8_t count;
        ar >> count;
        // In application mode the points are not kept, but the loop must still read past them.
        const bool keep = count > 0 && !IsApplicationMode();
        for (int i = 0; i < count; i++)
        {
            int x, y;
            bool inRange = true;
            if (version >= 126)
            {
                int16_t x16, y16;
                ar >> x16 >> y16;
                x = x16;
                y = y16;
                // A coordinate of 1020 is kept and 1021 is not; only the offending point is
                // dropped, and the reading goes on.
                inRange = x >= 0 && x <= 1020 && y >= 0 && y <= 1020;
            }
            else
            {
                uint8_t x8, y8;
                ar >> x8 >> y8;
                x = x8;
                y = y8;
            }
            if (keep && inRange)
                GetOrCreatePoints().AddPoint(static_cast<int16_t>(x), static_cast<int16_t>(y));
        }
    }

    int16_t startPosition, endPosition;
    uint8_t outIndex, inIndex;
    ar >> startPosition >> outIndex >> endPosition >> inIndex;
    // Older records end before the two list positions; AddLink below is given the same flag.
    const bool storedPositions = version >= 62;
    if (storedPositions)
        ar >> m_outputPosition >> m_inputPosition;

    CModuleContents* pContents = m_pParentInstCustom ? m_pParentInstCustom->GetContents() : nullptr;
    // Without a module the count is 0, so the range check refuses every position and pContents is
    // never used while null.
    const int instCount = pContents ? pContents->GetInstCount() : 0;
    if (startPosition < 0 || startPosition >= instCount || endPosition < 0 || endPosition >= instCount)
    {
        CString text;
        text.Format("Could not create link inside module %s. Please report to the software support team.",
                    m_pParentInstCustom ? m_pParentInstCustom->GetCaption().GetString() : "");
        ShowMessage(text);
        return false;
    }

    CInst* pStart = pContents->GetInstAt(startPosition);
    CInst* pEnd = pContents->GetInstAt(endPosition);
    CString text;
    if (!pStart)
    {
        text.Format("CLink::LoadBin> pStart==NULL startArrayPosition=%d", int(startPosition));
        ShowMessage(text);
    }
    if (!pEnd)
    {
        text.Format("CLink::LoadBin> pEnd==NULL startCaption=%s endArrayPosition=%d",
                    pStart ? pStart->GetCaption().GetString() : "", int(endPosition));
        ShowMessage(text);
    }
    // Returns only here, so that both missing components are reported.
    if (!pStart || !pEnd)
        return false;

    // The component answers for any index: a kind that grows its connectors
    // makes the one asked for (a saved count may have wrapped in its byte);
    // any other answers null beyond its connectors (a kind that has lost
    // connectors since the file was written), and the link is left out.
    CInstInput* pInput = pEnd->GetInputAt(inIndex);
    CInstOutput* pOutput = pStart->GetOutputAt(outIndex);
    if (!pInput || !pOutput)
        return false;
    // Both connectors are asked before either is joined, so a refusal cannot leave the link in one
    // list only.
    if (!pOutput->CanTakeLink() || !pInput->CanTakeLink())
    {
        // If the output still has room, the input must be the full one, so the end component is
        // named; otherwise the start component is.
        text.Format("CLink::LoadBin> more than %d links on one connector of %s", CInstConnector::kMaxLinks,
                    (pOutput->CanTakeLink() ? pEnd : pStart)->GetCaption().GetString());
        ShowMessage(text);
        return false;
    }
    // The ends are set only now, so a freshly made link that was refused has null ends and can
    // simply be deleted.
    m_pOutput = pOutput;
    m_pInput = pInput;
    pOutput->AddLink(this, false, storedPositions);
    pInput->AddLink(this, false, storedPositions);
    return true;
}

// ---- Guards

void CLink::L2R_TriggerId(uint32_t triggerId)
{
    if (!m_pInput)
        return;
    // Must exist before CountReentry runs, which reads the generation it sets.
    const CTriggerNesting nesting;
    const int passLimit = LinkPassLimits::GetPassLimit();
    m_triggerDepth++;
    // The outermost crossing is no re-entry and costs no budget.
    const bool withinBudget = m_triggerDepth == 1 || CountReentry();
    // With limits 20 and 1, depths 1 to 19 pass unflagged, depth 20 sets the error bit but still
    // passes, and depth 21 is stopped. Running out of budget sets the bit and stops at any depth.
    // Unwinding leaves the bit alone; a later crossing below the limit clears it.
    const bool atLimit = m_triggerDepth >= passLimit || !withinBudget;
    UpdateErrorBit(kTriggerLoop, atLimit);
    if (!withinBudget)
        ReportFanOutOnce();
    else if (!atLimit || m_triggerDepth < passLimit + LinkPassLimits::GetSecondLimit())
        m_pInput->L2R_TriggerId(triggerId);
    m_triggerDepth--;
}

// Same depth rule as the trigger guard, but without a re-entry budget. A cut or unattached pull
// answers T(): 0, false or an empty string.
template <class T, class F>
T CLink::GuardedPull(F pull)
{
    if (!m_pOutput)
        return T();
    const int passLimit = LinkPassLimits::GetPassLimit();
    m_pullDepth++;
    const bool atLimit = m_pullDepth >= passLimit;
    UpdateErrorBit(kPullLoop, atLimit);
    T answer = T();
    if (!atLimit || m_pullDepth < passLimit + LinkPassLimits::GetSecondLimit())
        answer = pull(m_pOutput);
    m_pullDepth--;
    return answer;
}

float CLink::R2L_GetFloat(uint32_t triggerId)
{
    return GuardedPull<float>([&](CInstOutput* p) { return p->R2L_GetFloat(triggerId); });
}

int CLink::R2L_GetInt(uint32_t triggerId)
{
    return GuardedPull<int>([&](CInstOutput* p) { return p->R2L_GetInt(triggerId); });
}

bool CLink::R2L_GetBoolean(uint32_t triggerId)
{
    return GuardedPull<bool>([&](CInstOutput* p) { return p->R2L_GetBoolean(triggerId); });
}

CString CLink::R2L_GetString(uint32_t triggerId)
{
    return GuardedPull<CString>([&](CInstOutput* p) { return p->R2L_GetString(triggerId); });
}

// Unlike GuardedPull, this settles the error bit once, as the outermost pull returns. Limits 20
// and 1: the pull with prior 20 still goes upstream and the one with prior 21 is cut, together
// leaving the depth at 22. The twenty pulls with prior 0 to 19 each take one off, so the outermost
// finds 2 and sets the bit. Without a loop it finds 0 and clears it.
template <class T, class F>
T* CLink::GuardedArrayPull(F pull)
{
    if (!m_pOutput)
        return nullptr;
    const int passLimit = LinkPassLimits::GetPassLimit();
    const int prior = m_pullDepth;
    m_pullDepth = static_cast<int16_t>(prior + 1);
    T* answer = nullptr;
    if (prior < passLimit + LinkPassLimits::GetSecondLimit())
    {
        answer = pull(m_pOutput);
        if (prior < passLimit)
            m_pullDepth--;
    }
    if (prior == 0)
    {
        // Depth left over by nested pulls at or past the limit marks the loop.
        SetErrorBits(m_pullDepth > 0, true);
        // Drops the leftover, or the next pull would not count as outermost.
        m_pullDepth = 0;
    }
    return answer;
}

StringVector* CLink::R2L_GetStringArray(uint32_t triggerId)
{
    return GuardedArrayPull<StringVector>([&](CInstOutput* p) { return p->R2L_GetStringArray(triggerId); });
}

IntVector* CLink::R2L_GetIntArray(uint32_t triggerId)
{
    return GuardedArrayPull<IntVector>([&](CInstOutput* p) { return p->R2L_GetIntArray(triggerId); });
}

FloatVector* CLink::R2L_GetFloatArray(uint32_t triggerId)
{
    return GuardedArrayPull<FloatVector>([&](CInstOutput* p) { return p->R2L_GetFloatArray(triggerId); });
}

void CLink::L2R_Mouse(uint32_t passId, MouseEvent* pEvent)
{
    if (!m_pInput || !pEvent)
        return;
    if (pEvent->m_kind == MouseLUpCaptured || pEvent->m_kind == MouseMoveCaptured)
    {
        if (!(m_flags & kCapture))
            return;
    }
    else if (pEvent->m_kind == MouseLDown)
    {
        // A new press ends any old capture before it is forwarded, so that a component downstream
        // can take the capture afresh during this same press.
        m_flags &= ~kCapture;
    }
    m_pInput->L2R_Mouse(passId, pEvent);
}

void CLink::R2L_SetCapture(uint32_t triggerId)
{
    m_flags |= kCapture;
    // Passes itself along, so the output can tell which of its links the capture came through.
    if (m_pOutput)
        m_pOutput->R2L_SetCapture(triggerId, this);
}

void CLink::R2L_ReleaseCapture(uint32_t triggerId)
{
    m_flags &= ~kCapture;
    if (m_pOutput)
        m_pOutput->R2L_ReleaseCapture(triggerId);
}

// Both collecting directions share m_compileStamp, so a link crossed one way in a pass is not
// crossed the other way in that pass. Pass ids must differ between passes and from the initial
// 0xFFFFFFFF, or the link is skipped.
void CLink::L2R_GetCompileInsts(uint32_t passId, CObArray* pList)
{
    if (!m_pInput || passId == m_compileStamp)
        return;
    // Stamped before forwarding: when the components form a loop, the walk comes back here and has
    // to find the stamp already set.
    m_compileStamp = passId;
    m_pInput->L2R_GetCompileInsts(passId, pList);
}

void CLink::CollectCompileInsts(uint32_t passId, CObArray* pList)
{
    if (!m_pOutput || passId == m_compileStamp)
        return;
    m_compileStamp = passId;
    m_pOutput->CollectCompileInsts(passId, pList);
}
