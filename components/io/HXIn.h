// CInstHXIn, "Audio Input" (type id 500): the two channel buffers a plug-in
// host fills, read into two Mono outputs ("out0" left, "out1" right).
// An exported plug-in fills them from its host's first two audio inputs
// before each block; in a stand-alone program nothing does, so the outputs
// stay silent.
#pragma once
#include "codegen/InstDynBase2.h"
#include "components/io/AudioInputBase.h"

// Main thread; the audio thread only runs the program. The engine holds one
// host input: the first Audio Input placed keeps the slot, a later one does
// not take it over while the first is registered.
class CInstHXIn : public CInstDynBase2
{
public:
    static constexpr int kChannels = 2;
    static constexpr int kChannelFrames = 16384;

    CInstHXIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstHXIn() override;

    int32_t GetReadPosition() const { return m_readPosition; }
    const CChannelBuffers& GetBuffers() const { return m_buffers; }

// ---- Overrides of CInst
    CString GetDisplayName() override { return "Audio Input"; }
    CString GetDescription() override { return "Receives audio from Mireval Studio for applying effects"; }
    // Registers as the engine's host input when the slot is free.
    void StartRunning() override;
    // Leaves the slot when this component holds it.
    void StopRunning() override;

private:
    void JoinEngine();
    void LeaveEngine();

    CChannelBuffers m_buffers;
    int32_t m_readPosition = 0;     // written by the program
};
