// The input port receiver: device worker thread to engine.
#include "midi/VQMidiReceiver.h"

#include "audio/Synth.h"

#include <memory>
#include <thread>

class CVQMidiReceiver::CCallGuard
{
public:
    explicit CCallGuard(std::atomic<int>& calls) : m_calls(calls) { m_calls.fetch_add(1); }
    ~CCallGuard() { m_calls.fetch_sub(1); }

private:
    std::atomic<int>& m_calls;
};

void CVQMidiReceiver::ReceiveShort(uint32_t packed, uint32_t /*timeStamp*/)
{
    const int kind = packed & 0xF0;
    if ((packed & 0xFF) >= 0xF0 || kind < 0x80)
        return;
    CCallGuard guard(m_calls);
    if (CSynth* pEngine = m_engine.load())
        pEngine->OnMidiShortMessage(m_port, kind, packed & 0x0F, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

void CVQMidiReceiver::ReceiveSysex(uint8_t* pBytes, int count, uint32_t timeStamp)
{
    std::unique_ptr<uint8_t[]> owned(pBytes);
    CCallGuard guard(m_calls);
    if (CSynth* pEngine = m_engine.load())
        pEngine->OnMidiLongMessage(m_port, owned.release(), count, timeStamp);
}

void CVQMidiReceiver::SetEngine(CSynth* pEngine)
{
    m_engine.store(pEngine);
    while (m_calls.load() > 0)
        std::this_thread::yield();
}
