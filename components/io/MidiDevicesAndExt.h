// MIDI In Devices (514) and MIDI Out Devices (515), which give the count,
// names and availability of the devices; XMIDI In (6), MIDI from the PC
// keyboard only, and XMIDI Out (331), MIDI to the plug-in host.
#pragma once
#include "audio/SynthInterfaces.h"
#include "core/Inst.h"

struct CMidiDeviceList;
class CInstFactory;

// ---- CInstMidiDeviceList ----
// Output 0 the count, 1 the names, 2 the availability.
class CInstMidiDeviceList : public CInst
{
public:
    CInstMidiDeviceList(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool inputs);
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    // Triggers outputs 0, 1 and 2 once the document has loaded.
    void AfterDuplicate() override;

private:
    CMidiDeviceList& List() const;

    bool m_inputs;
    StringVector m_names;       // answers of the pulls; refreshed by each
    IntVector m_available;
};

class CInstMidiInDevices : public CInstMidiDeviceList
{
public:
    CInstMidiInDevices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstMidiDeviceList(pSynth, pParent, pSymbol, x, y, true) {}
    CString GetDisplayName() override { return "MIDI In Devices"; }
    CString GetDescription() override { return "Returns the number of available MIDI In devices and their names"; }
};

class CInstMidiOutDevices : public CInstMidiDeviceList
{
public:
    CInstMidiOutDevices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstMidiDeviceList(pSynth, pParent, pSymbol, x, y, false) {}
    CString GetDisplayName() override { return "MIDI Out Devices"; }
    CString GetDescription() override { return "Returns the number of available MIDI Out devices and their names"; }
};

// ---- CInstMidiExtIn ----
// One per engine (the factory refuses a second): the engine's external
// MIDI input, fed only from the PC keyboard.
class CInstMidiExtIn : public CInst, public CMidiInputInst
{
public:
    CInstMidiExtIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMidiExtIn() override;
    void Enable() override;
    void Disable() override;
    CString GetDisplayName() override { return "XMIDI In"; }
    CString GetDescription() override
    {
        return "Gets MIDI messages from an external MIDI controller. At the moment external MIDI input is only taken from your PC keyboard";
    }
    void ReceiveMidi(const MidiMessage& message) override;
    void ReceiveSysex(uint8_t* pBytes, int count) override;
};

// ---- CInstMidiExtOut ----
class CInstMidiExtOut : public CInst
{
public:
    using CInst::CInst;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    CString GetDisplayName() override { return "XMIDI Out"; }
    CString GetDescription() override { return "Sends midi messages to the host when running as a plugin"; }
};

// A MIDI message posted as a timed event out of the component's output 0
// at the scheduler's now + the message's delay (MIDI In, XMIDI In).
void PostMidiFromOutput(CInst& inst, const MidiMessage& message);

void RegisterMidiDeviceAndExtKinds(CInstFactory& factory);
