// CInstFrameBase: the base of components that process audio in frames of
// 256 samples in ordinary code. Its generated stub calls OnFrame from the
// per-sample program every 256 samples; the samples travel through frame
// blocks in the data area, one per output. The frame data cell is here too.
#pragma once
#include "codegen/InstDynBase2.h"

#include <cstdint>

// The data area being run while OnFrame is called: the stub stores it in
// this process-wide 32-bit cell (low memory) right before each call.
uint32_t* GetFrameDataCell();
uint8_t* GetFrameData();

class CInstFrameBase : public CInstDynBase2
{
public:
    static constexpr int kFrameSamples = 256;
    // Four lane pointers, then four lanes of 256 floats.
    static constexpr int kFrameBlockBytes = 16 + 4 * kFrameSamples * 4;
    static constexpr int kStubSize = 41;

    // Writes the stub (it holds this instance's address) and builds it.
    CInstFrameBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstFrameBase() override;

// ---- Operations this base adds
    // Audio thread, inside the engine's call of the per-sample program and
    // under the global audio lock; must not throw (a throw is swallowed).
    virtual void OnFrame() {}
    // During the offset pass, after the output blocks: reserve more data.
    virtual void OnFrameAllocate(int& offset) {}
    // At the end of each lane's initialisation.
    virtual void OnFrameInit(uint8_t* pDataArea, int lane) {}

    // Lane lane's 256 samples of the frame block at blockOffset.
    static float* FrameLane(uint8_t* pDataArea, int blockOffset, int lane);
    // Lane lane's pointer of each frame block at blockOffsets to its buffer.
    static void SetLanePointers(uint8_t* pDataArea, const std::vector<int>& blockOffsets, int lane);

// ---- Overrides of CInst
    // Per output a frame block, then OnFrameAllocate, then the inputs; no
    // variables of the stub are placed.
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    bool HasPlainOffsets() const override { return false; }
    // Once per pass and lane, so that every lane pointer of every output
    // block is set; then OnFrameInit.
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    bool HasPlainInitLanes() const override { return false; }

private:
    static CString StubText(CInstFrameBase* pInst);
};
