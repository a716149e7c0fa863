// The Font and StringFormat classes of scripts. A font marshals as
// "family:size:style", a string format as "flags:alignment:line alignment".
// Interpreter thread only (fonts work on any thread).
#pragma once
#include "platform/base/String.h"

#include <memory>

namespace gfx
{
class Font;
class StringFormat;
}

// Defines StringFormat, then Font (registration order).
void DefineRubyFontClasses();

// A font of that family, size (in the drawing call's units: pixels) and
// style bits. A size that is no finite number gives a font without a usable
// size (drawing with it does nothing).
std::unique_ptr<gfx::Font> MakeRubyFont(const CString& family, double size, int style);
// What Font._load and StringFormat._load make of their texts.
std::unique_ptr<gfx::Font> FontFromDumpText(CString text);
std::unique_ptr<gfx::StringFormat> StringFormatFromDumpText(CString text);
// What Font#_dump and StringFormat#_dump write.
CString FontDumpText(const gfx::Font& font);
CString StringFormatDumpText(const gfx::StringFormat& format);
// A Font.new style that is not an Integer, as lower-case text: its leading
// number when not 0, else bold 1, italic 2, underline 4, strikeout 8.
int FontStyleFromText(const CString& lowerText);
