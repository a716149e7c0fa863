// How each shape element draws itself, adds its outline to a path, casts its
// shadow and reports its extent. The element data and the contracts are in
// SymbElement.h; which elements a symbol or glyph has is the catalogue's.
#include "catalogue/SymbElement.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"

#include <iterator>

namespace
{

using gfx::REAL;

// Shadows sit this many grid units right of and below their element.
constexpr double kShadowOffset = 0.4;
// Text sits this many grid units below the centre of its box.
constexpr double kTextDrop = 0.06;
// A text that is not centred keeps this many grid units from its square end.
constexpr double kTextInset = 0.5;
// Opaque mid grey. Unlike ShadowArgb, it takes no account of how transparent the text's box is.
constexpr uint32_t kTextShadowArgb = 0xFF808080;

// Grey (128, 128, 128) with half the element's alpha (integer division).
uint32_t ShadowArgb(const SymbColour& colour)
{
    SymbColour grey;
    // Only the low byte of the alpha counts: 255 gives 127 and 128 gives 64.
    grey.alpha = (colour.alpha & 0xFF) / 2;
    grey.red = grey.green = grey.blue = 128;
    return grey.ToArgb();
}

// Rounds towards zero, not down: 1.9 becomes 1 and -0.9 becomes 0. The extents below inherit this.
int Truncate(double value)
{
    return static_cast<int>(value);
}

// Expects pixels, already scaled and moved, and does not test pGraphics; the callers do that.
void FillEllipseAt(gfx::Graphics* pGraphics, uint32_t argb, double x, double y, double w, double h)
{
    gfx::SolidBrush brush { gfx::Color(argb) };
    pGraphics->FillEllipse(&brush, REAL(x), REAL(y), REAL(w), REAL(h));
}

void FillRectAt(gfx::Graphics* pGraphics, uint32_t argb, double x, double y, double w, double h)
{
    gfx::SolidBrush brush { gfx::Color(argb) };
    pGraphics->FillRectangle(&brush, REAL(x), REAL(y), REAL(w), REAL(h));
}

}

// The default for elements that show no label: the text is ignored and the element draws as usual.
void CSymbElement::DrawWithLabel(gfx::Graphics* pGraphics, float scale, int gx, int gy, const CString& text) const
{
    Draw(pGraphics, scale, float(gx), float(gy));
}

// ---- CSymbBoxElement ----

int CSymbBoxElement::GetLeft() const
{
    // Left and top are reported for every extent mode but None, while right and bottom need the
    // mode Box. In the other cases the base class's answer stands.
    return m_extent == EBoxExtent::None ? CSymbElement::GetLeft() : Truncate(m_x);
}

int CSymbBoxElement::GetTop() const
{
    return m_extent == EBoxExtent::None ? CSymbElement::GetTop() : Truncate(m_y);
}

int CSymbBoxElement::GetRight() const
{
    // The sum is truncated, not its parts: 0.6 + 0.6 gives 1, where truncating first would give 0.
    return m_extent == EBoxExtent::Box ? Truncate(m_x + m_width) : CSymbElement::GetRight();
}

int CSymbBoxElement::GetBottom() const
{
    return m_extent == EBoxExtent::Box ? Truncate(m_y + m_height) : CSymbElement::GetBottom();
}

// ---- CSymbFilledBox ----

void CSymbFilledBox::Fill(gfx::Graphics* pGraphics, double s, double ox, double oy, uint32_t argb) const
{
    if (!pGraphics)
        return;
    FillShape(pGraphics, s, s * m_x + ox, s * m_y + oy, s * m_width, s * m_height, argb);
}

void CSymbFilledBox::Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const
{
    Fill(pGraphics, scale, double(scale) * gx, double(scale) * gy, m_colour.ToArgb());
}

void CSymbFilledBox::DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const
{
    // px and py are pixels, so unlike in Draw they are not multiplied by the scale.
    Fill(pGraphics, scale, px, py, m_colour.ToArgb());
}

