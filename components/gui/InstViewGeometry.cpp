// View geometry and Area components: pulls, and triggers passed on.
#include "components/gui/InstViewGeometry.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "settings/AppSettings.h"

namespace
{
// Answers pulls by computing on demand: a getter asks its input connector again under the caller's
// trigger id, then converts, combines or splits what comes back. Area results are mostly handed
// out as pointers to a member, so a later pull on the same component overwrites them. Triggers
// travel the other way and carry no values; receivers pull when they need one. View changes start
// fresh trigger ids, while the other components pass on the id they received.
float DefaultZoom()
{
    return CAppSettings::Instance().m_defaultZoom;
}

// Each field times factor into out.
void ScaleArea(const Area& in, float factor, Area& out)
{
    out = Area { in.x * factor, in.y * factor, in.width * factor, in.height * factor };
}
}

// ---- CInstViewSize ----

float CInstViewSize::R2L_GetFloat(uint32_t triggerId, int outIndex)
{
    const Area* pView = GetInputConnector(0)->R2L_GetViewArea(triggerId);
    if (!pView)
        return 0.0f;
    // Every index other than 0 gives the height.
    return outIndex == 0 ? pView->width : pView->height;
}

int CInstViewSize::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    // The cast drops the fraction: a width of 12.9 gives 12.
    return static_cast<int>(R2L_GetFloat(triggerId, outIndex));
}

void CInstViewSize::L2R_ViewAreaChanged(uint32_t, int)
{
    // Each output fires under an id from its own NewTriggerId call; the incoming id is ignored.
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstViewArea ----

Area* CInstViewArea::R2L_GetArea(uint32_t triggerId, int)
{
    return GetInputConnector(0)->R2L_GetViewArea(triggerId);
}

void CInstViewArea::L2R_ViewAreaChanged(uint32_t, int)
{
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstOncePerTrigger ----

void CInstOncePerTrigger::L2R_TriggerId(uint32_t triggerId, int)
{
    // Only the latest id is remembered, so 5, 5, 6, 5 goes on as 5, 6, 5.
    if (StoreIfChanged(triggerId, m_lastTrigger))
        GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// ---- CInstPixelToGrid, CInstGridToPixel ----

float CInstPixelToGrid::R2L_GetFloat(uint32_t triggerId, int)
{
    // The setting is read at each pull. With a zoom of 8, 20 pixels give 2.5 grid squares.
    return GetInputConnector(0)->R2L_GetFloat(triggerId) / DefaultZoom();
}

float CInstGridToPixel::R2L_GetFloat(uint32_t triggerId, int)
{
    return DefaultZoom() * GetInputConnector(0)->R2L_GetFloat(triggerId);
}

// ---- CInstPixelToGridArea, CInstGridToPixelArea ----

Area* CInstPixelToGridArea::R2L_GetArea(uint32_t triggerId, int)
{
    // Cleared first, so a missing input gives zeros and not the previous result.
    m_area = Area();
    if (const Area* pIn = GetInputConnector(0)->R2L_GetArea(triggerId))
        ScaleArea(*pIn, 1.0f / DefaultZoom(), m_area);
    return &m_area;
}

Area* CInstGridToPixelArea::R2L_GetArea(uint32_t triggerId, int)
{
    m_area = Area();
    if (const Area* pIn = GetInputConnector(0)->R2L_GetArea(triggerId))
        ScaleArea(*pIn, DefaultZoom(), m_area);
    return &m_area;
}

// ---- CInstAreaAdd ----

CInstAreaAdd::CInstAreaAdd(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOncePerTrigger(pSynth, pParent, pSymbol, x, y)
{
    // Replaces the base's starting value of -2; an id equal to the starting value would count as
    // already seen.
    m_lastTrigger = static_cast<uint32_t>(-1);
}

Area* CInstAreaAdd::R2L_GetArea(uint32_t triggerId, int)
{
    // Both inputs are pulled before either is tested, so a null first input doesn't keep the
    // second from being asked.
    Area* pFirst = GetInputConnector(0)->R2L_GetArea(triggerId);
    Area* pSecond = GetInputConnector(1)->R2L_GetArea(triggerId);
    if (!pFirst || !pSecond)
        return pFirst ? pFirst : pSecond;
    m_area = AreaUnion(*pFirst, *pSecond);
    return &m_area;
}

// ---- CInstAreaToFloat ----

void CInstAreaToFloat::Refresh(uint32_t triggerId)
{
    // A null input leaves the previous area in place, unlike the converters, which fall back to
    // zeros.
    if (const Area* pIn = GetInputConnector(0)->R2L_GetArea(triggerId))
        m_area = *pIn;
}

float CInstAreaToFloat::R2L_GetFloat(uint32_t triggerId, int outIndex)
{
    Refresh(triggerId);
    switch (outIndex)
    {
    case 0: return m_area.x;
    case 1: return m_area.y;
    case 2: return m_area.width;
    case 3: return m_area.height;
    default: return 0.0f;
    }
}

int CInstAreaToFloat::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    return static_cast<int>(R2L_GetFloat(triggerId, outIndex));
}

void CInstAreaToFloat::L2R_TriggerId(uint32_t triggerId, int)
{
    // Stored before any output fires, so the area is remembered even if no receiver pulls.
    // Repeated ids are not filtered here.
    Refresh(triggerId);
    for (int i = 0; i < 4; i++)
        GetOutputAt(static_cast<short>(i))->L2R_TriggerId(triggerId);
}

// ---- CInstFloatToArea ----

Area* CInstFloatToArea::R2L_GetArea(uint32_t triggerId, int)
{
    // Braces fix the order of the pulls: x, y, width, height.
    m_area = Area { GetInputConnector(0)->R2L_GetFloat(triggerId), GetInputConnector(1)->R2L_GetFloat(triggerId),
                    GetInputConnector(2)->R2L_GetFloat(triggerId), GetInputConnector(3)->R2L_GetFloat(triggerId) };
    return &m_area;
}

void CInstFloatToArea::L2R_TriggerId(uint32_t triggerId, int)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

namespace
{
// The trailing numbers are comments only; the rows hold just a class name and its creating
// function.
const CInstClassRow s_classes[] =
{
    { "CInstViewSize", &CreateInst<CInstViewSize> },                    // 421
    { "CInstViewArea", &CreateInst<CInstViewArea> },                    // 420
    { "CInstPixelToGrid", &CreateInst<CInstPixelToGrid> },              // 424
    { "CInstPixelToGridArea", &CreateInst<CInstPixelToGridArea> },      // 425
    { "CInstGridToPixel", &CreateInst<CInstGridToPixel> },              // 422
    { "CInstGridToPixelArea", &CreateInst<CInstGridToPixelArea> },      // 423
    { "CInstAreaAdd", &CreateInst<CInstAreaAdd> },                      // 133
    { "CInstAreaToFloat", &CreateInst<CInstAreaToFloat> },              // 130
    { "CInstFloatToArea", &CreateInst<CInstFloatToArea> },              // 54
};
}

void RegisterViewGeometryKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
