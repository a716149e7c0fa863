// Pointer, Child, Reference, Sync and To Parent MGUI.
#include "components/data/InstModuleRefs.h"

#include "catalogue/ConnType.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "core/RecordChecks.h"
#include "core/RefVar.h"
#include "platform/file/Archive.h"

#include <algorithm>
#include <map>

namespace
{

// Connector types are stored one int32 each; a reference mirrors at most
// as many inputs as a link record can address.
constexpr int kMaxReferenceConnectors = 255;

}

// ---- CInstChild ----

CInstCustom* CInstChild::R2L_GetInstCustom(uint32_t, int)
{
    // Each pull gets a trigger id of its own, so the module and the name are two separate
    // requests. The name is asked for only once a module with contents has been found.
    CInstCustom* pModule = GetInputConnector(0)->R2L_GetInstCustom(NewTriggerId());
    if (!pModule || !pModule->GetContents())
        return nullptr;
    const CString name = GetInputConnector(1)->R2L_GetString(NewTriggerId());
    CModuleContents* pContents = pModule->GetContents();
    // The scan follows the order of the contents list and stops at the first match, so with two
    // sub-modules captioned alike the earlier one answers. Components that aren't modules are
    // skipped even when their caption matches, which is what makes the cast below valid.
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (pInst && pInst->IsModule() && pInst->GetCaption() == name)
            return static_cast<CInstCustom*>(pInst);
    }
    return nullptr;
}

// ---- CInstReference ----

CInstReference::CInstReference(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

// Only the collected variables are freed; the module belongs to its own parent.
CInstReference::~CInstReference()
{
    ClearVars();
}

// The array holds bare pointers and RemoveAll only drops them, so each variable is deleted first.
// Pointers handed out by GetItem dangle after this.
void CInstReference::ClearVars()
{
    for (CObject* p : m_refVars)
        delete p;
    m_refVars.RemoveAll();
}

// Clearing first keeps a second collection from appending to the first one's entries. With no
// module the list ends up empty.
void CInstReference::RebuildVars()
{
    ClearVars();
    if (m_pModule)
        m_pModule->CollectRefVars(m_refVars);
}

CRefVarBase* CInstReference::GetItem(int index) const
{
    return index >= 0 && index < m_refVars.GetSize() ? static_cast<CRefVarBase*>(m_refVars[index]) : nullptr;
}

// The index is read before the add, so it equals the slot the connector lands in. Inputs sit two
// units apart: index 0 at 1, index 1 at 3, index 2 at 5.
void CInstReference::AppendInput(int type)
{
    const int index = GetInputCount();
    auto* pInput = new CInstInput(this, 0, 2 * index + 1, type);
    pInput->SetType(type);
    pInput->SetIndex(index);
    m_inputs.Add(pInput);
}

// Outputs start one row below the inputs: index 0 at 3, index 1 at 5. GetRect counts an extra row
// for them because of this.
void CInstReference::AppendOutput(int type)
{
    const int index = GetOutputCount();
    auto* pOutput = new CInstOutput(this, 6, 2 * index + 3, type);
    pOutput->SetType(type);
    pOutput->SetIndex(index);
    m_outputs.Add(pOutput);
}

CInstCustom* CInstReference::Refresh()
{
    CInstCustom* pModule = GetInputConnector(0)->R2L_GetInstCustom(NewTriggerId());
    // Mirroring and collecting run only when the pulled module differs from the last one, so Draw
    // can call this on every paint. Two nulls in a row also end here.
    if (pModule == m_pModule)
        return m_pModule;
    m_pModule = pModule;
    // Without a module the mirrored inputs go back to the template type. Reset trims only template
    // connectors, so this is what lets the unlinked ones be removed later.
    if (!m_pModule)
    {
        for (int i = 1; i < GetInputCount(); i++)
            GetInputConnector(i)->SetType(ConnTemplate);
        return nullptr;
    }
    RebuildVars();
    // Input 0 carries the pointer, so module input i maps to input i + 1 here. A module with 3
    // inputs needs 4 connectors, and inputs 1 to 3 take the types of its inputs 0 to 2. The loop
    // only adds, so connectors already present keep their links.
    const int mirrored = std::min(m_pModule->GetInputCount(), kMaxReferenceConnectors);
    while (GetInputCount() < mirrored + 1)
        AppendInput(ConnTemplate);
    for (int i = 0; i < mirrored; i++)
        GetInputConnector(i + 1)->SetType(m_pModule->GetInputConnector(i)->GetType());
    return m_pModule;
}

void CInstReference::Reset()
{
    // A spare may go only if the connector before it is also unlinked and untyped; that one then
    // serves as the spare. With input 1 linked and inputs 2 and 3 free, 3 is removed and the loop
    // stops at 2.
    auto trimmable = [](CInstConnector* pLast, CInstConnector* pBefore) {
        return pLast->GetLinkCount() == 0 && pBefore->GetLinkCount() == 0 && pLast->GetType() == ConnTemplate &&
               pBefore->GetType() == ConnTemplate;
    };
    if (GetInputCount() < kMaxReferenceConnectors && GetInputConnector(GetInputCount() - 1)->GetLinkCount() > 0)
        AppendInput(ConnTemplate);
    // The bound of 3 keeps input 0 and one input after it, whatever their state.
    while (GetInputCount() >= 3 &&
           trimmable(GetInputConnector(GetInputCount() - 1), GetInputConnector(GetInputCount() - 2)))
    {
        delete GetInputConnector(GetInputCount() - 1);
        m_inputs.RemoveAt(GetInputCount() - 1);
    }
    // The lines below read the last output, so one has to exist first.
    if (GetOutputCount() == 0)
        AppendOutput(ConnTemplate);
    if (GetOutputCount() < kMaxReferenceConnectors && GetOutputAt(short(GetOutputCount() - 1))->GetLinkCount() > 0)
        AppendOutput(ConnTemplate);
    while (GetOutputCount() >= 2 &&
           trimmable(GetOutputAt(short(GetOutputCount() - 1)), GetOutputAt(short(GetOutputCount() - 2))))
    {
        delete GetOutputAt(short(GetOutputCount() - 1));
        m_outputs.RemoveAt(GetOutputCount() - 1);
    }
}

void CInstReference::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    // The height is two units per row and never under three rows. One output and 5 inputs give
    // max(3, 2, 5) = 5 rows, or 10 units; 4 outputs and 2 inputs also give 5, from the outputs.
    const int rows = std::max({ 3, GetOutputCount() + 1, GetInputCount() });
    *pX = int(float(GetX() - 1) * scale);
    *pY = int(float(GetY()) * scale);
    *pW = int(8.0f * scale);
    *pH = int(float(2 * rows) * scale);
}

