// The scalar maths: the cached functions (Sin ... Tanh, 410-418, one class
// chosen by kind; Log10, 240), the pass-through functions (1/x, Inv, Abs,
// Int Inv, Int Abs, Int Modulus: 302-306, 301), Pitch to Frequency (283)
// and Random Number (483). Nothing is saved but Random's last value.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// A function of input 0 computed on a trigger (and passed on once per id)
// or on a pull, and kept.
class CInstCachedMaths : public CInst
{
public:
    CInstCachedMaths(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    // The function of x, computed in double precision.
    virtual double Apply(double x) = 0;

// Overrides of CInst
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Computes on the first pull; Sin ... Tanh also on every pull with an id
    // other than the last trigger's.
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    // The input's last link gone: the value becomes the function of 0.
    void OnInputLinkChanged(int inIndex) override;

protected:
    void Compute(uint32_t triggerId);
    // Log10 computes once and then only on triggers.
    virtual bool RecomputesOnPull() { return true; }

    float m_value = 0.0f;
    bool m_computed = false;        // false: never computed (no id yet)
    uint32_t m_lastTrig = 0;
};

// ---- CInstFloatMaths ----
// Sin, Cos, Tan, Sin Inverse, Cos Inverse, Tan Inverse, Sinh, Cosh, Tanh by
// the kind's type id; any other id gives 0 and no name.
class CInstFloatMaths : public CInstCachedMaths
{
public:
    using CInstCachedMaths::CInstCachedMaths;

    double Apply(double x) override;
    CString GetDisplayName() override;
    CString GetDescription() override;
};

// ---- CInstFloatLog ----
class CInstFloatLog : public CInstCachedMaths
{
public:
    using CInstCachedMaths::CInstCachedMaths;

    double Apply(double x) override;
    CString GetDisplayName() override { return "Log10"; }
    CString GetDescription() override { return "Calculates the base-10 logarithm"; }

protected:
    bool RecomputesOnPull() override { return false; }
};

// A function computed on every pull; a trigger passes on once per id.
class CInstPassThroughMaths : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

protected:
    float InputFloat(uint32_t triggerId, int index);
    int32_t InputInt(uint32_t triggerId, int index);

    uint32_t m_lastTrig = 0xFFFFFFFF;
};

// ---- CInstFloatInvert ----
// 1/x; either zero gives the largest float.
class CInstFloatInvert : public CInstPassThroughMaths
{
public:
    using CInstPassThroughMaths::CInstPassThroughMaths;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Invert"; }
    CString GetDescription() override { return "Inverts a float by calculating 1 divided by that float"; }
};

// ---- CInstFloatInv ----
// -x; either zero gives +0.
class CInstFloatInv : public CInstPassThroughMaths
{
public:
    using CInstPassThroughMaths::CInstPassThroughMaths;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Inverse Float"; }
    CString GetDescription() override { return "Calculates the inverse sign of a float"; }
};

// ---- CInstFloatAbs ----
class CInstFloatAbs : public CInstPassThroughMaths
{
public:
    using CInstPassThroughMaths::CInstPassThroughMaths;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Float Abs"; }
    CString GetDescription() override { return "Calculates the absolute value"; }
};

// ---- CInstIntInv ----
// -x with two's-complement wrap: -2147483648 stays.
class CInstIntInv : public CInstPassThroughMaths
{
public:
    using CInstPassThroughMaths::CInstPassThroughMaths;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Inverse Int"; }
    CString GetDescription() override { return "Calculates the inverse sign of an int"; }
};

// ---- CInstIntAbs ----
class CInstIntAbs : public CInstPassThroughMaths
{
public:
    using CInstPassThroughMaths::CInstPassThroughMaths;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Int Abs"; }
    CString GetDescription() override { return "Calculates the absolute value"; }
};

// ---- CInstIntModulo ----
// input 0 mod input 1, sign of the dividend; divisor 0 gives 0 and
// -2147483648 mod -1 gives 0.
class CInstIntModulo : public CInstPassThroughMaths
{
public:
    using CInstPassThroughMaths::CInstPassThroughMaths;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Int Modulus"; }
    CString GetDescription() override { return "Calculates the remainder of one integer divided by another"; }
};

// ---- CInstFloatPitchToFreq ----
// Pitch (57 is 440 Hz, one unit a semitone) to cycles per sample at the
// engine's rate. Registered for rate changes while it runs; a change sends
// a trigger.
class CInstFloatPitchToFreq : public CInst
{
public:
    CInstFloatPitchToFreq(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstFloatPitchToFreq() override;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void OnSampleRateChanged() override;
    void StartRunning() override;
    void StopRunning() override;
    void Enable() override;
    void Disable() override;
    CString GetDisplayName() override { return "Pitch to Frequency"; }
    CString GetDescription() override { return "Converts from pitch to frequency."; }

private:
    bool m_registered = false;      // in the engine's sample-rate list
};

// ---- CInstFloatRand ----
// A draw of the C run-time's generator per trigger at input 0; input 1
// seeds it (0: the time). The last value is saved.
class CInstFloatRand : public CInst
{
public:
    CInstFloatRand(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return m_value; }
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Random Number"; }
    CString GetDescription() override;

private:
    uint32_t m_lastTrig = 0xFFFFFFFF;
    int32_t m_value;
};

// Cycles per sample of a pitch at a sample rate, every step rounded to float.
float PitchToFrequency(float pitch, float sampleRate);

void RegisterFloatMathsKinds(CInstFactory& factory);
