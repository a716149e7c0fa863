// The Ruby code component's paint: shadow, connector names, the dark red
// (grey while off) body, the code area with the coloured script, the scroll
// triangles, the status area (message, watches, thumb), the ON/OFF tab, the
// grips and the connector glyphs. Every resource is made for the paint.
#include "ruby/InstRubyEditE.h"

#include "drawing/LabelBubble.h"
#include "drawing/RoundRect.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/StringFormat.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace
{
constexpr gfx::ARGB kBodyOn = 0xFF600000;
constexpr gfx::ARGB kBodyOff = 0xFF606060;
constexpr gfx::ARGB kShadow = 0x80808080;
constexpr gfx::ARGB kCaption = 0x80FFFFFF;
constexpr gfx::ARGB kWhite = 0xFFFFFFFF;
constexpr gfx::ARGB kTriangle = 0xFF808080;
constexpr gfx::ARGB kGripOutline = 0xFF966464;

// Light text on dark while "Black Background in Ruby Edit" is on.
struct StatusColours
{
    // ColoursFor fills these by position, so a change of order here must be made in both of its
    // lists.
    gfx::ARGB area, grey, text, error, rule, thumb;
};

StatusColours ColoursFor(bool dark)
{
    if (dark)
        return { 0xFF000000, 0xFF4B4B4B, 0xFFBEBEBE, 0xFFC30000, 0xFF2C2C2C, 0x80FFFFFF };
    return { 0xFFFFFFFF, 0xFFB4B4B4, 0xFF404040, 0xFF600000, 0xFFE0E0E0, 0x80000000 };
}

bool DarkBackground()
{
    return CAppSettings::Instance().m_blackBackgroundInRubyEdit;
}

int RoundPixel(float v)
{
    return static_cast<int>(v + 0.5f);
}

// The bounding box of text laid out from the box's top-left (near alignment).
gfx::RectF Measure(gfx::Graphics& g, const CString& text, const gfx::Font& font, const gfx::RectF& box,
                   const gfx::StringFormat& format)
{
    gfx::RectF bounds;
    g.MeasureString(text.GetString(), -1, &font, box, &format, &bounds);
    return bounds;
}

void DrawText(gfx::Graphics& g, const CString& text, const gfx::Font& font, const gfx::RectF& box,
              const gfx::StringFormat& format, gfx::ARGB colour)
{
    gfx::SolidBrush brush { gfx::Color(colour) };
    g.DrawString(text.GetString(), -1, &font, box, &format, &brush);
}
}

// An error outranks the OFF notice, which outranks a result. It works only on its arguments, so
// PaintStatusArea can pass the copies it took under the lock.
CString CInstRubyEditE::ChooseStatusMessage(const CString& error, bool off, bool hasResult, const CString& result)
{
    if (!error.IsEmpty())
        return error;
    if (off)
        return "Ruby Interpreter OFF";
    return hasResult ? result : CString("No Errors Found");
}

CString CInstRubyEditE::GetStatusMessage() const
{
    // The lock keeps the error, the result flag and the result text from changing between one read
    // and the next.
    std::lock_guard<std::mutex> lock(m_lock);
    return ChooseStatusMessage(m_errorText, m_off.load(), m_hasResult, m_resultText);
}

gfx::ARGB CInstRubyEditE::BodyColour() const
{
    return m_off.load() ? kBodyOff : kBodyOn;
}

// The origin passed on lies one unit above the component, as DrawZoomed adds that unit back: with
// s = 8 and m_y = 5, y0 is 32 and the component's own top falls at 40.
void CInstRubyEditE::Draw(gfx::Graphics& graphics, float scale, CInst*, const gfx::RectF*)
{
    const float s = scale;
    DrawZoomed(graphics, float(m_x) * s, (float(m_y) - 1.0f) * s, s);
    DrawLabelBubble(graphics, kCaption, GetCaption(), float(m_x) * s, (float(m_y) - 1.5f) * s, 1.1f * s,
                    static_cast<int>(m_width * s));
}

