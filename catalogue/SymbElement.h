// The shape elements that symbols and connector glyphs are drawn from:
// geometry in grid units relative to the owner's origin, colours, and how
// each draws itself, its outline and its shadow (SymbElement.cpp). Also the
// small catalogue value classes CNamedArea and CArea.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <cstdint>

namespace gfx
{
class Graphics;
class GraphicsPath;
}

// Alpha, red, green, blue on 0 to 255 (only the low byte of each counts).
struct SymbColour
{
    int32_t alpha = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;

    // alpha << 24 | red << 16 | green << 8 | blue.
    uint32_t ToArgb() const
    {
        return (uint32_t(alpha & 0xFF) << 24) | (uint32_t(red & 0xFF) << 16)
             | (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
    }
};

// Base of every element. Owned by the CSymbol or CSymbolConnector list that
// holds it; never changed once the catalogue is built. Drawing runs on the
// main thread; each call makes and releases its own pens, brushes, paths and
// fonts, and a failing drawing call is neither reported nor fatal.
//
// Two ways of placing an element: at a grid position (gx, gy), where an
// element point (x, y) lands at (s * x + s * gx, s * y + s * gy), and at a
// pixel offset (px, py), where it lands at (s * x + px, s * y + py); s is
// the scale in pixels per grid unit. The base operations do nothing, and
// the base extent is the box (1000, 1000, -1000, -1000) that never widens a
// union of extents.
class CSymbElement : public CObject
{
public:
    ~CSymbElement() override = default;

    virtual void Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const {}
    virtual void DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const {}
    virtual void AddToPath(gfx::GraphicsPath* pPath, float scale, int gx, int gy) const {}
    virtual void AddToPathAt(gfx::GraphicsPath* pPath, double scale, double px, double py) const {}
    // Draw at the grid position; the text is not used by any element.
    void DrawWithLabel(gfx::Graphics* pGraphics, float scale, int gx, int gy, const CString& text) const;
    // Draws in a colour blended by t (0: one end, 1: the other).
    virtual void DrawBlended(gfx::Graphics* pGraphics, float scale, int gx, int gy, double t) const {}
    // The 32-bit argument is ignored by every element.
    virtual void FillAtPixel(gfx::Graphics* pGraphics, float scale, uint32_t unused, int px, int py) const {}
    // The element moved 0.4 grid units right and down in translucent grey.
    virtual void DrawShadow(gfx::Graphics* pGraphics, float scale, int gx, int gy) const {}
    virtual void DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const {}

    // The extent in grid units, each value truncated toward zero.
    virtual int GetLeft() const { return 1000; }
    virtual int GetTop() const { return 1000; }
    virtual int GetRight() const { return -1000; }
    virtual int GetBottom() const { return -1000; }
};

// An element placed by its box: corner (m_x, m_y), size (m_width,
// m_height) in grid units. The concrete class chooses which box edges its
// extent reports; the edges it does not report stay the base's.
class CSymbBoxElement : public CSymbElement
{
public:
    int GetLeft() const override;
    int GetTop() const override;
    int GetRight() const override;
    int GetBottom() const override;

    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;

protected:
    // None: the empty base box; LeftTop: the left and top edges only;
    // Box: all four edges.
    enum class EBoxExtent : uint8_t
    {
        None,
        LeftTop,
        Box
    };

    explicit CSymbBoxElement(EBoxExtent extent) : m_extent(extent) {}

private:
    EBoxExtent m_extent;
};

// A box filled in one colour. The concrete class gives the shape; drawing at
// a grid position, at a pixel offset and the shadow are the same for all.
class CSymbFilledBox : public CSymbBoxElement
{
public:
    void Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const override;
    void DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const override;
    void DrawShadow(gfx::Graphics* pGraphics, float scale, int gx, int gy) const override;

    SymbColour m_colour;

protected:
    using CSymbBoxElement::CSymbBoxElement;

    // Fills the shape with the box placed at pixel origin (ox, oy); does
    // nothing without graphics.
    void Fill(gfx::Graphics* pGraphics, double scale, double ox, double oy, uint32_t argb) const;

private:
    // Fills the shape in the pixel box (x, y, w, h); scale is in pixels per
    // grid unit. Called with valid graphics only.
    virtual void FillShape(gfx::Graphics* pGraphics, double scale, double x, double y, double w, double h,
                           uint32_t argb) const = 0;
};

// Filled with corners that are quarter circles of diameter one grid unit.
// Its extent is the empty base box.
class CSymbRoundRect : public CSymbFilledBox
{
public:
    CSymbRoundRect() : CSymbFilledBox(EBoxExtent::None) {}

    void DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const override;

private:
    void FillShape(gfx::Graphics* pGraphics, double scale, double x, double y, double w, double h,
                   uint32_t argb) const override;
};

// Runs from (x, y) to (x + dx, y + dy), with round caps. No shadow.
class CSymbLine : public CSymbElement
{
public:
    void Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const override;
    void DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const override;
    void AddToPath(gfx::GraphicsPath* pPath, float scale, int gx, int gy) const override;
    void DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const override;
    int GetLeft() const override;
    int GetTop() const override;
    int GetRight() const override;
    int GetBottom() const override;

