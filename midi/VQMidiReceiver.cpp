// The input port receiver: device worker thread to engine.
#include "midi/VQMidiReceiver.h"

#include "audio/Synth.h"

#include <algorithm>
#include <cmath>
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

void CVQMidiReceiver::ReceiveShort(uint32_t packed, uint32_t /*timeStamp*/, double offset)
{
    const int kind = packed & 0xF0;
    if ((packed & 0xFF) >= 0xF0 || kind < 0x80)
        return;
    CCallGuard guard(m_calls);
    if (CSynth* pEngine = m_engine.load())
    {
        // The clock stays put between reading it here and the posting.
        CGlobalAudioLock lock;
        pEngine->OnMidiShortMessage(m_port, kind, packed & 0x0F, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF,
                                    DelayInOrder(*pEngine, offset));
    }
}

uint32_t CVQMidiReceiver::DelayInOrder(CSynth& engine, double offset)
{
    // Without a rate the message is due now (MIDI In's own rule).
    const double rate = engine.GetSampleRate();
    if (!(rate > 0.0))
        return 0;
    // A clock that went back (a new stream) leaves a previous due far
    // ahead: past a second it no longer holds messages back.
    constexpr double kLongestHold = 1.0;
    const double now = engine.GetTimedEventTime();
    const bool holds = m_hasLastDue && m_lastDue > now && m_lastDue - now <= kLongestHold;
    const double wanted = std::isfinite(offset) ? std::clamp(offset, 0.0, kLongestHold) : 0.0;
    auto delay = static_cast<uint32_t>(std::lround(std::max(wanted, holds ? m_lastDue - now : 0.0) * rate));
    // Due as MIDI In will compute it; a rounding below the previous due
    // takes one sample more.
    if (holds && now + delay / rate < m_lastDue)
        delay++;
    m_lastDue = now + delay / rate;
    m_hasLastDue = true;
    return delay;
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
    // No call runs now: the next one starts on the new engine's clock.
    CGlobalAudioLock lock;
    m_hasLastDue = false;
}