void CSymbFilledBox::DrawShadow(gfx::Graphics* pGraphics, float scale, int gx, int gy) const
{
    // The offset is added in grid units before scaling, so the shadow keeps its proportion at any
    // zoom: 4 pixels at scale 10.
    Fill(pGraphics, scale, double(scale) * (gx + kShadowOffset), double(scale) * (gy + kShadowOffset),
         ShadowArgb(m_colour));
}

// ---- CSymbRoundRect ----

void CSymbRoundRect::FillShape(gfx::Graphics* pGraphics, double s, double x, double y, double w, double h,
                               uint32_t argb) const
{
    // The outline runs clockwise from the left end of the top left corner. Each corner arc sits in
    // a box of side s, one grid unit, so the radius is half a unit. An arc ends s / 2 from the
    // corner while the next line starts at s; the path bridges that gap with a straight piece
    // along the edge. Changing the order of the pieces would cross the outline.
    gfx::GraphicsPath path;
    path.AddArc(REAL(x), REAL(y), REAL(s), REAL(s), 180, 90);
    path.AddLine(REAL(x + s), REAL(y), REAL(x + w - s), REAL(y));
    path.AddArc(REAL(x + w - s), REAL(y), REAL(s), REAL(s), 270, 90);
    path.AddLine(REAL(x + w), REAL(y + s), REAL(x + w), REAL(y + h - s));
    path.AddArc(REAL(x + w - s), REAL(y + h - s), REAL(s), REAL(s), 0, 90);
    path.AddLine(REAL(x + w - s), REAL(y + h), REAL(x + s), REAL(y + h));
    path.AddArc(REAL(x), REAL(y + h - s), REAL(s), REAL(s), 90, 90);
    path.AddLine(REAL(x), REAL(y + h - s), REAL(x), REAL(y + s));
    path.CloseFigure();
    gfx::SolidBrush brush { gfx::Color(argb) };
    pGraphics->FillPath(&brush, &path);
}

void CSymbRoundRect::DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const
{
    // Pixel position, as in DrawAt, but with whole numbers.
    Fill(pGraphics, scale, px, py, m_colour.ToArgb());
}

// ---- CSymbLine ----

void CSymbLine::Stroke(gfx::Graphics* pGraphics, double s, double ox, double oy) const
{
    if (!pGraphics)
        return;
    gfx::Pen pen(gfx::Color(m_colour.ToArgb()), REAL(s * m_penWidth));
    // Round caps let strokes that share an end point join without a notch. They also make the line
    // reach half a pen width beyond both ends.
    pen.SetStartCap(gfx::LineCapRound);
    pen.SetEndCap(gfx::LineCapRound);
    const double x = s * m_x + ox;
    const double y = s * m_y + oy;
    // m_dx and m_dy are an offset from the start, so they are scaled but not moved by ox and oy.
    pGraphics->DrawLine(&pen, REAL(x), REAL(y), REAL(x + s * m_dx), REAL(y + s * m_dy));
}

void CSymbLine::Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const
{
    Stroke(pGraphics, scale, double(scale) * gx, double(scale) * gy);
}

void CSymbLine::DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const
{
    Stroke(pGraphics, scale, px, py);
}

// Adds the bare centre line. Colour, pen width and caps do not enter the path, so whoever draws it
// chooses them.
void CSymbLine::AddToPath(gfx::GraphicsPath* pPath, float scale, int gx, int gy) const
{
    if (!pPath)
        return;
    const double s = scale;
    const double x = s * m_x + s * gx;
    const double y = s * m_y + s * gy;
    pPath->AddLine(REAL(x), REAL(y), REAL(x + s * m_dx), REAL(y + s * m_dy));
}

void CSymbLine::DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const
{
    Stroke(pGraphics, scale, px, py);
}

