// CSymbol: construction helpers, lookups, the creation of a component's
// connector objects from the descriptor lists, and the drawing of a symbol
// and of its connector descriptors' glyphs.
#include "catalogue/Symbol.h"

#include "catalogue/SymbolLibrary.h"
#include "drawing/PictureCache.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"
#include "platform/ui/MessageService.h"

namespace
{

// The cast is unchecked, so a list passed here must hold only T objects. Emptying it afterwards
// leaves no pointers to deleted objects behind.
template <class T>
void DeleteAll(CObArray& items)
{
    for (CObject* p : items)
        delete static_cast<T*>(p);
    items.RemoveAll();
}

// Shared by CSymbInput::Draw and CSymbOutput::Draw, so a descriptor without a glyph is handled
// alike for both. The 0 or 1 tells only whether a glyph was there to draw, not whether drawing
// succeeded.
int DrawGlyph(const CSymbolConnector* pGlyph, gfx::Graphics* pGraphics, float scale, float x, float y)
{
    if (!pGlyph)
        return 0;
    pGlyph->Draw(pGraphics, scale, x, y);
    return 1;
}

int DrawGlyphShadow(const CSymbolConnector* pGlyph, gfx::Graphics* pGraphics, float scale, int x, int y)
{
    if (!pGlyph)
        return 0;
    pGlyph->DrawShadow(pGraphics, scale, x, y);
    return 1;
}

}

// The letters run one behind the channels, because m_a is alpha: m_b is red, m_c green and m_d
// blue. Nothing is clamped here; a component of 300 stays 300 and wraps to 44 when ToArgb keeps
// its low byte.
SymbColour CQFloat::ToColour() const
{
    SymbColour c;
    c.alpha = static_cast<int32_t>(m_a);
    c.red = static_cast<int32_t>(m_b);
    c.green = static_cast<int32_t>(m_c);
    c.blue = static_cast<int32_t>(m_d);
    return c;
}

// The pictures go first, while this address still belongs to this symbol; a picture left behind
// could otherwise be matched to a later symbol allocated at the same address.
CSymbol::~CSymbol()
{
    // Component pictures are kept by descriptor address.
    CPictureCache::ForgetAll();
    DeleteAll<CNamedArea>(m_namedAreas);
    DeleteAll<CSymbElement>(m_elements);
    // Deleting a descriptor leaves its glyph alone, since m_glyph is a plain pointer to an object
    // the library owns.
    DeleteAll<CSymbOutput>(m_outputs);
    DeleteAll<CSymbInput>(m_inputs);
}

void CSymbol::SetBounds(float left, float top, float width, float height)
{
    m_bounds[0] = left;
    m_bounds[1] = top;
    m_bounds[2] = width;
    m_bounds[3] = height;
}

// The caller may adjust the returned descriptor but must not delete it, because the symbol's list
// owns it. The message shows m_kindId, so that has to be set before the adders run for the text to
// name the right symbol.
CSymbInput* CSymbol::AddInputAt(int type, float x, float y, const CString& helpText)
{
    const CSymbInput* pTemplate = GetInputTemplate(type);
    if (!pTemplate)
    {
        CString text;
        text.Format("Error trying to find input symbol %d for symbol %d", type, int(m_kindId));
        ShowMessage(text);
        return nullptr;
    }
    CSymbInput* pDesc = new CSymbInput;
    pDesc->m_type = pTemplate->m_type;
    // Only the pointer is copied, so descriptors of one type share one glyph. The descriptor's own
    // m_glyphIndex stays 0, which is why HasConnectorType reads the index from the glyph.
    pDesc->m_glyph = pTemplate->m_glyph;
    pDesc->m_x = x;
    pDesc->m_y = y;
    pDesc->m_helpText = helpText;
    m_inputs.Add(pDesc);
    return pDesc;
}

// Works as AddInputAt does, but looks in the output templates, so the same type number may exist
// for one side and not the other.
CSymbOutput* CSymbol::AddOutputAt(int type, float x, float y, const CString& helpText)
{
    const CSymbOutput* pTemplate = GetOutputTemplate(type);
    if (!pTemplate)
    {
        CString text;
        text.Format("Symbol %d: output symbol %d not found", int(m_kindId), type);
        ShowMessage(text);
        return nullptr;
    }
    CSymbOutput* pDesc = new CSymbOutput;
    pDesc->m_type = pTemplate->m_type;
    pDesc->m_glyph = pTemplate->m_glyph;
    pDesc->m_x = x;
    pDesc->m_y = y;
    pDesc->m_helpText = helpText;
    m_outputs.Add(pDesc);
    return pDesc;
}

// A null colour becomes all zeros, whose alpha of 0 makes the shape fully transparent; the other
// shape adders do the same. The place in m_elements fixes what this shape covers, so the order of
// the adder calls matters.
void CSymbol::AddRoundRect(float x, float y, float w, float h, const CQFloat* colour)
{
    CSymbRoundRect* p = new CSymbRoundRect;
    p->m_x = x;
    p->m_y = y;
    p->m_width = w;
    p->m_height = h;
    p->m_colour = colour ? colour->ToColour() : SymbColour();
    m_elements.Add(p);
}

