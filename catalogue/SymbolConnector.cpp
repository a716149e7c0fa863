// CSymbolConnector: the glyph element adders and the glyph's drawing.
#include "catalogue/SymbolConnector.h"
#include "drawing/PictureCache.h"

#include <algorithm>

namespace
{

// Builds a connector glyph as an ordered list of shape elements and paints it. The adders each
// allocate one element, fill in its geometry and colour and append it to m_elements, which from
// then on owns it. The drawing methods walk that list from front to back, so the order of the add
// calls is the painting order. The elements do the painting; the glyph only hands them the scale
// and the position.
SymbColour MakeColour(int alpha, int red, int green, int blue)
{
    SymbColour c;
    c.alpha = alpha;
    c.red = red;
    c.green = green;
    c.blue = blue;
    return c;
}

}

// The picture cache is emptied first because its keys are glyph addresses: a glyph allocated later
// could get this address and would then match a picture of the old one.
CSymbolConnector::~CSymbolConnector()
{
    // Component pictures are kept by glyph address.
    CPictureCache::ForgetAll();
    // The array holds plain CObject pointers, so the owned elements are deleted here, one by one,
    // before the list is emptied.
    for (CObject* p : m_elements)
        delete static_cast<CSymbElement*>(p);
    m_elements.RemoveAll();
}

void CSymbolConnector::AddFillEllipse(int alpha, int red, int green, int blue, float x, float y, float w, float h)
{
    CSymbFillEllipse* p = new CSymbFillEllipse;
    p->m_x = x;
    p->m_y = y;
    p->m_width = w;
    p->m_height = h;
    p->m_colour = MakeColour(alpha, red, green, blue);
    m_elements.Add(p);
}

void CSymbolConnector::AddFillRect(int alpha, int red, int green, int blue, float x, float y, float w, float h)
{
    CSymbFillRect* p = new CSymbFillRect;
    p->m_x = x;
    p->m_y = y;
    p->m_width = w;
    p->m_height = h;
    p->m_colour = MakeColour(alpha, red, green, blue);
    m_elements.Add(p);
}

void CSymbolConnector::AddLine(int alpha, int red, int green, int blue, float x, float y, float dx, float dy,
                               float width)
{
    CSymbLine* p = new CSymbLine;
    p->m_x = x;
    p->m_y = y;
    p->m_dx = dx;
    p->m_dy = dy;
    p->m_penWidth = width;
    p->m_colour = MakeColour(alpha, red, green, blue);
    m_elements.Add(p);
}

void CSymbolConnector::AddArc(int alpha, int red, int green, int blue, float x, float y, float w, float h,
                              float width, float startAngle, float sweepAngle)
{
    CSymbArc* p = new CSymbArc;
    p->m_startAngle = startAngle;
    p->m_sweepAngle = sweepAngle;
    p->m_x = x;
    p->m_y = y;
    p->m_width = w;
    p->m_height = h;
    p->m_penWidth = width;
    p->m_colour = MakeColour(alpha, red, green, blue);
    m_elements.Add(p);
}

void CSymbolConnector::AddEllipse(int alpha, int red, int green, int blue, float x, float y, float w, float h,
                                  float width, const CString& dashStyle)
{
    CSymbEllipse* p = new CSymbEllipse;
    p->m_x = x;
    p->m_y = y;
    p->m_width = w;
    p->m_height = h;
    p->m_penWidth = width;
    p->m_colour = MakeColour(alpha, red, green, blue);
    p->m_dashStyle = dashStyle;
    m_elements.Add(p);
}

// Not an element: the colour is only stored, and none of the drawing methods here read it.
void CSymbolConnector::SetLinkColour(int alpha, int red, int green, int blue)
{
    m_linkColour = MakeColour(alpha, red, green, blue);
}

void CSymbolConnector::Draw(gfx::Graphics* pGraphics, float scale, float x, float y) const
{
    for (CObject* p : m_elements)
        static_cast<CSymbElement*>(p)->Draw(pGraphics, scale, x, y);
}

void CSymbolConnector::DrawShadow(gfx::Graphics* pGraphics, float scale, int x, int y) const
{
    for (CObject* p : m_elements)
        static_cast<CSymbElement*>(p)->DrawShadow(pGraphics, scale, x, y);
}

// Unlike Draw, this takes pixels and passes the elements a pixel centre through DrawAt. A 40 by 20
// rectangle gives a scale of 10 and a centre at (x + 20, y + 10).
void CSymbolConnector::DrawInRect(gfx::Graphics* pGraphics, float x, float y, float w, float h) const
{
    const float radius = std::min(w, h) / 2;
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
    if (!(radius > 0))
        return;
    for (CObject* p : m_elements)
        static_cast<CSymbElement*>(p)->DrawAt(pGraphics, radius, x + w / 2, y + h / 2);
}
