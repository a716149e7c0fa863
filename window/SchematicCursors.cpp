// Cursor pictures: a few base shapes (pointer arrow, hand, four-way move,
// two-way size arrows, text beam, brush), most with a small sign at the
// lower right saying what a press would do there.
#include "window/SchematicCursors.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/window/Window.h"

#include <iterator>

namespace
{
constexpr gfx::ARGB kInk = 0xFF000000;
constexpr gfx::ARGB kPaper = 0xFFFFFFFF;
constexpr gfx::ARGB kSignBlue = 0xFF2060C0;
constexpr gfx::ARGB kSignRed = 0xFFC02020;

enum class Base
{
    Arrow,
    Hand,
    Grab,
    Move,
    SizeWE,
    SizeNS,
    Beam,
    Brush,
};

enum class Sign
{
    None,
    Box,        // a control takes the press
    Plus,       // something is added
    Ring,       // an unlinked input: a link starts here
    Dot,        // a linked end: its link can be picked up
    OpenRing,   // a dragged link finds no target here
    Forbidden,  // nothing can be dropped or linked here
    Curve,      // a link: bend it
    Line,       // a link straightened
    Pencil,     // an edit box
    Module,     // a module
    Lens,       // look inside
};

// One row of the cursor table. A picture is composed of a base shape, which also fixes the hot
// spot, and a sign drawn over it.
struct CursorSpec
{
    int id;
    Base base;
    Sign sign;
};

// Every id the window's hover rules and the components' cursor kinds name.
constexpr CursorSpec kCursors[] = {
    { 104, Base::Arrow, Sign::Box },
    { 105, Base::Arrow, Sign::Plus },
    { 142, Base::SizeWE, Sign::None },
    { 143, Base::SizeNS, Sign::None },
    { 155, Base::Grab, Sign::None },
    { 156, Base::Hand, Sign::None },
    { 157, Base::Grab, Sign::Dot },
    { 158, Base::Arrow, Sign::Ring },
    { 160, Base::Move, Sign::Dot },
    { 163, Base::Arrow, Sign::OpenRing },
    { 164, Base::Arrow, Sign::Dot },
    { 165, Base::Arrow, Sign::Forbidden },
    { 167, Base::Arrow, Sign::Forbidden },
    { 169, Base::Beam, Sign::None },
    { 170, Base::Arrow, Sign::Pencil },
    { 171, Base::Move, Sign::None },
    { 172, Base::Arrow, Sign::Curve },
    { 173, Base::Move, Sign::Box },
    { 174, Base::Arrow, Sign::Line },
    { 175, Base::Hand, Sign::Plus },
    { 176, Base::Hand, Sign::None },
    { 177, Base::Brush, Sign::Module },
    { 178, Base::Brush, Sign::None },
    { 179, Base::Arrow, Sign::Lens },
};

// Scans the table in order, so the first row with the id wins. The answer points into the constant
// table and stays valid; null means the id has no picture.
const CursorSpec* FindSpec(int id)
{
    for (const CursorSpec& spec : kCursors)
    {
        if (spec.id == id)
            return &spec;
    }
    return nullptr;
}

// A white shape with a black outline, as system cursors are drawn, so it
// shows on the light board and on dark panels alike.
void Outlined(gfx::Graphics& g, const gfx::GraphicsPath& path)
{
    gfx::SolidBrush paper{gfx::Color(kPaper)};
    gfx::Pen ink(gfx::Color(kInk), 1.2f);
    // Fill first: the outline straddles the path, and a later fill would cover its inner half.
    g.FillPath(&paper, &path);
    g.DrawPath(&ink, &path);
}

void Polygon(gfx::Graphics& g, std::initializer_list<gfx::PointF> points)
{
    gfx::GraphicsPath path;
    path.AddPolygon(points.begin(), static_cast<int>(points.size()));
    Outlined(g, path);
}

// Draws the shape and returns its hot spot in the same picture coordinates, so a change to a
// shape's points must be matched in the point returned beside it.
CPoint DrawBase(gfx::Graphics& g, Base base)
{
    using P = gfx::PointF;
    switch (base)
    {
    case Base::Arrow:
        Polygon(g, { P(1, 1), P(1, 18), P(5.5f, 14), P(9, 21), P(12, 19.5f), P(8.5f, 13), P(14, 13) });
        return CPoint(1, 1);
    case Base::Hand:
    case Base::Grab:
    {
        gfx::GraphicsPath palm;
        palm.AddRectangle(gfx::RectF(5, 12, 13, 9));
        Outlined(g, palm);
        // An open hand and a closed one differ only in finger height. For Hand the first finger
        // spans y 3 to 13 and the others 5 to 15; for Grab they span 9 to 19 and 11 to 21. All of
        // them overlap the palm, which starts at y 12.
        const float fingerTop = base == Base::Hand ? 3.0f : 9.0f;
        for (int i = 0; i < 4; i++)
        {
            gfx::GraphicsPath finger;
            // Steps of 3.3 put the fingers at x 5, 8.3, 11.6 and 14.9; the last ends at 17.9, just
            // inside the palm's right edge at 18.
            finger.AddRectangle(gfx::RectF(5.0f + 3.3f * float(i), i == 0 ? fingerTop : fingerTop + 2, 3, 10));
            Outlined(g, finger);
        }
        // The hot spot is at the top of the first finger, so it moves down with the fingers when
        // the hand closes.
        return CPoint(7, base == Base::Hand ? 3 : 9);
    }
    case Base::Move:
        Polygon(g, { P(16, 2), P(20, 7), P(17.5f, 7), P(17.5f, 14.5f), P(25, 14.5f), P(25, 12), P(30, 16),
                     P(25, 20), P(25, 17.5f), P(17.5f, 17.5f), P(17.5f, 25), P(20, 25), P(16, 30), P(12, 25),
                     P(14.5f, 25), P(14.5f, 17.5f), P(7, 17.5f), P(7, 20), P(2, 16), P(7, 12), P(7, 14.5f),
                     P(14.5f, 14.5f), P(14.5f, 7), P(12, 7) });
        return CPoint(16, 16);
    case Base::SizeWE:
        Polygon(g, { P(2, 16), P(8, 10), P(8, 14), P(24, 14), P(24, 10), P(30, 16), P(24, 22), P(24, 18), P(8, 18),
                     P(8, 22) });
        return CPoint(16, 16);
    case Base::SizeNS:
        Polygon(g, { P(16, 2), P(22, 8), P(18, 8), P(18, 24), P(22, 24), P(16, 30), P(10, 24), P(14, 24), P(14, 8),
                     P(10, 8) });
        return CPoint(16, 16);
    case Base::Beam:
        Polygon(g, { P(11, 3), P(21, 3), P(21, 5), P(17, 5), P(17, 27), P(21, 27), P(21, 29), P(11, 29), P(11, 27),
                     P(15, 27), P(15, 5), P(11, 5) });
        return CPoint(16, 16);
    case Base::Brush:
        // Handle and tip are two outlined shapes sharing the edge from (14, 16) to (16, 14). The
        // hot spot is at the handle's upper left end.
        Polygon(g, { P(2, 2), P(6, 2), P(16, 14), P(14, 16), P(2, 6) });
        Polygon(g, { P(14, 16), P(16, 14), P(20, 18), P(18, 20) });
        return CPoint(2, 2);
    }
    // Reached only for a value outside the enumerators; nothing has been drawn then.
    return CPoint(0, 0);
}

void DrawSign(gfx::Graphics& g, Sign sign)
{
    // Signs share this square, x and y from 19 to 30 in the 32-pixel picture. It clears the arrow,
    // whose points reach only x 14 and y 21, but overlaps the larger shapes.
    const gfx::RectF r(19, 19, 11, 11);
    gfx::SolidBrush paper{gfx::Color(kPaper)};
    gfx::Pen blue(gfx::Color(kSignBlue), 2.0f);
    gfx::Pen red(gfx::Color(kSignRed), 2.0f);
    gfx::SolidBrush blueFill{gfx::Color(kSignBlue)};
    switch (sign)
    {
    case Sign::None:
        return;
    case Sign::Box:
        g.FillRectangle(&paper, r);
        g.DrawRectangle(&blue, r);
        return;
    case Sign::Plus:
        g.FillRectangle(&paper, r);
        g.DrawLine(&blue, r.X + 5.5f, r.Y + 1, r.X + 5.5f, r.Y + 10);
        g.DrawLine(&blue, r.X + 1, r.Y + 5.5f, r.X + 10, r.Y + 5.5f);
        return;
    case Sign::Ring:
        g.FillEllipse(&paper, r);
        // The ellipse is inset by 1 because the pen is 2 wide: its stroke reaches one pixel
        // further out and so just fills the 11-pixel square.
        g.DrawEllipse(&blue, r.X + 1, r.Y + 1, 9, 9);
        return;
    case Sign::Dot:
        g.FillEllipse(&paper, r);
        g.FillEllipse(&blueFill, r.X + 2, r.Y + 2, 7, 7);
        return;
    case Sign::OpenRing:
        // The arc starts at 30 degrees and sweeps 300, ending at 330, which leaves a gap of 60
        // degrees facing right. With no paper behind it, the base shape shows through.
        g.DrawArc(&blue, r.X + 1, r.Y + 1, 9, 9, 30, 300);
        return;
    case Sign::Forbidden:
        g.FillEllipse(&paper, r);
        g.DrawEllipse(&red, r.X + 1, r.Y + 1, 9, 9);
        g.DrawLine(&red, r.X + 3, r.Y + 3, r.X + 8, r.Y + 8);
        return;
    case Sign::Curve:
    {
        // The end points are nearly those of the straight Line sign, lower left to upper right;
        // the control points pull first up and then down, which gives an S.
        const gfx::PointF curve[] = { gfx::PointF(r.X, r.Y + 10), gfx::PointF(r.X + 4, r.Y + 2),
                                      gfx::PointF(r.X + 7, r.Y + 9), gfx::PointF(r.X + 11, r.Y) };
        g.DrawBezier(&blue, curve[0], curve[1], curve[2], curve[3]);
        return;
    }
    case Sign::Line:
        g.DrawLine(&blue, r.X, r.Y + 10, r.X + 11, r.Y);
        return;
    case Sign::Pencil:
        g.FillRectangle(&paper, r);
        g.DrawLine(&blue, r.X + 2, r.Y + 9, r.X + 9, r.Y + 2);
        g.DrawLine(&blue, r.X + 1, r.Y + 10, r.X + 3, r.Y + 10);
        return;
    case Sign::Module:
        g.FillRectangle(&paper, r);
        g.DrawRectangle(&blue, r);
        g.FillRectangle(&blueFill, gfx::RectF(r.X + 3, r.Y + 3, 5, 5));
        return;
    case Sign::Lens:
        g.DrawEllipse(&blue, r.X, r.Y, 7, 7);
        g.DrawLine(&blue, r.X + 6, r.Y + 6, r.X + 11, r.Y + 11);
        return;
    }
}
}

