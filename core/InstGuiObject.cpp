// CInstGuiObject, CInstModStart, CInstModStartProps: origin, area and its
// clamp, the record, mouse, hit test, drawing through the view links, and
// registration of the panel starts with their module.
#include "core/InstGuiObject.h"

#include "audio/ComponentWindowHost.h"
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/MouseEvent.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

namespace
{

constexpr float kTinyExtent = 1.0f / 8388608.0f;   // 2^-23
// One bit for each snapped edge: 1 left, 2 top, 4 right, 8 bottom. With all four set the area
// follows from the panel size, so the record leaves it out. The border bit lies outside this mask
// and is stored so that loading need not ask an input.
constexpr uint8_t kAllSnapBits = 0x0F;
constexpr uint8_t kBorderHiddenBit = 0x10;

// Halves away from zero.
float RoundHalfAway(float v)
{
    return static_cast<float>(std::round(v));
}

}

// ---- CInstGuiObject

CInstGuiObject::CInstGuiObject(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

// View links can reach a component by several paths. The first arrival with a pass id is accepted
// and later ones are refused, which stops double drawing and loops. One id is remembered for all
// kinds of pass, so separate passes need different ids.
bool CInstGuiObject::TakePass(uint32_t passId)
{
    if (m_passId == passId)
        return false;
    m_passId = passId;
    return true;
}

void CInstGuiObject::GetPanelRect(float* pX, float* pY, float* pW, float* pH)
{
    *pX = m_originX;
    *pY = m_originY;
    *pW = *pH = 0.0f;
    // The size is not stored here but asked from the Area link on input 1 at each call. Without an
    // area the whole rectangle is zero, the position included.
    CInstInput* pIn = GetInputAt(1);
    if (Area* pArea = pIn ? pIn->R2L_GetArea(NewTriggerId()) : nullptr)
    {
        *pW = pArea->width;
        *pH = pArea->height;
    }
    else
    {
        *pX = *pY = 0.0f;
    }
}

void CInstGuiObject::MoveOrigin(float dx, float dy)
{
    // The origin changes before the notices go out, so a receiver that asks back through
    // R2L_GetFloat on output 1 or 2 gets the new values.
    m_originX += dx;
    m_originY += dy;
    if (CInstOutput* pOut = GetOutputAt(0))
        pOut->L2R_ViewAreaChanged(NewTriggerId());
    for (short i = 1; i <= 2; i++)
        if (CInstOutput* pOut = GetOutputAt(i))
            pOut->L2R_TriggerId(NewTriggerId());
}

namespace
{
// A stored panel size less its border, in 64 bits: a damaged record may
// hold any size, down to the smallest int.
float PanelExtent(int size, int border)
{
    // With size -2147483648 and border 4, an int subtraction would overflow, which is undefined;
    // in 64 bits it gives -2147483652.
    return static_cast<float>(int64_t(size) - border);
}
}

void CInstGuiObject::LoadData(CArchive& ar, int version)
{
    // The reads must keep the order of the writes in SaveData. A field that the record's version
    // does not have keeps its present value.
    ar >> m_originX >> m_originY;
    if (version > 52)
        ar >> m_panelWidth >> m_panelHeight;
    if (version > 54)
    {
        ar >> m_snapFlags;
        // The mask ignores the border bit: 0x1F counts as fully snapped and no area follows, while
        // 0x07 is followed by four floats. SaveData makes the same test, and the two must agree or
        // the rest of the archive is read out of step.
        if ((m_snapFlags & kAllSnapBits) != kAllSnapBits)
        {
            ar >> m_area.x >> m_area.y >> m_area.width >> m_area.height;
        }
        else if (m_snapFlags & kBorderHiddenBit)
        {
            m_area = Area{ -1.0f, 0.0f, PanelExtent(m_panelWidth, 2), static_cast<float>(m_panelHeight) };
        }
        else
        {
            // The size left between the bordered limits of CInstModStart::Clamp: a panel of 100 by
            // 50 gives 100 - 1 - 3 = 96 by 50 - 1 - 1 = 48.
            m_area.width = PanelExtent(m_panelWidth, 4);
            m_area.height = PanelExtent(m_panelHeight, 2);
        }
    }
    if (version >= 56)
    {
        uint8_t visible;
        ar >> visible;
        m_visible = visible != 0;
    }
}

void CInstGuiObject::SaveData(CArchive& ar)
{
    ar << m_originX << m_originY << m_panelWidth << m_panelHeight;
    // The border bit is taken fresh from input 3 and put in this local copy, so saving leaves
    // m_snapFlags as it was. With no input 3 the bit is written as 0.
    uint8_t snap = static_cast<uint8_t>(m_snapFlags & ~kBorderHiddenBit);
    CInstInput* pBorder = GetInputCount() > 3 ? GetInputAt(3) : nullptr;
    if (pBorder && pBorder->R2L_GetBoolean(NewTriggerId()))
        snap |= kBorderHiddenBit;
    ar << snap;
    if ((snap & kAllSnapBits) != kAllSnapBits)
        ar << m_area.x << m_area.y << m_area.width << m_area.height;
    ar << static_cast<uint8_t>(m_visible ? 1 : 0);
}

bool CInstGuiObject::IsInsidePanel(float x, float y)
{
    return m_area.x <= x && x <= m_area.x + m_area.width && m_area.y <= y && y <= m_area.y + m_area.height;
}

void CInstGuiObject::R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int)
{
    // Remembered without ownership. PassMouse sends captured events down while this link is set,
    // so it must be cleared when the capture ends.
    m_pCaptureLink = pRequester;
    if (CInstInput* pIn = GetInputAt(0))
        pIn->R2L_SetCapture(triggerId);
}

