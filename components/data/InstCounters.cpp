// Counter, Counter Advanced and Trigger Div.
#include "components/data/InstCounters.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/file/Archive.h"

#include <limits>

namespace
{

// Counts triggers and passes them on: a plain counter, a counter with range and direction, and a
// divider. A trigger enters through L2R_TriggerId, which changes the stored state first and then
// fires the outputs, so whoever pulls the value during that call gets the new one. The ranged
// counter keeps its settings in members and pulls them again only when the input concerned is
// triggered or relinked, not on a step.
enum ECounterInput
{
    kStep = 0,
    kReset = 1,
    kMax = 2,
    kMin = 3,
    kType = 4,
    kStart = 5,
};

enum ECounterOutput
{
    kValueOut = 0,
    kReachedMax = 1,
    kReachedMin = 2,
};

// Max when its input is unlinked.
constexpr int32_t kUnlinkedMax = 2147483646;

}

// The order of the two tests decides a reversed range: with lo 5 and hi 3, an x of 4 is raised to
// 5 and then lowered to 3.
int32_t ClampLowThenHigh(int32_t x, int32_t lo, int32_t hi)
{
    if (x < lo)
        x = lo;
    if (x > hi)
        x = hi;
    return x;
}

// ---- CInstCounter ----

void CInstCounter::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    RenewTriggerId(triggerId);
    // The limit is tested before adding, because a signed overflow would be undefined.
    if (inIndex == 0)
        m_count = m_count == std::numeric_limits<int32_t>::max() ? 0 : m_count + 1;
    else if (inIndex == 1)
        m_count = 0;
    // Sent even when Reset finds the count at 0 already; the advanced counter stays silent when
    // its value does not change.
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

void CInstCounter::SaveData(CArchive& ar)
{
    ar << m_count;
}

void CInstCounter::LoadData(CArchive& ar, int version)
{
    // Older files hold no count, so reading one would eat the bytes that follow; the count then
    // keeps its 0.
    if (version >= 75)
        ar >> m_count;
}

CString CInstCounter::GetDescription()
{
    return "Simple counter that increments in unit steps from zero whenever the Step input is triggered";
}

// ---- CInstCounterUpDown ----

CInstCounterUpDown::CInstCounterUpDown(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

int32_t CInstCounterUpDown::PullInt(int index)
{
    return GetInputConnector(index)->R2L_GetInt(NewTriggerId());
}

void CInstCounterUpDown::SendReached(int outIndex)
{
    GetOutputAt(static_cast<short>(outIndex))->L2R_TriggerId(NewTriggerId());
}

void CInstCounterUpDown::StepUp(int32_t old)
{
    // Below the top, old + 1 cannot overflow; at or above it, the top wins.
    m_value = old < m_max ? old + 1 : m_max;
    // Fires on arrival only. With Max 3, a step from 2 to 3 sends the trigger and a further step
    // that stays at 3 does not; a value of 5 pulled down to 3 counts as an arrival too.
    if (m_value == m_max && old != m_max)
        SendReached(kReachedMax);
}

void CInstCounterUpDown::StepDown(int32_t old)
{
    // Above Min, old - 1 cannot underflow; at or below it, Min is taken.
    m_value = old > m_min ? old - 1 : m_min;
    if (m_value == m_min && old != m_min)
        SendReached(kReachedMin);
}

void CInstCounterUpDown::Step()
{
    const int32_t old = m_value;
    switch (m_mode)
    {
    case 0:
        StepUp(old);
        break;
    case 1:
        StepDown(old);
        break;
    case 2:
        // The direction turns as soon as a limit is reached, so the limit is not repeated: a range
        // of 0 to 2 gives 0, 1, 2, 1, 0, 1.
        if (m_countingUp != 0)
        {
            StepUp(old);
            if (m_value == m_max)
                m_countingUp = 0;
        }
        else
        {
            StepDown(old);
            if (m_value == m_min)
                m_countingUp = 1;
        }
        break;
    default:
        break;
    }
    // The Step clamp lowers first and raises last: Min wins over Max.
    if (m_value > m_max)
        m_value = m_max;
    if (m_value < m_min)
        m_value = m_min;
}

void CInstCounterUpDown::ReadStart()
{
    CInstInput* pStart = GetInputConnector(kStart);
    m_start = pStart->GetLinkCount() > 0 ? PullInt(kStart) : m_min;
}

void CInstCounterUpDown::ClampValueAndStart()
{
    // Max wins here if Min lies above it, unlike in Step. With Min 10 and Max 5 the value becomes
    // 5 here, and the next step lifts it to 10.
    m_value = ClampLowThenHigh(m_value, m_min, m_max);
    m_start = ClampLowThenHigh(m_start, m_min, m_max);
}

void CInstCounterUpDown::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    RenewTriggerId(triggerId);
    const int32_t old = m_value;
    switch (inIndex)
    {
    case kStep:
        Step();
        break;
    case kReset:
        m_value = m_start;
        // Reset reports a limit only if the value moved. Min is tested first, so with Min equal to
        // Max only Reached Min fires.
        if (m_value != old)
        {
            if (m_value == m_min)
                SendReached(kReachedMin);
            else if (m_value == m_max)
                SendReached(kReachedMax);
        }
        if (m_mode == 2)
            m_countingUp = 1;
        break;
    case kMax:
        // A lowered Max pulls the value down with it: 8 becomes 5 when Max drops to 5. That sends
        // the value but no Reached trigger.
        m_max = GetInputConnector(kMax)->GetLinkCount() > 0 ? PullInt(kMax) : kUnlinkedMax;
        ReadStart();
        ClampValueAndStart();
        break;
    case kMin:
        // Min has to be read before ReadStart, which falls back on it when Start is unlinked.
        m_min = PullInt(kMin);
        ReadStart();
        ClampValueAndStart();
        break;
    case kType:
        // Takes effect at the next step; the current direction is kept and nothing is sent.
        m_mode = PullInt(kType);
        return;
    case kStart:
        ReadStart();
        // Only the stored start changes; the value moves to it at the next Reset.
        m_start = ClampLowThenHigh(m_start, m_min, m_max);
        return;
    default:
        return;
    }
    if (m_value != old)
        GetOutputAt(kValueOut)->L2R_TriggerId(triggerId);
}