void CSymbol::AddRoundRectARGB(float x, float y, float w, float h, int alpha, int red, int green, int blue)
{
    // Channels of 0 to 255 are exact as floats, so the truncation in ToColour gives back the same
    // integers.
    const CQFloat colour { float(alpha), float(red), float(green), float(blue) };
    AddRoundRect(x, y, w, h, &colour);
}

void CSymbol::AddLine(float x, float y, float dx, float dy, const CQFloat* colour, float width)
{
    CSymbLine* p = new CSymbLine;
    p->m_x = x;
    p->m_y = y;
    p->m_dx = dx;
    p->m_dy = dy;
    p->m_penWidth = width;
    p->m_colour = colour ? colour->ToColour() : SymbColour();
    m_elements.Add(p);
}

void CSymbol::AddFillEllipse(float x, float y, float diameter, const CQFloat* colour)
{
    CSymbFillEllipse* p = new CSymbFillEllipse;
    p->m_x = x;
    p->m_y = y;
    p->m_width = diameter;
    p->m_height = diameter;
    p->m_colour = colour ? colour->ToColour() : SymbColour();
    m_elements.Add(p);
}

void CSymbol::AddFillRect(float x, float y, float w, float h, const CQFloat* colour)
{
    CSymbFillRect* p = new CSymbFillRect;
    p->m_x = x;
    p->m_y = y;
    p->m_width = w;
    p->m_height = h;
    p->m_colour = colour ? colour->ToColour() : SymbColour();
    m_elements.Add(p);
}

void CSymbol::AddText(const CString& text, const CString& fontName, float size, const CQFloat* rect,
                      const CQFloat* background, const CQFloat* textColour, int roundedRight, int centred)
{
    CSymbText* p = new CSymbText(roundedRight != 0, centred != 0);
    p->m_text = text;
    p->m_fontName = fontName;
    p->m_size = size;
    // Without a rectangle the text keeps an empty box at (0, 0). With one, the four floats are
    // read as x, y, width and height, not as colour channels.
    if (rect)
    {
        p->m_x = rect->m_a;
        p->m_y = rect->m_b;
        p->m_width = rect->m_c;
        p->m_height = rect->m_d;
    }
    p->m_fillColour = background ? background->ToColour() : SymbColour();
    p->m_textColour = textColour ? textColour->ToColour() : SymbColour();
    m_elements.Add(p);
}

// Position and size are truncated separately, so the far edge can move by more than a fraction: x
// 1.5 with width 2.5 ends at 4, but is stored as 1 and 2 and ends at 3.
void CSymbol::AddEditArea(float x, float y, float w, float h)
{
    CNamedArea* p = new CNamedArea;
    p->m_x = static_cast<int32_t>(x);
    p->m_y = static_cast<int32_t>(y);
    p->m_width = static_cast<int32_t>(w);
    p->m_height = static_cast<int32_t>(h);
    p->m_name = "editArea";
    m_namedAreas.Add(p);
}

bool CSymbol::HasTag(const CString& text) const
{
    for (const CString& tag : m_tags)
    {
        if (tag == text)
            return true;
    }
    return false;
}

// With duplicate names the area added first wins. The result stays owned by the symbol.
CNamedArea* CSymbol::FindNamedArea(const CString& name) const
{
    for (CObject* p : m_namedAreas)
    {
        CNamedArea* pArea = static_cast<CNamedArea*>(p);
        if (pArea->m_name == name)
            return pArea;
    }
    return nullptr;
}

bool CSymbol::HasConnectorType(int glyphIndex) const
{
    for (CObject* p : m_inputs)
    {
        const CSymbolConnector* pGlyph = static_cast<CSymbInput*>(p)->m_glyph;
        if (pGlyph && pGlyph->m_glyphIndex == glyphIndex)
            return true;
    }
    for (CObject* p : m_outputs)
    {
        const CSymbolConnector* pGlyph = static_cast<CSymbOutput*>(p)->m_glyph;
        if (!pGlyph)
            continue;
        // An output with glyph 5 is found when the caller asks for 6 and missed when it asks for
        // 5. Inputs are compared unchanged above, so an input with glyph 5 does match 5.
        const int outIndex = pGlyph->m_glyphIndex == 5 ? kPolyOutputGlyphIndex : pGlyph->m_glyphIndex;
        if (outIndex == glyphIndex)
            return true;
    }
    return false;
}

namespace
{
// Appends one connector per descriptor, the array sized once: a load makes
// hundreds of thousands of them. A connector that fails to build leaves
// the array holding only those made before it.
template <class Connector, class Descriptor>
void AppendConnectors(CInst* pOwner, const CObArray& descriptors, CObArray& connectors, int dx, int dy)
{
    // Room reserved, then appended: no null entries to write first.
    connectors.Reserve(connectors.GetSize() + descriptors.GetSize());
    for (CObject* p : descriptors)
    {
        auto* pDesc = static_cast<Descriptor*>(p);
        // The descriptor point is truncated before the offset is added. With m_x 2.7 and dx -3
        // this gives 2 - 3 = -1, whereas truncating the sum -0.3 would give 0.
        auto* pConnector = new Connector(pOwner, static_cast<int>(pDesc->m_x) + dx,
                                         static_cast<int>(pDesc->m_y) + dy, pDesc->m_type);
        pConnector->SetDesc(pDesc);
        connectors.Add(pConnector);     // cannot throw: the room is there
    }
}
}