bool HasCursorPicture(int id)
{
    return FindSpec(id) != nullptr;
}

std::unique_ptr<gfx::Bitmap> DrawCursorPicture(int id, CPoint* pHotSpot)
{
    const CursorSpec* pSpec = FindSpec(id);
    if (!pSpec)
        return nullptr;
    auto pPicture = std::make_unique<gfx::Bitmap>(kCursorPictureSide, kCursorPictureSide, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(pPicture.get());
    // Alpha zero everywhere, so whatever the base and the sign do not cover stays transparent.
    g.Clear(gfx::Color(0));
    g.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    // Base before sign: where the two overlap, as on the four-way arrow, the sign has to lie on
    // top to be readable.
    const CPoint hot = DrawBase(g, pSpec->base);
    DrawSign(g, pSpec->sign);
    // The hot spot is optional, and for an unknown id it is left untouched because the function
    // has already returned.
    if (pHotSpot)
        *pHotSpot = hot;
    return pPicture;
}

void ApplySchematicCursor(CWnd& wnd, int id)
{
    CPoint hot;
    // The picture is drawn afresh on every call, even for the same id, and freed when this
    // function returns.
    std::unique_ptr<gfx::Bitmap> pPicture = DrawCursorPicture(id, &hot);
    if (!pPicture)
    {
        wnd.SetCursor(CursorShape::Arrow);
        return;
    }
    wnd.SetCursorPicture(id, *pPicture, hot);
}
