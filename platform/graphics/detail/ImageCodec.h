// Decoding and encoding of image files for Image and Bitmap: gdk-pixbuf
// reads every format and writes PNG, JPEG and TIFF; BMP and GIF are
// written by our own encoders (BmpEncoder.cpp, GifEncoder.cpp).
#pragma once
#include "platform/graphics/Types.h"
#include "platform/graphics/detail/BitmapStore.h"

#include <memory>
#include <string>
#include <vector>

namespace gfx::detail
{

// The first frame of an encoded picture: 32bppARGB when it has alpha,
// 24bppRGB otherwise. Null with *status UnknownImageFormat (or
// OutOfMemory) when the bytes are no picture we can read, ValueOverflow
// when it has more than maxPixels pixels (or more than the layer ever
// decodes), which is known before its pixels are decoded. *pClaimed gets
// the size the picture's header claims, 0 x 0 when none was read.
std::unique_ptr<BitmapStore> DecodeImage(const uint8_t* data, size_t size, std::string* mimeType, Status* status,
                                         long long maxPixels = kAnyPictureSize, PictureSize* pClaimed = nullptr);

// True when some pixel has alpha below 255.
bool AnyPixelNotOpaque(const BitmapStore& store);

Status EncodeImage(const BitmapStore& store, const char* mimeType, std::vector<uint8_t>& out);

// BMP: 24 bits per pixel for pictures without alpha; otherwise 32 bits
// with a version-5 header whose masks include alpha, so alpha survives.
std::vector<uint8_t> EncodeBmp(const BitmapStore& store);

// GIF89a with one 256-entry palette: exact when the picture has at most
// 255 colours, else a median-cut palette; pixels with alpha below 128
// become the transparent index.
std::vector<uint8_t> EncodeGif(const BitmapStore& store);

} // namespace gfx::detail
