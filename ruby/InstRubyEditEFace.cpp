// The Ruby code component's face: its size and connector rule, the
// rectangles of code, status area, separator, tab and grips, the window's
// hit and cursor questions, and view requests that travel through it.
#include "ruby/InstRubyEditE.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/Area.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cmath>

namespace
{
// Cursor zones the window turns into cursor shapes.
constexpr int kZoneNone = 0;
constexpr int kZoneCode = 1;
constexpr int kZoneStatusStrip = 2;
constexpr int kZoneCorner = 3;
constexpr int kZoneGrip = 7;
constexpr int kZoneSeparator = 9;
// The status scroll strip starts this far left of the code area's right.
constexpr float kStripInset = 0.5f;

// Maps an offset (rx, ry) from the element's position to pixels; size is scaled but not shifted by
// the origin. With x 3, rx 1, s 10 and ox 5 the left edge is 10 * 4 - 5 = 35. With s 1 and no
// origin the result stays in grid units, which the hit test relies on.
gfx::RectF Scaled(float x, float y, float s, float ox, float oy, float rx, float ry, float w, float h)
{
    return gfx::RectF(s * (x + rx) - ox, s * (y + ry) - oy, w * s, h * s);
}

// Left and top edges count as inside, right and bottom do not, so a point on the border of two
// adjoining rectangles belongs to just one. A rectangle with zero or negative size contains
// nothing.
bool Inside(const gfx::RectF& r, float x, float y)
{
    return x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height;
}

gfx::RectF Grown(gfx::RectF r, float by)
{
    return gfx::RectF(r.X - by, r.Y - by, r.Width + 2 * by, r.Height + 2 * by);
}
}

// ---- Size

void CInstRubyEditE::Resize(float w, float h)
{
    // w and h are the outer size, the same margins GetRect adds back: 4 across and 2 down. A w of
    // 22 gives a body 18 wide. The height never drops below 2 grid units per connector on the
    // fuller side.
    const int rows = std::max(GetInputCount(), GetOutputCount());
    m_width = std::max(w - 4.0f, 1.0f);
    m_height = std::max(h - 2.0f, 2.0f * rows);
    // Outputs sit to the right of the body, so their column follows the width: 18 gives column 20,
    // and a fraction is cut off. Their vertical offsets are kept.
    const int column = static_cast<int>(m_width + 2.0f);
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        pOutput->SetOffset(column, pOutput->GetYOffset());
        pOutput->SetIndex(i);
    }
}

float CInstRubyEditE::GetStatusHeight() const
{
    // At least one row of 2 units is kept even without connectors. With height 18, wanted status 6
    // and 7 inputs, rows is 14; 6 + 14 exceeds 18, so the status area shrinks to 4. The wanted
    // height in m_statusHeight is left alone and comes back when there is room.
    const float rows = std::max(2.0f, 2.0f * std::max(GetInputCount(),
                                                      GetOutputCount()));
    float status = m_statusHeight;
    if (m_statusHeight + rows > m_height)
        status = m_height - rows;
    // With 10 inputs at height 18 the remainder is -2, which becomes 0: no status area.
    return std::max(status, 0.0f);
}

void CInstRubyEditE::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    *pX = static_cast<int>((float(m_x) - 1.0f) * scale);
    *pY = static_cast<int>((float(m_y) - 1.0f) * scale);
    *pW = static_cast<int>((m_width + 4.0f) * scale);
    *pH = static_cast<int>((m_height + 2.0f) * scale);
}

// ---- Rectangles

gfx::RectF CInstRubyEditE::GetCodeRect(float x, float y, float s, float ox, float oy) const
{
    // The code area gets whatever the status area leaves, so both always add up to m_height.
    return Scaled(x, y, s, ox, oy, 1.0f, 0.0f, m_width, m_height - GetStatusHeight());
}

