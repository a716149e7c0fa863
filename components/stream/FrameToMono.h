// Frame to Mono (type id 1033) and Frame Sync (1035), both CInstRubyToMono:
// the host input's playback program over a buffer that scripts fill. At the
// start of every block the buffer, the play counter and the write index are
// cleared; Frame Sync then sends the block length to scripts, and Frame to
// Mono plays the samples of the Frame or array a script sends it, read from
// the plain copy its event carries (never from the interpreter's objects).
#pragma once
#include "audio/SynthInterfaces.h"
#include "components/io/HostTransportStreams.h"

class CInstFactory;

class CInstRubyToMono : public CInstVstIn, public CRubyToMonoInst
{
public:
    // Only the first half of the buffer is ever played.
    static constexpr int kPlayed = 8192;

    CInstRubyToMono(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstRubyToMono() override;

    CString GetDisplayName() override { return IsSync() ? "Frame Sync" : "Frame to Mono"; }
    CString GetDescription() override;
    void RegisterInput() override;
    void UnregisterInput() override;
    void TakeFrame(int first, int frames) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

    int32_t GetWriteIndex() const { return m_writeIndex; }
    float GetSample(int index) { return GetRing()[index & (kRingSize - 1)]; }

private:
    bool IsSync() const { return GetInputCount() == 0; }

    int32_t m_writeIndex = 0;
};

void RegisterFrameToMonoKinds(CInstFactory& factory);