// The connectors go after whatever the array already holds, so a caller's earlier entries keep
// their indexes.
void CSymbol::CreateInputs(CInst* pOwner, CObArray& connectors, int dx, int dy) const
{
    AppendConnectors<CInstInput, CSymbInput>(pOwner, m_inputs, connectors, dx, dy);
}

void CSymbol::CreateOutputs(CInst* pOwner, CObArray& connectors, int dx, int dy) const
{
    AppendConnectors<CInstOutput, CSymbOutput>(pOwner, m_outputs, connectors, dx, dy);
}

CSymbInput* CSymbol::GetInput(int index) const
{
    if (index < 0 || index >= m_inputs.GetSize())
        return nullptr;
    return static_cast<CSymbInput*>(m_inputs[index]);
}

CSymbOutput* CSymbol::GetOutput(int index) const
{
    if (index < 0 || index >= m_outputs.GetSize())
        return nullptr;
    return static_cast<CSymbOutput*>(m_outputs[index]);
}

void CSymbol::Draw(gfx::Graphics* pGraphics, float scale, int x, int y) const
{
    for (CObject* p : m_elements)
        static_cast<CSymbElement*>(p)->Draw(pGraphics, scale, float(x), float(y));
}

// Kinds of element without a shadow, such as lines and arcs, inherit the empty base operation and
// add nothing here.
void CSymbol::DrawShadow(gfx::Graphics* pGraphics, float scale, int x, int y) const
{
    for (CObject* p : m_elements)
        static_cast<CSymbElement*>(p)->DrawShadow(pGraphics, scale, x, y);
}

void CSymbol::DrawSelection(gfx::Graphics* pGraphics, float scale, int x, int y) const
{
    if (!pGraphics)
        return;
    const double s = scale;
    // Each edge is truncated from its full position rather than built from a truncated size. At
    // scale 1.5 with x 3, left bound 0 and width 3, the edges are 4 (from 4.5) and 9; adding a
    // truncated width of 4 to the left would give 8.
    const int left = static_cast<int>(x * s + m_bounds[0] * s);
    const int top = static_cast<int>(y * s + m_bounds[1] * s);
    const int right = static_cast<int>(x * s + (m_bounds[0] + m_bounds[2]) * s);
    const int bottom = static_cast<int>(y * s + (m_bounds[1] + m_bounds[3]) * s);
    // The first corner is repeated because DrawLines does not close the figure by itself.
    const gfx::PointF corners[5] = {
        { gfx::REAL(left), gfx::REAL(top) }, { gfx::REAL(right), gfx::REAL(top) },
        { gfx::REAL(right), gfx::REAL(bottom) }, { gfx::REAL(left), gfx::REAL(bottom) },
        { gfx::REAL(left), gfx::REAL(top) },
    };
    // A 3-pixel outline of whole pixels, like a plain device-context pen:
    // no anti-aliasing, rounded where the lines meet.
    gfx::Pen pen(gfx::Color(255, 0, 255, 0), 3);
    // The join rounds the three corners inside the run of lines. The fourth is where the run
    // starts and ends, so the two round caps have to shape it.
    pen.SetLineJoin(gfx::LineJoinRound);
    pen.SetStartCap(gfx::LineCapRound);
    pen.SetEndCap(gfx::LineCapRound);
    // The state must be saved before the smoothing mode changes, or Restore would bring back the
    // unsmoothed mode for later drawing.
    const gfx::GraphicsState state = pGraphics->Save();
    pGraphics->SetSmoothingMode(gfx::SmoothingModeNone);
    pGraphics->DrawLines(&pen, corners, 5);
    pGraphics->Restore(state);
}

// The descriptor's own m_x and m_y are not added, so the caller must pass the final connector
// point.
int CSymbInput::Draw(gfx::Graphics* pGraphics, float scale, float x, float y) const
{
    return DrawGlyph(m_glyph, pGraphics, scale, x, y);
}

int CSymbInput::DrawShadow(gfx::Graphics* pGraphics, float scale, int x, int y) const
{
    return DrawGlyphShadow(m_glyph, pGraphics, scale, x, y);
}

int CSymbOutput::Draw(gfx::Graphics* pGraphics, float scale, float x, float y) const
{
    return DrawGlyph(m_glyph, pGraphics, scale, x, y);
}

// As with the input, the point comes wholly from the caller, here in whole grid units where Draw
// also takes fractions.
int CSymbOutput::DrawShadow(gfx::Graphics* pGraphics, float scale, int x, int y) const
{
    return DrawGlyphShadow(m_glyph, pGraphics, scale, x, y);
}
