// State Machine (map text, steps, initialisation, the map flag) and Int
// Transition.
#include "DataTestSupport.h"

#include "components/data/InstStateMachine.h"
#include "support/CaseNames.h"

// Drives a state machine component and an Int Transition through linked test sources and sinks.
// The fixture feeds the control value into input 0 and, once a test asks for it, the map text into
// input 1; one sink hears both outputs. A step sets the control's value, fires it and looks for a
// new trigger, and the state number and the map flag are then pulled from the machine. The table
// of maps calls Rebuild directly instead of going through the links. The Int Transition tests
// build their own components and use only the helpers of the base class.
class StateMachineTest : public CDataTest
{
protected:
    StateMachineTest()
    {
        m_pMachine = MakeAs<CInstStateMachine>(268);
        m_pCtrl = Source(ConnInt);
        m_pMap = Source(ConnString);
        Link(m_pCtrl, 0, m_pMachine, 0);
        m_pOut = Sink(2);
        Link(m_pMachine, 0, m_pOut, 0);
        Link(m_pMachine, 1, m_pOut, 1);
    }

    // The map source is linked on first use: linking is itself a trigger,
    // which would replace the built-in machine.
    void LinkMap()
    {
        if (m_pMachine->GetInputAt(1)->GetLinkCount() == 0)
            Link(m_pMap, 0, m_pMachine, 1);
    }
    void SetMap(const char* map)
    {
        // The text goes in before the link is made, because the first link already triggers the
        // machine and has it read the map.
        m_pMap->m_text = map;
        LinkMap();
        m_pMap->Fire();
    }
    // Input 2 initialises the machine; the id is a new one on each call.
    void Init() { m_pMachine->L2R_TriggerId(Id(), 2); }
    // Steps with the value; answers whether output 0 was sent.
    bool Step(int value)
    {
        m_pCtrl->m_int = value;
        // The sink keeps counting over the whole test, so a step is judged by the difference.
        const int before = m_pOut->Count();
        m_pCtrl->Fire();
        return m_pOut->Count() > before;
    }
    int State() { return PullInt(m_pMachine); }
    bool MapCorrect() { return PullBool(m_pMachine, 1); }

    CInstStateMachine* m_pMachine;
    CTestSource* m_pCtrl;
    CTestSource* m_pMap;
    CTestSink* m_pOut;
};

TEST_F(StateMachineTest, TheBuiltInMachineTogglesBetweenZeroAndTwo)
{
    EXPECT_TRUE(Step(1));
    EXPECT_EQ(2, State());
    EXPECT_TRUE(Step(1));
    EXPECT_EQ(0, State());
    // The machine is back in state 0, which has no transition for 3: nothing is sent.
    EXPECT_FALSE(Step(3));
}

TEST_F(StateMachineTest, AMapStepsAsWritten)
{
    // A state statement opens a state and the transitions after it belong to that state: s0 goes
    // to 1 on value 1, s1 goes back to 0 on value 0.
    SetMap("s0; 1->1; s1; 0->0;");
    EXPECT_TRUE(MapCorrect());
    Init();
    EXPECT_EQ(0, State());
    EXPECT_TRUE(Step(1));
    EXPECT_EQ(1, State());
    // State 1 only reacts to 0, so a second 1 is ignored.
    EXPECT_FALSE(Step(1));
    EXPECT_TRUE(Step(0));
    EXPECT_EQ(0, State());
}

TEST_F(StateMachineTest, ATrailingLineBreakKeepsTheMapButClearsTheFlag)
{
    SetMap("s0; 1->1; s1; 0->0;\r\n");
    EXPECT_FALSE(MapCorrect());
    // Both states were read before the line break cleared the flag, and the steps below still
    // work.
    EXPECT_EQ(2, m_pMachine->GetStateCount());
    Init();
    EXPECT_TRUE(Step(1));
    EXPECT_TRUE(Step(0));
}

TEST_F(StateMachineTest, ATargetWithoutAStateKeepsTheCurrentState)
{
    SetMap("s0; 5->7;");
    Init();
    EXPECT_TRUE(Step(5));
    // No state 7 exists. The number reads 7, but s0 stays the current state, so the next 5 finds
    // its transition again.
    EXPECT_EQ(7, State());
    EXPECT_TRUE(Step(5));
}

TEST_F(StateMachineTest, TheLastStateOfANumberIsEntered)
{
    SetMap("s1; 2->3; s3; s3;");
    Init();
    ASSERT_TRUE(Step(2));
    EXPECT_EQ(3, m_pMachine->GetCurrentState()->m_number);
    EXPECT_TRUE(m_pMachine->GetCurrentState()->m_transitions.empty());
}

