// CPropertyBinding: the editor module of a property component, its
// property connectors and the saved layout of its panel.
#include "core/PropertyBinding.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/InstWirelessIn.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/PropertyConnectors.h"
#include "core/RecordChecks.h"
#include "core/WirelessSender.h"
#include "platform/file/Archive.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

// Binds an editor module to the component whose property it edits: the module's ordinary
// connectors are swapped for property connectors that hold this binding, and value reads, triggers
// and edits then pass between owner and module through it. Calls towards the module answer neutral
// values while no target is set. The panel's layout is held as two plain lists, matched to the
// live objects purely by their place in the order a temporary sender collects them. Loading and
// binding may come in either order, since whichever is second applies the lists that were read.
constexpr int kButtonTriggerKind = 17;

// Copies the bit pattern rather than converting, so a float survives the integer entry and the
// archive unchanged: 1.0f becomes 0x3F800000, and 0.5f is not cut to 0.
int32_t FloatBits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(int32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// pNew serves the outer input pOld served; pOld is left serving nothing,
// so removing and destroying it leaves the connector alone.
void TakeOverInput(CInstCustom* pModule, CInstCustomIn* pOld, CInstCustomIn* pNew)
{
    for (int i = 0; i < pModule->GetInputCompCount(); i++)
    {
        if (pModule->GetInputComp(i) != pOld)
            continue;
        // The same connector object goes back at the same index with pNew behind it, so pointers
        // to it held elsewhere stay valid.
        if (CInstInput* pConnector = pModule->TakeOuterInput(i))
            pModule->PutOuterInput(i, pConnector, pNew);
        break;
    }
    // The index has to be read from pOld before the next line overwrites it with -1.
    pNew->SetInIndex(pOld->GetInIndex());
    pOld->SetInIndex(-1);
}

// Mirror of TakeOverInput for the module's outputs, with the same order: connector first, then the
// index, then pOld cleared.
void TakeOverOutput(CInstCustom* pModule, CInstCustomOut* pOld, CInstCustomOut* pNew)
{
    for (int i = 0; i < pModule->GetOutputCompCount(); i++)
    {
        if (pModule->GetOutputComp(i) != pOld)
            continue;
        if (CInstOutput* pConnector = pModule->TakeOuterOutput(i))
            pModule->PutOuterOutput(i, pConnector, pNew);
        break;
    }
    pNew->SetOutIndex(pOld->GetOutIndex());
    pOld->SetOutIndex(-1);
}

// A "Properties" View sender outside every module, for one look at the
// editor's panel; its receivers drop it when it goes.
struct CTemporarySender
{
    // pSender stays null when the created instance is not a CWirelessSender, so users must test it
    // before use.
    explicit CTemporarySender(CInstCustom* pTarget)
    {
        CInst* pInst = CreateInstByType(nullptr, pTarget->GetSynth(), nullptr, CWirelessSender::kPlainTypeId, 0, 0);
        pSender = dynamic_cast<CWirelessSender*>(pInst);
        if (!pSender)
        {
            delete pInst;
            return;
        }
        pSender->SetInputType(0, ConnView);
        pSender->SetCaption("Properties");
        CInstCustom::CollectWirelessReceivers(pTarget, pSender);
    }
    ~CTemporarySender()
    {
        if (pSender)
            pSender->RemoveAllReceivers();
        delete pSender;
    }
    // A copy would delete the same sender a second time.
    CTemporarySender(const CTemporarySender&) = delete;
    CTemporarySender& operator=(const CTemporarySender&) = delete;

    CWirelessSender* pSender = nullptr;
};

}

CPropertyBinding::CPropertyBinding(CInst* pOwner, CInstCustom* pTarget, uint8_t mode)
    : m_owner(pOwner), m_mode(mode)
{
    if (pTarget)
        SetTarget(pTarget);
}

// Destroys the module without recording its layout. A caller that wants to keep the module calls
// SetTarget(nullptr) first, which leaves null here and makes the delete harmless.
CPropertyBinding::~CPropertyBinding()
{
    delete m_target;
}

// ---- Target

