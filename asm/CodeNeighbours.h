// What a compiled code object needs of floors above it: the outputs of the
// component that owns it, and the event-code interpreter. The code
// components (codegen's CInstDynBase2) implement the owner; codegen's
// EventCode registers the interpreter.
#pragma once
#include "platform/base/String.h"

#include <cstdint>

class CCode;

// The owning component, as the event code sees it: outputs by index and
// caption, fresh trigger ids, triggers and MIDI messages sent out. Main
// thread only.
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

// The event-code interpreter's entry (CompileEventText), registered from
// above; without one, running a handler does nothing.
using EventCodeRunner = void (*)(const CString& code, CCode* pContext);
void SetEventCodeRunner(EventCodeRunner runner);
EventCodeRunner GetEventCodeRunner();
