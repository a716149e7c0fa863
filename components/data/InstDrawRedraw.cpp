// The redraw base: immediate or deferred redraws, and the View pass-through.
#include "components/data/InstDrawRedraw.h"

#include "audio/Synth.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "settings/ProcessFlags.h"

void CInstDrawRedraw::RequestRedraw()
{
    CSynth* pSynth = GetSynth();
    if (pSynth == nullptr || pSynth->IsRebuilding())
    {
        m_pending = false;
        return;
    }
    if (IsDeferRedraws())
    {
        m_pending = true;
        return;
    }
    m_pending = false;
    DoRedraw();
}

void CInstDrawRedraw::Tick()
{
    if (!m_pending)
        return;
    m_pending = false;
    CSynth* pSynth = GetSynth();
    if (pSynth != nullptr && !pSynth->IsRebuilding())
        DoRedraw();
}

void CInstDrawRedraw::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                               int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex == 0 && HasViewOutput())
        GetOutputAt(0)->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

bool CInstDrawRedraw::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    return inIndex == 0 && HasViewOutput() && GetOutputAt(0)->L2R_HitTest(flag, passId, x, y);
}

void CInstDrawRedraw::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    if (inIndex == 0 && HasViewOutput())
        GetOutputAt(0)->L2R_Mouse(passId, pEvent);
}

int CInstDrawRedraw::L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y)
{
    if (inIndex != 0 || !HasViewOutput())
        return -1;
    return GetOutputAt(0)->L2R_GetMouseCursor(passId, x, y);
}

void CInstDrawRedraw::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    if (inIndex == 0 && HasViewOutput())
        GetOutputAt(0)->L2R_GetGuiInsts(pList, passId);
}

void CInstDrawRedraw::L2R_ViewAreaChanged(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0 && HasViewOutput())
        GetOutputAt(0)->L2R_ViewAreaChanged(triggerId);
}

void CInstDrawRedraw::R2L_Invalidate(uint32_t triggerId, int outIndex)
{
    if (outIndex == 0 && HasViewInput())
        GetInputConnector(0)->R2L_Invalidate(triggerId);
}

void CInstDrawRedraw::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    if (outIndex == 0 && HasViewInput())
        GetInputConnector(0)->R2L_InvalidateArea(triggerId, pArea);
}

Area* CInstDrawRedraw::R2L_GetViewArea(uint32_t triggerId, int outIndex)
{
    if (outIndex != 0 || !HasViewInput())
        return nullptr;
    return GetInputConnector(0)->R2L_GetViewArea(triggerId);
}

void CInstDrawRedraw::R2L_SetCapture(uint32_t triggerId, CLink* /*pRequester*/, int outIndex)
{
    if (outIndex == 0 && HasViewInput())
        GetInputConnector(0)->R2L_SetCapture(triggerId);
}

void CInstDrawRedraw::R2L_ReleaseCapture(uint32_t triggerId, int outIndex)
{
    if (outIndex == 0 && HasViewInput())
        GetInputConnector(0)->R2L_ReleaseCapture(triggerId);
}
