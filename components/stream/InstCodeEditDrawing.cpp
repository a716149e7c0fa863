// The code component in the schematic: its shadow, the names of its code
// connectors, the body in the colour of its mode, the connector glyphs, the
// white code area with the visible lines of the source painted, coloured,
// by the display window, and the marks that say more lines lie above or
// below.
#include "components/stream/InstCodeEdit.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/LabelBubble.h"
#include "drawing/TextHelpers.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"

#include <algorithm>

namespace
{
constexpr gfx::ARGB kShadowColour = 0x80808080;
constexpr gfx::ARGB kCodeAreaColour = 0xFFFFFFFF;
constexpr gfx::ARGB kScrollMarkColour = 0xFF808080;
constexpr gfx::ARGB kCaptionColour = 0x80FFFFFF;
constexpr float kShadowOffset = 0.4f;       // grid units right and down
constexpr float kBodyDrop = 0.6f;           // the body's top below the drawing's top
constexpr float kBodyExtraHeight = 0.8f;
constexpr float kMarkWidth = 0.625f;
constexpr float kMarkHeight = 0.5f;
constexpr float kMarkPen = 0.2f;

// The body colour of a mode; 0 for the text-only kind, which shows none.
gfx::ARGB BodyColour(int mode)
{
    switch (mode)
    {
    case CInstCodeEdit::modeAssembler:
        return 0xFF006000;
    case CInstCodeEdit::modeCode:
        return 0xFF000060;
    case CInstCodeEdit::modeEvents:
        return 0xFF600000;
    default:
        return 0;
    }
}

// A grey triangle at the right end of a line: pointing up for lines above,
// down for lines below.
void DrawScrollMark(gfx::Graphics& graphics, float right, float top, float lineHeight, float s, bool up)
{
    const float w = kMarkWidth * s, h = kMarkHeight * s;
    const float left = right - w - 0.25f * s;
    const float y0 = top + (lineHeight - h) / 2;
    const float base = up ? y0 + h : y0;
    const float tip = up ? y0 : y0 + h;
    const gfx::PointF points[3] = { { left, base }, { left + w, base }, { left + w / 2, tip } };
    gfx::SolidBrush fill{ gfx::Color(kScrollMarkColour) };
    graphics.FillPolygon(&fill, points, 3);
    gfx::Pen outline(gfx::Color(kScrollMarkColour), kMarkPen * s);
    graphics.DrawPolygon(&outline, points, 3);
}
}

void CInstCodeEdit::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    const float s = scale;
    DrawZoomed(graphics, m_x * s, (m_y - 1.0f) * s, s);
    DrawLabelBubble(graphics, kCaptionColour, GetCaption(), m_x * s, (m_y - 1.5f) * s, 1.1f * s,
                    static_cast<int>(m_fCodeWidth * s));
}

void CInstCodeEdit::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    if (zoom == 0.0f)
        return;
    const float s = zoom;
    GraphicsQualityGuard quality(graphics);
    const float bodyW = (m_fCodeWidth + 2.0f) * s;
    const float bodyH = (m_fCodeHeight + kBodyExtraHeight) * s;
    const float bodyTop = py + kBodyDrop * s;
    gfx::SolidBrush shadow{ gfx::Color(kShadowColour) };
    graphics.FillRectangle(&shadow, px + kShadowOffset * s, bodyTop + kShadowOffset * s, bodyW, bodyH);
    // The drawing's top lies one grid unit above the component's row.
    const float gx = px / s;
    const float gy = py / s + 1.0f;
    // Output 0 carries the text: only the code's outputs show names.
    DrawConnectorLabelsAt(graphics, s, gx, gy, 1);
    if (const gfx::ARGB colour = BodyColour(m_nMode))
    {
        gfx::SolidBrush body{ gfx::Color(colour) };
        graphics.FillRectangle(&body, px, bodyTop, bodyW, bodyH);
    }
    DrawConnectorsAt(graphics, s, gx, gy);
    if (!m_bColoured)
    {
        m_editWnd.UpdateColouring();
        m_bColoured = true;
    }
    DrawCodeArea(graphics, s, px + s, py + s);
}

void CInstCodeEdit::DrawCodeArea(gfx::Graphics& graphics, float s, float left, float top)
{
    const gfx::RectF area(left, top, m_fCodeWidth * s, m_fCodeHeight * s);
    gfx::SolidBrush white{ gfx::Color(kCodeAreaColour) };
    graphics.FillRectangle(&white, area);

    // The lines lie where the editor window shows them: one pixel inside
    // the area, a line twice the zoom high.
    SyncDisplayText();
    const int l = static_cast<int>(left + 0.5f + 1.0f), t = static_cast<int>(top + 0.5f + 1.0f);
    const int r = static_cast<int>(left + area.Width + 0.5f - 1.0f);
    const int b = static_cast<int>(top + area.Height + 0.5f - 1.0f);
    m_displayWnd.DrawToGraphics(graphics, l, t, r, b, s);
    // The marks need the engine's view: a component standing alone shows
    // its text only.
    if (!GetSynth())
        return;
    const float lineHeight = float(static_cast<int>(2.0f * s + 0.5f));
    const int visible = std::max(1, static_cast<int>((b - t) / lineHeight));
    if (m_displayWnd.GetTopLine() > 0)
        DrawScrollMark(graphics, area.X + area.Width, float(t), lineHeight, s, true);
    if (m_displayWnd.OverflowsRect())
        DrawScrollMark(graphics, area.X + area.Width, t + (visible - 1) * lineHeight, lineHeight, s, false);
}
