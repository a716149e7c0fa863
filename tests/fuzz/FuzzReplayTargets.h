// The fuzz targets linked into the replay program: each one's entry points,
// renamed at compile time from libFuzzer's fixed names (tests/fuzz/
// CMakeLists.txt writes the table).
#pragma once
#include <cstddef>
#include <cstdint>

struct CFuzzReplayTarget
{
    const char* name;                                   // "fuzz_wave_read"
    int (*initialize)(int* pArgc, char*** pArgv);       // null: the target has none
    int (*testOneInput)(const uint8_t* pData, size_t size);
};

extern const CFuzzReplayTarget g_fuzzReplayTargets[];
extern const size_t g_fuzzReplayTargetCount;
