// The "Events" code component: handlers run by triggers and MIDI messages
// on its inputs, float outputs that show event variables, the listing on
// output 0, and handlers that reach an event component again while they run.
#include "CodeEditFixture.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Reads its float input on every trigger and records MIDI statuses.
class CEventProbe : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int) override { m_floats.push_back(GetInputAt(0)->R2L_GetFloat(triggerId)); }
    void L2R_MidiEvent(uint32_t, MidiMessage* p, int) override
    {
        m_midi.push_back({ p->m_status, p->m_channel, p->m_data1, p->m_data2 });
    }
    std::vector<float> m_floats;
    std::vector<std::vector<int>> m_midi;
};

class CodeEditEventsTest : public CodeEditFixture
{
protected:
    CEventProbe* AddProbe() { return m_h.Add<CEventProbe>(m_h.MakeKind({ ConnFloat }, {}, 901)); }
};

const char* const kGate = "floatin gate; floatout level; monoout notes; "
                          "gate.trigger() { level = 0.5; notes.trigger(); } "
                          "gate.midievent(status,channel,data1,data2) { notes.midievent(noteon); }";
}

TEST_F(CodeEditEventsTest, TriggerSetsTheVariableThatAnOutputShows)
{
    CInstCodeEdit* p = AddCodeEdit(155, kGate);
    ASSERT_EQ(3, p->GetOutputCount());
    ASSERT_EQ(1, p->GetInputCount());
    EXPECT_EQ(ConnFloat, p->GetInputAt(0)->GetType());
    EXPECT_EQ(ConnMono, p->GetOutputAt(2)->GetType());
    EXPECT_EQ(CString("floatin gate;floatout level;monoout notes;"
                      "\r\n***** gate.trigger *****\r\nlevel = 0.5; notes.trigger();"
                      "\r\n***** gate.midievent *****\r\nnotes.midievent(noteon);"),
              p->R2L_GetString(1, 0, nullptr));

    CEventProbe* pLevel = AddProbe();
    CEventProbe* pNotes = AddProbe();
    m_h.Link(p, 1, pLevel, 0);
    m_h.Link(p, 2, pNotes, 0);
    EXPECT_EQ(0.0f, p->R2L_GetFloat(1, 1));
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    EXPECT_EQ(0.5f, p->R2L_GetFloat(1, 1));
    EXPECT_EQ((std::vector<float> { 0.0f }), pNotes->m_floats) << "notes shows no variable";

    // A note-off being handled lets nothing out; a note-on sends one note-on.
    MidiMessage off(128, 3, 60, 0);
    p->L2R_MidiEvent(1, &off, 0);
    EXPECT_TRUE(pNotes->m_midi.empty());
    MidiMessage on(144, 3, 60, 90);
    p->L2R_MidiEvent(1, &on, 0);
    EXPECT_EQ((std::vector<std::vector<int>> { { 144, 0, 64, 100 } }), pNotes->m_midi);

    // A new text splits again on the same code object: the variable stays
    // until the code is rebuilt.
    CStringArray text;
    text.Add(kGate);
    p->SetEditText(&text);
    EXPECT_EQ(0.0f, p->R2L_GetFloat(1, 1)) << "SetCode rebuilds the code object";
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    EXPECT_EQ(0.5f, p->R2L_GetFloat(1, 1));
}

TEST_F(CodeEditEventsTest, NestedHandlersKeepTheirOwnState)
{
    // A's handler sends a trigger round to its own second input and to B
    // before it sets its variable: the inner parses must not take the
    // outer one's code object or values.
    CInstCodeEdit* pA = AddCodeEdit(155, "floatin g; floatin back; floatout o; floatout level; floatout inner; "
                                         "g.trigger() { o.trigger(); level = 0.5; } "
                                         "back.trigger() { inner = 1; level = 9; }");
    CInstCodeEdit* pB = AddCodeEdit(155, "floatin h; floatout w; h.trigger() { w = 2; }");
    m_h.Link(pA, 1, pA, 1);
    m_h.Link(pA, 1, pB, 0);
    pA->L2R_TriggerId(pA->NewTriggerId(), 0);
    EXPECT_EQ(0.5f, pA->R2L_GetFloat(1, 2));
    EXPECT_EQ(1.0f, pA->R2L_GetFloat(1, 3));
    EXPECT_EQ(2.0f, pB->R2L_GetFloat(1, 1));
    EXPECT_EQ(0.0f, pB->R2L_GetFloat(1, 0)) << "output 0 shows no variable";

    // A handler that triggers itself ends at the nesting limit.
    CInstCodeEdit* pLoop = AddCodeEdit(155, "floatin g; floatout o; floatout done; g.trigger() { o.trigger(); done = 3; }");
    m_h.Link(pLoop, 1, pLoop, 0);
    pLoop->L2R_TriggerId(pLoop->NewTriggerId(), 0);
    EXPECT_EQ(3.0f, pLoop->R2L_GetFloat(1, 2));
}

TEST_F(CodeEditEventsTest, OtherModesIgnoreEventTraffic)
{
    CInstCodeEdit* p = AddCodeEdit(22, "streamin g; streamout o;");
    p->L2R_TriggerId(1, 0);
    MidiMessage on(144, 0, 60, 90);
    p->L2R_MidiEvent(1, &on, 0);
    EXPECT_EQ(0, p->GetCodeObject()->GetHandlerCount());
    EXPECT_EQ(0, p->GetCodeObject()->GetEventVarCount());
}
