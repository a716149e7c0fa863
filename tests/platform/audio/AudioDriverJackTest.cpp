// The JACK driver against a private dummy server: format queries, a real
// run of blocks on JACK's thread and a clean stop.
#include "platform/audio/AudioDriver.h"
#include "tests/platform/audio/JackTestServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

class CCountingCallbacks : public IAudioDriverCallbacks
{
public:
    void BufferSwitch(int index, bool directProcess) override
    {
        m_lastIndex = index;
        m_direct = directProcess;
        ++m_blocks;
    }
    void SampleRateDidChange(double) override {}

    std::atomic<int> m_blocks {0};
    std::atomic<int> m_lastIndex {-1};
    std::atomic<bool> m_direct {false};
};

TEST(AudioDriverJack, WithoutAServerItDoesNotInitialise)
{
    setenv("JACK_DEFAULT_SERVER", "schematic-no-such-server", 1);
    auto pDriver = CreateAudioDriverJack();
    ASSERT_NE(nullptr, pDriver);
    EXPECT_FALSE(pDriver->Init());
    unsetenv("JACK_DEFAULT_SERVER");
}

TEST(AudioDriverJack, RunsBlocksInRealTimeAndStopsCleanly)
{
    CJackTestServer server(48000, 1024);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    auto pDriver = CreateAudioDriverJack();
    ASSERT_TRUE(pDriver->Init());
    int inputs = -1;
    int outputs = -1;
    ASSERT_EQ(audioOk, pDriver->GetChannels(&inputs, &outputs));
    EXPECT_EQ(2, inputs);
    EXPECT_EQ(2, outputs);
    int minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    ASSERT_EQ(audioOk, pDriver->GetBufferSize(&minSize, &maxSize, &preferred, &granularity));
    EXPECT_EQ(1024, preferred);
    double rate = 0.0;
    ASSERT_EQ(audioOk, pDriver->GetSampleRate(&rate));
    EXPECT_EQ(48000.0, rate);
    EXPECT_NE(audioOk, pDriver->SetSampleRate(44100.0));

    AudioBufferInfo infos[4];
    infos[0] = {true, 0, {}};
    infos[1] = {true, 1, {}};
    infos[2] = {false, 0, {}};
    infos[3] = {false, 1, {}};
    CCountingCallbacks callbacks;
    ASSERT_EQ(audioOk, pDriver->CreateBuffers(infos, 4, preferred, &callbacks));
    ASSERT_EQ(audioOk, pDriver->Start());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(audioOk, pDriver->Stop());
    const int blocks = callbacks.m_blocks.load();
    // About 47 blocks in a second; a real-time clock, not a busy loop.
    EXPECT_GE(blocks, 30);
    EXPECT_LE(blocks, 60);
    EXPECT_TRUE(callbacks.m_direct.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(blocks, callbacks.m_blocks.load()) << "a block ran after Stop returned";
    EXPECT_EQ(audioOk, pDriver->DisposeBuffers());
}

} // namespace
