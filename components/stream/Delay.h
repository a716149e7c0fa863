// Delay: a mono stream held back by 1 to 262,143 samples. The ring buffer
// and its two counters live in the object (low memory, like every
// component), and the program addresses them directly: it reads in the
// section the engine runs first in a sample period and writes in the one it
// runs last, so readers see the delayed sample in the same period, also in a
// feedback loop.
#pragma once
#include "codegen/InstDynBase2.h"

#include <cstdint>
#include <memory>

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
    bool HasPlainInitLanes() const override { return false; }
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

// Delay by One Sample: the store in the section the engine runs last, the
// read in the one it runs first, so a feedback loop through it computes
// without a block of latency. Code shared by the class.
class CInstDynDelaySample : public CInstDynBase2
{
public:
    CInstDynDelaySample(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynDelaySample() override;
    CString GetDisplayName() override { return "Delay by One Sample"; }
    CString GetDescription() override { return "Delays a signal by one single sample"; }
    void ResetState() override { s_code.reset(); }

private:
    static std::shared_ptr<CCode> s_code;
};

// Stream Delay: each lane delayed by the whole number of samples on its
// "delay" lane (rounded, 0 to max), read from a ring of max + 1 cells in
// the voice group's data area, so voices keep their own lines and a lane
// that joins starts silent. "max" (44100 until a linked input says
// otherwise, 1 to kMaxMax) sizes the ring: a change rebuilds the code and
// relinks, so the engine lays the data out again. Code per instance.
class CInstStreamDelay : public CInstDynBase2
{
public:
    static constexpr int kInitialMax = 44100;
    static constexpr int kMaxMax = 262143;

    CInstStreamDelay(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstStreamDelay() override;
    CString GetDisplayName() override { return "Stream Delay"; }
    CString GetDescription() override { return "Delays a stream by a specified number of samples."; }
    // Input 1: the new max; other inputs are read by the program.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // A loaded or pasted component reads its max again.
    void AfterDuplicate() override;
    int GetMax() const { return m_max; }

    // The program for a ring of max + 1 cells.
    static CString ProgramText(int max);

private:
    // An unlinked input keeps 44100; a linked one is clamped to 1..kMaxMax.
    void ReadMax(uint32_t triggerId);

    int32_t m_max = kInitialMax;
};

class CInstFactory;
// Registers 30, 77 and 369; main thread, at start-up.
void RegisterDelayKinds(CInstFactory& factory);
