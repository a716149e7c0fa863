// CInstCustom: its box in its parent's view and the drawing of its view's
// contents. The full drawing of contents (components, links, selection) and
// of a module's box comes with the schematic drawing; until then the
// contents draw as in application mode.
#include "core/InstCustom.h"

#include "audio/Synth.h"
#include "core/InstGuiObject.h"
#include "core/ModuleContents.h"
#include "platform/graphics/Graphics.h"

void CInstCustom::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    const double s = scale;
    *pX = static_cast<int>((GetX() + m_boxOffsetX - 1) * s);
    *pY = static_cast<int>((GetY() + m_boxOffsetY) * s);
    *pW = static_cast<int>((GetPanelWidth() + 2) * s);
    *pH = static_cast<int>(GetPanelHeight() * s);
}

void CInstCustom::Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* /*pClip*/)
{
    if (!m_shownPanel)
        return;
    // A host (a property component showing this editor) lends its place.
    CInst* pPlace = pHost ? pHost : this;
    m_shownPanel->DrawPanel(pPlace->GetX() + GetPanelOffsetX(), pPlace->GetY() + GetPanelOffsetY(), graphics, scale);
}

void CInstCustom::DrawView(gfx::Graphics& graphics)
{
    DrawAt(graphics, m_zoom, m_viewOriginX, m_viewOriginY);
}

void CInstCustom::DrawAt(gfx::Graphics& graphics, float zoom, float originX, float originY)
{
    CSynth* pSynth = GetSynth();
    if (pSynth)
        pSynth->LockTriggers();
    graphics.TranslateTransform(-originX, -originY);
    // Stand-in for the schematic drawing: every sub-module draws itself, as
    // the contents draw in application mode; other components and links
    // are not drawn yet.
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* pInst = m_contents->GetInstAt(i);
        if (pInst && pInst->IsModule())
            pInst->Draw(graphics, zoom, nullptr, nullptr);
    }
    graphics.TranslateTransform(originX, originY);
    if (pSynth)
        pSynth->UnlockTriggers();
}
