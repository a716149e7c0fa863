// The device service over the loopback back end, and the ALSA sequencer
// where the machine has one.
#include "platform/midi/MidiBackEnd.h"
#include "platform/midi/MidiDevice.h"
#include "platform/midi/MidiLoopback.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Keeps all that a device delivers. Deliveries come from the device's worker, so both methods
// lock; the tests read the vectors without the lock, and therefore only after WaitDelivered has
// succeeded.
class CRecordingReceiver : public midi::CMIDIReceiver
{
public:
    void ReceiveSysex(uint8_t* pBytes, int count, uint32_t) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_sysex.emplace_back(pBytes, pBytes + count);
        // The receiver owns the buffer it is handed, so it must release it with delete[] once the
        // bytes are copied.
        delete[] pBytes;
    }
    void ReceiveShort(uint32_t packed, uint32_t, double) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_short.push_back(packed);
    }

    std::mutex m_mutex;
    std::vector<uint32_t> m_short;
    std::vector<std::vector<uint8_t>> m_sysex;
};

// Holds the worker in its first delivery until released, so a flood meets
// a full ring whatever the machine's speed.
class CGatedReceiver : public CRecordingReceiver
{
public:
    void ReceiveShort(uint32_t packed, uint32_t stamp, double offset) override
    {
        {
            // The inner scope gives up the gate lock before the base class takes its own mutex.
            // Once m_open is set it stays set, so later deliveries pass straight through, even if
            // Open ran before the first one arrived.
            std::unique_lock<std::mutex> lock(m_gateMutex);
            m_gate.wait(lock, [this] { return m_open; });
        }
        CRecordingReceiver::ReceiveShort(packed, stamp, offset);
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(m_gateMutex);
        m_open = true;
        m_gate.notify_all();
    }

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_open = false;
};

size_t CountOf(const std::string& text, const std::string& part)
{
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class LoopbackDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        midi::UseBackEnds(midi::backEndLoopback);
        // Taking the sent messages also empties the list, so a test doesn't see output left by an
        // earlier one.
        midi::LoopbackTakeSent();
    }
};

TEST_F(LoopbackDevices, ListsTwoInputsAndTwoOutputs)
{
    EXPECT_EQ(2, midi::GetInDeviceCount());
    EXPECT_EQ(2, midi::GetOutDeviceCount());
    EXPECT_EQ("Loopback In 2", midi::GetInDeviceName(1));
    EXPECT_EQ("Loopback Out 1", midi::GetOutDeviceName(0));
    EXPECT_THROW(midi::GetInDeviceName(2), midi::CMIDIInException);
    midi::LoopbackSetInNameBroken(0, true);
    EXPECT_THROW(midi::GetInDeviceName(0), midi::CMIDIInException);
    // The broken name is a setting of the back end and not of this fixture, so it is put back for
    // the tests that follow.
    midi::LoopbackSetInNameBroken(0, false);
}

TEST_F(LoopbackDevices, RecordingDeliversOnlyWhileRecording)
{
    CRecordingReceiver receiver;
    midi::CMIDIInDevice device(receiver);
    device.Open(1);
    EXPECT_EQ(midi::CMIDIInDevice::opened, device.GetState());
    const uint8_t note[] = { 0x99, 0x3C, 0x64 };
    midi::LoopbackInject(1, note, 3);       // not recording yet: dropped
    device.StartRecording();
    midi::LoopbackInject(1, note, 3);
    // Delivery happens on another thread, so the test waits for it before it stops recording and
    // looks at the result.
    ASSERT_TRUE(device.WaitDelivered(2000));
    device.StopRecording();
    midi::LoopbackInject(1, note, 3);
    // Three identical notes were injected: before, during and after recording. Exactly one entry
    // shows that the first and last were not delivered.
    EXPECT_EQ(std::vector<uint32_t> { 0x00643C99 }, receiver.m_short);
    device.Close();
    EXPECT_EQ(midi::CMIDIInDevice::closed, device.GetState());
}

TEST_F(LoopbackDevices, BusyOrMissingPortsThrow)
{
    CRecordingReceiver receiver;
    midi::CMIDIInDevice first(receiver);
    midi::CMIDIInDevice second(receiver);
    first.Open(0);
    // Port 0 is refused because the first device still holds it; port 5 is refused because only
    // inputs 0 and 1 exist.
    EXPECT_THROW(second.Open(0), midi::CMIDIInException);
    EXPECT_THROW(second.Open(5), midi::CMIDIInException);
    midi::LoopbackSetOutBusy(1, true);
    // An output device opens its port in the constructor, so the constructor itself throws. Inputs
    // are constructed closed and throw from Open.
    EXPECT_THROW(midi::CMIDIOutDevice(1), midi::CMIDIOutException);
    midi::LoopbackSetOutBusy(1, false);
}

