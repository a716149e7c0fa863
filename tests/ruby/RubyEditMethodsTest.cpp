// The methods scripts call on their component: output by index and by name,
// in call order after the trigger's call; watch; caption, parent, time; the
// prelude's methodArgCount; the key names of isKeyPressed, and its reads of
// the key table while another thread writes it.
#include "platform/window/KeyState.h"
#include "ruby/RubyEditMethods.h"
#include "ruby/RubyTestSupport.h"

#include <atomic>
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
