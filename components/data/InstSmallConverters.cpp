// Edge detectors, String Add, Float Power, the pass-on converters and Midi
// Chord.
#include "components/data/InstSmallConverters.h"

#include "asm/Code.h"
#include "components/data/ForwardTrigger.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "platform/file/Archive.h"

#include <cmath>

// ---- CInstBoolToTriggerBase ----

void CInstBoolToTriggerBase::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // The input is pulled on every trigger, whichever input sent it, so a change shows up only
    // when a trigger arrives.
    const bool b = GetInputConnector(0)->R2L_GetBoolean(triggerId);
    const bool fires = Fires(m_lastBool != 0, b);
    // The new value is stored whether or not a trigger goes out, and before it does. A trigger
    // that comes back through a feedback link is then compared with b and not with the value
    // before it.
    m_lastBool = b ? 1 : 0;
    if (fires)
        GetOutputAt(0)->L2R_TriggerId(triggerId);
}

void CInstBoolToTriggerBase::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>(m_lastBool != 0 ? 1 : 0);
}

void CInstBoolToTriggerBase::LoadData(CArchive& ar, int version)
{
    // Nothing is read for older files, so the archive stays where the next reader expects it.
    if (version < 40)
        return;
    uint8_t value;
    ar >> value;
    m_lastBool = value != 0 ? 1 : 0;
}

// ---- CInstStringAdd ----

CString CInstStringAdd::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    // Input 0 is pulled in a statement of its own because C++ leaves the order of the operands of
    // + open; this way input 0 is always asked before input 1.
    const CString first = GetInputConnector(0)->R2L_GetString(triggerId);
    return first + GetInputConnector(1)->R2L_GetString(triggerId);
}

void CInstStringAdd::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    ForwardTriggerOnce(this, triggerId, m_lastTriggerId);
}

// ---- CInstFloatPow ----

void CInstFloatPow::Compute(uint32_t triggerId)
{
    // The base is on input 1 and the exponent on input 0: with 3 on input 0 and 2 on input 1 the
    // result is 8. A negative base with a fractional exponent gives NaN, which is kept and handed
    // out like any value.
    const float base = GetInputConnector(1)->R2L_GetFloat(triggerId);
    const float exponent = GetInputConnector(0)->R2L_GetFloat(triggerId);
    m_value = static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

void CInstFloatPow::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // m_lastTriggerId starts at 0, itself a possible id, so m_triggered has to be tested too;
    // otherwise a first trigger with id 0 would be dropped.
    if (m_triggered && triggerId == m_lastTriggerId)
        return;
    m_triggered = true;
    m_lastTriggerId = triggerId;
    // The value is computed before the trigger goes out, so a receiver that pulls with the same id
    // gets the finished result without another calculation.
    Compute(triggerId);
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

float CInstFloatPow::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    // A pull before any trigger has no kept value to return. It computes one and records its id as
    // both last trigger and last pull, so a trigger that follows with the same id returns early.
    if (!m_triggered)
    {
        m_triggered = true;
        m_lastTriggerId = triggerId;
        m_lastPullId = triggerId;
        Compute(triggerId);
        return m_value;
    }
    if (triggerId == m_lastPullId)
        return m_value;
    m_lastPullId = triggerId;
    // The id has been noted as pulled even when nothing is recomputed. Example: trigger 5
    // computes; a pull with 5 returns the kept value; a first pull with 6 computes again only
    // inside a fan-out, and a second pull with 6 reuses the value.
    if (triggerId == m_lastTriggerId || !InFanOut())
        return m_value;
    Compute(triggerId);
    return m_value;
}

// ---- CInstFloatToTrigger ----

void CInstFloatToTrigger::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// ---- CInstCodeToString ----

CString CInstCodeToString::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    const CCode* pCode = GetInputConnector(0)->R2L_GetCode(triggerId);
    // Without a code object the output is this fixed text, not an empty string.
    return pCode ? pCode->DumpText() : CString("CInstEditML::R2L_GetString");
}

void CInstCodeToString::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// ---- CInstMidiChord ----

void CInstMidiChord::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int /*inIndex*/)
{
    // 144 and 128 are the MIDI note on and note off statuses without channel bits; the channel
    // travels in its own field.
    if (!pMessage || (pMessage->m_status != 144 && pMessage->m_status != 128))
        return;
    // The note number of the incoming message is not used: whatever key was played, the same 100
    // notes go out in rising order.
    for (int note = 10; note <= 109; note++)
    {
        // Each message owns what a receiver may attach to it; it goes with
        // the message after the push.
        MidiMessage chordNote(pMessage->m_status, pMessage->m_channel, static_cast<int16_t>(note),
                              pMessage->m_data2);
        GetOutputAt(0)->L2R_MidiEvent(triggerId, &chordNote);
    }
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstBoolToTriggerUp", &CreateInst<CInstBoolToTriggerUp> },        // 197
    { "CInstBoolToTriggerDown", &CreateInst<CInstBoolToTriggerDown> },    // 198
    { "CInstStringAdd", &CreateInst<CInstStringAdd> },                    // 128
    { "CInstFloatPow", &CreateInst<CInstFloatPow> },                      // 99
    { "CInstFloatToTrigger", &CreateInst<CInstFloatToTrigger> },          // 37
    { "CInstCodeToString", &CreateInst<CInstCodeToString> },              // 31
    { "CInstConvFloatToString", &CreateInst<CInstConvFloatToString> },    // 7
    { "CInstMidiChord", &CreateInst<CInstMidiChord> },                    // 34
};
}

void RegisterSmallConverterKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
