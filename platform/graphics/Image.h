// Images: Bitmap (pixels in one of four formats, loaded from and saved to
// PNG, JPEG, BMP, GIF and TIFF by MIME type), BitmapData for LockBits and
// CachedBitmap for presenting. Codecs are in detail/ImageCodec.cpp.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace gfx
{

namespace detail
{
class BitmapStore;
}

class Bitmap;

// The pixels of a locked area: Width x Height pixels in PixelFormat, rows
// Stride bytes apart from Scan0. Reserved belongs to the bitmap.
struct BitmapData
{
    unsigned Width = 0;
    unsigned Height = 0;
    int Stride = 0;
    gfx::PixelFormat PixelFormat = PixelFormatUndefined;
    void* Scan0 = nullptr;
    uintptr_t Reserved = 0;
};

// The base of pictures. Every image of this layer is a Bitmap; a failed
// load leaves an image of size 0 whose drawing draws nothing.
class Image : public StatusHolder
{
public:
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Decodes a file (any format the codecs read); the file is read at once
    // and not referred to afterwards. The path may be in the system's
    // Windows form. Never null; check GetLastStatus.
    static Image* FromFile(const char* fileName);

    unsigned GetWidth() const;
    unsigned GetHeight() const;
    PixelFormat GetPixelFormat() const;
    REAL GetHorizontalResolution() const { return m_dpiX; }
    REAL GetVerticalResolution() const { return m_dpiY; }
    // The MIME type of the decoded file ("image/png", ...); empty when the
    // image was not decoded from one.
    const std::string& GetRawFormat() const { return m_rawFormat; }

    // A full copy, as a Bitmap.
    virtual Image* Clone() const;

    // Encodes with the encoder of mimeType: "image/png", "image/jpeg",
    // "image/bmp", "image/gif" or "image/tiff". UnknownImageFormat for any
    // other type; Win32Error when the file cannot be written.
    Status Save(const char* fileName, const char* mimeType) const;
    Status Save(std::vector<uint8_t>* bytes, const char* mimeType) const;

    // The layer's own pixel store; null for an image without pixels.
    detail::BitmapStore* GetStore() const { return m_store.get(); }

protected:
    Image();
    explicit Image(std::unique_ptr<detail::BitmapStore> store);
    void Adopt(std::unique_ptr<detail::BitmapStore> store);

    std::unique_ptr<detail::BitmapStore> m_store;
    REAL m_dpiX = 96;
    REAL m_dpiY = 96;
    std::string m_rawFormat;
};

class Bitmap : public Image
{
public:
    // All pixels transparent black (black for formats without alpha). A
    // size of 0 or less, or beyond 32767, gives an image without pixels and
    // InvalidParameter.
    Bitmap(int width, int height, PixelFormat format = PixelFormat32bppARGB);
    // Copies width x height pixels of format from scan0 (rows stride bytes
    // apart).
    Bitmap(int width, int height, int stride, PixelFormat format, const uint8_t* scan0);
    explicit Bitmap(const char* fileName);
    ~Bitmap() override;

    static Bitmap* FromFile(const char* fileName);
    // Decodes an encoded picture held in memory; the bytes are not kept.
    // With maxPixels (kAnyPictureSize: none), a picture of more pixels is
    // refused before its pixels are decoded: an image without pixels and
    // ValueOverflow. *pClaimed (when given) gets the size the picture's
    // header claims, 0 x 0 when none could be read.
    static Bitmap* FromMemory(const void* data, size_t size, long long maxPixels = kAnyPictureSize,
                              PictureSize* pClaimed = nullptr);

    Image* Clone() const override;
    // A copy of an area converted to format; null (and a status) when the
    // area is not inside the bitmap or the format is not supported.
    Bitmap* Clone(const Rect& rect, PixelFormat format) const;
    Bitmap* Clone(const RectF& rect, PixelFormat format) const;
    Bitmap* Clone(int x, int y, int width, int height, PixelFormat format) const;

    // Straight (not premultiplied) ARGB whatever the format.
    Status GetPixel(int x, int y, Color* color) const;
    Status SetPixel(int x, int y, const Color& color);

    // Gives the pixels of rect (the whole bitmap when null) in format, for
    // reading and/or writing (ImageLockMode flags). With
    // ImageLockModeUserInputBuf the caller's Scan0 and Stride are used. One
    // lock at a time (WrongState otherwise); written pixels reach the bitmap
    // at UnlockBits.
    Status LockBits(const Rect* rect, unsigned flags, PixelFormat format, BitmapData* lockedData);
    Status UnlockBits(BitmapData* lockedData);

    Status SetResolution(REAL xdpi, REAL ydpi);

    static bool IsSupportedFormat(PixelFormat format);

private:
    explicit Bitmap(std::unique_ptr<detail::BitmapStore> store);
    friend class Image;

    struct Lock;
    std::unique_ptr<Lock> m_lock;
};

// The MIME types that Image::Save can encode, in a fixed order.
std::vector<std::string> GetImageEncoderMimeTypes();
bool IsImageEncoderAvailable(const char* mimeType);

class Graphics;

// A premultiplied copy of a bitmap made for fast presenting: drawn at a
// device position whatever the world transform's scaling.
class CachedBitmap : public StatusHolder
{
public:
    CachedBitmap(Bitmap* bitmap, Graphics* graphics);
    ~CachedBitmap();
    CachedBitmap(const CachedBitmap&) = delete;
    CachedBitmap& operator=(const CachedBitmap&) = delete;
    const Bitmap* GetBitmap() const { return m_copy.get(); }

private:
    std::unique_ptr<Bitmap> m_copy;
};

} // namespace gfx
