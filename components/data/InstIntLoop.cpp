// The loop of Int Loop.
#include "components/data/InstIntLoop.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"

// Runs a counted loop inside a single trigger call: a Start on input 2 enters Run, which stores
// each value in m_value and then fires the value and step outputs, so receivers can pull the value
// while they are being triggered. m_running is set for the whole of Run, so a Start that comes
// back during the loop goes to FlagFeedback and never starts a second loop.
void CInstIntLoop::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 2)
        return;
    if (m_running)
        FlagFeedback();
    else
        Run(triggerId);
}

void CInstIntLoop::Run(uint32_t triggerId)
{
    m_running = true;
    m_noLimit = GetInputConnector(3)->R2L_GetBoolean(triggerId);
    const int32_t count = GetInputConnector(0)->R2L_GetInt(NewTriggerId());
    const int32_t first = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
    // The end wraps as a 32-bit sum, as the loop always did.
    const int32_t end = static_cast<int32_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(count));
    int steps = 0;
    for (int64_t v = first; v < end; v++, steps++)
    {
        m_value = static_cast<int32_t>(v);
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
        GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
        // Tested after the triggers: steps is 999 on the 1000th pass, which is therefore still
        // sent.
        if (steps >= kStepLimit - 1 && !m_noLimit)
            break;
    }
    // Sent while m_running is still set, so Finished wired back to Start is flagged and does not
    // restart the loop.
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
    m_running = false;
}

void CInstIntLoop::FlagFeedback()
{
    CInstInput* pStart = GetInputConnector(2);
    for (int i = 0; i < pStart->GetLinkCount(); i++)
    {
        CLink* pLink = pStart->GetLink(i);
        if (pLink && pLink->GetTriggerDepth() > 0)
            pLink->SetErrorBits(true, true);     // the overload bit, not the trigger-loop one
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstIntLoop", &CreateInst<CInstIntLoop> },      // 272
};
}

void RegisterIntLoopKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
