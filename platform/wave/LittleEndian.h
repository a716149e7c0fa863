// Little-endian fields of wave, wavetable and sample-map files, read from
// bytes whatever their alignment.
#pragma once
#include <cstdint>

inline uint32_t LoadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
           | static_cast<uint32_t>(p[3]) << 24;
}
