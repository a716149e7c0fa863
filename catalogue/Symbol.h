// The kind descriptor CSymbol (title, tags, connector descriptors, bounds,
// shape elements, named areas) and the connector descriptors CSymbInput and
// CSymbOutput, and how a symbol and its connector glyphs are drawn.
#pragma once
#include "catalogue/SymbElement.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"

#include <cstdint>

class CInst;
class CSymbolConnector;

namespace gfx
{
class Graphics;
}

// Four floats: a colour (alpha, red, green, blue on 0 to 255) or a rectangle
// (x, y, width, height in grid units). Builders pass colours and rectangles
// to the CSymbol adders with it.
class CQFloat : public CObject
{
public:
    CQFloat() = default;
    CQFloat(float a, float b, float c, float d) : m_a(a), m_b(b), m_c(c), m_d(d) {}

    float m_a = 0, m_b = 0, m_c = 0, m_d = 0;

    // Each component truncated toward zero (127.9 gives 127).
    SymbColour ToColour() const;
};

// One input connector of a kind, or the per-type template an input takes
// when its type is set at run time. The glyph is the library's, not owned.
class CSymbInput : public CObject
{
public:
    // The glyph's elements (shadows) at the connector point (x, y) in grid
    // units; 0 and nothing drawn without a glyph, else 1. Main thread.
    int Draw(gfx::Graphics* pGraphics, float scale, float x, float y) const;
    int DrawShadow(gfx::Graphics* pGraphics, float scale, int x, int y) const;

    double m_x = 0;
    double m_y = 0;
    int m_type = 0;                        // ConnType code
    int m_glyphIndex = 0;                  // set in templates only
    CString m_helpText;
    CSymbolConnector* m_glyph = nullptr;
};

// The output twin of CSymbInput, same fields in the same order.
class CSymbOutput : public CObject
{
public:
    int Draw(gfx::Graphics* pGraphics, float scale, float x, float y) const;
    int DrawShadow(gfx::Graphics* pGraphics, float scale, int x, int y) const;

    double m_x = 0;
    double m_y = 0;
    int m_type = 0;
    int m_glyphIndex = 0;
    CString m_helpText;
    CSymbolConnector* m_glyph = nullptr;
};

// One component kind. Built once from its catalogue row when the symbol
// library is first asked for it, owned by the library, read-only afterwards
// (any thread).
// Coordinates are grid units relative to the component's grid position.
class CSymbol : public CObject
{
public:
    CSymbol() = default;
    ~CSymbol() override;
    CSymbol(const CSymbol&) = delete;
    CSymbol& operator=(const CSymbol&) = delete;

    void SetBounds(float left, float top, float width, float height);

    // Appends a descriptor that takes the type's template (type and glyph);
    // without a template shows a message and appends nothing (null).
    CSymbInput*  AddInputAt(int type, float x, float y, const CString& helpText);
    CSymbOutput* AddOutputAt(int type, float x, float y, const CString& helpText);

    void AddRoundRect(float x, float y, float w, float h, const CQFloat* colour);
    void AddRoundRectARGB(float x, float y, float w, float h, int alpha, int red, int green, int blue);
    // From (x, y) to (x + dx, y + dy).
    void AddLine(float x, float y, float dx, float dy, const CQFloat* colour, float width);
    // A circle whose bounding square starts at (x, y).
    void AddFillEllipse(float x, float y, float diameter, const CQFloat* colour);
    void AddFillRect(float x, float y, float w, float h, const CQFloat* colour);
    void AddText(const CString& text, const CString& fontName, float size, const CQFloat* rect,
                 const CQFloat* background, const CQFloat* textColour, int roundedRight, int centred);
    // "editArea", each value truncated toward zero.
    void AddEditArea(float x, float y, float w, float h);

    // Exact, case-sensitive comparisons.
    bool HasTag(const CString& text) const;
    CNamedArea* FindNamedArea(const CString& name) const;
    // True when an input glyph has that glyph index, or an output glyph has
    // it with output glyph 5 read as 6 (so index 5 never matches an output).
    bool HasConnectorType(int glyphIndex) const;

    // One connector object per descriptor, in list order, at the descriptor
    // point (whole grid units) plus (dx, dy), bound to the descriptor and
    // appended to the owner's array. The owner numbers them afterwards.
    void CreateInputs(CInst* pOwner, CObArray& connectors, int dx, int dy) const;
    void CreateOutputs(CInst* pOwner, CObArray& connectors, int dx, int dy) const;

    int GetInputCount() const { return m_inputs.GetSize(); }
    int GetOutputCount() const { return m_outputs.GetSize(); }
    // Null outside the list.
    CSymbInput*  GetInput(int index) const;
    CSymbOutput* GetOutput(int index) const;

    // Drawing, main thread. Scale is pixels per grid unit; (x, y) the
    // component's grid position. Draw paints every element in list order
    // (later ones over earlier ones); the component draws every shadow (its
    // symbol's and its connector glyphs') before the symbol itself.
    void Draw(gfx::Graphics* pGraphics, float scale, int x, int y) const;
    void DrawShadow(gfx::Graphics* pGraphics, float scale, int x, int y) const;
    // The selection outline: the bounds as a rectangle of whole pixels, a
    // solid green (0, 255, 0) pen 3 pixels wide, not anti-aliased; the
    // Graphics' settings are restored afterwards.
    void DrawSelection(gfx::Graphics* pGraphics, float scale, int x, int y) const;

    CStringArray m_tags;
    CObArray m_namedAreas;          // CNamedArea, owned
    CString m_title;
    double m_bounds[4] = { 0, 0, 0, 0 };    // left, top, width, height
    int16_t m_kindId = 0;
    CObArray m_inputs;              // CSymbInput, owned, index order
    CObArray m_outputs;             // CSymbOutput, owned, index order
    CObArray m_elements;            // CSymbElement, owned, drawing order
    CArea m_area;
};
