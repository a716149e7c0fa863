// CInstMonoToFloat, "Mono to Float" (type id 227): a stream tap. Its program
// stores lane 0 of its Mono input into the component every sample; a
// trigger on "Get" sends that value on as a Float when it changed. It sits
// in the engine's tap list A, so the running output compiles it after its
// own inputs.
#pragma once
#include "codegen/InstDynBase2.h"

// Main thread, but for the program, which writes m_sampled on the audio
// thread; the main thread reads that float without a lock (one aligned
// 32-bit store).
class CInstMonoToFloat : public CInstDynBase2
{
public:
    CInstMonoToFloat(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMonoToFloat() override;

    CString GetDisplayName() override { return "Mono to Float"; }
    CString GetDescription() override { return "Allows you to take an instant sample of data from a Mono stream"; }
    // Sends on output 0 only when the sample differs from the last one sent.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return m_lastSent; }
    void StartRunning() override;
    void StopRunning() override;
    void Enable() override;
    void Disable() override;
    // Asks the engine's running output for a code-only rebuild.
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void AfterDuplicate() override;
    bool L2R_AmIRunning(uint32_t /*triggerId*/, int /*inIndex*/) override { return true; }

private:
    alignas(4) volatile float m_sampled = 0.0f;
    float m_lastSent = 0.0f;
    uint32_t m_triggerId = 0;
};

class CInstFactory;
// Registers the stream taps; main thread, at start-up.
void RegisterStreamTapKinds(CInstFactory& factory);