void CInstGuiObject::R2L_ReleaseCapture(uint32_t triggerId, int)
{
    m_pCaptureLink = nullptr;
    if (CInstInput* pIn = GetInputAt(0))
        pIn->R2L_ReleaseCapture(triggerId);
}

float CInstGuiObject::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex == 1 ? m_originX : outIndex == 2 ? m_originY : 0.0f;
}

void CInstGuiObject::R2L_Invalidate(uint32_t triggerId, int)
{
    if (CInstInput* pIn = GetInputAt(0))
        pIn->R2L_Invalidate(triggerId);
}

void CInstGuiObject::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int)
{
    if (!pArea)
        return;
    // The caller's area is const, so a copy is moved. Going up adds the origin, as the downward
    // passes subtract it: with origin 10, an area at x 5 arrives above at x 15.
    Area moved = *pArea;
    moved.x += m_originX;
    moved.y += m_originY;
    if (CInstInput* pIn = GetInputAt(0))
        pIn->R2L_InvalidateArea(triggerId, &moved);
}

void CInstGuiObject::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 1)
        return;
    // Just the position of the area is taken; without an area the origin stays where it is.
    if (Area* pArea = GetInputAt(1)->R2L_GetArea(triggerId))
    {
        m_originX = pArea->x;
        m_originY = pArea->y;
    }
}

void CInstGuiObject::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int)
{
    // The component lists itself and stops the pass here, so what hangs below its output is not in
    // the list. TakePass keeps it from being listed twice when two paths lead to it.
    if (TakePass(passId) && m_visible && pList)
        pList->Add(this);
}

void CInstGuiObject::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int)
{
    // m_visible is not asked, so a hidden sub-view is still searched for wireless outputs.
    if (!TakePass(passId))
        return;
    if (CInstOutput* pOut = GetOutputAt(0))
        pOut->L2R_GetWirelessOuts(pList, passId);
}

