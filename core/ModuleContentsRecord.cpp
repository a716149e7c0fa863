// CModuleContents: the contents record (slot count, every component as its
// type id and instance record, the link count and the link records), with
// the replacement of obsolete type ids while loading and the checks that
// keep a damaged file from being read at the wrong place.
#include "core/ModuleContents.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/InstWirelessIn.h"
#include "core/Link.h"
#include "core/RecordChecks.h"
#include "core/SaveProgress.h"
#include "core/ScriptHost.h"
#include "core/WirelessSender.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr uint16_t kEmptySlot = 0xFFFF;
constexpr uint8_t kLongCountEscape = 255;
constexpr int kMidiInKind = 144;
constexpr int kMidiInX = 2;
constexpr int kMidiInY = 6;
// A slot is at least its type id; a link record at least its point count,
// both ends and both connector indices.
constexpr int kMinSlotBytes = 2;
constexpr int kMinLinkBytes = 7;

struct CObsoleteKind
{
    int loaded;
    int replacement;
    bool toggleFirstOption;
    bool addMidiIn;
};

// Kinds of the host edition that the standard edition loads as its own.
const CObsoleteKind s_obsoleteKinds[] =
{
    { 487, 169, true, false },
    { 486, 365, false, true },
    { 1019, 492, false, true },
    { 500, 158, false, false },
};

const CObsoleteKind* FindObsolete(int typeId)
{
    for (const CObsoleteKind& kind : s_obsoleteKinds)
    {
        if (kind.loaded == typeId)
            return &kind;
    }
    return nullptr;
}

bool IsLeftOutOfExport(CInst* pInst, bool exporting)
{
    return exporting && pInst && pInst->IsModule()
        && (static_cast<CInstCustom*>(pInst)->GetFlags() & CInstCustom::kFlagNoExport) != 0;
}

CInst* LinkEndOwner(CInstConnector* pConnector)
{
    return pConnector ? pConnector->GetOwner() : nullptr;
}

// The lists a component does not leave by itself when it is deleted: the
// after-load list and the redraw queues (a running module's teardown stops
// its contents, but a failed load deletes them first).
void ForgetOne(CSynth* pSynth, CInst* pInst)
{
    if (!pInst)
        return;
    pSynth->RemoveAfterLoad(pInst);
    pSynth->UnqueueRedraw(pInst);
}

// The hidden components of a module's panel parts: they belong to the
// module, not to its contents, and their records register like any other.
void ForgetPanelParts(CSynth* pSynth, CInstCustom* pModule)
{
    ForgetOne(pSynth, pModule->GetGuiStart());
    ForgetOne(pSynth, pModule->GetGuiWirelessIn());
    ForgetOne(pSynth, pModule->GetGuiWirelessOut());
    ForgetOne(pSynth, pModule->GetPropertiesStart());
    ForgetOne(pSynth, pModule->GetPropertiesWirelessOut());
}

// Takes a component and everything in it (a module's contents and hidden
// panel parts, a property's editor module) off those lists: for what a
// load deletes before it ends (a failed record, an obsolete component
// replaced).
void ForgetLoaded(CSynth* pSynth, CInst* pInst)
{
    if (!pSynth || !pInst)
        return;
    ForgetOne(pSynth, pInst);
    // A property's editor module is made while its owner loads and
    // registers what it holds, though it lies outside any contents.
    ForgetLoaded(pSynth, pInst->GetPropertyPanelModule());
    if (!pInst->IsModule())
        return;
    auto* pModule = static_cast<CInstCustom*>(pInst);
    ForgetPanelParts(pSynth, pModule);
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
        ForgetLoaded(pSynth, pContents->GetInstAt(i));
}

bool IsCancelled(CSynth* pSynth)
{
    CSaveProgress* pProgress = SaveProgressOf(pSynth);
    return pProgress && pProgress->IsAborted();
}

// A module just loaded whole, with no connectors and every type walk inside
// it kept there: nothing outside reaches in, nothing inside reaches out, so
// its components' after-load walks can run now, while the module is still
// in the cache, and give what they would after the whole load.
void RunClosedModuleAfterLoad(CSynth* pSynth, CInst* pInst, const CSynth::CAfterLoadMark& mark)
{
    if (pInst->IsModule() && pInst->GetInputCount() == 0 && pInst->GetOutputCount() == 0
        && pInst->TypeWalksStayInModule())
    {
        pSynth->RunModuleAfterLoad(mark);
    }
}

}

// ---- Saving

