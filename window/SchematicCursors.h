// The pictures of the schematic's own cursors (ids 104 to 179): drawn at
// start of use rather than loaded, so every id the window and the
// components name has one. An id without a picture gives the system arrow.
#pragma once
#include "platform/window/WindowTypes.h"

#include <memory>

namespace gfx
{
class Bitmap;
}

class CWnd;

// The side of a cursor picture in pixels.
constexpr int kCursorPictureSide = 32;

// True when the id has a picture of its own.
bool HasCursorPicture(int id);

// The picture of a cursor id with its hot spot; null for an id without one.
std::unique_ptr<gfx::Bitmap> DrawCursorPicture(int id, CPoint* pHotSpot);

// Shows the cursor on the window: its picture, or the system arrow for 0
// and any id without a picture.
void ApplySchematicCursor(CWnd& wnd, int id);
