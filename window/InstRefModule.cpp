// CInstRef for modules: lock state, synchronisation ids, the structural
// comparison of two modules and the navigator's thumbnail of a module.
#include "window/InstRef.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "drawing/GraphicsQualityGuard.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>

namespace
{
constexpr uint8_t kLockBits = 0x08 | 0x10;
constexpr int kThumbnailMargin = 5;
constexpr int kThumbnailMinWidth = 55;
constexpr int kThumbnailMinHeight = 39;
constexpr float kThumbnailMinScale = 0.00001f;

CInstCustom* ModuleOf(CInst* pInst)
{
    return pInst && pInst->IsModule() ? static_cast<CInstCustom*>(pInst) : nullptr;
}

bool SameLinkCounts(CInst* a, CInst* b)
{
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
        if (pb->IsModule())
        {
            if (!pa->IsModule() || !SameModules(static_cast<CInstCustom*>(pa), static_cast<CInstCustom*>(pb)))
                return false;
            continue;
        }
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
    return HasSyncId() && CInstRef(pOther).GetSyncId() == GetSyncId();
}

void CInstRef::EnsureSyncId() const
{
    CInstCustom* p = ModuleOf(m_pInst);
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
    return p && p->GetModuleId() > 0 ? p->CountModulesWithId() : 0;
}

bool CInstRef::HasGuiStarts() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->HasPanelStart();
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
    return a && b && SameModules(a, b);
}

bool CInstRef::HasNoComponents() const
{
    CInstCustom* p = ModuleOf(m_pInst);
    return p && p->GetContents()->GetInstCount() == 0;
}

bool CInstRef::IsTopModule() const
{
    return m_pInst && m_pInst->GetSynth() && !m_pInst->GetParent();
}

gfx::Rect CInstRef::GetThumbnailExtent() const
{
    int right = 0;
    int bottom = 0;
    if (CInstCustom* p = ModuleOf(m_pInst))
        p->GetContents()->GetExtent(&right, &bottom);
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
    const float scale = std::max(kThumbnailMinScale, std::min(static_cast<float>(w) / extent.Width,
                                                              static_cast<float>(h) / extent.Height));
    graphics.TranslateTransform(static_cast<float>(x), static_cast<float>(y));
    {
        GraphicsQualityGuard quality(graphics);
        ContentsDrawOptions options;
        options.componentsFirst = true;
        p->DrawAt(graphics, scale, 0.0f, 0.0f, options);
    }
    graphics.ResetTransform();
}
