// A JACK MIDI client of the test's own, the far side of the run-time's MIDI
// client "schematic-midi": it sends its script in one period when asked,
// each event at its frame, and records what arrives with the frame it came
// at. Header only: the platform and the component tests both use it.
#pragma once
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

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

struct CJackMidiEvent
{
    jack_nframes_t frame = 0;           // within its period
    std::vector<uint8_t> bytes;
};

class CJackMidiClient
{
public:
    // Connects its output to the run-time's first MIDI input and the
    // run-time's first MIDI output to its input.
    bool Open()
    {
        jack_status_t status {};
        m_pClient = jack_client_open("far", JackNoStartServer, &status);
        if (!m_pClient)
            return false;
        m_pOut = jack_port_register(m_pClient, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        m_pIn = jack_port_register(m_pClient, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_pClient, &CJackMidiClient::Process, this);
        return jack_activate(m_pClient) == 0 &&
               jack_connect(m_pClient, "far:out", "schematic-midi:midi_in_1") == 0 &&
               jack_connect(m_pClient, "schematic-midi:midi_out_1", "far:in") == 0;
    }
    ~CJackMidiClient()
    {
        if (m_pClient)
        {
            jack_deactivate(m_pClient);
            jack_client_close(m_pClient);
        }
    }

    // Everything received so far, in order.
    std::vector<CJackMidiEvent> Received()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_received;
    }
    // The received events' bytes one after the other.
    std::vector<uint8_t> ReceivedBytes()
    {
        std::vector<uint8_t> bytes;
        for (const CJackMidiEvent& event : Received())
            bytes.insert(bytes.end(), event.bytes.begin(), event.bytes.end());
        return bytes;
    }

    std::vector<CJackMidiEvent> m_script;   // set before Send; frames in increasing order
    std::atomic<bool> m_send { false };

private:
    static int Process(jack_nframes_t frames, void* pArg)
    {
        const CUncheckedByThreadSanitizer unchecked;
        auto* p = static_cast<CJackMidiClient*>(pArg);
        void* pOut = jack_port_get_buffer(p->m_pOut, frames);
        jack_midi_clear_buffer(pOut);
        if (p->m_send.exchange(false))
            for (const CJackMidiEvent& event : p->m_script)
                jack_midi_event_write(pOut, event.frame, event.bytes.data(), event.bytes.size());
        void* pIn = jack_port_get_buffer(p->m_pIn, frames);
        std::lock_guard<std::mutex> guard(p->m_mutex);
        for (uint32_t e = 0; e < jack_midi_get_event_count(pIn); ++e)
        {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, pIn, e) == 0)
                p->m_received.push_back({ event.time, std::vector<uint8_t>(event.buffer, event.buffer + event.size) });
        }
        return 0;
    }

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pOut = nullptr;
    jack_port_t* m_pIn = nullptr;
    std::mutex m_mutex;     // guards m_received against the test thread only
    std::vector<CJackMidiEvent> m_received;
};
