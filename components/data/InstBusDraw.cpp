// Boxes of Bus Create and Bus Extract: rectangle, body, member tabs,
// connector glyphs, header with the title, caption bubble.
#include "components/data/InstBus.h"

#include "catalogue/Symbol.h"
#include "components/data/RoutingBoxDraw.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>
#include <cmath>

namespace
{

// Computes the bounds of the two bus boxes and paints them. Draw turns the grid position into
// pixels, lets DrawZoomed paint the box, then adds the caption; DrawZoomed alone paints the box at
// a given pixel origin, without caption. Where parts overlap the painting order counts: body,
// tabs, glyphs, title. GetRect and DrawZoomed derive the height separately, so a change of the row
// count has to be made in both.
const char* const kNotApplicableShort = "*n/a";

// "Bus " and the kind's title once the box is wider than 8 grid units.
CString BusTitle(CInst& inst, float width)
{
    const CString title = inst.GetSymbol() ? inst.GetSymbol()->m_title : CString();
    return width > 8.0f ? CString("Bus ") + title : title;
}

// The bounds reach one grid unit past the body on the left and the right: x 10 and width 6 give 9
// to 17 before scaling. Four rows give 2 * 4 + 1 = 9 units of height.
void BoxRect(CInst& inst, float width, int rows, float scale, int* pX, int* pY, int* pW, int* pH)
{
    *pX = int(float(inst.GetX() - 1) * scale);
    *pY = int(float(inst.GetY()) * scale);
    *pW = int((width + 2.0f) * scale);
    *pH = int(float(2 * rows + 1) * scale);
}

// Undoes the grid-to-pixel scaling; s must not be 0. A float quotient can land just under the
// whole number, where a plain cast would lose a unit.
int GridRound(float pixels, float s)
{
    return int(std::lround(pixels / s));
}

}

// ---- CInstBusGroup ----

void CInstBusGroup::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    BoxRect(*this, m_width, std::max({ GetInputCount() + 1, GetOutputCount() + 1, 2 }), scale, pX, pY, pW, pH);
}

void CInstBusGroup::DrawZoomed(gfx::Graphics& graphics, float px, float py, float s)
{
    const float w = m_width * s;
    DrawRoutingBody(graphics, px, py, w, float(2 * GetInputCount() + 3) * s, s);
    if (2.0f < m_width)
    {
        // Input 0 gets no tab. With two entries in m_names, inputs 1 and 2 show their connector's
        // name and input 3 shows *n/a.
        for (int i = 1; i < GetInputCount(); i++)
        {
            const CString text = i > int(m_names.size()) ? CString(kNotApplicableShort)
                                                         : CInst::GetInputConnector(i)->GetName();
            DrawNameTab(graphics, text, px + 0.7f * s, py + (2.0f * i + 2.2f) * s, (m_width - 1.7f) * s, 1.6f * s,
                        s, false);
        }
    }
    DrawConnectorGlyphs(*this, graphics, s, GridRound(px, s), GridRound(py, s));
    DrawTitleHeader(graphics, BusTitle(*this, m_width), px, py, w, s);
}

void CInstBusGroup::Draw(gfx::Graphics& graphics, float scale, CInst*, const gfx::RectF*)
{
    DrawZoomed(graphics, float(GetX()) * scale, float(GetY()) * scale, scale);
    DrawCaptionAbove(*this, graphics, scale, int(m_width * scale));
}

// ---- CInstBusEnd ----

void CInstBusEnd::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    BoxRect(*this, m_width, std::max({ GetOutputCount() + 1, GetInputCount() + 1, 3 }), scale, pX, pY, pW, pH);
}

void CInstBusEnd::DrawZoomed(gfx::Graphics& graphics, float px, float py, float s)
{
    const float w = m_width * s;
    // The floor of two outputs matches the 3-row minimum in GetRect: one output gives 2 * 2 + 3 =
    // 7 units, the same as 2 * 3 + 1.
    DrawRoutingBody(graphics, px, py, w, float(2 * std::max(GetOutputCount(), 2) + 3) * s, s);
    if (2.0f * s < w)
    {
        for (int k = 0; k < GetOutputCount(); k++)
        {
            const CString text = k >= int(m_names.size()) ? CString(kNotApplicableShort)
                                                          : CInst::GetOutputAt(short(k))->GetName();
            DrawNameTab(graphics, text, px + 1.2f * s, py + (2.0f * k + 2.2f) * s, w - 1.9f * s, 1.6f * s, s, true);
        }
    }
    DrawConnectorGlyphs(*this, graphics, s, GridRound(px, s), GridRound(py, s));
    DrawTitleHeader(graphics, BusTitle(*this, m_width), px, py, w, s);
}

void CInstBusEnd::Draw(gfx::Graphics& graphics, float scale, CInst*, const gfx::RectF*)
{
    DrawZoomed(graphics, float(GetX()) * scale, float(GetY()) * scale, scale);
    DrawCaptionAbove(*this, graphics, scale, int(m_width * scale));
}
