// CSMachState: its transitions.
#include "components/data/SMachState.h"

// Appends transitions in call order and finds them by scanning from the front, so of two with the
// same event the earlier wins.
void CSMachState::AddTransition(int32_t event, int32_t target)
{
    m_transitions.push_back(std::make_unique<CSMachTransition>(event, target));
}

const CSMachTransition* CSMachState::FindTransition(int32_t event) const
{
    for (const auto& pTransition : m_transitions)
    {
        if (pTransition->m_event == event)
            return pTransition.get();
    }
    return nullptr;
}