void CInstCounterUpDown::OnInputLinkChanged(int inIndex)
{
    // Relies on Max, Min, Type and Start having consecutive indices, 2 to 5. Relinking Step or
    // Reset must not count or reset.
    if (inIndex >= kMax && inIndex <= kStart)
        L2R_TriggerId(NewTriggerId(), inIndex);
}

void CInstCounterUpDown::AfterDuplicate()
{
    if (m_reloadSettings == 0)
        return;
    m_max = PullInt(kMax);
    m_min = PullInt(kMin);
    m_mode = PullInt(kType);
    // Comes last because the clamp needs the limits just read.
    m_start = ClampLowThenHigh(PullInt(kStart), m_min, m_max);
}

void CInstCounterUpDown::SaveData(CArchive& ar)
{
    // LoadData reads these fields back in the same order and widths.
    ar << m_value << static_cast<uint8_t>(m_countingUp != 0 ? 1 : 0) << m_max << m_min << m_mode << m_start;
}

void CInstCounterUpDown::LoadData(CArchive& ar, int version)
{
    uint8_t countingUp;
    ar >> m_value >> countingUp;
    m_countingUp = countingUp != 0 ? 1 : 0;
    if (version >= 102)
        ar >> m_max >> m_min >> m_mode >> m_start;
    else
        m_reloadSettings = 1;
}

CString CInstCounterUpDown::GetDescription()
{
    return "Advanced counter that allows you to set the range, start point and direction of counting";
}

// ---- CInstTriggerDiv ----

CInstTriggerDiv::CInstTriggerDiv(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstTriggerDiv::ReadDivisor()
{
    m_divisor = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
    // A new divisor starts a full round, so triggers counted under the old one are dropped.
    m_triggerCount = 0;
}

void CInstTriggerDiv::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0)
    {
        // The count stops at the divisor: it cannot run past 32 bits.
        m_triggerCount++;
        // With a divisor of 3, two triggers are swallowed, the third goes out with its own id and
        // the count returns to 0.
        if (m_triggerCount >= m_divisor)
        {
            m_triggerCount = 0;
            GetOutputAt(0)->L2R_TriggerId(triggerId);
        }
    }
    else if (inIndex == 1)
    {
        ReadDivisor();
    }
}

void CInstTriggerDiv::OnInputLinkChanged(int inIndex)
{
    if (inIndex == 1)
        L2R_TriggerId(NewTriggerId(), 1);
}

void CInstTriggerDiv::AfterDuplicate()
{
    // The class saves neither divisor nor count, so the divisor is pulled from its input again.
    ReadDivisor();
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstCounter", &CreateInst<CInstCounter> },                // 326
    { "CInstCounterUpDown", &CreateInst<CInstCounterUpDown> },    // 257
    { "CInstTriggerDiv", &CreateInst<CInstTriggerDiv> },          // 231
};
}

void RegisterCounterKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
