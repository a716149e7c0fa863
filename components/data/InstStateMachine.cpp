// State Machine with its map grammar, and Int Transition.
#include "components/data/InstStateMachine.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

// The parser library's match values trip GCC's may-be-uninitialised
// analysis when the sanitizers are on (see RuleGrammar.cpp).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <boost/spirit/include/classic_assign_actor.hpp>
#include <boost/spirit/include/classic_core.hpp>

#include <cctype>
#include <string>

namespace
{

namespace sp = BOOST_SPIRIT_CLASSIC_NS;

// The context of one rebuild: the states its statements declared.
struct CMapContext
{
    // Owning pointers keep each state's address fixed while the vector grows; the whole list later
    // moves into m_states.
    std::vector<std::unique_ptr<CSMachState>> declared;
    // The parser stores each integer here as soon as it matches, even if the statement then breaks
    // off. That has no effect, since the actions reading these values run only after a complete
    // statement, which has just rewritten them.
    int32_t number = 0;         // values of the statement being read
    int32_t event = 0;
    int32_t target = 0;

    void DeclareState() { declared.push_back(std::make_unique<CSMachState>(number)); }
    // A transition before the first state is ignored.
    void AddTransition()
    {
        // In "1->2; s0;" the transition is parsed but dropped, as no state exists yet to hold it.
        if (!declared.empty())
            declared.back()->AddTransition(event, target);
    }
};

// map: zero or more statements, each "s" integer ";" or integer "->"
// integer ";", white space allowed before every token. A statement takes
// effect only once it is complete.
class CMapGrammar : public sp::grammar<CMapGrammar>
{
public:
    // Only a reference is kept, so the context must outlive the grammar.
    explicit CMapGrammar(CMapContext& context) : m_context(context) {}

    template <typename ScannerT>
    struct definition
    {
        // The lambdas capture c by reference, which binds to the context itself and not to this
        // local name, so they stay valid after the constructor returns.
        explicit definition(const CMapGrammar& self)
        {
            CMapContext& c = self.m_context;
            // The action hangs on the whole bracketed sequence, so it runs after the ";" has
            // matched: "s2;" first sets number to 2, then declares state 2.
            state = (sp::ch_p('s') >> sp::int_p[sp::assign_a(c.number)] >> ';')
                        [([&c](const char*, const char*) { c.DeclareState(); })];
            // "1->2;" sets event to 1 and target to 2, then adds the pair to the state declared
            // last. The order of statements in the text thus decides which state owns a
            // transition.
            transition = (sp::int_p[sp::assign_a(c.event)] >> "->" >> sp::int_p[sp::assign_a(c.target)] >> ';')
                             [([&c](const char*, const char*) { c.AddTransition(); })];
            // The repetition cannot fail: it stops in front of the first statement that does not
            // match and leaves the scanner there.
            map = *(state | transition);
        }
        const sp::rule<ScannerT>& start() const { return map; }
        sp::rule<ScannerT> state, transition, map;
    };

    CMapContext& m_context;
};

}

// ---- CInstStateMachine ----

CInstStateMachine::CInstStateMachine(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // The default states equal the map "s0; 1->2; s2; 1->0;", so the value 1 toggles between them.
    // m_mapCorrect stays false until a map has been read.
    m_states.push_back(std::make_unique<CSMachState>(0));
    m_states.back()->AddTransition(1, 2);
    m_states.push_back(std::make_unique<CSMachState>(2));
    m_states.back()->AddTransition(1, 0);
    m_pCurrent = m_pInitial = m_states.front().get();
    RegisterAfterLoad();
}

CInstStateMachine::~CInstStateMachine() = default;

