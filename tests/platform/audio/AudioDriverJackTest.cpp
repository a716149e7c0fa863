// The JACK driver against a private dummy server: format queries, a real
// run of blocks on JACK's thread, a clean stop, and a server that goes away
// while the driver plays (ended politely, and killed outright again and
// again while the driver is closed).
#include "platform/audio/AudioDriver.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/platform/audio/RecordingCallbacks.h"

#include <gtest/gtest.h>

#include <poll.h>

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

// ---- A server killed outright while the driver runs, many times over

// A host that takes its time over the stop report (its main thread's queue
// is busy): libjack's thread stays inside the shutdown callback meanwhile,
// which is when closing the client used to wait for that thread for good.
class CSlowStopCallbacks : public CRecordingCallbacks
{
public:
    void DriverStopped(const std::string& reason) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CRecordingCallbacks::DriverStopped(reason);
    }
};

// How a round's child process ended before it began to close the driver.
enum ERoundExit : int
{
    roundClosed = 0,
    roundNoClient = 10,
    roundNoBuffers,
    roundNoStart,
    roundNoBlocks,
    roundNoPipe,
};

// The child's side of a round: play on the server, kill it with SIGKILL,
// wait closeAfter (negative: until the stop report is in, five seconds at
// most), say "closing" on the pipe and stop, dispose and destroy the driver.
int PlayKillAndClose(pid_t server, std::chrono::milliseconds closeAfter, int closingPipe)
{
    // Never freed: a thread libjack gave up on may still be reporting to it
    // when the child leaves.
    CSlowStopCallbacks& callbacks = *new CSlowStopCallbacks;
    std::unique_ptr<CAudioDriver> pDriver = CreateAudioDriverJack();
    if (!pDriver->Init())
        return roundNoClient;
    int minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    AudioBufferInfo infos[2] = {{false, 0, {}}, {false, 1, {}}};
    if (pDriver->GetBufferSize(&minSize, &maxSize, &preferred, &granularity) != audioOk ||
        pDriver->CreateBuffers(infos, 2, preferred, &callbacks) != audioOk)
        return roundNoBuffers;
    if (pDriver->Start() != audioOk)
        return roundNoStart;
    const auto started = std::chrono::steady_clock::now();
    while (callbacks.m_blocks.load() < 2 && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (callbacks.m_blocks.load() < 2)
        return roundNoBlocks;

    ::kill(server, SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    if (closeAfter.count() >= 0)
        std::this_thread::sleep_for(closeAfter);
    else
        while (callbacks.Stops().empty() && std::chrono::steady_clock::now() - killed < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const char closing = 'c';
    if (::write(closingPipe, &closing, 1) != 1)
        return roundNoPipe;
    pDriver->Stop();
    pDriver->DisposeBuffers();
    pDriver.reset();
    return roundClosed;
}

// One round in a child process of its own, so that whatever libjack leaves
// behind (a thread still waiting, its open and close lock held for good)
// cannot reach the next round or this process. Every wait is bounded; an
// empty string is a round that closed in time, else what went wrong.
std::string RunKillRound(CJackTestServer& server, std::chrono::milliseconds closeAfter)
{
    constexpr auto kCloseBound = std::chrono::seconds(10);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(pipeEnds[0]);
        ::_exit(PlayKillAndClose(server.GetPid(), closeAfter, pipeEnds[1]));
    }
    ::close(pipeEnds[1]);
    pollfd entry {pipeEnds[0], POLLIN, 0};
    char closing = 0;
    const bool announced = child > 0 && ::poll(&entry, 1, 20000) == 1 && ::read(pipeEnds[0], &closing, 1) == 1;
    ::close(pipeEnds[0]);
    std::string fault;
    if (child < 0)
        fault = "no child process";
    else if (const std::optional<int> status = WaitForChildWithin(child, announced ? kCloseBound : std::chrono::seconds(5)))
    {
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != roundClosed)
            fault = "the round ended early, status " + std::to_string(*status);
    }
    else
    {
        KillChild(child);
        fault = announced ? "closing the driver hung after its server was killed"
                          : "the driver never played on the server";
    }
    // The server is already dead (or the round never got to kill it): reaped here.
    server.Kill(SIGKILL);
    return fault;
}

// Closed as soon as the stop report is in (the report held 300 ms by the
// host), at once, and a little after the kill: a dozen rounds, since the
// race is rare. All rounds share one server name, so each server takes
// over the registry slot the previous one left behind; a last server of
// that name, ended politely, frees it.
TEST(AudioDriverJack, ClosingAfterTheServerWasKilledAlwaysEnds)
{
    const std::chrono::milliseconds delays[] = {std::chrono::milliseconds(-1), std::chrono::milliseconds(0),
                                                std::chrono::milliseconds(3)};
    const std::string name = CJackTestServer::UniqueName();
    std::string fault;
    for (int round = 0; round < 12 && fault.empty(); ++round)
    {
        const std::chrono::milliseconds delay = delays[round % 3];
        CJackTestServer server(48000, 256, name);
        if (!server.IsRunning())
        {
            if (round == 0)
                GTEST_SKIP() << "jackd is not available";
            fault = "the server did not start again under its name";
        }
        else
            fault = RunKillRound(server, delay);
        if (!fault.empty())
            fault = "round " + std::to_string(round) + ", closed " +
                    (delay.count() < 0 ? std::string("after the report") : std::to_string(delay.count()) + " ms after the kill") +
                    ": " + fault;
    }
    CJackTestServer last(48000, 256, name);
    EXPECT_TRUE(last.IsRunning()) << "the registry slot the killed servers left was not taken over";
    EXPECT_EQ("", fault);
}

} // namespace
