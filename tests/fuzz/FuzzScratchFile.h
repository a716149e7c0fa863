// The fuzzers whose readers take a path: the input written whole to a
// scratch file of the process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// False when the file cannot be written (the input is then skipped).
inline bool WriteScratchFile(const std::string& path, const uint8_t* pData, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool whole = std::fwrite(pData, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}
