// The 52 connector glyphs (disc, array and memory families with their marks
// and link colours), the per-type connector templates, the module input
// and output kinds of each type, and the type icons of the editor.
#include "catalogue/SymbolLibrary.h"

namespace
{

// Components stand in the order alpha, red, green, blue, so the constants below begin with
// opacity: 255 is opaque and 128 about half transparent. The drawing calls take the four values in
// the same order.
struct Argb
{
    int a, r, g, b;
};

constexpr Argb kWhite = { 255, 255, 255, 255 };
constexpr Argb kGreenFill = { 255, 0, 64, 0 };
constexpr Argb kGreenRing = { 255, 128, 192, 128 };
constexpr Argb kYellowRing = { 255, 255, 255, 0 };
constexpr Argb kRedFill = { 255, 96, 0, 0 };
constexpr Argb kRedRing = { 255, 255, 128, 128 };
constexpr Argb kGreyFill = { 255, 96, 96, 96 };
constexpr Argb kBlueFill = { 255, 0, 0, 128 };
constexpr Argb kBlueRing = { 255, 128, 128, 255 };
constexpr Argb kDarkFill = { 255, 64, 64, 64 };
constexpr Argb kDarkRing = { 128, 0, 0, 0 };
constexpr Argb kDarkMark = { 255, 116, 116, 116 };
constexpr Argb kPlainRing = { 200, 160, 160, 160 };
constexpr Argb kMemFrame = { 255, 128, 128, 128 };

// The link colours share an alpha of 128, so what lies under a link drawn in one of them shows
// through. MakeGlyph hands them to SetLinkColour; they colour no part of the glyph itself.
constexpr Argb kLinkValue = { 128, 0, 192, 0 };
constexpr Argb kLinkDrawing = { 128, 255, 255, 128 };
constexpr Argb kLinkMidi = { 128, 255, 0, 0 };
constexpr Argb kLinkPoly = { 128, 255, 255, 255 };
constexpr Argb kLinkMono = { 128, 0, 0, 255 };
constexpr Argb kLinkDark = { 128, 0, 0, 0 };

constexpr float kStroke = 0.2f;     // width of letter and symbol strokes
constexpr float kThin = 0.15f;      // two-letter marks

// Draws marks in one colour onto one glyph.
class CMarkPen
{
public:
    // The pen borrows the glyph and does not delete it, so the glyph must outlive the pen. The
    // colour is copied and stays fixed for the pen's life.
    CMarkPen(CSymbolConnector* pGlyph, Argb c) : m_pGlyph(pGlyph), m_c(c) {}