// Paints from back to front, so the order of the calls decides what covers what: the body hides
// part of the shadow and any label beneath it, and the tab, grips and connectors end up over the
// code and status areas.
void CInstRubyEditE::DrawZoomed(gfx::Graphics& graphics, float x0, float y0, float s)
{
    // The connector calls divide by s.
    if (s == 0.0f)
        return;
    // Colouring is asked for once, at the first paint, since LoadData sets the editor's text
    // without asking for it.
    if (!m_colouringRequested)
    {
        m_liveEditor.UpdateColouring();
        m_colouringRequested = true;
    }
    // A point (rx, ry) from the component's position lies at
    // (x0 + rx s, y0 + (ry + 1) s).
    const float status = GetStatusHeight();
    // The body stands out one unit left and right of the code area and 0.4 units above and below
    // it: it starts at 0.6 and ends at m_height + 1.4, while the area runs from 1 to m_height + 1.
    const gfx::RectF body(x0, y0 + 0.6f * s, (m_width + 2.0f) * s, (m_height + 0.8f) * s);
    gfx::SolidBrush shadow { gfx::Color(kShadow) };
    graphics.FillRectangle(&shadow, body.X + 0.4f * s, body.Y + 0.4f * s, body.Width, body.Height);
    PaintConnectorLabels(graphics, x0, y0, s);
    gfx::SolidBrush bodyBrush { gfx::Color(BodyColour()) };
    graphics.FillRectangle(&bodyBrush, body);
    gfx::SolidBrush area { gfx::Color(ColoursFor(DarkBackground()).area) };
    graphics.FillRectangle(&area, x0 + s, y0 + s, m_width * s, m_height * s);
    PaintCode(graphics, x0, y0, s, status);
    if (GetSynth() && m_decorationsShown)
        PaintScrollTriangles(graphics, x0, y0, s, status);
    // Starts from zero at each paint and is raised only by PaintStatusArea. The mouse handlers
    // read the last painted value to decide whether there is anything to scroll.
    m_statusContentHeight = 0.0f;
    if (status > 0.0f)
        PaintStatusArea(graphics, x0, y0, s, status);
    if (m_decorationsShown)
        PaintCornerTab(graphics, x0, y0, s);
    if (status > 0.0f)
        PaintGrips(graphics, x0, y0, s);
    // Dividing by s turns the paint origin back into grid units; the added 1 undoes the unit that
    // Draw took off.
    DrawConnectorsAt(graphics, s, x0 / s, y0 / s + 1.0f);
}

void CInstRubyEditE::PaintConnectorLabels(gfx::Graphics& graphics, float x0, float y0, float s)
{
    DrawConnectorLabelsAt(graphics, s, x0 / s, y0 / s + 1.0f, 0);
}

void CInstRubyEditE::PaintCode(gfx::Graphics& graphics, float x0, float y0, float s, float status)
{
    // The renderer paints whole pixels of the device: the rectangle is
    // rounded where the surface's translation puts it, and drawn there with
    // that translation taken off for the while.
    gfx::Matrix transform;
    float dx = 0.0f, dy = 0.0f;
    // If the transform cannot be read both offsets stay 0, and the code is drawn without the
    // correction.
    if (graphics.GetTransform(&transform) == gfx::Ok)
    {
        dx = transform.OffsetX();
        dy = transform.OffsetY();
    }
    const float left = x0 + s + dx, top = y0 + s + dy;
    // One pixel is left free on each side, where the area colour shows as a thin border: an edge
    // at 40.6 rounds to 41 and the text rectangle starts at 42.
    const int l = RoundPixel(left) + 1, t = RoundPixel(top) + 1;
    const int r = RoundPixel(left + m_width * s) - 1, b = RoundPixel(top + (m_height - status) * s) - 1;
    // Compared with the text last given, not the renderer's: its buffer
    // ends lines with CR LF, and a script with bare LF would be parsed anew
    // at every paint.
    if (m_renderedCode != m_code)
    {
        m_renderedCode = m_code;
        m_renderer.SetText(m_code, true);
    }
    // The rectangle already contains dx and dy, so leaving the translation on would add them
    // twice.
    graphics.TranslateTransform(-dx, -dy);
    m_renderer.RenderCode(graphics, l, t, r, b, s);
    graphics.TranslateTransform(dx, dy);
}

