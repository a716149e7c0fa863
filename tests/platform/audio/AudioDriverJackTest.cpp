// The JACK driver against a private dummy server: format queries, a real
// run of blocks on JACK's thread, a clean stop, and a server that goes away
// while the driver plays.
#include "platform/audio/AudioDriver.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/platform/audio/RecordingCallbacks.h"

#include <gtest/gtest.h>

namespace
{

TEST(AudioDriverJack, WithoutAServerItDoesNotInitialise)
{
    setenv("JACK_DEFAULT_SERVER", "schematic-no-such-server", 1);
    auto pDriver = CreateAudioDriverJack();
    ASSERT_NE(nullptr, pDriver);
    EXPECT_FALSE(pDriver->Init());
    EXPECT_EQ("no JACK server answers", pDriver->GetFailureReason());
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
    CRecordingCallbacks callbacks;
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

// The server ends under a playing driver: the callbacks hear it once, with
// JACK's words, no block follows, and stop, dispose and close do not hang.
// (A server killed without a word reaches the client the same way, but
// would leave its slot in JACK's shared registry of eight servers taken
// for good: the tests end their servers with SIGTERM.)
TEST(AudioDriverJack, AServerThatGoesAwayIsReportedOnceAndTheDriverStopsCleanly)
{
    CJackTestServer server(48000, 256);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    auto pDriver = CreateAudioDriverJack();
    ASSERT_TRUE(pDriver->Init());
    int minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    ASSERT_EQ(audioOk, pDriver->GetBufferSize(&minSize, &maxSize, &preferred, &granularity));
    AudioBufferInfo infos[2] = {{false, 0, {}}, {false, 1, {}}};
    CRecordingCallbacks callbacks;
    ASSERT_EQ(audioOk, pDriver->CreateBuffers(infos, 2, preferred, &callbacks));
    ASSERT_EQ(audioOk, pDriver->Start());
    const auto started = std::chrono::steady_clock::now();
    while (callbacks.m_blocks.load() < 5 && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(callbacks.m_blocks.load(), 5);

    server.Kill();
    const auto killed = std::chrono::steady_clock::now();
    while (callbacks.Stops().empty() && std::chrono::steady_clock::now() - killed < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::vector<std::string> stops = callbacks.Stops();
    ASSERT_EQ(1u, stops.size());
    EXPECT_EQ(0u, stops[0].find("the JACK server went away")) << stops[0];
    EXPECT_EQ(stops[0], pDriver->GetFailureReason());
    const int blocks = callbacks.m_blocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(blocks, callbacks.m_blocks.load()) << "a block ran after the server went away";

    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(audioOk, pDriver->Stop());
    EXPECT_EQ(audioOk, pDriver->DisposeBuffers());
    pDriver.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(2));
    EXPECT_EQ(1u, callbacks.Stops().size());
}

} // namespace