void CPropertyBinding::SetTarget(CInstCustom* pModule)
{
    if (!pModule)
    {
        if (m_target)
        {
            // Must run while m_target is still set, because RecordLayout does nothing without one;
            // the lists then carry the layout over to the next target.
            RecordLayout();
            m_target->SetPropertyOwner(nullptr);
        }
        m_target = nullptr;
        return;
    }
    m_target = pModule;
    // The editor has no parent: paths to its receivers (the "Properties"
    // senders' records) and walks up from it leave through the owner.
    m_target->SetPropertyOwner(m_owner);
    ReplaceConnectors();
    // Lists already held, from LoadBin or an earlier target, win over the module's own
    // arrangement; that is recorded only when both lists are empty.
    if (!m_layoutEntries.empty() || !m_receiverPositions.empty())
        ApplyLayout();
    else
        RecordLayout();
}

// Each ordinary connector is replaced in a fixed order: create and add the new one, move type and
// links, take over the outer connector, then remove and delete the old one. Connectors that are
// already property connectors are skipped.
void CPropertyBinding::ReplaceConnectors()
{
    CModuleContents* pContents = m_target->GetContents();
    // The connectors are copied out first, since the loops below add and remove components of this
    // same module while they run.
    std::vector<CInstCustomIn*> inputs;
    for (int i = 0; i < m_target->GetInputCompCount(); i++)
        inputs.push_back(m_target->GetInputComp(i));
    std::vector<CInstCustomOut*> outputs;
    for (int i = 0; i < m_target->GetOutputCompCount(); i++)
        outputs.push_back(m_target->GetOutputComp(i));
    for (CInstCustomIn* pOld : inputs)
    {
        auto* pAll = dynamic_cast<CInstAllIn*>(pOld);
        if (!pOld || (pAll && pAll->IsPropertyConnector()))
            continue;
        auto* pNew = new CInstAllInProp(m_target->GetSynth(), m_target, pOld->GetSymbol(), pOld->GetX(), pOld->GetY(),
                                        this);
        pContents->AddInstance(pNew);
        CInstOutput* pOldOut = pOld->GetOutputAt(0);
        CInstOutput* pNewOut = pNew->GetOutputAt(0);
        if (pOldOut && pNewOut)
        {
            // The qualified call runs CInst's own version even if the connector class overrides
            // it.
            pNew->CInst::SetOutputType(0, pOldOut->GetType());
            // Link 0 is taken each time because SetOutput moves the link off pOldOut and the rest
            // close up; a rising index would skip links. The loop ends only because that count
            // falls.
            while (pOldOut->GetLinkCount() > 0)
                pOldOut->GetLink(0)->SetOutput(pNewOut);
        }
        TakeOverInput(m_target, pOld, pNew);
        pContents->RemoveInst(pOld);
        delete pOld;
    }
    for (CInstCustomOut* pOld : outputs)
    {
        auto* pAll = dynamic_cast<CInstAllOut*>(pOld);
        if (!pOld || (pAll && pAll->IsPropertyConnector()))
            continue;
        auto* pNew = new CInstAllOutProp(m_target->GetSynth(), m_target, pOld->GetSymbol(), pOld->GetX(), pOld->GetY(),
                                         this);
        pContents->AddInstance(pNew);
        // An output connector is fed from inside the module, so here its input 0 gives up type and
        // links.
        CInstInput* pOldIn = pOld->GetInputAt(0);
        CInstInput* pNewIn = pNew->GetInputAt(0);
        if (pOldIn && pNewIn)
        {
            pNew->CInst::SetInputType(0, pOldIn->GetType());
            while (pOldIn->GetLinkCount() > 0)
                pOldIn->GetLink(0)->SetInput(pNewIn);
        }
        TakeOverOutput(m_target, pOld, pNew);
        pContents->RemoveInst(pOld);
        delete pOld;
    }
    m_target->UpdateConnectors();
}

// ---- Traffic

void CPropertyBinding::TriggerTarget(uint32_t triggerId, int inIndex)
{
    if (m_target)
        m_target->L2R_TriggerId(triggerId, inIndex);
}

float CPropertyBinding::GetTargetFloat(uint32_t triggerId)
{
    return m_target ? m_target->R2L_GetFloat(triggerId, 0) : 0.0f;
}

int CPropertyBinding::GetTargetInt(uint32_t triggerId)
{
    return m_target ? m_target->R2L_GetInt(triggerId, 0) : 0;
}

