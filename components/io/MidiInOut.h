// MIDI In (144) and MIDI Out (330), the device option lists that connect
// MIDI links to the devices, and their single-device forms MIDI In Select
// (512) and MIDI Out Select (513). Devices and port tables are midi/'s.
#pragma once
#include "audio/SynthInterfaces.h"
#include "core/InstOptionSelector.h"

#include <vector>

class CInstFactory;

// ---- CInstMidiPortList ----
// What MIDI In and MIDI Out share: multi choice by default, the ticked
// options, and Disable/Enable that unregister and re-select them.
class CInstMidiPortList : public CInstOptionSelector
{
public:
    CInstMidiPortList(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void Disable() override;
    void Enable() override;
    CString GetEmptyText() override { return "<no devices>"; }

protected:
    // Clears the engine's slot of the option when this component holds it.
    virtual void Unregister(int index) = 0;
    void UnregisterAll();
    // Every option ticked, also those beyond the device list.
    std::vector<int> GetTicked() const;
};

// The Select kinds draw and hit-test as a plain component box.
template <class Base>
class CInstPlainBoxSelect : public Base
{
public:
    using Base::Base;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override
    {
        CInst::Draw(graphics, scale, pHost, pClip);
    }
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override { CInst::GetRect(pX, pY, pW, pH, scale); }
    bool HitTestControl(float x, float y) override { return CInst::HitTestControl(x, y); }
    void OnEditMouse(MouseEvent* pEvent) override { CInst::OnEditMouse(pEvent); }
    void Resize(float w, float h) override { CInst::Resize(w, h); }
    bool IsResizable() override { return CInst::IsResizable(); }
};

// ---- CInstXMidiIn ----
// Option 0 "PC Keyboard", option k the input port k - 1. A ticked option
// holds the engine's slot of its port; input arrives as timed MIDI events
// out of output 0 (system-exclusive data at once).
class CInstXMidiIn : public CInstMidiPortList, public CMidiInputInst
{
public:
    CInstXMidiIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstXMidiIn() override;

// ---- Overrides of CInstOptionSelector
    void RefreshOptions() override { RefreshDevices(); }
    void SelectOption(int index, bool byUser) override;
    void ClearOption(int index) override;
    bool IsOptionDisabled(int index) override;

// ---- Overrides of CInst
    CString GetDisplayName() override { return "MIDI In"; }
    CString GetDescription() override
    {
        return "Allows you to select and use input from an external MIDI device. You can also use the keyboard on your PC";
    }

// ---- CMidiInputInst (under the global audio lock)
    void ReceiveMidi(const MidiMessage& message) override;
    void ReceiveSysex(uint8_t* pBytes, int count) override;

    void RefreshDevices();
    bool IsOptionTaken(int index);

protected:
    void Unregister(int index) override;

private:
    std::vector<bool> m_deviceFailed;   // per input port: its name could not be read
};

// ---- CInstXMidiOut ----
// Option k the output port k. MIDI reaching input 0 goes to every ticked
// port (timed MIDI through the shared handler).
class CInstXMidiOut : public CInstMidiPortList
{
public:
    CInstXMidiOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstXMidiOut() override;

// ---- Overrides of CInstOptionSelector
    void RefreshOptions() override { RefreshDevices(); }
    void SelectOption(int index, bool byUser) override;
    void ClearOption(int index) override;
    bool IsOptionDisabled(int index) override;

// ---- Overrides of CInst
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    CString GetDisplayName() override { return "MIDI Out"; }
    CString GetDescription() override { return "Allows you to send MIDI data to an external MIDI device"; }

    void RefreshDevices();
    // Probes the port once per component; a busy port stays in use.
    bool IsDeviceInUse(int index);

protected:
    void Unregister(int index) override;

private:
    std::vector<bool> m_deviceInUse;
    std::vector<bool> m_deviceProbed;
};

// ---- CInstMidiInSelect ----
// Input 0 Device; output 0 Midi, 1 the current choice, 2 in-use trigger.
class CInstMidiInSelect : public CInstPlainBoxSelect<CInstXMidiIn>
{
public:
    CInstMidiInSelect(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return outIndex == 1 ? m_choice : 0; }
    void AfterDuplicate() override;
    CString GetDisplayName() override { return "MIDI In Select"; }
    CString GetDescription() override { return "Allows you to select a single MIDI In device to receive data from"; }
};

// ---- CInstMidiOutSelect ----
// Input 0 MIDI, 1 Device; output 0 the current choice, 1 in-use trigger.
class CInstMidiOutSelect : public CInstPlainBoxSelect<CInstXMidiOut>
{
public:
    CInstMidiOutSelect(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return outIndex == 0 ? m_choice : 0; }
    void AfterDuplicate() override;
    CString GetDisplayName() override { return "MIDI Out Select"; }
    CString GetDescription() override { return "Allows you to select a single MIDI Out device to send data to"; }
};

// The Select kinds' shared trigger: reads the wanted device from the
// Device input, re-chooses, then triggers the choice output and, when the
// choice failed, the in-use output.
void RunDeviceSelect(CInstOptionSelector& selector, uint32_t triggerId, int deviceInput, int choiceOutput,
                     int inUseOutput);

void RegisterMidiInOutKinds(CInstFactory& factory);