void CInstGuiObject::PassMouse(MouseEvent* pEvent)
{
    CInstOutput* pOut = GetOutputAt(0);
    if (!pOut)
        return;
    // The event is shared with the other receivers in the chain, so it is shifted in place for the
    // components below and shifted back at the end. There must be no return between the two.
    pEvent->m_x -= m_originX;
    pEvent->m_y -= m_originY;
    pEvent->m_panelX -= m_originX;
    pEvent->m_panelY -= m_originY;
    const int kind = pEvent->m_kind;
    // Captured events skip the area test, so a drag can go on outside the view, but they need a
    // link that holds the capture. Plain moves pass at any position. The other kinds must lie
    // within 0 to width and 0 to height, edges included.
    if (kind == MouseLUpCaptured || kind == MouseMoveCaptured)
    {
        if (m_pCaptureLink)
            pOut->L2R_Mouse(m_passId, pEvent);
    }
    else if (kind == MouseMove
             || (pEvent->m_x >= 0.0f && pEvent->m_y >= 0.0f && pEvent->m_x <= m_area.width
                 && pEvent->m_y <= m_area.height))
    {
        pOut->L2R_Mouse(m_passId, pEvent);
    }
    pEvent->m_x += m_originX;
    pEvent->m_y += m_originY;
    pEvent->m_panelX += m_originX;
    pEvent->m_panelY += m_originY;
}

void CInstGuiObject::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int)
{
    // TakePass comes last, so a hidden component does not use up the pass. It also sets m_passId,
    // which PassMouse sends on.
    if (m_visible && pEvent && TakePass(passId))
        PassMouse(pEvent);
}

bool CInstGuiObject::L2R_HitTest(int flag, uint32_t passId, float x, float y, int)
{
    // A second arrival in the same pass gets false even if the first one was a hit, so the caller
    // has to keep the first answer.
    if (!m_visible || !TakePass(passId))
        return false;
    x -= m_originX;
    y -= m_originY;
    if (x < 0.0f || y < 0.0f || x > m_area.width || y > m_area.height)
        return false;
    CInstOutput* pOut = GetOutputAt(0);
    return pOut && pOut->L2R_HitTest(flag, passId, x, y);
}

int CInstGuiObject::L2R_GetMouseCursor(uint32_t passId, int, float x, float y)
{
    // -1 stands for no cursor from this branch: hidden, already visited, outside the area or
    // nothing linked to output 0.
    if (!m_visible || !TakePass(passId))
        return -1;
    x -= m_originX;
    y -= m_originY;
    if (x < 0.0f || y < 0.0f || x > m_area.width || y > m_area.height)
        return -1;
    CInstOutput* pOut = GetOutputAt(0);
    return pOut ? pOut->L2R_GetMouseCursor(passId, x, y) : -1;
}

void CInstGuiObject::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                              float scale, int, void* pContext, const Area* pClip)
{
    // Without an engine the pass check is skipped, because RenderPanelCache then uses the constant
    // pass id 1 and a second drawing would be refused.
    if (!m_visible || !pGraphics || (GetSynth() && !TakePass(passId)))
        return;
    float x, y, w, h;
    GetPanelRect(&x, &y, &w, &h);
    // Origins are subtracted from scaled grid positions down the View chain
    // (a component draws grid x at x * scale - originX): the sub-view's
    // rectangle lies at its scaled position less the received origin, and
    // its children get the received origin less the scaled offset, so that
    // they draw moved by the component's origin.
    Area clip{ x * scale - originX, y * scale - originY, w * scale, h * scale };
    // With scale 2, received origin 0 and m_originX 10, childX is -20. A component at grid x 3
    // then draws at 3 * 2 + 20 = 26, which is (3 + 10) * 2.
    const float childX = originX - scale * m_originX;
    const float childY = originY - scale * m_originY;
    if (pClip)
    {
        // The common part of both rectangles. If they do not overlap, right - left or bottom - top
        // is negative and the test below ends the drawing.
        const float left = std::max(clip.x, pClip->x), top = std::max(clip.y, pClip->y);
        const float right = std::min(clip.x + clip.width, pClip->x + pClip->width);
        const float bottom = std::min(clip.y + clip.height, pClip->y + pClip->height);
        clip = Area{ left, top, right - left, bottom - top };
    }
    if (clip.width <= kTinyExtent || clip.height <= kTinyExtent)
        return;
    // Widening comes after the emptiness test, or an empty rectangle would become visible. A width
    // of 10 ends as 11 at the default zoom and as 13, starting one pixel further left, at other
    // scales.
    if (scale != GetDefaultModuleZoom())
        clip = Area{ clip.x - 1, clip.y - 1, clip.width + 2, clip.height + 2 };
    clip.width += 1;
    clip.height += 1;
    // Save and Restore confine the narrowed clip to this sub-view, so that what is drawn next is
    // not cut by it. The children get the address of the local clip, which is valid during the
    // call and not after it.
    const gfx::GraphicsState state = pGraphics->Save();
    pGraphics->IntersectClip(gfx::RectF(clip.x, clip.y, clip.width, clip.height));
    if (CInstOutput* pOut = GetOutputAt(0))
        pOut->L2R_Draw(passId, pGraphics, childX, childY, scale, pContext, &clip);
    pGraphics->Restore(state);
}

