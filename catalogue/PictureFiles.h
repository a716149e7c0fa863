// Pictures that a schematic names by path or fetches: read and decoded
// within the "Picture File Limit" and "Picture Pixel Limit" settings, so a
// huge file or a small file claiming a huge picture is refused, with a text
// that says why, before it costs memory or time.
#pragma once
#include "platform/base/String.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <memory>

struct PictureLimits
{
    uint64_t m_maxFileBytes = 0;
    long long m_maxPixels = 0;

    // The settings' values. Main thread (a worker gets a copy).
    static PictureLimits FromSettings();
};

// The decoded picture of the file at path (system or POSIX form). Null,
// *pRefusal saying why, when it is no regular file of at most the limit's
// bytes (a missing file included) or the picture has more pixels than the
// limit (known before its pixels are decoded). A file that is no picture
// gives a bitmap in the failed state, as gfx::Bitmap::FromMemory does. name
// says which picture in the refusal. Any thread, with limits read on the
// main thread.
std::unique_ptr<gfx::Bitmap> LoadPictureWithin(const CString& path, const PictureLimits& limits, const CString& name,
                                               CString* pRefusal);
