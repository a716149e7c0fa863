// CSymbolConnector: the glyph of one connector type (shape elements centred
// on the connector point, and the colour of links of that type) and how the
// glyph is drawn.
#pragma once
#include "catalogue/SymbElement.h"
#include "platform/base/Collections.h"

#include <cstdint>

namespace gfx
{
class Graphics;
}

// Built by the symbol library at start-up, owned by it, read-only afterwards.
// Coordinates are grid units relative to the connector point.
class CSymbolConnector : public CObject
{
public:
    explicit CSymbolConnector(int glyphIndex = 0) : m_glyphIndex(glyphIndex) {}
    ~CSymbolConnector() override;
    CSymbolConnector(const CSymbolConnector&) = delete;
    CSymbolConnector& operator=(const CSymbolConnector&) = delete;

    // Colours are alpha, red, green, blue.
    void AddFillEllipse(int alpha, int red, int green, int blue, float x, float y, float w, float h);
    void AddFillRect(int alpha, int red, int green, int blue, float x, float y, float w, float h);
    // From (x, y) to (x + dx, y + dy).
    void AddLine(int alpha, int red, int green, int blue, float x, float y, float dx, float dy, float width);
    // Angles in degrees, clockwise from the positive x axis.
    void AddArc(int alpha, int red, int green, int blue, float x, float y, float w, float h, float width,
                float startAngle, float sweepAngle);
    void AddEllipse(int alpha, int red, int green, int blue, float x, float y, float w, float h, float width,
                    const CString& dashStyle);

    void SetLinkColour(int alpha, int red, int green, int blue);

    // Drawing, main thread; scale in pixels per grid unit.
    // Every element with the connector point at grid position (x, y).
    void Draw(gfx::Graphics* pGraphics, float scale, float x, float y) const;
    void DrawShadow(gfx::Graphics* pGraphics, float scale, int x, int y) const;
    // Centred in the pixel rectangle with a scale of half its smaller side,
    // so the disc (radius 0.9) fills nine tenths of that side; nothing for
    // an empty rectangle.
    void DrawInRect(gfx::Graphics* pGraphics, float x, float y, float w, float h) const;

    int m_glyphIndex;               // the name index this glyph draws
    CObArray m_elements;            // CSymbElement, owned, drawing order
    SymbColour m_linkColour;
};
