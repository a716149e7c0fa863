// The shape components: outlines with a linked pen (Rectangle, Line,
// Ellipse, Round Rectangle, Arc) and fills with a linked colour (Filled
// Rectangle, Filled Ellipse, Filled Round Rectangle). Input 1 is the Area,
// input 2 the pen or colour; a missing value skips the drawing only.
#pragma once
#include "core/InstDrawBase.h"
#include "platform/graphics/Types.h"

namespace gfx
{
class Brush;
class Pen;
}

// Pulls the Area and the pen, strokes with a copy scaled to pixels, passes on.
class CInstDrawOutline : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;

    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;

protected:
    // rect: the Area in pixels; id: the id values are pulled with.
    virtual void Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float scale,
                        uint32_t id) = 0;
    // The Arc pulls its values with fresh ids instead of the pass id.
    virtual bool PullsWithFreshIds() const { return false; }
};

// Pulls the Area and the colour, fills with a solid brush, passes on.
class CInstDrawFill : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;

    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;

protected:
    virtual void Fill(gfx::Graphics& graphics, const gfx::Brush& brush, const gfx::RectF& rect, float scale,
                      uint32_t id) = 0;
};

// ---- CInstDrawRect ----
class CInstDrawRect : public CInstDrawOutline
{
public:
    using CInstDrawOutline::CInstDrawOutline;
    CString GetDisplayName() override { return "Rectangle"; }
    CString GetDescription() override { return "Draws a rectangle"; }

protected:
    void Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float scale,
                uint32_t id) override;
};

// ---- CInstDrawLine ----
// From the Area's corner (x, y) to (x + width, y + height).
class CInstDrawLine : public CInstDrawOutline
{
public:
    using CInstDrawOutline::CInstDrawOutline;
    CString GetDisplayName() override { return "Line"; }
    CString GetDescription() override
    {
        return "Draws a straight line in a View. The line is defined by an area. To draw lines in some directions "
               "you may need to provide an area with a negative width or height";
    }

protected:
    void Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float scale,
                uint32_t id) override;
};

// ---- CInstDrawEllipse ----
class CInstDrawEllipse : public CInstDrawOutline
{
public:
    using CInstDrawOutline::CInstDrawOutline;
    CString GetDisplayName() override { return "Ellipse"; }
    CString GetDescription() override { return "Draws an ellipse"; }

protected:
    void Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float scale,
                uint32_t id) override;
};

// ---- CInstDrawRRect ----
// Input 3: the corner in grid units, 1.0 while unlinked.
class CInstDrawRRect : public CInstDrawOutline
{
public:
    using CInstDrawOutline::CInstDrawOutline;
    CString GetDisplayName() override { return "Round Rectangle"; }
    CString GetDescription() override { return "Draws a rectangle with round edges"; }

protected:
    void Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float scale,
                uint32_t id) override;
};

// ---- CInstDrawArc ----
// Inputs 3 start and 4 sweep angle (degrees, clockwise on screen).
class CInstDrawArc : public CInstDrawOutline
{
public:
    using CInstDrawOutline::CInstDrawOutline;
    CString GetDisplayName() override { return "Arc"; }
    CString GetDescription() override { return "Draws an arc onto a View"; }

protected:
    void Stroke(gfx::Graphics& graphics, const gfx::Pen& pen, const gfx::RectF& rect, float scale,
                uint32_t id) override;
    bool PullsWithFreshIds() const override { return true; }
};

// ---- CInstDrawFRect ----
class CInstDrawFRect : public CInstDrawFill
{
public:
    using CInstDrawFill::CInstDrawFill;
    CString GetDisplayName() override { return "Filled Rectangle"; }
    CString GetDescription() override { return "Draws a filled rectangle"; }

protected:
    void Fill(gfx::Graphics& graphics, const gfx::Brush& brush, const gfx::RectF& rect, float scale,
              uint32_t id) override;
};

// ---- CInstDrawFEllipse ----
class CInstDrawFEllipse : public CInstDrawFill
{
public:
    using CInstDrawFill::CInstDrawFill;
    CString GetDisplayName() override { return "Filled Ellipse"; }
    CString GetDescription() override { return "Draws a filled ellipse"; }

protected:
    void Fill(gfx::Graphics& graphics, const gfx::Brush& brush, const gfx::RectF& rect, float scale,
              uint32_t id) override;
};

// ---- CInstDrawFRRect ----
// Input 3: the corner in grid units, 1.0 while unlinked.
class CInstDrawFRRect : public CInstDrawFill
{
public:
    using CInstDrawFill::CInstDrawFill;
    CString GetDisplayName() override { return "Filled Round Rectangle"; }
    CString GetDescription() override { return "Draws a filled rectangle with round edges"; }

protected:
    void Fill(gfx::Graphics& graphics, const gfx::Brush& brush, const gfx::RectF& rect, float scale,
              uint32_t id) override;
};

class CInstFactory;
void RegisterShapeKinds(CInstFactory& factory);