// The extent covers the start point and the start plus the offset, each truncated; the pen's width
// is not counted.
int CSymbLine::GetLeft() const { return Truncate(m_x); }
int CSymbLine::GetTop() const { return Truncate(m_y); }
int CSymbLine::GetRight() const { return Truncate(m_x + m_dx); }
int CSymbLine::GetBottom() const { return Truncate(m_y + m_dy); }

// ---- CSymbFillEllipse ----

void CSymbFillEllipse::FillShape(gfx::Graphics* pGraphics, double, double x, double y, double w, double h,
                                 uint32_t argb) const
{
    FillEllipseAt(pGraphics, argb, x, y, w, h);
}

// A filled ellipse does not blend: t is ignored and it draws in its own colour. CSymbEllipse is
// the one that uses t.
void CSymbFillEllipse::DrawBlended(gfx::Graphics* pGraphics, float scale, int gx, int gy, double t) const
{
    Draw(pGraphics, scale, float(gx), float(gy));
}

// ---- CSymbFillRect ----

void CSymbFillRect::FillShape(gfx::Graphics* pGraphics, double, double x, double y, double w, double h,
                              uint32_t argb) const
{
    FillRectAt(pGraphics, argb, x, y, w, h);
}

// The colour passed in is ignored; the element's own is used, which makes this the same as
// DrawAtPixel.
void CSymbFillRect::FillAtPixel(gfx::Graphics* pGraphics, float scale, uint32_t unused, int px, int py) const
{
    Fill(pGraphics, scale, px, py, m_colour.ToArgb());
}

void CSymbFillRect::DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const
{
    Fill(pGraphics, scale, px, py, m_colour.ToArgb());
}

// ---- CSymbText ----

void CSymbText::AddBox(gfx::GraphicsPath& path, double s, double ox, double oy, bool roundRight) const
{
    const double x = s * m_x + ox;
    const double y = s * m_y + oy;
    const double w = s * m_width;
    const double h = s * m_height;
    if (roundRight)
    {
        path.AddLine(REAL(x), REAL(y), REAL(x + w - h / 2), REAL(y));
        path.AddArc(REAL(x + w - h), REAL(y), REAL(h), REAL(h), 270, 180);
        path.AddLine(REAL(x + w - h / 2), REAL(y + h), REAL(x), REAL(y + h));
    }
    else
    {
        // This arc starts at the bottom and turns over the left side to the top, so the top line
        // continues from it. The square right side is the straight join between the next two
        // lines.
        path.AddArc(REAL(x), REAL(y), REAL(h), REAL(h), 90, 180);
        path.AddLine(REAL(x + h / 2), REAL(y), REAL(x + w), REAL(y));
        path.AddLine(REAL(x + w), REAL(y + h), REAL(x + h / 2), REAL(y + h));
    }
    path.CloseFigure();
}

void CSymbText::DrawText(gfx::Graphics* pGraphics, double s, double x, double y, double w, double h,
                         bool centred) const
{
    gfx::StringFormat format;
    // Centred text ignores m_roundedRight. Otherwise the flag decides the side: set, the text ends
    // at the right edge of the layout box, and clear, it starts at the left.
    if (centred)
        format.SetAlignment(gfx::StringAlignmentCenter);
    else
        format.SetAlignment(m_roundedRight ? gfx::StringAlignmentFar : gfx::StringAlignmentNear);
    format.SetLineAlignment(gfx::StringAlignmentCenter);

    const REAL emSize = REAL(s * m_size);
    const gfx::FontFamily family(m_fontName.GetString());
    // A font that is not installed is replaced by the generic sans serif, so the text still
    // appears, though its width may differ.
    const gfx::FontFamily* pFamily = family.IsAvailable() ? &family : gfx::FontFamily::GenericSansSerif();
    const gfx::Font font(pFamily, emSize, gfx::FontStyleRegular, gfx::UnitPoint);
    // A box that holds one line neither wraps nor clips its text: a title
    // a little wider than its bar would otherwise break into two lines that
    // the bar cuts in half, or lose its first and last letters. It runs past
    // the box's ends instead. Boxes of several lines (free labels) wrap.
    if (h < 2 * font.GetHeight(pGraphics))
        format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormatFlagsNoWrap | gfx::StringFormatFlagsNoClip);
    gfx::SolidBrush brush { gfx::Color(m_textColour.ToArgb()) };
    const gfx::RectF layout { REAL(x), REAL(y), REAL(w), REAL(h) };
    pGraphics->DrawString(m_text.GetString(), m_text.GetLength(), &font, layout, &format, &brush);
}

