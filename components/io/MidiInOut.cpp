// MIDI In, MIDI Out and their Select forms: ticking opens a port and
// registers the component in the engine's slot of the port; unticking only
// unregisters (the port stays open until the document closes).
#include "components/io/MidiInOut.h"

#include "components/io/MidiDevicesAndExt.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "core/TimedEvent.h"
#include "core/TimedEventQueue.h"
#include "midi/MidiDeviceLists.h"
#include "midi/MidiDevices.h"
#include "platform/midi/MidiDevice.h"

namespace
{

// Ticked options of a multi-choice list, also beyond the names.
std::vector<int> TickedOf(const CInstOptionSelector& selector, int flagCount)
{
    // The caller passes the size of the flag array, not the number of names, so a tick for a
    // device that is currently absent is still found.
    std::vector<int> ticked;
    for (int i = 0; i < flagCount; ++i)
        if (selector.IsSelected(i))
            ticked.push_back(i);
    return ticked;
}

}

// ---- CInstMidiPortList ----

CInstMidiPortList::CInstMidiPortList(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOptionSelector(pSynth, pParent, pSymbol, x, y)
{
    // The Select kinds set this to 1 in their own constructors, which run after this one.
    m_singleChoice = 0;
}

std::vector<int> CInstMidiPortList::GetTicked() const
{
    // With a single choice the flags are not consulted. A negative choice means that nothing is
    // chosen and gives an empty list.
    if (m_singleChoice)
        return m_choice >= 0 ? std::vector<int> { m_choice } : std::vector<int> {};
    return TickedOf(*this, m_flags.GetSize());
}

void CInstMidiPortList::UnregisterAll()
{
    // GetTicked returns a list of its own, and Unregister touches only the engine's slots, so the
    // ticks are still there when Enable looks for them.
    for (int index : GetTicked())
        Unregister(index);
}

void CInstMidiPortList::Disable()
{
    UnregisterAll();    // the ticks stay
    CInstOptionSelector::Disable();
}

void CInstMidiPortList::Enable()
{
    CInstOptionSelector::Enable();
    // A port taken meanwhile stays unticked.
    for (int index : GetTicked())
    {
        // The qualified call removes the tick alone, without the derived class's Unregister. It
        // has to come first, because toggling an option that is still ticked would clear it
        // instead of selecting it again. The loop runs over a list taken beforehand, so these
        // changes do not disturb it.
        CInstOptionSelector::ClearOption(index);
        ToggleOption(index);
    }
}

// ---- CInstXMidiIn ----

CInstXMidiIn::CInstXMidiIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstMidiPortList(pSynth, pParent, pSymbol, x, y)
{
    // Called here and not in the base constructor, where a virtual call would not yet reach this
    // class's override. The layout follows because it needs the names.
    RefreshOptions();
    LayoutOptions();
}

CInstXMidiIn::~CInstXMidiIn()
{
    // Must happen in this destructor: once it has finished, Unregister is pure virtual again and
    // the base class could not call it.
    UnregisterAll();
}

void CInstXMidiIn::RefreshDevices()
{
    // The keyboard name has to be added first, since the other methods take option 0 as the
    // keyboard and option k as port k - 1. With two ports the options are 0, 1 and 2.
    ClearOptionNames();
    AddOptionName("PC Keyboard");
    const int count = MidiInDeviceCount();
    m_deviceFailed.assign(count, false);
    for (int port = 0; port < count; ++port)
    {
        try
        {
            AddOptionName(CString(midi::GetInDeviceName(port)));
        }
        catch (const midi::CMIDIInException& e)
        {
            // The error text takes the place of the name, so the options after it keep their port
            // numbers. The flag makes IsOptionDisabled refuse this one.
            m_deviceFailed[port] = true;
            AddOptionName(CString(e.what()));
        }
    }
}

bool CInstXMidiIn::IsOptionTaken(int index)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return false;
    // The keyboard has one user at a time, and an XMIDI In component counts as that user as well
    // as a MIDI In.
    if (index == 0)
        return pSynth->GetPcKeyboardIn() != nullptr || pSynth->GetMidiExtIn() != nullptr;
    if (index >= 1 && index <= MidiInDeviceCount())
        return pSynth->GetMidiInSlot(index - 1) != nullptr;
    return false;
}

bool CInstXMidiIn::IsOptionDisabled(int index)
{
    // A slot held by this very component counts as taken too, unlike on the output side, where
    // IsDeviceInUse leaves out its own.
    if (IsOptionTaken(index))
        return true;
    if (index >= 1 && index <= static_cast<int>(m_deviceFailed.size()))
        return m_deviceFailed[index - 1];
    return false;
}

