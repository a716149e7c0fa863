// Driver sample conversions: the four handled types in both directions,
// silence for the others, and the no-clipping rule on output.
#include "platform/audio/AudioDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Fixed tables of samples drive ConvertDriverToFloat and ConvertFloatToDriver one sample at a
// time; a seven-sample round trip and the unhandled types then go through both. Integer samples
// are written as bytes, least significant first. The two directions scale differently: a 16-bit
// sample is read as value / 32768, while the written values fit a scale of 32767.5 cut toward
// zero. Buffers start with a filler value, so that a missing write or one past the end shows.
struct InputCase
{
    int type;
    std::vector<uint8_t> bytes;
    float expected;
};

TEST(SampleConvert, DriverSamplesBecomeFloats)
{
    // Bytes 0x00, 0x40 make 0x4000, which is 16384 / 32768 = 0.5. The largest positive sample
    // stays just below 1.0, while the most negative one gives exactly -1.0.
    const InputCase cases[] = {
        {sampleInt16, {0x00, 0x80}, -1.0f},
        {sampleInt16, {0x00, 0x40}, 0.5f},
        {sampleInt16, {0xFF, 0x7F}, 32767.0f / 32768.0f},
        {sampleInt24, {0x00, 0x00, 0x80}, -1.0f},
        {sampleInt24, {0x00, 0x00, 0x40}, 0.5f},
        {sampleInt24, {0xFF, 0xFF, 0x7F}, float(8388607.0 / 8388608.0)},
        {sampleInt32, {0x00, 0x00, 0x00, 0x80}, -1.0f},
        {sampleInt32, {0x00, 0x00, 0x00, 0xC0}, -0.5f},
    };
    for (const InputCase& c : cases)
    {
        // 99 is no expected result, so a conversion that writes nothing fails the comparison.
        float value = 99.0f;
        ConvertDriverToFloat(c.type, c.bytes.data(), &value, 1);
        EXPECT_FLOAT_EQ(c.expected, value) << "type " << c.type;
    }
}

struct OutputCase
{
    int type;
    float value;
    std::vector<uint8_t> expected;
};

TEST(SampleConvert, FloatsBecomeDriverSamplesUnclipped)
{
    // 1.5 shows what unclipped means: 1.5 * 32767.5 = 49151.25 is stored as 0xBFFF, which a 16-bit
    // reader takes as -16385 instead of full scale.
    const OutputCase cases[] = {
        {sampleInt16, 1.0f, {0xFF, 0x7F}},                     // 32767
        {sampleInt16, -1.0f, {0x01, 0x80}},                    // -32767
        {sampleInt16, 1.5f, {0xFF, 0xBF}},                     // 49151, low 16 bits
        {sampleInt16, 0.9999f, {0xFC, 0x7F}},                  // 32764.2 truncated toward zero
        {sampleInt24, 1.0f, {0xFF, 0xFF, 0x7F}},               // 8388607
        {sampleInt24, -1.0f, {0x01, 0x00, 0x80}},              // -8388607
        {sampleInt32, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},         // 2147483647
        {sampleInt32, -1.0f, {0x01, 0x00, 0x00, 0x80}},        // -2147483647
        {sampleInt32, 0.5f, {0xFF, 0xFF, 0xFF, 0x3F}},         // 1073741823
    };
    for (const OutputCase& c : cases)
    {
        // The extra last byte is a guard: it is left out of the comparison with the expected bytes
        // and must still be 0xEE afterwards.
        std::vector<uint8_t> bytes(c.expected.size() + 1, 0xEE);
        ConvertFloatToDriver(c.type, &c.value, bytes.data(), 1);
        EXPECT_EQ(c.expected, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1))
            << "type " << c.type << " value " << c.value;
        EXPECT_EQ(0xEE, bytes.back()) << "wrote past one sample of type " << c.type;
    }
}

TEST(SampleConvert, FloatTypeIsCopiedAndOddCountsRoundTrip)
{
    // Seven samples: one group of four and three single ones.
    const std::vector<float> source {0.0f, 0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f};
    for (int type : {sampleInt16, sampleInt24, sampleInt32, sampleFloat32})
    {
        std::vector<uint8_t> driver(source.size() * size_t(AudioSampleTypeSize(type)) + 4, 0xEE);
        std::vector<float> back(source.size() + 1, 42.0f);
        ConvertFloatToDriver(type, source.data(), driver.data(), int(source.size()));
        ConvertDriverToFloat(type, driver.data(), back.data(), int(source.size()));
        // The tolerance is just over one 16-bit step (1 / 32768). 0.25 is written as 8191 and
        // comes back as 8191 / 32768, one step low.
        for (size_t i = 0; i < source.size(); ++i)
            EXPECT_NEAR(source[i], back[i], 1.0 / 32000.0) << "type " << type << " sample " << i;
        EXPECT_EQ(42.0f, back.back());
        EXPECT_EQ(0xEE, driver[source.size() * size_t(AudioSampleTypeSize(type))]);
    }
}

TEST(SampleConvert, UnhandledTypesGiveSilenceOfTheirSize)
{
    const uint8_t loud[16] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
                              0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};
    float floats[2] = {1.0f, 1.0f};
    // Loud input and floats preset to 1 make sure that the zeros were written, not left over or
    // converted.
    ConvertDriverToFloat(2, loud, floats, 2);
    EXPECT_EQ(0.0f, floats[0]);
    EXPECT_EQ(0.0f, floats[1]);

    struct SizeCase
    {
        int type;
        int size;
    };
    const SizeCase sizes[] = {{0, 2}, {1, 3}, {2, 4}, {9, 4}, {26, 4}, {4, 8}, {20, 8}, {5, 0}, {13, 0}, {28, 0}};
    const float ones[2] = {1.0f, 1.0f};
    for (const SizeCase& c : sizes)
    {
        EXPECT_EQ(c.size, AudioSampleTypeSize(c.type)) << "type " << c.type;
        // Two samples of the largest size, 8 bytes, and one guard byte.
        uint8_t bytes[17];
        std::memset(bytes, 0xEE, sizeof bytes);
        ConvertFloatToDriver(c.type, ones, bytes, 2);
        // Type 1 has size 3, so bytes 0 to 5 become zero and 6 to 16 keep 0xEE. With size 0
        // nothing may be written.
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(i < 2 * c.size ? 0x00 : 0xEE, bytes[i]) << "type " << c.type << " byte " << i;
    }
}

} // namespace
