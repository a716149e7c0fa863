// Slide.
#include "components/data/InstSlide.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <cmath>

namespace
{
enum ESlideInput
{
    kTarget = 0,
    kRate = 1,
    kStep = 2,
    kSet = 3,
};
}

CInstFloatSmooth::CInstFloatSmooth(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstCustomTimer(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

float CInstFloatSmooth::ReadFloat(int index, uint32_t triggerId)
{
    return GetInputConnector(index)->R2L_GetFloat(triggerId);
}

void CInstFloatSmooth::StartIfNeeded()
{
    // Exact comparison works because Step clamps onto the target. A timer already running is left
    // alone, so its current period is not restarted.
    if (m_current != m_target && m_step != 0.0f && !IsRunning())
        StartTimer(m_period);
}

void CInstFloatSmooth::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case kTarget:
        // Stopped first, so a new slide waits a full period, and a target equal to the current
        // value leaves the timer idle.
        StopTimer();
        m_target = ReadFloat(kTarget, triggerId);
        if (m_initialised != 0)
        {
            StartIfNeeded();
            break;
        }
        // The first target is a jump, not a slide.
        m_current = m_target;
        m_initialised = 1;
        GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(triggerId));
        break;
    case kRate:
        // StartIfNeeded ignores a running timer, which would otherwise keep the old period.
        StopTimer();
        m_period = ReadPeriod(kRate, triggerId);
        StartIfNeeded();
        break;
    case kStep:
        // A running slide takes the new step at its next tick; an idle one can start now if the
        // step was zero before.
        m_step = ReadFloat(kStep, triggerId);
        StartIfNeeded();
        break;
    case kSet:
        // Moves the position silently: no output fires and no timer starts, but a running slide
        // continues from here.
        m_current = ReadFloat(kSet, triggerId);
        break;
    default:
        break;
    }
}

void CInstFloatSmooth::AfterDuplicate()
{
    const uint32_t id = NewTriggerId();
    m_target = ReadFloat(kTarget, id);
    // The copy begins at its target, so it has nothing to slide, and the next target trigger
    // slides instead of jumping.
    m_current = m_target;
    m_initialised = 1;
    m_period = ReadPeriod(kRate, id);
    m_step = ReadFloat(kStep, id);
}

void CInstFloatSmooth::OnInputLinkChanged(int /*inIndex*/)
{
    // The Set input is left out because a slide can run without it.
    for (int i : { kTarget, kRate, kStep })
    {
        if (GetInputConnector(i)->GetLinkCount() == 0)
            StopTimer();
    }
}

void CInstFloatSmooth::Step()
{
    // The sign of the step is ignored; direction comes from the comparison. From 0 to 1 with step
    // 0.4, or -0.4, the values are 0.4, 0.8 and 1, the last cut back from 1.2.
    float s = std::fabs(m_step);
    if (m_current > m_target)
        s = -s;
    m_current += s;
    if (s > 0.0f)
        m_current = std::min(m_current, m_target);
    else if (s < 0.0f)
        m_current = std::max(m_current, m_target);
    if (m_current == m_target || m_step == 0.0f)
        StopTimer();
}

void CInstFloatSmooth::OnTimer()
{
    if (!IsRunning())
    {
        ShowMessage("Error: Timer trigger when inactive");
        return;
    }
    CTimerFireScope locked(this);
    Step();
    // Sent after Step even when that stopped the timer, so the final value also goes out.
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

CString CInstFloatSmooth::GetDescription()
{
    return "Slides from one float value to the another at a particular rate.\n"
           "Use this for animation effects or to smooth transitions between floats.\n"
           "Note that this is only accurate for rates around 15ms or above";
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstFloatSmooth", &CreateInst<CInstFloatSmooth> },     // 328
};
}

void RegisterSlideKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
