// The offline driver's file when writing fails: a file that cannot be opened
// and a file-size limit reached before, at and inside the blocks. The driver
// says which file and why, stops, is never "finished", and leaves a header
// that claims no more frames than the file holds.
#include "platform/audio/AudioDriverOffline.h"
#include "tests/platform/audio/RecordingCallbacks.h"
#include "tests/platform/file/FileTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace
{

uint32_t U32At(const Bytes& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, &bytes[offset], 4);
    return value;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr int kChannels = 2;
constexpr int kFrameBytes = 4 * kChannels;
constexpr int kBlock = 512;

OfflineDriverSetup SetupFor(const std::string& path)
{
    OfflineDriverSetup setup;
    setup.filePath = path;
    setup.seconds = 1.0;
    setup.sampleRate = 48000.0;
    setup.outputs = kChannels;
    setup.blockSize = kBlock;
    return setup;
}

// A driver of two outputs with its buffers made, ready to start.
std::unique_ptr<CAudioDriverOffline> MakeDriver(const std::string& path, CRecordingCallbacks* pCallbacks)
{
    auto pDriver = std::make_unique<CAudioDriverOffline>(SetupFor(path));
    EXPECT_TRUE(pDriver->Init());
    AudioBufferInfo infos[kChannels] = {{false, 0, {}}, {false, 1, {}}};
    EXPECT_EQ(audioOk, pDriver->CreateBuffers(infos, kChannels, kBlock, pCallbacks));
    return pDriver;
}

TEST(AudioDriverOffline, AFileThatCannotBeOpenedIsNamedWithTheReason)
{
    CTempFolder folder;
    const std::string path = folder / "no-such-folder/out.wav";
    CRecordingCallbacks callbacks;
    auto pDriver = MakeDriver(path, &callbacks);
    EXPECT_EQ(audioNotPresent, pDriver->Start());
    EXPECT_EQ("the offline audio file " + path + " could not be opened (No such file or directory)",
              pDriver->GetFailureReason());
    EXPECT_FALSE(pDriver->IsRunning());
    EXPECT_TRUE(callbacks.Stops().empty()) << "a start that failed is no stop";
}

struct CLimitCase
{
    const char* name;
    rlim_t limit;                   // bytes the file may reach
    bool starts;                    // the header of no frames fits
};

void PrintTo(const CLimitCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.limit);
}

class AudioDriverOfflineLimitTest : public ::testing::TestWithParam<CLimitCase>
{
};

TEST_P(AudioDriverOfflineLimitTest, AFullFileStopsTheRenderAndKeepsAnHonestHeader)
{
    const CLimitCase& c = GetParam();
    CTempFolder folder;
    const std::string path = folder / "out.wav";
    CRecordingCallbacks callbacks;
    auto pDriver = MakeDriver(path, &callbacks);
    {
        CFileSizeLimit limit(c.limit);
        const int started = pDriver->Start();
        if (!c.starts)
        {
            EXPECT_EQ(audioNotPresent, started);
            EXPECT_EQ("the offline audio file " + path + " could not be written (File too large)",
                      pDriver->GetFailureReason());
            EXPECT_FALSE(std::filesystem::exists(path)) << "a file without a whole header is removed";
            return;
        }
        ASSERT_EQ(audioOk, started);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (callbacks.Stops().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(audioOk, pDriver->Stop());
    }
    const std::vector<std::string> stops = callbacks.Stops();
    ASSERT_EQ(1u, stops.size());
    EXPECT_EQ("the offline audio file " + path + " could not be written (File too large)", stops[0]);
    EXPECT_EQ(stops[0], pDriver->GetFailureReason());
    EXPECT_FALSE(pDriver->IsFinished());

    // Whole frames only, as many as the header says and the driver counted.
    const Bytes file = ReadAll(path);
    const int64_t frames = (int64_t(c.limit) - 44) / kFrameBytes;
    ASSERT_EQ(size_t(44 + frames * kFrameBytes), file.size());
    EXPECT_EQ(0, std::memcmp(file.data(), "RIFF", 4));
    EXPECT_EQ(file.size() - 8, U32At(file, 4));
    EXPECT_EQ(0, std::memcmp(&file[36], "data", 4));
    EXPECT_EQ(file.size() - 44, U32At(file, 40));
    EXPECT_EQ(frames, pDriver->GetFramesWritten());
    EXPECT_LT(frames, 48000);
}

INSTANTIATE_TEST_SUITE_P(Limits, AudioDriverOfflineLimitTest, ::testing::Values(
    CLimitCase{"HeaderDoesNotFit", 20, false},
    CLimitCase{"InsideTheFirstBlock", 44 + 1000, true},
    CLimitCase{"AtABlockBoundary", 44 + 3 * kBlock * kFrameBytes, true},
    CLimitCase{"InsideAFrame", 44 + 10 * kBlock * kFrameBytes + 6, true}),
    RowName());

} // namespace
