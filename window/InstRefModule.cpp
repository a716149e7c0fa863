// CInstRef for modules: lock state, synchronisation ids, the structural
// comparison of two modules and the navigator's thumbnail of a module.
#include "window/InstRef.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/IndexPath.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstModuleIO.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "drawing/GraphicsQualityGuard.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>

namespace
{
// Together 0x18; either bit alone makes IsLocked true.
constexpr uint8_t kLockBits = 0x08 | 0x10;
constexpr uint8_t kKeepGuiPanel = 0x01;
constexpr int kThumbnailMargin = 5;
constexpr int kThumbnailMinWidth = 55;
constexpr int kThumbnailMinHeight = 39;
// Floor that keeps the drawing scale above zero for very small targets.
constexpr float kThumbnailMinScale = 0.00001f;
// Pixels: a component smaller than this in a thumbnail shows as a plain
// speck (its drawing would be no more than a blur there, at many times the
// cost).
constexpr float kThumbnailPlainBelow = 4.0f;

// The IsModule test is what makes the cast valid. Null and plain components both give null, which
// the methods below turn into false, zero or no action.
CInstCustom* ModuleOf(CInst* pInst)
{
    return pInst && pInst->IsModule() ? static_cast<CInstCustom*>(pInst) : nullptr;
}

// The grid box of pInst, or of its parent, whichever is a component of
// pModule; empty for neither.
gfx::Rect GridRectWithin(const CInstCustom* pModule, CInst* pInst)
{
    if (!pModule || !pInst)
        return gfx::Rect();
    // A direct child of pModule is used itself, and a component one level deeper is represented by
    // its parent's box. Anything deeper fails the next test and gives an empty box.
    CInst* pHere = pInst->GetParent() == pModule ? pInst : pInst->GetParent();
    if (!pHere || pHere->GetParent() != pModule)
        return gfx::Rect();
    int x = 0, y = 0, w = 0, h = 0;
    // Zoom 1 keeps the result in grid units.
    pHere->GetRect(&x, &y, &w, &h, 1.0f);
    return gfx::Rect(x, y, w, h);
}

bool SameLinkCounts(CInst* a, CInst* b)
{
    // The counts must match first, because the loops index b with a's range. Only the number of
    // links is compared, not where they lead.
    if (a->GetInputCount() != b->GetInputCount() || a->GetOutputCount() != b->GetOutputCount())
        return false;
    for (int i = 0; i < a->GetInputCount(); i++)
        if (a->GetInputAt(static_cast<short>(i))->GetLinkCount() != b->GetInputAt(static_cast<short>(i))->GetLinkCount())
            return false;
    for (int i = 0; i < a->GetOutputCount(); i++)
        if (a->GetOutputAt(static_cast<short>(i))->GetLinkCount() != b->GetOutputAt(static_cast<short>(i))->GetLinkCount())
            return false;
    return true;
}

// Pairs components by their order in the two lists, so the same components listed in another order
// do not match.
bool SameModules(CInstCustom* a, CInstCustom* b)
{
    CModuleContents* ca = a->GetContents();
    CModuleContents* cb = b->GetContents();
    if (ca->GetLinkCount() != cb->GetLinkCount() || ca->GetInstCount() != cb->GetInstCount())
        return false;
    for (int i = 0; i < ca->GetInstCount(); i++)
    {
        CInst* pa = ca->GetInstAt(i);
        CInst* pb = cb->GetInstAt(i);
        if (!pa || !pb)
            return pa == pb;
        // A nested module is judged by its contents alone; its own position and connectors are not
        // compared.
        if (pb->IsModule())
        {
            if (!pa->IsModule() || !SameModules(static_cast<CInstCustom*>(pa), static_cast<CInstCustom*>(pb)))
                return false;
            continue;
        }
        // Plain components must agree in kind, position and number of links on each connector.
        if (!pa->GetSymbol() || !pb->GetSymbol() || pa->GetSymbol()->m_kindId != pb->GetSymbol()->m_kindId ||
            pa->GetX() != pb->GetX() || pa->GetY() != pb->GetY() || !SameLinkCounts(pa, pb))
            return false;
    }
    return true;
}
}