    double m_x = 0, m_y = 0, m_dx = 0, m_dy = 0;
    double m_penWidth = 0;
    SymbColour m_colour;

private:
    void Stroke(gfx::Graphics* pGraphics, double scale, double ox, double oy) const;
};

class CSymbFillEllipse : public CSymbFilledBox
{
public:
    CSymbFillEllipse() : CSymbFilledBox(EBoxExtent::Box) {}

    // Draws as Draw does, whatever t is.
    void DrawBlended(gfx::Graphics* pGraphics, float scale, int gx, int gy, double t) const override;

private:
    void FillShape(gfx::Graphics* pGraphics, double scale, double x, double y, double w, double h,
                   uint32_t argb) const override;
};

class CSymbFillRect : public CSymbFilledBox
{
public:
    CSymbFillRect() : CSymbFilledBox(EBoxExtent::Box) {}

    void FillAtPixel(gfx::Graphics* pGraphics, float scale, uint32_t unused, int px, int py) const override;
    void DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const override;

private:
    void FillShape(gfx::Graphics* pGraphics, double scale, double x, double y, double w, double h,
                   uint32_t argb) const override;
};

// A text on a background whose outline has a half-circle end of diameter
// the box height: on the right when m_roundedRight is set, else on the
// left. The text is centred vertically and, horizontally, centred when
// m_centred is set, else right-aligned when m_roundedRight is set, else
// left-aligned. The size is in points per grid unit of scale. Its extent
// has only a left and a top.
class CSymbText : public CSymbBoxElement
{
public:
    CSymbText(bool roundedRight, bool centred)
        : CSymbBoxElement(EBoxExtent::LeftTop), m_roundedRight(roundedRight ? 1 : 0), m_centred(centred ? 1 : 0)
    {
    }

    void Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const override;
    // A plain rectangle with the text centred both ways.
    void DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const override;
    // The box with a rounded right end (whatever the flags), opaque grey.
    void DrawShadow(gfx::Graphics* pGraphics, float scale, int gx, int gy) const override;
    // Draws nothing: a text is not drawn at a pixel offset with a float scale.
    void DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const override {}

    CString m_text;
    CString m_fontName;
    double m_size = 0;
    SymbColour m_fillColour;
    SymbColour m_textColour;
    uint8_t m_roundedRight;
    uint8_t m_centred;

private:
    // The box outline at origin (ox, oy), rounded on the right or the left.
    void AddBox(gfx::GraphicsPath& path, double scale, double ox, double oy, bool roundRight) const;
    void DrawText(gfx::Graphics* pGraphics, double scale, double x, double y, double w, double h,
                  bool centred) const;
};

// The arc of the ellipse in the box, angles in degrees clockwise from the
// positive x axis. No shadow.
class CSymbArc : public CSymbBoxElement
{
public:
    CSymbArc() : CSymbBoxElement(EBoxExtent::Box) {}

    void Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const override;
    void DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const override;
    void AddToPath(gfx::GraphicsPath* pPath, float scale, int gx, int gy) const override;
    void AddToPathAt(gfx::GraphicsPath* pPath, double scale, double px, double py) const override;
    void DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const override;

    double m_startAngle = 0, m_sweepAngle = 0;
    double m_penWidth = 0;
    SymbColour m_colour;

private:
    void Stroke(gfx::Graphics* pGraphics, double scale, double ox, double oy) const;
};

// An ellipse outline. Draw takes the dash style from its name ("solid",
// "dash", "dot", "dashdot", "dashdotdot", compared case-sensitively; any
// other name draws solid); the pixel-offset drawings are always solid. The
// blend colours serve the blended drawing only.
class CSymbEllipse : public CSymbBoxElement
{
public:
    CSymbEllipse() : CSymbBoxElement(EBoxExtent::Box) {}

    void Draw(gfx::Graphics* pGraphics, float scale, float gx, float gy) const override;
    void DrawAt(gfx::Graphics* pGraphics, double scale, double px, double py) const override;
    void AddToPath(gfx::GraphicsPath* pPath, float scale, int gx, int gy) const override;
    // Each channel from + (to - from) * t, truncated toward zero.
    void DrawBlended(gfx::Graphics* pGraphics, float scale, int gx, int gy, double t) const override;
    void DrawShadow(gfx::Graphics* pGraphics, float scale, int gx, int gy) const override;
    void DrawAtPixel(gfx::Graphics* pGraphics, float scale, int px, int py) const override;

    // The dash style of a name: 0 solid, 1 dash, 2 dot, 3 dash-dot,
    // 4 dash-dot-dot (the drawing layer's DashStyle values).
    static int DashStyleFromName(const CString& name);

    double m_penWidth = 0;
    SymbColour m_colour;
    SymbColour m_blendFrom;
    SymbColour m_blendTo;
    CString m_dashStyle;

private:
    void Stroke(gfx::Graphics* pGraphics, double scale, double ox, double oy, uint32_t argb, int dashStyle) const;
};

// A named rectangle of a symbol in whole grid units ("editArea": where an
// in-place edit box opens).
class CNamedArea : public CObject
{
public:
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    CString m_name;
};

// An empty value that every kind descriptor carries; it holds nothing yet.
class CArea : public CObject
{
public:
    CArea() = default;
    ~CArea() override = default;
};
