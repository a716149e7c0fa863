// The JACK driver against a private dummy server: format queries, a real
// run of blocks on JACK's thread, a clean stop, a server that changes its
// block size under the playing driver (a restart asked for, silence until
// then, the connections taken over by the restarted client), and a server
// that goes away while the driver plays (ended politely, and killed
// outright again and again while the driver is closed).
#include "platform/audio/AudioDriver.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/platform/audio/RecordingCallbacks.h"
#include "tests/support/JackCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// ---- The server's block size changes under the playing driver

// A driver started on the running server with two outputs (its ports
// playback_1 and playback_2), its buffers made at the server's block size.
struct CStartedDriver
{
    explicit CStartedDriver(CRecordingCallbacks& callbacks) : pDriver(CreateAudioDriverJack())
    {
        int minSize = 0, maxSize = 0, granularity = 0;
        started = pDriver->Init() && pDriver->GetBufferSize(&minSize, &maxSize, &blockSize, &granularity) == audioOk &&
                  pDriver->CreateBuffers(infos, 2, blockSize, &callbacks) == audioOk && pDriver->Start() == audioOk;
    }
    // As the host ends a driver.
    ~CStartedDriver()
    {
        pDriver->Stop();
        if (pDriver->HasBuffers())
            pDriver->DisposeBuffers();
    }
    // Both halves of every output hold value: what each block sends.
    void FillOutputs(float value)
    {
        for (const AudioBufferInfo& info : infos)
            for (void* pHalf : info.buffers)
                std::fill_n(static_cast<float*>(pHalf), blockSize, value);
    }

    std::unique_ptr<CAudioDriver> pDriver;
    AudioBufferInfo infos[2] = {{false, 0, {}}, {false, 1, {}}};
    int blockSize = 0;
    bool started = false;
};

// Waits (five seconds at most) until count has reached at least least.
bool Reaches(const std::atomic<int>& count, int least)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (count.load() < least && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return count.load() >= least;
}

// The samples of value among samples.
size_t CountOf(const std::vector<float>& samples, float value)
{
    return size_t(std::count(samples.begin(), samples.end(), value));
}

// At a smaller block size and at a larger one the driver asks for a
// restart once, calls no block, and the server hears silence: not a part
// of a block, nor a block with a tail of stale samples.
TEST(AudioDriverJack, ABlockSizeChangeAsksOnceForARestartAndIsSilentUntilThen)
{
    CJackTestServer server(48000, 256);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    CRecordingCallbacks callbacks;
    CStartedDriver driver(callbacks);
    ASSERT_TRUE(driver.started);
    ASSERT_EQ(256, driver.blockSize);
    driver.FillOutputs(0.5f);
    CJackCapture listener;
    ASSERT_TRUE(listener.IsOpen());
    ASSERT_TRUE(listener.ConnectFrom("schematic:playback_1", 0));
    const auto idle = [] {};
    ASSERT_TRUE(Reaches(callbacks.m_blocks, 4));
    ASSERT_TRUE(listener.RecordFor(4800, idle, std::chrono::seconds(5)));
    const std::vector<float> playing = listener.GetSamples(0);
    EXPECT_EQ(playing.size(), CountOf(playing, 0.5f)) << "the blocks at the size they were made for";
    EXPECT_EQ(0, callbacks.m_resets.load());

    for (int size : {64, 1024})
    {
        SCOPED_TRACE(size);
        ASSERT_TRUE(listener.SetServerBlockSize(size));
        EXPECT_TRUE(Reaches(callbacks.m_resets, 1));
        const int blocks = callbacks.m_blocks.load();
        ASSERT_TRUE(listener.RecordFor(4800, idle, std::chrono::seconds(5)));
        const std::vector<float> waiting = listener.GetSamples(0);
        EXPECT_EQ(waiting.size(), CountOf(waiting, 0.0f)) << CountOf(waiting, 0.5f) << " samples of the blocks";
        EXPECT_EQ(blocks, callbacks.m_blocks.load()) << "a block ran at a size its buffers do not have";
    }
    EXPECT_EQ(1, callbacks.m_resets.load()) << "one restart asked for";
}