namespace
{

struct MapCase
{
    const char* map;
    bool correct;
    int states;
    int firstTransitions;   // of the first state; -1 without states
};

// Names the case in test listings.
void PrintTo(const MapCase& c, std::ostream* os)
{
    *os << Quoted(c.map);
}

}

class StateMachineMaps : public StateMachineTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(StateMachineMaps, StatementsBeforeAnErrorTakeEffect)
{
    const MapCase& c = GetParam();
    EXPECT_EQ(c.correct, m_pMachine->Rebuild(c.map)) << c.map;
    EXPECT_EQ(c.states, m_pMachine->GetStateCount());
    // After a rebuild the current state is the first one of the map, or null when the map has
    // none.
    const CSMachState* pFirst = m_pMachine->GetCurrentState();
    EXPECT_EQ(c.firstTransitions, pFirst ? static_cast<int>(pFirst->m_transitions.size()) : -1);
}

// A faulty statement ends the reading but keeps what came before: "s1; 2-3;" leaves s1 without
// transitions. A transition ahead of the first state is dropped without an error, so s4 holds two.
// Spaces may stand even between s and its number, a capital S is an error, and so is a number too
// large for 32 bits.
INSTANTIATE_TEST_SUITE_P(Maps, StateMachineMaps, ::testing::Values(
    MapCase { "s1; 2-3;", false, 1, 0 },
    MapCase { "1->2; s4; 1->2; 1->3;", true, 1, 2 },
    MapCase { "", true, 0, -1 },
    MapCase { "  s 0 ; 1 -> 2 ;", true, 1, 1 },
    MapCase { "S0;", false, 0, -1 },
    MapCase { "s0; 99999999999->1;", false, 1, 0 }), PrintedName());

TEST_F(StateMachineTest, AnEmptyMapLeavesNoStateAndInitialisingKeepsTheNumber)
{
    // Moves the built-in machine to state 2, the number that has to survive the empty map.
    Step(1);
    SetMap("");
    EXPECT_TRUE(MapCorrect());
    EXPECT_FALSE(Step(1));
    const int before = m_pOut->Count();
    Init();
    // Initialising sends its trigger even when there is no state to enter.
    EXPECT_EQ(before + 1, m_pOut->Count());
    EXPECT_EQ(2, State());
}

TEST_F(StateMachineTest, AfterLoadingTheMapIsReadAgain)
{
    LinkMap();
    // Changed after linking and without firing, so only AfterDuplicate can bring the new text in.
    m_pMap->m_text = "s5; 1->5;";
    m_pMachine->AfterDuplicate();
    EXPECT_EQ(1, m_pMachine->GetStateCount());
    EXPECT_EQ(5, m_pMachine->GetCurrentState()->m_number);
}

// ---- Int Transition

TEST_F(StateMachineTest, IntTransitionFiresOnFromThenTo)
{
    CInst* p = Make(266);
    CTestSource* pValue = Source(ConnInt);
    CTestSource* pFrom = Source(ConnInt);
    CTestSource* pTo = Source(ConnInt);
    pFrom->m_int = 3;
    pTo->m_int = 4;
    Link(pValue, 0, p, 0);
    Link(pFrom, 0, p, 1);
    Link(pTo, 0, p, 2);
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    p->AfterDuplicate();        // previous value: 0
    std::vector<int> firedAt;
    // Only a 3 directly followed by a 4 fires: index 1 (3 to 4) and index 6 (3 to 4). Index 2
    // repeats the 4, and index 3 goes the other way.
    const int values[] = { 3, 4, 4, 3, 3, 3, 4 };
    for (int i = 0; i < 7; i++)
    {
        pValue->m_int = values[i];
        const int before = pSink->Count();
        pValue->Fire();
        if (pSink->Count() > before)
            firedAt.push_back(i);
    }
    EXPECT_EQ((std::vector<int> { 1, 6 }), firedAt);
    // Triggers at From and To do nothing.
    pFrom->Fire();
    EXPECT_EQ(2, pSink->Count());
}

TEST_F(StateMachineTest, ANewIntTransitionStartsFromMinusOne)
{
    CInst* p = Make(266);
    CTestSource* pValue = Source(ConnInt);
    CTestSource* pFrom = Source(ConnInt);
    CTestSource* pTo = Source(ConnInt);
    pFrom->m_int = -1;
    pTo->m_int = 5;
    Link(pFrom, 0, p, 1);
    Link(pTo, 0, p, 2);
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    // Linking the value is its first trigger.
    pValue->m_int = 5;
    // From, To and the sink are linked before this, so that the trigger finds them ready: the
    // previous value is -1, the new one 5, and the one transition is counted.
    Link(pValue, 0, p, 0);
    EXPECT_EQ(1, pSink->Count());
}
