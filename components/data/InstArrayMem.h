// Between arrays and other value kinds: Mem to Float Array (560), the array
// to Mem converters (457 and 458, one class; 490 keeps integers) and Graph
// To Point Array (242).
#pragma once
#include "core/Inst.h"
#include "core/MemBuffer.h"
#include "core/PointArray.h"

class CInstFactory;

// ---- CInstMemToFloatArray ----
// The block's first size/4 32-bit floats as stored (a stereo block stays
// interleaved). Output 0 is the array; an Int pull answers its count.
class CInstMemToFloatArray : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Also when a link goes: the array then empties and output 0 fires.
    void OnInputLinkChanged(int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_values; }
    int R2L_GetInt(uint32_t, int) override { return m_count; }
    CString GetDisplayName() override { return "Mem to Float Array"; }
    CString GetDescription() override { return "Converts a mem buffer to an array of floats"; }

private:
    void Convert();

    FloatVector m_values;
    int32_t m_count = 0;
};

// ---- CInstFloatArrayToMem ----
// 457 when input 0 is a FloatArray, 458 when it is an IntArray (integers
// become floats). A missing or empty array leaves the Mem as it was. The
// new block is current and announced before the old one is released.
class CInstFloatArrayToMem : public CInst
{
public:
    CInstFloatArrayToMem(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    MemBuffer* R2L_GetMem(uint32_t, int) override { return m_block.Get(); }
    CString GetDisplayName() override;
    CString GetDescription() override;

protected:
    // The samples of the input array, 32 bits each; false (nothing made)
    // when the input has no array or an empty one.
    virtual bool MakeSamples(uint32_t id, std::vector<uint32_t>& samples);
    bool InputIsFloatArray();

private:
    CMemHolder m_block;
};

// ---- CInstIntArrayToMem ----
// The integers unchanged: the Mem holds 32-bit integer samples.
class CInstIntArrayToMem : public CInstFloatArrayToMem
{
public:
    using CInstFloatArrayToMem::CInstFloatArrayToMem;

    CString GetDisplayName() override { return "Int Array to Int Mem"; }
    CString GetDescription() override
    {
        return "Converts an Int Array to a Mem (consisting of ints) which can be then read at sampling rate";
    }

protected:
    bool MakeSamples(uint32_t id, std::vector<uint32_t>& samples) override;
};

// ---- CInstGraphToPA ----
// Copies of the x and y arrays, paired up to the shorter length; null when
// either input has no array. Pulled by drawing; sends no triggers.
class CInstGraphToPA : public CInst
{
public:
    using CInst::CInst;

    PointArray* R2L_GetPointArray(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int) override { return false; }
    CString GetDisplayName() override { return "Graph To Point Array"; }
    CString GetDescription() override { return "Combines two graphs into an array of points."; }

    const PointArray& GetPoints() const { return m_points; }

private:
    PointArray m_points{ 0 };
    FloatVector m_xs;
    FloatVector m_ys;
};

void RegisterArrayMemKinds(CInstFactory& factory);