bool CInstRef::IsLocked() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && (p->GetFlags() & kLockBits) != 0;
}

// Not the opposite of IsLocked: for a plain component both are false, and this one asks the module
// instead of testing the lock bits.
bool CInstRef::IsUnlocked() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->IsUnlocked();
}

// Depends on the shown panel, not on GetFrontPanel().
bool CInstRef::HasFrontPanel() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->GetShownPanel();
}

bool CInstRef::IsPanelVisible() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->IsPanelVisible();
}

bool CInstRef::GetPanelOption(int n) const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->GetPanelOption(n);
}

bool CInstRef::HasPropsStart() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->HasPropsStart();
}

bool CInstRef::HasPropertiesPanel() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->HasPropertiesPanel();
}

bool CInstRef::HasOnlyAudioMidiConnectors() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->HasOnlyAudioMidiConnectors();
}

bool CInstRef::IsPanelObjectMissing() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    if (!p)
        return false;
    // The object looked for depends on the module: with a properties panel it is the front panel,
    // otherwise the shown panel.
    return p->HasPropertiesPanel() ? !p->GetFrontPanel() : !p->GetShownPanel();
}

bool CInstRef::IsPanelFlagClear() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    // False only for a module that has a shown panel with the flag set; a plain component
    // therefore gives true.
    return !(p && p->GetShownPanel() && p->GetPanelFlag());
}

void CInstRef::TogglePanelFlag() const
{
    if (CInstCustom* p = ModuleOf(m_pInst))
        p->TogglePanelFlag();
}

bool CInstRef::TogglePanelStartFlag() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->TogglePanelStartFlag();
}

void CInstRef::SetPanelArea(float x, float y, float w, float h, float zoom) const
{
    CInstCustom* p = ModuleOf(m_pInst);
    // Zoom 0 is ignored because it cannot be divided by. The division takes zoomed sizes back to
    // plain ones: a width of 120 at zoom 8 is stored as 15.
    if (p && zoom != 0.0f)
        p->SetPanelArea(x / zoom, y / zoom, w / zoom, h / zoom);
}

void CInstRef::ApplyFrontPanel() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    // A module without a properties start is left alone.
    if (p && p->HasPropsStart())
        p->ShowPropertiesPanel();
}

void CInstRef::ShowGuiPanel() const
{
    if (CInstCustom* p = ModuleOf(m_pInst))
        p->ShowGuiPanel();
}

// The lock state is tested as well as the module's own condition. ToggleGui relies on this same
// test, so asking first and toggling next agree.
bool CInstRef::CanEnableGui() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->IsUnlocked() && p->CanEnableGui();
}

bool CInstRef::CanEnableProperties() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->IsUnlocked() && p->CanEnableProperties();
}

void CInstRef::ToggleGui() const
{
    // A true answer also proves that this is a module, so ModuleOf cannot return null in the next
    // line.
    if (CanEnableGui())
        ModuleOf(m_pInst)->ToggleGui();
}

void CInstRef::ToggleProperties() const
{
    if (CanEnableProperties())
        ModuleOf(m_pInst)->ToggleProperties();
}

CInstRef CInstRef::GetGuiStart() const
{
    // A null module is not filtered out here but passed on, so GetHiddenPart has to accept null.
    // The same goes for the four getters that follow.
    return CInstRef(GetHiddenPart(ModuleOf(m_pInst), HiddenPart::GuiStart));
}

CInstRef CInstRef::GetPropertiesStart() const
{
    return CInstRef(GetHiddenPart(ModuleOf(m_pInst), HiddenPart::PropertiesStart));
}

CInstRef CInstRef::GetGuiWirelessIn() const
{
    return CInstRef(GetHiddenPart(ModuleOf(m_pInst), HiddenPart::GuiWirelessIn));
}

CInstRef CInstRef::GetGuiWirelessOut() const
{
    return CInstRef(GetHiddenPart(ModuleOf(m_pInst), HiddenPart::GuiWirelessOut));
}

CInstRef CInstRef::GetPropertiesWirelessOut() const
{
    return CInstRef(GetHiddenPart(ModuleOf(m_pInst), HiddenPart::PropertiesWirelessOut));
}

