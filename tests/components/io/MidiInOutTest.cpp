// MIDI In, MIDI Out, their Select forms and the device lists over the
// loopback back end (two in, two out): ticking opens ports, input arrives
// as timed MIDI, sysex comes at once, output reaches the ticked ports. Then
// the same components on the JACK MIDI ports of a private dummy server:
// notes keep their places within a period on their way in and out.
#include "components/data/DataTestSupport.h"

#include "audio/Synth.h"
#include "components/io/MidiDevicesAndExt.h"
#include "components/io/MidiInOut.h"
#include "core/MidiMessage.h"
#include "core/TimedEvent.h"
#include "core/TimedEventQueue.h"
#include "midi/MidiDevices.h"
#include "platform/midi/MidiDevice.h"
#include "platform/midi/MidiLoopback.h"
#include "settings/AppSettings.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/support/JackMidiClient.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

struct Received
{
    int status, channel, data1, data2, port, sysexLength;
    bool operator==(const Received&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Received& r)
{
    return os << "{" << r.status << ", ch " << r.channel << ", " << r.data1 << ", " << r.data2 << ", port " << r.port
              << ", sysex " << r.sysexLength << "}";
}

// Records every MIDI message reaching input 0, from whichever thread, and
// the engine's clock when it came.
class CMidiSink : public CInst
{
public:
    using CInst::CInst;
    void L2R_MidiEvent(uint32_t, MidiMessage* p, int) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_received.push_back({ p->m_status, p->m_channel, p->m_data1, p->m_data2, p->m_port, p->m_sysexLength });
        m_times.push_back(GetSynth()->GetTimedEventTime());
    }
    // Timed MIDI aimed at an upstream output arrives here, as at any MIDI input.
    void T_Event(CTimedEventBase* pEvent, int inIndex) override { DeliverTimedMidi(this, pEvent, inIndex); }
    bool TriggerOnConnect(int) override { return false; }
    std::vector<Received> Take()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return std::move(m_received);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_received.size();
    }
    std::vector<double> Times()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_times;
    }

private:
    std::mutex m_mutex;
    std::vector<Received> m_received;
    std::vector<double> m_times;
};

// A block that runs no sound: only the scheduler's events and its clock.
class CEventsOnlySteps : public CAudioBlockSteps
{
public:
    explicit CEventsOnlySteps(double rate) : m_rate(rate) {}
    double GetSampleRate() override { return m_rate; }
    bool IsSilent() override { return true; }
    void FillSilence() override {}
    void RunSample(int) override {}
    void RunRest(int, int) override {}

private:
    double m_rate;
};

// Sends a MIDI message out of its output 0.
class CMidiSource : public CInst
{
public:
    using CInst::CInst;
    void Send(MidiMessage message) { GetOutputAt(0)->L2R_MidiEvent(NewTriggerId(), &message); }
};

class MidiDevicesTest : public CDataTest
{
protected:
    void SetUp() override
    {
        midi::UseBackEnds(midi::backEndLoopback);
        midi::LoopbackTakeSent();
    }
    // The ports stay open until the document closes; close them as it does.
    void TearDown() override
    {
        s.Synth().GetScheduler().SetAudioRunning(false);
        CMIDIDevices::Reopen(nullptr);
    }

    CMidiSink* MidiSink() { return s.Add<CMidiSink>(s.MakeKind({ ConnMidi }, {}, 903)); }
    CMidiSource* MidiSource() { return s.Add<CMidiSource>(s.MakeKind({}, { ConnMidi }, 904)); }

    // A MIDI In or Out with the options ticked as a saved document holds them.
    template <class T>
    T* Loaded(int typeId, std::initializer_list<int> ticked)
    {
        T* p = MakeAs<T>(typeId);
        CBytes bytes;
        bytes.F32(12.0f).F32(8.0f).I32(static_cast<int32_t>(ticked.size()));
        for (int index : ticked)
            bytes.I32(index);
        LoadSavedData(p, bytes.Get(), 131);
        return p;
    }

    static void Inject(int port, std::initializer_list<uint8_t> bytes, double offset = 0.0)
    {
        const std::vector<uint8_t> v(bytes);
        midi::LoopbackInject(port, v.data(), v.size(), offset);
    }

    // The clock held as a running stream holds it: timed MIDI waits for
    // the blocks the test runs.
    void HoldTheClock() { s.Synth().GetScheduler().SetAudioRunning(true); }
    void RunBlock(int frames)
    {
        CEventsOnlySteps steps(s.Synth().GetSampleRate());
        s.Synth().GetScheduler().RunBlock(frames, steps);
    }
    bool WaitForTimedEvents(int count)
    {
        return WaitFor([&] { return s.Synth().GetScheduler().GetTimedCount() >= count; });
    }