bool CInstGuiObject::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int)
{
    // The four values are input as well as output. Working on copies leaves the caller's values
    // untouched when the query fails.
    float x = *pX + m_originX, y = *pY + m_originY, w = *pW, h = *pH;
    CInstInput* pIn = GetInputAt(0);
    if (!pIn || !pIn->QueryWndArea(triggerId, &x, &y, &w, &h))
        return false;
    *pX = x;
    *pY = y;
    *pW = w;
    *pH = h;
    return true;
}

Area* CInstGuiObject::R2L_GetViewArea(uint32_t, int)
{
    // The position is zero because coordinates below this component are relative to its origin.
    // The result points to a member: the caller must not free it, and the next call rewrites it.
    m_viewArea = Area{ 0.0f, 0.0f, m_area.width, m_area.height };
    return &m_viewArea;
}

// ---- CInstModStart

CInstModStart::CInstModStart(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                             int registerWithModule)
    : CInstGuiObject(pSynth, pParent, pSymbol, x, y)
{
    // While this constructor runs the object is not yet of a derived type, so CInstModStartProps
    // passes 0 and registers from its own constructor.
    if (registerWithModule)
        Register();
}

CInstModStart::~CInstModStart()
{
    // Disable clears the flag when it removes the start, so a disabled one is not removed a second
    // time here.
    if (m_registered && m_pParentInstCustom)
        m_pParentInstCustom->RemoveModStart(this);
}

void CInstModStart::Register()
{
    // Without a module the flag stays false, so a later Enable tries again. A set flag therefore
    // means that there is a parent module.
    if (!m_pParentInstCustom)
        return;
    m_registered = true;
    m_pParentInstCustom->AddModStart(this);
}

CString CInstModStart::GetDescription()
{
    return "Place one of these inside a module and connect GUI components to create a front panel";
}

bool CInstModStart::MouseMovesEnabled()
{
    CInstInput* pIn = GetInputCount() > MouseMovesInput() ? GetInputAt(static_cast<short>(MouseMovesInput()))
                                                         : nullptr;
    // A linked input decides; an unlinked or absent one leaves the choice to m_mouseMovesDefault.
    if (pIn && pIn->GetLinkCount() > 0)
        return pIn->R2L_GetBoolean(NewTriggerId());
    return m_mouseMovesDefault;
}

bool CInstModStart::IsBorderShown()
{
    if (IsPropertiesStart() || GetInputCount() < 4)
        return true;
    // Input 3 carries "hide", hence the negation. A properties start, or one with fewer than four
    // inputs, keeps its border.
    return !GetInputAt(3)->R2L_GetBoolean(NewTriggerId());
}

void CInstModStart::Clamp(bool border)
{
    const float leftBound = border ? 1.0f : -1.0f;
    const float topBound = border ? 1.0f : 0.0f;
    const float rightMargin = border ? 3.0f : 1.0f;
    const float bottomMargin = border ? 1.0f : 0.0f;
    Area& a = m_area;
    // Past the left or top limit the area is cut: with a border, x -4 and width 50 become x 1 and
    // width 45. Past the right or bottom limit it is moved first: in a panel 100 wide, x 80 and
    // width 30 become x 67. The lower bound of 1 keeps the size positive in a very small panel.
    if (a.x < leftBound)
    {
        a.width -= leftBound - a.x;
        a.x = leftBound;
    }
    if (a.y < topBound)
    {
        a.height -= topBound - a.y;
        a.y = topBound;
    }
    a.x = std::min(a.x, m_panelWidth - a.width - rightMargin);
    a.y = std::min(a.y, m_panelHeight - a.height - bottomMargin);
    a.width = std::max(std::min(a.width, m_panelWidth - a.x - rightMargin), 1.0f);
    a.height = std::max(std::min(a.height, m_panelHeight - a.y - bottomMargin), 1.0f);
}

