// Notes played into a component's MIDI input 0 the way a MIDI In delivers
// them (status 144/128, channel 1, no delay), for the tests of voice sources
// and the poly sections they play.
#pragma once
#include "audio/SoundProcess.h"
#include "components/stream/VoicesToPoly.h"
#include "core/MidiMessage.h"

inline void SendMidi(CInst* pInst, int status, int data1, int data2)
{
    MidiMessage message(int16_t(status), 1, int16_t(data1), int16_t(data2));
    pInst->L2R_MidiEvent(pInst->NewTriggerId(), &message, 0);
}

// The group whose lane took the note; null when no lane holds it.
inline CSoundProcess* PlayNote(CInstMidiToPoly* pSource, int note, int velocity)
{
    SendMidi(pSource, 144, note, velocity);
    for (CSoundProcess* pVoices : pSource->GetGroups())
    {
        if (pVoices->FindLaneByNote(int16_t(note)) >= 0)
            return pVoices;
    }
    return nullptr;
}

inline void EndNote(CInst* pSource, int note)
{
    SendMidi(pSource, 128, note, 0);
}
