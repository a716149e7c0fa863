// Frames: Poly to Frame and Frame to Poly move samples between Poly streams
// and 256-sample frame blocks, at the position (counter AND 255); Frames
// Sine computes a sine over whole frames in the frame callback, for every
// lane in use.
#pragma once
#include "codegen/InstFrameBase.h"

// Construction on the main thread; the programs run on the audio thread.
class CInstPolyToFrame : public CInstDynBase2
{
public:
    CInstPolyToFrame(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolyToFrame() override;
    CString GetDisplayName() override { return "Poly to Frame converter"; }
    // A frame block per output, then the code's variables and the inputs.
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    bool HasPlainOffsets() const override { return false; }
    // Upstream first, then the lane's pointer of each frame block.
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    bool HasPlainInitLanes() const override { return false; }
};

// While the frame's lane-0 pointer is 0 (no frame set up upstream), the
// output keeps its value.
class CInstFrameToPoly : public CInstDynBase2
{
public:
    CInstFrameToPoly(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstFrameToPoly() override;
    CString GetDisplayName() override { return "Frame to Poly converter"; }
    // Reads sample (ECX & 255) of each lane's row from the frame block whose
    // address lane 0 of in0 holds (nothing while it is 0).
    static CString ProgramText();
};

// out[k][i] = sin(2 pi (acc[k] + phase[k][i])), then acc[k] += freq[k][i]
// (cycles per sample), for each lane k whose mask is set; other lanes keep
// their last frame. OnFrame on the audio thread under the audio lock.
class CInstFrameSine : public CInstFrameBase
{
public:
    CInstFrameSine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstFrameSine() override;
    CString GetDisplayName() override { return "Frames Sine"; }
    void OnFrame() override;
    // Four float phase accumulators.
    void OnFrameAllocate(int& offset) override;
    void OnFrameInit(uint8_t* pDataArea, int lane) override;

private:
    int m_stateOffset = 0;
};

class CInstFactory;
// Registers 151, 152 and 153; main thread, at start-up.
void RegisterFrameKinds(CInstFactory& factory);