void CInstModStart::SetArea(float left, float top, float width, float height, bool update)
{
    // Whole units make the exact float comparisons for the snap bits below dependable.
    m_area = Area{ RoundHalfAway(left), RoundHalfAway(top), RoundHalfAway(width), RoundHalfAway(height) };
    const bool border = IsBorderShown();
    // One call is not enough for an oversized area. With a border, panel width 100, x 1 and width
    // 200, the first call moves x to -103 and leaves the width at 200; the second cuts this to x 1
    // and width 96.
    Clamp(border);
    Clamp(border);
    if (!update)
        return;
    const Area& a = m_area;
    // The four edge bits are worked out anew while the border bit is kept. In a bordered panel 100
    // wide, x 1 and width 96 end at 97 = 100 - 3, so the left and right bits are both set.
    m_snapFlags = static_cast<uint8_t>(m_snapFlags & ~kAllSnapBits);
    if (a.x == (border ? 1.0f : -1.0f))
        m_snapFlags |= 0x01;
    if (a.y == (border ? 1.0f : 0.0f))
        m_snapFlags |= 0x02;
    if (a.x + a.width == m_panelWidth - (border ? 3.0f : 1.0f))
        m_snapFlags |= 0x04;
    if (a.y + a.height == m_panelHeight - (border ? 1.0f : 0.0f))
        m_snapFlags |= 0x08;
    RefreshArea();
}

void CInstModStart::RefreshArea()
{
    const bool border = IsBorderShown();
    // A snapped right or bottom edge follows the panel size: with a border and x 1, growing the
    // panel from 100 to 120 takes the width from 96 to 116.
    if (m_snapFlags & 0x04)
        m_area.width = m_panelWidth - m_area.x - (border ? 3.0f : 1.0f);
    if (m_snapFlags & 0x08)
        m_area.height = m_panelHeight - m_area.y - (border ? 1.0f : 0.0f);
    Clamp(border);
    if (!GetSynth() || GetOutputCount() < 3)
        return;
    // The notices go out after the area is final, since receivers may read the new width and
    // height back through R2L_GetFloat.
    GetOutputAt(0)->L2R_ViewAreaChanged(NewTriggerId());
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
}

bool CInstModStart::CollectGuiInsts(CObArray& list)
{
    if (GetSynth() && GetOutputAt(0))
        GetOutputAt(0)->L2R_GetGuiInsts(&list, NewTriggerId());
    // Tells whether the list has entries, including those the caller left in it, so pass an empty
    // list to learn about this panel.
    return list.GetSize() > 0;
}

namespace
{

// Depth first through output 0 of each component reached; each component
// is entered once, so a loop of links ends.
bool ReachesDownstream(CInst* pFrom, CInst* pTarget, std::set<CInst*>& seen)
{
    CInstOutput* pOut = pFrom->GetOutputCount() > 0 ? pFrom->GetOutputAt(0) : nullptr;
    if (!pOut || !seen.insert(pFrom).second)
        return false;
    for (int i = 0; i < pOut->GetLinkCount(); i++)
    {
        CLink* pLink = pOut->GetLink(i);
        // Links without an input end are skipped. The target is compared before going deeper, so
        // it needs no outputs of its own.
        CInst* pOwner = pLink && pLink->GetInput() ? pLink->GetInput()->GetOwner() : nullptr;
        if (pOwner && (pOwner == pTarget || ReachesDownstream(pOwner, pTarget, seen)))
            return true;
    }
    return false;
}

}

CInstViewChildren* CInstModStart::FindReachableViewChildren()
{
    CInstViewChildren* pViewChildren = GetParent() ? GetParent()->GetViewChildren() : nullptr;
    std::set<CInst*> seen;
    // Null also when the module has such a component but no chain of first outputs leads to it
    // from this start.
    return pViewChildren && ReachesDownstream(this, pViewChildren, seen) ? pViewChildren : nullptr;
}