void CInstXMidiIn::SelectOption(int index, bool byUser)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    if (index == 0)
        pSynth->SetPcKeyboardIn(this);
    else if (index >= 1 && index <= MidiInDeviceCount())
    {
        // The port is opened before the slot is filled and the option ticked, so a failed open
        // leaves both as they were and only marks the device unavailable. The device list is
        // indexed by option, the ports by option - 1: option 3 opens port 2. An index beyond the
        // devices skips this branch and is ticked without a slot.
        if (!CMIDIDevices::OpenInPort(pSynth, index - 1))
        {
            MidiInDeviceList().SetAvailable(index, 0);
            return;
        }
        pSynth->SetMidiInSlot(index - 1, this);
    }
    CInstOptionSelector::SelectOption(index, byUser);
    MidiInDeviceList().SetAvailable(index, 1);
}

void CInstXMidiIn::ClearOption(int index)
{
    CInstOptionSelector::ClearOption(index);
    Unregister(index);
}

void CInstXMidiIn::Unregister(int index)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    // Under the lock that every delivery holds: no call reaches this
    // component once the slot is clear.
    CGlobalAudioLock lock;
    // The slot is cleared only if this component holds it, so removing a stale tick cannot
    // disconnect another component that has taken the port since.
    if (index == 0 && pSynth->GetPcKeyboardIn() == this)
        pSynth->SetPcKeyboardIn(nullptr);
    else if (index >= 1 && index <= MidiInDeviceCount() && pSynth->GetMidiInSlot(index - 1) == this)
        pSynth->SetMidiInSlot(index - 1, nullptr);
}

void CInstXMidiIn::ReceiveMidi(const MidiMessage& message)
{
    PostMidiFromOutput(*this, message);
}

void CInstXMidiIn::ReceiveSysex(uint8_t* pBytes, int count)
{
    // The message owns the bytes from here and frees them after delivery.
    MidiMessage message(0, 0, 0, 0, pBytes, count, -1, 0);
    // Sent on directly and not posted as a timed event, so the local message outlives the
    // delivery. Without an output its bytes are still freed when it goes out of scope.
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_MidiEvent(NewTriggerId(), &message);
}

// ---- CInstXMidiOut ----

CInstXMidiOut::CInstXMidiOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstMidiPortList(pSynth, pParent, pSymbol, x, y)
{
    RefreshOptions();
    LayoutOptions();
}

CInstXMidiOut::~CInstXMidiOut()
{
    // As for the inputs, this has to run while the class's own Unregister can still be reached.
    UnregisterAll();
}

void CInstXMidiOut::RefreshDevices()
{
    ClearOptionNames();
    const int count = MidiOutDeviceCount();
    // Both flags start afresh, so a refresh lets IsDeviceInUse probe the ports again. Here option
    // and port numbers are the same, as no keyboard entry comes first.
    m_deviceInUse.assign(count, false);
    m_deviceProbed.assign(count, false);
    for (int port = 0; port < count; ++port)
    {
        try
        {
            AddOptionName(CString(midi::GetOutDeviceName(port)));
        }
        catch (const midi::CMIDIOutException& e)
        {
            m_deviceInUse[port] = true;
            AddOptionName(CString(e.what()));
        }
    }
}

bool CInstXMidiOut::IsDeviceInUse(int index)
{
    CSynth* pSynth = GetSynth();
    // The flags have the size of the last refresh while the device count is asked for now, so the
    // index is checked against both.
    if (!pSynth || index < 0 || index >= MidiOutDeviceCount() || index >= static_cast<int>(m_deviceInUse.size()))
        return false;
    if (m_deviceInUse[index])
        return true;
    // The probe is put off until somebody asks about the port, and its result is kept: later calls
    // read the flag. A port that is already open here is not probed, and only its slot decides.
    if (!m_deviceProbed[index])
    {
        m_deviceProbed[index] = true;
        if (!IsMidiOutPortOpen(index) && !ProbeMidiOutPort(index))
        {
            m_deviceInUse[index] = true;
            if (index < m_names.GetSize())
                m_names.SetAt(index, "<in use by other application>");
            return true;
        }
    }
    // The holder is looked up on every call because it can change at any time. A port held by this
    // component is not in use from its own point of view, so it can be selected again.
    CInst* pHolder = pSynth->GetMidiOutSlot(index);
    return pHolder != nullptr && pHolder != this;
}

bool CInstXMidiOut::IsOptionDisabled(int index)
{
    return IsDeviceInUse(index);
}

void CInstXMidiOut::SelectOption(int index, bool byUser)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    if (index >= 0 && index < MidiOutDeviceCount())
    {
        // The test for use comes first, so no attempt is made to open a port that another
        // component holds. On failure the option stays unticked.
        if (IsDeviceInUse(index) || !CMIDIDevices::OpenOutPort(pSynth, index))
        {
            MidiOutDeviceList().SetAvailable(index, 0);
            return;
        }
        pSynth->SetMidiOutSlot(index, this);
    }
    CInstOptionSelector::SelectOption(index, byUser);
    MidiOutDeviceList().SetAvailable(index, 1);
}

