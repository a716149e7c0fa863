/*
 * Leads between Ruby values and the native drawing objects they wrap. The readers hand out
 * pointers that still belong to the Ruby object, so the value must stay reachable while they are
 * used; the makers go the other way and wrap a clone. MakeRubyDrawTool serves drawing: it borrows
 * a brush that needs no scaling and otherwise builds a scaled copy that the returned record owns.
 */
#include "ruby/RubyDrawResources.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "ruby/RubyDrawTypes.h"
#include "settings/AppSettings.h"

float RubyDefaultZoom()
{
    const float zoom = CAppSettings::Instance().m_defaultZoom;
    // Must stay above zero, as MakeRubyDrawTool divides by it.
    return zoom > 0.0f ? zoom : 8.0f;
}

std::optional<ArgbColour> ColorFromRuby(VALUE value)
{
    if (const RubyColorValue* pColor = RubyDrawClass<RubyColorValue>::Peek(value))
        return pColor->argb;
    return std::nullopt;
}

gfx::Pen* PenFromRuby(VALUE value) { return RubyDrawClass<gfx::Pen>::Peek(value); }
gfx::CustomLineCap* LineCapFromRuby(VALUE value) { return RubyDrawClass<gfx::CustomLineCap>::Peek(value); }
gfx::Font* FontFromRuby(VALUE value) { return RubyDrawClass<gfx::Font>::Peek(value); }
gfx::StringFormat* StringFormatFromRuby(VALUE value) { return RubyDrawClass<gfx::StringFormat>::Peek(value); }
gfx::GraphicsPath* PathFromRuby(VALUE value) { return RubyDrawClass<gfx::GraphicsPath>::Peek(value); }
gfx::Bitmap* BitmapFromRuby(VALUE value) { return RubyDrawClass<gfx::Bitmap>::Peek(value); }

void* RubyResourcePointer(VALUE value)
{
    if (RubyColorValue* pColor = RubyDrawClass<RubyColorValue>::Peek(value))
        return &pColor->argb;
    if (void* p = PenFromRuby(value))
        return p;
    if (void* p = FontFromRuby(value))
        return p;
    if (void* p = StringFormatFromRuby(value))
        return p;
    // Brushes, line caps and paths match none of the tests and end here as null.
    return BitmapFromRuby(value);
}

gfx::Brush* BrushFromRuby(VALUE value)
{
    if (gfx::Brush* p = RubyDrawClass<gfx::SolidBrush>::Peek(value))
        return p;
    if (gfx::Brush* p = RubyDrawClass<gfx::HatchBrush>::Peek(value))
        return p;
    if (gfx::Brush* p = RubyDrawClass<gfx::TextureBrush>::Peek(value))
        return p;
    if (gfx::Brush* p = RubyDrawClass<gfx::PathGradientBrush>::Peek(value))
        return p;
    return RubyDrawClass<gfx::LinearGradientBrush>::Peek(value);
}

bool RubyIsBrush(VALUE value)
{
    return BrushFromRuby(value) != nullptr;
}

VALUE RubyColorFromArgb(ArgbColour argb)
{
    // Wrap takes ownership even when it gives nil: it deletes the object if the class is not
    // defined, so nothing leaks.
    return RubyDrawClass<RubyColorValue>::Wrap(new RubyColorValue{ argb });
}

VALUE RubyPenFromPen(const gfx::Pen* pPen)
{
    // The clone makes the script's pen independent of how long pPen lives.
    return pPen ? RubyDrawClass<gfx::Pen>::Wrap(pPen->Clone()) : Qnil;
}

VALUE RubyFontFromFont(const gfx::Font* pFont)
{
    return pFont ? RubyDrawClass<gfx::Font>::Wrap(pFont->Clone()) : Qnil;
}

VALUE RubyStringFormatFromFormat(const gfx::StringFormat* pFormat)
{
    return pFormat ? RubyDrawClass<gfx::StringFormat>::Wrap(pFormat->Clone()) : Qnil;
}

VALUE RubyBitmapFromBitmap(const gfx::Bitmap* pBitmap)
{
    // Every image of the drawing layer is a Bitmap, its copies too.
    return pBitmap ? RubyDrawClass<gfx::Bitmap>::Wrap(static_cast<gfx::Bitmap*>(pBitmap->Clone())) : Qnil;
}

namespace
{

// A copy of a gradient or texture brush whose geometry is scaled after its
// own transform.
template <class T>
RubyDrawTool ScaledBrushCopy(const T* pBrush, float scale)
{
    RubyDrawTool tool;
    if (!pBrush)
        return tool;
    tool.ownedBrush.reset(pBrush->Clone());
    // Appending scales the brush's own offset as well: moved by 10 and scaled by 2, it starts at
    // 20; prepended, the offset would stay 10. The cast is unchecked, so T must derive from
    // TransformableBrush.
    static_cast<gfx::TransformableBrush*>(tool.ownedBrush.get())->ScaleTransform(scale, scale, gfx::MatrixOrderAppend);
    // Points at the heap object, so it stays valid when the record is moved to the caller.
    tool.brush = tool.ownedBrush.get();
    return tool;
}

RubyDrawTool ScaledPenCopy(const gfx::Pen& source, float scale)
{
    RubyDrawTool tool;
    tool.ownedPen.reset(source.Clone());
    gfx::Pen& pen = *tool.ownedPen;
    pen.SetWidth(source.GetWidth() * scale);
    const gfx::PenType type = pen.GetPenType();
    // These fills have geometry of their own to scale; a solid or hatched pen changes in width
    // alone, 2 at scale 8 becoming 16.
    if (type == gfx::PenTypeTextureFill || type == gfx::PenTypePathGradient || type == gfx::PenTypeLinearGradient)
    {
        const std::unique_ptr<gfx::Brush> pBrush(pen.GetBrush());
        static_cast<gfx::TransformableBrush*>(pBrush.get())->ScaleTransform(scale, scale, gfx::MatrixOrderAppend);
        pen.SetBrush(pBrush.get());
    }
    tool.pen = tool.ownedPen.get();
    return tool;
}

}

RubyDrawTool MakeRubyDrawTool(VALUE value, float scale)
{
    RubyDrawTool tool;
    if (NIL_P(value))
        return tool;
    // A borrowed brush leaves ownedBrush empty, so value must outlive the tool. A texture is
    // measured against the default zoom: at zoom 8, scale 16 enlarges it by 2 and scale 8 leaves
    // its size.
    if (const gfx::Brush* pBrush = RubyDrawClass<gfx::SolidBrush>::Peek(value))
        tool.brush = pBrush;
    else if (const gfx::Brush* pHatch = RubyDrawClass<gfx::HatchBrush>::Peek(value))
        tool.brush = pHatch;
    else if (const gfx::Pen* pPen = PenFromRuby(value))
        return ScaledPenCopy(*pPen, scale);
    else if (const auto* pLinear = RubyDrawClass<gfx::LinearGradientBrush>::Peek(value))
        return ScaledBrushCopy(pLinear, scale);
    else if (const auto* pPathGradient = RubyDrawClass<gfx::PathGradientBrush>::Peek(value))
        return ScaledBrushCopy(pPathGradient, scale);
    else if (const auto* pTexture = RubyDrawClass<gfx::TextureBrush>::Peek(value))
        return ScaledBrushCopy(pTexture, scale / RubyDefaultZoom());
    // Still empty here when value is of no pen or brush class.
    return tool;
}
