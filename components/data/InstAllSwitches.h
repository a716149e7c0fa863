// The type-adaptive switches and comparisons: Changed, Trigger Switch,
// Compare, Select, Last Switch, Sample and Hold and Trigger Blocker (with
// their legacy fixed-type ids). The value holder is SmartValue.*; the
// adoption of types is CInstSmartComponent's.
#pragma once
#include "components/data/InstSmartComponent.h"
#include "components/data/SmartValue.h"

class CInstFactory;

// ---- CInstSmartHolder ----
// A smart component with a value holder that follows the smart type.
class CInstSmartHolder : public CInstSmartComponent
{
public:
    CInstSmartHolder(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool allowColour);

    // A new type, or a concrete type still without a holder, makes a fresh
    // holder (the old value is discarded); then the base records the type.
    void SetSmartType(int type) override;

// Answers of the holder: its value when it has the pulled kind, else empty.
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;

protected:
    // Runs before every answer (Select evaluates, Last Switch fills lazily).
    virtual void BeforeAnswer(uint32_t triggerId) {}

    CSmartValue m_value;
    bool m_allowColour;
};

// ---- CInstAllChanged ----
// Passes a trigger (with a renewed id) only when the input's value differs
// from the one seen last. Nothing passes while the type is Template.
class CInstAllChanged : public CInstSmartHolder
{
public:
    CInstAllChanged(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    bool IsGenericInput(int) override { return true; }
    bool IsGenericOutput(int) override { return true; }
    CString GetAllowedInputTypes(int) override;
    CString GetAllowedOutputTypes(int index) override { return GetAllowedInputTypes(index); }
    CString GetDisplayName() override { return "Changed"; }
    CString GetDescription() override { return "Only passes a value through if it has changed"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
};

// ---- CInstAllTriggerSwitch ----
// Passes triggers of input 0 while the Boolean input 1 is true; pulls
// always reach input 0.
class CInstAllTriggerSwitch : public CInstSmartComponent
{
public:
    using CInstSmartComponent::CInstSmartComponent;

    bool IsGenericInput(int index) override { return index == 0; }
    bool IsGenericOutput(int) override { return true; }
    CString GetAllowedInputTypes(int) override;
    CString GetAllowedOutputTypes(int index) override { return GetAllowedInputTypes(index); }
    CString GetDisplayName() override { return "Trigger Switch"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
};

// ---- CInstAllTriggerBlocker ----
// Every pull answered by input 0; no trigger ever leaves.
class CInstAllTriggerBlocker : public CInstAllTriggerSwitch
{
public:
    using CInstAllTriggerSwitch::CInstAllTriggerSwitch;

    bool IsGenericInput(int) override { return true; }
    CString GetAllowedInputTypes(int) override;
    CString GetDisplayName() override { return "Trigger Blocker"; }
    CString GetDescription() override { return "Prevents a change in vaue from propagating through a schematic"; }
    void L2R_TriggerId(uint32_t, int) override {}
};

// ---- CInstAllCompare ----
// Compares input 0 (a) with input 1 (b) in one of five modes: 0 =, 1 <,
// 2 <=, 3 >=, 4 >; any other mode is never true. Arrays compare index by
// index and need equal lengths.
class CInstAllCompare : public CInstSmartComponent
{
public:
    CInstAllCompare(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int mode);

    // Strings by unsigned bytes (a prefix is smaller); floats by IEEE rules
    // (a NaN is never in order); ints as signed 32-bit values.
    virtual bool CompareStrings(const CString& a, const CString& b);
    virtual bool CompareInts(int32_t a, int32_t b);
    virtual bool CompareFloats(float a, float b);

    bool IsGenericInput(int) override { return true; }
    CString GetAllowedInputTypes(int) override { return "Float,Int,String,FloatArray,IntArray,StringArray,Template"; }
    CString GetDisplayName() override;
    CString GetDescription() override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int GetMode() const { return m_mode; }

private:
    // The mode applied to the sign of a three-way comparison.
    bool Holds(int order) const;
    template <class V, class Each>
    bool CompareArrays(const V* pA, const V* pB, Each each);

    int32_t m_mode;
};

// ---- CInstAllSelect ----
// Answers input 1 while the Boolean input 2 is true, else input 0.
class CInstAllSelect : public CInstSmartHolder
{
public:
    CInstAllSelect(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    bool IsGenericInput(int index) override { return index < 2; }
    bool IsGenericOutput(int) override { return true; }
    CString GetAllowedInputTypes(int index) override;
    CString GetAllowedOutputTypes(int) override { return GetAllowedInputTypes(0); }
    CString GetDisplayName() override { return "Select"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // The base's, then the selector byte (read in every version).
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

protected:
    void BeforeAnswer(uint32_t triggerId) override { Evaluate(triggerId); }

private:
    void Evaluate(uint32_t triggerId);

    uint8_t m_selector = 0;     // selector seen by the last selector trigger
};

// ---- CInstAllLSwitch ----
// Answers the input that changed last.
class CInstAllLSwitch : public CInstSmartHolder
{
public:
    CInstAllLSwitch(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    bool IsGenericInput(int) override { return true; }
    bool IsGenericOutput(int) override { return true; }
    CString GetAllowedInputTypes(int) override { return "Float,Int,String,FloatArray,IntArray,StringArray,Boolean,Colour,Template"; }
    CString GetAllowedOutputTypes(int index) override { return GetAllowedInputTypes(index); }
    CString GetDisplayName() override { return "Last Switch"; }
    CString GetDescription() override { return "Switches output data to the input which changed last"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    void AfterDuplicate() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

protected:
    // Nothing arrived yet: the first pull fills the holder from the last input.
    void BeforeAnswer(uint32_t triggerId) override;

private:
    void Fetch(uint32_t triggerId, int inIndex);

    uint8_t m_lastInput = 0;    // the input that changed last
    uint8_t m_busy = 0;         // nesting while a renewed trigger is passed on
};

// ---- CInstAllTSwitch ----
// Sample and Hold: a trigger on input 1 samples input 0 into the holder.
class CInstAllTSwitch : public CInstSmartHolder
{
public:
    CInstAllTSwitch(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    bool IsGenericInput(int index) override { return index == 0; }
    bool IsGenericOutput(int) override { return true; }
    CString GetAllowedInputTypes(int index) override;
    CString GetAllowedOutputTypes(int) override { return GetAllowedInputTypes(0); }
    CString GetDisplayName() override { return "Sample and Hold"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // The base's, then the held value by its form.
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
};

void RegisterSwitchKinds(CInstFactory& factory);