bool CPropertyBinding::GetTargetBoolean(uint32_t triggerId)
{
    return m_target && m_target->R2L_GetBoolean(triggerId, 0);
}

CString CPropertyBinding::GetTargetString(uint32_t triggerId)
{
    return m_target ? m_target->R2L_GetString(triggerId, 0, nullptr) : CString();
}

// Null without a target, so callers must be ready for no colour at all.
ArgbColour* CPropertyBinding::GetTargetColor(uint32_t triggerId)
{
    return m_target ? m_target->R2L_GetColor(triggerId, 0) : nullptr;
}

void CPropertyBinding::SetOwnerValue(uint32_t triggerId)
{
    if (m_owner)
        m_owner->SetPropertyValue(triggerId, m_mode);
}

// Falls back to 0 in two cases: no owner, or an owner with no output at m_valueOutIndex. The int,
// boolean and colour reads follow the same pattern.
float CPropertyBinding::GetOwnerFloat(uint32_t triggerId)
{
    CInstOutput* pOut = m_owner ? m_owner->GetOutputAt(m_valueOutIndex) : nullptr;
    return pOut ? pOut->R2L_GetFloat(triggerId) : 0.0f;
}

int CPropertyBinding::GetOwnerInt(uint32_t triggerId)
{
    CInstOutput* pOut = m_owner ? m_owner->GetOutputAt(m_valueOutIndex) : nullptr;
    return pOut ? pOut->R2L_GetInt(triggerId) : 0;
}

bool CPropertyBinding::GetOwnerBoolean(uint32_t triggerId)
{
    CInstOutput* pOut = m_owner ? m_owner->GetOutputAt(m_valueOutIndex) : nullptr;
    return pOut && pOut->R2L_GetBoolean(triggerId);
}

ArgbColour* CPropertyBinding::GetOwnerColor(uint32_t triggerId)
{
    CInstOutput* pOut = m_owner ? m_owner->GetOutputAt(m_valueOutIndex) : nullptr;
    return pOut ? pOut->R2L_GetColor(triggerId) : nullptr;
}

// Only input 0 goes through the value output. From 3 up the number is passed on as the owner's
// output index, so input 3 reads the string of output 3.
CString CPropertyBinding::GetOwnerString(uint32_t triggerId, int editorInput)
{
    if (!m_owner)
        return CString();
    switch (editorInput)
    {
    case 0:
    {
        CInstOutput* pOut = m_owner->GetOutputAt(m_valueOutIndex);
        return pOut ? pOut->R2L_GetString(triggerId) : CString();
    }
    case 1:
        return m_owner->GetCaption();
    case 2:
        return CString();
    default:
        return m_owner->R2L_GetString(triggerId, editorInput, nullptr);
    }
}

// ---- Layout

void CPropertyBinding::CollectPanel(CObArray& guiInsts, CObArray& receivers)
{
    if (!m_target)
        return;
    CTemporarySender sender(m_target);
    if (!sender.pSender)
        return;
    // The pass gets a fresh trigger id from the owner, or 0 when there is none.
    const uint32_t passId = m_owner ? m_owner->NewTriggerId() : 0;
    sender.pSender->L2R_GetGuiInsts(&guiInsts, passId, 0);
    // Both lists point at the editor's objects and not at the sender, so they remain usable after
    // the sender is destroyed on return.
    sender.pSender->GetReceivers(receivers);
}

void CPropertyBinding::RecordLayout()
{
    // Leaving before the lists are cleared keeps a loaded layout intact while no editor is bound,
    // so SaveBin can still write it.
    if (!m_target)
        return;
    CObArray guiInsts, receivers;
    CollectPanel(guiInsts, receivers);
    m_layoutEntries.clear();
    for (CObject* p : guiInsts)
    {
        auto* pGui = static_cast<CInstGuiObject*>(p);
        const Area& area = pGui->GetArea();
        // ApplyLayout reads these words by index and SaveBin writes them in this order, so
        // reordering them would misread stored records.
        m_layoutEntries.push_back({ FloatBits(pGui->GetOriginX()), FloatBits(pGui->GetOriginY()),
                                    pGui->GetPanelWidth(), pGui->GetPanelHeight(),
                                    FloatBits(area.width), FloatBits(area.height) });
    }
    m_receiverPositions.clear();
    for (CObject* p : receivers)
        m_receiverPositions.push_back(static_cast<CInstWirelessIn*>(p)->GetReceiverPosition());
}