bool CInstModStart::HitTestPanel(float x, float y)
{
    // Goes straight to output 0 with a new pass id, so this start's own visibility, origin and
    // area tests do not apply; x and y must already be relative to the panel.
    CInstOutput* pOut = GetOutputAt(0);
    return pOut && pOut->L2R_HitTest(0, NewTriggerId(), x, y);
}

int CInstModStart::GetPanelCursor(float x, float y)
{
    CInstOutput* pOut = GetOutputAt(0);
    return pOut ? pOut->L2R_GetMouseCursor(NewTriggerId(), x, y) : -1;
}

void CInstModStart::DrawPanel(float x, float y, gfx::Graphics& graphics, float scale, bool useCache)
{
    if (useCache)
    {
        CSynth* pSynth = GetSynth();
        // While the cache is held the existing picture is used again; otherwise it is rendered
        // anew at each call. It can be null here, for instance when there is no output 0.
        if (!(pSynth && pSynth->IsPanelCacheHeld()))
            RenderPanelCache(scale);
        if (m_pPanelCache)
            graphics.DrawImage(m_pPanelCache.get(), x * scale, y * scale);
        graphics.SetSmoothingMode(gfx::SmoothingModeHighQuality);
        if (MayFreePanelCache())
            m_pPanelCache.reset();
        return;
    }
    CInstOutput* pOut = GetOutputAt(0);
    if (!pOut)
        return;
    const gfx::GraphicsState state = graphics.Save();
    // The clip is set before the translation and so uses the caller's coordinates. After the
    // translation the components draw from origin 0, 0, and Restore undoes both.
    graphics.IntersectClip(gfx::RectF(x * scale, y * scale, m_area.width * scale, m_area.height * scale));
    graphics.TranslateTransform(x * scale, y * scale);
    pOut->L2R_Draw(NewTriggerId(), &graphics, 0.0f, 0.0f, scale, nullptr, nullptr);
    graphics.Restore(state);
}

void CInstModStart::RenderPanelCache(float scale)
{
    // Dropped first, so that a start without output 0 is left with no picture and not with an
    // outdated one.
    m_pPanelCache.reset();
    CInstOutput* pOut = GetOutputAt(0);
    if (!pOut)
        return;
    const float w = m_area.width * scale;
    const float h = m_area.height * scale;
    // The cast cuts off the fraction and the extra pixel covers it: a scaled width of 33.3 gives a
    // bitmap 34 wide.
    m_pPanelCache = std::make_unique<gfx::Bitmap>(static_cast<int>(w) + 1, static_cast<int>(h) + 1,
                                                  gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(m_pPanelCache.get());
    g.SetSmoothingMode(gfx::SmoothingModeHighQuality);
    g.SetTextRenderingHint(gfx::TextRenderingHintAntiAlias);
    g.SetClip(gfx::RectF(0.0f, 0.0f, w, h));
    // A fixed id is enough without an engine, as CInstGuiObject::L2R_Draw then does not check
    // passes.
    pOut->L2R_Draw(GetSynth() ? NewTriggerId() : 1, &g, 0.0f, 0.0f, scale, nullptr, nullptr);
}

bool CInstModStart::MayFreePanelCache() const
{
    // Only the boxes of the shown module are redrawn often enough to be
    // worth their picture's memory.
    if (!CAppSettings::Instance().m_memoryOverSpeed)
        return false;
    CSynth* pSynth = m_pParentInstCustom ? m_pParentInstCustom->GetSynth() : nullptr;
    if (pSynth && pSynth->IsPanelCacheHeld())
        return false;
    CInstCustom* pShown = pSynth ? pSynth->GetCurrentModule() : nullptr;
    // The picture is kept when the parent of this start's module is the module on show, and may go
    // otherwise. A start without a module may drop it too.
    return !m_pParentInstCustom || m_pParentInstCustom->GetParent() != pShown;
}

bool CInstModStart::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex)
{
    const float x = *pX, y = *pY, w = *pW, h = *pH;
    // The View link is tried first. If it fails, the host converts the caller's own values, not
    // yet shifted by this origin, for a registered start.
    if (CInstGuiObject::R2L_GetWndArea(triggerId, pX, pY, pW, pH, outIndex))
        return true;
    *pX = x;
    *pY = y;
    *pW = w;
    *pH = h;
    CComponentWindowHost* pHost = GetComponentWindowHost(GetSynth());
    return m_registered && pHost && pHost->PanelToClient(m_pParentInstCustom, pX, pY, pW, pH);
}