gfx::RectF CInstRubyEditE::GetSeparatorRect(float x, float y, float s, float ox, float oy) const
{
    // The bar takes the top half unit of the status area; the text rectangle starts right below
    // it.
    return Scaled(x, y, s, ox, oy, 1.0f, m_height - GetStatusHeight(), m_width, 0.5f);
}

gfx::RectF CInstRubyEditE::GetStatusTextRect(float x, float y, float s, float ox, float oy) const
{
    const float status = GetStatusHeight();
    // With a status height under 0.5 this height is negative, and Inside then finds no point in
    // it.
    return Scaled(x, y, s, ox, oy, 1.0f, m_height - status + 0.5f, m_width, status - 0.5f);
}

gfx::RectF CInstRubyEditE::GetInputGripRect(float x, float y, float s, float ox, float oy) const
{
    const int inputs = GetInputCount();
    // The grip lies just below the rows, at 2 units per input: with 3 inputs it spans 6.25 to
    // 7.25.
    return Scaled(x, y, s, ox, oy, -0.5f, 2.0f * inputs + 0.25f, 1.125f, 1.0f);
}

gfx::RectF CInstRubyEditE::GetOutputGripRect(float x, float y, float s, float ox, float oy) const
{
    const int outputs = GetOutputCount();
    return Scaled(x, y, s, ox, oy, m_width + 1.5f, 2.0f * outputs + 0.25f, 1.125f, 1.0f);
}

gfx::RectF CInstRubyEditE::GetCornerRect(float x, float y, float s, float ox, float oy) const
{
    // The tab ends at m_width + 1, the code area's right edge, and covers the bottom 2 units of
    // the body. It therefore overlaps the code or status area, and callers must choose which to
    // ask first.
    return Scaled(x, y, s, ox, oy, m_width - 2.0f, m_height - 2.0f, 3.0f, 2.0f);
}

// ---- The window's questions

bool CInstRubyEditE::HitTestControl(float x, float y)
{
    // x, y: grid offsets from the component's position.
    if (Inside(GetCodeRect(0, 0, 1, 0, 0), x, y) || Inside(GetCornerRect(0, 0, 1, 0, 0), x, y))
        return true;
    const float status = GetStatusHeight();
    if (status <= 0.0f)
        return false;
    if (Inside(GetSeparatorRect(0, 0, 1, 0, 0), x, y) || Inside(GetInputGripRect(0, 0, 1, 0, 0), x, y) ||
        Inside(GetOutputGripRect(0, 0, 1, 0, 0), x, y))
        return true;
    // The scroll strip takes the mouse only when there is more content than the status area can
    // show.
    if (m_statusContentHeight <= status)
        return false;
    const gfx::RectF text = GetStatusTextRect(0, 0, 1, 0, 0);
    // At width 18 the strip runs from 17.5 to the text rectangle's right edge at 19.
    return Inside(text, x, y) && x >= m_width - kStripInset;
}

int CInstRubyEditE::IsOutsideEditRect(int px, int py)
{
    CInstCustom* pParent = GetParent();
    // px and py are pixels at the module's zoom, so the rectangles are built at that scale with no
    // origin. Without a parent the scale is 1.
    const float s = pParent ? pParent->GetZoom() : 1.0f;
    const float gx = float(m_x), gy = float(m_y);
    const float x = float(px), y = float(py);
    // The order of these tests decides overlaps: the tab lies over the code or status area, so it
    // must be asked before them.
    if (Inside(GetCornerRect(gx, gy, s, 0, 0), x, y))
        return kZoneCorner;
    if (Inside(GetCodeRect(gx, gy, s, 0, 0), x, y))
        return kZoneCode;
    // Unlike the hit test, the bar and the grips answer whatever the status
    // height: with none the bar lies along the code area's bottom.
    if (Inside(Grown(GetSeparatorRect(gx, gy, s, 0, 0), 2.0f), x, y))
        return kZoneSeparator;
    if (Inside(GetInputGripRect(gx, gy, s, 0, 0), x, y) || Inside(GetOutputGripRect(gx, gy, s, 0, 0), x, y))
        return kZoneGrip;
    if (Inside(GetStatusTextRect(gx, gy, s, 0, 0), x, y) && x > (gx + m_width - kStripInset) * s)
        return kZoneStatusStrip;
    return kZoneNone;
}

