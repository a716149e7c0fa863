// The shape elements that symbols and connector glyphs are drawn from, as
// data: geometry in grid units relative to the owner's origin, and colours.
// Drawing, path building and shadows come with the graphics layer; they are
// added here as virtual operations of CSymbElement.
#pragma once
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <cstdint>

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
// holds it; never changed once the catalogue is built.
class CSymbElement : public CObject
{
public:
    ~CSymbElement() override = default;
};

class CSymbRoundRect : public CSymbElement
{
public:
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    SymbColour m_colour;
};

// Runs from (x, y) to (x + dx, y + dy).
class CSymbLine : public CSymbElement
{
public:
    double m_x = 0, m_y = 0, m_dx = 0, m_dy = 0;
    double m_penWidth = 0;
    SymbColour m_colour;
};

class CSymbFillEllipse : public CSymbElement
{
public:
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    SymbColour m_colour;
};

class CSymbFillRect : public CSymbElement
{
public:
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    SymbColour m_colour;
};

// A text on a background whose outline has a half-circle end: on the right
// when m_roundedRight is set, else on the left.
class CSymbText : public CSymbElement
{
public:
    CSymbText(bool roundedRight, bool centred)
        : m_roundedRight(roundedRight ? 1 : 0), m_centred(centred ? 1 : 0) {}

    CString m_text;
    CString m_fontName;
    double m_size = 0;
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    SymbColour m_fillColour;
    SymbColour m_textColour;
    uint8_t m_roundedRight;
    uint8_t m_centred;
};

// The arc of the ellipse in the box, angles in degrees clockwise from the
// positive x axis.
class CSymbArc : public CSymbElement
{
public:
    double m_startAngle = 0, m_sweepAngle = 0;
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    double m_penWidth = 0;
    SymbColour m_colour;
};

// An ellipse outline. The blend colours serve the blended drawing only.
class CSymbEllipse : public CSymbElement
{
public:
    double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    double m_penWidth = 0;
    SymbColour m_colour;
    SymbColour m_blendFrom;
    SymbColour m_blendTo;
    CString m_dashStyle;
};

// A named rectangle of a symbol in whole grid units ("editArea": where an
// in-place edit box opens).
class CNamedArea : public CObject
{
public:
    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    CString m_name;
};
