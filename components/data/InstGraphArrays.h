// The older float-array components (their class names say "graph"): the
// indexed store Float Array (87), Graph Create (182), Graph to Float (183),
// Sum (148), Sort (147), Norm (195), Float Array Section (168) and Graph
// FFT (178), a magnitude and phase spectrum.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstFloatArray ----
// Inputs: 0 Size, 1 Index, 2 Value; output 0 the value at the index. A
// negative Size counts as 0; one at or above kMaxArrayElements is ignored;
// elements added by growing are 0. Linking triggers nothing.
class CInstFloatArray : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t, int) override { return m_value; }
    bool TriggerOnConnect(int) override { return false; }
    // The count and the floats; a single 0 without elements.
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Float Array"; }
    CString GetDescription() override;

    const FloatVector& Values() const { return m_data; }

private:
    float m_value = 0.0f;
    FloatVector m_data;
    int32_t m_index = 0;
    uint32_t m_lastTriggerId = 0xFFFFFFFF;
};

// ---- CInstCustomGraph ----
// Inputs: 0 N, 1 index, 2 value, 3 set. Fresh ids throughout.
class CInstCustomGraph : public CInst
{
public:
    CInstCustomGraph(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_array; }
    void AfterDuplicate() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Graph Create"; }
    CString GetDescription() override;

private:
    FloatVector m_array;
};

// ---- CInstGraphToFloat ----
// Fires only when the element at the index differs from the value held.
class CInstGraphToFloat : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t, int) override { return m_value; }
    CString GetDisplayName() override { return "Graph to Float"; }
    CString GetDescription() override { return "Extracts a float value at a particular index from a graph"; }

private:
    float m_value = 0.0f;
};

// ---- CInstGraphSum ----
class CInstGraphSum : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t, int) override { return m_value; }
    CString GetDisplayName() override { return "Sum Float Array"; }
    CString GetDescription() override { return "Outputs the sum of all values in a float array"; }

private:
    float m_value = 0.0f;
};

// ---- CInstGraphSort ----
// A link change re-sorts too.
class CInstGraphSort : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_array; }
    CString GetDisplayName() override { return "Sort Float Array"; }
    CString GetDescription() override { return "Sorts float array data in ascending numerical order"; }

private:
    FloatVector m_array;
};

// ---- CInstGraphNorm ----
// Every element divided by the largest magnitude; saved from version 102 on,
// computed once after loading an older file.
class CInstGraphNorm : public CInst
{
public:
    CInstGraphNorm(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_array; }
    void AfterDuplicate() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Norm"; }
    CString GetDescription() override { return "Normalises a float array so that the values are between -1 and 1"; }

private:
    void Compute(uint32_t id);

    FloatVector m_array;
    uint8_t m_computeAfterLoad = 0;
    uint32_t m_lastTriggerId = 0xFFFFFFFF;
};

// ---- CInstFloatArraySection ----
// Inputs: 0 the array, 1 N (at least 1), 2 First (never negative).
class CInstFloatArraySection : public CInst
{
public:
    CInstFloatArraySection(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_array; }
    void AfterDuplicate() override;
    CString GetDisplayName() override { return "Float Array Section"; }
    CString GetDescription() override { return "Extracts a particular section of a float array"; }

private:
    void Compute(uint32_t id);

    int32_t m_count = 1;
    int32_t m_first = 0;
    FloatVector m_array;
};

// ---- CInstGraphFFT ----
// The spectrum of the first 2^k elements (at most 16384): output 0 the
// magnitudes, output 1 the phases in degrees.
class CInstGraphFFT : public CInst
{
public:
    static constexpr int kMaxPoints = 16384;

    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override { Compute(); }
    FloatVector* R2L_GetFloatArray(uint32_t, int outIndex) override;
    CString GetDisplayName() override { return "Graph FFT"; }
    CString GetDescription() override;

private:
    void Compute();

    FloatVector m_magnitude;
    FloatVector m_phase;
};

void RegisterGraphArrayKinds(CInstFactory& factory);
