// CVQMidiReceiver: the receiver of one input port; it turns the device's
// callbacks into calls on the engine bound to the port. The port tables
// that own it are MidiDevices.h's.
#pragma once
#include "platform/midi/MidiDevice.h"

#include <atomic>

class CSynth;

class CVQMidiReceiver : public midi::CMIDIReceiver
{
public:
    CVQMidiReceiver(CSynth* pEngine, int port) : m_engine(pEngine), m_port(port) {}

// ---- Overrides of midi::CMIDIReceiver (the device's worker thread)
    void ReceiveSysex(uint8_t* pBytes, int count, uint32_t timeStamp) override;
    // Channel messages (0x80-0xE0) go to the engine; system messages
    // (clock, active sensing and the rest) are dropped. The offset becomes
    // the message's delay in samples: the messages of one period keep their
    // spacing, a constant latency after they arrived.
    void ReceiveShort(uint32_t packed, uint32_t timeStamp, double offset) override;

    // Main thread. Unbinding waits until no call on the old engine runs;
    // the caller must not hold the global audio lock.
    void SetEngine(CSynth* pEngine);
    CSynth* GetEngine() const { return m_engine.load(); }
    int GetPort() const { return m_port; }

private:
    // Counts the calls in flight, so that unbinding can wait for them.
    class CCallGuard;

    // Under the global audio lock: the delay (samples) that makes a message
    // due offset seconds after the engine's timed-event time, but never
    // before the port's previous message (messages of two periods handled
    // before one block would otherwise swap, a note-off before its note-on).
    uint32_t DelayInOrder(CSynth& engine, double offset);

    std::atomic<CSynth*> m_engine;  // null when there is none
    int m_port = -1;
    std::atomic<int> m_calls { 0 };
    // When the port's previous message falls due, on its engine's clock; the
    // worker's, under the global audio lock; reset with the engine.
    double m_lastDue = 0.0;
    bool m_hasLastDue = false;
};
