// The clipboard's choice of back end, and the in-process clipboard of
// headless runs.
#include "platform/window/Clipboard.h"

#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/WindowBackend.h"

namespace
{
// Each call refuses other threads, then goes to GTK on a display or to these variables without
// one. They have no lock and rely on that thread check. Picture and text are kept apart: setting
// one leaves the other.
std::unique_ptr<gfx::Bitmap> s_picture;
CString s_text;
// Tells an empty text that was set from no text at all.
bool s_hasText = false;

std::unique_ptr<gfx::Bitmap> CopyOf(const gfx::Bitmap& bitmap)
{
    std::unique_ptr<gfx::Image> pCopy(bitmap.Clone());
    auto* pBitmap = dynamic_cast<gfx::Bitmap*>(pCopy.get());
    if (!pBitmap || pBitmap->GetWidth() == 0)
        return nullptr;
    // Ownership passes on only after the cast succeeded; on the early return pCopy still frees the
    // clone.
    pCopy.release();
    return std::unique_ptr<gfx::Bitmap>(pBitmap);
}
}

bool SetClipboardBitmap(const gfx::Bitmap& bitmap)
{
    if (!IsMainThread() || bitmap.GetWidth() == 0)
        return false;
    if (HasDisplay())
        return SetGtkClipboardBitmap(bitmap);
    // A failed copy also drops the picture held before.
    s_picture = CopyOf(bitmap);
    return s_picture != nullptr;
}

std::unique_ptr<gfx::Bitmap> GetClipboardBitmap()
{
    if (!IsMainThread())
        return nullptr;
    if (HasDisplay())
        return GetGtkClipboardBitmap();
    return s_picture ? CopyOf(*s_picture) : nullptr;
}

bool SetClipboardText(const CString& text)
{
    if (!IsMainThread())
        return false;
    if (HasDisplay())
        return SetGtkClipboardText(text);
    s_text = text;
    s_hasText = true;
    return true;
}

bool GetClipboardText(CString* pText)
{
    if (!IsMainThread() || !pText)
        return false;
    if (HasDisplay())
        return GetGtkClipboardText(pText);
    if (!s_hasText)
        return false;
    *pText = s_text;
    return true;
}
