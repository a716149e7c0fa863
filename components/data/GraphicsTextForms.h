// The text forms of graphics values: the style keyword helpers that Pen,
// Font and StringFormat read, and CGraphicsTextForms, the caches through
// which a text-holding component (String edit, multi-line text) answers
// colour, pen, font, format, area, graph, array and boolean pulls and
// writes MIDI messages as text. No component lives here.
#pragma once
#include "core/Area.h"
#include "core/Graph.h"
#include "core/ValueTypes.h"
#include "platform/base/String.h"

#include <memory>
#include <vector>

// Keyword helpers. Texts are upper-cased (ASCII, as the C locale does);
// "exact" keywords must equal the whole text, the others may appear
// anywhere in it. A leading number (atoi, not 0) is taken unchanged where
// a helper says so.
int ParseDashStyle(const CString& text);            // exact: 1..4 or DASH, DOT, DASHDOT, DASHDOTDOT; else 0
int ParseFontStyle(const CString& text);            // number, else BOLD 1 + ITALIC 2 + UNDERLINE 4 + STRIKE 8
int ParseFormatFlags(const CString& text);          // number, else RIGHTTO 1 + VERT 2 + NOWRAP 4096
int ParseHorizontalAlignment(const CString& text);  // number, else CENT 1, RIGHT or FAR 2, else 0
int ParseVerticalAlignment(const CString& text);    // number, else CENT 1, BOTT, DOWN or FAR 2, else 0

// "(a:r:g:b)" or a colour keyword (BLACK, TRED, ...); anything else is
// opaque white. Not trimmed: " BLACK" is white.
ArgbColour ParseColourValue(const CString& text);

// Cuts a list text into trimmed pieces at ",", line breaks counting as
// separators, empty pieces kept (SplitString with both options on).
std::vector<CString> SplitListText(const CString& text);

// "true", "yes", "t", "y" or "on" in any case, nothing around it.
bool ParseBooleanText(const CString& text);

// The MIDI message as text; false (text untouched) for a status this form
// does not name.
bool FormatMidiText(const MidiMessage& message, CString& text);

// One cache per derived value, owned by a text-holding component. Every
// pull replaces the object it returns, so a receiver uses it during its
// pull only. Main thread (under the engine's audio lock).
class CGraphicsTextForms
{
public:
    CGraphicsTextForms();
    ~CGraphicsTextForms();
    CGraphicsTextForms(const CGraphicsTextForms&) = delete;
    CGraphicsTextForms& operator=(const CGraphicsTextForms&) = delete;

    // The owner calls this whenever its text changes: the arrays are
    // rebuilt at their next pull.
    void MarkTextChanged();

    ArgbColour* ParseColourText(const CString& text);
    // 'colour,thickness,style'; thickness in grid units times scale. An
    // empty text keeps the colour that the last colour or pen text left.
    gfx::Pen* ParsePenText(const CString& text, float scale);
    // 'typeface,size,style'; a typeface without a size is ignored ("Arial",
    // 1 grid unit). No substitution of missing families.
    gfx::Font* ParseFontText(const CString& text, float scale);
    // 'flags,horizontal,vertical' through the keyword helpers.
    gfx::StringFormat* ParseStringFormatText(const CString& text);
    // 'x,y,width,height': three fields cut at the first ",", the fourth the
    // rest; line breaks are no separators here.
    Area* ParseAreaText(const CString& text);
    // One value per piece; an empty text gives null.
    Graph* ParseGraphText(const CString& text);
    FloatVector* ParseFloatArrayText(const CString& text);
    IntVector* ParseIntArrayText(const CString& text);
    StringVector* ParseStringArrayText(const CString& text);

    ArgbColour GetColour() const { return m_colour; }

private:
    ArgbColour m_colour = 0xFF000000;
    std::unique_ptr<gfx::Pen> m_pen;
    std::unique_ptr<gfx::Font> m_font;
    std::unique_ptr<gfx::StringFormat> m_format;
    Area m_area;
    std::unique_ptr<Graph> m_graph;
    std::unique_ptr<FloatVector> m_floats;
    std::unique_ptr<IntVector> m_ints;
    std::unique_ptr<StringVector> m_strings;
    bool m_floatsStale = true;
    bool m_intsStale = true;
    bool m_stringsStale = true;
};

// Shared by the text forms and the components: a pen of the colour, width
// in pixels and dash style; a font of the family, pixel size and style; a
// format with its flags and alignments set in that order.
std::unique_ptr<gfx::Pen> MakeStyledPen(ArgbColour colour, float width, int dashStyle);
std::unique_ptr<gfx::Font> MakePixelFont(const CString& family, float size, int style);
std::unique_ptr<gfx::StringFormat> MakeStringFormat(int flags, int alignment, int lineAlignment);
