// Asking for repaints from a schematic: Redraw (the whole View), Redraw
// Area (part of it; a deferred request covers where the Area was and where
// it is at the tick), Redraw Limiter (at most one trigger per 10 ms period)
// and Suspend Redraws (whether the engine suspends redraws).
#pragma once
#include "components/data/InstDrawRedraw.h"
#include "core/Area.h"

// Re-reads the immediate input after loading, duplication and link changes.
class CInstDrawRedrawSwitch : public CInstDrawRedraw
{
public:
    CInstDrawRedrawSwitch(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void AfterDuplicate() override { ReadImmediate(NewTriggerId()); }
    void OnInputLinkChanged(int inIndex) override;
    bool IsImmediate() const { return m_immediate; }

protected:
    virtual int ImmediateInput() const = 0;
    void ReadImmediate(uint32_t triggerId);

    bool m_immediate = false;
};

// ---- CInstDrawInvalidate ----
// Inputs: 0 View, 1 redraw, 2 immediate.
class CInstDrawInvalidate : public CInstDrawRedrawSwitch
{
public:
    using CInstDrawRedrawSwitch::CInstDrawRedrawSwitch;
    CString GetDisplayName() override { return "Redraw"; }
    CString GetDescription() override { return "Causes a complete redraw of a View"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void DoRedraw() override;

protected:
    int ImmediateInput() const override { return 2; }
};

// ---- CInstDrawInvalidateArea ----
// Inputs: 0 View, 1 Area, 2 redraw, 3 immediate.
class CInstDrawInvalidateArea : public CInstDrawRedrawSwitch
{
public:
    using CInstDrawRedrawSwitch::CInstDrawRedrawSwitch;
    CString GetDisplayName() override { return "Redraw Area"; }
    CString GetDescription() override { return "Causes a redraw of only a specific Area of a View"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void DoRedraw() override;

protected:
    int ImmediateInput() const override { return 3; }

private:
    Area m_area;                // the last Area sent
    bool m_remembered = false;  // m_area holds an Area taken at request time
};

// ---- CInstRedrawLimiter ----
class CInstRedrawLimiter : public CInstTicker100
{
public:
    using CInstTicker100::CInstTicker100;
    CString GetDisplayName() override { return "Redraw Limiter"; }
    CString GetDescription() override
    {
        return "Limits triggers to the same as the redraw rate. Note that this also means that triggers will not "
               "be sent when redraws are disabled due to the window being hidden in an exported plugin or during "
               "preset changes";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Tick() override;

private:
    void Pass();
    void LimiterStep();

    bool m_passedThisPeriod = false;
    bool m_held = false;
};

// ---- CInstSuspendRedraws ----
class CInstSuspendRedraws : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Suspend Redraws"; }
    CString GetDescription() override { return "Returns True if redraws have been suspended"; }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
};

class CInstFactory;
void RegisterRedrawKinds(CInstFactory& factory);