    static bool WaitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

TEST_F(MidiDevicesTest, MidiInListsThePcKeyboardThenTheInputs)
{
    auto* pIn = MakeAs<CInstXMidiIn>(144);
    ASSERT_EQ(3, pIn->GetOptionCount());
    EXPECT_STREQ("PC Keyboard", pIn->GetOptionName(0).GetString());
    EXPECT_STREQ("Loopback In 2", pIn->GetOptionName(2).GetString());
}

TEST_F(MidiDevicesTest, SavedOptionsOpenTheirPortsAndInputArrivesAsTimedMidi)
{
    auto* pIn = Loaded<CInstXMidiIn>(144, { 0, 2 });
    EXPECT_TRUE(pIn->IsSelected(0));
    EXPECT_TRUE(pIn->IsSelected(2));
    EXPECT_EQ(static_cast<CMidiInputInst*>(pIn), s.Synth().GetPcKeyboardIn());
    EXPECT_EQ(static_cast<CMidiInputInst*>(pIn), s.Synth().GetMidiInSlot(1));
    EXPECT_EQ(nullptr, s.Synth().GetMidiInSlot(0));
    CMidiSink* pSink = MidiSink();
    Link(pIn, 0, pSink, 0);

    Inject(1, { 0xF8, 0xFE, 0x99, 0x3C, 0x64 });
    ASSERT_TRUE(WaitFor([&] { return pSink->Count() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));     // nothing else follows
    EXPECT_EQ((std::vector<Received> { { 144, 10, 60, 100, -1, 0 } }), pSink->Take());
}

// A device's offsets within its period become the messages' delays: their
// spacing stays. A message handled after another never falls due before
// it, though its offset is smaller (the next period's note-off, handled
// before the engine's block, would otherwise come before its note-on and
// hold the note).
TEST_F(MidiDevicesTest, InputOffsetsBecomeDelaysAndArrivalOrderStays)
{
    auto* pIn = Loaded<CInstXMidiIn>(144, { 1 });
    CMidiSink* pSink = MidiSink();
    Link(pIn, 0, pSink, 0);
    HoldTheClock();
    const double rate = s.Synth().GetSampleRate();
    Inject(0, { 0x90, 60, 100 }, 100 / rate);
    Inject(0, { 0x80, 60, 0 }, 20 / rate);
    Inject(0, { 0x90, 62, 100 }, 300 / rate);
    ASSERT_TRUE(WaitForTimedEvents(3));
    const double start = s.Synth().GetTimedEventTime();
    RunBlock(512);

    ASSERT_EQ((std::vector<Received> { { 144, 1, 60, 100, -1, 0 }, { 128, 1, 60, 0, -1, 0 },
                                       { 144, 1, 62, 100, -1, 0 } }),
              pSink->Take());
    const std::vector<double> times = pSink->Times();
    EXPECT_NEAR(100 / rate, times[0] - start, 1e-9);
    EXPECT_NEAR(100 / rate, times[1] - start, 1e-9) << "held to the note-on before it";
    EXPECT_NEAR(300 / rate, times[2] - start, 1e-9);
}

TEST_F(MidiDevicesTest, LongSysexComesDirectlyInPieces)
{
    auto* pIn = Loaded<CInstXMidiIn>(144, { 1 });
    CMidiSink* pSink = MidiSink();
    Link(pIn, 0, pSink, 0);
    std::vector<uint8_t> dump(2500, 0x10);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    midi::LoopbackInject(0, dump.data(), dump.size());
    ASSERT_TRUE(CMIDIDevices::WaitInPortDelivered(0, 3000));
    // Delivered on the device's thread before the wait returned: no dispatch needed.
    EXPECT_EQ((std::vector<Received> { { 0, 0, 0, 0, -1, 1000 }, { 0, 0, 0, 0, -1, 1000 }, { 0, 0, 0, 0, -1, 500 } }),
              pSink->Take());
}

TEST_F(MidiDevicesTest, InputWithoutARegisteredComponentIsDropped)
{
    auto* pIn = Loaded<CInstXMidiIn>(144, { 1 });
    CMidiSink* pSink = MidiSink();
    Link(pIn, 0, pSink, 0);
    pIn->ClearOption(1);
    EXPECT_EQ(nullptr, s.Synth().GetMidiInSlot(0));
    Inject(0, { 0x90, 0x3C, 0x64, 0xF0, 0x01, 0xF7 });
    ASSERT_TRUE(CMIDIDevices::WaitInPortDelivered(0, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(pSink->Take().empty());
}

TEST_F(MidiDevicesTest, MissingDeviceStaysTickedAndOpensNothing)
{
    auto* pIn = Loaded<CInstXMidiIn>(144, { 5 });
    EXPECT_TRUE(pIn->IsSelected(5));
    for (int port = 0; port < 2; ++port)
        EXPECT_EQ(nullptr, s.Synth().GetMidiInSlot(port));
    auto* pOut = Loaded<CInstXMidiOut>(330, { 4 });
    EXPECT_TRUE(pOut->IsSelected(4));
    EXPECT_FALSE(IsMidiOutPortOpen(4));
}

TEST_F(MidiDevicesTest, APortHasOneMidiInAtATime)
{
    auto* pFirst = MakeAs<CInstXMidiIn>(144);
    auto* pSecond = MakeAs<CInstXMidiIn>(144);
    pFirst->ToggleOption(1);
    ASSERT_TRUE(pFirst->IsSelected(1));
    EXPECT_TRUE(pSecond->IsOptionDisabled(1));
    pSecond->ToggleOption(1);
    EXPECT_FALSE(pSecond->IsSelected(1));
    pFirst->ToggleOption(1);        // unticks: the port stays open for the second
    pSecond->ToggleOption(1);
    EXPECT_TRUE(pSecond->IsSelected(1));
    EXPECT_EQ(static_cast<CMidiInputInst*>(pSecond), s.Synth().GetMidiInSlot(0));
}

TEST_F(MidiDevicesTest, MidiOutSendsToEveryTickedPortInOrder)
{
    auto* pOut = Loaded<CInstXMidiOut>(330, { 0, 1 });
    ASSERT_TRUE(pOut->IsSelected(0));
    ASSERT_TRUE(pOut->IsSelected(1));
    CMidiSource* pSource = MidiSource();
    Link(pSource, 0, pOut, 0);
    uint8_t* pDump = new uint8_t[3] { 0xF0, 0x42, 0xF7 };
    pSource->Send(MidiMessage(0, 0, 0, 0, pDump, 3));
    pSource->Send(MidiMessage(0x90, 3, 60, 100));
    const auto sent = midi::LoopbackTakeSent();
    ASSERT_EQ(4u, sent.size());
    EXPECT_EQ(0, sent[0].port);
    EXPECT_EQ((std::vector<uint8_t> { 0xF0, 0x42, 0xF7 }), sent[0].bytes);
    EXPECT_EQ(1, sent[1].port);
    EXPECT_EQ((std::vector<uint8_t> { 0x92, 60, 100 }), sent[2].bytes);
    EXPECT_EQ(1, sent[3].port);
}

TEST_F(MidiDevicesTest, BusyOutputShowsInUseAndCannotBeTicked)
{
    midi::LoopbackSetOutBusy(1, true);
    auto* pOut = MakeAs<CInstXMidiOut>(330);
    EXPECT_TRUE(pOut->IsOptionDisabled(1));
    EXPECT_STREQ("<in use by other application>", pOut->GetOptionName(1).GetString());
    pOut->ToggleOption(1);
    EXPECT_FALSE(pOut->IsSelected(1));
    midi::LoopbackSetOutBusy(1, false);
    EXPECT_TRUE(pOut->IsOptionDisabled(1));     // probed once per component
}

TEST_F(MidiDevicesTest, InSelectTriggersInUseWhenThePortFails)
{
    midi::LoopbackSetInBusy(0, true);
    CInst* pSelect = Fed(512, { ConnInt });
    CTestSink* pChoice = Sink(1, ConnInt);
    CTestSink* pInUse = Sink(1);
    Link(pSelect, 1, pChoice, 0);
    Link(pSelect, 2, pInUse, 0);
    In(0)->m_int = 1;
    pSelect->L2R_TriggerId(Id(), 0);
    ASSERT_EQ(1, pChoice->Count());
    ASSERT_EQ(1, pInUse->Count());
    EXPECT_LT(pChoice->m_triggers[0].first, pInUse->m_triggers[0].first);     // choice first
    EXPECT_EQ(-1, PullInt(pSelect, 1));
    midi::LoopbackSetInBusy(0, false);
}

TEST_F(MidiDevicesTest, OutSelectChoosesAndMinusOneUnticks)
{
    CInst* pSelect = Fed(513, { ConnMidi, ConnInt });
    CTestSink* pChoice = Sink(1, ConnInt);
    CTestSink* pInUse = Sink(1);
    Link(pSelect, 0, pChoice, 0);
    Link(pSelect, 1, pInUse, 0);
    In(1)->m_int = 1;
    pSelect->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(1, PullInt(pSelect, 0));
    EXPECT_EQ(pSelect, s.Synth().GetMidiOutSlot(1));
    pSelect->L2R_TriggerId(Id(), 1);        // same device: nothing
    pSelect->L2R_TriggerId(Id(), 0);        // not the Device input: ignored
    In(1)->m_int = -1;
    pSelect->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(-1, PullInt(pSelect, 0));
    EXPECT_EQ(2, pChoice->Count());
    EXPECT_EQ(0, pInUse->Count());
    EXPECT_EQ(nullptr, s.Synth().GetMidiOutSlot(1));
}

TEST_F(MidiDevicesTest, DeviceListsGiveCountNamesAndAvailability)
{
    CInst* pIns = Make(514);
    EXPECT_EQ(3, PullInt(pIns, 0));
    StringVector* pNames = pIns->GetOutputAt(1)->R2L_GetStringArray(Id());
    ASSERT_NE(nullptr, pNames);
    ASSERT_EQ(3u, pNames->size());
    EXPECT_STREQ("PC Keyboard", (*pNames)[0].GetString());
    EXPECT_STREQ("Loopback In 1", (*pNames)[1].GetString());
    IntVector* pAvailable = pIns->GetOutputAt(2)->R2L_GetIntArray(Id());
    ASSERT_NE(nullptr, pAvailable);
    EXPECT_EQ(3u, pAvailable->size());
    EXPECT_EQ(2, PullInt(Make(515), 0));
}

TEST_F(MidiDevicesTest, XMidiOutGoesToThePluginHostOnly)
{
    std::vector<int> sent;
    s.Synth().SetPluginMidiSink([&](int status, int channel, int d1, int d2) { sent = { status, channel, d1, d2 }; });
    CMidiSource* pSource = MidiSource();
    Link(pSource, 0, Make(331), 0);
    pSource->Send(MidiMessage(0x90, 2, 64, 90));
    EXPECT_EQ((std::vector<int> { 0x90, 2, 64, 90 }), sent);
    EXPECT_TRUE(midi::LoopbackTakeSent().empty());
}

}

namespace
{

TEST_F(MidiDevicesTest, PcKeyboardPlaysOneNotePerHeldKey)
{
    auto* pIn = Loaded<CInstXMidiIn>(144, { 0 });
    CMidiSink* pSink = MidiSink();
    Link(pIn, 0, pSink, 0);
    const int channel = CAppSettings::Instance().m_pcKeybdMidiChannel;
    s.Synth().OnKeyDown('Q', 1, 0);
    s.Synth().OnKeyDown('Q', 1, 0);     // auto-repeat
    s.Synth().OnKeyDown('L', 1, 0);     // no note on that key
    s.Synth().OnKeyUp('L', 1, 0);
    s.Synth().OnKeyUp('Q', 1, 0);
    s.Synth().OnKeyUp('Q', 1, 0);       // already up
    s.Synth().OnKeyDown('2', 1, 0);
    ASSERT_TRUE(WaitFor([&] { return pSink->Count() >= 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ((std::vector<Received> { { 144, channel, 60, 127, -1, 0 }, { 128, channel, 60, 127, -1, 0 },
                                       { 144, channel, 61, 127, -1, 0 } }),
              pSink->Take());
    s.Synth().OnKeyUp('2', 1, 0);
}

TEST_F(MidiDevicesTest, TheMidiToggleSwitchesTheKeyboardsHolderOffElseTheFirstMidiInOn)
{
    CInstCustom* pRoot = s.Synth().GetRootModule();
    s.Synth().ToggleMidiIn();
    EXPECT_EQ(nullptr, s.Synth().GetPcKeyboardIn()) << "no MIDI In at all";

    // root [ inner [ first ], second ]: the search goes depth first.
    auto* pFirst = dynamic_cast<CInstXMidiIn*>(Place(PlaceModule(pRoot, 0, 0, "inner"), 144, 0, 0));
    auto* pSecond = dynamic_cast<CInstXMidiIn*>(Place(pRoot, 144, 20, 0));
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(nullptr, pSecond);
    struct Step
    {
        const char* what;
        CInstXMidiIn* ticked;       // ticked by the user before the toggle
        CInstXMidiIn* holder;       // the keyboard's MIDI In after it
    };
    const Step steps[] = {
        { "none holds it: the first is switched on", nullptr, pFirst },
        { "the holder is switched off", nullptr, nullptr },
        { "the second ticked by the user is the one switched off", pSecond, nullptr },
        { "the first again", nullptr, pFirst },
    };
    for (const Step& step : steps)
    {
        if (step.ticked)
            step.ticked->ToggleOption(0);
        s.Synth().ToggleMidiIn();
        EXPECT_EQ(static_cast<CMidiInputInst*>(step.holder), s.Synth().GetPcKeyboardIn()) << step.what;
        EXPECT_EQ(step.holder == pFirst, pFirst->IsSelected(0)) << step.what;
        EXPECT_FALSE(pSecond->IsSelected(0)) << step.what;
    }
}

}

namespace
{

constexpr int kJackRate = 48000;
constexpr int kJackPeriod = 256;

// The engine at the server's rate with its clock held; MIDI In and MIDI
// Out tick JACK MIDI In 1 and JACK MIDI Out 1, wired to the far client.
// The names hold "Jack": these run with the real-time tests, one at a time.
class MidiJackTimingTest : public MidiDevicesTest
{
protected:
    void SetUp() override
    {
        m_server = std::make_unique<CJackTestServer>(kJackRate, kJackPeriod);
        if (!m_server->IsRunning())
            GTEST_SKIP() << "no JACK server (jackd -d dummy did not start)";
        midi::UseBackEnds(midi::backEndJack);
        ASSERT_TRUE(s.Synth().SetSampleRate(kJackRate, true));
        HoldTheClock();
        ASSERT_TRUE(m_far.Open());
    }
    void TearDown() override
    {
        MidiDevicesTest::TearDown();
        midi::UseBackEnds(0);   // closes our client before the server goes
    }

    std::unique_ptr<CJackTestServer> m_server;
    CJackMidiClient m_far;
};

TEST_F(MidiJackTimingTest, NotesWithinAPeriodReachTheEngineAsFarApartAsTheyCame)
{
    auto* pIn = Loaded<CInstXMidiIn>(144, { 1 });
    ASSERT_EQ(static_cast<CMidiInputInst*>(pIn), s.Synth().GetMidiInSlot(0));
    CMidiSink* pSink = MidiSink();
    Link(pIn, 0, pSink, 0);

    m_far.m_script = { { 64, { 0x90, 60, 100 } }, { 192, { 0x90, 64, 100 } } };
    m_far.m_send = true;
    ASSERT_TRUE(WaitForTimedEvents(2));
    const double start = s.Synth().GetTimedEventTime();
    RunBlock(kJackPeriod);

    ASSERT_EQ((std::vector<Received> { { 144, 1, 60, 100, -1, 0 }, { 144, 1, 64, 100, -1, 0 } }), pSink->Take());
    const std::vector<double> times = pSink->Times();
    EXPECT_NEAR(128.0 / kJackRate, times[1] - times[0], 1e-9);
    // The first as far into the block as it came into its period.
    EXPECT_NEAR(64.0 / kJackRate, times[0] - start, 1e-9);
}

TEST_F(MidiJackTimingTest, NotesDueWithinTheEnginesBlockLeaveAtTheirFramesOfThePeriod)
{
    auto* pOut = Loaded<CInstXMidiOut>(330, { 0 });
    ASSERT_TRUE(IsMidiOutPortOpen(0));
    CMidiSource* pSource = MidiSource();
    Link(pSource, 0, pOut, 0);

    const double start = s.Synth().GetTimedEventTime();
    for (const auto& [frame, note] : { std::pair { 64, 60 }, std::pair { 192, 64 } })
    {
        auto* pEvent = new CTimedEventMIDI(MidiMessage(0x90, 1, int16_t(note), 100));
        pEvent->SetOutput(pSource->GetOutputAt(0));
        pEvent->SetTime(start + double(frame) / kJackRate);
        s.Synth().PostTimedEvent(pEvent);
    }
    RunBlock(kJackPeriod);

    ASSERT_TRUE(WaitFor([&] { return m_far.Received().size() >= 2; }));
    const std::vector<CJackMidiEvent> received = m_far.Received();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ((std::vector<uint8_t> { 0x90, 60, 100 }), received[0].bytes);
    EXPECT_EQ(64u, received[0].frame);
    EXPECT_EQ((std::vector<uint8_t> { 0x90, 64, 100 }), received[1].bytes);
    EXPECT_EQ(192u, received[1].frame);
}

}
