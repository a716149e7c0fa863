// Spectra in pairs of float arrays: FFT and iFFT (479, 480) of real and
// imaginary parts, and the converters between magnitude/phase and
// real/imaginary form (503, 504). Each keeps its two last results, answers
// them by pull and saves them with the schematic.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstTwoArrayResult ----
// Two result arrays (output 0 the first, any other index the second), saved
// as a count and the floats each; a saved count beyond the bytes left fails
// the load. Main thread.
class CInstTwoArrayResult : public CInst
{
public:
    using CInst::CInst;

    FloatVector* R2L_GetFloatArray(uint32_t, int outIndex) override { return outIndex == 0 ? &m_first : &m_second; }
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

    const FloatVector& First() const { return m_first; }
    const FloatVector& Second() const { return m_second; }

protected:
    // Copies of the arrays on inputs 0 and 1 (pulled with triggerId), the
    // shorter padded with zeros to the length of the longer.
    void PullPadded(uint32_t triggerId, FloatVector& a, FloatVector& b);

    FloatVector m_first;
    FloatVector m_second;
};

// ---- CInstGraphFFTRI / CInstGraphIFFTRI ----
// A trigger on either input transforms the first 2^floor(log2 n) points
// (n the longer input) in double precision: forward divides by the count,
// inverse does not. Empty inputs: nothing changes, nothing is sent.
class CInstGraphFFTRI : public CInstTwoArrayResult
{
public:
    using CInstTwoArrayResult::CInstTwoArrayResult;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "FFT"; }
    CString GetDescription() override
    {
        return "Performs a Fast Fourier Transform using arrays of Real and Imaginary numbers";
    }

protected:
    virtual int Direction() const { return 1; }
};

class CInstGraphIFFTRI : public CInstGraphFFTRI
{
public:
    using CInstGraphFFTRI::CInstGraphFFTRI;
    CString GetDisplayName() override { return "iFFT"; }
    CString GetDescription() override
    {
        return "Performs an inverse Fast Fourier Transform using arrays of Real and Imaginary numbers";
    }

protected:
    int Direction() const override { return -1; }
};

// ---- CInstMagPhaseToRI / CInstRItoMagPhase ----
// Element by element; a trigger on any input recomputes and sends on both
// outputs (also when both inputs are empty).
class CInstMagPhaseToRI : public CInstTwoArrayResult
{
public:
    using CInstTwoArrayResult::CInstTwoArrayResult;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Magnitude/Phase to Real/Img"; }
    CString GetDescription() override
    {
        return "Converts from Magnitude and Phase (range 0 to 2pi) to Real and Imaginary parts";
    }
};

class CInstRItoMagPhase : public CInstTwoArrayResult
{
public:
    using CInstTwoArrayResult::CInstTwoArrayResult;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Real/Img to Magnitude/Phase"; }
    CString GetDescription() override
    {
        return "Converts from Real and Imaginary parts to Magnitude and Phase (range 0 to 2pi)";
    }
};

// Registers 479, 480, 503 and 504; main thread, at start-up.
void RegisterSpectrumArrayKinds(CInstFactory& factory);
