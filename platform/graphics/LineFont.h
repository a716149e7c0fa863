// Fonts sized by their line: the text views and edit controls lay text out
// in rows of a given pixel height, so the font is asked for by that height
// (the face's line spacing scaled to it) rather than by its em.
#pragma once
#include "platform/base/String.h"

#include <memory>

namespace gfx
{
class Font;
class Graphics;

// The face's font whose line spacing is lineHeight pixels.
std::unique_ptr<Font> MakeLineFont(const CString& face, float lineHeight, bool bold, bool italic);
// A surface only for measuring text where no window surface is at hand
// (one per thread: fonts are per thread).
Graphics& MeasuringGraphics();
}