void CInstReference::Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip)
{
    // The pointer is pulled at paint time, so a changed reference shows at the next draw.
    Refresh();
    if (!m_pModule)
    {
        CInst::Draw(graphics, scale, pHost, pClip);
        return;
    }
    m_varBase = 0;
    // The module lends its face (body, caption and shown panel) at this
    // component's place; the links end at this component's own glyphs.
    m_pModule->Draw(graphics, scale, this, pClip);
    DrawConnectors(graphics, scale);
}

void CInstReference::SaveData(CArchive& ar)
{
    // Input 0 is left out because LoadData keeps the existing one. The order here must match the
    // reads there.
    ar << int32_t(GetInputCount() - 1);
    for (int i = 1; i < GetInputCount(); i++)
        ar << int32_t(GetInputConnector(i)->GetType());
    ar << int32_t(GetOutputCount());
    for (int j = 0; j < GetOutputCount(); j++)
        ar << int32_t(GetOutputAt(short(j))->GetType());
}

void CInstReference::LoadData(CArchive& ar, int)
{
    // Both loops run backwards so that removing an entry doesn't shift those still to be visited.
    // Input 0 survives, and the first loaded input therefore gets index 1.
    for (int j = GetOutputCount() - 1; j >= 0; j--)
    {
        delete GetOutputAt(short(j));
        m_outputs.RemoveAt(j);
    }
    for (int i = GetInputCount() - 1; i >= 1; i--)
    {
        delete GetInputConnector(i);
        m_inputs.RemoveAt(i);
    }
    int32_t inputs = 0;
    ar >> inputs;
    // The count is checked before any connector is made from it. A negative count is checked as
    // zero, and the loop below then doesn't run.
    CheckCountWithin(ar, std::max(0, inputs), kMaxReferenceConnectors, 4, "reference input count", GetParent());
    for (int32_t i = 0; i < inputs; i++)
    {
        int32_t type = 0;
        ar >> type;
        AppendInput(type);
    }
    int32_t outputs = 0;
    ar >> outputs;
    CheckCountWithin(ar, std::max(0, outputs), kMaxReferenceConnectors, 4, "reference output count", GetParent());
    for (int32_t j = 0; j < outputs; j++)
    {
        int32_t type = 0;
        ar >> type;
        AppendOutput(type);
    }
}

// ---- CInstViewInParent ----