void CInstModStart::GetPanelRect(float* pX, float* pY, float* pW, float* pH)
{
    // The size comes from m_area and not from input 1 as in the base class, because input 1
    // carries a float here.
    const bool inModule = m_pParentInstCustom != nullptr;
    *pX = inModule ? m_originX : 0.0f;
    *pY = inModule ? m_originY : 0.0f;
    *pW = inModule ? m_area.width : 0.0f;
    *pH = inModule ? m_area.height : 0.0f;
}

void CInstModStart::MoveOrigin(float dx, float dy)
{
    // No notices as in the base class: outputs 1 and 2 give the width and height here, which a
    // move does not change.
    m_originX += dx;
    m_originY += dy;
}

void CInstModStart::LoadData(CArchive& ar, int version)
{
    // For records below version 10 nothing is read, which leaves the archive position untouched
    // for whatever follows.
    if (version >= 10)
        CInstGuiObject::LoadData(ar, version);
}

void CInstModStart::SaveData(CArchive& ar)
{
    CInstGuiObject::SaveData(ar);
}

float CInstModStart::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex == 1 ? m_area.width : outIndex == 2 ? m_area.height : 0.0f;
}

void CInstModStart::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 1)
        m_originX = GetInputAt(1)->R2L_GetFloat(triggerId);
    else if (inIndex == 2)
        m_originY = GetInputAt(2)->R2L_GetFloat(triggerId);
}

void CInstModStart::OnEditMouse(MouseEvent* pEvent)
{
    if (!pEvent || (pEvent->m_kind == MouseMove && !MouseMovesEnabled()))
        return;
    // The offset is the module's position plus that of the panel in its box: module x 20 and area
    // x 1 turn event x 25 into 4. It is computed once, so the shift back is right even if a
    // handler moves the module meanwhile.
    const float dx = (m_pParentInstCustom ? m_pParentInstCustom->GetX() : 0) + m_area.x;
    const float dy = (m_pParentInstCustom ? m_pParentInstCustom->GetY() : 0) + m_area.y;
    pEvent->m_x -= dx;
    pEvent->m_y -= dy;
    pEvent->m_panelX -= dx;
    pEvent->m_panelY -= dy;
    pEvent->m_source = this;
    if (CInstOutput* pOut = GetOutputAt(0))
        pOut->L2R_Mouse(NewTriggerId(), pEvent);
    pEvent->m_x += dx;
    pEvent->m_y += dy;
    pEvent->m_panelX += dx;
    pEvent->m_panelY += dy;
}

void CInstModStart::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    // The pass id is compared here but not taken. The base method takes it, and would refuse the
    // event if this one had done so already.
    if (!pEvent || !m_visible || m_passId == passId)
        return;
    if (pEvent->m_kind == MouseMove && !MouseMovesEnabled())
        return;
    CInstGuiObject::L2R_Mouse(passId, pEvent, inIndex);
}

void CInstModStart::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !pArea || pArea->width <= kTinyExtent || pArea->height <= kTinyExtent)
        return;
    // Two independent routes: up the View link when visible, and to the module's box in the
    // schematic. The second needs a schematic window, the module's parent on show, no duplication
    // under way and this start as the shown panel. The box's area is offset by m_area, not by the
    // origin.
    if (m_visible)
        CInstGuiObject::R2L_InvalidateArea(triggerId, pArea, outIndex);
    CInstCustom* pModule = m_pParentInstCustom;
    CInstCustom* pHost = pModule ? pModule->GetParent() : nullptr;
    if (pSynth->GetSchematicWnd() && pHost && pHost == pSynth->GetCurrentModule()
        && pSynth->GetDuplicationCount() == 0 && pModule->GetShownPanel() == this)
    {
        pSynth->QueueRedrawArea(pModule, Area{ pArea->x + m_area.x, pArea->y + m_area.y, pArea->width,
                                              pArea->height });
    }
}

