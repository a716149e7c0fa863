// The 16-bit stereo stream over PortAudio, through its JACK host API against
// a private dummy server: start results, the default devices, a real second
// of blocks, a clean close and no "running" state after it, even when the
// close reports an error.
#include "platform/audio/AudioStream.h"
#include "tests/platform/audio/JackTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// A private dummy JACK server at 48000 Hz, 256 frames a period, and its
// PortAudio device (m_device); the test is skipped where jackd is missing.
class AudioStreamJackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.IsRunning())
            GTEST_SKIP() << "jackd is not available";
        m_device = CAudioStream::FindHostApiOutputDevice("JACK Audio Connection Kit");
        ASSERT_GE(m_device, 0);
    }

    CJackTestServer m_server {48000, 256};
    int m_device = -1;
};

TEST_F(AudioStreamJackTest, RunsThroughJackForASecondAndClosesCleanly)
{
    bool listed = false;
    for (const AudioStreamDevice& d : CAudioStream::EnumerateDevices())
        listed = listed || (d.id == m_device && d.hasOutput);
    EXPECT_TRUE(listed);

    CAudioStream stream;
    EXPECT_EQ(0.0, stream.GetSampleRate());
    std::atomic<int> frameCount {0};
    std::atomic<bool> sawInput {false};
    std::atomic<bool> oddBlock {false};
    ASSERT_EQ(0, stream.Start(m_device, m_device, 48000, [&](const int16_t* pIn, int16_t* pOut, int frames) {
        sawInput = sawInput || pIn != nullptr;
        oddBlock = oddBlock || frames != CAudioStream::kFramesPerBuffer;
        for (int i = 0; i < 2 * frames; ++i)
            pOut[i] = int16_t(i);
        frameCount += frames;
    }));
    EXPECT_TRUE(stream.IsRunning());
    EXPECT_EQ(48000.0, stream.GetSampleRate());
    EXPECT_EQ(-1, stream.Start(m_device, m_device, 48000, nullptr));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(stream.Stop());
    const int frames = frameCount.load();
    EXPECT_FALSE(stream.IsRunning());
    EXPECT_EQ(0.0, stream.GetSampleRate());
    // A real-time second: about 48000 frames, 256 at a time, full duplex.
    EXPECT_GE(frames, 30000);
    EXPECT_LE(frames, 70000);
    EXPECT_TRUE(sawInput.load());
    EXPECT_FALSE(oddBlock.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frames, frameCount.load()) << "a block ran after Stop returned";

    // Stopped streams start again; a second stop does nothing.
    ASSERT_EQ(0, stream.Start(m_device, m_device, 48000, nullptr));
    EXPECT_TRUE(stream.Stop());
    EXPECT_TRUE(stream.Stop());
}

// The dummy server runs at 48000 Hz, which PortAudio's JACK host insists on;
// its ports are the only devices, so they are the defaults too.
TEST_F(AudioStreamJackTest, RefusedRateGivesTwoAndDefaultDevicesOpenFullDuplex)
{
    CAudioStream stream;
    EXPECT_EQ(2, stream.Start(m_device, m_device, 44100, nullptr));
    EXPECT_FALSE(stream.IsRunning());
    EXPECT_EQ(0.0, stream.GetSampleRate());

    std::atomic<int> inputBlocks {0};
    ASSERT_EQ(0, stream.Start(-1, -1, 48000, [&](const int16_t* pIn, int16_t* pOut, int frames) {
        if (pIn)
            inputBlocks++;
        std::fill(pOut, pOut + 2 * frames, int16_t(0));
    }));
    EXPECT_EQ(48000.0, stream.GetSampleRate());
    EXPECT_EQ(-1, stream.Start(-1, -1, 48000, nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(stream.Stop());
    EXPECT_GT(inputBlocks.load(), 0);
}

// A close that reports an error still leaves nothing running: a "running"
// state that outlived it would refuse every later start with -1.
TEST_F(AudioStreamJackTest, FailedCloseLeavesNoRunningStateBehind)
{
    CAudioStream stream;
    std::atomic<int> blocks {0};
    const auto count = [&](const int16_t*, int16_t* pOut, int frames) {
        std::fill(pOut, pOut + 2 * frames, int16_t(0));
        blocks++;
    };
    ASSERT_EQ(0, stream.Start(m_device, m_device, 48000, count));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CAudioStream::FailNextCloseForTesting();
    EXPECT_FALSE(stream.Stop());
    EXPECT_FALSE(stream.IsRunning());
    EXPECT_EQ(0.0, stream.GetSampleRate());
    const int stopped = blocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stopped, blocks.load()) << "a block ran after the failed close";

    // The failure was one close's: the stream starts and closes cleanly again.
    ASSERT_EQ(0, stream.Start(m_device, m_device, 48000, count));
    EXPECT_TRUE(stream.Stop());
}

TEST(AudioStream, NoDeviceIsAFailureNotARunningStream)
{
    CAudioStream stream;
    EXPECT_EQ(1, stream.Start(100000, 100000, 44100, nullptr));
    EXPECT_FALSE(stream.IsRunning());
    EXPECT_EQ(0.0, stream.GetSampleRate());
}

} // namespace
