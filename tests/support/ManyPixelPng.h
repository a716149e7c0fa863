// A real PNG of many pixels in few bytes (one-bit grey, all black, deflated):
// 8192 x 8192 takes about 8 KB. What a small file or download can ask a
// decoder to fill; the test that uses it links zlib.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace manypixelpng
{
inline void PutBig32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBig32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}
}

inline std::string ManyPixelPng(uint32_t width, uint32_t height)
{
    using namespace manypixelpng;
    std::string header;
    PutBig32(header, width);
    PutBig32(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5);     // 1 bit, grey, deflate, no filter, no interlace
    // Each row: filter byte 0, then the row's bits, all 0.
    const std::vector<Bytef> raw(size_t(height) * (1 + (width + 7) / 8), 0);
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<Bytef> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    PutChunk(png, "IEND", std::string());
    return png;
}
