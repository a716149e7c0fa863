// Conversions between a driver's sample types and the engine's 32-bit float
// blocks. The driver base class and the back ends are in their own files.
#include "platform/audio/AudioDriver.h"

#include <cstring>

namespace
{

// Truncation toward zero, then the low bits: no clipping, as drivers of
// this kind expect.
inline uint32_t Truncate(double value)
{
    // The signed step keeps negative values defined: -1.5 becomes -1, then 0xFFFFFFFF, whose low
    // bytes are its two's complement form at each width the writers store.
    return uint32_t(int64_t(value));
}

void ReadInt16(const uint8_t* p, float* pTarget, int count)
{
    for (int i = 0; i < count; ++i, p += 2)
        pTarget[i] = float(int16_t(uint16_t(p[0] | (p[1] << 8)))) * (1.0f / 32768.0f);
}

void ReadInt24(const uint8_t* p, float* pTarget, int count)
{
    for (int i = 0; i < count; ++i, p += 3)
    {
        // The sample sits in the top 24 bits so that its sign lands in bit 31; the factor 1/256
        // undoes the shift. Bytes 00 00 80 give -2147483648, then -8388608, then -1.0.
        const int32_t value = int32_t((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24));
        pTarget[i] = float(double(value) * (1.0 / 256.0) * (1.0 / 8388608.0));
    }
}

void ReadInt32(const uint8_t* p, float* pTarget, int count)
{
    for (int i = 0; i < count; ++i, p += 4)
    {
        const int32_t value = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                      (uint32_t(p[3]) << 24));
        // Scaled in double, so rounding to float happens once, at the end; the largest value,
        // 2147483647, comes out as 1.0.
        pTarget[i] = float(double(value) * (1.0 / 2147483648.0));
    }
}

void WriteInt16(const float* pSource, uint8_t* p, int count)
{
    for (int i = 0; i < count; ++i, p += 2)
    {
        // 1.0 gives 32767 and -1.0 gives -32767. Input beyond that range wraps: 1.5 gives 49151,
        // which reads back as -16385.
        const uint32_t value = Truncate(double(pSource[i]) * 32767.49999);
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
    }
}

void WriteInt24(const float* pSource, uint8_t* p, int count)
{
    for (int i = 0; i < count; ++i, p += 3)
    {
        const uint32_t value = Truncate(double(pSource[i]) * 8388607.0);
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value >> 16);
    }
}

void WriteInt32(const float* pSource, uint8_t* p, int count)
{
    for (int i = 0; i < count; ++i, p += 4)
    {
        // The factor must stay a double: as a float it would round to 2147483648, and 1.0 would
        // wrap to the most negative sample.
        const uint32_t value = Truncate(double(pSource[i]) * 2147483647.49999);
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value >> 16);
        p[3] = uint8_t(value >> 24);
    }
}

} // namespace

int AudioSampleTypeSize(int sampleType)
{
    switch (sampleType)
    {
    case 0:
    case sampleInt16:
        return 2;
    case 1:
    case sampleInt24:
        return 3;
    case 2: case 3: case 8: case 9: case 10: case 11:
    case sampleInt32: case sampleFloat32:
    case 24: case 25: case 26: case 27:
        return 4;
    case 4:
    case 20:
        return 8;
    default:
        return 0;
    }
}

void ConvertDriverToFloat(int sampleType, const void* pSource, float* pTarget, int count)
{
    // A negative count would turn into a huge size_t in the memcpy and memset calls below.
    if (count <= 0)
        return;
    const auto* p = static_cast<const uint8_t*>(pSource);
    switch (sampleType)
    {
    case sampleInt16:
        ReadInt16(p, pTarget, count);
        break;
    case sampleInt24:
        ReadInt24(p, pTarget, count);
        break;
    case sampleInt32:
        ReadInt32(p, pTarget, count);
        break;
    case sampleFloat32:
        std::memcpy(pTarget, p, sizeof(float) * size_t(count));
        break;
    default:
        // A type without a reader yields silence, and pSource is not read.
        std::memset(pTarget, 0, sizeof(float) * size_t(count));
        break;
    }
}

void ConvertFloatToDriver(int sampleType, const float* pSource, void* pTarget, int count)
{
    if (count <= 0)
        return;
    auto* p = static_cast<uint8_t*>(pTarget);
    switch (sampleType)
    {
    case sampleInt16:
        WriteInt16(pSource, p, count);
        break;
    case sampleInt24:
        WriteInt24(pSource, p, count);
        break;
    case sampleInt32:
        WriteInt32(pSource, p, count);
        break;
    case sampleFloat32:
        std::memcpy(p, pSource, sizeof(float) * size_t(count));
        break;
    default:
        // AudioSampleTypeSize knows more types than there are writers for, so those get zeros of
        // the right length: 64 samples of type 20 clear 512 bytes. An unknown type has size 0 and
        // leaves the target untouched.
        std::memset(p, 0, size_t(AudioSampleTypeSize(sampleType)) * size_t(count));
        break;
    }
}