void CPropertyBinding::ApplyLayout()
{
    if (!m_target)
        return;
    CObArray guiInsts, receivers;
    CollectPanel(guiInsts, receivers);
    // The shorter list decides: with 3 entries and 2 objects the third entry is ignored, with 2
    // entries and 3 objects the last object keeps its place.
    const size_t entries = std::min(m_layoutEntries.size(), static_cast<size_t>(guiInsts.GetSize()));
    for (size_t i = 0; i < entries; i++)
    {
        auto* pGui = static_cast<CInstGuiObject*>(guiInsts[static_cast<int>(i)]);
        const CLayoutEntry& e = m_layoutEntries[i];
        pGui->SetOrigin(BitsFloat(e[0]), BitsFloat(e[1]));
        pGui->SetPanelSize(e[2], e[3]);
        // Words 4 and 5 are recorded for every object but applied only to a CInstModStart, whose x
        // and y are kept.
        if (auto* pStart = dynamic_cast<CInstModStart*>(pGui))
        {
            const Area& area = pStart->GetArea();
            pStart->SetArea(area.x, area.y, BitsFloat(e[4]), BitsFloat(e[5]), true);
        }
        if (CInstCustom* pModule = pGui->GetParent())
            pModule->RefreshPanel();
    }
    const size_t positions = std::min(m_receiverPositions.size(), static_cast<size_t>(receivers.GetSize()));
    for (size_t i = 0; i < positions; i++)
        static_cast<CInstWirelessIn*>(receivers[static_cast<int>(i)])->SetReceiverPosition(m_receiverPositions[i]);
}

// ---- Record

void CPropertyBinding::SaveBin(CArchive& ar)
{
    // Refreshes the lists from the live panel; without a target they are written as they stand.
    RecordLayout();
    // Counts and entry words take 4 bytes, positions 2, matching LoadBin's reads: 2 entries and 2
    // positions make 4 + 48 + 4 + 4 = 60 bytes.
    ar << static_cast<int32_t>(m_layoutEntries.size());
    for (const CLayoutEntry& entry : m_layoutEntries)
        for (int32_t word : entry)
            ar << word;
    ar << static_cast<int32_t>(m_receiverPositions.size());
    for (int16_t position : m_receiverPositions)
        ar << position;
}

void CPropertyBinding::LoadBin(CArchive& ar, int version)
{
    CInstCustom* pModule = m_owner ? m_owner->GetParent() : nullptr;
    const CSymbol* pSymbol = m_owner ? m_owner->GetSymbol() : nullptr;
    const bool button = pSymbol && pSymbol->m_kindId == kButtonTriggerKind;
    // Emptied first so nothing of an earlier layout mixes with the record; before version 58 the
    // positions simply stay empty.
    m_layoutEntries.clear();
    m_receiverPositions.clear();
    // This default stands for records below version 61, which hold no count; later ones overwrite
    // it from the archive.
    int32_t entryCount = button ? 1 : 2;
    if (version >= 61)
        ar >> entryCount;
    const int words = version == 54 ? 4 : 6;
    // Checked before the count drives any reading: an entry takes 24 bytes, or 16 at version 54,
    // so two need 48 or 32.
    CheckRecordCount(ar, entryCount, 4 * words, "property layout entries", pModule);
    for (int i = 0; i < entryCount; i++)
    {
        // Zero-filled, so the two words a version 54 record lacks are 0 and not leftover memory.
        CLayoutEntry entry {};
        for (int w = 0; w < words; w++)
            ar >> entry[static_cast<size_t>(w)];
        m_layoutEntries.push_back(entry);
    }
    if (version >= 58)
    {
        int32_t positionCount = button ? 1 : 2;
        if (version >= 61)
            ar >> positionCount;
        CheckRecordCount(ar, positionCount, 2, "property receiver positions", pModule);
        for (int i = 0; i < positionCount; i++)
        {
            int16_t position;
            ar >> position;
            m_receiverPositions.push_back(position);
        }
    }
    // Without a target the lists wait here until SetTarget applies them.
    if (m_target)
        ApplyLayout();
}