bool CInstStateMachine::Rebuild(const CString& map)
{
    // Both pointers refer into m_states, so they are reset together with it. If the new map
    // declares no state they stay null, and Step then does nothing.
    m_states.clear();
    m_pCurrent = m_pInitial = nullptr;

    CMapContext context;
    CMapGrammar grammar(context);
    const std::string text = map.Std();
    const char* first = text.data();
    const char* const last = first + text.size();
    // The cast is needed because isspace is undefined for negative char values. A text of white
    // space alone ends with first equal to last and counts as a correct map without states.
    while (first != last && std::isspace(static_cast<unsigned char>(*first)))
        first++;
    // The scanner holds first by reference, so parsing moves it forward; the test after the parse
    // relies on that.
    sp::scanner<const char*, sp::scanner_policies<sp::skipper_iteration_policy<>>> scan(first, last);
    grammar.parse(scan);
    m_mapCorrect = first == last;

    // States read before an error are kept: "s0; 1->2; x" yields state 0 with its transition,
    // while m_mapCorrect is false.
    m_states = std::move(context.declared);
    if (!m_states.empty())
        m_pCurrent = m_pInitial = m_states.front().get();
    return m_mapCorrect;
}

void CInstStateMachine::RebuildFromInput(uint32_t triggerId)
{
    // The result is not tested here: output 1 is triggered for a faulty map too, and the verdict
    // is pulled through R2L_GetBoolean.
    Rebuild(GetInputConnector(1)->R2L_GetString(triggerId));
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

void CInstStateMachine::Step(uint32_t triggerId)
{
    const int32_t value = GetInputConnector(0)->R2L_GetInt(triggerId);
    if (!m_pCurrent)
        return;
    const CSMachTransition* pTransition = m_pCurrent->FindTransition(value);
    // A value without a transition leaves the state as it is and sends no trigger.
    if (!pTransition)
        return;
    // The target becomes the reported number even if no state declares it. With "s0; 1->5;" the
    // value 1 reports 5, while m_pCurrent stays on state 0 and its transitions go on applying.
    m_currentNumber = pTransition->m_target;
    // Of several states with that number the last one is entered.
    for (const auto& pState : m_states)
    {
        if (pState->m_number == m_currentNumber)
            m_pCurrent = pState.get();
    }
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

void CInstStateMachine::Initialise(uint32_t triggerId)
{
    m_pCurrent = m_pInitial;
    // Without states the last number is kept, yet output 0 is still triggered.
    if (m_pCurrent)
        m_currentNumber = m_pCurrent->m_number;
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

void CInstStateMachine::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case 0:
        Step(triggerId);
        break;
    case 1:
        RebuildFromInput(triggerId);
        break;
    case 2:
        Initialise(triggerId);
        break;
    default:
        break;
    }
}

void CInstStateMachine::AfterDuplicate()
{
    RebuildFromInput(NewTriggerId());
}

// ---- CInstIntTransition ----

CInstIntTransition::CInstIntTransition(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstIntTransition::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Triggers at From and To are ignored; these inputs are only read when the watched value
    // triggers.
    if (inIndex != 0)
        return;
    const int32_t from = GetInputConnector(1)->R2L_GetInt(NewTriggerId());
    const int32_t to = GetInputConnector(2)->R2L_GetInt(NewTriggerId());
    const int32_t value = GetInputConnector(0)->R2L_GetInt(NewTriggerId());
    // With From 3 and To 5, a 5 arriving after a 3 fires; a second 5 does not, because m_previous
    // is then 5.
    if (m_previous == from && value == to)
        GetOutputAt(0)->L2R_TriggerId(triggerId);
    // Stored on every trigger of input 0, fired or not, and only after the output has run.
    m_previous = value;
}

void CInstIntTransition::AfterDuplicate()
{
    // Without this the first trigger would be compared with the start value -1 instead of the
    // value present at loading.
    m_previous = GetInputConnector(0)->R2L_GetInt(NewTriggerId());
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstStateMachine", &CreateInst<CInstStateMachine> },      // 268
    { "CInstIntTransition", &CreateInst<CInstIntTransition> },    // 266
};
}

void RegisterStateMachineKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
