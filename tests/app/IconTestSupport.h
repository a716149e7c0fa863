// Icon files for the icon tests: PNG pictures or device-independent
// bitmaps (a 40-byte header, the colour table, the pixels bottom up, the
// 1-bit mask) of given sizes put into the icon file format (header, 16-byte
// directory entries, the images).
#pragma once
#include "platform/graphics/Image.h"

#include "support/AppTestSupport.h"

#include <memory>
#include <utility>

inline void PutLe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A size x size bitmap image of one colour as an icon holds it: the header's
// height counts the pixels and the mask (twice the picture's), 32 bits a
// pixel (alpha from the colour), 24, or 8 and 4 through a colour table
// whose first entry is the colour; the mask clear (every pixel shown).
inline Bytes DibPicture(int size, uint32_t argb, int bitsPerPixel = 32)
{
    const int colours = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    const size_t pixelStride = (size_t(size) * size_t(bitsPerPixel) + 31) / 32 * 4;
    const size_t maskStride = (size_t(size) + 31) / 32 * 4;
    Bytes image;
    PutLe(image, 40, 4);
    PutLe(image, uint32_t(size), 4);
    PutLe(image, uint32_t(2 * size), 4);
    PutLe(image, 1, 2);
    PutLe(image, uint32_t(bitsPerPixel), 2);
    PutLe(image, 0, 4);                         // no compression
    PutLe(image, uint32_t((pixelStride + maskStride) * size_t(size)), 4);
    PutLe(image, 0, 4);
    PutLe(image, 0, 4);
    PutLe(image, 0, 4);                         // colours used: all the depth gives
    PutLe(image, 0, 4);
    for (int c = 0; c < colours; c++)
        PutLe(image, c == 0 ? argb & 0xFFFFFFu : 0u, 4);
    for (int y = 0; y < size; y++)
    {
        Bytes row;
        for (int x = 0; x < size; x++)
        {
            if (bitsPerPixel == 32)
                PutLe(row, argb, 4);
            else if (bitsPerPixel == 24)
                PutLe(row, argb & 0xFFFFFFu, 3);
        }
        row.resize(pixelStride, 0);             // palette index 0 everywhere
        image = image + row;
    }
    image.resize(image.size() + maskStride * size_t(size), 0);
    return image;
}

// A w x h PNG picture of one colour.
inline Bytes PngPicture(int width, int height, uint32_t argb)
{
    gfx::Bitmap bitmap(width, height, gfx::PixelFormat32bppARGB);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            bitmap.SetPixel(x, y, gfx::Color(argb));
    std::vector<uint8_t> png;
    bitmap.Save(&png, "image/png");
    return png;
}


// An icon file of the images (sizes below 256 stored as they are), each
// entry with planes 1 and 32 bits per pixel.
inline Bytes IconFile(const std::vector<std::pair<int, Bytes>>& images)
{
    Bytes file;
    PutLe(file, 0, 2);
    PutLe(file, 1, 2);
    PutLe(file, static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const auto& [size, bytes] : images)
    {
        file.push_back(static_cast<uint8_t>(size));
        file.push_back(static_cast<uint8_t>(size));
        file.push_back(0);
        file.push_back(0);
        PutLe(file, 1, 2);
        PutLe(file, 32, 2);
        PutLe(file, static_cast<uint32_t>(bytes.size()), 4);
        PutLe(file, offset, 4);
        offset += static_cast<uint32_t>(bytes.size());
    }
    for (const auto& image : images)
        file = file + image.second;
    return file;
}

// The colour of picture i of the six-image icons.
constexpr uint32_t SixImageColour(size_t i)
{
    return 0xFF102030u + 0x200000u * uint32_t(i);
}

// Six pictures, 16 to 96 pixels square, each its own colour: PNG
// pictures, or 32-bit bitmaps.
inline Bytes SixImageIconFile(bool bitmaps = false)
{
    std::vector<std::pair<int, Bytes>> images;
    for (int i = 0; i < 6; i++)
    {
        const int size = 16 * (i + 1);
        images.emplace_back(size, bitmaps ? DibPicture(size, SixImageColour(size_t(i)))
                                          : PngPicture(size, size, SixImageColour(size_t(i))));
    }
    return IconFile(images);
}