void CInstRubyEditE::PaintScrollTriangles(gfx::Graphics& graphics, float x0, float y0, float s, float status)
{
    if (m_height <= 2.0f)
        return;
    gfx::SolidBrush fill { gfx::Color(kTriangle) };
    gfx::Pen outline(gfx::Color(kTriangle), 0.2f * s);
    outline.SetStartCap(gfx::LineCapRound);
    outline.SetEndCap(gfx::LineCapRound);
    // The triangles are 0.625 units wide and end half a unit inside the code area's right edge,
    // which lies at m_width + 1.
    const float left = x0 + (m_width - 0.125f) * s, w = 0.625f * s, h = 0.625f * s;
    // A tip below the base points down and one above it points up, so one routine serves both
    // ends.
    const auto paint = [&](float baseY, float tipY) {
        const gfx::PointF points[3] = { { left, baseY }, { left + w, baseY }, { left + w / 2, tipY } };
        graphics.FillPolygon(&fill, points, 3);
        graphics.DrawPolygon(&outline, points, 3);
    };
    if (m_renderer.MoreBelow())
    {
        // The base sits 1.125 units above the code area's bottom and the tip 0.5 above it; the
        // upper triangle mirrors these distances from the top.
        const float topEdge = y0 + (m_height - status - 1.125f + 1.0f) * s;
        paint(topEdge, topEdge + h);
    }
    if (m_renderer.GetTopLine() > 0)
        paint(y0 + (1.125f + 1.0f) * s, y0 + (0.5f + 1.0f) * s);
}

// Draws the separator and the scrolled contents, and measures them on the way.
// m_statusContentHeight therefore has to be set before PaintStatusThumb, which sizes the thumb
// from it.
void CInstRubyEditE::PaintStatusArea(gfx::Graphics& graphics, float x0, float y0, float s, float status)
{
    CString error;
    std::map<CString, CString> watch;
    CString result;
    bool hasResult;
    {
        // The texts are copied so that the lock is not held while drawing, and so that they all
        // come from the same moment.
        std::lock_guard<std::mutex> lock(m_lock);
        error = m_errorText;
        watch = m_watch;
        result = m_resultText;
        hasResult = m_hasResult;
    }
    const CString message = ChooseStatusMessage(error, m_off.load(), hasResult, result);

    // The separator bar with its seven dots.
    const gfx::RectF bar = GetSeparatorRect(0, 0, s, -x0, -(y0 + s));
    gfx::SolidBrush bodyBrush { gfx::Color(BodyColour()) };
    graphics.FillRectangle(&bodyBrush, bar.X - 2.0f, bar.Y, bar.Width + 4.0f, bar.Height);
    gfx::SolidBrush white { gfx::Color(kWhite) };
    // Each dot is an eighth of a unit and the positions step by two dots, so at s = 16 the dots
    // and the gaps between them are 2 pixels wide.
    const float d = s / 8.0f, c = bar.X + bar.Width / 2, dotTop = bar.Y + (bar.Height - d) / 2;
    for (float at : { -3.5f, -1.5f, 0.5f, 2.5f, 4.5f, 6.5f, 8.5f })
        graphics.FillRectangle(&white, c + at * d, dotTop, d, d);

    const gfx::SmoothingMode smoothing = graphics.GetSmoothingMode();
    graphics.SetSmoothingMode(gfx::SmoothingModeNone);
    gfx::Region savedClip;
    graphics.GetClip(&savedClip);
    // Starts below the half unit taken by the separator, so scrolled text is cut off there and
    // does not run over the bar.
    const gfx::RectF region(bar.X, bar.Y + 0.5f * s, m_width * s, (status - 0.5f) * s);
    graphics.IntersectClip(region);

    const gfx::Font regular("Arial", 1.3f * s, gfx::FontStyleRegular, gfx::UnitPixel);
    const StatusColours colours = ColoursFor(DarkBackground());
    gfx::StringFormat near;
    // The scroll is taken off the top, which moves the text up behind the clip. The box is far
    // taller than the area so that long text is laid out and measured beyond what shows.
    const gfx::RectF box(x0 + 1.625f * s, y0 + ((m_height - status) + 1.75f - m_statusScroll + 1.0f) * s,
                         (m_width - 4.125f) * s, 200.0f * s);
    // Moves with the box, so the scroll cancels out of the content height: a message 3 units high
    // always gives 3 + 0.5 + 2 = 5.5.
    const float referenceTop = box.Y - 0.5f * s;
    float messageHeight = 0.0f;
    if (!error.IsEmpty() || hasResult)
    {
        DrawText(graphics, message, regular, box, near, error.IsEmpty() ? colours.text : colours.error);
        const gfx::RectF measured = Measure(graphics, message, regular, box, near);
        messageHeight = measured.Height;
        m_statusContentHeight = (measured.Y + measured.Height - referenceTop) / s + 2.0f;
    }
    else if (watch.empty())
    {
        // With nothing to report the message is centred in the visible region and does not scroll;
        // the content height stays 0, so no thumb appears.
        gfx::StringFormat centred;
        centred.SetAlignment(gfx::StringAlignmentCenter);
        centred.SetLineAlignment(gfx::StringAlignmentCenter);
        DrawText(graphics, message, regular, region, centred, colours.grey);
    }
    if (!watch.empty())
    {
        // A height of -1 tells PaintWatches that no message stands above the list, so it leaves
        // out the rule. The list's bottom then replaces the height found for the message alone, as
        // it lies below it.
        const float bottom = PaintWatches(graphics, box, s, !error.IsEmpty() || hasResult ? messageHeight : -1.0f, watch);
        m_statusContentHeight = (bottom - referenceTop) / s + 2.0f;
    }
    // Smoothing returns before the thumb so that its round ends are drawn smoothly; the clip stays
    // until the thumb is done.
    graphics.SetSmoothingMode(smoothing);
    PaintStatusThumb(graphics, region, s, status);
    if (m_statusScroll > m_statusContentHeight)
        m_statusScroll = 0.0f;
    graphics.SetClip(&savedClip);
}