void CInstRef::SetKeepGuiPanel(bool keep) const
{
    // Changes only bit 0x01 and keeps the rest: flags 0x18 become 0x19 with keep, and 0x18 again
    // without.
    if (CInstCustom* p = ModuleOf(m_pInst))
        p->SetFlags(keep ? (p->GetFlags() | kKeepGuiPanel) : (p->GetFlags() & ~kKeepGuiPanel));
}

bool CInstRef::GetKeepGuiPanel() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && (p->GetFlags() & kKeepGuiPanel) != 0;
}

void CInstRef::ResolveWirelessOuts() const
{
    if (CInstCustom* p = ModuleOf(m_pInst))
        p->ResolveWirelessOuts();
}

bool CInstRef::ContainsWireless() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->HasActiveWirelessOut();
}

bool CInstRef::KeepRootPropertyPanel() const
{
    if (!m_pInst)
        return false;
    CInst* pRoot = m_pInst;
    // Climbs to the outermost component, so the result is the same from any depth in the tree.
    while (pRoot->GetParent())
        pRoot = pRoot->GetParent();
    CInstCustom* pModule = ModuleOf(pRoot);
    if (!pModule)
        return false;
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* p = pContents->GetInstAt(i);
        // Property editors use the typed module inputs and outputs (String,
        // Float, ...), not only the Template ones: any kind of them counts.
        auto* pIn = dynamic_cast<CInstAllIn*>(p);
        // dynamic_cast gives null for components of other classes, so most entries simply fail the
        // test below.
        auto* pOut = dynamic_cast<CInstAllOut*>(p);
        const bool property = (pIn && pIn->IsPropertyConnector()) || (pOut && pOut->IsPropertyConnector());
        if (property)
        {
            // Only the first property connector in list order is told; the search ends there.
            p->KeepPropertyPanel();
            return true;
        }
    }
    return false;
}

// Sets a single flag and keeps no count, so one ResumeSync ends the suspension however often this
// was called.
void CInstRef::SuspendSync() const
{
    if (CInstCustom* p = ModuleOf(m_pInst))
        p->SetFlags(p->GetFlags() | CInstCustom::kFlagEditorMark);
}

void CInstRef::ResumeSync() const
{
    if (CInstCustom* p = ModuleOf(m_pInst))
        p->SetFlags(p->GetFlags() & ~CInstCustom::kFlagEditorMark);
}

void CInstRef::SetSyncId(uint16_t id) const
{
    if (CInstCustom* p = ModuleOf(m_pInst))
        p->SetModuleId(id);
}

// 0 means no id, and a plain component gives 0 too.
uint16_t CInstRef::GetSyncId() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p ? p->GetModuleId() : static_cast<uint16_t>(0);
}

bool CInstRef::HasSyncId() const
{
    return GetSyncId() > 0;
}

bool CInstRef::SameSyncId(CInst* pOther) const
{
    // HasSyncId comes first because two modules without an id would otherwise match on 0. A null
    // or plain pOther also has id 0 and so never matches.
    return HasSyncId() && CInstRef(pOther).GetSyncId() == GetSyncId();
}

void CInstRef::EnsureSyncId() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    // An id already given is kept, so repeated calls do not separate a module from those that
    // share its id.
    if (!p || p->GetModuleId() != 0)
        return;
    // The engine issues ids document-wide; a module without one numbers
    // after the highest id of its tree.
    CSynth* pSynth = p->GetSynth();
    p->SetModuleId(pSynth ? pSynth->NewModuleId() : p->NewModuleId());
}

int CInstRef::CountSyncedModules() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    // Id 0 returns 0 without counting, so modules lacking an id are not taken for a group.
    return p && p->GetModuleId() > 0 ? p->CountModulesWithId() : 0;
}

CInstRef CInstRef::GetSyncedModule() const
{
    // Starts with the component itself and goes outwards, so the innermost module whose id occurs
    // more than once is found. An empty reference is returned if there is none.
    for (CInst* p = m_pInst; p; p = p->GetParent())
    {
        CInstCustom* pModule = ModuleOf(p);
        if (pModule && pModule->HasDuplicateModuleId())
            return CInstRef(pModule);
    }
    return CInstRef();
}

