// Mipmap (448): cuts a block into waves of a given size and builds levels
// of progressively low-passed copies (one-pole chains or an FFT brick
// wall), publishing every wave of every level as one MemBufferArray.
#pragma once
#include "core/Inst.h"
#include "core/MemBuffer.h"

class CInstFactory;

class CInstMemToMipmap : public CInst, public CMemUser
{
public:
    CInstMemToMipmap(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMemToMipmap() override;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    void OnInputLinkChanged(int inIndex) override;
    void Disable() override;
    void Enable() override;
    MemBufferArray* R2L_GetMemArray(uint32_t, int) override { return m_records.empty() ? nullptr : &m_records; }
    // The number of levels of the last build.
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 1 ? m_levels : 0; }
    CString GetDisplayName() override { return "Mem to MemArray"; }
    CString GetDescription() override
    {
        return "Splits a Memory buffer into several memory buffers of an equal specified size";
    }

    void DropMem(MemBuffer* pBlock) override;

private:
    struct CSettings
    {
        int size;           // S, samples per wave
        float maxCutoff;
        float perOctave;
        int stack;
        bool fft;
    };
    void Build(uint32_t triggerId);
    // Fills the level block from source (W waves of S samples).
    void MakeLevels(const float* pSource, int waves, int levels, const CSettings& s);
    // Withdraws and deletes the records of an array, then frees its block.
    static void Release(MemBufferArray& records, void*& pBlock);

    MemBufferArray m_records;       // level-major: every wave of level 0, then level 1...
    void* m_pBlock = nullptr;       // the level block the records point into
    MemBuffer* m_source = nullptr;  // input 0's record, on whose users list this stands
    int m_levels = 0;
};

// The number of levels for waves of size samples at perOctave levels an
// octave: log2(22050 / (44100 / size)) x perOctave, 0 for a size outside
// 1..44100 or perOctave not above 0 (or NaN).
int MipmapLevelCount(int size, float perOctave);

void RegisterMipmapKinds(CInstFactory& factory);
