// Event code: the splitter (declarations text, handler sections, listing),
// the declarations reader (connector lists) and the interpreter (event
// variables, triggers and note messages by output caption), on a code
// object whose owner records what it is asked to send.
#include "asm/Code.h"
#include "asm/CodeNeighbours.h"
#include "codegen/EventCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Answers the code object's questions about its outputs from m_outputs and logs what it is asked
// to send, so a test can compare output indexes. The trigger ids and the other uint32_t arguments
// of the sends are dropped.
class CRecordingOwner : public CCodeOwner
{
public:
    std::vector<CString> m_outputs;
    std::vector<int> m_triggers;                  // output index per trigger sent
    std::vector<std::pair<int, int>> m_midi;      // (output, status)
    uint32_t m_nextId = 100;

    int GetOutputCount() const override { return int(m_outputs.size()); }
    CString GetOutputName(int outIndex) const override { return m_outputs[size_t(outIndex)]; }
    uint32_t NewTriggerId() override { return m_nextId++; }
    void SendTriggerOut(int outIndex, uint32_t) override { m_triggers.push_back(outIndex); }
    void SendMidiOut(int outIndex, uint32_t, uint8_t status) override { m_midi.emplace_back(outIndex, status); }
};

class EventCodeTest : public ::testing::Test
{
protected:
    // m_owner is declared before m_code, so the owner is constructed before the code object that
    // points to it and destroyed after it.
    EventCodeTest() : m_code(&m_owner, 0, 0, 0, 0) { InstallEventCodeRunner(); }

    // Can be called again on the same m_code: the results are read back from m_eventGlobalCode and
    // the handler list, which then describe the latest source.
    void Split(const char* source)
    {
        m_code.m_eventCode = source;
        SplitCodeText(&m_code);
    }

    CRecordingOwner m_owner;
    CCode m_code;
};
}

TEST_F(EventCodeTest, SplitGivesDeclarationsAndHandlers)
{
    Split("floatin gate; floatout level; monoout notes; gate.trigger() { level = 0.5; notes.trigger(); } "
          "gate.midievent(status,channel,data1,data2) { notes.midievent(noteoff); }");
    // The blanks between declarations are dropped here, while statements inside a handler stay
    // separated by one space.
    EXPECT_EQ(CString("floatin gate;floatout level;monoout notes;"), m_code.m_eventGlobalCode);
    ASSERT_EQ(2, m_code.GetHandlerCount());
    EXPECT_EQ(CString("gate"), m_code.GetHandler(0)->m_sInput);
    EXPECT_EQ(CString("trigger"), m_code.GetHandler(0)->m_sEvent);
    EXPECT_EQ(CString("level = 0.5; notes.trigger();"), m_code.GetHandler(0)->m_sCode);
    EXPECT_EQ(CString("midievent"), m_code.GetHandler(1)->m_sEvent);
    EXPECT_EQ(CString("notes.midievent(noteoff);"), m_code.GetHandler(1)->m_sCode);

    // Splitting again starts afresh.
    Split("floatin g; g.trigger() { x = 1; }");
    // The listing puts the declarations first, then a header line with input and event, then the
    // code, separated by CRLF. Neither of the two handlers of the first source may appear in it.
    EXPECT_EQ(CString("floatin g;\r\n***** g.trigger *****\r\nx = 1;"), m_code.GetEventCodeText());
}

struct CSplitCase
{
    const char* source;
    const char* declarations;
    int handlers;
    const char* firstCode;      // code of the first handler, when there is one
};

TEST_F(EventCodeTest, SplitStopsWhereTheSourceStopsMatching)
{
    // A stop within the first declaration leaves nothing, not even the handlers after it. A stop
    // inside a handler keeps the statements already read: "x = 1; bogus; }" gives one handler with
    // "x = 1;".
    const CSplitCase cases[] = {
        { "// note\nfloatin a; a.trigger() { x = 1; }", "", 0, nullptr },   // no comments in the splitter
        { "floatin my_gate; my_gate.trigger() { x = 1; }", "", 0, nullptr },  // "_" stops it
        { "floatin a; a.trigger() { x = 1; y = 2;", "floatin a;", 1, "x = 1; y = 2;" },   // no "}"
        { "floatin a; a.trigger() { }", "floatin a;", 1, "" },
        { "floatin a; a.trigger() { x = 1; bogus; }", "floatin a;", 1, "x = 1;" },
        { "", "", 0, nullptr },
    };
    for (const CSplitCase& c : cases)
    {
        Split(c.source);
        EXPECT_EQ(CString(c.declarations), m_code.m_eventGlobalCode) << c.source;
        // An assertion, because GetHandler(0) below needs a handler to exist; a wrong count
        // therefore also ends the loop over the remaining cases.
        ASSERT_EQ(c.handlers, m_code.GetHandlerCount()) << c.source;
        // A null firstCode means no handler is expected, whereas "" expects a handler whose code
        // is empty.
        if (c.firstCode)
        {
            EXPECT_EQ(CString(c.firstCode), m_code.GetHandler(0)->m_sCode) << c.source;
        }
    }
}

