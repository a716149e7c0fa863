// The objects of a state machine: a numbered state owning its outgoing
// transitions in the order they were added, and a transition (the value
// that fires it, the number of the state it leads to). Not saved: the
// State Machine builds them from its map text.
#pragma once
#include "platform/base/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSMachTransition : public CObject
{
public:
    CSMachTransition(int32_t event, int32_t target) : m_event(event), m_target(target) {}

    int32_t m_event;        // the control value that fires it
    int32_t m_target;       // the number of the state it leads to
};

class CSMachState : public CObject
{
public:
    explicit CSMachState(int32_t number) : m_number(number) {}

    void AddTransition(int32_t event, int32_t target);
    // The first transition added for the value; null when none.
    const CSMachTransition* FindTransition(int32_t event) const;

    int32_t m_number;
    std::vector<std::unique_ptr<CSMachTransition>> m_transitions;
};