namespace
{

// Each module's registered To Parent MGUI. Main thread. The module is only
// a key: an entry goes when its component does.
std::map<const CInstCustom*, CInstViewInParent*>& Registrations()
{
    static std::map<const CInstCustom*, CInstViewInParent*> registrations;
    return registrations;
}

}

CInstViewInParent::CInstViewInParent(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    Register();
}

CInstViewInParent::~CInstViewInParent()
{
    CInstViewChildren::ChildrenChanged();
    // The search is by component, not by parent, so an entry that a later component has taken over
    // stays. Continuing from the iterator erase returns is required, since the erased one is no
    // longer valid.
    auto& registrations = Registrations();
    for (auto it = registrations.begin(); it != registrations.end();)
        it = it->second == this ? registrations.erase(it) : std::next(it);
}

CInstViewInParent* CInstViewInParent::RegisteredFor(const CInstCustom* pModule)
{
    // Looking up with find, unlike the index operator, adds no null entry for a module that has
    // none.
    const auto& registrations = Registrations();
    const auto it = registrations.find(pModule);
    return it == registrations.end() ? nullptr : it->second;
}

CString CInstViewInParent::GetDescription()
{
    return "Attach this to the View Input input of a Module GUI component if you want to automatically link to the "
           "next Module GUI above it in the schematic hierarchy without having to create any links.\n"
           "This can be useful when you have many modules that make up your synth and you want to avoid "
           "cluttering your schematic by linking the front panel MGUI to every module.";
}

// Assigning through the index operator replaces an earlier component's entry. Without a parent
// there is no key, so nothing is registered.
void CInstViewInParent::Register()
{
    CInstViewChildren::ChildrenChanged();
    if (GetParent())
        Registrations()[GetParent()] = this;
}

void CInstViewInParent::Enable()
{
    CInst::Enable();
    Register();
}

void CInstViewInParent::Disable()
{
    CInst::Disable();
    CInstViewChildren::ChildrenChanged();
    // Only the component's own entry is removed. If A and then B register for one module,
    // disabling A leaves B in place; disabling B leaves the module without an entry until one of
    // them is enabled again.
    if (GetParent() && RegisteredFor(GetParent()) == this)
        Registrations().erase(GetParent());
}

// The path is walked anew on each request and nothing is cached: parent, its host module, the view
// component found there, then its input 0. A gap at any step gives null, and callers must test for
// it.
CInstInput* CInstViewInParent::UpstreamView() const
{
    CInstCustom* pAbove = GetParent() ? GetParent()->GetHostModule() : nullptr;
    CInstViewChildren* pViewChildren = pAbove ? pAbove->FindViewInParents() : nullptr;
    return pViewChildren && pViewChildren->GetInputCount() > 0 ? pViewChildren->GetInputAt(0) : nullptr;
}

void CInstViewInParent::R2L_Invalidate(uint32_t triggerId, int outIndex)
{
    if (CInstInput* pInput = UpstreamView())
        pInput->R2L_Invalidate(triggerId);
}

void CInstViewInParent::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    if (CInstInput* pInput = UpstreamView())
        pInput->R2L_InvalidateArea(triggerId, pArea);
}

void CInstViewInParent::R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex)
{
    // The requester isn't passed on; the input above makes the request upward under the same
    // trigger id.
    if (CInstInput* pInput = UpstreamView())
        pInput->R2L_SetCapture(triggerId);
}

// A capture taken through here must be given back the same way, or the
// panel above would keep sending drags to this one.
void CInstViewInParent::R2L_ReleaseCapture(uint32_t triggerId, int outIndex)
{
    if (CInstInput* pInput = UpstreamView())
        pInput->R2L_ReleaseCapture(triggerId);
}

bool CInstViewInParent::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex)
{
    CInstInput* pInput = UpstreamView();
    // When there is no view above, the four output values are left unwritten, so callers must
    // check the result before using them.
    return pInput && pInput->QueryWndArea(triggerId, pX, pY, pW, pH);
}

// ---- Registration. Type ids live in core/InstFactoryTable.cpp.

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPointer", &CreateInst<CInstPointer> },              // 121
    { "CInstChild", &CreateInst<CInstChild> },                  // 124
    { "CInstReference", &CreateInst<CInstReference> },          // 120
    { "CInstSync", &CreateInst<CInstSync> },                    // 126
    { "CInstViewInParent", &CreateInst<CInstViewInParent> },    // 188
};
}

void RegisterModuleRefKinds(CInstFactory& factory)
{
    // The factory can create these five kinds by class name only after this call.
    factory.AddClasses(s_classes);
}
