#include "ruby/RubyDrawResources.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Pen.h"

// Filled in with the drawing classes; until then no value is a resource.
std::optional<ArgbColour> ColorFromRuby(VALUE) { return std::nullopt; }
gfx::Pen* PenFromRuby(VALUE) { return nullptr; }
gfx::CustomLineCap* LineCapFromRuby(VALUE) { return nullptr; }
gfx::Font* FontFromRuby(VALUE) { return nullptr; }
gfx::StringFormat* StringFormatFromRuby(VALUE) { return nullptr; }
gfx::GraphicsPath* PathFromRuby(VALUE) { return nullptr; }
gfx::Bitmap* BitmapFromRuby(VALUE) { return nullptr; }
bool RubyIsBrush(VALUE) { return false; }
gfx::Brush* BrushFromRuby(VALUE) { return nullptr; }
VALUE RubyColorFromArgb(ArgbColour) { return Qnil; }
VALUE RubyPenFromPen(const gfx::Pen*) { return Qnil; }
VALUE RubyFontFromFont(const gfx::Font*) { return Qnil; }
VALUE RubyStringFormatFromFormat(const gfx::StringFormat*) { return Qnil; }
VALUE RubyBitmapFromBitmap(const gfx::Bitmap*) { return Qnil; }
RubyDrawTool MakeRubyDrawTool(VALUE, float) { return {}; }
