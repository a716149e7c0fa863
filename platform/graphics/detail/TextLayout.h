// Text layout in the manner of DrawString: padding of a sixth of an em at
// each end (none for typographic formats), word wrapping in the layout
// width, alignment in both directions, lines a font's line spacing apart
// (ascent + descent + line gap) with the first baseline one ascent below
// the top, clipping to the layout rectangle, vertical and right-to-left
// text, ellipsis trimming. Pango lays out each line; we place the lines.
// Internal to platform/graphics.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <vector>

namespace gfx
{
class StringFormat;
}

namespace gfx::detail
{

struct TextRequest
{
    const char* text = nullptr;     // 8-bit: UTF-8 when valid as such, else Windows-1252
    int length = -1;                // -1: up to the first NUL
    std::string family;             // 8-bit
    int style = 0;
    double emSize = 0;              // world units
    const StringFormat* format = nullptr;
    RectF layout;                   // a zero width or height: no limit that way
    TextRenderingHint hint = TextRenderingHintSystemDefault;
};

class TextLayout
{
public:
    explicit TextLayout(const TextRequest& request);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The box the text occupies, padding included, inside the layout
    // rectangle where that has a size.
    RectF Bounds() const { return m_bounds; }
    int CharactersFitted() const { return m_charsFitted; }
    int LinesFilled() const { return m_linesFilled; }

    // Draws with cr's current source, in cr's user space (world units).
    void Draw(cairo_t* cr) const;
    // Adds the glyph outlines to cr's current path.
    void AppendPath(cairo_t* cr) const;

private:
    struct Line
    {
        PangoLayoutLine* line;
        double x;           // left of the logical box, layout space
        double baseline;
    };

    void SetTabs(const StringFormat& format);
    void Arrange(const TextRequest& request);
    void Place(cairo_t* cr) const;     // the layout space on cr
    double LineWidth(PangoLayoutLine* line, bool trailingSpaces) const;

    PangoContext* m_context = nullptr;
    PangoLayout* m_layout = nullptr;
    std::string m_utf8;
    std::vector<int> m_charOfByte;     // UTF-8 byte offset -> 8-bit character index
    std::vector<Line> m_lines;
    RectF m_frame;                      // layout space (rotated for vertical text)
    RectF m_origin;                     // the request's layout rectangle
    bool m_vertical = false;
    bool m_clip = false;
    RectF m_bounds;
    int m_charsFitted = 0;
    int m_linesFilled = 0;
    cairo_antialias_t m_antialias = CAIRO_ANTIALIAS_GRAY;
};

} // namespace gfx::detail
