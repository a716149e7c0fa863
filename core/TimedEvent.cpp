// Timed events: sequence numbers, cloning, delivery and the Run of the
// trigger, show-cursor, string and value events.
#include "core/TimedEvent.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/ui/MessageService.h"
#include "platform/window/Pointer.h"

#include <atomic>

namespace
{

// Process-wide; two events made at the same moment on two threads get
// distinct numbers, so their order is still that of construction.
std::atomic<uint32_t> s_nextSequence { 0 };

// Falls back to the process-wide id source when the connector has no owner, so a trigger can be
// numbered either way.
uint32_t FreshId(CInst* pInst)
{
    return pInst ? pInst->NewTriggerId() : CInst::NewProcessTriggerId();
}

}

// ---- CTimedEventBase

CTimedEventBase::CTimedEventBase()
    : m_sequence(static_cast<int32_t>(s_nextSequence.fetch_add(1, std::memory_order_relaxed)))
{
}

// The show-cursor and MIDI events do not override either Clone, so cloning one ends here: a
// message and a null result that the caller must be ready for.
CTimedEventBase* CTimedEventBase::Clone(CInstOutput* /*pOutput*/)
{
    ShowMessage("CTimedEventBase::Clone(CInstOutput* pOut) > should never get here");
    return nullptr;
}

CTimedEventBase* CTimedEventBase::Clone(CInstOutput* /*pOutput*/, double /*delay*/)
{
    ShowMessage("CTimedEventBase::Clone(CInstOutput* pOut,double delay)> should never get here");
    return nullptr;
}

void CTimedEventBase::Run()
{
    Deliver();
}

// The output wins when both targets are set, and the tag then goes unused; only the component path
// passes it on. With neither set the event has no effect.
void CTimedEventBase::Deliver()
{
    if (m_pOutput)
        m_pOutput->T_Event(this);
    else if (m_pComponent)
        m_pComponent->T_Event(this, m_tag);
}

bool CTimedEventBase::IsAimedAt(const CInst* pInst) const
{
    // Without this test a null argument would match every event that has no component target.
    if (!pInst)
        return false;
    // Both targets are tested although delivery uses just one: an event holding either pointer
    // must be found when that component goes, since neither pointer is owned.
    return m_pComponent == pInst || (m_pOutput && m_pOutput->GetOwner() == pInst);
}

CInst* CTimedEventBase::GetTargetComponent() const
{
    return m_pOutput ? m_pOutput->GetOwner() : m_pComponent;
}

// ---- CTimedEventTrigger

CTimedEventTrigger::CTimedEventTrigger(double time, CInstOutput* pOutput)
{
    SetTime(time);
    SetOutput(pOutput);
}

CTimedEventBase* CTimedEventTrigger::Clone(CInstOutput* pOutput)
{
    return new CTimedEventTrigger(GetTime(), pOutput);
}

CTimedEventBase* CTimedEventTrigger::Clone(CInstOutput* pOutput, double delay)
{
    return new CTimedEventTrigger(GetTime() + delay, pOutput);
}

void CTimedEventTrigger::Run()
{
    if (CInstOutput* pOutput = GetOutput())
    {
        CInst* pOwner = pOutput->GetOwner();
        CScriptHost* pHost = GetScriptHost();
        // Only a script component has a script side to tell; a trigger made
        // for any other owner just fires.
        if (pHost && IsScriptComponent(pOwner))
            pHost->PostOutputValue(pOwner, pOutput->GetIndex(), m_scriptValue, m_valueKey);
        // Fires after the value has been posted to the script host, so the value is on its way
        // before the links react.
        pOutput->L2R_TriggerId(FreshId(pOwner));
    }
    else if (m_pInput)
    {
        m_pInput->L2R_TriggerId(FreshId(m_pInput->GetOwner()));
    }
    else if (CInst* pInst = GetComponent())
    {
        pInst->T_Event(this, GetTag());
    }
}

// The base class knows nothing of the input, so an event aimed only at an input would otherwise
// not be found for that input's owner.
bool CTimedEventTrigger::IsAimedAt(const CInst* pInst) const
{
    return CTimedEventBase::IsAimedAt(pInst) || (pInst && m_pInput && m_pInput->GetOwner() == pInst);
}

