// The rounded-rectangle and tab figures and their wrappers.
#include "drawing/RoundRect.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"

// The figure runs clockwise from the left end of the upper-left arc. Each arc fills half of its
// r-sided square, and the path joins consecutive pieces with straight lines, so the edges need not
// touch the arcs.
void AddRoundRectToPath(gfx::GraphicsPath& path, float x, float y, float w, float h, float r, bool squareLowerLeft)
{
    path.AddArc(x, y, r, r, 180.0f, 90.0f);
    // With w 100 and r 20 the edge runs from x + 20 to x + 80. With w 30 it would run backwards,
    // from x + 20 to x + 10, so it is left out and the arcs are joined directly.
    if (w - 2 * r > 0)
        path.AddLine(x + r, y, x + w - r, y);
    path.AddArc(x + w - r, y, r, r, 270.0f, 90.0f);
    if (h - 2 * r > 0)
        path.AddLine(x + w, y + r, x + w, y + h - r);
    path.AddArc(x + w - r, y + h - r, r, r, 0.0f, 90.0f);
    if (!squareLowerLeft)
    {
        if (w - 2 * r > 0)
            path.AddLine(x + w - r, y + h, x + r, y + h);
        path.AddArc(x, y + h - r, r, r, 90.0f, 90.0f);
        if (h - 2 * r > 0)
            path.AddLine(x, y + h - r, x, y + r);
    }
    else
    {
        // Only the right-hand corner takes room from this edge, hence r and not 2r: with w 30 and
        // r 20 it is still drawn, though the top edge is not. Its end at (x, y + h) forms the
        // square corner.
        if (w - r > 0)
            path.AddLine(x + w - r, y + h, x, y + h);
        if (h - r > 0)
            path.AddLine(x, y + h, x, y + r);
    }
    // Joins the end of the left side to the start of the first arc at (x, y + r / 2), so a pen
    // draws an unbroken outline there.
    path.CloseFigure();
}

namespace
{
// The plain and tab outlines share this builder, as their fills share FillFigure; the wrappers
// differ only in the last argument, so a change to the figure reaches both outline and fill.
void StrokeFigure(gfx::Graphics& graphics, const gfx::Pen* pen, float x, float y, float w, float h, float r,
                  bool squareLowerLeft)
{
    gfx::GraphicsPath path(gfx::FillModeAlternate);
    AddRoundRectToPath(path, x, y, w, h, r, squareLowerLeft);
    graphics.DrawPath(pen, &path);
}

void FillFigure(gfx::Graphics& graphics, const gfx::Brush& brush, float x, float y, float w, float h, float r,
                bool squareLowerLeft)
{
    gfx::GraphicsPath path(gfx::FillModeAlternate);
    AddRoundRectToPath(path, x, y, w, h, r, squareLowerLeft);
    graphics.FillPath(&brush, &path);
}
}

void DrawRoundRectPath(gfx::Graphics& graphics, const gfx::Pen* pen, float x, float y, float w, float h, float r)
{
    StrokeFigure(graphics, pen, x, y, w, h, r, false);
}

void DrawRoundTabPath(gfx::Graphics& graphics, const gfx::Pen* pen, float x, float y, float w, float h, float r)
{
    StrokeFigure(graphics, pen, x, y, w, h, r, true);
}

void FillRoundTabPath(gfx::Graphics& graphics, const gfx::Brush& brush, float x, float y, float w, float h, float r)
{
    FillFigure(graphics, brush, x, y, w, h, r, true);
}

void FillRoundRectPath(gfx::Graphics& graphics, const gfx::Brush& brush, float x, float y, float w, float h, float r)
{
    FillFigure(graphics, brush, x, y, w, h, r, false);
}

// ---- The component box

void AddRoundBoxToPath(gfx::GraphicsPath& path, float x, float y, float w, float h, float r)
{
    path.AddArc(x, y, r, r, 180.0f, 90.0f);
    // No length test here, unlike AddRoundRectToPath: with w 10 and r 8 this edge runs back from x
    // + 8 to x + 2. The two builders can therefore give different figures for small boxes and are
    // not interchangeable.
    path.AddLine(x + r, y, x + w - r, y);
    path.AddArc(x + w - r, y, r, r, 270.0f, 90.0f);
    path.AddLine(x + w, y + r, x + w, y + h - r);
    path.AddArc(x + w - r, y + h - r, r, r, 0.0f, 90.0f);
    path.AddLine(x + w - r, y + h, x + r, y + h);
    path.AddArc(x, y + h - r, r, r, 90.0f, 90.0f);
    path.AddLine(x, y + h - r, x, y + r);
    path.CloseFigure();
}

void DrawRoundRect(gfx::Graphics& graphics, const gfx::Pen* pen, float x, float y, float w, float h, float r)
{
    gfx::GraphicsPath path;
    AddRoundBoxToPath(path, x, y, w, h, r);
    graphics.DrawPath(pen, &path);
}

void FillRoundRectColor(gfx::Graphics& graphics, gfx::ARGB colour, float x, float y, float w, float h, float r)
{
    // The brush lives on the stack; FillRoundRect needs its address only until it returns.
    gfx::SolidBrush brush{gfx::Color(colour)};
    FillRoundRect(graphics, &brush, x, y, w, h, r);
}

void FillRoundRect(gfx::Graphics& graphics, const gfx::Brush* brush, float x, float y, float w, float h, float r)
{
    gfx::GraphicsPath path;
    AddRoundBoxToPath(path, x, y, w, h, r);
    graphics.FillPath(brush, &path);
}
