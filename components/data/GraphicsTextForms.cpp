// The text forms of graphics values and MIDI messages, and the keyword
// helpers the Pen, Font and StringFormat components share with them.
#include "components/data/GraphicsTextForms.h"

#include "core/MidiMessage.h"
#include "platform/base/TextSplit.h"
#include "platform/crt/CrtNumber.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"

#include <algorithm>

namespace
{

CString Upper(const CString& text)
{
    CString upper = text;
    upper.MakeUpper();
    return upper;
}

// The search is case-sensitive, so both the text and the keyword must already be in upper case.
bool Contains(const CString& upper, const char* keyword)
{
    return upper.Find(keyword) >= 0;
}

// Keeps a colour part within 8 bits, so that it cannot spill into its neighbour when the parts are
// shifted together.
int ClampByte(int value)
{
    return std::min(255, std::max(0, value));
}

struct ColourKeyword
{
    const char* name;
    ArgbColour colour;
};

// The T forms are the same colours at alpha 128 (not 127).
const ColourKeyword s_colourKeywords[] =
{
    { "BLACK", 0xFF000000 }, { "WHITE", 0xFFFFFFFF }, { "RED", 0xFFFF0000 }, { "GREEN", 0xFF00FF00 },
    { "BLUE", 0xFF0000FF }, { "YELLOW", 0xFFFFFF00 }, { "GREY", 0xFF808080 },
    { "TBLACK", 0x80000000 }, { "TWHITE", 0x80FFFFFF }, { "TRED", 0x80FF0000 }, { "TGREEN", 0x8000FF00 },
    { "TBLUE", 0x800000FF }, { "TYELLOW", 0x80FFFF00 }, { "TGREY", 0x80808080 },
};

}

// ---- Keyword helpers

int ParseDashStyle(const CString& text)
{
    static const char* const s_names[][2] = { { "1", "DASH" }, { "2", "DOT" }, { "3", "DASHDOT" }, { "4", "DASHDOTDOT" } };
    const CString upper = Upper(text);
    for (int i = 0; i < 4; i++)
    {
        // The whole text must match. A search within it would not do, since DASHDOT contains both
        // DASH and DOT. The digit and the word of a row give the same answer: "3" and "dashdot"
        // both give 3, and anything else gives 0.
        if (upper == s_names[i][0] || upper == s_names[i][1])
            return i + 1;
    }
    return 0;
}

namespace
{

// A leading number other than 0 is the value unchanged; otherwise the
// upper-cased text goes to the keyword reader.
template <class Keywords>
int NumberElseKeywords(const CString& text, Keywords keywords)
{
    // "2 bold" gives 2 and the word is not read. "0" goes on to the keywords, matches none and so
    // still gives 0.
    const int number = CrtAtoi(text);
    return number != 0 ? number : keywords(Upper(text));
}

}

int ParseFontStyle(const CString& text)
{
    return NumberElseKeywords(text, [](const CString& upper) {
        // Each keyword has its own bit and is added at most once, so the sum works as a set of
        // flags: "bold italic" gives 1 + 2 = 3.
        return (Contains(upper, "BOLD") ? 1 : 0) + (Contains(upper, "ITALIC") ? 2 : 0) +
               (Contains(upper, "UNDERLINE") ? 4 : 0) + (Contains(upper, "STRIKE") ? 8 : 0);
    });
}

int ParseFormatFlags(const CString& text)
{
    return NumberElseKeywords(text, [](const CString& upper) {
        // Built like the font styles: "vert nowrap" gives 2 + 4096 = 4098.
        return (Contains(upper, "RIGHTTO") ? 1 : 0) + (Contains(upper, "VERT") ? 2 : 0) +
               (Contains(upper, "NOWRAP") ? 4096 : 0);
    });
}

// "CENT" is tested first: a text naming both the centre and a side centres.
int ParseHorizontalAlignment(const CString& text)
{
    return NumberElseKeywords(text, [](const CString& upper) {
        if (Contains(upper, "CENT"))
            return 1;
        // Left has no keyword of its own: it is the 0 that any unrecognised text gives.
        return Contains(upper, "RIGHT") || Contains(upper, "FAR") ? 2 : 0;
    });
}

int ParseVerticalAlignment(const CString& text)
{
    return NumberElseKeywords(text, [](const CString& upper) {
        if (Contains(upper, "CENT"))
            return 1;
        return Contains(upper, "BOTT") || Contains(upper, "DOWN") || Contains(upper, "FAR") ? 2 : 0;
    });
}

