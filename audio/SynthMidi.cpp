// CSynth's MIDI routing: the port slots of the MIDI In and MIDI Out
// components and the delivery of device input to them. The devices and the
// port tables are midi/'s.
#include "audio/Synth.h"

#include "audio/SynthInterfaces.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstOptionSelector.h"
#include "core/ModuleContents.h"
#include "core/MidiMessage.h"
#include "settings/AppSettings.h"

namespace
{

std::atomic<void (*)(CSynth*)> s_destroyedHook { nullptr };

// The scan code of a virtual-key code on the US layout, for the keys the
// keyboard plays (digits 2-9 and the letters); 0 for any other.
int ScanCodeOf(int keyCode)
{
    static const char* const s_rows[] = { "1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM" };
    static const int s_firstScan[] = { 2, 16, 30, 44 };
    for (int row = 0; row < 4; ++row)
        for (int i = 0; s_rows[row][i]; ++i)
            if (s_rows[row][i] == keyCode)
                return s_firstScan[row] + i;
    return 0;
}

// The note a scan code plays: the row from Q plays 60 upwards with the
// digit row as black keys, the row from Z 48 upwards with the row from A.
int NoteOfScanCode(int scan)
{
    struct Key { int scan; int note; };
    static const Key s_keys[] = {
        { 3, 61 }, { 4, 63 }, { 6, 66 }, { 7, 68 }, { 8, 70 }, { 16, 60 }, { 17, 62 }, { 18, 64 }, { 19, 65 },
        { 20, 67 }, { 21, 69 }, { 22, 71 }, { 23, 72 }, { 31, 49 }, { 32, 51 }, { 34, 54 }, { 35, 56 }, { 36, 58 },
        { 44, 48 }, { 45, 50 }, { 46, 52 }, { 47, 53 }, { 48, 55 }, { 49, 57 }, { 50, 59 },
    };
    for (const Key& key : s_keys)
        if (key.scan == scan)
            return key.note;
    return -1;
}

bool IsPlayedKeyCode(int keyCode)
{
    return (keyCode >= 50 && keyCode <= 51) || (keyCode >= 53 && keyCode <= 75) || (keyCode >= 77 && keyCode <= 78) ||
           (keyCode >= 81 && keyCode <= 90);
}

bool ValidSlot(int port)
{
    return port >= 0 && port < CSynth::MidiPortSlots;
}

}

CMidiInputInst* CSynth::GetMidiInSlot(int port) const
{
    return ValidSlot(port) ? m_midiInSlots[port].load() : nullptr;
}

void CSynth::SetMidiInSlot(int port, CMidiInputInst* pInst)
{
    if (ValidSlot(port))
        m_midiInSlots[port].store(pInst);
}

CInst* CSynth::GetMidiOutSlot(int port) const
{
    return ValidSlot(port) ? m_midiOutSlots[port].load() : nullptr;
}

void CSynth::SetMidiOutSlot(int port, CInst* pInst)
{
    if (ValidSlot(port))
        m_midiOutSlots[port].store(pInst);
}

void CSynth::OnMidiShortMessage(int port, int status, int channel, int data1, int data2, uint32_t delay)
{
    CGlobalAudioLock lock;
    if (CMidiInputInst* pInst = GetMidiInSlot(port))
    {
        MidiMessage message(static_cast<int16_t>(status), static_cast<int16_t>((channel & 0x0F) + 1),
                            static_cast<int16_t>(data1), static_cast<int16_t>(data2));
        message.m_delay = delay;
        pInst->ReceiveMidi(message);
    }
}

void CSynth::OnMidiLongMessage(int port, uint8_t* pBytes, int count, uint32_t /*timeStamp*/)
{
    CGlobalAudioLock lock;
    if (CMidiInputInst* pInst = GetMidiInSlot(port))
        pInst->ReceiveSysex(pBytes, count);
    else
        delete[] pBytes;    // reached no component
}

void CSynth::SendMidiToPluginHost(int status, int channel, int data1, int data2)
{
    if (m_pluginMidiSink)
        m_pluginMidiSink(status, channel, data1, data2);
}

void CSynth::PlayKeyAsMidi(int keyCode, bool down)
{
    if (keyCode < 0 || keyCode > 255)
        return;
    if (down)
    {
        if (m_keyState[keyCode] == 1)
            return;     // auto-repeat
        m_keyState[keyCode] = 1;
    }
    else
    {
        if (m_keyState[keyCode] == 0)
            return;
        m_keyState[keyCode] = 0;
    }
    CMidiInputInst* pExt = m_pMidiExtIn ? dynamic_cast<CMidiInputInst*>(m_pMidiExtIn) : nullptr;
    CMidiInputInst* pIn = GetPcKeyboardIn();
    if ((!pExt && !pIn) || !IsPlayedKeyCode(keyCode))
        return;
    const int note = NoteOfScanCode(ScanCodeOf(keyCode));
    if (note < 0)
        return;
    const MidiMessage message(down ? 144 : 128, CAppSettings::Instance().m_pcKeybdMidiChannel,
                              static_cast<int16_t>(note), 127);
    CGlobalAudioLock lock;
    if (pExt)
    {
        NewTriggerId();
        pExt->ReceiveMidi(message);
    }
    if (pIn)
        pIn->ReceiveMidi(message);
}

void CSynth::ToggleMidiIn()
{
    // The keyboard's holder is a MIDI In, an option selector; switching its
    // option off unregisters it.
    if (auto* pHolder = dynamic_cast<CInstOptionSelector*>(GetPcKeyboardIn()))
    {
        pHolder->ToggleOption(0);
        return;
    }
    if (CInstCustom* pRoot = GetRootModule())
        pRoot->GetContents()->EnableFirstMidiIn();
}

void CSynth::SetDestroyedHook(void (*pHook)(CSynth*))
{
    s_destroyedHook.store(pHook);
}

void CSynth::NotifyDestroyed()
{
    if (auto pHook = s_destroyedHook.load())
        pHook(this);
}
