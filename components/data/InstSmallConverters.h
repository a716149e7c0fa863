// Small event-domain converters and single-purpose maths: Bool to True and
// False Trigger (197, 198), String Add (128), Float Power (99), Float to
// Trigger (37), Code to String (31), Float to String (7) and Midi Chord
// (34). (The tangent kind 412 is the scalar maths' Tan.)
#pragma once
#include "core/Inst.h"

class CInstFactory;

// A trigger is passed on when the Boolean at input 0 changed the way the
// member watches. The last value is saved.
class CInstBoolToTriggerBase : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void SaveData(CArchive& ar) override;
    // From version 40 on; older files keep false.
    void LoadData(CArchive& ar, int version) override;

protected:
    // Whether the change from the last value to b sends the trigger.
    virtual bool Fires(bool last, bool b) = 0;

    uint8_t m_lastBool = 0;
};

// ---- CInstBoolToTriggerUp ----
class CInstBoolToTriggerUp : public CInstBoolToTriggerBase
{
public:
    using CInstBoolToTriggerBase::CInstBoolToTriggerBase;
    CString GetDisplayName() override { return "Bool to True Trigger"; }
    CString GetDescription() override { return "Sends a trigger when a boolean value changes from False to True"; }

protected:
    bool Fires(bool last, bool b) override { return !last && b; }
};

// ---- CInstBoolToTriggerDown ----
class CInstBoolToTriggerDown : public CInstBoolToTriggerBase
{
public:
    using CInstBoolToTriggerBase::CInstBoolToTriggerBase;
    CString GetDisplayName() override { return "Bool to False Trigger"; }
    CString GetDescription() override { return "Sends a trigger when a boolean value changes from True to False"; }

protected:
    bool Fires(bool last, bool b) override { return last && !b; }
};

// ---- CInstStringAdd ----
// Input 0 followed by input 1; a trigger passes once per id.
class CInstStringAdd : public CInst
{
public:
    using CInst::CInst;

    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "String Add"; }
    CString GetDescription() override { return "Appends one string to the end of another"; }

private:
    uint32_t m_lastTriggerId = 0xFFFFFFFF;
};

// ---- CInstFloatPow ----
// Base (input 1) to the power of the exponent (input 0). The value is
// computed on a trigger and kept; a pull recomputes only inside a fan-out
// with a new id (or before the first trigger).
class CInstFloatPow : public CInst
{
public:
    using CInst::CInst;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Float Power"; }
    CString GetDescription() override { return "Calculates x to the power y"; }

private:
    void Compute(uint32_t triggerId);

    bool m_triggered = false;       // false: no trigger and no pull yet
    uint32_t m_lastTriggerId = 0;
    uint32_t m_lastPullId = 0xFFFFFFFF;
    float m_value = 0.0f;
};

// ---- CInstFloatToTrigger ----
// Every trigger passes on; no value.
class CInstFloatToTrigger : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Float to Trigger"; }
};

// ---- CInstCodeToString ----
// The text dump of the code object at input 0.
class CInstCodeToString : public CInst
{
public:
    using CInst::CInst;

    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Code to Str'g"; }
};

// ---- CInstConvFloatToString ----
// Adds nothing: a Float output linked to a String input converts by itself.
// Its output answers the empty string and triggers end at its input.
class CInstConvFloatToString : public CInst
{
public:
    using CInst::CInst;

    CString GetDisplayName() override { return "Float to String"; }
};

// ---- CInstMidiChord ----
// A note on or off becomes 100 messages for notes 10 to 109 (same status,
// channel and velocity); other messages are dropped.
class CInstMidiChord : public CInst
{
public:
    using CInst::CInst;

    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    CString GetDisplayName() override { return "Midi Chord"; }
};

void RegisterSmallConverterKinds(CInstFactory& factory);