// ---- Services for the engine and the script side

void CInstRubyEditE::RedrawStatusArea()
{
    CSynth* pSynth = GetSynth();
    const float status = GetStatusHeight();
    // At 0.5 or less only the separator would fit and there is no text to repaint.
    if (!pSynth || !IsInCurrentModule() || status <= 0.5f)
        return;
    // The area is relative to the component and starts at the separator, so the bar is repainted
    // along with the text.
    Area area;
    area.x = 1.0f;
    area.y = m_height - status;
    area.width = m_width;
    area.height = status;
    pSynth->QueueRedrawArea(this, area);
}

void CInstRubyEditE::ClearEvents()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->CancelTimedEvents(this);
}

// ---- View requests: up through every View input, or the first one asked

namespace
{
// Calls f on every View input in order until it answers true.
template <class F>
void ForViewInputs(CInst& inst, F f)
{
    for (int i = 0; i < inst.GetInputCount(); i++)
    {
        CInstInput* pInput = inst.GetInputAt(short(i));
        // The type is checked first, so f never sees an input of another type. Returning false
        // from f carries on to the next View input.
        if (pInput->GetType() == ConnView && f(pInput))
            return;
    }
}

// Has no early stop, unlike the input version: f runs for each View output and its result is
// ignored.
template <class F>
void ForViewOutputs(CInst& inst, F f)
{
    for (int i = 0; i < inst.GetOutputCount(); i++)
    {
        CInstOutput* pOutput = inst.GetOutputAt(short(i));
        if (pOutput->GetType() == ConnView)
            f(pOutput);
    }
}
}

void CInstRubyEditE::R2L_Invalidate(uint32_t triggerId, int)
{
    // The output index is not used: a request from any View output goes up through all View
    // inputs.
    ForViewInputs(*this, [&](CInstInput* p) { p->R2L_Invalidate(triggerId); return false; });
}

void CInstRubyEditE::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int)
{
    ForViewInputs(*this, [&](CInstInput* p) { p->R2L_InvalidateArea(triggerId, pArea); return false; });
}

void CInstRubyEditE::R2L_SetCapture(uint32_t triggerId, CLink*, int)
{
    ForViewInputs(*this, [&](CInstInput* p) { p->R2L_SetCapture(triggerId); return false; });
}

void CInstRubyEditE::R2L_ReleaseCapture(uint32_t triggerId, int)
{
    ForViewInputs(*this, [&](CInstInput* p) { p->R2L_ReleaseCapture(triggerId); return false; });
}

bool CInstRubyEditE::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int)
{
    bool answer = false;
    // Returning true ends the walk at the first View input, even when its own answer is false.
    // Without a View input the result is false and the four values are not written.
    ForViewInputs(*this, [&](CInstInput* p) { answer = p->QueryWndArea(triggerId, pX, pY, pW, pH); return true; });
    return answer;
}

Area* CInstRubyEditE::R2L_GetViewArea(uint32_t triggerId, int)
{
    // Stays null when there is no View input, so callers must check.
    Area* pArea = nullptr;
    ForViewInputs(*this, [&](CInstInput* p) { pArea = p->R2L_GetViewArea(triggerId); return true; });
    return pArea;
}

void CInstRubyEditE::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int)
{
    // All View outputs get the same list, in output order, whichever input the question came in
    // by.
    ForViewOutputs(*this, [&](CInstOutput* p) { p->L2R_GetGuiInsts(pList, passId); });
}

void CInstRubyEditE::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int)
{
    ForViewOutputs(*this, [&](CInstOutput* p) { p->L2R_GetWirelessOuts(pList, passId); });
}
