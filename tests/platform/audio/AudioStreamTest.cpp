// The 16-bit stereo stream over PortAudio, through its JACK host API against
// a private dummy server: start results, the default devices, a real second
// of blocks, a clean close and no "running" state after it, even when the
// close reports an error. PortAudio's session: started once per process,
// quiet on standard error, and a JACK server that goes away costs its
// devices, never the process. Those run in a fresh child process of their
// own (a death test re-executed), so that this process's PortAudio state
// does not hide what a first start does.
#include "platform/audio/AudioStream.h"
#include "tests/platform/audio/JackTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{

// A private dummy JACK server at 48000 Hz, 256 frames a period. PortAudio
// meets JACK once per process, so the tests of one process share the
// server, which ends with the process.
CJackTestServer& SharedServer()
{
    static CJackTestServer server {48000, 256};
    return server;
}

// The shared server and its PortAudio device (m_device); the test is
// skipped where jackd is missing.
class AudioStreamJackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SharedServer().IsRunning())
            GTEST_SKIP() << "jackd is not available";
        m_device = CAudioStream::FindHostApiOutputDevice("JACK Audio Connection Kit");
        ASSERT_GE(m_device, 0);
    }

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

// Without a sound card ALSA would print dozens of lines for the PCMs it
// cannot open; the stream's callers say what failed in their own words.
TEST(AudioStream, ListingAndStartingWriteNothingOnStandardError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CAudioStream::EnumerateDevices();
            CAudioStream::FindHostApiOutputDevice("ALSA");
            CAudioStream stream;
            if (stream.Start(-1, -1, 44100, nullptr) == 0)
                stream.Stop();
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// PortAudio stays connected to the server between device lists (its JACK
// client is still there), and when the server dies under a running stream:
// the stream stops without aborting the process (PortAudio's JACK host
// asserts on closing a client of a dead server), the JACK devices leave the
// list, and the process still ends normally.
TEST(AudioStreamJack, AServerThatGoesAwayCostsItsDevicesNeverTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (access("/usr/bin/jackd", X_OK) != 0)
        GTEST_SKIP() << "jackd is not available";
    // Where jackd is installed but cannot run (no shared memory, a sandbox),
    // the child could only fail; skip as the other JACK tests do. A process
    // whose PortAudio session has started asks its shared server: libjack
    // keeps one server's state per process, and where PortAudio holds an
    // active client of one server, a client of a second one opened and
    // closed here makes that second server's end crash the process.
    if (CAudioStream::HasStarted())
    {
        if (!SharedServer().IsRunning())
            GTEST_SKIP() << "jackd cannot start a server here";
    }
    else
    {
        CJackTestServer probe(48000, 256);
        if (!probe.IsRunning())
            GTEST_SKIP() << "jackd cannot start a server here";
    }
    EXPECT_EXIT(
        {
            CJackTestServer server(48000, 256);
            // Status 1 after the reason on standard error (the parent shows
            // what the child wrote); the server never outlives the child.
            const auto ChildCheck = [&server](bool holds, const char* what)
            {
                if (holds)
                    return;
                server.Kill();
                std::fprintf(stderr, "failed: %s\n", what);
                std::fflush(stderr);
                std::_Exit(1);
            };
            ChildCheck(server.IsRunning(), "the server started");
            const int device = CAudioStream::FindHostApiOutputDevice("JACK Audio Connection Kit");
            ChildCheck(device >= 0, "the JACK device is found");
            ChildCheck(CAudioStream::EnumerateDevices().size() >= 1, "the first list has the JACK device");
            jack_status_t status {};
            jack_client_t* pProbe = jack_client_open("probe", JackNoStartServer, &status);
            ChildCheck(pProbe != nullptr, "the probe client connects");
            char* pUuid = jack_get_uuid_for_client_name(pProbe, "PortAudio");
            ChildCheck(pUuid != nullptr, "PortAudio's client stays between device lists");
            jack_free(pUuid);
            jack_client_close(pProbe);

            CAudioStream stream;
            ChildCheck(stream.Start(device, device, 48000, nullptr) == 0, "the stream starts");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            server.Kill();
            stream.Stop();
            ChildCheck(!stream.IsRunning(), "the stream is stopped");
            ChildCheck(CAudioStream::FindHostApiOutputDevice("JACK Audio Connection Kit") < 0,
                       "the JACK device is gone");
            for (const AudioStreamDevice& d : CAudioStream::EnumerateDevices())
                ChildCheck(d.id != device, "the list has no JACK device");
            ChildCheck(stream.Start(device, device, 48000, nullptr) == 1, "the old device does not start");
            std::fflush(stderr);
            std::exit(0);       // PortAudio's end at exit runs
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AudioStream, NoDeviceIsAFailureNotARunningStream)
{
    CAudioStream stream;
    EXPECT_EQ(1, stream.Start(100000, 100000, 44100, nullptr));
    EXPECT_FALSE(stream.IsRunning());
    EXPECT_EQ(0.0, stream.GetSampleRate());
}

} // namespace
