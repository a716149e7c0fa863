/*
 * Draws a graph display in its own resizable box and stores the size of that box with the
 * component. Draw works out the pixel position and hands over to DrawZoomed, which paints body,
 * axes, the subclass's grid, curve and connectors in that order, so later parts cover earlier
 * ones. PlotAt is the one source of the plot's geometry: the curve and both kinds of grid line go
 * through it, which keeps them aligned. Subclasses fill m_data and m_count and choose margins,
 * bipolar or 0..1 values and the frequency axis.
 */
#include "components/gui/InstDispBase.h"

#include "catalogue/Symbol.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/LabelBubble.h"
#include "drawing/RoundRect.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Region.h"

#include <cmath>

namespace
{
constexpr gfx::ARGB kBodyColour = 0xFF000000;
constexpr gfx::ARGB kAxisColour = 0x80808080;
constexpr gfx::ARGB kHighlightColour = 0x80FF8080;
constexpr gfx::ARGB kCurveColour = 0xDC6060FF;
constexpr gfx::ARGB kDotColour = 0xDCFFFF60;
constexpr gfx::ARGB kCaptionColour = 0x80FFFFFF;
}

CInstDispBase::CInstDispBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

// Leaves 5 grid units free on the left, 4 on the right and 1 each at top and bottom, besides the
// margins. A 40 by 20 box at scale 10 without margins gives a plot 310 pixels wide and 180 high,
// starting 50 to the right of the box's corner and 10 below it.
CInstDispBase::Plot CInstDispBase::PlotAt(float X, float Y, float s) const
{
    return Plot { X + 5 * s, Y + s + m_topMargin * s, (m_boxWidth - 9) * s,
                  m_boxHeight * s - 2 * s - (m_bottomMargin + m_topMargin) * s };
}

// Bipolar data runs from 1 at the top through 0 in the middle to -1 at the bottom; otherwise 0 is
// the bottom and 1 the top. Values are not clamped, so larger ones land outside the plot.
float CInstDispBase::MapValue(float v, float Y, float s) const
{
    const Plot p = PlotAt(0, Y, s);
    return m_bipolar ? p.top + p.height / 2 - v * p.height / 2 : p.top + p.height - v * p.height;
}

void CInstDispBase::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    const float X = GetX() * scale;
    const float Y = GetY() * scale;
    DrawZoomed(graphics, X, Y, scale);
    const float width = GetSymbol() ? static_cast<float>(GetSymbol()->m_bounds[2]) : m_boxWidth;
    DrawLabelBubble(graphics, kCaptionColour, GetCaption(), X, (GetY() - 1.5f) * scale, 1.1f * scale,
                    static_cast<int>(scale * width));
}

void CInstDispBase::DrawZoomed(gfx::Graphics& graphics, float X, float Y, float s)
{
    // The connectors below are placed in grid units, X / s and Y / s, which needs a scale above 0.
    if (s <= 0)
        return;
    GraphicsQualityGuard quality(graphics);
    gfx::GraphicsPath body;
    AddRoundBoxToPath(body, X, Y, (m_boxWidth - 2) * s, m_boxHeight * s, s);     // corner arcs of diameter s
    gfx::SolidBrush black { gfx::Color(kBodyColour) };
    graphics.FillPath(&black, &body);

    const Plot p = PlotAt(X, Y, s);
    const float u = 0.1f * s;
    gfx::Pen axis(gfx::Color(kAxisColour), 1.0f);
    if (m_bipolar)
        graphics.DrawLine(&axis, p.left, p.top + p.height / 2, p.left + p.width, p.top + p.height / 2);
    graphics.DrawLine(&axis, p.left, p.top, p.left, p.top + p.height);
    graphics.DrawLine(&axis, p.left + p.width, p.top, p.left + p.width, p.top + p.height);
    DrawAxes(graphics, s);

    // The clip spans the plot's width but the full height of the box, so a curve may overshoot the
    // plot vertically but not sideways. The grid and its tags are already drawn and stay whole;
    // the old region is put back before the connectors so that they are not cut either.
    gfx::Region saved;
    graphics.GetClip(&saved);
    graphics.SetClip(gfx::RectF(p.left, Y, p.width, m_boxHeight * s));
    const int n = std::min(m_count, static_cast<int>(m_data.size()));
    if (n > 0)
    {
        gfx::Pen curve(gfx::Color(kCurveColour), u);
        gfx::SolidBrush dot { gfx::Color(kDotColour) };
        const float d = 1.6f * u;
        gfx::PointF previous(p.left, MapValue(m_data[0], Y, s));
        graphics.FillEllipse(&dot, previous.X - d / 2, previous.Y - d / 2, d, d);
        for (int i = 1; i < n; i++)
        {
            // On the logarithmic axis ten octaves fill the width: half the top frequency lies at
            // 0.9, and a fraction below 1/1024 turns negative, left of the plot, where the clip
            // hides it. Point 0 would lie at minus infinity, so it is placed at the left edge
            // before the loop. The loop runs only for n of 2 or more, so n - 1 is not 0.
            float f = static_cast<float>(i) / static_cast<float>(n - 1);
            if (m_logFrequency)
                f = 1 + 0.1f * std::log2(f);
            const gfx::PointF point(p.left + f * p.width, MapValue(m_data[i], Y, s));
            graphics.DrawLine(&curve, previous, point);
            graphics.FillEllipse(&dot, point.X - d / 2, point.Y - d / 2, d, d);
            previous = point;
        }
    }
    graphics.SetClip(&saved);

    for (int i = 0; i < GetOutputCount(); i++)
        GetOutputAt(static_cast<short>(i))->Draw(graphics, s, X / s, Y / s);
    for (int i = 0; i < GetInputCount(); i++)
        GetInputAt(static_cast<short>(i))->Draw(graphics, s, X / s, Y / s);
}

