// The bridge between the drawing layer and Cairo for the platform's window
// back ends: a Graphics on a Cairo context they own, and a bitmap's Cairo
// surface for presenting. Only platform/ code includes this header.
#pragma once
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <memory>

namespace gfx
{

// A Graphics on cr (for example the context of a GTK draw signal). The
// context's matrix at this call is the device space and its clip stays in
// force; width and height give the device area in use. cr must outlive the
// Graphics; the Graphics leaves cr's state as it found it after each call.
std::unique_ptr<Graphics> CreateGraphicsForCairo(cairo_t* cr, int width, int height);

// The bitmap's pixels as a Cairo surface (premultiplied ARGB32, or RGB24
// for formats without alpha), current with every change so far. Owned by
// the bitmap; valid until the bitmap is changed or deleted. Null for a
// bitmap without pixels.
cairo_surface_t* GetBitmapSurface(const Bitmap& bitmap);

} // namespace gfx