TEST_F(LoopbackDevices, OutputBytesReachTheFarSideAndTheLoopedInput)
{
    CRecordingReceiver receiver;
    midi::CMIDIInDevice in(receiver);
    // Input 0 receives what is sent to output 0, so each message can be checked twice: as bytes on
    // the far side and as a delivery to the receiver.
    in.Open(0);
    in.StartRecording();
    midi::CMIDIOutDevice out(0);
    out.SendMsg(midi::CShortMsg(0x00643C92));
    const uint8_t dump[] = { 0xF0, 0x01, 0x02, 0xF7 };
    out.SendMsg(midi::CLongMsg(dump, 4));
    ASSERT_TRUE(in.WaitDelivered(2000));
    const auto sent = midi::LoopbackTakeSent();
    // This must stop the test on failure, because the lines below index both entries.
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ((std::vector<uint8_t> { 0x92, 0x3C, 0x64 }), sent[0].bytes);
    EXPECT_EQ(0, sent[1].port);
    EXPECT_EQ(std::vector<uint32_t> { 0x00643C92 }, receiver.m_short);
    ASSERT_EQ(1u, receiver.m_sysex.size());
    EXPECT_EQ(std::vector<uint8_t>(dump, dump + 4), receiver.m_sysex[0]);
    out.Close();
    out.SendMsg(midi::CShortMsg(0x00643C92));     // closed: nothing happens
    // The earlier take emptied the list, so anything found here would have been sent after the
    // close.
    EXPECT_TRUE(midi::LoopbackTakeSent().empty());
}

TEST_F(LoopbackDevices, OversizedEventsAreCutNotTrusted)
{
    CRecordingReceiver receiver;
    midi::CMIDIInDevice in(receiver);
    in.Open(0);
    in.StartRecording();
    // 0x22 is below 0x80 and so is a data byte. With no status before them, all 20000 bytes are
    // dropped, and the note that follows must still be framed correctly.
    std::vector<uint8_t> huge(20000, 0x22);     // no F0: status-less data
    huge.push_back(0x90);
    huge.push_back(0x3C);
    huge.push_back(0x64);
    midi::LoopbackInject(0, huge.data(), huge.size());
    ASSERT_TRUE(in.WaitDelivered(2000));
    EXPECT_EQ(std::vector<uint32_t> { 0x00643C90 }, receiver.m_short);
    EXPECT_TRUE(receiver.m_sysex.empty());
}

TEST_F(LoopbackDevices, AFloodThatOverrunsTheInputIsCountedAndReportedOnce)
{
    CGatedReceiver receiver;
    midi::CMIDIInDevice in(receiver);
    in.Open(1);
    in.StartRecording();
    constexpr int Messages = 40000;     // 200 kB of records against a 64 kB ring
    testing::internal::CaptureStderr();
    for (int i = 0; i < Messages; ++i)
    {
        // The remainder keeps the note number within 0 to 127; a larger value would have its top
        // bit set and read as a status byte.
        const uint8_t note[] = { 0x90, static_cast<uint8_t>(i % 128), 0x40 };
        midi::LoopbackInject(1, note, 3);
    }
    // The gate must open before the wait: until then the worker is held in its first delivery and
    // the wait could not succeed.
    receiver.Open();
    ASSERT_TRUE(in.WaitDelivered(10000));
    const std::string duringFlood = testing::internal::GetCapturedStderr();
    // Standard error is captured in two parts, so the warning given during the flood and the total
    // given at the stop are counted separately.
    testing::internal::CaptureStderr();
    in.StopRecording();
    const std::string atStop = testing::internal::GetCapturedStderr();

    const uint64_t dropped = in.GetDroppedCount();
    // Without a real overrun the checks below would prove nothing, so the test ends here if no
    // byte was dropped.
    ASSERT_GT(dropped, 0u);
    EXPECT_EQ(0u, dropped % 3);         // whole messages only
    // The count is in bytes and each note has three, so 30000 dropped bytes would mean 10000 lost
    // notes and 30000 received.
    EXPECT_EQ(static_cast<uint64_t>(Messages), receiver.m_short.size() + dropped / 3);
    EXPECT_EQ(1u, CountOf(duringFlood, "\"Loopback In 2\": input arrives faster than it is handled")) << duringFlood;
    EXPECT_EQ(1u, CountOf(atStop, std::to_string(dropped) + " bytes were dropped")) << atStop;

    // A second recording that keeps up says nothing.
    in.StartRecording();
    testing::internal::CaptureStderr();
    const uint8_t note[] = { 0x80, 0x3C, 0x00 };
    midi::LoopbackInject(1, note, 3);
    ASSERT_TRUE(in.WaitDelivered(2000));
    in.StopRecording();
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    // The count runs on across recordings: starting again does not reset it, and a recording
    // without loss leaves it unchanged.
    EXPECT_EQ(dropped, in.GetDroppedCount());
}

TEST(AlsaSequencer, ListsAndOpensWhenPresent)
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq missing)";
    // The back end is created directly rather than selected through UseBackEnds, so this test
    // needs no fixture and leaves the loopback choice alone.
    auto pBackEnd = midi::CreateMidiBackEndAlsa();
    ASSERT_NE(nullptr, pBackEnd);
    // A sequencer with no output ports passes, since the loop then has nothing to check.
    for (int i = 0; i < pBackEnd->GetOutCount(); ++i)
    {
        std::string error;
        EXPECT_FALSE(pBackEnd->GetOutName(i, &error).empty());
    }
}

}