TEST_F(EventCodeTest, DeclarationsFillTheConnectorLists)
{
    // Left over on purpose: the count of 2 with "a" in first place holds only if the reader
    // empties the lists before filling them.
    m_code.m_inNames.Add("stale");
    // The type numbers follow the kind and not the direction: float gives 2 and poly gives 5 on
    // both sides, mono gives 6. Unlike the splitter, this reader accepts an underscore in a name,
    // as in p_1.
    CompileEventGlobalText("floatin a; polyin p_1; monoout m; floatout f; polyout q;", &m_code);
    ASSERT_EQ(2, m_code.m_inNames.GetSize());
    EXPECT_EQ(CString("a"), m_code.m_inNames[0]);
    EXPECT_EQ(2, m_code.m_inTypes[0]);
    EXPECT_EQ(CString("p_1"), m_code.m_inNames[1]);
    EXPECT_EQ(5, m_code.m_inTypes[1]);
    ASSERT_EQ(3, m_code.m_outNames.GetSize());
    EXPECT_EQ(6, m_code.m_outTypes[0]);
    EXPECT_EQ(2, m_code.m_outTypes[1]);
    EXPECT_EQ(5, m_code.m_outTypes[2]);

    // A name declared twice stops the list.
    CompileEventGlobalText("floatin a; floatout a; floatout b;", &m_code);
    // The clash counts across directions: "a" is already an input, so "floatout a" ends the
    // reading and b is never reached. The three outputs of the previous text are gone too.
    EXPECT_EQ(1, m_code.m_inNames.GetSize());
    EXPECT_EQ(0, m_code.m_outNames.GetSize());
}

struct CVarCase
{
    const char* code;
    const char* name;
    float value;
};

TEST_F(EventCodeTest, AssignmentsSetEventVariables)
{
    // A text with two variables appears once for each of them, since a row checks a single name.
    // "-2.5e1" covers sign and exponent together and gives -25.
    const CVarCase cases[] = {
        { "x = 1.5;", "x", 1.5f },
        { "x = -2.5e1;", "x", -25.0f },
        { "x = 2 * 3;", "x", 0.0f },            // an expression is accepted and does nothing
        { "a = 1; bogus; b = 2;", "a", 1.0f },
        { "a = 1; bogus; b = 2;", "b", 0.0f },
        { "/* c */ y = 4; // end", "y", 4.0f },
        { "sleep; z = 1;", "z", 0.0f },         // unreadable first statement
    };
    for (const CVarCase& c : cases)
    {
        // A new code object for each row, so that a variable set by one row cannot satisfy the
        // next.
        CCode code(&m_owner, 0, 0, 0, 0);
        // A variable that was never set reads as 0, so an expected 0 after the run means that no
        // assignment reached it.
        EXPECT_EQ(0.0f, code.GetEventVar(c.name));
        CompileEventText(c.code, &code);
        EXPECT_EQ(c.value, code.GetEventVar(c.name)) << c.code;
    }
}

TEST_F(EventCodeTest, TriggersAndNotesGoOutByCaption)
{
    // Two outputs share the caption "out1", so one trigger statement must reach both index 1 and
    // index 3, while "none" matches no caption and sends nothing.
    m_owner.m_outputs = { "", "out1", "n", "out1" };
    CompileEventText("out1.trigger(); none.trigger();", &m_code);
    EXPECT_EQ((std::vector<int> { 1, 3 }), m_owner.m_triggers);

    Split("floatin g; g.midievent(status,channel,data1,data2) { n.midievent(noteon); } "
          "g.trigger() { n.midievent(noteoff); }");
    // Status 128 is a note-off and 144 a note-on, both on the first channel. The handler asks for
    // a note-on, but the message being handled decides that nothing goes out.
    m_code.RunMidi("g", 128, 0, 60, 0);
    EXPECT_TRUE(m_owner.m_midi.empty()) << "a note-off being handled sends nothing";
    m_code.RunTrigger("g");
    EXPECT_TRUE(m_owner.m_midi.empty()) << "after a note-off, a trigger handler sends nothing";
    m_code.RunMidi("g", 144, 0, 60, 100);
    // The same trigger handler that was silent above now sends, because the last message handled
    // was a note-on. The log then holds 144 from the midievent handler and 128 from this one, both
    // on output 2, captioned "n".
    m_code.RunTrigger("g");
    EXPECT_EQ((std::vector<std::pair<int, int>> { { 2, 144 }, { 2, 128 } }), m_owner.m_midi);
    m_code.RunTrigger("nobody");
    EXPECT_EQ(2u, m_owner.m_midi.size());
}

TEST_F(EventCodeTest, OnlyTheFirstSectionForAnInputAndEventRuns)
{
    Split("floatin g; g.trigger() { x = 1; } g.trigger() { x = 2; }");
    // The splitter keeps both sections; the choice is made when the event runs. If both ran in
    // turn, x would end as 2.
    ASSERT_EQ(2, m_code.GetHandlerCount());
    m_code.RunTrigger("g");
    EXPECT_EQ(1.0f, m_code.GetEventVar("x"));
}

TEST_F(EventCodeTest, DeepBracketsEndTheTextWithoutExhaustingTheStack)
{
    // The brackets are balanced, so only their depth of 100000 can end the reading. The assignment
    // to a before them must hold, and b after them must stay unset.
    std::string deep = "a = 1; x = ";
    deep += std::string(100000, '(') + "1" + std::string(100000, ')') + "; b = 2;";
    CompileEventText(deep.c_str(), &m_code);
    EXPECT_EQ(1.0f, m_code.GetEventVar("a"));
    EXPECT_EQ(0.0f, m_code.GetEventVar("b"));

    // The same depth for the splitter, here with brackets that never close: the handler survives
    // with the one statement read before them.
    m_code.m_eventCode = ("floatin g; g.trigger() { a = 3; x = " + std::string(100000, '(') + "1; }").c_str();
    SplitCodeText(&m_code);
    ASSERT_EQ(1, m_code.GetHandlerCount());
    EXPECT_EQ(CString("a = 3;"), m_code.GetHandler(0)->m_sCode);
}