// Draws the list in the map's key order and returns the y below its last entry, from which the
// caller works out the content height.
float CInstRubyEditE::PaintWatches(gfx::Graphics& graphics, const gfx::RectF& box, float s, float messageHeight,
                                   const std::map<CString, CString>& watch)
{
    const StatusColours colours = ColoursFor(DarkBackground());
    const gfx::Font regular("Arial", 1.3f * s, gfx::FontStyleRegular, gfx::UnitPixel);
    const gfx::Font bold("Arial", 1.3f * s, gfx::FontStyleBold, gfx::UnitPixel);
    gfx::StringFormat near;
    float y = box.Y;
    if (messageHeight >= 0.0f)
    {
        y += messageHeight + s;
        gfx::Pen rule(gfx::Color(colours.rule), s / 8.0f);
        graphics.DrawLine(&rule, box.X - 0.5f * s, y - 0.25f * s, box.X + box.Width + 3.5f * s, y - 0.25f * s);
        y += s;
    }
    // Whatever the starting x, the box ends at the same right edge, so a value starting further
    // right wraps earlier.
    const auto at = [&](float x, float top) { return gfx::RectF(x, top, box.X + box.Width - x, 200.0f * s); };
    for (const auto& [name, value] : watch)
    {
        const gfx::RectF nameBox = Measure(graphics, name, bold, at(box.X, y), near);
        DrawText(graphics, name, bold, at(box.X, y), near, colours.text);
        const CString rest = "= " + value;
        // A name wider than ten units, 80 pixels at s = 8, leaves too little room beside it, so
        // its value goes on the next line across the full width.
        if (nameBox.Width > 10.0f * s)
        {
            y += nameBox.Height;
            const gfx::RectF restBox = Measure(graphics, rest, regular, at(box.X, y), near);
            DrawText(graphics, rest, regular, at(box.X, y), near, colours.text);
            y += restBox.Height + 0.5f * s;
            continue;
        }
        const float equalsX = box.X + nameBox.Width;
        const gfx::RectF equalsBox = Measure(graphics, "= ", regular, at(equalsX, y), near);
        DrawText(graphics, "= ", regular, at(equalsX, y), near, colours.text);
        // The value is drawn apart from the equals sign so that its wrapped lines start under the
        // value and not under the name.
        const float valueX = equalsX + equalsBox.Width;
        const gfx::RectF valueBox = Measure(graphics, value, regular, at(valueX, y), near);
        DrawText(graphics, value, regular, at(valueX, y), near, colours.text);
        // Either the name or the value may wrap to several lines, so the taller one sets the step.
        y += std::max(nameBox.Height, valueBox.Height) + 0.5f * s;
    }
    return y;
}