void CInstDispBase::DrawVerticalGridLine(gfx::Graphics& graphics, float s, float f, const CString& label,
                                         bool highlight)
{
    const float X = GetX() * s;
    const float Y = GetY() * s;
    const Plot p = PlotAt(X, Y, s);
    const float x = p.left + f * p.width;
    // The logarithmic fraction of frequency 0 is minus infinity; such a line is dropped here.
    if (!std::isfinite(x))
        return;
    gfx::Pen pen(gfx::Color(highlight ? kHighlightColour : kAxisColour), 1.0f);
    graphics.DrawLine(&pen, x, p.top, x, p.top + p.height);
    if (!label.IsEmpty())
        DrawValueTag(graphics, label, x, p.top + p.height, s, highlight);
}

void CInstDispBase::DrawHorizontalGridLine(gfx::Graphics& graphics, float s, float f, const CString& label,
                                           bool highlight)
{
    const float X = GetX() * s;
    const float Y = GetY() * s;
    const Plot p = PlotAt(X, Y, s);
    // f counts downwards, so a caller whose values grow upwards passes 1 minus the fraction.
    const float y = p.top + f * p.height;
    if (!std::isfinite(y))
        return;
    gfx::Pen pen(gfx::Color(highlight ? kHighlightColour : kAxisColour), 1.0f);
    // In a 40 wide box the line ends at 2 + 34 = 36 units, the same place as the plot's right edge
    // at 5 + 31.
    graphics.DrawLine(&pen, X + 2 * s, y, X + 2 * s + (m_boxWidth - 6) * s, y);
    DrawValueTag(graphics, label, X + 3 * s, y - s / 2, s, highlight);
}

void CInstDispBase::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    const CSymbol* pSymbol = GetSymbol();
    const float left = pSymbol ? static_cast<float>(pSymbol->m_bounds[0]) : 0;
    const float top = pSymbol ? static_cast<float>(pSymbol->m_bounds[1]) : 0;
    *pX = static_cast<int>(GetX() * scale + scale * left);
    *pY = static_cast<int>(GetY() * scale + scale * top);
    *pW = static_cast<int>(m_boxWidth * scale);
    *pH = static_cast<int>(m_boxHeight * scale);
}

void CInstDispBase::Resize(float w, float h)
{
    m_boxWidth = w;
    m_boxHeight = h;
}

void CInstDispBase::LoadData(CArchive& ar, int /*version*/)
{
    float w = 0, h = 0;
    ar >> w >> h;
    // NaN is false in both comparisons, so only the isfinite test catches it.
    const auto bad = [](float v) { return !std::isfinite(v) || v < kMinBoxSize || v > kMaxBoxSize; };
    if (bad(w) || bad(h))
        throw CArchiveException(CArchiveException::badSchema, "CInstDispBase::LoadData> box size out of range");
    // Assigned only after both values have passed, so a refused load leaves the box at its old
    // size.
    m_boxWidth = w;
    m_boxHeight = h;
}

void CInstDispBase::SaveData(CArchive& ar)
{
    // Width before height, the order in which LoadData reads them.
    ar << m_boxWidth << m_boxHeight;
}
