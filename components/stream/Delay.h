// Delay: a mono stream held back by 1 to 262,143 samples. The ring buffer
// and its two counters live in the object (low memory, like every
// component), and the program addresses them directly: it reads in the
// section the engine runs first in a sample period and writes in the one it
// runs last, so readers see the delayed sample in the same period, also in a
// feedback loop.
#pragma once
#include "codegen/InstDynBase2.h"

#include <cstdint>

// Threads: triggers, duplication and the stream walks on the main thread;
// the length, the buffer and the position change only under the global
// audio lock, which the audio thread holds while the program runs. The
// object stays at one address while its code exists (the code holds the
// addresses of its members).
class CInstDynDelay : public CInstDynBase2
{
public:
    static constexpr int kBufferSize = 262144;          // a power of two: the program masks
    static constexpr int kMaxLength = kBufferSize - 1;
    static constexpr int kInitialLength = 40000;

    CInstDynDelay(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynDelay() override;

    // Nothing without an engine. Under the audio lock: the length from
    // input 1 (0 when unlinked) clamped to 1..kMaxLength, the buffer
    // silenced and the position restarted.
    void ReadLength(uint32_t triggerId);
    int GetLength() const { return m_length; }

    void AfterDuplicate() override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Upstream type-adaptive components adopt Mono; not passed on.
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    CString GetDisplayName() override { return "Delay"; }
    CString GetDescription() override { return "Delays a mono signal by a specified number of samples"; }

    static CString ProgramText(uint32_t position, uint32_t buffer, uint32_t length);

private:
    // Silences the buffer once per compile pass.
    void ClearForPass(uint32_t passId);

    float m_buffer[kBufferSize] = {};
    int32_t m_position = 0;
    int32_t m_length = kInitialLength;
    uint32_t m_clearPass = 0xFFFFFFFFu;
};

class CInstFactory;
// Registers 77 and the glides and sample delays (Glide.h); main thread.
void RegisterDelayKinds(CInstFactory& factory);
