// The redraw components. Timer-driven firing takes the engine's trigger
// lock, so it never runs inside the window's drawing or a mouse dispatch.
#include "components/gui/InstRedraws.h"

#include "audio/Synth.h"
#include "audio/SynthLists.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "settings/ProcessFlags.h"

namespace
{
// Runs work under the engine's trigger lock (without one when there is no
// engine).
template <class Work>
void UnderTriggerLock(CInst* pInst, Work work)
{
    // The pointer is read once, so the unlock goes to the same engine as the lock.
    CSynth* pSynth = pInst->GetSynth();
    if (pSynth)
        pSynth->LockTriggers();
    work();
    if (pSynth)
        pSynth->UnlockTriggers();
}
}

// ---- CInstDrawRedrawSwitch ----

CInstDrawRedrawSwitch::CInstDrawRedrawSwitch(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDrawRedraw(pSynth, pParent, pSymbol, x, y)
{
    // ImmediateInput() is still pure virtual while this constructor runs, so the input cannot be
    // read here; m_immediate starts as false.
    RegisterAfterLoad();
}

void CInstDrawRedrawSwitch::OnInputLinkChanged(int inIndex)
{
    if (inIndex == ImmediateInput())
        ReadImmediate(NewTriggerId());
}

void CInstDrawRedrawSwitch::ReadImmediate(uint32_t triggerId)
{
    // The value is kept, so a redraw trigger can choose its path without pulling this input again.
    m_immediate = GetInputConnector(ImmediateInput())->R2L_GetBoolean(triggerId);
}

// ---- CInstDrawInvalidate ----

void CInstDrawInvalidate::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Immediate redraws inside this call; otherwise the request is left to the base class and
    // DoRedraw runs later.
    if (inIndex == 1)
        m_immediate ? DoRedraw() : RequestRedraw();
    else if (inIndex == 2)
        ReadImmediate(triggerId);
}

void CInstDrawInvalidate::DoRedraw()
{
    UnderTriggerLock(this, [this] { GetInputConnector(0)->R2L_Invalidate(NewTriggerId()); });
}

// ---- CInstDrawInvalidateArea ----

void CInstDrawInvalidateArea::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 3)
    {
        ReadImmediate(triggerId);
        return;
    }
    // A change of the Area input alone asks for nothing; only input 2 does.
    if (inIndex != 2)
        return;
    if (m_immediate)
    {
        DoRedraw();
        return;
    }
    // The first request's Area must stay: a second one before the redraw would overwrite it and
    // leave the oldest place unpainted.
    if (IsPending())
        return;
    // A deferred redraw must also cover where the Area is now.
    if (IsDeferRedraws())
    {
        if (const Area* pArea = GetInputConnector(1)->R2L_GetArea(triggerId))
        {
            m_area = *pArea;
            m_remembered = true;
        }
    }
    RequestRedraw();
}

void CInstDrawInvalidateArea::DoRedraw()
{
    UnderTriggerLock(this, [this] {
        const uint32_t id = NewTriggerId();
        // A remembered Area is joined with the present one, so something that moved from x 0 to x
        // 20 is repainted in both places. When no Area comes back, the last one in m_area is used.
        if (const Area* pArea = GetInputConnector(1)->R2L_GetArea(id))
            m_area = m_remembered ? AreaUnion(m_area, *pArea) : *pArea;
        m_remembered = false;
        GetInputConnector(0)->R2L_InvalidateArea(NewTriggerId(), &m_area);
    });
}

// ---- CInstRedrawLimiter ----

void CInstRedrawLimiter::Pass()
{
    // Uses a new id, as a held trigger goes out later than the one that caused it.
    UnderTriggerLock(this, [this] { GetOutputAt(0)->L2R_TriggerId(NewTriggerId()); });
}

void CInstRedrawLimiter::L2R_TriggerId(uint32_t, int)
{
    CSynth* pSynth = GetSynth();
    if (pSynth && pSynth->GetLists().IsFirstStateFlagSet())
    {
        // Passes at once and leaves the period's state untouched.
        Pass();
        return;
    }
    // Timer redraws are always permitted in this program.
    if (IsDeferRedraws())
        m_passedThisPeriod = true;
    // With m_passedThisPeriod just set for deferred redraws, this step holds the trigger for Tick
    // instead of passing it.
    LimiterStep();
}

void CInstRedrawLimiter::LimiterStep()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
    {
        m_passedThisPeriod = false;
        return;
    }
    // The first trigger of a period passes and later ones merge into one held trigger: three
    // triggers before a tick give one pass now and one at the tick.
    if (m_passedThisPeriod)
        m_held = true;
    else
    {
        Pass();
        m_held = false;
    }
    // While redraws are suspended every trigger passes at once.
    m_passedThisPeriod = !pSynth->AreRedrawsSuspended();
}

void CInstRedrawLimiter::Tick()
{
    if (!m_passedThisPeriod)
        return;
    CSynth* pSynth = GetSynth();
    if (pSynth && m_held)
    {
        // A trigger held when redraws become suspended is dropped, not kept for later.
        if (!pSynth->AreRedrawsSuspended())
            Pass();
        m_held = false;
    }
    // Opens a new period, so the next trigger can pass directly.
    m_passedThisPeriod = false;
}

// ---- CInstSuspendRedraws ----

bool CInstSuspendRedraws::R2L_GetBoolean(uint32_t, int)
{
    // Without an engine the answer is false.
    return GetSynth() && GetSynth()->AreRedrawsSuspended();
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDrawInvalidate", &CreateInst<CInstDrawInvalidate> },            // 132
    { "CInstDrawInvalidateArea", &CreateInst<CInstDrawInvalidateArea> },    // 131
    { "CInstRedrawLimiter", &CreateInst<CInstRedrawLimiter> },              // 478
    { "CInstSuspendRedraws", &CreateInst<CInstSuspendRedraws> },            // 477
};
}

void RegisterRedrawKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
