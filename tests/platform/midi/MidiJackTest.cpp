// The JACK MIDI back end against a private dummy server and a test client
// on the far side: bytes and their order both ways.
#include "platform/audio/JackTestServer.h"
#include "platform/midi/MidiDevice.h"

#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace
{

// The far client shares this process with the back end under test, which a
// real one never does: the two clients' callbacks hand MIDI over in JACK's
// port buffers, ordered by the server in its own process where
// ThreadSanitizer cannot see it. It took the far side's writes and the back
// end's reads for a race, and checking its report held the back end's
// callback for seconds, so the far side's next cycle emptied the buffer
// under it. The far side's accesses are left out of that build's checks.
class CUncheckedByThreadSanitizer
{
public:
#if defined(__SANITIZE_THREAD__)
    CUncheckedByThreadSanitizer() { __tsan_ignore_thread_begin(); }
    ~CUncheckedByThreadSanitizer() { __tsan_ignore_thread_end(); }
#else
    CUncheckedByThreadSanitizer() {}
#endif
};

// The far side: sends its script once when asked, records what arrives.
class CFarClient
{
public:
    bool Open()
    {
        jack_status_t status {};
        m_pClient = jack_client_open("far", JackNoStartServer, &status);
        if (!m_pClient)
            return false;
        m_pOut = jack_port_register(m_pClient, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        m_pIn = jack_port_register(m_pClient, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_pClient, &CFarClient::Process, this);
        return jack_activate(m_pClient) == 0 &&
               jack_connect(m_pClient, "far:out", "schematic-midi:midi_in_1") == 0 &&
               jack_connect(m_pClient, "schematic-midi:midi_out_1", "far:in") == 0;
    }
    ~CFarClient()
    {
        if (m_pClient)
        {
            jack_deactivate(m_pClient);
            jack_client_close(m_pClient);
        }
    }

    std::vector<std::vector<uint8_t>> m_script;     // set before Send
    std::atomic<bool> m_send { false };
    std::mutex m_mutex;     // guards m_received against the test thread only
    std::vector<uint8_t> m_received;

private:
    static int Process(jack_nframes_t frames, void* pArg)
    {
        const CUncheckedByThreadSanitizer unchecked;
        auto* p = static_cast<CFarClient*>(pArg);
        void* pOut = jack_port_get_buffer(p->m_pOut, frames);
        jack_midi_clear_buffer(pOut);
        if (p->m_send.exchange(false))
            for (const auto& message : p->m_script)
                jack_midi_event_write(pOut, 0, message.data(), message.size());
        void* pIn = jack_port_get_buffer(p->m_pIn, frames);
        std::lock_guard<std::mutex> guard(p->m_mutex);
        for (uint32_t e = 0; e < jack_midi_get_event_count(pIn); ++e)
        {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, pIn, e) == 0)
                p->m_received.insert(p->m_received.end(), event.buffer, event.buffer + event.size);
        }
        return 0;
    }

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pOut = nullptr;
    jack_port_t* m_pIn = nullptr;
};

class CRecorder : public midi::CMIDIReceiver
{
public:
    void ReceiveSysex(uint8_t* pBytes, int count, uint32_t) override { delete[] pBytes; }
    void ReceiveShort(uint32_t packed, uint32_t) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_short.push_back(packed);
    }
    std::mutex m_mutex;
    std::vector<uint32_t> m_short;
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

TEST(JackMidi, NotesBothWaysInOrder)
{
    CJackTestServer server;
    if (!server.IsRunning())
        GTEST_SKIP() << "no JACK server (jackd -d dummy did not start)";
    midi::UseBackEnds(midi::backEndJack);
    ASSERT_EQ(2, midi::GetInDeviceCount());
    EXPECT_EQ("JACK MIDI In 1", midi::GetInDeviceName(0));
    {
        CRecorder recorder;
        midi::CMIDIInDevice in(recorder);
        in.Open(0);
        in.StartRecording();
        midi::CMIDIOutDevice out(0);
        CFarClient far;
        ASSERT_TRUE(far.Open());

        far.m_script = { { 0x90, 0x3C, 0x64 }, { 0x80, 0x3C, 0x00 }, { 0xF8 } };
        far.m_send = true;
        ASSERT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> g(recorder.m_mutex); return recorder.m_short.size() >= 3; }));
        EXPECT_EQ((std::vector<uint32_t> { 0x00643C90, 0x00003C80, 0xF8 }), recorder.m_short);

        out.SendMsg(midi::CShortMsg(0x00403E91));
        out.SendMsg(midi::CShortMsg(0x00003E81));
        ASSERT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> g(far.m_mutex); return far.m_received.size() >= 6; }));
        EXPECT_EQ((std::vector<uint8_t> { 0x91, 0x3E, 0x40, 0x81, 0x3E, 0x00 }), far.m_received);
    }
    midi::UseBackEnds(0);     // closes our client before the server goes
}

}
