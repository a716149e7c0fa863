// The 16-bit stereo stream over PortAudio, through its JACK host API against
// a private dummy server: start results, a real second of blocks, a clean
// close and no "running" state after it.
#include "platform/audio/AudioStream.h"
#include "tests/platform/audio/JackTestServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

TEST(AudioStream, RunsThroughJackForASecondAndClosesCleanly)
{
    CJackTestServer server(48000, 256);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    const int device = CAudioStream::FindHostApiOutputDevice("JACK Audio Connection Kit");
    ASSERT_GE(device, 0);
    bool listed = false;
    for (const AudioStreamDevice& d : CAudioStream::EnumerateDevices())
        listed = listed || (d.id == device && d.hasOutput);
    EXPECT_TRUE(listed);

    CAudioStream stream;
    EXPECT_EQ(0.0, stream.GetSampleRate());
    std::atomic<int> frameCount {0};
    std::atomic<bool> sawInput {false};
    std::atomic<bool> oddBlock {false};
    ASSERT_EQ(0, stream.Start(device, device, 48000, [&](const int16_t* pIn, int16_t* pOut, int frames) {
        sawInput = sawInput || pIn != nullptr;
        oddBlock = oddBlock || frames != CAudioStream::kFramesPerBuffer;
        for (int i = 0; i < 2 * frames; ++i)
            pOut[i] = int16_t(i);
        frameCount += frames;
    }));
    EXPECT_TRUE(stream.IsRunning());
    EXPECT_EQ(48000.0, stream.GetSampleRate());
    EXPECT_EQ(-1, stream.Start(device, device, 48000, nullptr));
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
    ASSERT_EQ(0, stream.Start(device, device, 48000, nullptr));
    EXPECT_TRUE(stream.Stop());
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