void CModuleContents::SaveBin(CArchive& ar)
{
    CSynth* pSynth = m_owner ? m_owner->GetSynth() : nullptr;
    const bool exporting = pSynth && pSynth->IsExporting();
    const int count = m_insts.GetSize();
    if (count > kMaxRecordCount)
        ThrowRecordError("module \"%s\" holds %d components; a module record holds at most %d",
                         m_owner ? m_owner->GetCaption().GetString() : "", count, kMaxRecordCount);
    if (count < kLongCountEscape)
        ar << static_cast<uint8_t>(count);
    else
        ar << kLongCountEscape << static_cast<int16_t>(count);

    for (int i = 0; i < count; i++)
    {
        CInst* pInst = static_cast<CInst*>(m_insts[i]);
        if (!pInst || IsLeftOutOfExport(pInst, exporting))
            ar << kEmptySlot;
        else
            pInst->SaveBin(ar);
    }

    std::vector<CLink*> links;
    for (int i = 0; i < m_links.GetSize(); i++)
    {
        CLink* pLink = static_cast<CLink*>(m_links[i]);
        if (IsLeftOutOfExport(LinkEndOwner(pLink->GetOutput()), exporting)
            || IsLeftOutOfExport(LinkEndOwner(pLink->GetInput()), exporting))
        {
            continue;
        }
        links.push_back(pLink);
    }
    if (links.size() > static_cast<size_t>(kMaxRecordCount))
        ThrowRecordError("module \"%s\" holds %d links; a module record holds at most %d",
                         m_owner ? m_owner->GetCaption().GetString() : "", static_cast<int>(links.size()),
                         kMaxRecordCount);
    ar << static_cast<int16_t>(links.size());
    for (CLink* pLink : links)
        pLink->SaveBin(ar);
}

// ---- Loading

void CModuleContents::LoadBin(CArchive& ar, int version)
{
    const char* pModuleName = m_owner ? m_owner->GetCaption().GetString() : "";
    if (m_insts.GetSize() != 0 || m_links.GetSize() != 0)
        ThrowRecordError("CModuleContents::LoadBin> module \"%s\" is not empty", pModuleName);
    CSynth* pSynth = m_owner ? m_owner->GetSynth() : nullptr;
    m_walksStayedInside = false;

    try
    {
        int count;
        uint8_t shortCount;
        ar >> shortCount;
        count = shortCount;
        if (shortCount == kLongCountEscape && version >= 107)
        {
            int16_t longCount;
            ar >> longCount;
            count = longCount;
        }
        CheckRecordCount(ar, count, kMinSlotBytes, "component slot count", m_owner);
        m_insts.SetSize(count);

        bool anyEmpty = false;
        bool cancelled = false;
        bool walksInside = true;
        CInst* pLastVoices = nullptr;
        for (int i = 0; i < count && !cancelled; i++)
        {
            uint16_t typeId;
            ar >> typeId;
            if (typeId == kEmptySlot)
            {
                anyEmpty = true;
                continue;
            }
            const CSynth::CAfterLoadMark mark = pSynth ? pSynth->MarkAfterLoad() : CSynth::CAfterLoadMark {};
            CInst* pInst = m_owner->NewInst(pSynth, m_owner, static_cast<int16_t>(typeId), 0, 0);
            if (!pInst)
            {
                // An instance record carries no length: reading on would
                // take the unknown component's data for the next slot.
                ThrowRecordError("Schematic Load: Type not found: type id %d in module \"%s\" (component %d)",
                                 static_cast<int16_t>(typeId), pModuleName, i);
            }
            m_insts[i] = pInst;     // owned from here on, even if its record fails
            pInst->SetArrayPosition(static_cast<int16_t>(i));
            pInst->LoadBin(ar, version);

            const CObsoleteKind* pObsolete = pSynth ? FindObsolete(static_cast<int16_t>(typeId)) : nullptr;
            if (pObsolete)
            {
                pInst = ReplaceObsolete(pInst, pObsolete->replacement);
                m_insts[i] = pInst;
                pInst->SetArrayPosition(static_cast<int16_t>(i));
                if (pObsolete->toggleFirstOption)
                    CInstFactory::Instance().ToggleOption(pObsolete->replacement, pInst, 0);
                if (pObsolete->addMidiIn)
                    pLastVoices = pInst;
            }
            else if (pSynth)
            {
                RunClosedModuleAfterLoad(pSynth, pInst, mark);
            }
            walksInside = walksInside && pInst->TypeWalksStayInModule();
            if (IsCancelled(pSynth))
            {
                // An export was cancelled: keep what was read, no links.
                m_insts.SetSize(i + 1);
                cancelled = true;
            }
        }
        if (cancelled)
        {
            pLastVoices = nullptr;
            anyEmpty = true;
        }
        else
        {
            ReadLinks(ar, version);
            m_walksStayedInside = walksInside;
        }

        if (anyEmpty)
        {
            for (int i = m_insts.GetSize() - 1; i >= 0; i--)
            {
                if (!m_insts[i])
                    m_insts.RemoveAt(i);
            }
            Renumber();
        }
        if (pLastVoices)
            AddMidiInFor(pLastVoices);
    }
    catch (...)
    {
        // Nothing half-loaded stays: the caller reports the error.
        DiscardFailedLoad();
        throw;
    }
}

