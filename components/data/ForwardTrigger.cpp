// ForwardTriggerOnce.
#include "components/data/ForwardTrigger.h"

#include "core/Inst.h"
#include "core/InstOutput.h"

void ForwardTriggerOnce(CInst* pInst, uint32_t triggerId, uint32_t& lastId)
{
    // lastId holds the id before it is sent, so a loop back to this component ends here.
    if (!CInst::StoreIfChanged(triggerId, lastId))
        return;
    if (CInstOutput* pOutput = pInst->GetOutputAt(0))
        pOutput->L2R_TriggerId(triggerId);
}