void CInstRef::CountContents(int* pComponents, int* pLinks) const
{
    CInstCustom* p = ModuleOf(m_pInst);
    // On this early return the two results are left unwritten, so callers need to set them
    // beforehand. Otherwise modules and primitives are added up: 2 and 5 are reported as 7
    // components.
    if (!p || !pComponents || !pLinks)
        return;
    CItemCounts counts;
    p->GetContents()->CountItems(counts, true, true, true, false);
    *pComponents = counts.modules + counts.primitives;
    *pLinks = counts.links;
}

bool CInstRef::HasGuiStarts() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->HasPanelStart();
}

bool CInstRef::IsPanelMinimized() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    // Minimised means that the module has a panel start but no panel is shown at present.
    return p && p->HasPanelStart() && !p->GetShownPanel();
}

bool CInstRef::GetPanelStartFlag() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->GetPanelStartFlag();
}

bool CInstRef::SameStructure(const CInstRef& other) const
{
    CInstCustom* a = ModuleOf(m_pInst);
    CInstCustom* b = ModuleOf(other.m_pInst);
    // Two plain components never count as alike; both sides must be modules.
    return a && b && SameModules(a, b);
}

bool CInstRef::HasNoComponents() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    // False for a plain component as well, so false does not prove that there are contents.
    return p && p->GetContents()->GetInstCount() == 0;
}

bool CInstRef::IsTopModule() const
{
    // Having no parent is not enough; the component must also belong to a synth.
    return m_pInst && m_pInst->GetSynth() && !m_pInst->GetParent();
}

gfx::Rect CInstRef::GetThumbnailExtent() const
{
    int right = 0;
    int bottom = 0;
    if (CInstCustom* p = ModuleOf(m_pInst))
        p->GetContents()->GetExtent(&right, &bottom);
    // The margin is added before the minimum applies: contents reaching (10, 60) give 55 by 65. A
    // plain component gives 55 by 39. Neither side can be 0, which DrawThumbnail needs for its
    // divisions.
    return gfx::Rect(0, 0, std::max(right + kThumbnailMargin, kThumbnailMinWidth),
                     std::max(bottom + kThumbnailMargin, kThumbnailMinHeight));
}

void CInstRef::DrawThumbnail(gfx::Graphics& graphics, int x, int y, int w, int h) const
{
    CInstCustom* p = ModuleOf(m_pInst);
    // An empty target shows nothing (the scale's floor would still draw a
    // speck at its corner).
    if (!p || w <= 0 || h <= 0)
        return;
    const gfx::Rect extent = GetThumbnailExtent();
    // The smaller ratio is used so that the whole extent fits: a target of 110 by 39 for an extent
    // of 55 by 39 gives min(2, 1) = 1. Spare room stays at the right or bottom, since the drawing
    // is not centred.
    const float scale = std::max(kThumbnailMinScale, std::min(static_cast<float>(w) / extent.Width,
                                                              static_cast<float>(h) / extent.Height));
    graphics.TranslateTransform(static_cast<float>(x), static_cast<float>(y));
    {
        // The inner braces end the guard's life before the transform is reset.
        GraphicsQualityGuard quality(graphics);
        ContentsDrawOptions options;
        options.componentsFirst = true;
        options.plainBelow = kThumbnailPlainBelow;
        p->DrawAt(graphics, scale, 0.0f, 0.0f, options);
    }
    // Clears the whole transform, not just the shift made above, so a caller's own transform does
    // not survive this call.
    graphics.ResetTransform();
}

gfx::Rect CInstRef::GetWirelessSourceGridRect() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    CSynth* pSynth = p ? p->GetSynth() : nullptr;
    // The source may lie in the module itself or one level down; in the second case the box is
    // that of the nested module holding it.
    return pSynth ? GridRectWithin(p, pSynth->GetLists().GetWirelessSource()) : gfx::Rect();
}

gfx::Rect CInstRef::GetWirelessPartnerGridRect() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    CSynth* pSynth = p ? p->GetSynth() : nullptr;
    // Works as for the source, so either of the two boxes can be empty while the other is not.
    return pSynth ? GridRectWithin(p, pSynth->GetLists().GetWirelessPartner()) : gfx::Rect();
}
