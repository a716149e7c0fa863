// Frames Triangle: a sine over whole 256-sample frames, computed in ordinary
// code on the audio thread (lane 0 only). Despite its name it outputs a sine.
#pragma once
#include "codegen/InstFrameBase.h"

// Construction on the main thread; OnFrame on the audio thread under the
// global audio lock.
class CInstFrameTriangle : public CInstFrameBase
{
public:
    CInstFrameTriangle(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstFrameTriangle() override;
    CString GetDisplayName() override { return "Frames Triangle"; }

    // out[n] = sin(2 pi (phase[n] + s)), then s += freq[n]; s is never wrapped.
    void OnFrame() override;
    // The state: one float per lane.
    void OnFrameAllocate(int& offset) override;
    void OnFrameInit(uint8_t* pDataArea, int lane) override;

    int GetStateOffset() const { return m_stateOffset; }

private:
    int m_stateOffset = 0;
};