// Reads either four numbers in brackets or a colour name. Text that is neither, a bare number
// included, gives opaque white.
ArgbColour ParseColourValue(const CString& text)
{
    CString upper = Upper(text);
    if (upper.GetLength() > 0 && upper[0] == '(')
    {
        upper.TrimLeft('(');
        upper.TrimRight(')');
        if (upper.IsEmpty())
            return 0xFFFFFFFF;
        std::vector<CString> pieces;
        SplitString(upper, pieces, ":", true, true);
        if (pieces.size() != 4)
            return 0xFFFFFFFF;
        // The parts come in the order alpha, red, green, blue, and each shift moves the earlier
        // ones up a byte. "(255:0:128:0)" goes through 0xFF, 0xFF00 and 0xFF0080 to 0xFF008000.
        ArgbColour colour = 0;
        for (const CString& piece : pieces)
            colour = (colour << 8) | static_cast<ArgbColour>(ClampByte(CrtAtoi(piece)));
        return colour;
    }
    for (const ColourKeyword& keyword : s_colourKeywords)
    {
        // Names must match in full: "red" is found through its upper-case copy, while "dark red"
        // falls through to white.
        if (upper == keyword.name)
            return keyword.colour;
    }
    return 0xFFFFFFFF;
}

std::vector<CString> SplitListText(const CString& text)
{
    std::vector<CString> pieces;
    SplitString(text, pieces, ",", true, true);
    return pieces;
}

bool ParseBooleanText(const CString& text)
{
    // Only these five words count as true, so "1" is false.
    const CString upper = Upper(text);
    return upper == "TRUE" || upper == "YES" || upper == "T" || upper == "Y" || upper == "ON";
}

