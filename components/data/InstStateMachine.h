// State Machine (268): a finite state machine written as a map text on its
// Map input ("s0; 1->2; s2; 1->0;"), stepped by integer values at its
// control input; and Int Transition (266), which fires when a watched
// integer goes from one given value to another.
#pragma once
#include "components/data/SMachState.h"
#include "core/Inst.h"

class CInstFactory;

class CInstStateMachine : public CInst
{
public:
    // State 0 (1 -> 2) and state 2 (1 -> 0), starting in state 0.
    CInstStateMachine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstStateMachine() override;

    // Input 0 steps, input 1 rebuilds from the map, input 2 initialises.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // After loading and duplication: the map is read again.
    void AfterDuplicate() override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return m_currentNumber; }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return m_mapCorrect; }
    CString GetDisplayName() override { return "State Machine"; }
    CString GetDescription() override { return "Behaves as a state machine defined by a string"; }

    // Replaces the states by those of the map text; true when the whole text
    // was statements (trailing white space counts against it).
    bool Rebuild(const CString& map);
    int GetStateCount() const { return static_cast<int>(m_states.size()); }
    const CSMachState* GetCurrentState() const { return m_pCurrent; }

private:
    void Step(uint32_t triggerId);
    void Initialise(uint32_t triggerId);
    void RebuildFromInput(uint32_t triggerId);

    std::vector<std::unique_ptr<CSMachState>> m_states;
    CSMachState* m_pCurrent = nullptr;      // one of m_states, or none
    CSMachState* m_pInitial = nullptr;      // the first state of the last map
    int32_t m_currentNumber = 0;
    bool m_mapCorrect = false;              // the last map was read to its end
};

// Fires on the change From -> To of the value at input 0.
class CInstIntTransition : public CInst
{
public:
    CInstIntTransition(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // After loading: the watched value becomes the previous value.
    void AfterDuplicate() override;
    CString GetDisplayName() override { return "Int Transition"; }
    CString GetDescription() override { return "Sends a trigger for a specified transition."; }

private:
    int32_t m_previous = -1;
};

void RegisterStateMachineKinds(CInstFactory& factory);