void CInstModStart::R2L_Invalidate(uint32_t triggerId, int outIndex)
{
    const Area whole{ 0.0f, 0.0f, m_area.width, m_area.height };
    // The base version would just pass the request up input 0. Sending the whole panel as an area
    // also queues the redraw of the module's box.
    CInstModStart::R2L_InvalidateArea(triggerId, &whole, outIndex);
}

void CInstModStart::Disable()
{
    CInst::Disable();
    if (m_registered && m_pParentInstCustom)
    {
        // Cleared so that the destructor does not remove this start again and Enable can register
        // it anew.
        m_registered = false;
        m_pParentInstCustom->RemoveModStart(this);
    }
}

void CInstModStart::Enable()
{
    CInst::Enable();
    if (!m_registered)
        Register();
}

// ---- CInstModStartProps

CInstModStartProps::CInstModStartProps(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstModStart(pSynth, pParent, pSymbol, x, y, 0)
{
    // The object is a complete CInstModStartProps by now, so virtual calls made during
    // registration reach this class.
    Register();
}

CString CInstModStartProps::GetDescription()
{
    return "Place one of these inside a module and connect GUI components to create a properties panel";
}

// ---- CInstViewChildren

CInstViewChildren::CInstViewChildren(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    if (GetParent())
        GetParent()->SetViewChildren(this);
}

CInstViewChildren::~CInstViewChildren()
{
    if (GetParent())
        GetParent()->ClearViewChildren(this);
}

CString CInstViewChildren::GetDescription()
{
    return "The Module GUI component will automatically link to child Module GUIs if these are attached to a From "
           "Parent MGUI component. The To Child MGUIs mponent is provided to allow you to control when those links "
           "are establised.\nThis is an advanced component and is not usually needed";
}

void CInstViewChildren::Enable()
{
    CInst::Enable();
    if (GetParent())
        GetParent()->SetViewChildren(this);
}

void CInstViewChildren::Disable()
{
    CInst::Disable();
    if (GetParent())
        GetParent()->ClearViewChildren(this);
    // The list holds plain pointers, so it is emptied here and collected afresh by the next pass
    // after enabling.
    m_children.RemoveAll();
}

void CInstViewChildren::FillChildren()
{
    // s_generation is shared by the whole class. Code that changes which children exist has to
    // change it, or passes go on using the old pointers. An empty list is collected again at each
    // call, so a module without children repeats the search.
    if (m_generation != s_generation)
    {
        m_children.RemoveAll();
        m_generation = s_generation;
    }
    if (m_children.GetSize() == 0 && GetParent())
        GetParent()->CollectViewInParent(m_children);
}

CInstOutput* CInstViewChildren::ChildOutput(int index) const
{
    CInst* pChild = static_cast<CInst*>(m_children.GetAt(index));
    return pChild && pChild->GetOutputCount() > 0 ? pChild->GetOutputAt(0) : nullptr;
}

void CInstViewChildren::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                 float scale, int inIndex, void* pContext, const Area* pClip)
{
    FillChildren();
    // Children draw in list order, later ones over earlier ones, and receive the origin unchanged.
    for (int i = 0; i < m_children.GetSize(); i++)
        if (CInstOutput* pOut = ChildOutput(i))
            pOut->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

void CInstViewChildren::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    FillChildren();
    for (int i = 0; i < m_children.GetSize(); i++)
        if (CInstOutput* pOut = ChildOutput(i))
            pOut->L2R_GetGuiInsts(pList, passId);
}

bool CInstViewChildren::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    FillChildren();
    for (int i = 0; i < m_children.GetSize(); i++)
        if (CInstOutput* pOut = ChildOutput(i))
            if (pOut->L2R_HitTest(flag, passId, x, y))
                return true;
    return false;
}

void CInstViewChildren::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    FillChildren();
    // Runs against the drawing order, so the child painted last gets the event first. The loop
    // does not stop at a child that uses the event; the others receive it as well.
    for (int i = m_children.GetSize() - 1; i >= 0; i--)
        if (CInstOutput* pOut = ChildOutput(i))
            pOut->L2R_Mouse(passId, pEvent);
}