    // dx and dy are an offset from the start, not an end point: Line(-0.1, -0.5, 0, 1) runs
    // straight down from (-0.1, -0.5) to (-0.1, 0.5).
    void Line(float x, float y, float dx, float dy, float width = kStroke)
    {
        m_pGlyph->AddLine(m_c.a, m_c.r, m_c.g, m_c.b, x, y, dx, dy, width);
    }
    // The box x, y, w, h encloses the whole ellipse of which the arc is a part. Angles are
    // degrees, clockwise from the right-hand side with y pointing down, so 270 is the top. AddArc
    // wants the width before the angles, while here it comes last so that it can default.
    void Arc(float x, float y, float w, float h, float start, float sweep, float width = kStroke)
    {
        m_pGlyph->AddArc(m_c.a, m_c.r, m_c.g, m_c.b, x, y, w, h, width, start, sweep);
    }
    // x and y are the top left corner of the dot's box, not its centre: a centred dot 0.4 wide
    // starts at -0.2.
    void Dot(float x, float y, float w, float h)
    {
        m_pGlyph->AddFillEllipse(m_c.a, m_c.r, m_c.g, m_c.b, x, y, w, h);
    }

private:
    CSymbolConnector* m_pGlyph;
    Argb m_c;
};

// A new value needs its own case in DrawMark. The switch there has no default, so a value without
// a case leaves the glyph with its body alone.
enum class Mark
{
    None, LetterS, LetterF, LetterI, LetterM, Wave, Dot, LetterV, LetterA, InvertedT, Steps,
    LetterC, Dome, Pencil, Pulse, Square, SmallF, SmallSF, Arrow, LetterB, Bars3, LetterP,
    FourDots, BigDot, LetterDB, LetterR, Bars2, LetterD, TwoDots,
};

// Coordinates are relative to the glyph's centre at (0, 0), with x to the right and y downwards.
// The marks keep inside the disc's radius of 0.9, so a new one should stay clear of the ring as
// well.
void DrawMark(CMarkPen& pen, Mark mark)
{
    switch (mark)
    {
    case Mark::None:
        break;
    case Mark::LetterS:
        // The two arcs meet at the centre. The upper one starts at its lowest point (0, 0) and
        // turns over the left and the top, the lower one starts at its highest point, also (0, 0),
        // and turns over the right and the bottom.
        pen.Arc(-0.2f, -0.4f, 0.4f, 0.4f, 90, 240);
        pen.Arc(-0.2f, 0.0f, 0.4f, 0.4f, -90, 240);
        break;
    case Mark::LetterF:
        pen.Line(-0.1f, -0.5f, 0, 1);
        pen.Line(-0.1f, -0.5f, 0.4f, 0);
        pen.Line(-0.1f, 0, 0.3f, 0);
        break;
    case Mark::LetterI:
        pen.Line(0, -0.5f, 0, 1);
        pen.Line(-0.2f, -0.5f, 0.4f, 0);
        pen.Line(-0.2f, 0.5f, 0.4f, 0);
        break;
    case Mark::LetterM:
        pen.Line(-0.4f, 0.4f, 0, -0.8f);
        pen.Line(-0.4f, -0.4f, 0.4f, 0.5f);
        pen.Line(0, 0.1f, 0.4f, -0.5f);
        pen.Line(0.4f, -0.4f, 0, 0.8f);
        break;
    case Mark::Wave:
        // The upper half of one circle is followed by the lower half of a slightly smaller one.
        // The second ends at (0, -0.05), a little above the first one's end at (0, 0), so the
        // strokes overlap and the wave shows no gap.
        pen.Arc(-0.6f, -0.3f, 0.6f, 0.6f, 180, 180);
        pen.Arc(0, -0.3f, 0.5f, 0.5f, 0, 180);
        break;
    case Mark::Dot:
        pen.Dot(-0.2f, -0.2f, 0.4f, 0.4f);
        break;
    case Mark::LetterV:
        pen.Line(-0.4f, -0.4f, 0.4f, 0.8f);
        pen.Line(0.4f, -0.4f, -0.4f, 0.8f);
        break;
    case Mark::LetterA:
        pen.Line(-0.4f, 0.4f, 0.4f, -0.8f);
        pen.Line(0, -0.4f, 0.4f, 0.8f);
        pen.Line(-0.2f, 0.1f, 0.4f, 0);
        break;
    case Mark::InvertedT:
        pen.Line(-0.5f, 0.3f, 1, 0);
        pen.Line(0, 0.3f, 0, -0.6f);
        break;
    case Mark::Steps:
        // Three upright strokes, each 0.4 further right and starting 0.3 lower than the one
        // before, so each begins at the height where the last one ended.
        pen.Line(-0.4f, -0.4f, 0, 0.3f);
        pen.Line(0, -0.1f, 0, 0.3f);
        pen.Line(0.4f, 0.2f, 0, 0.3f);
        break;
    case Mark::LetterC:
        // Starting at 45 and sweeping 270 degrees ends at 315, which leaves the quarter facing
        // right open.
        pen.Arc(-0.4f, -0.4f, 0.8f, 0.8f, 45, 270);
        break;
    case Mark::Dome:
        pen.Arc(-0.4f, -0.3f, 0.8f, 0.8f, 180, 180);
        pen.Line(-0.4f, 0.1f, 0.8f, 0);
        break;
    case Mark::Pencil:
        // Two parallel diagonals form the shaft and the third line closes its upper right end. The
        // last two lines run from the lower ends of the shaft to a common tip at (-0.45, 0.45), so
        // moving one end means moving its partner too.
        pen.Line(-0.25f, 0.05f, 0.5f, -0.5f, kThin);
        pen.Line(-0.05f, 0.25f, 0.5f, -0.5f, kThin);
        pen.Line(0.25f, -0.45f, 0.2f, 0.2f, kThin);
        pen.Line(-0.25f, 0.05f, -0.2f, 0.4f, kThin);
        pen.Line(-0.05f, 0.25f, -0.4f, 0.2f, kThin);
        break;
    case Mark::Pulse:
        // Each line starts where the one before ended: (-0.5, 0.3), (-0.2, 0.3), (-0.2, -0.3),
        // (0.2, -0.3), (0.2, 0.3), (0.5, 0.3).
        pen.Line(-0.5f, 0.3f, 0.3f, 0);
        pen.Line(-0.2f, 0.3f, 0, -0.6f);
        pen.Line(-0.2f, -0.3f, 0.4f, 0);
        pen.Line(0.2f, -0.3f, 0, 0.6f);
        pen.Line(0.2f, 0.3f, 0.3f, 0);
        break;
    case Mark::Square:
        pen.Line(-0.4f, -0.4f, 0.8f, 0);
        pen.Line(-0.4f, 0.4f, 0.8f, 0);
        pen.Line(-0.4f, -0.4f, 0, 0.8f);
        pen.Line(0.4f, -0.4f, 0, 0.8f);
        break;
    case Mark::SmallF:
        // The hook starts at the left of its circle, (0, -0.3), which is exactly where the stem
        // begins.
        pen.Arc(0, -0.5f, 0.4f, 0.4f, 180, 120);
        pen.Line(0, -0.3f, 0, 0.8f);
        pen.Line(-0.2f, -0.1f, 0.4f, 0);
        break;
    case Mark::SmallSF:
        pen.Arc(-0.45f, -0.3f, 0.3f, 0.3f, 90, 240, kThin);
        pen.Arc(-0.45f, 0, 0.3f, 0.3f, -90, 240, kThin);
        pen.Line(0.1f, -0.3f, 0, 0.6f, kThin);
        pen.Line(0.1f, -0.3f, 0.3f, 0, kThin);
        pen.Line(0.1f, 0, 0.2f, 0, kThin);
        break;
    case Mark::Arrow:
        pen.Line(-0.4f, 0, 0.8f, 0);
        // Both barbs start at the tip (0.4, 0) and run backwards.
        pen.Line(0.4f, 0, -0.3f, -0.3f);
        pen.Line(0.4f, 0, -0.3f, 0.3f);
        break;
    case Mark::LetterB:
        pen.Line(-0.25f, -0.45f, 0, 0.9f);
        pen.Line(-0.25f, -0.45f, 0.35f, 0);
        pen.Line(-0.25f, 0, 0.35f, 0);
        pen.Line(-0.25f, 0.45f, 0.375f, 0);
        // A start of 270 with a sweep of 180 draws the right half of the box's ellipse, beginning
        // at its middle. The bars must therefore end at that middle: the upper box has it at -0.1
        // + 0.2 = 0.1, the lower one at -0.1 + 0.225 = 0.125, which is why the bottom bar is 0.375
        // long and the others 0.35.
        pen.Arc(-0.1f, -0.45f, 0.4f, 0.45f, 270, 180);
        pen.Arc(-0.1f, 0, 0.45f, 0.45f, 270, 180);
        break;
    case Mark::Bars3:
        pen.Line(-0.4f, -0.3f, 0.8f, 0);
        pen.Line(-0.4f, 0, 0.8f, 0);
        pen.Line(-0.4f, 0.3f, 0.8f, 0);
        break;
    case Mark::LetterP:
        pen.Line(-0.2f, -0.5f, 0, 1);
        pen.Line(-0.2f, -0.5f, 0.25f, 0);
        pen.Line(-0.2f, 0, 0.25f, 0);
        // The box's middle is at -0.2 + 0.25 = 0.05, where the two bars end.
        pen.Arc(-0.2f, -0.5f, 0.5f, 0.5f, 270, 180);
        break;
    case Mark::FourDots:
        pen.Dot(-0.35f, -0.35f, 0.3f, 0.3f);
        pen.Dot(0.05f, -0.35f, 0.3f, 0.3f);
        pen.Dot(-0.35f, 0.05f, 0.3f, 0.3f);
        pen.Dot(0.05f, 0.05f, 0.3f, 0.3f);
        break;
    case Mark::BigDot:
        pen.Dot(-0.3f, -0.3f, 0.6f, 0.6f);
        break;
    case Mark::LetterDB:
        pen.Line(-0.45f, -0.35f, 0, 0.7f, kThin);
        // The bowls of both letters start within 0.075 of their stems, which the stroke width
        // bridges, so no horizontal bars are drawn.
        pen.Arc(-0.7f, -0.35f, 0.6f, 0.7f, 270, 180, kThin);
        pen.Line(0.1f, -0.35f, 0, 0.7f, kThin);
        pen.Arc(-0.05f, -0.35f, 0.4f, 0.35f, 270, 180, kThin);
        pen.Arc(-0.05f, 0, 0.45f, 0.35f, 270, 180, kThin);
        break;
    case Mark::LetterR:
        pen.Line(-0.25f, -0.45f, 0, 0.9f);
        pen.Line(-0.25f, -0.45f, 0.275f, 0);
        pen.Line(-0.25f, 0, 0.275f, 0);
        pen.Arc(-0.2f, -0.45f, 0.45f, 0.45f, 270, 180);
        pen.Line(0, 0, 0.3f, 0.45f);
        break;
    case Mark::Bars2:
        pen.Line(-0.2f, -0.4f, 0, 0.8f);
        pen.Line(0.2f, -0.4f, 0, 0.8f);
        break;
    case Mark::LetterD:
        pen.Line(-0.3f, -0.45f, 0, 0.9f);
        pen.Line(-0.3f, -0.45f, 0.2f, 0);
        pen.Line(-0.3f, 0.45f, 0.2f, 0);
        // The arc's box reaches left past the stem, but only its right half is drawn. That half
        // starts at x = -0.55 + 0.45 = -0.1, the end of both bars.
        pen.Arc(-0.55f, -0.45f, 0.9f, 0.9f, 270, 180);
        break;
    case Mark::TwoDots:
        pen.Dot(-0.5f, -0.2f, 0.4f, 0.4f);
        pen.Dot(0.1f, -0.2f, 0.4f, 0.4f);
        break;
    }
}

// The family picks the body that MakeGlyph puts under the mark. The two memory families have fixed
// colours and ignore the row's fill and ring, so their rows leave both empty.
enum class Family
{
    Disc, Array, Memory, MemoryPair, ValueDisc,
};

struct GlyphRow
{
    // Serves both as the slot in ConnectorGlyphByType and as the number given to the glyph's
    // constructor. It must be unique and within that table; a second row with the same index would
    // take the first one's place.
    int index;
    Family family;
    Argb fill;
    Argb ring;
    Mark mark;
    // Has no effect where the mark is None.
    Argb markColour;
    Argb link;
};

// Name index, family, fill, ring, mark, mark colour, link colour.
const GlyphRow kGlyphRows[] =
{
    { 1, Family::Disc, kGreenFill, kGreenRing, Mark::LetterS, kWhite, kLinkValue },
    { 2, Family::Disc, kGreenFill, kGreenRing, Mark::LetterF, kWhite, kLinkValue },
    { 3, Family::Disc, kGreenFill, kGreenRing, Mark::LetterI, kWhite, kLinkValue },
    { 4, Family::Disc, kRedFill, kRedRing, Mark::LetterM, kWhite, kLinkMidi },
    { 5, Family::Disc, kGreyFill, kWhite, Mark::Wave, kWhite, kLinkPoly },
    { 6, Family::Disc, kGreyFill, kWhite, Mark::Wave, kWhite, kLinkPoly },
    { 7, Family::Disc, kBlueFill, kBlueRing, Mark::Dot, kWhite, kLinkMono },
    { 8, Family::Disc, kGreenFill, kYellowRing, Mark::LetterV, kWhite, kLinkDrawing },
    { 9, Family::Disc, kGreenFill, kYellowRing, Mark::LetterA, kWhite, kLinkDrawing },
    { 10, Family::Disc, kGreenFill, kGreenRing, Mark::InvertedT, kWhite, kLinkValue },
    { 11, Family::Disc, kGreenFill, kYellowRing, Mark::Steps, kWhite, kLinkDrawing },
    { 12, Family::Disc, kGreenFill, kGreenRing, Mark::LetterC, kWhite, kLinkValue },
    { 13, Family::Disc, kGreenFill, kYellowRing, Mark::Dome, kWhite, kLinkDrawing },
    { 14, Family::Disc, kGreenFill, kYellowRing, Mark::LetterC, kWhite, kLinkDrawing },
    { 15, Family::Disc, kGreenFill, kYellowRing, Mark::Pencil, kWhite, kLinkDrawing },
    { 16, Family::Disc, kGreenFill, kGreenRing, Mark::Pulse, kWhite, kLinkValue },
    { 17, Family::Disc, kGreenFill, kYellowRing, Mark::Square, kWhite, kLinkDrawing },
    { 18, Family::Disc, kGreenFill, kYellowRing, Mark::SmallF, kWhite, kLinkDrawing },
    { 19, Family::Disc, kGreenFill, kYellowRing, Mark::SmallSF, kWhite, kLinkDrawing },
    { 20, Family::Disc, kGreenFill, kYellowRing, Mark::Arrow, kWhite, kLinkDrawing },
    { 21, Family::Disc, kDarkFill, kDarkRing, Mark::None, kWhite, { 255, 64, 64, 64 } },
    { 22, Family::Disc, { 255, 0, 0, 0 }, { 255, 225, 225, 225 }, Mark::LetterB, { 255, 210, 210, 210 }, kLinkDark },
    { 23, Family::Disc, kGreyFill, kWhite, Mark::Bars3, kWhite, kLinkPoly },
    { 24, Family::Array, kGreenFill, kGreenRing, Mark::LetterF, kWhite, kLinkValue },
    { 25, Family::Array, kGreenFill, kGreenRing, Mark::LetterI, kWhite, kLinkValue },
    { 26, Family::Disc, kGreyFill, kWhite, Mark::Pulse, kWhite, kLinkPoly },
    { 27, Family::Disc, kGreyFill, kWhite, Mark::LetterI, kWhite, kLinkPoly },
    { 28, Family::Disc, kGreenFill, kGreenRing, Mark::LetterP, kWhite, kLinkValue },
    { 29, Family::Disc, kBlueFill, kBlueRing, Mark::FourDots, kWhite, kLinkMono },
    { 30, Family::Array, kGreenFill, kYellowRing, Mark::BigDot, kWhite, kLinkDrawing },
    { 31, Family::Disc, kWhite, { 255, 64, 0, 0 }, Mark::None, kWhite, { 128, 64, 0, 0 } },
    { 32, Family::Disc, kBlueFill, kBlueRing, Mark::Pulse, kWhite, kLinkMono },
    { 33, Family::Array, kGreenFill, kYellowRing, Mark::Square, kWhite, kLinkDrawing },
    { 34, Family::Array, kGreenFill, kGreenRing, Mark::LetterS, kWhite, kLinkValue },
    { 35, Family::Disc, kBlueFill, kBlueRing, Mark::LetterI, kWhite, kLinkMono },
    { 36, Family::Memory, {}, {}, Mark::None, kWhite, kLinkDark },
    { 37, Family::MemoryPair, {}, {}, Mark::None, kWhite, kLinkDark },
    { 38, Family::Memory, {}, {}, Mark::TwoDots, kWhite, kLinkDark },
    { 39, Family::Memory, {}, {}, Mark::Dot, kWhite, kLinkDark },
    { 40, Family::Disc, kDarkFill, kDarkRing, Mark::Wave, kDarkMark, kLinkDark },
    { 41, Family::Disc, kGreenFill, kGreenRing, Mark::LetterDB, kWhite, kLinkValue },
    { 42, Family::Disc, kGreenFill, kGreenRing, Mark::LetterR, kWhite, kLinkValue },
    { 43, Family::Disc, kRedFill, kRedRing, Mark::LetterV, kWhite, kLinkMidi },
    { 44, Family::Disc, kGreenFill, kYellowRing, Mark::Bars2, kWhite, kLinkDrawing },
    { 45, Family::Disc, kDarkFill, kDarkRing, Mark::Pulse, kDarkMark, kLinkDark },
    { 46, Family::Disc, kDarkFill, kDarkRing, Mark::LetterD, kDarkMark, kLinkDark },
    { 47, Family::Disc, kGreyFill, kWhite, Mark::LetterD, kWhite, kLinkPoly },
    { 48, Family::Disc, kBlueFill, kBlueRing, Mark::LetterD, kWhite, kLinkMono },
    { 49, Family::Disc, kBlueFill, kBlueRing, Mark::LetterD, kWhite, kLinkMono },
    { 50, Family::Disc, kGreyFill, kPlainRing, Mark::None, kWhite, kLinkValue },
    { 51, Family::Disc, kGreyFill, kPlainRing, Mark::None, kWhite, kLinkValue },
    { 52, Family::ValueDisc, kWhite, { 255, 96, 32, 32 }, Mark::LetterV, { 255, 64, 0, 0 }, { 128, 64, 0, 0 } },
};

// The box starts at -radius and is twice the radius wide, which centres the disc on the origin.
// The ring's stroke of 0.3 straddles that outline, so a radius of 0.9 reaches out to 1.05.
void AddDisc(CSymbolConnector* p, Argb fill, Argb ring, float radius)
{
    p->AddFillEllipse(fill.a, fill.r, fill.g, fill.b, -radius, -radius, 2 * radius, 2 * radius);
    p->AddEllipse(ring.a, ring.r, ring.g, ring.b, -radius, -radius, 2 * radius, 2 * radius, 0.3f,
                  "dashStyleSolid");
}

void AddArrayBody(CSymbolConnector* p, Argb fill, Argb ring)
{
    // Top left corners of four circles of diameter 1, one in each quadrant, which together span -1
    // to 1 both ways and touch their neighbours.
    static const float kCorners[4][2] = { { -1, -1 }, { 0, -1 }, { 0, 0 }, { -1, 0 } };
    for (const auto& c : kCorners)
    {
        p->AddFillEllipse(fill.a, fill.r, fill.g, fill.b, c[0], c[1], 1, 1);
        p->AddEllipse(ring.a, ring.r, ring.g, ring.b, c[0], c[1], 1, 1, 0.3f, "dashStyleSolid");
    }
    // A larger disc in the same fill goes on last. Painted in that order, it hides the inner parts
    // of the four rings, leaving a scalloped rim and an even ground for the mark.
    p->AddFillEllipse(fill.a, fill.r, fill.g, fill.b, -0.7f, -0.7f, 1.4f, 1.4f);
}

// A black rectangle framed by four grey lines.
void AddMemoryRect(CSymbolConnector* p, float x, float y, float w, float h)
{
    const Argb f = kMemFrame;
    p->AddFillRect(255, 0, 0, 0, x, y, w, h);
    // The lines lie along the top, bottom, left and right edges. They are centred on those edges,
    // so the frame sticks out 0.15 beyond the given rectangle.
    p->AddLine(f.a, f.r, f.g, f.b, x, y, w, 0, 0.3f);
    p->AddLine(f.a, f.r, f.g, f.b, x, y + h, w, 0, 0.3f);
    p->AddLine(f.a, f.r, f.g, f.b, x, y, 0, h, 0.3f);
    p->AddLine(f.a, f.r, f.g, f.b, x + w, y, 0, h, 0.3f);
}

// Builds one glyph from its row: body first, then the mark on top of it, then the link colour. The
// glyph is allocated here and handed to the caller as a plain pointer; BuildConnectorGlyphs keeps
// it in the table.
CSymbolConnector* MakeGlyph(const GlyphRow& row)
{
    CSymbolConnector* p = new CSymbolConnector(row.index);
    switch (row.family)
    {
    case Family::Disc:
        AddDisc(p, row.fill, row.ring, 0.9f);
        break;
    case Family::ValueDisc:
        // With the smaller radius the ring's outer edge lies at 0.95 instead of 1.05.
        AddDisc(p, row.fill, row.ring, 0.8f);
        break;
    case Family::Array:
        AddArrayBody(p, row.fill, row.ring);
        break;
    case Family::Memory:
        AddMemoryRect(p, -0.9f, -0.5f, 1.8f, 1);
        break;
    case Family::MemoryPair:
        // The second rectangle is the first moved by 0.4 right and down. It is added later so that
        // it overlaps the first like a card in front. Together they span -0.9 to 0.9 across and
        // -0.5 to 0.7 down.
        AddMemoryRect(p, -0.9f, -0.5f, 1.4f, 0.8f);
        AddMemoryRect(p, -0.5f, -0.1f, 1.4f, 0.8f);
        break;
    }
    CMarkPen pen(p, row.markColour);
    DrawMark(pen, row.mark);
    p->SetLinkColour(row.link.a, row.link.r, row.link.g, row.link.b);
    return p;
}

struct ModuleKindRow
{
    int nameIndex;
    int inputKind;      // 0: none
    // 0 means none here too, as in the row for type 5.
    int outputKind;
};

// A type with no row has neither an input nor an output kind. A row may also lack just one of
// them: type 5 has only input kind 23, type 6 only output kind 24.
const ModuleKindRow kModuleKinds[] =
{
    { 1, 2, 4 }, { 2, 3, 5 }, { 3, 91, 92 }, { 4, 73, 74 }, { 5, 23, 0 }, { 6, 0, 24 },
    { 7, 75, 76 }, { 8, 60, 61 }, { 9, 82, 83 }, { 10, 112, 113 }, { 14, 80, 81 },
    { 17, 114, 115 }, { 20, 122, 123 }, { 21, 138, 139 }, { 22, 135, 136 },
};

// Null when the type has no row, so callers must test the result before reading a kind.
const ModuleKindRow* FindModuleKind(int nameIndex)
{
    for (const ModuleKindRow& row : kModuleKinds)
    {
        if (row.nameIndex == nameIndex)
            return &row;
    }
    return nullptr;
}

}

