// The host's run of a plug-in against Debian's lv2apply on the same file:
// the same samples, within float rounding, for effects of mda-lv2 and
// swh-lv2 run in blocks of the engine's usual size.
#include "platform/lv2/Lv2Plugin.h"
#include "tests/support/CaseNames.h"
#include "tests/support/InterleavedWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
constexpr int kRate = 44100;
constexpr int kFrames = 3 * kRate / 2;
constexpr int kBlock = 256;

// Two channels, interleaved: a sine and a slower one with a burst of
// rising ramps in the middle.
std::vector<float> MakeInput()
{
    std::vector<float> samples(size_t(kFrames) * 2);
    for (int i = 0; i < kFrames; i++)
    {
        samples[size_t(2 * i)] = 0.5f * std::sin(float(i) * 0.031f);
        const float burst = (i > kRate / 2 && i < kRate) ? float(i % 300) / 600.0f : 0.0f;
        samples[size_t(2 * i + 1)] = 0.3f * std::sin(float(i) * 0.007f) + burst;
    }
    return samples;
}

struct ApplyCase
{
    std::string name;
    std::string uri;
};
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class Lv2ApplyCompareTest : public ::testing::TestWithParam<ApplyCase>
{
};

TEST_P(Lv2ApplyCompareTest, OurRunEqualsLv2apply)
{
    const ApplyCase& c = GetParam();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("lv2apply_" + c.name);
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "in.wav").string(), out = (folder / "out.wav").string();
    const std::vector<float> input = MakeInput();
    ASSERT_TRUE(WriteInterleavedWave(in, input, 2, kRate));
    const std::string command = "lv2apply -i '" + in + "' -o '" + out + "' '" + c.uri + "' > /dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    int channels = 0;
    const std::vector<float> expected = ReadInterleavedWave(out, &channels);
    ASSERT_EQ(size_t(kFrames) * size_t(channels), expected.size());

    CLv2Plugin plugin(nullptr, CLv2World::ForFolder(""));
    ASSERT_EQ(CLv2Plugin::kLoaded, plugin.Load(c.uri, kRate, kBlock)) << plugin.GetError();
    ASSERT_EQ(channels, plugin.GetNumOutputs());
    const int ins = plugin.GetNumInputs();
    std::vector<std::vector<float>> inBlocks{ size_t(ins), std::vector<float>(size_t(kBlock)) };
    std::vector<std::vector<float>> outBlocks{ size_t(channels), std::vector<float>(size_t(kBlock)) };
    std::vector<float*> pIns, pOuts;
    for (auto& b : inBlocks)
        pIns.push_back(b.data());
    for (auto& b : outBlocks)
        pOuts.push_back(b.data());
    float worst = 0.0f;
    for (int first = 0; first < kFrames; first += kBlock)
    {
        const int n = std::min(kBlock, kFrames - first);
        for (int ch = 0; ch < ins; ch++)
        {
            for (int i = 0; i < n; i++)
                inBlocks[size_t(ch)][size_t(i)] = input[size_t(2 * (first + i) + std::min(ch, 1))];
        }
        plugin.Process(pIns.data(), pOuts.data(), n);
        for (int ch = 0; ch < channels; ch++)
        {
            for (int i = 0; i < n; i++)
                worst = std::max(worst, std::fabs(outBlocks[size_t(ch)][size_t(i)] -
                                                  expected[size_t((first + i) * channels + ch)]));
        }
    }
    EXPECT_LE(worst, 1e-6f);
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Plugins, Lv2ApplyCompareTest,
                         ::testing::Values(ApplyCase{ "MdaOverdrive", "http://drobilla.net/plugins/mda/Overdrive" },
                                           ApplyCase{ "MdaDelay", "http://drobilla.net/plugins/mda/Delay" },
                                           ApplyCase{ "SwhDjEq", "http://plugin.org.uk/swh-plugins/dj_eq" }),
                         RowName());
}
