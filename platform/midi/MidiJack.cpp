// The JACK MIDI back end: the run-time's MIDI client "schematic-midi" offers
// virtual ports that other JACK clients connect to; each is one device. The
// process callback takes no lock: inputs push into the device's lock-free
// ring, outputs drain a lock-free ring that senders fill. Events keep their
// place in the period both ways: an input event goes on with its frame as
// an offset, an output event is written at the frame of its offset, so
// notes keep their spacing rather than all falling on a period's start.
#include "platform/midi/MidiBackEnd.h"
#include "platform/midi/MidiRing.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace midi
{

namespace
{

constexpr int JackPortCount = 2;

struct CJackOutSlot
{
    jack_port_t* pPort = nullptr;
    CMidiRing ring { 65536 };
    std::mutex producer;                // senders only; the callback never takes it
    std::atomic<bool> open { false };
};

struct CJackInSlot
{
    jack_port_t* pPort = nullptr;
    std::atomic<CMidiByteSink*> pSink { nullptr };
};

class CMidiBackEndJack;

class CJackInPort : public CMidiInPort
{
public:
    CJackInPort(CMidiBackEndJack& backEnd, int index) : m_backEnd(backEnd), m_index(index) {}
    ~CJackInPort() override;

private:
    CMidiBackEndJack& m_backEnd;
    int m_index;
};

class CJackOutPort : public CMidiOutPort
{
public:
    explicit CJackOutPort(CJackOutSlot& slot) : m_slot(slot) {}
    ~CJackOutPort() override { m_slot.open = false; }
    bool Write(const uint8_t* pData, size_t n, double offset) override
    {
        std::lock_guard<std::mutex> guard(m_slot.producer);
        return m_slot.ring.Push(pData, n, offset);
    }

private:
    CJackOutSlot& m_slot;
};

class CMidiBackEndJack : public CMidiBackEnd
{
public:
    bool Start()
    {
        // Our callers report failures in their own words.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        jack_status_t status {};
        m_pClient = jack_client_open("schematic-midi", JackNoStartServer, &status);
        if (!m_pClient)
            return false;
        for (int i = 0; i < JackPortCount; ++i)
        {
            const std::string n = std::to_string(i + 1);
            m_in[i].pPort = jack_port_register(m_pClient, ("midi_in_" + n).c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
            m_out[i].pPort = jack_port_register(m_pClient, ("midi_out_" + n).c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
            if (!m_in[i].pPort || !m_out[i].pPort)
                return false;
        }
        jack_set_process_callback(m_pClient, &CMidiBackEndJack::Process, this);
        return jack_activate(m_pClient) == 0;
    }

    ~CMidiBackEndJack() override
    {
        if (m_pClient)
        {
            jack_deactivate(m_pClient);
            jack_client_close(m_pClient);
        }
    }

    int GetInCount() override { return JackPortCount; }
    int GetOutCount() override { return JackPortCount; }
    std::string GetInName(int index, std::string* pError) override { return "JACK MIDI In " + std::to_string(index + 1); }
    std::string GetOutName(int index, std::string* pError) override { return "JACK MIDI Out " + std::to_string(index + 1); }

    std::unique_ptr<CMidiInPort> OpenIn(int index, CMidiByteSink* pSink, std::string* pError) override
    {
        CMidiByteSink* pNone = nullptr;
        if (!m_in[index].pSink.compare_exchange_strong(pNone, pSink))
        {
            *pError = "The specified device is already in use.";
            return nullptr;
        }
        return std::make_unique<CJackInPort>(*this, index);
    }

    std::unique_ptr<CMidiOutPort> OpenOut(int index, std::string* pError) override
    {
        bool closed = false;
        if (!m_out[index].open.compare_exchange_strong(closed, true))
        {
            *pError = "The specified device is already in use.";
            return nullptr;
        }
        return std::make_unique<CJackOutPort>(m_out[index]);
    }

    // Clears the input's sink and returns once no callback can still use it.
    void CloseIn(int index)
    {
        m_in[index].pSink.store(nullptr);
        while (m_inCallback.load())
            std::this_thread::yield();
    }

private:
    static int Process(jack_nframes_t frames, void* pArg)
    {
        static_cast<CMidiBackEndJack*>(pArg)->RunCycle(frames);
        return 0;
    }

    void RunCycle(jack_nframes_t frames)
    {
        const double rate = jack_get_sample_rate(m_pClient);
        m_inCallback.store(true);
        for (CJackInSlot& slot : m_in)
        {
            void* pBuffer = jack_port_get_buffer(slot.pPort, frames);
            CMidiByteSink* pSink = slot.pSink.load();
            const uint32_t count = jack_midi_get_event_count(pBuffer);
            for (uint32_t e = 0; pSink && e < count; ++e)
            {
                jack_midi_event_t event;
                if (jack_midi_event_get(&event, pBuffer, e) == 0 && event.size > 0)
                    pSink->PushBytes(event.buffer, event.size, rate > 0.0 ? event.time / rate : 0.0);
            }
        }
        m_inCallback.store(false);
        for (CJackOutSlot& slot : m_out)
        {
            void* pBuffer = jack_port_get_buffer(slot.pPort, frames);
            jack_midi_clear_buffer(pBuffer);
            jack_nframes_t earliest = 0;
            double offset = 0.0;
            // What does not fit this cycle is dropped rather than blocking.
            while (slot.ring.Pop(m_scratch, &offset))
            {
                earliest = OutFrame(offset, rate, frames, earliest);
                jack_midi_event_write(pBuffer, earliest, m_scratch.data(), m_scratch.size());
            }
        }
    }

    // The frame of an output event offset seconds into the sender's block:
    // inside this period, and never before the event written before it
    // (JACK keeps a port's events in time order; blocks of another length
    // than the period, or two blocks in one period, would break it).
    static jack_nframes_t OutFrame(double offset, double rate, jack_nframes_t frames, jack_nframes_t earliest)
    {
        const double wanted = std::floor(offset * rate + 0.5);
        const double last = frames > 0 ? double(frames - 1) : 0.0;
        const double frame = std::isfinite(wanted) ? std::clamp(wanted, double(earliest), last) : double(earliest);
        return jack_nframes_t(std::max(frame, 0.0));
    }

    jack_client_t* m_pClient = nullptr;
    CJackInSlot m_in[JackPortCount];
    CJackOutSlot m_out[JackPortCount];
    std::atomic<bool> m_inCallback { false };
    // Reserved once, so the callback does not allocate for ordinary events.
    std::vector<uint8_t> m_scratch = std::vector<uint8_t>(CMidiRing::MaxRecord);
};

CJackInPort::~CJackInPort()
{
    m_backEnd.CloseIn(m_index);
}

}

std::unique_ptr<CMidiBackEnd> CreateMidiBackEndJack()
{
    auto p = std::make_unique<CMidiBackEndJack>();
    if (!p->Start())
        return nullptr;
    return p;
}

}
