// The View class of scripts: the surface a script's draw method paints on,
// in grid units that the view turns into pixels by its grid step. Objects
// are made by the component engine for one draw call; after the call the
// engine detaches them and every drawing method does nothing. Interpreter
// thread only.
#pragma once
#include <ruby.h>

#include <memory>

namespace gfx
{
class Graphics;
class GraphicsPath;
}

// What a View object wraps: the surface of one draw call (null when the view
// cannot be drawn on), the grid step (pixels per grid unit) and the view's
// area in grid units.
struct RubyViewData
{
    gfx::Graphics* graphics = nullptr;
    float gridStep = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

void DefineRubyViewClass();
// A new View object over its own copy of data (nil before the class exists).
VALUE RubyViewNew(const RubyViewData& data);
// The record of a View object; null for any other value.
RubyViewData* RubyViewDataOf(VALUE value);
// Takes the surface away: a View a script kept draws nothing any more.
void RubyViewDetach(VALUE view);

// The method groups, each defined on the View class by its own file.
void DefineRubyViewShapeMethods(VALUE viewClass);
void DefineRubyViewImageMethods(VALUE viewClass);
void DefineRubyViewTextMethods(VALUE viewClass);
void DefineRubyViewStateMethods(VALUE viewClass);

// The surface a View method draws on, with the view's grid step; null when
// the value is no View or its view cannot be drawn on.
gfx::Graphics* RubyViewSurface(VALUE view, float* pGridStep);
// A copy of a script's path (grid units) in pixels.
std::unique_ptr<gfx::GraphicsPath> RubyViewPathInPixels(const gfx::GraphicsPath& path, float gridStep);
