// CInstMonoExtOut, "Mono Out" (type id 332): one mono stream for the host
// when the schematic runs as a plug-in. It builds no code: it registers with
// the engine, whose own compile takes its input 0 as a root and publishes
// the data-area address of the block feeding it (CSynth::GetOutputAddresses).
#pragma once
#include "core/Inst.h"

// Main thread. Every registration appends: a component enabled while it is
// registered is listed twice, and each disable removes one entry.
class CInstMonoExtOut : public CInst
{
public:
    CInstMonoExtOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstMonoExtOut() override;

    CString GetDisplayName() override { return "Mono Out"; }
    CString GetDescription() override { return "Sends a mono signal to the host when running as a VST plugin"; }
    void Disable() override;
    void Enable() override;
    // The engine's code-only compile of its Mono Out roots.
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    bool L2R_AmIRunning(uint32_t /*triggerId*/, int /*inIndex*/) override { return true; }
};