void CModuleContents::ReadLinks(CArchive& ar, int version)
{
    int count;
    if (version >= 78)
    {
        int16_t wide;
        ar >> wide;
        count = wide;
    }
    else
    {
        uint8_t narrow;
        ar >> narrow;
        count = narrow;
    }
    CheckRecordCount(ar, count, kMinLinkBytes, "link count", m_owner);
    for (int i = 0; i < count; i++)
    {
        CLink* pLink = new CLink(m_owner);
        bool attached = false;
        try
        {
            attached = pLink->LoadBin(ar, version);
        }
        catch (...)
        {
            delete pLink;
            throw;
        }
        if (attached)
            m_links.Add(pLink);
        else
            delete pLink;       // its reader said why
    }
}

CInst* CModuleContents::ReplaceObsolete(CInst* pLoaded, int typeId)
{
    CSynth* pSynth = m_owner->GetSynth();
    const int x = pLoaded->GetX();
    const int y = pLoaded->GetY();
    CInst* pNew = m_owner->NewInst(pSynth, m_owner, typeId, x, y);
    if (!pNew)
    {
        ThrowRecordError("Schematic Load: Type not found: type id %d (replacing %d) in module \"%s\"", typeId,
                         pLoaded->GetSymbol() ? pLoaded->GetSymbol()->m_kindId : 0,
                         m_owner->GetCaption().GetString());
    }
    ForgetLoaded(pSynth, pLoaded);
    delete pLoaded;
    return pNew;
}

void CModuleContents::AddMidiInFor(CInst* pVoices)
{
    CSynth* pSynth = m_owner->GetSynth();
    CInst* pMidiIn = m_owner->NewInst(pSynth, m_owner, kMidiInKind, kMidiInX, kMidiInY);
    if (!pMidiIn)
    {
        ThrowRecordError("Schematic Load: Type not found: type id %d (MIDI input for type id %d) in module \"%s\"",
                         kMidiInKind, pVoices->GetSymbol() ? pVoices->GetSymbol()->m_kindId : 0,
                         m_owner->GetCaption().GetString());
    }
    AddInstance(pMidiIn);
    m_owner->AddLink(pMidiIn, pVoices, 0, 0);
    CInstFactory::Instance().ToggleOption(kMidiInKind, pMidiIn, 0);
}

void CModuleContents::DiscardFailedLoad()
{
    CSynth* pSynth = m_owner ? m_owner->GetSynth() : nullptr;
    if (pSynth)
        ForgetPanelParts(pSynth, m_owner);
    DeleteAll();
}

void CModuleContents::DeleteLoaded(CInst* pInst)
{
    RemoveInst(pInst);
    ForgetLoaded(m_owner ? m_owner->GetSynth() : nullptr, pInst);
    DeleteLeavingComponent(pInst);
}

void CModuleContents::DeleteAll()
{
    CSynth* pSynth = m_owner ? m_owner->GetSynth() : nullptr;
    // Each component leaves the list before it is deleted: what runs while
    // one goes (a module's teardown walks its parents' contents for wireless
    // senders) must never meet one already deleted. Deleted in the stored
    // order, taken from the back of the reversed list (a step each).
    std::reverse(m_insts.GetData(), m_insts.GetData() + m_insts.GetSize());
    while (m_insts.GetSize() > 0)
    {
        CInst* pInst = static_cast<CInst*>(m_insts[m_insts.GetSize() - 1]);
        m_insts.RemoveAt(m_insts.GetSize() - 1);
        ForgetLoaded(pSynth, pInst);
        DeleteLeavingComponent(pInst);
    }
    while (m_links.GetSize() > 0)
    {
        CLink* pLink = static_cast<CLink*>(m_links[m_links.GetSize() - 1]);
        m_links.RemoveAt(m_links.GetSize() - 1);
        delete pLink;
    }
}