// Fills the bar first and writes the text over it; the other order would hide the text.
void CSymbText::Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const
{
    if (!pGraphics)
        return;
    const double s = scale;
    const double ox = s * gx;
    const double oy = s * gy;
    gfx::GraphicsPath box;
    AddBox(box, s, ox, oy, m_roundedRight != 0);
    gfx::SolidBrush fill { gfx::Color(m_fillColour.ToArgb()) };
    pGraphics->FillPath(&fill, &box);

    double x = s * m_x + ox;
    double w = s * m_width;
    if (!m_centred)
    {
        // The width shrinks in both cases. For right-aligned text that alone pulls the right edge
        // in by half a grid unit; for left-aligned text x moves by the same amount, so the right
        // edge stays where it was.
        w -= kTextInset * s;
        if (!m_roundedRight)
            x += kTextInset * s;
    }
    DrawText(pGraphics, s, x, s * m_y + oy + kTextDrop * s, w, s * m_height, m_centred != 0);
}

// The plain form: a rectangle with square ends and centred text, whatever m_roundedRight and
// m_centred say.
void CSymbText::DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const
{
    if (!pGraphics)
        return;
    const double s = scale;
    const double x = s * m_x + px;
    const double y = s * m_y + py;
    FillRectAt(pGraphics, m_fillColour.ToArgb(), x, y, s * m_width, s * m_height);
    DrawText(pGraphics, s, x, y + kTextDrop * s, s * m_width, s * m_height, true);
}

// Only the bar casts a shadow; the text is not drawn again.
void CSymbText::DrawShadow(gfx::Graphics* pGraphics, float scale, int gx, int gy) const
{
    if (!pGraphics)
        return;
    gfx::GraphicsPath box;
    AddBox(box, scale, double(scale) * (gx + kShadowOffset), double(scale) * (gy + kShadowOffset), true);
    gfx::SolidBrush grey { gfx::Color(kTextShadowArgb) };
    pGraphics->FillPath(&grey, &box);
}

// ---- CSymbArc ----

void CSymbArc::Stroke(gfx::Graphics* pGraphics, double s, double ox, double oy) const
{
    if (!pGraphics)
        return;
    // No round caps are set here, unlike for CSymbLine, so the arc stops exactly at its angles.
    gfx::Pen pen(gfx::Color(m_colour.ToArgb()), REAL(s * m_penWidth));
    pGraphics->DrawArc(&pen, REAL(s * m_x + ox), REAL(s * m_y + oy), REAL(s * m_width), REAL(s * m_height),
                       REAL(m_startAngle), REAL(m_sweepAngle));
}

void CSymbArc::Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const
{
    Stroke(pGraphics, scale, double(scale) * gx, double(scale) * gy);
}

void CSymbArc::DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const
{
    Stroke(pGraphics, scale, px, py);
}

void CSymbArc::AddToPath(gfx::GraphicsPath* pPath, float scale, int gx, int gy) const
{
    // Only the offset is converted here; the null test is left to AddToPathAt.
    AddToPathAt(pPath, scale, double(scale) * gx, double(scale) * gy);
}

