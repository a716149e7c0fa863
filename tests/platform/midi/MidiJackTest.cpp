// The JACK MIDI back end against a private dummy server and a test client
// on the far side: bytes, their order and their place in the period both
// ways.
#include "platform/audio/JackTestServer.h"
#include "platform/midi/MidiDevice.h"
#include "tests/support/JackMidiClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

class CRecorder : public midi::CMIDIReceiver
{
public:
    void ReceiveSysex(uint8_t* pBytes, int count, uint32_t) override { delete[] pBytes; }
    void ReceiveShort(uint32_t packed, uint32_t, double offset) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_short.push_back(packed);
        m_offsets.push_back(offset);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_short.size();
    }
    std::mutex m_mutex;
    std::vector<uint32_t> m_short;
    std::vector<double> m_offsets;
};

template <typename Done>
bool WaitUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

constexpr int kRate = 48000;

// The back end's first input recording into a recorder, its first output
// open, and the far client wired to both.
class JackMidi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.IsRunning())
            GTEST_SKIP() << "no JACK server (jackd -d dummy did not start)";
        midi::UseBackEnds(midi::backEndJack);
        ASSERT_EQ(2, midi::GetInDeviceCount());
        EXPECT_EQ("JACK MIDI In 1", midi::GetInDeviceName(0));
        m_pIn = std::make_unique<midi::CMIDIInDevice>(m_recorder);
        m_pIn->Open(0);
        m_pIn->StartRecording();
        m_pOut = std::make_unique<midi::CMIDIOutDevice>(0);
        ASSERT_TRUE(m_far.Open());
    }
    void TearDown() override
    {
        m_pIn.reset();
        m_pOut.reset();
        midi::UseBackEnds(0);     // closes our client before the server goes
    }

    CJackTestServer m_server { kRate, 256 };
    CRecorder m_recorder;
    std::unique_ptr<midi::CMIDIInDevice> m_pIn;
    std::unique_ptr<midi::CMIDIOutDevice> m_pOut;
    CJackMidiClient m_far;
};

TEST_F(JackMidi, NotesBothWaysInOrder)
{
    m_far.m_script = { { 0, { 0x90, 0x3C, 0x64 } }, { 0, { 0x80, 0x3C, 0x00 } }, { 0, { 0xF8 } } };
    m_far.m_send = true;
    ASSERT_TRUE(WaitUntil([&] { return m_recorder.Count() >= 3; }));
    EXPECT_EQ((std::vector<uint32_t> { 0x00643C90, 0x00003C80, 0xF8 }), m_recorder.m_short);

    m_pOut->SendMsg(midi::CShortMsg(0x00403E91));
    m_pOut->SendMsg(midi::CShortMsg(0x00003E81));
    ASSERT_TRUE(WaitUntil([&] { return m_far.ReceivedBytes().size() >= 6; }));
    EXPECT_EQ((std::vector<uint8_t> { 0x91, 0x3E, 0x40, 0x81, 0x3E, 0x00 }), m_far.ReceivedBytes());
}

// Each event keeps its frame: two notes 128 frames apart within one period
// reach the receiver 128 frames apart, and notes sent for frames 64 and 192
// of the sender's block leave at those frames, not all at the period's
// start.
TEST_F(JackMidi, EventsKeepTheirFramesWithinThePeriodBothWays)
{
    m_far.m_script = { { 64, { 0x90, 0x3C, 0x64 } }, { 192, { 0x90, 0x40, 0x64 } } };
    m_far.m_send = true;
    ASSERT_TRUE(WaitUntil([&] { return m_recorder.Count() >= 2; }));
    EXPECT_EQ((std::vector<uint32_t> { 0x00643C90, 0x00644090 }), m_recorder.m_short);
    EXPECT_EQ((std::vector<double> { 64.0 / kRate, 192.0 / kRate }), m_recorder.m_offsets);

    m_pOut->SendMsg(midi::CShortMsg(0x00403E91), 64.0 / kRate);
    m_pOut->SendMsg(midi::CShortMsg(0x00403F91), 192.0 / kRate);
    ASSERT_TRUE(WaitUntil([&] { return m_far.Received().size() >= 2; }));
    const std::vector<CJackMidiEvent> received = m_far.Received();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ(64u, received[0].frame);
    EXPECT_EQ(192u, received[1].frame);
    EXPECT_EQ((std::vector<uint8_t> { 0x91, 0x3F, 0x40 }), received[1].bytes);
}

}