void CInstXMidiOut::ClearOption(int index)
{
    CInstOptionSelector::ClearOption(index);
    Unregister(index);
}

void CInstXMidiOut::Unregister(int index)
{
    CSynth* pSynth = GetSynth();
    if (pSynth && index >= 0 && index < MidiOutDeviceCount() && pSynth->GetMidiOutSlot(index) == this)
        pSynth->SetMidiOutSlot(index, nullptr);
}

void CInstXMidiOut::L2R_MidiEvent(uint32_t /*triggerId*/, MidiMessage* pMessage, int /*inIndex*/)
{
    if (!pMessage)
        return;
    // Its place in the audio block goes with it: a device that plays in
    // periods sends it as far into its period.
    CSynth* pSynth = GetSynth();
    const double offset = pSynth ? pSynth->GetScheduler().GetTimeIntoBlock() : 0.0;
    // The message's port is not looked at: the ticked ports decide. A port
    // without a device (beyond the list) sends nothing.
    for (int port : GetTicked())
    {
        // System-exclusive data goes out as a block of bytes. A short message counts its channels
        // from 1 and the device call from 0, so channel 1 is sent as 0.
        if (pMessage->HasSysex())
            CMIDIDevices::SendLong(port, pMessage->m_pSysexData, pMessage->m_sysexLength, offset);
        else
            CMIDIDevices::SendShort(port, pMessage->m_status, pMessage->m_channel - 1, pMessage->m_data1,
                                    pMessage->m_data2, offset);
    }
}

void CInstXMidiOut::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    DeliverTimedMidi(this, pEvent, inIndex);
}

// ---- Select kinds ----

void RunDeviceSelect(CInstOptionSelector& selector, uint32_t triggerId, int deviceInput, int choiceOutput,
                     int inUseOutput)
{
    // A missing Device input reads as -1, which stands for no device, so the current choice is
    // then cleared.
    CInstInput* pDevice = selector.GetInputAt(static_cast<short>(deviceInput));
    const int wanted = pDevice ? pDevice->R2L_GetInt(triggerId) : -1;
    const int current = selector.GetFirstSelected();
    // An unchanged choice ends here without triggering any output, which also keeps a repeated
    // trigger from reopening the port.
    if (wanted == current)
        return;
    // The old device is released before the new one is tried. If the new one fails, the old one is
    // not restored: going from 1 to a busy 3 leaves 1 cleared and 3 unselected.
    if (current >= 0)
        selector.ClearOption(current);
    bool succeeded = true;
    if (wanted != -1)
    {
        // Toggling reports no result, so success is read back from the selection itself.
        selector.ToggleOption(wanted);
        succeeded = selector.IsSelected(wanted);
    }
    // The choice output is triggered after a failure too, and before the in-use output, so readers
    // learn of the changed choice first.
    if (CInstOutput* pChoice = selector.GetOutputAt(static_cast<short>(choiceOutput)))
        pChoice->L2R_TriggerId(selector.NewTriggerId());
    if (!succeeded)
        if (CInstOutput* pInUse = selector.GetOutputAt(static_cast<short>(inUseOutput)))
            pInUse->L2R_TriggerId(selector.NewTriggerId());
}

CInstMidiInSelect::CInstMidiInSelect(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPlainBoxSelect<CInstXMidiIn>(pSynth, pParent, pSymbol, x, y)
{
    // Set after the base constructors, which have just made the list multi choice.
    m_singleChoice = 1;
    RegisterAfterLoad();
}

void CInstMidiInSelect::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    RunDeviceSelect(*this, triggerId, 0, 1, 2);
}

void CInstMidiInSelect::AfterDuplicate()
{
    // Acts as if the Device input had been triggered, so the device is chosen only when the
    // document has loaded and the input can be read.
    L2R_TriggerId(NewTriggerId(), 0);
}

CInstMidiOutSelect::CInstMidiOutSelect(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPlainBoxSelect<CInstXMidiOut>(pSynth, pParent, pSymbol, x, y)
{
    m_singleChoice = 1;
    RegisterAfterLoad();
}

void CInstMidiOutSelect::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Input 0 carries the MIDI, so only a trigger at the Device input may change the choice.
    if (inIndex == 1)
        RunDeviceSelect(*this, triggerId, 1, 0, 1);
}

void CInstMidiOutSelect::AfterDuplicate()
{
    // Only announces the current choice. Unlike MIDI In Select, it does not read the Device input
    // at this point.
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstXMidiIn", &CreateInst<CInstXMidiIn> },             // 144
    { "CInstXMidiOut", &CreateInst<CInstXMidiOut> },           // 330
    { "CInstMidiInSelect", &CreateInst<CInstMidiInSelect> },   // 512
    { "CInstMidiOutSelect", &CreateInst<CInstMidiOutSelect> }, // 513
};
}

void RegisterMidiInOutKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
