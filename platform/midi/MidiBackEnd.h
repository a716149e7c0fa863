// CMidiBackEnd: what one MIDI back end (ALSA sequencer, JACK, loopback)
// offers the device layer: its ports, their names, opening them. Used only
// inside platform/midi; code above talks to MidiDevice.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace midi
{

// Where an open input port delivers the bytes it receives. Called on the
// back end's own thread (JACK: its process callback), never under a lock.
class CMidiByteSink
{
public:
    // offset: seconds from the start of the back end's period to the bytes'
    // arrival within it (JACK gives each event its frame); 0 from a back
    // end that hands bytes over as they come.
    virtual void PushBytes(const uint8_t* pData, size_t n, double offset) = 0;

protected:
    ~CMidiByteSink() = default;
};

// An open input port: it pushes into its sink until it is destroyed; the
// destructor returns only when no push is running or will run.
class CMidiInPort
{
public:
    virtual ~CMidiInPort() = default;
};

// An open output port. Write sends bytes that form whole messages (any
// thread, one at a time); false when the port refused them. offset: the
// seconds into the sender's block at which they are due; a back end that
// runs in periods (JACK) writes them that far into its next period, the
// others send them at once.
class CMidiOutPort
{
public:
    virtual ~CMidiOutPort() = default;
    virtual bool Write(const uint8_t* pData, size_t n, double offset) = 0;
};

class CMidiBackEnd
{
public:
    virtual ~CMidiBackEnd() = default;
    virtual int GetInCount() = 0;
    virtual int GetOutCount() = 0;
    // Empty with *pError set when the name cannot be read.
    virtual std::string GetInName(int index, std::string* pError) = 0;
    virtual std::string GetOutName(int index, std::string* pError) = 0;
    // Null with *pError set when the port cannot be opened (busy, gone).
    virtual std::unique_ptr<CMidiInPort> OpenIn(int index, CMidiByteSink* pSink, std::string* pError) = 0;
    virtual std::unique_ptr<CMidiOutPort> OpenOut(int index, std::string* pError) = 0;
};

// Each is null when it cannot run here (no sequencer, no JACK server).
std::unique_ptr<CMidiBackEnd> CreateMidiBackEndAlsa();
std::unique_ptr<CMidiBackEnd> CreateMidiBackEndJack();
std::unique_ptr<CMidiBackEnd> CreateMidiBackEndLoopback();

}
