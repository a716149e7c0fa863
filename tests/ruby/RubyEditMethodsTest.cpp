// The methods scripts call on their component: output by index and by name,
// in call order after the trigger's call; watch; caption, parent, time; the
// prelude's methodArgCount; the key names of isKeyPressed, and its reads of
// the key table while another thread writes it; input into the component's
// own inputs; redraw and getViewSize through a view input; a Midi object out
// of a MIDI output.
#include "platform/window/KeyState.h"
#include "ruby/RubyEditMethods.h"
#include "ruby/RubyTestSupport.h"

#include "audio/Synth.h"
#include "core/Area.h"
#include "core/TimedEvent.h"
#include "core/TimedEventQueue.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

namespace
{

TEST_F(CRubyTest, OutputsOfOneEventGoOutInCallOrderByIndexOrName)
{
    CRubyRecordSpec spec;
    spec.code = "def event i, v\n output 'Out', v + 1\n output 0, v * 2\n output 'none', 5\nend";
    spec.inputs = { { ConnFloat, "x" } };
    spec.outputs = { { ConnFloat, "a" }, { ConnFloat, "Out" } };
    CInstRubyEditE* pScript = Script(spec);
    ASSERT_TRUE(pScript->HasEventMethod());
    CTestSource* pSource = Source(ConnFloat);
    pSource->m_float = 1.5f;
    Link(pSource, 0, pScript, 0);
    pSource->Fire();
    EXPECT_FALSE(pScript->HasError()) << pScript->GetErrorText().GetString();
    EXPECT_EQ(3.0f, pScript->R2L_GetFloat(0, 0));
    EXPECT_EQ(2.5f, pScript->R2L_GetFloat(0, 1));
}

struct ResultCase
{
    const char* name;
    const char* code;
    const char* result;
};

void PrintTo(const ResultCase& c, std::ostream* os)
{
    *os << c.name;
}

class CRubyResultTest : public CRubyTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(CRubyResultTest, TheCodeEndsWithItsValue)
{
    CInstRubyEditE* pScript = Script(GetParam().code);
    EXPECT_EQ(CString(), pScript->GetErrorText());
    EXPECT_EQ(CString(GetParam().result), pScript->GetResultText());
}

const ResultCase kResultCases[] = {
    { "MethodArgCountOfMissing", "methodArgCount('nothing')", "-999" },
    { "MethodArgCountOfParse", "methodArgCount('parse')", "2" },
    { "ParentIsACustomModule", "parent.class", "CustomModule" },
    { "TimeIsAFloat", "time.class", "Float" },
    { "NoteOnAsArray", "Midi.new('noteon', 60).to_array", "[144, 1, 60, 127]" },
    { "OutputAnswersNil", "output(0, 5).inspect", "nil" },
    { "InvertedColoursIsABoolean", "[true, false].include?(invertedColours)", "true" },
    { "ShowCursorOnAnotherObjectRaisesTypeError",
      "begin; Object.new.send(:showCursor, true); rescue TypeError; 'type error'; end", "type error" },
    // A receiver of the wrong class gets the interpreter's own type error.
    { "ShowCursorOnAnObjectSaysWhatItGot",
      "begin; Object.new.send(:showCursor, true); rescue TypeError => e; e.message; end",
      "wrong argument type Object (expected RubyEdit)" },
    { "ShowCursorOnNil", "begin; nil.send(:showCursor, false); rescue TypeError => e; e.message; end",
      "wrong argument type nil (expected RubyEdit)" },
    { "ShowCursorOnAColor", "begin; Color.new(1, 2, 3).send(:showCursor, true); rescue TypeError => e; e.message; end",
      "wrong argument type Color (expected RubyEdit)" },
};
INSTANTIATE_TEST_SUITE_P(Scripts, CRubyResultTest, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CRubyTest, WatchShowsLabelledValuesAndReplacesTheQuickOne)
{
    CInstRubyEditE* pScript = Script("watch 3\nwatch 'k', nil\nwatch false\nwatch 'o', Object.new.tap { |o| def o.to_s; raise 'x'; end }");
    const std::map<CString, CString> watch = pScript->GetWatch();
    ASSERT_EQ(2u, watch.size());
    EXPECT_EQ(CString("false"), watch.at("Quick Watch"));
    EXPECT_EQ(CString("nil"), watch.at("k"));
}

struct KeyCase
{
    const char* name;
    const char* text;
    int code;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyNameCase : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyNameCase, NamesItsKey)
{
    EXPECT_EQ(GetParam().code, KeyCodeOfText(GetParam().text));
}

const KeyCase kKeyCases[] = {
    { "LowerCaseLetter", "a", 'A' },
    { "FirstNameContainedWins", "ctrl+shift", 17 },
    { "ControlWordInText", "a CONTROL b", 17 },
    { "Shift", "Shift", 16 },
    { "Enter", "enter", 13 },
    { "ArrowUp", "arrow up", 38 },
    { "UpOnlyWhenWhole", "upper", 'U' },
    { "ShiftedSymbol", "!", '1' },
    { "Comma", ",", 0 },
    { "Empty", "", 0 },
};
INSTANTIATE_TEST_SUITE_P(Keys, KeyNameCase, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}

// isKeyPressed reads the key table on the interpreter thread while input
// writes it elsewhere: reads during the writes are whole entries (the
// thread-sanitizer build checks the table), and the script sees the last
// state once the writes stop.
TEST_F(CRubyTest, IsKeyPressedReadsTheKeyTableWhileAnotherThreadWritesIt)
{
    CRubyRecordSpec spec;
    spec.code = "def event i, v\n c = 0\n 2000.times { c += 1 if isKeyPressed('A') }\n output 0, c\nend";
    spec.inputs = { { ConnFloat, "x" } };
    spec.outputs = { { ConnInt, "down" } };
    CInstRubyEditE* pScript = Script(spec);
    CTestSource* pSource = Source(ConnFloat);
    Link(pSource, 0, pScript, 0);
    std::atomic<bool> stop { false };
    std::thread writer([&] {
        for (bool down = true; !stop.load(); down = !down)
            SetKeyDown('A', down);
    });
    for (int i = 0; i < 20; i++)
        pSource->Fire();
    stop.store(true);
    writer.join();
    EXPECT_FALSE(pScript->HasError()) << pScript->GetErrorText().GetString();
    SetKeyDown('A', true);
    pSource->Fire();
    EXPECT_EQ(2000, pScript->R2L_GetInt(0, 0));
    SetKeyDown('A', false);
    pSource->Fire();
    EXPECT_EQ(0, pScript->R2L_GetInt(0, 0));
}

// ---- input, redraw, getViewSize, MIDI out of output

namespace
{

// Runs the main loop (where the engine's main-thread events are served)
// until done says so; false when two seconds went by first. The engine's
// timer thread serves the timed events meanwhile.
bool Settle(CSynth& synth, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        synth.GetScheduler().OnViewTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(CRubyTest, InputSchedulesAValueIntoTheComponentsOwnInputThatOutlivesACollection)
{
    CRubyRecordSpec spec;
    // The array scheduled for later is held by nothing in the script.
    spec.code = "def event i, v\n"
                " if i == 'x'\n  input 'back', ['twice', v * 2], time + 0.05\n"
                " elsif i == 'back'\n  output 'y', v[1]\n  output 'seen', v[0]\n end\nend\n"
                "def collect\n GC.start(full_mark: true, immediate_sweep: true)\n 2000.times { ['other', 0.0] }\n 1\nend";
    spec.inputs = { { ConnFloat, "x" }, { ConnValue, "back" } };
    spec.outputs = { { ConnFloat, "y" }, { ConnString, "seen" } };
    CInstRubyEditE* pScript = Script(spec);
    ASSERT_TRUE(pScript->HasEventMethod()) << pScript->GetErrorText().Std();
    CTestSource* pSource = Source(ConnFloat);
    pSource->m_float = 1.25f;
    Link(pSource, 0, pScript, 0);
    {
        // A main-thread entry, as the program's: the timer thread delivers
        // the scheduled input under the same lock meanwhile.
        CGlobalAudioLock audioLock;
        pSource->Fire();
    }
    EXPECT_EQ(1, pScript->PostCallMethod("collect", 0, nullptr).i);
    EXPECT_TRUE(Settle(s.Synth(), [&] { return pScript->R2L_GetFloat(Id(), 0) == 2.5f; }))
        << pScript->R2L_GetFloat(Id(), 0);
    EXPECT_EQ(CString("twice"), pScript->R2L_GetString(Id(), 1, nullptr));
    EXPECT_EQ(CString(), pScript->GetErrorText());
}

TEST_F(CRubyTest, InputToAConnectorThatIsNotThereSchedulesNothing)
{
    CRubyRecordSpec spec;
    spec.code = "def event i, v\n @calls = (@calls || 0) + 1\n input('none', 1) if i == 'x'\n input(9, 1) if i == 'x'\nend\n"
                "def calls\n @calls || 0\nend";
    spec.inputs = { { ConnFloat, "x" } };
    CInstRubyEditE* pScript = Script(spec);
    CTestSource* pSource = Source(ConnFloat);
    Link(pSource, 0, pScript, 0);
    const int before = pScript->PostCallMethod("calls", 0, nullptr).i;
    pSource->Fire();
    // What the engine would serve by now has been served.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s.Synth().GetScheduler().OnViewTimer();
    EXPECT_EQ(before + 1, pScript->PostCallMethod("calls", 0, nullptr).i);
    EXPECT_EQ(CString(), pScript->GetErrorText());
}

// A view upstream: it answers its area and records the redraws asked of it.
class CViewSource : public CInst
{
public:
    using CInst::CInst;
    void R2L_Invalidate(uint32_t, int) override { m_redraws.push_back("all"); }
    void R2L_InvalidateArea(uint32_t, const Area* pArea, int) override
    {
        std::ostringstream text;
        text << pArea->x << "," << pArea->y << "," << pArea->width << "," << pArea->height;
        m_redraws.push_back(text.str());
    }
    Area* R2L_GetViewArea(uint32_t, int) override { return &m_area; }

    Area m_area;
    std::vector<std::string> m_redraws;
};

struct ViewCase
{
    const char* name;
    const char* call;           // the script's expression
    const char* result;         // its inspect text
    const char* redraw;         // what the view was asked to redraw; empty: nothing
};

void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class CRubyViewTest : public CRubyTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(CRubyViewTest, TheViewInputAnswers)
{
    CRubyRecordSpec spec;
    spec.code = std::string("def probe\n (") + GetParam().call + ").inspect\nend";
    spec.inputs = { { ConnView, "view" }, { ConnView, "spare" } };
    CInstRubyEditE* pScript = Script(spec);
    auto* pView = s.Add<CViewSource>(s.MakeKind({}, { ConnView }, 904));
    pView->m_area.width = 12.5f;
    pView->m_area.height = 4.0f;
    Link(pView, 0, pScript, 0);
    EXPECT_EQ(CString(GetParam().result), pScript->PostCallMethod("probe", 0, nullptr).text);
    EXPECT_EQ(CString(), pScript->GetErrorText());
    const std::vector<std::string> expected = *GetParam().redraw ? std::vector<std::string> { GetParam().redraw }
                                                                 : std::vector<std::string> {};
    EXPECT_EQ(expected, pView->m_redraws);
}

const ViewCase kViewCases[] = {
    { "SizeOfInputZero", "getViewSize", "[12.5, 4.0]", "" },
    { "SizeByName", "getViewSize('view')", "[12.5, 4.0]", "" },
    { "SizeOfNilIsInputZero", "getViewSize(nil)", "[12.5, 4.0]", "" },
    { "SizeOfAnUnlinkedInput", "getViewSize(1)", "nil", "" },
    { "SizeOutsideTheInputs", "getViewSize(5)", "nil", "" },
    { "SizeOfAnUnknownName", "getViewSize('nothing')", "nil", "" },
    { "RedrawEverything", "redraw", "nil", "all" },
    { "RedrawAnArea", "redraw(0, [1, 2, 3.5, 4])", "nil", "1,2,3.5,4" },
    { "RedrawByNameAndArea", "redraw('view', [0, 0, 2, 2])", "nil", "0,0,2,2" },
    { "RedrawAnAreaThatDoesNotConvert", "redraw(false, [1, 2])", "nil", "all" },
    { "RedrawOutsideTheInputs", "redraw(7)", "nil", "" },
};
INSTANTIATE_TEST_SUITE_P(Views, CRubyViewTest, ::testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Records the MIDI messages that reach its input, on whatever thread the
// engine delivers them.
class CMidiSink : public CInst
{
public:
    using CInst::CInst;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override { DeliverTimedMidi(this, pEvent, inIndex); }
    void L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back({ pMessage->m_status, pMessage->m_channel, pMessage->m_data1, pMessage->m_data2 });
    }
    std::vector<std::array<int, 4>> Messages()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::vector<std::array<int, 4>> m_messages;
};

TEST_F(CRubyTest, AMidiObjectOutOfAMidiOutputReachesTheConnectorAsItWasWhenSent)
{
    CRubyRecordSpec spec;
    // The object changes after it was sent: the message sent stays.
    spec.code = "def event i, v\n m = Midi.new('noteon', 60)\n output 'notes', m\n m.data1 = 61\n"
                " output 'notes', Midi.new(176, 2, 7, 100)\n output 'notes', 'no message'\nend";
    spec.inputs = { { ConnTrigger, "go" } };
    spec.outputs = { { ConnMidi, "notes" } };
    CInstRubyEditE* pScript = Script(spec);
    ASSERT_TRUE(pScript->HasEventMethod()) << pScript->GetErrorText().Std();
    auto* pSink = s.Add<CMidiSink>(s.MakeKind({ ConnMidi }, {}, 905));
    Link(pScript, 0, pSink, 0);
    pScript->L2R_TriggerId(Id(), 0);
    const std::vector<std::array<int, 4>> expected { { 144, 1, 60, 127 }, { 176, 2, 7, 100 } };
    EXPECT_TRUE(Settle(s.Synth(), [&] { return pSink->Messages().size() >= expected.size(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(expected, pSink->Messages());
    EXPECT_EQ(CString(), pScript->GetErrorText());
}

}