void CSymbArc::AddToPathAt(gfx::GraphicsPath* pPath, double s, double px, double py) const
{
    if (!pPath)
        return;
    pPath->AddArc(REAL(s * m_x + px), REAL(s * m_y + py), REAL(s * m_width), REAL(s * m_height),
                  REAL(m_startAngle), REAL(m_sweepAngle));
}

void CSymbArc::DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const
{
    Stroke(pGraphics, scale, px, py);
}

// ---- CSymbEllipse ----

int CSymbEllipse::DashStyleFromName(const CString& name)
{
    // The position of a name is the value returned, so the order must match gfx::DashStyle, from
    // solid at 0 to dashdotdot at 4. A name outside the list gives solid, as "dashStyleSolid"
    // does.
    static const char* const kNames[] = { "solid", "dash", "dot", "dashdot", "dashdotdot" };
    for (int style = 0; style < int(std::size(kNames)); ++style)
    {
        if (name == kNames[style])
            return style;
    }
    return gfx::DashStyleSolid;
}

// Colour and dash style are parameters because the callers differ in them: Draw alone applies the
// element's own dash style, while the others pass solid.
void CSymbEllipse::Stroke(gfx::Graphics* pGraphics, double s, double ox, double oy, uint32_t argb,
                          int dashStyle) const
{
    if (!pGraphics)
        return;
    gfx::Pen pen(gfx::Color(argb), REAL(s * m_penWidth));
    pen.SetDashStyle(static_cast<gfx::DashStyle>(dashStyle));
    pGraphics->DrawEllipse(&pen, REAL(s * m_x + ox), REAL(s * m_y + oy), REAL(s * m_width), REAL(s * m_height));
}

void CSymbEllipse::Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const
{
    Stroke(pGraphics, scale, double(scale) * gx, double(scale) * gy, m_colour.ToArgb(),
           DashStyleFromName(m_dashStyle));
}

void CSymbEllipse::DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const
{
    Stroke(pGraphics, scale, px, py, m_colour.ToArgb(), gfx::DashStyleSolid);
}

void CSymbEllipse::AddToPath(gfx::GraphicsPath* pPath, float scale, int gx, int gy) const
{
    if (!pPath)
        return;
    const double s = scale;
    pPath->AddEllipse(REAL(s * m_x + s * gx), REAL(s * m_y + s * gy), REAL(s * m_width), REAL(s * m_height));
}

void CSymbEllipse::DrawBlended(gfx::Graphics* pGraphics, float scale, int gx, int gy, double t) const
{
    // Moves each channel linearly from one colour to the other and drops the fraction: 0 to 255 at
    // t = 0.5 gives 127, and 200 to 100 at 0.25 gives 175. t is not clamped, so callers should
    // keep it between 0 and 1.
    auto blend = [t](int32_t from, int32_t to) { return static_cast<int32_t>(from + (to - from) * t); };
    SymbColour c;
    c.alpha = blend(m_blendFrom.alpha, m_blendTo.alpha);
    c.red = blend(m_blendFrom.red, m_blendTo.red);
    c.green = blend(m_blendFrom.green, m_blendTo.green);
    c.blue = blend(m_blendFrom.blue, m_blendTo.blue);
    // m_colour plays no part here; the two blend colours replace it.
    Stroke(pGraphics, scale, double(scale) * gx, double(scale) * gy, c.ToArgb(), gfx::DashStyleSolid);
}

void CSymbEllipse::DrawShadow(gfx::Graphics* pGraphics, float scale, int gx, int gy) const
{
    // The shadow is a ring of the same pen width, not a filled disc, so the ground still shows
    // through its middle.
    Stroke(pGraphics, scale, double(scale) * (gx + kShadowOffset), double(scale) * (gy + kShadowOffset),
           ShadowArgb(m_colour), gfx::DashStyleSolid);
}

void CSymbEllipse::DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const
{
    Stroke(pGraphics, scale, px, py, m_colour.ToArgb(), gfx::DashStyleSolid);
}
