// Stored wave samples to floats and back, the fixed-layout reader that
// loaders fall back on when CWaveFile refuses a file, and the bytes of a
// saved wave file. Files are opened here; components are not known.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Status codes that wave loaders report (and output).
enum EWaveLoadStatus
{
    kWaveEmpty = 0,
    kWaveLoading = 1,
    kWaveLoaded = 2,
    kWaveBadFile = 3,
    kWaveBadFormat = 4,
};

// Whether samples of that depth can be converted (16, 24 and 32 bits).
bool IsConvertibleDepth(int bitsPerSample);
// count samples of bits (16, 24, 32) and tag at pRaw into pOut: 16-bit /
// 32767, 24-bit / 2^23, 32-bit tag 1 x 2^-31, 32-bit other tags as IEEE
// floats. pRaw holds count * bits / 8 bytes.
void ConvertWaveSamples(const uint8_t* pRaw, size_t count, int bits, int formatTag, float* pOut);

// What the fixed-layout reader found.
struct CFixedWave
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;     // all channels, interleaved as stored
};

// Reads the fixed layout RIFF, WAVE, "fmt " (16 or 18 bytes, then a "fact"
// chunk after an 18-byte one), "data", in that order, from a Windows-form
// path. kWaveLoaded with *pOut filled; kWaveBadFile for a file that does not
// open, breaks that layout, holds no samples or fewer bytes than its "data"
// size announces; kWaveBadFormat for a depth other than 16, 24 or 32 bits
// (*pOut is then left alone).
int ReadWaveFileFixed(const char* path, CFixedWave* pOut);

// Encodings Save Wave writes, selected by the exact texts "int16", "int24",
// "int32", "float32" (anything else: int16).
enum class EWaveEncoding
{
    Int16,
    Int24,
    Int32,
    Float32,
};
EWaveEncoding WaveEncodingFromText(const char* text);

// The whole file: a 44-byte header (PCM) or 58-byte header with a "fact"
// chunk counting every value (float32), then count samples encoded. Integer
// encodings saturate: +1.0 and above give the largest value, -1.0 and below
// the smallest (int16 rounds half up; int24, int32 truncate toward zero).
std::vector<uint8_t> EncodeWaveFile(const float* pSamples, size_t count, int channels, int sampleRate,
                                    EWaveEncoding encoding);
