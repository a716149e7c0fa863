// Timed events: CTimedEventBase and the event classes that carry a trigger,
// a string, a MIDI message or a script value to a target at a time on the
// engine's clock. The scheduler that keeps and runs them is
// TimedEventQueue.h; the script work items come with the script host.
#pragma once
#include "core/MidiMessage.h"
#include "core/ScriptHost.h"
#include "core/ValueTypes.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CInst;
class CLinkList;
class CInstInput;
class CInstOutput;

// Kind codes answered by GetValueTypeCode; component handlers branch on them.
enum TimedEventKind : int
{
    TimedEventNone = 0,
    TimedEventTrigger = 1,
    TimedEventString = 4,
    TimedEventMidi = 6,
    TimedEventScriptValue = 21,
    TimedEventScriptWork = 22,
};

// The 16-byte record the record accessor answers.
struct TimedEventRecord
{
    uint8_t m_bytes[16] = {};
};

// A producer builds an event, sets its time and target and posts it to an
// engine (CSynth::PostTimedEvent, PostDelayedTimedEvent); from then on the
// scheduler owns it and disposes of it after it ran or was removed (through
// the script host, ScriptHost.h). Run never deletes the event. Events run on
// the audio-driver thread, the timer thread or the main thread (see the
// scheduler); they may post further events while they run.
class CTimedEventBase
{
public:
    // Takes the next process-wide sequence number; no target, time 0, tag 0.
    CTimedEventBase();
    virtual ~CTimedEventBase() = default;
    CTimedEventBase(const CTimedEventBase&) = delete;
    CTimedEventBase& operator=(const CTimedEventBase&) = delete;

    // A new event of the same class at the same time (plus delay) aimed at
    // pOutput. Classes that cannot clone say so in a message and answer null.
    virtual CTimedEventBase* Clone(CInstOutput* pOutput);
    virtual CTimedEventBase* Clone(CInstOutput* pOutput, double delay);
    // Around fan-out (CInstOutput::T_Event): the carried value is kept before
    // the first link and put back before each link.
    virtual void SaveValue() {}
    virtual void RestoreValue() {}
    // Delivers the event: to the output's links when an output is set, else
    // to the component's T_Event with the tag; else nothing.
    virtual void Run();
    // The work of a script work item on the script thread.
    virtual void RunOnScriptThread() {}

// ---- Typed access to the carried value; the defaults carry nothing.
    virtual float GetFloat() { return 0.0f; }
    virtual void SetFloat(float value) {}
    virtual double GetDouble() { return 0.0; }
    virtual void SetDouble(double value) {}
    virtual int32_t GetInt() { return 0; }
    virtual void SetInt(int32_t value) {}
    virtual bool GetBoolean() { return false; }
    virtual void SetBoolean(bool value) {}
    virtual CString GetString() { return CString(); }
    virtual void SetString(const CString& value) {}
    virtual FloatVector GetFloatArray() { return FloatVector(); }
    virtual void SetFloatArray(const FloatVector& value) {}
    virtual IntVector GetIntArray() { return IntVector(); }
    virtual void SetIntArray(const IntVector& value) {}
    virtual StringVector GetStringArray() { return StringVector(); }
    virtual void SetStringArray(const StringVector& value) {}
    // A colour's channels.
    virtual uint8_t GetAlpha() { return 255; }
    virtual uint8_t GetRed() { return 255; }
    virtual uint8_t GetGreen() { return 255; }
    virtual uint8_t GetBlue() { return 255; }
    virtual void SetColour(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {}
    virtual TimedEventRecord GetRecord() { return TimedEventRecord(); }
    virtual void SetRecord(const TimedEventRecord& value) {}

    virtual int GetValueTypeCode() { return TimedEventNone; }
    virtual CString GetTypeName() { return "None"; }
    // An input calls it with its link list before the event reaches the
    // input's owner; no event class needs it.
    virtual void OnInputLinks(const CLinkList& links) {}
    virtual CString GetClassTag() { return "base"; }

    // True when the event is aimed at the component: directly or through
    // one of its connectors. The scheduler drops such events when the
    // component goes.
    virtual bool IsAimedAt(const CInst* pInst) const;
    // The component that stands for the event's target: the output's owner
    // when an output is set, else the component.
    CInst* GetTargetComponent() const;

    int32_t GetSequence() const { return m_sequence; }
    double GetTime() const { return m_time; }
    void SetTime(double time) { m_time = time; }
    CInstOutput* GetOutput() const { return m_pOutput; }
    void SetOutput(CInstOutput* pOutput) { m_pOutput = pOutput; }
    CInst* GetComponent() const { return m_pComponent; }
    void SetComponent(CInst* pInst) { m_pComponent = pInst; }
    uint16_t GetTag() const { return m_tag; }
    void SetTag(uint16_t tag) { m_tag = tag; }
    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    // When set, the script host deletes the event on its own thread.
    bool IsReleasedOnScriptThread() const { return m_releaseOnScriptThread != 0; }
    void SetReleaseOnScriptThread(bool on) { m_releaseOnScriptThread = on ? 1 : 0; }

protected:
    // Delivery of the base class, for classes that end with it.
    void Deliver();

private:
    int32_t m_sequence;                 // tie-break of equal times: construction order
    double m_time = 0.0;                // seconds on the scheduler's clock
    CInstOutput* m_pOutput = nullptr;   // target output; not owned
    CInst* m_pComponent = nullptr;      // target component; not owned
    uint16_t m_tag = 0;                 // passed to CInst::T_Event (an input index for modules)
    CString m_name;                     // used by script work items
    int32_t m_reserved = 0;
    uint8_t m_releaseOnScriptThread = 0;
};

// A trigger: fired out of an output (with a script value on its way out of a
// script component), into an input, or handed to a component.
class CTimedEventTrigger : public CTimedEventBase
{
public:
    CTimedEventTrigger() = default;
    CTimedEventTrigger(double time, CInstOutput* pOutput);

