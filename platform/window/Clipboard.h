// The clipboard of pictures and of text: a picture put there can be pasted by other programs
// (the display's clipboard while GTK runs) or read back. Without a display
// the clipboard lives in this process. Main thread.
#pragma once
#include "platform/base/String.h"

#include <memory>

namespace gfx
{
class Bitmap;
}

// A copy of the picture goes to the clipboard; false when it cannot.
bool SetClipboardBitmap(const gfx::Bitmap& bitmap);
// A copy of the picture on the clipboard; null when it holds none.
std::unique_ptr<gfx::Bitmap> GetClipboardBitmap();

// Text (Windows-1252; the display's clipboard holds UTF-8). False when it
// cannot be set.
bool SetClipboardText(const CString& text);
// The clipboard's text; false when it holds none.
bool GetClipboardText(CString* pText);