// Fills only the slots named by the rows, 1 to 52, and leaves slot 0 as it was. Each call makes
// new glyphs and replaces the pointers in the table.
void SymbolLibrary::BuildConnectorGlyphs()
{
    for (const GlyphRow& row : kGlyphRows)
        ConnectorGlyphByType[row.index] = MakeGlyph(row);
}

// Two numberings meet here: the templates are stored by connector type code, while the glyph is
// chosen by name index. Code 0 gets no template.
void SymbolLibrary::BuildModuleConnectorSymbols()
{
    for (int code = 1; code < kConnTypeCodeCount; code++)
    {
        const int glyph = ConnTypeToNameIndex(code);
        InputSymbolByType[code] = MakeInputTemplate(code, glyph);
        // Poly is the one type whose output looks different from its input; its input keeps the
        // glyph of its name index.
        OutputSymbolByType[code] = MakeOutputTemplate(code, code == ConnPoly ? kPolyOutputGlyphIndex : glyph);
    }
}

CSymbInput* SymbolLibrary::MakeInputTemplate(int code, int glyphIndex)
{
    CSymbInput* p = new CSymbInput;
    p->m_type = code;
    p->m_glyphIndex = glyphIndex;
    // The glyph pointer is fetched once and kept, not looked up at each use, so the glyph must
    // exist before the template is built and stay alive as long as the template is used.
    p->m_glyph = GetConnectorGlyph(glyphIndex);
    return p;
}