bool FormatMidiText(const MidiMessage& m, CString& text)
{
    // The status is compared without a channel in it, since the channel is a field of its own. For
    // any other status the text is left as it was and the answer is false.
    switch (m.m_status)
    {
    case 128: text.Format("NOTEOFF note=%d vel=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 144: text.Format("NOTEON note=%d vel=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 176: text.Format("CC data1=%d data2=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 192: text.Format("PROGCHG data1=%d data2=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 208: text.Format("ATOUCH data1=%d data2=%d ch=%d", m.m_data1, m.m_data2, m.m_channel); return true;
    case 224: text.Format("PBEND bend=%d ch=%d", m.m_data2, m.m_channel); return true;
    default: return false;
    }
}

// ---- Object makers

std::unique_ptr<gfx::Pen> MakeStyledPen(ArgbColour colour, float width, int dashStyle)
{
    auto pPen = std::make_unique<gfx::Pen>(gfx::Color(colour), width);
    pPen->SetDashStyle(static_cast<gfx::DashStyle>(dashStyle));
    return pPen;
}

std::unique_ptr<gfx::Font> MakePixelFont(const CString& family, float size, int style)
{
    return std::make_unique<gfx::Font>(family.GetString(), size, style, gfx::UnitPixel);
}

std::unique_ptr<gfx::StringFormat> MakeStringFormat(int flags, int alignment, int lineAlignment)
{
    auto pFormat = std::make_unique<gfx::StringFormat>(0, 0);
    pFormat->SetFormatFlags(flags);
    pFormat->SetAlignment(static_cast<gfx::StringAlignment>(alignment));
    pFormat->SetLineAlignment(static_cast<gfx::StringAlignment>(lineAlignment));
    return pFormat;
}

// ---- CGraphicsTextForms

CGraphicsTextForms::CGraphicsTextForms() = default;
// Defined where the Pen, Font and StringFormat headers are included, because deleting the held
// objects needs their full types.
CGraphicsTextForms::~CGraphicsTextForms() = default;

// Must be called whenever the text changes, or the array readers go on answering from the old
// text. Each array kind has its own flag because each is rebuilt separately, at its first read.
// The other forms are parsed at every call and need no flag.
void CGraphicsTextForms::MarkTextChanged()
{
    m_floatsStale = m_intsStale = m_stringsStale = true;
}

ArgbColour* CGraphicsTextForms::ParseColourText(const CString& text)
{
    m_colour = ParseColourValue(text);
    // Points at a member that the next colour or pen parse overwrites, so it is not a lasting
    // copy.
    return &m_colour;
}

gfx::Pen* CGraphicsTextForms::ParsePenText(const CString& text, float scale)
{
    // Widths in the text are multiplied by scale, and so is the default: at scale 10 it is 2, and
    // "red,3,dash" gives width 30 and dash style 1.
    float width = 0.2f * scale;
    int dash = 0;
    const std::vector<CString> pieces = SplitListText(text);
    if (!pieces.empty())
        ParseColourText(pieces[0]);
    if (pieces.size() >= 2)
        width = static_cast<float>(CrtAtof(pieces[1])) * scale;
    if (pieces.size() >= 3)
        dash = ParseDashStyle(pieces[2]);
    // Replacing the held pen deletes the previous one, so a pointer from an earlier call ends
    // here. The font and string format readers work the same way.
    m_pen = MakeStyledPen(m_colour, width, dash);
    return m_pen.get();
}

gfx::Font* CGraphicsTextForms::ParseFontText(const CString& text, float scale)
{
    CString family = "Arial";
    float size = 1.0f;
    int style = 0;
    const std::vector<CString> pieces = SplitListText(text);
    // The family counts only when a size follows it: one piece alone leaves Arial at size 1.
    // "Courier New,2,bold" at scale 10 gives 20 pixels and style 1.
    if (pieces.size() >= 2)
    {
        family = pieces[0];
        size = static_cast<float>(CrtAtof(pieces[1]));
    }
    if (pieces.size() >= 3)
        style = ParseFontStyle(pieces[2]);
    m_font = MakePixelFont(family, size * scale, style);
    return m_font.get();
}

gfx::StringFormat* CGraphicsTextForms::ParseStringFormatText(const CString& text)
{
    const std::vector<CString> pieces = SplitListText(text);
    // Missing pieces count as 0. "nowrap,center,bottom" gives flags 4096, alignment 1 and line
    // alignment 2.
    const int flags = pieces.size() >= 1 ? ParseFormatFlags(pieces[0]) : 0;
    const int alignment = pieces.size() >= 2 ? ParseHorizontalAlignment(pieces[1]) : 0;
    const int lineAlignment = pieces.size() >= 3 ? ParseVerticalAlignment(pieces[2]) : 0;
    m_format = MakeStringFormat(flags, alignment, lineAlignment);
    return m_format.get();
}

Area* CGraphicsTextForms::ParseAreaText(const CString& text)
{
    CString rest = text;
    rest.Trim();
    float fields[4] = {};
    // The first three fields each need a comma after them, and whatever remains is the fourth.
    // "1,2,3,4" fills them in order, but "1,2" gives 1, 0, 0, 2 and a lone "5" gives 0, 0, 0, 5.
    for (int i = 0; i < 3; i++)
    {
        const int comma = rest.Find(',');
        if (comma < 0)
            continue;       // an empty field; the whole rest stays
        fields[i] = static_cast<float>(CrtAtof(rest.Left(comma)));
        rest = rest.Mid(comma + 1);
    }
    fields[3] = static_cast<float>(CrtAtof(rest));
    m_area = Area{ fields[0], fields[1], fields[2], fields[3] };
    return &m_area;
}

Graph* CGraphicsTextForms::ParseGraphText(const CString& text)
{
    const std::vector<CString> pieces = SplitListText(text);
    // The old graph goes before the text is judged, so empty text answers null and leaves no
    // earlier graph behind.
    m_graph.reset();
    if (pieces.empty())
        return nullptr;
    m_graph = std::make_unique<Graph>(static_cast<int>(pieces.size()));
    for (size_t i = 0; i < pieces.size(); i++)
        m_graph->m_values[i] = static_cast<float>(CrtAtof(pieces[i]));
    return m_graph.get();
}

namespace
{

// Rebuilds an array cache from the pieces when its text changed.
template <class Vector, class Convert>
Vector* RefreshArray(std::unique_ptr<Vector>& cache, bool& stale, const CString& text, Convert convert)
{
    // While the flag is clear the text is not looked at, and the same array is handed out again,
    // with any changes a caller made to it.
    if (!stale)
        return cache.get();
    // Cleared before the split, so that empty text is remembered too: later calls return the null
    // cache without splitting again.
    stale = false;
    // Deletes the previous array, so pointers from before the text changed must no longer be used.
    cache.reset();
    const std::vector<CString> pieces = SplitListText(text);
    if (pieces.empty())
        return nullptr;
    cache = std::make_unique<Vector>();
    for (const CString& piece : pieces)
        cache->push_back(convert(piece));
    return cache.get();
}

}

FloatVector* CGraphicsTextForms::ParseFloatArrayText(const CString& text)
{
    return RefreshArray(m_floats, m_floatsStale, text,
                        [](const CString& piece) { return static_cast<float>(CrtAtof(piece)); });
}

IntVector* CGraphicsTextForms::ParseIntArrayText(const CString& text)
{
    return RefreshArray(m_ints, m_intsStale, text, [](const CString& piece) { return CrtAtoi(piece); });
}

StringVector* CGraphicsTextForms::ParseStringArrayText(const CString& text)
{
    return RefreshArray(m_strings, m_stringsStale, text, [](const CString& piece) { return piece; });
}
