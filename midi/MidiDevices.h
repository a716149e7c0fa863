// CMIDIDevices: the process-wide port tables (receivers, input devices,
// output devices; 100 entries each) and the port operations that the MIDI
// components call. Devices themselves are platform/midi's.
#pragma once
#include <cstdint>

class CSynth;

class CMIDIDevices
{
public:
    static constexpr int MaxPorts = 100;

    // Main thread. Opens and starts the input device of the port for the
    // engine; a port already open only re-binds its receiver.
    static bool OpenInPort(CSynth* pEngine, int port);
    // Creates the output device of the port when needed and reopens it.
    static bool OpenOutPort(CSynth* pEngine, int port);
    // Any thread. status | channel (low 8 bits each), data1, data2. offset:
    // seconds into the engine's block at which the message is due (a device
    // that plays in periods sends it as far into its next period).
    static bool SendShort(int port, int status, int channel, int data1, int data2, double offset = 0.0);
    // The bytes go out unchanged (no F0/F7 checked or added).
    static bool SendLong(int port, const uint8_t* pBytes, int count, double offset = 0.0);
    // Called with no engine when the document is destroyed: closes all.
    static void Reopen(CSynth* pEngine);
    static void CloseAllInPorts();
    static void CloseAllOutPorts();
    // Tests: waits until the input port's device has delivered what it got.
    static bool WaitInPortDelivered(int port, int timeoutMs);
};

// The cached device counts: read once per process, on first need.
int MidiInDeviceCount();
int MidiOutDeviceCount();
bool IsMidiOutPortOpen(int port);
// Unbinds every receiver bound to the engine (its destructor calls this).
void MidiPortsRemoveSynth(CSynth* pEngine);
// A temporary output device on the port, opened and closed again: false
// when the port is busy (another application holds it).
bool ProbeMidiOutPort(int port);