// The user routed the driver's ports by hand: playback_1 to the listener
// beside the system's port, playback_2 to the listener only. The client
// that replaces the one that asked for a restart has the same connections;
// a driver started afresh has the system's ports again.
TEST(AudioDriverJack, ARestartedClientTakesOverItsConnections)
{
    CJackTestServer server(48000, 256);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    CJackCapture listener;
    ASSERT_TRUE(listener.IsOpen());
    using Names = std::vector<std::string>;
    // A port's connections once they are as expected, or as they are after
    // two seconds: a client sees a connection made elsewhere from the
    // server's next cycle on, which a busy machine may run late.
    const auto connectedAs = [&listener](const char* pPort, const Names& expected) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;)
        {
            Names names = listener.ConnectionsOf(pPort);
            std::sort(names.begin(), names.end());
            if (names == expected || std::chrono::steady_clock::now() > until)
                return names;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    const Names systemOnly[2] = {{"system:playback_1"}, {"system:playback_2"}};
    const Names routed[2] = {{"listener:in_1", "system:playback_1"}, {"listener:in_2"}};
    {
        CRecordingCallbacks callbacks;
        CStartedDriver first(callbacks);
        ASSERT_TRUE(first.started);
        EXPECT_EQ(systemOnly[0], connectedAs("schematic:playback_1", systemOnly[0]));
        EXPECT_EQ(systemOnly[1], connectedAs("schematic:playback_2", systemOnly[1]));
        ASSERT_TRUE(listener.ConnectFrom("schematic:playback_1", 0));
        ASSERT_TRUE(listener.ConnectFrom("schematic:playback_2", 1));
        ASSERT_TRUE(listener.Disconnect("schematic:playback_2", "system:playback_2"));
        ASSERT_EQ(routed[0], connectedAs("schematic:playback_1", routed[0]));
        ASSERT_EQ(routed[1], connectedAs("schematic:playback_2", routed[1]));
        ASSERT_TRUE(listener.SetServerBlockSize(128));
        ASSERT_TRUE(Reaches(callbacks.m_resets, 1));
    }
    {
        CRecordingCallbacks callbacks;
        CStartedDriver restarted(callbacks);
        ASSERT_TRUE(restarted.started);
        EXPECT_EQ(128, restarted.blockSize);
        EXPECT_EQ(routed[0], connectedAs("schematic:playback_1", routed[0]));
        EXPECT_EQ(routed[1], connectedAs("schematic:playback_2", routed[1]));
        EXPECT_TRUE(Reaches(callbacks.m_blocks, 4)) << "the restarted driver plays";
        EXPECT_EQ(0, callbacks.m_resets.load());
    }
    CRecordingCallbacks callbacks;
    CStartedDriver afresh(callbacks);
    ASSERT_TRUE(afresh.started);
    EXPECT_EQ(systemOnly[0], connectedAs("schematic:playback_1", systemOnly[0]));
    EXPECT_EQ(systemOnly[1], connectedAs("schematic:playback_2", systemOnly[1]));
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

// ---- A server ended or killed outright while the driver runs, many times over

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

// One round: how the server ends under the playing driver and how long
// after it is gone the driver is closed (negative: once the stop report is
// in).
struct CKillRound
{
    int signal;
    std::chrono::milliseconds closeAfter;
};

std::string Describe(const CKillRound& round)
{
    return std::string(round.signal == SIGKILL ? "SIGKILL" : "SIGTERM") + ", closed " +
           (round.closeAfter.count() < 0 ? std::string("after the report")
                                         : std::to_string(round.closeAfter.count()) + " ms after the server ended");
}

// The bytes a round's two processes pass each other, and the round's bounds.
constexpr char kPlaying = 'p';      // child: the driver runs blocks
constexpr char kServerGone = 'g';   // parent: the server has ended and is reaped
constexpr char kClosing = 'c';      // child: the driver is being closed now
constexpr int kPlayBoundMs = 20000;
constexpr int kGoneBoundMs = 15000;
constexpr auto kCloseBound = std::chrono::seconds(10);

// One byte from fd within boundMs; 0 when none came.
char ReadByteWithin(int fd, int boundMs)
{
    pollfd entry {fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&entry, 1, boundMs) == 1 && ::read(fd, &byte, 1) == 1 ? byte : 0;
}

// The child's side of a round: play on the server, say so, wait until the
// parent has ended the server, wait closeAfter, say "closing" and stop,
// dispose and destroy the driver. The exit code tells how far it got.
int PlayAndCloseAfterTheServer(const CKillRound& round, int toParent, int fromParent)
{
    // Never freed: a thread libjack gave up on may still be reporting to it
    // when the child leaves.
    CSlowStopCallbacks& callbacks = *new CSlowStopCallbacks;
    std::unique_ptr<CAudioDriver> pDriver = CreateAudioDriverJack();
    int minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    AudioBufferInfo infos[2] = {{false, 0, {}}, {false, 1, {}}};
    if (!pDriver->Init() || pDriver->GetBufferSize(&minSize, &maxSize, &preferred, &granularity) != audioOk ||
        pDriver->CreateBuffers(infos, 2, preferred, &callbacks) != audioOk || pDriver->Start() != audioOk)
        return 10;
    const auto started = std::chrono::steady_clock::now();
    while (callbacks.m_blocks.load() < 2 && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (callbacks.m_blocks.load() < 2 || ::write(toParent, &kPlaying, 1) != 1)
        return 11;
    if (ReadByteWithin(fromParent, kGoneBoundMs) != kServerGone)
        return 12;
    const auto gone = std::chrono::steady_clock::now();
    if (round.closeAfter.count() >= 0)
        std::this_thread::sleep_for(round.closeAfter);
    else
        while (callbacks.Stops().empty() && std::chrono::steady_clock::now() - gone < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (::write(toParent, &kClosing, 1) != 1)
        return 13;
    pDriver->Stop();
    pDriver->DisposeBuffers();
    pDriver.reset();
    return 0;
}

// One round with the driver in a child process of its own, so that
// whatever libjack leaves behind (a thread still waiting, its open and
// close lock held for good) cannot reach the next round or this process.
// Every wait is bounded; an empty string is a round that closed in time,
// else what went wrong.
std::string RunKillRound(CJackTestServer& server, const CKillRound& round)
{
    int toParent[2];
    int toChild[2];
    if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(toParent[0]);
        ::close(toChild[1]);
        ::_exit(PlayAndCloseAfterTheServer(round, toParent[1], toChild[0]));
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    const bool playing = child > 0 && ReadByteWithin(toParent[0], kPlayBoundMs) == kPlaying;
    server.Kill(round.signal);
    const bool closing = playing && ::write(toChild[1], &kServerGone, 1) == 1 &&
                         ReadByteWithin(toParent[0], kGoneBoundMs) == kClosing;
    ::close(toParent[0]);
    ::close(toChild[1]);
    if (child < 0)
        return "no child process";
    const std::optional<int> status = WaitForChildWithin(child, closing ? kCloseBound : std::chrono::seconds(5));
    if (!status)
    {
        KillChild(child);
        return closing ? "closing the driver hung after its server went away" : "the round never got to close";
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return "the round ended early, status " + std::to_string(*status);
    return "";
}

// Ended politely and killed outright; closed as soon as the stop report is
// in (the report held 300 ms by the host), at once, and a little after the
// server has ended: each three times, since the race is rare (a polite end
// closed 0-3 ms after the server is gone is what made the close wait for
// good here). All rounds share one server name, so each server takes over
// the registry slot a killed one left behind; a last server of that name,
// ended politely, frees it.
TEST(AudioDriverJack, ClosingAfterTheServerWentAwayAlwaysEnds)
{
    std::vector<CKillRound> rounds;
    for (int repeat = 0; repeat < 3; ++repeat)
        for (int signal : {SIGTERM, SIGKILL})
            for (int closeAfter : {-1, 0, 3})
                rounds.push_back({signal, std::chrono::milliseconds(closeAfter)});
    const std::string name = CJackTestServer::UniqueName();
    std::string fault;
    for (size_t i = 0; i < rounds.size() && fault.empty(); ++i)
    {
        CJackTestServer server(48000, 256, name);
        if (!server.IsRunning() && i == 0)
            GTEST_SKIP() << "jackd is not available";
        fault = server.IsRunning() ? RunKillRound(server, rounds[i]) : "the server did not start again under its name";
        if (!fault.empty())
            fault = "round " + std::to_string(i) + " (" + Describe(rounds[i]) + "): " + fault;
    }
    CJackTestServer last(48000, 256, name);
    EXPECT_TRUE(last.IsRunning()) << "the registry slot the killed servers left was not taken over";
    EXPECT_EQ("", fault);
}

} // namespace
