// Band-limited wavetables: Wave Table (527, also made for 621) builds N/2
// tables of N samples from one period of points, table t holding the
// first t harmonics; Wave Table Read (528) plays such a block, choosing per
// lane the table whose harmonics fit below half the sampling rate.
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/Inst.h"
#include "core/MemBuffer.h"

class CInstFactory;

// The point count whose table block has that many bytes (2N² bytes for N
// points); 0 when the size is no table block.
int WaveTablePointCount(int32_t sizeBytes);

// ---- CInstTableCustomUser ----
class CInstTableCustomUser : public CInst
{
public:
    CInstTableCustomUser(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    MemBuffer* R2L_GetMem(uint32_t, int) override { return m_mem.Get(); }
    CString GetDisplayName() override { return "Wave Table"; }
    CString GetDescription() override;

private:
    void Build(uint32_t triggerId);
    // Writes the band-limited tables of the first n points into pTables.
    void Compute(const float* pPoints, int n, bool keepDc, float* pTables) const;

    CMemHolder m_mem;
};

// ---- CInstTableReadUser ----
// The code reads the table address through m_table on every sample; a new
// block of the same size only rewrites it, another size rebuilds the code.
class CInstTableReadUser : public CInstDynBase2, public CMemUser
{
public:
    CInstTableReadUser(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstTableReadUser() override;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    void AfterDuplicate() override;
    void Disable() override;
    void Enable() override;
    void DropMem(MemBuffer* pBlock) override;
    CString GetDisplayName() override { return "Wave Table Read"; }
    CString GetDescription() override
    {
        return "Generates a bandlimited Custom wave using a wave table and linear interpolation";
    }

    int GetPointCount() const { return m_points; }
    MemBuffer* GetHeldMem() const { return m_mem; }

private:
    void PullTable();
    void Hold(MemBuffer* pMem);
    CString BuildText() const;

    uint32_t m_table = 0;           // low address of the held block's data; 0: none
    MemBuffer* m_mem = nullptr;
    int32_t m_points = 0;           // N
    int32_t m_log2 = 0;
};

void RegisterWaveTableKinds(CInstFactory& factory);
