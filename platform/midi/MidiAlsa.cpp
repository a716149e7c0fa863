// The ALSA sequencer MIDI back end: the other clients' readable ports are
// input devices, their writable ports output devices. Each open device has
// its own sequencer handle and port, subscribed to the device's port.
#include "platform/midi/MidiBackEnd.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace midi
{

namespace
{

// Lists the sequencer's MIDI ports once, when the back end is created, and opens devices by their
// index in those lists. Opening makes a fresh sequencer handle, creates a port on it and
// subscribes it to the listed one; the resulting port object owns the handle and closes it on
// destruction. Input runs on a thread per open port, which decodes events to bytes and pushes them
// into the caller's sink. Output encodes bytes to events and sends them on the calling thread.
struct CAlsaPort
{
    int client;
    int port;
    std::string name;
};

// Ports of other clients with the given capabilities (the system client,
// timer and announce, is left out).
std::vector<CAlsaPort> ListPorts(snd_seq_t* pSeq, unsigned caps)
{
    std::vector<CAlsaPort> ports;
    snd_seq_client_info_t* pClient = nullptr;
    snd_seq_port_info_t* pPort = nullptr;
    snd_seq_client_info_alloca(&pClient);
    snd_seq_port_info_alloca(&pPort);
    const int self = snd_seq_client_id(pSeq);
    snd_seq_client_info_set_client(pClient, -1);
    while (snd_seq_query_next_client(pSeq, pClient) >= 0)
    {
        const int client = snd_seq_client_info_get_client(pClient);
        if (client == SND_SEQ_CLIENT_SYSTEM || client == self)
            continue;
        snd_seq_port_info_set_client(pPort, client);
        snd_seq_port_info_set_port(pPort, -1);
        while (snd_seq_query_next_port(pSeq, pPort) >= 0)
        {
            // Both bits are needed: a port that is readable but does not allow read subscriptions
            // could not be connected to later.
            if ((snd_seq_port_info_get_capability(pPort) & caps) != caps)
                continue;
            if (!(snd_seq_port_info_get_type(pPort) & SND_SEQ_PORT_TYPE_MIDI_GENERIC))
                continue;
            // The name is copied into the string here, as the next query overwrites pPort.
            ports.push_back({ client, snd_seq_port_info_get_port(pPort), snd_seq_port_info_get_name(pPort) });
        }
    }
    return ports;
}

// Null on failure. Non-blocking mode lets the input loop read until no event is left, and makes a
// full output queue an error instead of a wait.
snd_seq_t* OpenSeq(const char* clientName)
{
    snd_seq_t* pSeq = nullptr;
    if (snd_seq_open(&pSeq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        return nullptr;
    snd_seq_set_client_name(pSeq, clientName);
    return pSeq;
}

class CAlsaInPort : public CMidiInPort
{
public:
    // Takes over pSeq but only borrows pSink, which must outlive this object. The thread starts
    // last, since Run uses the decoder.
    CAlsaInPort(snd_seq_t* pSeq, CMidiByteSink* pSink) : m_pSeq(pSeq), m_pSink(pSink)
    {
        snd_midi_event_new(CMidiRingMaxEvent, &m_pDecoder);
        snd_midi_event_no_status(m_pDecoder, 1);    // every message with its status
        m_thread = std::thread([this] { Run(); });
    }
    ~CAlsaInPort() override
    {
        // Run uses the decoder and the handle, so both are released only after the join. The poll
        // timeout lets an idle thread see m_stop within about 50 ms.
        m_stop = true;
        m_thread.join();
        snd_midi_event_free(m_pDecoder);
        snd_seq_close(m_pSeq);
    }

    static constexpr long CMidiRingMaxEvent = 8192;

private:
    void Run()
    {
        const int count = snd_seq_poll_descriptors_count(m_pSeq, POLLIN);
        std::vector<pollfd> fds(count > 0 ? count : 1);
        snd_seq_poll_descriptors(m_pSeq, fds.data(), fds.size(), POLLIN);
        std::vector<uint8_t> bytes(CMidiRingMaxEvent);
        while (!m_stop)
        {
            if (poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            snd_seq_event_t* pEvent = nullptr;
            // One wake-up may stand for several events; the non-blocking read fails once the queue
            // is empty.
            while (snd_seq_event_input(m_pSeq, &pEvent) >= 0 && pEvent)
            {
                // Events with no MIDI byte form, such as subscription notices, give a negative
                // count and are skipped.
                const long n = snd_midi_event_decode(m_pDecoder, bytes.data(), bytes.size(), pEvent);
                if (n > 0)
                    m_pSink->PushBytes(bytes.data(), static_cast<size_t>(n), 0.0);
            }
        }
    }

    snd_seq_t* m_pSeq;
    CMidiByteSink* m_pSink;
    snd_midi_event_t* m_pDecoder = nullptr;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

class CAlsaOutPort : public CMidiOutPort
{
public:
    CAlsaOutPort(snd_seq_t* pSeq, int port) : m_pSeq(pSeq), m_port(port) {}
    ~CAlsaOutPort() override { snd_seq_close(m_pSeq); }

    bool Write(const uint8_t* pData, size_t n, double /*offset*/) override
    {
        // The encoder lives for one call, so no partial message carries over to the next. Its
        // buffer exceeds n, so a system-exclusive message of n bytes fits one event.
        snd_midi_event_t* pEncoder = nullptr;
        if (snd_midi_event_new(n + 16, &pEncoder) < 0)
            return false;
        bool ok = true;
        size_t at = 0;
        while (at < n && ok)
        {
            snd_seq_event_t event;
            snd_seq_ev_clear(&event);
            // Consumes bytes up to one finished event: 90 3C 40 80 3C 40 gives a note-on and at =
            // 3, then a note-off and at = 6.
            const long used = snd_midi_event_encode(pEncoder, pData + at, n - at, &event);
            if (used <= 0)
                break;
            at += used;
            if (event.type == SND_SEQ_EVENT_NONE)
                continue;
            snd_seq_ev_set_source(&event, m_port);
            // Goes to whatever is subscribed to m_port, which OpenOut connected to the device, and
            // past any queue, so no time stamp delays it.
            snd_seq_ev_set_subs(&event);
            snd_seq_ev_set_direct(&event);
            ok = snd_seq_event_output_direct(m_pSeq, &event) >= 0;
        }
        snd_midi_event_free(pEncoder);
        return ok;
    }

private:
    snd_seq_t* m_pSeq;
    int m_port;
};

class CMidiBackEndAlsa : public CMidiBackEnd
{
public:
    // Takes over pSeq, needed only for the listing. The lists then stay fixed, so an index keeps
    // its meaning while this object lives, even if the port behind it disappears.
    explicit CMidiBackEndAlsa(snd_seq_t* pSeq)
    {
        m_inputs = ListPorts(pSeq, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
        m_outputs = ListPorts(pSeq, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
        snd_seq_close(pSeq);
    }

    int GetInCount() override { return static_cast<int>(m_inputs.size()); }
    int GetOutCount() override { return static_cast<int>(m_outputs.size()); }
    std::string GetInName(int index, std::string* pError) override { return m_inputs[index].name; }
    std::string GetOutName(int index, std::string* pError) override { return m_outputs[index].name; }

    std::unique_ptr<CMidiInPort> OpenIn(int index, CMidiByteSink* pSink, std::string* pError) override
    {
        snd_seq_t* pSeq = OpenSeq("Schematic MIDI In");
        const CAlsaPort& far = m_inputs[index];
        // An input needs a port that others may write to: the far, readable port sends into it.
        const int port = pSeq ? snd_seq_create_simple_port(pSeq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION)
                              : -1;
        const int err = port < 0 ? port : snd_seq_connect_from(pSeq, port, far.client, far.port);
        if (!pSeq || err < 0)
        {
            *pError = pSeq ? snd_strerror(err) : "The sequencer cannot be opened.";
            if (pSeq)
                snd_seq_close(pSeq);
            return nullptr;
        }
        return std::make_unique<CAlsaInPort>(pSeq, pSink);
    }

    std::unique_ptr<CMidiOutPort> OpenOut(int index, std::string* pError) override
    {
        snd_seq_t* pSeq = OpenSeq("Schematic MIDI Out");
        const CAlsaPort& far = m_outputs[index];
        const int port = pSeq ? snd_seq_create_simple_port(pSeq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION)
                              : -1;
        const int err = port < 0 ? port : snd_seq_connect_to(pSeq, port, far.client, far.port);
        if (!pSeq || err < 0)
        {
            *pError = pSeq ? snd_strerror(err) : "The sequencer cannot be opened.";
            if (pSeq)
                snd_seq_close(pSeq);
            return nullptr;
        }
        return std::make_unique<CAlsaOutPort>(pSeq, port);
    }

private:
    std::vector<CAlsaPort> m_inputs;
    std::vector<CAlsaPort> m_outputs;
};

}

std::unique_ptr<CMidiBackEnd> CreateMidiBackEndAlsa()
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        return nullptr;     // ALSA would print its own complaint otherwise
    // The constructor closes this handle; each opened device makes its own.
    snd_seq_t* pSeq = OpenSeq("Schematic");
    if (!pSeq)
        return nullptr;
    return std::make_unique<CMidiBackEndAlsa>(pSeq);
}

}
