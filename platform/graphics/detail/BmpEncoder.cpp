// Our BMP writer: 24-bit rows for opaque pictures, 32-bit rows with a
// version-5 header and an alpha mask otherwise. Rows bottom-up, padded.
#include "platform/graphics/detail/ImageCodec.h"

namespace gfx::detail
{

namespace
{

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

std::vector<uint8_t> EncodeBmp(const BitmapStore& store)
{
    const bool alpha = AnyPixelNotOpaque(store);
    const uint32_t w = uint32_t(store.Width()), h = uint32_t(store.Height());
    const uint32_t bytesPerPixel = alpha ? 4 : 3;
    const uint32_t rowBytes = (w * bytesPerPixel + 3) & ~3u;
    const uint32_t infoSize = alpha ? 124 : 40;
    const uint32_t offset = 14 + infoSize;
    const uint32_t imageSize = rowBytes * h;
    const uint32_t pixelsPerMetre = 3780;   // 96 dpi

    std::vector<uint8_t> out;
    out.reserve(offset + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageSize);
    Put32(out, 0);
    Put32(out, offset);

    Put32(out, infoSize);
    Put32(out, w);
    Put32(out, h);                  // positive: bottom-up rows
    Put16(out, 1);
    Put16(out, bytesPerPixel * 8);
    Put32(out, alpha ? 3 : 0);      // BI_BITFIELDS : BI_RGB
    Put32(out, imageSize);
    Put32(out, pixelsPerMetre);
    Put32(out, pixelsPerMetre);
    Put32(out, 0);
    Put32(out, 0);
    if (alpha)
    {
        Put32(out, 0x00FF0000);     // red, green, blue, alpha masks
        Put32(out, 0x0000FF00);
        Put32(out, 0x000000FF);
        Put32(out, 0xFF000000);
        Put32(out, 0x73524742);     // 'sRGB'
        for (int i = 0; i < 9 + 3; ++i)
            Put32(out, 0);          // end points and gammas, unused for sRGB
        Put32(out, 4);              // intent: images
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
    }

    store.ForPixelRead();
    for (uint32_t row = 0; row < h; ++row)
    {
        const uint8_t* src = store.Row(int(h - 1 - row));
        size_t start = out.size();
        for (uint32_t x = 0; x < w; ++x)
        {
            uint32_t argb = ReadPixel(src, int(x), store.Format());
            out.push_back(uint8_t(argb));
            out.push_back(uint8_t(argb >> 8));
            out.push_back(uint8_t(argb >> 16));
            if (alpha)
                out.push_back(uint8_t(argb >> 24));
        }
        out.resize(start + rowBytes, 0);
    }
    return out;
}

} // namespace gfx::detail