// ---- CTimedEventShowCursor

CTimedEventShowCursor::CTimedEventShowCursor(double time, CInst* pOwner, bool show) : m_show(show ? 1 : 0)
{
    SetTime(time);
    SetComponent(pOwner);
}

// The owner set in the constructor plays no part here; it only makes the event findable by
// IsAimedAt.
void CTimedEventShowCursor::Run()
{
    ShowPointer(m_show != 0);
}

// ---- CTimedEventString

CTimedEventBase* CTimedEventString::Clone(CInstOutput* pOutput)
{
    return Clone(pOutput, 0.0);
}

CTimedEventBase* CTimedEventString::Clone(CInstOutput* pOutput, double delay)
{
    auto* pClone = new CTimedEventString(m_text);
    // The delay adds to this event's time, not to the current moment: time 2.0 with delay 0.5
    // gives 2.5.
    pClone->SetTime(GetTime() + delay);
    pClone->SetOutput(pOutput);
    return pClone;
}

bool CTimedEventString::GetBoolean()
{
    return IsTrueWord(m_text);
}

// ---- CTimedEventValue

CTimedEventValue::CTimedEventValue() : m_scriptValue(ScriptNilValue())
{
}

CTimedEventValue::CTimedEventValue(double time, CInstOutput* pOutput, ScriptValueHandle scriptValue)
    : m_scriptValue(scriptValue)
{
    SetTime(time);
    SetOutput(pOutput);
}

CTimedEventBase* CTimedEventValue::Clone(CInstOutput* pOutput)
{
    return Clone(pOutput, 0.0);
}

CTimedEventBase* CTimedEventValue::Clone(CInstOutput* pOutput, double delay)
{
    auto* pClone = new CTimedEventValue(GetTime() + delay, pOutput, m_scriptValue);
    // Shares the sample block instead of copying it; the block is const, so clones can read it
    // side by side.
    pClone->m_pSamples = m_pSamples;
    return pClone;
}

void CTimedEventValue::Run()
{
    CInstOutput* pOutput = GetOutput();
    if (!pOutput)
    {
        Deliver();
        return;
    }
    CInst* pOwner = pOutput->GetOwner();
    // The type of the output decides the route. The trigger made here is a separate event, and
    // this one stays with whoever runs it.
    if (pOutput->GetType() != ConnValue)
    {
        // Only a Value output takes the value itself; any other gets a
        // trigger, and that on the main thread.
        auto* pTrigger = new CTimedEventTrigger(GetTime(), pOutput);
        // Value and key travel with the trigger because its own Run posts them to the script host
        // when the owner is a script component.
        pTrigger->SetScriptValue(m_scriptValue);
        pTrigger->SetValueKey(m_valueKey);
        pTrigger->SetReleaseOnScriptThread(true);
        CSynth* pSynth = pOwner ? pOwner->GetSynth() : nullptr;
        // Posting hands the trigger to the engine. With no engine to take it, it has to be
        // disposed of here or it would leak.
        if (pSynth)
            pSynth->PostDelayedTimedEvent(pTrigger);
        else
            ReleaseTimedEvent(pTrigger);
        return;
    }
    CScriptHost* pHost = GetScriptHost();
    if (pHost && IsScriptComponent(pOwner))
        pHost->PostOutputValue(pOwner, pOutput->GetIndex(), m_scriptValue, m_valueKey);
    Deliver();
}

// ---- The shared timed-MIDI handler

void DeliverTimedMidi(CInst* pInst, CTimedEventBase* pEvent, int inIndex)
{
    // The kind code is what makes the cast below valid, so only CTimedEventMIDI may answer
    // TimedEventMidi.
    if (!pInst || !pEvent || inIndex != 0 || pEvent->GetValueTypeCode() != TimedEventMidi)
        return;
    MidiMessage copy(static_cast<CTimedEventMIDI*>(pEvent)->GetMessage());
    // The copy lives on this stack frame, so the pointer is good only until the call returns.
    pInst->L2R_MidiEvent(pInst->NewTriggerId(), &copy, 0);
}
