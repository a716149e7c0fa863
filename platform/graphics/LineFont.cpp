// MakeLineFont, MeasuringGraphics.
#include "platform/graphics/LineFont.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"

#include <algorithm>

namespace gfx
{

// Makes fonts from a wanted line height and lends each thread a tiny surface to measure text on.
std::unique_ptr<Font> MakeLineFont(const CString& face, float lineHeight, bool bold, bool italic)
{
    FontFamily family(face.GetString());
    const int style = (bold ? FontStyleBold : 0) | (italic ? FontStyleItalic : 0);
    const float spacing = family.GetLineSpacing(style);
    // A face with em 2048 and spacing 2304 gets em 24 for 27 pixel lines; without a usable
    // spacing, 20 pixel lines give 17.
    const float em = spacing > 0 ? lineHeight * family.GetEmHeight(style) / spacing : lineHeight * 0.85f;
    return std::make_unique<Font>(&family, std::max(em, 1.0f), style, UnitPixel);
}

Graphics& MeasuringGraphics()
{
    thread_local Bitmap s_bitmap(1, 1);
    // Declared after the bitmap it draws on, so it is destroyed first at thread exit.
    thread_local Graphics s_graphics(&s_bitmap);
    return s_graphics;
}

}
