// The Pen and CustomLineCap classes of scripts: a pen's colour or brush,
// width, dashes, caps and joins by name; a pen marshals as
// "alpha:red:green:blue:width". Interpreter thread only.
#pragma once
#include "platform/base/String.h"

#include <memory>

namespace gfx
{
class Pen;
}

// Defines Pen, then CustomLineCap (registration order).
void DefineRubyPenClasses();

// The pen Pen._load makes of its text: four fields cut at ":" (alpha, red,
// green, blue, cut to 8 bits) and the rest (the width; a width that is no
// usable number keeps 1).
std::unique_ptr<gfx::Pen> PenFromDumpText(CString text);
// What Pen#_dump writes: the colour (opaque black for a pen filled with a
// brush other than a solid one) and the width.
CString PenDumpText(const gfx::Pen& pen);