CSymbOutput* SymbolLibrary::MakeOutputTemplate(int code, int glyphIndex)
{
    CSymbOutput* p = new CSymbOutput;
    p->m_type = code;
    p->m_glyphIndex = glyphIndex;
    p->m_glyph = GetConnectorGlyph(glyphIndex);
    return p;
}

// Null when the type has no row or its input kind is 0; the kind lookup is then not made. Type 5
// asks for kind 23, type 6 gives null.
CSymbol* ModuleInputSymbolForType(int nameIndex)
{
    const ModuleKindRow* pRow = FindModuleKind(nameIndex);
    return pRow && pRow->inputKind ? GetSymbolByKind(pRow->inputKind) : nullptr;
}

// The counterpart for outputs: type 6 asks for kind 24, type 5 gives null.
CSymbol* ModuleOutputSymbolForType(int nameIndex)
{
    const ModuleKindRow* pRow = FindModuleKind(nameIndex);
    return pRow && pRow->outputKind ? GetSymbolByKind(pRow->outputKind) : nullptr;
}

// Returns 0 once the glyph is drawn and kConnTypeNameCount when none matches. The number is
// compared with each glyph's own index and not used as a subscript, so an unknown one, negative
// included, just draws nothing.
int DrawConnTypeGlyph(gfx::Graphics* pGraphics, int nameIndex, float x, float y, float w, float h)
{
    for (int entry = 0; entry < kConnTypeNameCount; ++entry)
    {
        const CSymbolConnector* pGlyph = ConnectorGlyphByType[entry];
        if (pGlyph && pGlyph->m_glyphIndex == nameIndex)
        {
            pGlyph->DrawInRect(pGraphics, x, y, w, h);
            return 0;
        }
    }
    return kConnTypeNameCount;
}
