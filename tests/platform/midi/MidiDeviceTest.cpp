// The device service over the loopback back end, and the ALSA sequencer
// where the machine has one.
#include "platform/midi/MidiBackEnd.h"
#include "platform/midi/MidiDevice.h"
#include "platform/midi/MidiLoopback.h"

#include <gtest/gtest.h>

#include <mutex>
#include <unistd.h>
#include <vector>

namespace
{

class CRecordingReceiver : public midi::CMIDIReceiver
{
public:
    void ReceiveSysex(uint8_t* pBytes, int count, uint32_t) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_sysex.emplace_back(pBytes, pBytes + count);
        delete[] pBytes;
    }
    void ReceiveShort(uint32_t packed, uint32_t) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_short.push_back(packed);
    }

    std::mutex m_mutex;
    std::vector<uint32_t> m_short;
    std::vector<std::vector<uint8_t>> m_sysex;
};

class LoopbackDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        midi::UseBackEnds(midi::backEndLoopback);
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
    ASSERT_TRUE(device.WaitDelivered(2000));
    device.StopRecording();
    midi::LoopbackInject(1, note, 3);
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
    EXPECT_THROW(second.Open(0), midi::CMIDIInException);
    EXPECT_THROW(second.Open(5), midi::CMIDIInException);
    midi::LoopbackSetOutBusy(1, true);
    EXPECT_THROW(midi::CMIDIOutDevice(1), midi::CMIDIOutException);
    midi::LoopbackSetOutBusy(1, false);
}

TEST_F(LoopbackDevices, OutputBytesReachTheFarSideAndTheLoopedInput)
{
    CRecordingReceiver receiver;
    midi::CMIDIInDevice in(receiver);
    in.Open(0);
    in.StartRecording();
    midi::CMIDIOutDevice out(0);
    out.SendMsg(midi::CShortMsg(0x00643C92));
    const uint8_t dump[] = { 0xF0, 0x01, 0x02, 0xF7 };
    out.SendMsg(midi::CLongMsg(dump, 4));
    ASSERT_TRUE(in.WaitDelivered(2000));
    const auto sent = midi::LoopbackTakeSent();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ((std::vector<uint8_t> { 0x92, 0x3C, 0x64 }), sent[0].bytes);
    EXPECT_EQ(0, sent[1].port);
    EXPECT_EQ(std::vector<uint32_t> { 0x00643C92 }, receiver.m_short);
    ASSERT_EQ(1u, receiver.m_sysex.size());
    EXPECT_EQ(std::vector<uint8_t>(dump, dump + 4), receiver.m_sysex[0]);
    out.Close();
    out.SendMsg(midi::CShortMsg(0x00643C92));     // closed: nothing happens
    EXPECT_TRUE(midi::LoopbackTakeSent().empty());
}

TEST_F(LoopbackDevices, OversizedEventsAreCutNotTrusted)
{
    CRecordingReceiver receiver;
    midi::CMIDIInDevice in(receiver);
    in.Open(0);
    in.StartRecording();
    std::vector<uint8_t> huge(20000, 0x22);     // no F0: status-less data
    huge.push_back(0x90);
    huge.push_back(0x3C);
    huge.push_back(0x64);
    midi::LoopbackInject(0, huge.data(), huge.size());
    ASSERT_TRUE(in.WaitDelivered(2000));
    EXPECT_EQ(std::vector<uint32_t> { 0x00643C90 }, receiver.m_short);
    EXPECT_TRUE(receiver.m_sysex.empty());
}

TEST(AlsaSequencer, ListsAndOpensWhenPresent)
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq missing)";
    auto pBackEnd = midi::CreateMidiBackEndAlsa();
    ASSERT_NE(nullptr, pBackEnd);
    for (int i = 0; i < pBackEnd->GetOutCount(); ++i)
    {
        std::string error;
        EXPECT_FALSE(pBackEnd->GetOutName(i, &error).empty());
    }
}

}
