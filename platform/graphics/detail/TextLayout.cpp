// TextLayout: 8-bit text to a Pango layout, then our own placement of its
// lines so that spacing, padding and alignment follow the drawing model.
#include "platform/graphics/detail/TextLayout.h"

#include "platform/base/CodePage.h"
#include "platform/graphics/StringFormat.h"
#include "platform/graphics/detail/FontSetup.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace gfx::detail
{

namespace
{

// Turns a text request into measured, positioned lines once, in the constructor; drawing and
// outlining then only replay them. The constructor builds a UTF-8 string with a map from its bytes
// back to source characters, sets font, underlines and tabs on a Pango layout, and ends in
// Arrange. Arrange lets Pango break the lines, then works out baselines, bounds and fitted
// characters itself. Vertical text is laid out unrotated: Place turns the space on drawing, and
// Arrange turns the bounds. The stored lines belong to m_layout, so nothing may change the layout
// once Arrange has collected them.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800)
    {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    }
    else
    {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Both single-bit hints switch smoothing off; every other hint, the default included, gets gray
// smoothing.
cairo_antialias_t AntialiasFor(TextRenderingHint hint)
{
    if (hint == TextRenderingHintSingleBitPerPixel || hint == TextRenderingHintSingleBitPerPixelGridFit)
        return CAIRO_ANTIALIAS_NONE;
    return CAIRO_ANTIALIAS_GRAY;
}

// Pango counts in whole units of 1/PANGO_SCALE, with a scale of 1024, so 1536 units come out as
// 1.5.
double Units(int pangoUnits)
{
    return double(pangoUnits) / PANGO_SCALE;
}

// Both distances are in the units of the request's em size, because the font is set with an
// absolute size.
struct LineMetrics
{
    double ascent;
    double spacing;     // baseline to baseline
};

// A font's ascent and line spacing. Pango loads the font set for them on
// every new context, which costs more than laying out a short label, so
// they are kept per thread (fonts are per thread) for each description.
LineMetrics MetricsOf(PangoContext* context, const PangoFontDescription* desc, cairo_antialias_t antialias)
{
    constexpr size_t kKept = 256;       // zooms vary smoothly: no unbounded growth
    thread_local std::unordered_map<std::string, LineMetrics> kept;
    char* name = pango_font_description_to_string(desc);
    // The smoothing mode is part of the key because the context's font options carry it, so one
    // description can be measured under different options.
    const std::string key = std::string(name ? name : "") + '/' + std::to_string(int(antialias));
    g_free(name);
    const auto found = kept.find(key);
    if (found != kept.end())
        return found->second;
    PangoFontMetrics* metrics = pango_context_get_metrics(context, desc, nullptr);
    LineMetrics m{ Units(pango_font_metrics_get_ascent(metrics)), Units(pango_font_metrics_get_height(metrics)) };
    // Pango reports a height of 0 when the font gives no line height; ascent plus descent stands
    // in, so that lines do not fall on top of each other.
    if (m.spacing <= 0)
        m.spacing = m.ascent + Units(pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    // The whole cache is dropped at the limit instead of single entries; the result is returned by
    // value, so clearing cannot disturb a caller.
    if (kept.size() >= kKept)
        kept.clear();
    kept.emplace(key, m);
    return m;
}

} // namespace

// The order matters: text, font, attributes and tabs must all be on the layout before Arrange asks
// for lines.
TextLayout::TextLayout(const TextRequest& request)
{
    const StringFormat& format = request.format ? *request.format : *StringFormat::GenericDefault();
    const int flags = format.GetFormatFlags();
    m_antialias = AntialiasFor(request.hint);

    m_context = CreatePangoContext();
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinted metrics would round advances to whole device pixels; without hinting, widths stay
    // proportional when the drawing is scaled.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, m_antialias);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    pango_context_set_base_dir(m_context,
        (flags & StringFormatFlagsDirectionRightToLeft) ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);

    m_layout = pango_layout_new(m_context);
    // With automatic direction on, Pango would take the direction from the text's own letters and
    // override the base direction that the format's flag has just set.
    pango_layout_set_auto_dir(m_layout, FALSE);

    // Text to UTF-8, dropping NULs and hotkey prefixes; remember which
    // 8-bit character each byte came from. Text that is valid UTF-8 (a
    // plug-in's name) is taken as UTF-8, any other as Windows-1252.
    const char* text = request.text ? request.text : "";
    int length = request.length < 0 ? int(std::strlen(text)) : request.length;
    const std::string_view source(text, size_t(length));
    // The decision is made once for the whole text, so a single invalid sequence makes every byte
    // count as Windows-1252.
    const bool utf8 = IsValidUtf8(source);
    // One character at i: its code point, i moved past it.
    const auto next = [&](int& i) {
        if (!utf8)
            return Cp1252ToCodePoint(uint8_t(text[i++]));
        size_t at = size_t(i);
        char32_t cp = 0;
        DecodeUtf8(source, at, cp);
        i = int(at);
        return cp;
    };
    const HotkeyPrefix hotkey = format.GetHotkeyPrefix();
    std::vector<std::pair<int, int>> hotkeyRanges;     // UTF-8 byte ranges to underline
    for (int i = 0; i < length;)
    {
        // from is the source index that the output bytes will map to; it is taken before next
        // moves i.
        int from = i;
        char32_t c = next(i);
        if (c == 0)
            continue;
        bool underline = false;
        // A lone '&' at the very end has nothing to mark and stays as text. Otherwise the '&' is
        // dropped in both prefix modes and the character after it is taken: "&File" gives "File"
        // with bytes 0 to 1 underlined when prefixes are shown, and "&&" gives one plain '&'.
        if (hotkey != HotkeyPrefixNone && c == '&' && i < length)
        {
            from = i;
            c = next(i);
            underline = c != '&' && hotkey == HotkeyPrefixShow;
        }
        size_t start = m_utf8.size();
        AppendUtf8(m_utf8, c);
        // Only the newly added bytes receive from, so a character that takes two bytes in UTF-8
        // has both of them mapped to its one source index.
        m_charOfByte.resize(m_utf8.size(), from);
        if (underline)
            hotkeyRanges.emplace_back(int(start), int(m_utf8.size()));
    }
    // One entry beyond the last byte, so that the end offset of the text maps to the full source
    // length, dropped characters included.
    m_charOfByte.push_back(length);

    PangoFontDescription* desc = pango_font_description_new();
    std::string family = Cp1252ToUtf8(request.family.c_str(), -1);
    pango_font_description_set_family(desc, family.empty() ? "sans-serif" : family.c_str());
    // An absolute size is not rescaled by the font resolution as a point size would be. The lower
    // bound keeps a zero or negative em size from reaching Pango.
    pango_font_description_set_absolute_size(desc, std::max(request.emSize, 1e-3) * PANGO_SCALE);
    pango_font_description_set_weight(desc, (request.style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, (request.style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(m_layout, desc);

    PangoAttrList* attrs = pango_attr_list_new();
    // A new attribute covers the whole text unless its indices are set, which is what the two
    // style attributes want.
    if (request.style & FontStyleUnderline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (request.style & FontStyleStrikeout)
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    for (auto [from, to] : hotkeyRanges)
    {
        PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        // Pango counts attribute ranges in UTF-8 bytes, as hotkeyRanges does, and the end is
        // exclusive. The list takes ownership of the attribute.
        a->start_index = guint(from);
        a->end_index = guint(to);
        pango_attr_list_insert(attrs, a);
    }
    pango_layout_set_attributes(m_layout, attrs);
    // The layout holds its own reference to the list, so only ours is given up here.
    pango_attr_list_unref(attrs);
    pango_layout_set_text(m_layout, m_utf8.c_str(), int(m_utf8.size()));
    SetTabs(format);

    Arrange(request);
    pango_font_description_free(desc);
}

// Turns the format's distances between stops into the positions Pango expects, counted from the
// line start. Without stops the layout keeps Pango's default tabs.
void TextLayout::SetTabs(const StringFormat& format)
{
    const std::vector<REAL>& stops = format.GetTabStops();
    if (stops.empty())
        return;
    // Enough stops for a long line; Pango repeats the last distance after.
    const int count = std::max<int>(int(stops.size()), 2);
    PangoTabArray* tabs = pango_tab_array_new(count, FALSE);
    double position = format.GetFirstTabOffset();
    for (int i = 0; i < count; ++i)
    {
        // Past the end of the list the last distance is used again. A single stop of 48 with a
        // first offset of 10 gives positions 58 and 106, so the distance Pango repeats is 48 and
        // not 58.
        position += stops[std::min(size_t(i), stops.size() - 1)];
        pango_tab_array_set_tab(tabs, i, PANGO_TAB_LEFT, int(position * PANGO_SCALE));
    }
    pango_layout_set_tabs(m_layout, tabs);
    pango_tab_array_free(tabs);
}

// The pointers in m_lines are borrowed from the layout and need no release of their own.
TextLayout::~TextLayout()
{
    if (m_layout)
        g_object_unref(m_layout);
    if (m_context)
        g_object_unref(m_context);
}

// Width of one line, without its trailing blanks unless they are asked for. A line that resolves
// to right-to-left keeps its full width, since the trimming below takes the text before the blanks
// to lie on their left.
double TextLayout::LineWidth(PangoLayoutLine* line, bool trailingSpaces) const
{
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    double width = Units(logical.width);
    if (trailingSpaces || pango_layout_line_get_resolved_direction(line) == PANGO_DIRECTION_RTL)
        return width;
    int start = line->start_index, end = line->start_index + line->length;
    int trimmed = end;
    while (trimmed > start && (m_utf8[size_t(trimmed - 1)] == ' ' || m_utf8[size_t(trimmed - 1)] == '\n'
                                  || m_utf8[size_t(trimmed - 1)] == '\r'))
        --trimmed;
    if (trimmed == end)
        return width;
    // A line of nothing but blanks has no width, so it does not widen the block.
    if (trimmed == start)
        return 0;
    int x = 0;
    // The left edge of the first trailing blank is the right edge of the visible text: for "ab"
    // and two spaces, trimmed is 2 and x is the width of "ab".
    pango_layout_line_index_to_x(line, trimmed, FALSE, &x);
    return std::max(0.0, Units(x) - Units(logical.x));
}

// Sets the width, wrapping and trimming first, because each of these makes Pango break the lines
// anew, and only then reads lines and stores pointers to them.
void TextLayout::Arrange(const TextRequest& request)
{
    const StringFormat& format = request.format ? *request.format : *StringFormat::GenericDefault();
    const int flags = format.GetFormatFlags();
    m_origin = request.layout;
    m_vertical = (flags & StringFormatFlagsDirectionVertical) != 0;
    // For vertical text the lines run down the rectangle, so its height limits their width and its
    // width limits the block's height.
    const double w = std::max<REAL>(0, m_vertical ? m_origin.Height : m_origin.Width);
    const double h = std::max<REAL>(0, m_vertical ? m_origin.Width : m_origin.Height);
    m_frame = m_vertical ? RectF(0, 0, REAL(w), REAL(h)) : RectF(m_origin.X, m_origin.Y, REAL(w), REAL(h));
    const double pad = format.IsTypographic() ? 0.0 : request.emSize / 6;

    const bool wrap = !(flags & StringFormatFlagsNoWrap) && w > 0;
    const StringTrimming trimming = format.GetTrimming();
    const bool ellipsis = trimming == StringTrimmingEllipsisCharacter || trimming == StringTrimmingEllipsisWord
        || trimming == StringTrimmingEllipsisPath;
    // A width of 100 with an em of 12 has a pad of 2 at each end and leaves 96 for the text. At
    // least one unit is kept, since Pango reads a negative width as no limit.
    if ((wrap || ellipsis) && w > 0)
        pango_layout_set_width(m_layout, std::max(1, int((w - 2 * pad) * PANGO_SCALE)));
    pango_layout_set_wrap(m_layout, PANGO_WRAP_WORD_CHAR);
    if (ellipsis && w > 0)
    {
        pango_layout_set_ellipsize(m_layout,
            trimming == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
        // Without a height Pango shortens each paragraph to a single line; with one it wraps first
        // and puts the ellipsis where the height runs out.
        if (wrap && h > 0)
            pango_layout_set_height(m_layout, int(h * PANGO_SCALE));
    }

    const LineMetrics metrics = MetricsOf(m_context, pango_layout_get_font_description(m_layout), m_antialias);
    const double ascent = metrics.ascent;
    const double spacing = metrics.spacing;

    int count = pango_layout_get_line_count(m_layout);
    // Only whole lines are kept: a height of 50 with a spacing of 20 gives 2. The small addend
    // keeps a height of exactly n lines from losing one to rounding.
    if ((flags & StringFormatFlagsLineLimit) && h > 0)
        count = std::min(count, int(std::floor(h / spacing + 1e-6)));
    // Pango reports one line even for empty text; zero makes the bounds empty too.
    if (m_utf8.empty())
        count = 0;

    const bool trailing = (flags & StringFormatFlagsMeasureTrailingSpaces) != 0;
    std::vector<double> widths;
    double blockWidth = 0;
    for (int i = 0; i < count; ++i)
    {
        widths.push_back(LineWidth(pango_layout_get_line_readonly(m_layout, i), trailing));
        blockWidth = std::max(blockWidth, widths.back());
    }
    const double blockHeight = count * spacing;

    StringAlignment align = format.GetAlignment();
    // Near means the side where reading starts, so near and far change places for right-to-left
    // text.
    if (flags & StringFormatFlagsDirectionRightToLeft)
        align = align == StringAlignmentNear ? StringAlignmentFar
            : align == StringAlignmentFar    ? StringAlignmentNear
                                             : align;
    // The share of the free room that goes before the text. Room is negative when the text is
    // larger than the frame, and centered text then sticks out equally on both sides.
    auto offset = [](StringAlignment a, double room) { return a == StringAlignmentNear ? 0.0
                                                           : a == StringAlignmentCenter ? room / 2
                                                                                        : room; };
    // With a frame 100 wide at 0, a pad of 2 and a block of 40, x0 is 2 for near, 30 for center
    // and 58 for far, where the block ends 2 before the edge. With a zero width the frame's X acts
    // as the anchor point.
    double x0 = m_frame.X + (align == StringAlignmentNear ? pad : align == StringAlignmentFar ? -pad : 0.0)
        + offset(align, w - blockWidth);
    double y0 = m_frame.Y + offset(format.GetLineAlignment(), h - blockHeight);

    for (int i = 0; i < count; ++i)
    {
        PangoLayoutLine* line = pango_layout_get_line_readonly(m_layout, i);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        // Lines are aligned within the block: beside a line of 40, a centered line of 20 starts 10
        // further in. Subtracting logical.x puts the logical box, not the line's origin, at that
        // place.
        double left = x0 + offset(align, blockWidth - widths[size_t(i)]) - Units(logical.x);
        m_lines.push_back({ line, left, y0 + ascent + i * spacing });
    }
    m_clip = w > 0 && h > 0 && !(flags & StringFormatFlagsNoClip);

    // Measurement: the block with its padding, cut to the layout rectangle.
    if (count == 0)
    {
        m_bounds = RectF(m_frame.X, m_frame.Y, 0, 0);
    }
    else
    {
        double l = x0 - pad, r = x0 + blockWidth + pad, t = y0, b = y0 + blockHeight;
        if (w > 0)
        {
            l = std::max(l, double(m_frame.X));
            r = std::min(r, m_frame.X + w);
        }
        if (h > 0)
        {
            t = std::max(t, double(m_frame.Y));
            b = std::min(b, m_frame.Y + h);
        }
        m_bounds = RectF(REAL(l), REAL(t), REAL(std::max(0.0, r - l)), REAL(std::max(0.0, b - t)));
    }
    m_linesFilled = 0;
    int lastLine = -1;
    for (int i = 0; i < count; ++i)
    {
        double top = y0 + i * spacing;
        // A line that is partly visible counts as filled; only lines wholly above or below the
        // frame are passed over.
        if (h > 0 && (top >= m_frame.Y + h || top + spacing <= m_frame.Y))
            continue;
        ++m_linesFilled;
        lastLine = i;
    }
    if (lastLine >= 0)
    {
        // The layout's full line count is used, not count: when the line limit cut lines off, the
        // first one left out still tells where the fitted text ends.
        int lines = pango_layout_get_line_count(m_layout);
        int endByte = lastLine + 1 < lines ? pango_layout_get_line_readonly(m_layout, lastLine + 1)->start_index
                                           : int(m_utf8.size());
        m_charsFitted = m_charOfByte[size_t(std::clamp(endByte, 0, int(m_utf8.size())))];
    }
    if (m_vertical)
    {
        RectF r = m_bounds;
        // The same quarter turn as in Place, applied to the box. In a rectangle of 50 by 200 at
        // the origin, a box at (2, 10) sized 40 by 20 becomes one at (20, 2) sized 20 by 40.
        m_bounds = RectF(m_origin.X + m_origin.Width - (r.Y + r.Height), m_origin.Y + r.X, r.Height, r.Width);
    }
}

void TextLayout::Place(cairo_t* cr) const
{
    if (m_vertical)
    {
        // The origin moves to the top right corner before the clockwise quarter turn, so that
        // lines run downwards and later lines lie further left.
        cairo_translate(cr, double(m_origin.X) + std::max<REAL>(0, m_origin.Width), m_origin.Y);
        cairo_rotate(cr, M_PI / 2);
    }
}

void TextLayout::Draw(cairo_t* cr) const
{
    cairo_save(cr);
    Place(cr);
    if (m_clip)
    {
        // The clip comes after Place because m_frame is in layout space; the restore at the end
        // removes it together with the turn.
        cairo_rectangle(cr, m_frame.X, m_frame.Y, m_frame.Width, m_frame.Height);
        cairo_clip(cr);
    }
    for (const Line& l : m_lines)
    {
        cairo_move_to(cr, l.x, l.baseline);
        pango_cairo_show_layout_line(cr, l.line);
    }
    cairo_restore(cr);
}

void TextLayout::AppendPath(cairo_t* cr) const
{
    cairo_save(cr);
    Place(cr);
    for (const Line& l : m_lines)
    {
        cairo_move_to(cr, l.x, l.baseline);
        pango_cairo_layout_line_path(cr, l.line);
    }
    // The current path is not part of the state that cairo_save keeps, so the outlines remain on
    // cr, already turned, while the transformation is undone.
    cairo_restore(cr);
}

} // namespace gfx::detail
