// Settings (167), an option list whose choice selects the system value its
// Float output gives, and Message Log (68), a View-chain node that writes a
// line for every trigger and redraw request reaching it.
#pragma once
#include "core/InstOptionSelector.h"

class CInstFactory;

// ---- CInstXSettings ----
// Options: "Default Zoom Level", "Sample Rate", "ASIO Frames Prefered Size",
// "ASIO Frames Min Size", "ASIO Frames Max Size", "ASIO Frames Granularity".
// Picking one fires output 0. Saved as the selector saves.
class CInstXSettings : public CInstOptionSelector
{
public:
    CInstXSettings(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void RefreshOptions() override;
    void SelectOption(int index, bool byUser) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void Enable() override { CInst::Enable(); }
    CString GetDisplayName() override { return "Settings"; }
    CString GetDescription() override { return "Gives you access to a range of system parameters and settings"; }
};

// ---- CInstMsgLog ----
// Input 0 View, input 1 Clear; output 0 View, output 1 String. The log is
// kept and triggers output 1 after every change; no pull answers it.
class CInstMsgLog : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // A redraw request from below output 0: logged, not passed up.
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Message Log"; }
    const CString& GetLog() const { return m_log; }

private:
    CString m_log;
};

void RegisterSettingsLogKinds(CInstFactory& factory);
