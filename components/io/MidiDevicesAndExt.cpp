// The device-list kinds and the XMIDI kinds.
#include "components/io/MidiDevicesAndExt.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "core/TimedEvent.h"
#include "midi/MidiDeviceLists.h"

// Answers pulls about the MIDI devices and moves MIDI between the engine's external input, the
// timed events and the plug-in host. A device component copies the list of its direction into its
// own members when pulled, and triggers its outputs once loading is over so that readers can pull.
// The external input registers itself with the engine, and what it receives leaves through this
// function as an event due at the scheduler's time plus the message's delay. Without an engine or
// a first output the message is dropped. The output side forwards a message to the host as soon as
// it arrives.
void PostMidiFromOutput(CInst& inst, const MidiMessage& message)
{
    CSynth* pSynth = inst.GetSynth();
    CInstOutput* pOutput = inst.GetOutputCount() > 0 ? inst.GetOutputAt(0) : nullptr;
    if (!pSynth || !pOutput)
        return;
    auto* pEvent = new CTimedEventMIDI(message);
    pEvent->SetOutput(pOutput);
    // No delay, or no rate yet: due now (0 / 0 would never fall due).
    const double rate = pSynth->GetSampleRate();
    // The delay counts samples and event times are in seconds: 441 samples at a rate of 44100 give
    // 0.01.
    const double delay = (message.m_delay > 0 && rate > 0.0) ? message.m_delay / rate : 0.0;
    pEvent->SetTime(pSynth->GetTimedEventTime() + delay);
    pSynth->PostTimedEvent(pEvent);
}

// ---- CInstMidiDeviceList ----

CInstMidiDeviceList::CInstMidiDeviceList(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                         bool inputs)
    : CInst(pSynth, pParent, pSymbol, x, y), m_inputs(inputs)
{
    List();     // the first component of the kind builds the list
    RegisterAfterLoad();
}

CMidiDeviceList& CInstMidiDeviceList::List() const
{
    return m_inputs ? MidiInDeviceList() : MidiOutDeviceList();
}

int CInstMidiDeviceList::R2L_GetInt(uint32_t /*triggerId*/, int /*outIndex*/)
{
    return static_cast<int>(List().names.size());
}

StringVector* CInstMidiDeviceList::R2L_GetStringArray(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex != 1)
        return nullptr;
    // The caller gets a pointer to the member, so the names stay readable after the return, but
    // only until the next pull rebuilds them.
    m_names.clear();
    for (const std::string& name : List().names)
        m_names.push_back(CString(name));
    return &m_names;
}

IntVector* CInstMidiDeviceList::R2L_GetIntArray(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex != 2)
        return nullptr;
    m_available.assign(List().available.begin(), List().available.end());
    return &m_available;
}

void CInstMidiDeviceList::AfterDuplicate()
{
    // The outputs are triggered in order, each under a new trigger id, and the second bound covers
    // a component with fewer than three.
    for (short out = 0; out < 3 && out < GetOutputCount(); ++out)
        GetOutputAt(out)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstMidiExtIn ----

CInstMidiExtIn::CInstMidiExtIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    if (CSynth* pEngine = GetSynth())
        pEngine->SetMidiExtIn(this);
}

CInstMidiExtIn::~CInstMidiExtIn()
{
    CSynth* pEngine = GetSynth();
    // Another component may have registered since, and its entry must survive this destructor.
    if (pEngine && pEngine->GetMidiExtIn() == this)
    {
        // Held while the entry is cleared, so that code running under the same lock cannot meet a
        // half-destroyed component.
        CGlobalAudioLock lock;
        pEngine->SetMidiExtIn(nullptr);
    }
}

void CInstMidiExtIn::Enable()
{
    CInst::Enable();
    if (CSynth* pEngine = GetSynth())
        pEngine->SetMidiExtIn(this);
}

void CInstMidiExtIn::Disable()
{
    // The engine's entry goes before the base class disables the component, the reverse of the
    // order in Enable.
    if (CSynth* pEngine = GetSynth())
    {
        CGlobalAudioLock lock;
        pEngine->SetMidiExtIn(nullptr);
    }
    CInst::Disable();
}

void CInstMidiExtIn::ReceiveMidi(const MidiMessage& message)
{
    PostMidiFromOutput(*this, message);
}

void CInstMidiExtIn::ReceiveSysex(uint8_t* pBytes, int /*count*/)
{
    // The receiver owns the buffer, so it must be freed here even though nothing is passed on.
    delete[] pBytes;    // the PC keyboard sends none
}

// ---- CInstMidiExtOut ----

void CInstMidiExtOut::L2R_MidiEvent(uint32_t /*triggerId*/, MidiMessage* pMessage, int /*inIndex*/)
{
    if (CSynth* pEngine = GetSynth(); pEngine && pMessage)
        pEngine->SendMidiToPluginHost(pMessage->m_status, pMessage->m_channel, pMessage->m_data1, pMessage->m_data2);
}

void CInstMidiExtOut::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    DeliverTimedMidi(this, pEvent, inIndex);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMidiInDevices", &CreateInst<CInstMidiInDevices> },     // 514
    { "CInstMidiOutDevices", &CreateInst<CInstMidiOutDevices> },   // 515
    { "CInstMidiExtIn", &CreateInst<CInstMidiExtIn> },             // 6
    { "CInstMidiExtOut", &CreateInst<CInstMidiExtOut> },           // 331
};
}

void RegisterMidiDeviceAndExtKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
