// Icon files for the icon tests: PNG pictures of given sizes put into the
// icon file format (header, 16-byte directory entries, the images).
#pragma once
#include "platform/graphics/Image.h"

#include "support/AppTestSupport.h"

#include <memory>
#include <utility>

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

inline void PutLe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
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

// Six pictures, 16 to 96 pixels square, each its own colour.
inline Bytes SixImageIconFile()
{
    std::vector<std::pair<int, Bytes>> images;
    for (int i = 0; i < 6; i++)
        images.emplace_back(16 * (i + 1), PngPicture(16 * (i + 1), 16 * (i + 1), 0xFF102030u + 0x200000u * i));
    return IconFile(images);
}