void CInstRubyEditE::PaintStatusThumb(gfx::Graphics& graphics, const gfx::RectF& region, float s, float status)
{
    if (status >= m_statusContentHeight)
        return;
    const float h = region.Height;
    // With s = 10, h = 120, a status height of 12.5 and content of 50 the length is 100 * 12.5 /
    // 50 = 25. Scrolled halfway, 18.75 of 37.5, the offset is 75 / 2 = 37.5. The early return
    // keeps both divisors above zero.
    const float length = (h - 2.0f * s) * status / m_statusContentHeight;
    const float offset = (h - 2.0f * s - length) * m_statusScroll / (m_statusContentHeight - status);
    gfx::SolidBrush thumb { gfx::Color(ColoursFor(DarkBackground()).thumb) };
    // The radius never exceeds half the length, so a very short thumb still has a valid outline.
    FillRoundRectPath(graphics, thumb, region.X + region.Width - 1.25f * s, region.Y + offset, s, length,
                      std::min(s, length / 2));
}

void CInstRubyEditE::PaintCornerTab(gfx::Graphics& graphics, float x0, float y0, float s)
{
    // R and B: the code area's right and bottom, in pixels.
    const float r = x0 + (m_width + 1.0f) * s;
    const float b = y0 + (m_height + 1.0f) * s + (m_height > 2.0f ? 1.0f : 0.0f);
    gfx::Region savedClip;
    graphics.GetClip(&savedClip);
    // Replaces the current clip, which is why it was saved. The top edge lies on the tab's own top
    // and trims the outer half of the outline there.
    graphics.SetClip(gfx::RectF(x0 + s, b - 2.0f * s, m_width * s + 1.0f, 3.0f * s));
    gfx::GraphicsPath tab;
    tab.AddLine(r + 0.125f * s, b + 0.125f * s, r + 0.125f * s, b - 2.0f * s);
    tab.AddLine(r + 0.125f * s, b - 2.0f * s, r - 1.625f * s, b - 2.0f * s);
    // A quarter circle of radius 1.5 units, run anticlockwise from the top edge to the left side:
    // it starts at r - 1.625 where the top line ends, and stops at b - 0.5 where the left line
    // begins.
    tab.AddArc(r - 3.125f * s, b - 2.0f * s, 3.0f * s, 3.0f * s, 270.0f, -90.0f);
    tab.AddLine(r - 3.125f * s, b - 0.5f * s, r - 3.125f * s, b + 0.125f * s);
    tab.CloseFigure();
    gfx::SolidBrush bodyBrush { gfx::Color(BodyColour()) };
    graphics.FillPath(&bodyBrush, &tab);
    gfx::Pen outline(gfx::Color(BodyColour()), 0.2f * s);
    graphics.DrawPath(&outline, &tab);
    const gfx::Font bold("Arial", 1.1f * s, gfx::FontStyleBold, gfx::UnitPixel);
    gfx::StringFormat centred;
    centred.SetAlignment(gfx::StringAlignmentCenter);
    DrawText(graphics, m_off.load() ? "OFF" : "ON", bold,
             gfx::RectF(r - 3.375f * s, b - 1.625f * s, 4.125f * s, 2.0f * s), centred, kWhite);
    graphics.SetClip(&savedClip);
}

void CInstRubyEditE::PaintGrips(gfx::Graphics& graphics, float x0, float y0, float s)
{
    const gfx::RectF grips[2] = { GetInputGripRect(0, 0, s, -x0, -(y0 + s)), GetOutputGripRect(0, 0, s, -x0, -(y0 + s)) };
    const bool dragged[2] = { m_draggingInputGrip, m_draggingOutputGrip };
    gfx::SolidBrush bodyBrush { gfx::Color(BodyColour()) };
    gfx::SolidBrush white { gfx::Color(kWhite) };
    const float d = s / 8.0f;
    for (int i = 0; i < 2; i++)
    {
        // Only the position comes from the grip rectangle; the drawn size is fixed at 1 by 0.75
        // units.
        const gfx::RectF r(grips[i].X, grips[i].Y, s, 0.75f * s);
        graphics.FillRectangle(&bodyBrush, r);
        // While a grip is dragged its outline takes the body colour and so vanishes into it.
        gfx::Pen outline(gfx::Color(dragged[i] ? BodyColour() : kGripOutline), d);
        graphics.DrawRectangle(&outline, r);
        // Three columns by two rows of dots, leaving a margin of 0.1875 units on all four sides:
        // the last column ends at 0.6875 + 0.125 = 0.8125.
        for (float fx : { 0.1875f, 0.4375f, 0.6875f })
            for (float fy : { 0.1875f, 0.4375f })
                graphics.FillRectangle(&white, r.X + fx * s, r.Y + fy * s, d, d);
    }
}
