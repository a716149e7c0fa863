// What a compiled code object needs of subsystems built elsewhere: the
// outputs of the component that owns it, and the event-code interpreter.
// Both are stand-ins, to be replaced when those subsystems exist.
#pragma once
#include "platform/base/String.h"

#include <cstdint>

class CCode;

// Stand-in for the owning component (CInst of the schematic core) until the
// core exists: the core's component class implements it, or CCode's owner
// pointer becomes a CInst* and these calls become CInst's own (outputs by
// index, CInstOutput::GetName, CInst::NewTriggerId, CInstOutput::
// L2R_TriggerId, CInstOutput::L2R_MidiEvent). Main thread only.
class CCodeOwner
{
public:
    virtual int GetOutputCount() const = 0;
    virtual CString GetOutputName(int outIndex) const = 0;
    virtual uint32_t NewTriggerId() = 0;
    virtual void SendTriggerOut(int outIndex, uint32_t triggerId) = 0;
    // Sends MidiMessage(status, channel 0, data1 64, data2 100, no system-
    // exclusive data, port -1, time 0) out of the output.
    virtual void SendMidiOut(int outIndex, uint32_t triggerId, uint8_t status) = 0;

protected:
    ~CCodeOwner() = default;
};

// Stand-in for the event-code interpreter (CAssEventCode::Run) until the
// code component's event code exists: it registers its entry here. Without
// one, running a handler does nothing.
using EventCodeRunner = void (*)(const CString& code, CCode* pContext);
void SetEventCodeRunner(EventCodeRunner runner);
EventCodeRunner GetEventCodeRunner();