    CTimedEventBase* Clone(CInstOutput* pOutput) override;
    CTimedEventBase* Clone(CInstOutput* pOutput, double delay) override;
    // Output set: the script value goes to the script host when the owner is
    // a script component, then the output fires with a fresh trigger id.
    // Else input set: the input's owner receives a fresh trigger. Else the
    // component's T_Event.
    void Run() override;
    int GetValueTypeCode() override { return TimedEventTrigger; }
    CString GetTypeName() override { return "Trigger"; }
    bool IsAimedAt(const CInst* pInst) const override;

    CInstInput* GetInput() const { return m_pInput; }
    void SetInput(CInstInput* pInput) { m_pInput = pInput; }
    ScriptValueHandle GetScriptValue() const { return m_scriptValue; }
    void SetScriptValue(ScriptValueHandle value) { m_scriptValue = value; }
    int32_t GetValueKey() const { return m_valueKey; }
    void SetValueKey(int32_t key) { m_valueKey = key; }

private:
    CInstInput* m_pInput = nullptr;     // not owned
    ScriptValueHandle m_scriptValue = 0;    // script handle, owned by the script side
    int32_t m_valueKey = 0;
};

// Shows (flag true) or hides the mouse pointer when it falls due: one step
// of the pointer's display count, as the system keeps it. Posted to the
// main-thread heap (the pointer is the user interface's) with the component
// that asked as its target, so that it goes with that component.
class CTimedEventShowCursor : public CTimedEventBase
{
public:
    CTimedEventShowCursor() = default;
    CTimedEventShowCursor(double time, CInst* pOwner, bool show);

    void Run() override;
    int GetValueTypeCode() override { return TimedEventTrigger; }
    CString GetTypeName() override { return "ShowCursor"; }
    bool GetShow() const { return m_show != 0; }

private:
    int32_t m_show = 1;
};

// A text. Reads as true for "TRUE", "YES", "T", "Y" and "ON" in any case.
class CTimedEventString : public CTimedEventBase
{
public:
    CTimedEventString() = default;
    explicit CTimedEventString(const CString& text) : m_text(text) {}

    CTimedEventBase* Clone(CInstOutput* pOutput) override;
    CTimedEventBase* Clone(CInstOutput* pOutput, double delay) override;
    void SaveValue() override { m_kept = m_text; }
    void RestoreValue() override { m_text = m_kept; }
    bool GetBoolean() override;
    CString GetString() override { return m_text; }
    void SetString(const CString& value) override { m_text = value; }
    int GetValueTypeCode() override { return TimedEventString; }
    CString GetTypeName() override { return "String"; }

private:
    CString m_text;
    CString m_kept;     // the text as sent, while it fans out
};

// A MIDI message, delivered as the base class delivers.
class CTimedEventMIDI : public CTimedEventBase
{
public:
    CTimedEventMIDI() = default;
    explicit CTimedEventMIDI(const MidiMessage& message) : m_message(message) {}

    int GetValueTypeCode() override { return TimedEventMidi; }
    CString GetTypeName() override { return "MIDI"; }
    MidiMessage& GetMessage() { return m_message; }

private:
    MidiMessage m_message;      // port -1, delay 0 unless given
};

// The samples of a script's Frame or array value, copied on the script
// thread where the event was made: stream components read these, never the
// interpreter's objects. Shared, unchanged, by the clones of a fan-out.
struct ScriptSamples
{
    std::vector<float> samples;
    bool fromArray = false;     // an array's elements rather than a frame's samples
};

// A script value for an output. An output that is not of the Value type
// gets it as a trigger on the main thread; a Value output gets the event
// itself (and a script owner the value first).
class CTimedEventValue : public CTimedEventBase
{
public:
    // Carries the host's nil.
    CTimedEventValue();
    CTimedEventValue(double time, CInstOutput* pOutput, ScriptValueHandle scriptValue);

    CTimedEventBase* Clone(CInstOutput* pOutput) override;
    CTimedEventBase* Clone(CInstOutput* pOutput, double delay) override;
    void Run() override;
    int GetValueTypeCode() override { return TimedEventScriptValue; }
    CString GetTypeName() override { return "Value"; }

    ScriptValueHandle GetScriptValue() const { return m_scriptValue; }
    void SetScriptValue(ScriptValueHandle value) { m_scriptValue = value; }
    int32_t GetOutIndex() const { return m_outIndex; }
    void SetOutIndex(int32_t index) { m_outIndex = index; }
    int32_t GetValueKey() const { return m_valueKey; }
    void SetValueKey(int32_t key) { m_valueKey = key; }
    // Null when the value is no Frame or array.
    const std::shared_ptr<const ScriptSamples>& GetSamples() const { return m_pSamples; }
    void SetSamples(std::shared_ptr<const ScriptSamples> pSamples) { m_pSamples = std::move(pSamples); }

private:
    ScriptValueHandle m_scriptValue;
    int32_t m_outIndex = 0;
    int32_t m_valueKey = 0;
    std::shared_ptr<const ScriptSamples> m_pSamples;
};

// The one T_Event handler of the components that take MIDI on input 0: a
// timed MIDI event for input 0 reaches pInst->L2R_MidiEvent (input 0) as a
// copy of its message with a fresh trigger id; the copy's system-exclusive
// bytes go with the copy, the event keeps its own. Other inputs and other
// kinds of event are ignored. Runs on the thread that dispatches the event.
void DeliverTimedMidi(CInst* pInst, CTimedEventBase* pEvent, int inIndex);
