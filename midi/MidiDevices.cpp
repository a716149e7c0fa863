// The port tables and port operations. Tables are touched on the main
// thread only; device worker threads reach the engine through receivers.
#include "midi/MidiDevices.h"

#include "audio/Synth.h"
#include "midi/VQMidiReceiver.h"
#include "platform/midi/MidiDevice.h"
#include "platform/ui/MessageService.h"

#include <memory>
#include <mutex>

namespace
{

// Holds one process-wide set of port tables and opens, feeds and closes the devices in them. An
// input device is built on a reference to its port's receiver, which passes messages on to the
// bound engine, so the receiver has to outlive the device. Sending, opening and closing outputs
// all take outMutex, so a device cannot be replaced in the middle of a send.
struct CPortTables
{
    std::unique_ptr<CVQMidiReceiver> receivers[CMIDIDevices::MaxPorts];
    std::unique_ptr<midi::CMIDIInDevice> inDevices[CMIDIDevices::MaxPorts];
    std::unique_ptr<midi::CMIDIOutDevice> outDevices[CMIDIDevices::MaxPorts];
    // Sends may come from the scheduler's thread while the main thread
    // reopens a port: the output entries are guarded.
    std::recursive_mutex outMutex;
};

CPortTables& Tables()
{
    static CPortTables s_tables;
    static std::once_flag s_hook;
    // The hook is set on the first use of the tables, so it is in place before a receiver can be
    // bound to an engine.
    std::call_once(s_hook, [] { CSynth::SetDestroyedHook(&MidiPortsRemoveSynth); });
    return s_tables;
}

bool InPortInRange(int port)
{
    // Both limits count: MaxPorts bounds the arrays, the device count the real ports. With 3
    // devices port 3 is refused; with 120, port 100 is.
    return port >= 0 && port < CMIDIDevices::MaxPorts && port < MidiInDeviceCount();
}

bool OutPortInRange(int port)
{
    return port >= 0 && port < CMIDIDevices::MaxPorts && port < MidiOutDeviceCount();
}

}

int MidiInDeviceCount()
{
    return midi::GetInDeviceCount();
}

int MidiOutDeviceCount()
{
    return midi::GetOutDeviceCount();
}

bool CMIDIDevices::OpenInPort(CSynth* pEngine, int port)
{
    CPortTables& t = Tables();
    if (!InPortInRange(port))
        return false;
    // A receiver stays in the table only while its port is open, since a failed open and a close
    // both clear it. SetEngine waits for calls running on the old engine, so the caller must not
    // hold the global audio lock.
    if (t.receivers[port])
    {
        t.receivers[port]->SetEngine(pEngine);
        return true;
    }
    t.receivers[port] = std::make_unique<CVQMidiReceiver>(pEngine, port);
    if (!t.inDevices[port])
        t.inDevices[port] = std::make_unique<midi::CMIDIInDevice>(*t.receivers[port]);
    try
    {
        t.inDevices[port]->Open(port);
        t.inDevices[port]->StartRecording();
    }
    catch (const midi::CMIDIInException&)
    {
        // The device goes first because it refers to the receiver. With both entries empty, the
        // next call starts afresh.
        t.inDevices[port].reset();      // stops and closes
        t.receivers[port].reset();
        return false;
    }
    return true;
}

bool CMIDIDevices::OpenOutPort(CSynth* /*pEngine*/, int port)
{
    CPortTables& t = Tables();
    if (!OutPortInRange(port))
        return false;
    std::lock_guard<std::recursive_mutex> guard(t.outMutex);
    try
    {
        if (!t.outDevices[port])
            t.outDevices[port] = std::make_unique<midi::CMIDIOutDevice>(port);
        else
            t.outDevices[port]->Open(port);     // closes first
    }
    catch (const midi::CMIDIOutException&)
    {
        // The entry is emptied, so later sends to this port return false until an open succeeds.
        t.outDevices[port].reset();
        return false;
    }
    return true;
}

bool CMIDIDevices::SendShort(int port, int status, int channel, int data1, int data2, double offset)
{
    if (port < 0 || port >= MaxPorts)
        return false;
    CPortTables& t = Tables();
    std::lock_guard<std::recursive_mutex> guard(t.outMutex);
    if (!t.outDevices[port])
        return false;
    // Status and channel share the low byte, so the status should come with its low four bits
    // clear. Status 0x90, channel 2, data 60 and 100 give 0x643C92.
    const uint32_t packed = ((static_cast<uint32_t>(status) & 0xFF) | (static_cast<uint32_t>(channel) & 0xFF)) |
                            ((static_cast<uint32_t>(data1) & 0xFF) << 8) | ((static_cast<uint32_t>(data2) & 0xFF) << 16);
    try
    {
        t.outDevices[port]->SendMsg(midi::CShortMsg(packed), offset);
    }
    catch (const midi::CMIDIOutException&)
    {
        return false;   // a refused short message is dropped without a word
    }
    return true;
}

bool CMIDIDevices::SendLong(int port, const uint8_t* pBytes, int count, double offset)
{
    if (port < 0 || port >= MaxPorts || !pBytes || count <= 0)
        return false;
    CPortTables& t = Tables();
    std::lock_guard<std::recursive_mutex> guard(t.outMutex);
    if (!t.outDevices[port])
        return false;
    try
    {
        t.outDevices[port]->SendMsg(midi::CLongMsg(pBytes, count), offset);
    }
    catch (const midi::CMIDIOutException& e)
    {
        ShowMessage(CString(e.what()));
        return false;
    }
    return true;
}

bool IsMidiOutPortOpen(int port)
{
    if (port < 0 || port >= CMIDIDevices::MaxPorts)
        return false;
    CPortTables& t = Tables();
    std::lock_guard<std::recursive_mutex> guard(t.outMutex);
    // A device object can exist without being open, so both are checked.
    return t.outDevices[port] && t.outDevices[port]->IsOpen();
}

bool ProbeMidiOutPort(int port)
{
    try
    {
        // The constructor opens the port and throws when it cannot; the tables are not touched.
        midi::CMIDIOutDevice probe(port);
        return true;
    }
    catch (const midi::CMIDIOutException&)
    {
        return false;
    }
}

void CMIDIDevices::Reopen(CSynth* pEngine)
{
    // A call with an engine changes nothing; only a null engine closes the ports.
    if (pEngine)
        return;
    CloseAllInPorts();
    CloseAllOutPorts();
}

void CMIDIDevices::CloseAllInPorts()
{
    CPortTables& t = Tables();
    for (int port = 0; port < MaxPorts; ++port)
    {
        t.inDevices[port].reset();      // stops recording, closes
        t.receivers[port].reset();
    }
}

void CMIDIDevices::CloseAllOutPorts()
{
    CPortTables& t = Tables();
    std::lock_guard<std::recursive_mutex> guard(t.outMutex);
    for (auto& pDevice : t.outDevices)
        pDevice.reset();
}

bool CMIDIDevices::WaitInPortDelivered(int port, int timeoutMs)
{
    if (port < 0 || port >= MaxPorts || !Tables().inDevices[port])
        return false;
    return Tables().inDevices[port]->WaitDelivered(timeoutMs);
}

void MidiPortsRemoveSynth(CSynth* pEngine)
{
    // The ports stay open and only lose their engine, so their messages are dropped until
    // OpenInPort binds a new one. SetEngine returns once no call is running on the old engine,
    // which lets its destruction go on.
    for (auto& pReceiver : Tables().receivers)
        if (pReceiver && pReceiver->GetEngine() == pEngine)
            pReceiver->SetEngine(nullptr);
}
