// The drawing resources scripts hold (Color, Pen, the five brush classes,
// CustomLineCap, Font, StringFormat, GraphicsPath, Bitmap) as other code of
// this folder reaches them from an interpreter value; and RubyDrawTool, the
// pen or brush that actually draws at a given scale. Every test is by the
// exact class name: a script's subclass is not taken. Interpreter thread only.
#pragma once
#include "core/ValueTypes.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Pen.h"

#include <ruby.h>

#include <memory>
#include <optional>

namespace gfx
{
class Bitmap;
class Font;
class GraphicsPath;
class StringFormat;
}

// The ARGB value of a Color; none for any other value.
std::optional<ArgbColour> ColorFromRuby(VALUE value);
// The object a value of the class wraps; null for any other value (and for a
// Font or Bitmap object whose resource could not be made).
gfx::Pen* PenFromRuby(VALUE value);
gfx::CustomLineCap* LineCapFromRuby(VALUE value);
gfx::Font* FontFromRuby(VALUE value);
gfx::StringFormat* StringFormatFromRuby(VALUE value);
gfx::GraphicsPath* PathFromRuby(VALUE value);
gfx::Bitmap* BitmapFromRuby(VALUE value);

// For an object of Color, Pen, Font, StringFormat or Bitmap the native
// object it wraps (the ArgbColour for a Color); null for anything else.
void* RubyResourcePointer(VALUE value);

// True for an object of one of the five brush classes (Brush, TextureBrush,
// HatchBrush, PathGradientBrush, LinearGradientBrush).
bool RubyIsBrush(VALUE value);
// The brush such an object wraps; null for any other value.
gfx::Brush* BrushFromRuby(VALUE value);

// New script objects wrapping copies; nil while the class is not defined or
// when there is nothing to copy.
VALUE RubyColorFromArgb(ArgbColour argb);
VALUE RubyPenFromPen(const gfx::Pen* pPen);
VALUE RubyFontFromFont(const gfx::Font* pFont);
VALUE RubyStringFormatFromFormat(const gfx::StringFormat* pFormat);
VALUE RubyBitmapFromBitmap(const gfx::Bitmap* pBitmap);

// A script's pen or brush turned into what draws at scale (the drawing
// call's units times scale): pen widths and gradient geometry are scaled,
// textures by scale over the "Default Zoom" setting. A plain Brush or
// HatchBrush is used as the script's own object; everything else is a copy
// this record owns. Callers that take either use the brush when there is one.
struct RubyDrawTool
{
    const gfx::Brush* brush = nullptr;
    const gfx::Pen* pen = nullptr;

    bool IsEmpty() const { return !brush && !pen; }

    std::unique_ptr<gfx::Brush> ownedBrush;
    std::unique_ptr<gfx::Pen> ownedPen;
};
RubyDrawTool MakeRubyDrawTool(VALUE value, float scale);
