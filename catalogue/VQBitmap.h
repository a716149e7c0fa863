// CVQBitmap: the bitmap value that crosses Bitmap links (shared, never
// copied), and GetEncoderClsid, the lookup of an image encoder by MIME type.
// Use counts, duplicate removal and saving are the bitmap store's
// (core/BitmapStore.h).
#pragma once
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gfx
{
class Bitmap;
}

// Names one image encoder of the drawing layer: the 16 bytes hold its MIME
// type, zero-padded, so the identifier leads back to the encoder.
struct EncoderClsid
{
    uint8_t m_bytes[16] = {};

    // The MIME type to hand to gfx::Image::Save.
    const char* MimeType() const { return reinterpret_cast<const char*>(m_bytes); }
};

// The position of the encoder whose MIME type equals the text exactly (case
// counts), in the drawing layer's encoder order, with its identifier copied
// out; -1 and the identifier untouched when there is none.
int GetEncoderClsid(const char* mimeType, EncoderClsid* pClsid);

// Created by the bitmap store (from PNG data or a file) or by a component
// (around an image it made); lives in a store while used. Main thread only.
//
// Two images: the working bitmap, the one components draw and read (32bpp
// premultiplied ARGB after a load from a file or from PNG data), and the
// kept bitmap, the decoded picture that is encoded when the schematic is
// saved. A bitmap built around an image has no kept bitmap until its maker
// sets one; a store only takes bitmaps that have one.
class CVQBitmap : public CObject
{
public:
    // Takes ownership of the image as the working bitmap; width and height
    // are the image's; no name, no kept bitmap, use count 0.
    explicit CVQBitmap(gfx::Bitmap* pImage);
    // Name = path, then LoadFromFile. A path that names no file leaves a
    // bitmap without images, width and height 0.
    explicit CVQBitmap(const CString& path);
    ~CVQBitmap() override;
    CVQBitmap(const CVQBitmap&) = delete;
    CVQBitmap& operator=(const CVQBitmap&) = delete;

    // Whether the path (Windows or POSIX form) names an existing file, as
    // LoadFromFile looks it up.
    static bool FileExists(const CString& path);

    // Rebuilds the bitmap from encoded picture bytes (a PNG as the store
    // writes it, or any format the drawing layer reads): the decoded image
    // becomes the kept bitmap and its premultiplied copy the working one.
    // Bytes that do not decode give a bitmap without a working image.
    static CVQBitmap* FromEncoded(const void* pData, size_t size);

    // A bitmap loaded from the file (LoadFromFile); null, *pRefusal saying
    // why, when the file cannot be read or the picture limits refuse it.
    static CVQBitmap* FromFile(const CString& path, CString* pRefusal);

    // Loads the file named by m_name: decoded, encoded as PNG in memory and
    // decoded again as the kept bitmap, with a premultiplied working copy.
    // The file is not held afterwards. Nothing changes, and the answer is
    // false with *pRefusal (when given) saying why, when no file of that
    // name can be read or it is past the picture limits (PictureFiles.h);
    // a file that is no picture leaves a bitmap without images.
    bool LoadFromFile(CString* pRefusal = nullptr);

    // The kept bitmap becomes what the encoded bytes decode to and the
    // working bitmap its premultiplied copy; width and height follow.
    void AdoptEncoded(const void* pData, size_t size);

    // False when either working bitmap is missing; otherwise whether the
    // two pictures are identical (BitmapsEqual, core/BitmapStore.h).
    bool IsEqual(const CVQBitmap* pOther) const;

    std::unique_ptr<uint8_t[]> m_rawBuffer;     // set and read by no code yet
    int32_t m_width = 0;                        // pixels
    int32_t m_height = 0;
    CString m_name;                             // the file loaded from, else empty
    std::unique_ptr<gfx::Bitmap> m_bitmap;      // working bitmap
    std::unique_ptr<gfx::Bitmap> m_keptBitmap;  // kept (source) bitmap
    int32_t m_reserved = 0;
    int32_t m_useCount = 0;                     // changed by the bitmap store only

private:
    CVQBitmap() = default;
};
