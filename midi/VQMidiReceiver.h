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
    // (clock, active sensing and the rest) are dropped.
    void ReceiveShort(uint32_t packed, uint32_t timeStamp) override;

    // Main thread. Unbinding waits until no call on the old engine runs;
    // the caller must not hold the global audio lock.
    void SetEngine(CSynth* pEngine);
    CSynth* GetEngine() const { return m_engine.load(); }
    int GetPort() const { return m_port; }

private:
    // Counts the calls in flight, so that unbinding can wait for them.
    class CCallGuard;

    std::atomic<CSynth*> m_engine;  // null when there is none
    int m_port = -1;
    std::atomic<int> m_calls { 0 };
};
