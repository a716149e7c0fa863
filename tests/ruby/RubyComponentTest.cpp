// The Ruby code component's engine: how a method's arity picks its
// arguments, the texts of script errors, recompiles, the unwrapped system
// module, on and off.
#include "ruby/RubyTestSupport.h"

#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/ScriptHost.h"
#include "platform/thread/MainLoop.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

namespace
{
// Calls a method as an input change would: (connector, value, time).
ScriptValue CallAsEvent(CInstRubyEditE* p, const char* name)
{
    const ScriptValue values[3] = { ScriptValue::Connector(0, "x"), ScriptValue::Float(5.0f), ScriptValue::Float(1.5f) };
    return p->PostCallMethod(name, 3, values);
}
}

struct CArityCase
{
    const char* name;
    const char* definition;     // of a method called m, or of event (which then stores what it got)
    const char* method;
    const char* got;            // what the method saw, as the script writes it
};
void PrintTo(const CArityCase& c, std::ostream* os) { *os << c.name; }

class CRubyArityTest : public CRubyTest, public ::testing::WithParamInterface<CArityCase>
{
};

TEST_P(CRubyArityTest, TheArityChoosesTheValuesPassed)
{
    const CArityCase& c = GetParam();
    CInstRubyEditE* p = Script(std::string(c.definition) + "\ndef got\n @got\nend");
    ASSERT_EQ(CString(), p->GetErrorText());
    CallAsEvent(p, c.method);
    EXPECT_EQ(CString(), p->GetErrorText());
    const ScriptValue got = p->PostCallMethod("got", 0, nullptr);
    EXPECT_EQ(CString(c.got), got.text);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, CRubyArityTest,
    ::testing::Values(
        CArityCase { "TwoTakeValueAndTime", "def m a, b\n @got = [a, b].inspect\nend", "m", "[5.0, 1.5]" },
        CArityCase { "ThreeTakeAll", "def m a, b, c\n @got = [a.class, b, c].inspect\nend", "m",
                     "[RubyEditConnector, 5.0, 1.5]" },
        CArityCase { "NoneTakeNothing", "def m\n @got = 'none'\nend", "m", "none" },
        CArityCase { "OptionalDropTheConnector", "def m *a\n @got = a.inspect\nend", "m", "[5.0, 1.5]" },
        CArityCase { "EventOfTwoTakesConnectorAndValue", "def event a, b\n @got = [a.class, b].inspect\nend",
                     "event", "[RubyEditConnector, 5.0]" },
        CArityCase { "EventOfOneTakesTheConnector", "def event a\n @got = a.class.to_s\nend", "event",
                     "RubyEditConnector" },
        CArityCase { "AMissingMethodIsNotCalled", "@got = 'kept'", "nothere", "kept" }),
    [](const auto& info) { return std::string(info.param.name); });

struct CErrorCase
{
    const char* name;
    const char* code;
    const char* text;           // the error text, or its start when prefix
    bool prefix;
};
void PrintTo(const CErrorCase& c, std::ostream* os) { *os << c.name; }

class CRubyErrorTextTest : public CRubyTest, public ::testing::WithParamInterface<CErrorCase>
{
};

TEST_P(CRubyErrorTextTest, TheErrorReadsAsTheUserExpects)
{
    const CErrorCase& c = GetParam();
    // Typed in: a load keeps no error of init, which runs before the state.
    CInstRubyEditE* p = Script("");
    TypeLine(p, c.code);
    const CString text = p->GetErrorText();
    if (c.prefix)
        EXPECT_EQ(0, text.Find(c.text)) << text.GetString();
    else
        EXPECT_EQ(CString(c.text), text);
    EXPECT_TRUE(p->HasError());
    EXPECT_TRUE(s.Module()->GetErrorFlag());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CRubyErrorTextTest,
    ::testing::Values(
        CErrorCase { "SyntaxErrorOnLineThree", "a = 1\nb = 2\nc = )\nd = 4", "Line: 3 - ", true },
        CErrorCase { "SyntaxErrorOnTheLastLine", "a = 1\nb = 2\nif a", "Line: 3 - ", true },
        CErrorCase { "RaiseInInit", "def init\n raise 'boom'\nend", "RuntimeError: (in method 'init'): boom", false },
        CErrorCase { "EmptyMessageInInit", "def init\n raise ''\nend", "RuntimeError in method 'init'", false },
        CErrorCase { "UnknownName", "undefined_thing", "NameError: undefined local variable or method `undefined_thing'",
                     false },
        CErrorCase { "RaiseAtTheTop", "raise ArgumentError, 'bad'", "ArgumentError: bad", false }),
    [](const auto& info) { return std::string(info.param.name); });

struct CFlagFromThreadCase
{
    const char* name;
    void (*act)(CInstRubyEditE* p);     // on a thread of its own
};
void PrintTo(const CFlagFromThreadCase& c, std::ostream* os) { *os << c.name; }

class CRubyModuleFlagTest : public CRubyTest, public ::testing::WithParamInterface<CFlagFromThreadCase>
{
};

// An error noticed on an audio or timer thread marks the module, but only
// from the main thread: the flag walks the module and redraws its border.
TEST_P(CRubyModuleFlagTest, AnErrorOnAnotherThreadMarksTheModuleFromTheMainThread)
{
    ASSERT_TRUE(InitMainThread());
    CInstRubyEditE* p = Script("def boom\n raise 'boom'\nend");
    ASSERT_FALSE(p->HasError()) << p->GetErrorText().Std();
    ASSERT_FALSE(s.Module()->GetErrorFlag());
    std::thread other(GetParam().act, p);
    other.join();
    EXPECT_FALSE(p->GetErrorText().IsEmpty());
    EXPECT_FALSE(s.Module()->GetErrorFlag()) << "set on the other thread";
    EXPECT_TRUE(RunMainLoopUntil([this] { return s.Module()->GetErrorFlag(); }, 5000));
}

// While one component's error stands, a clean run of another component in
// the same module leaves the module marked; the mark goes with the error.
struct CKeptFlagCase
{
    const char* name;
    void (*fail)(CInstRubyEditE* p);
};
void PrintTo(const CKeptFlagCase& c, std::ostream* os) { *os << c.name; }

class CRubyKeptFlagTest : public CRubyTest, public ::testing::WithParamInterface<CKeptFlagCase>
{
};

TEST_P(CRubyKeptFlagTest, AnotherComponentsCleanRunKeepsTheModuleMarked)
{
    CInstRubyEditE* pFailing = Script("def boom\n raise 'boom'\nend");
    CInstRubyEditE* pClean = Script("1");
    GetParam().fail(pFailing);
    ASSERT_FALSE(pFailing->GetErrorText().IsEmpty());
    ASSERT_TRUE(s.Module()->GetErrorFlag());
    TypeLine(pClean, "2");
    EXPECT_EQ(CString(), pClean->GetErrorText());
    EXPECT_TRUE(s.Module()->GetErrorFlag());
    pClean->StopRunning();      // the other component stops: the mark stays too
    EXPECT_TRUE(s.Module()->GetErrorFlag());

    pFailing->SetOff(false, false);
    TypeLine(pFailing, "3");
    EXPECT_EQ(CString(), pFailing->GetErrorText());
    EXPECT_FALSE(s.Module()->GetErrorFlag());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CRubyKeptFlagTest,
    ::testing::Values(CKeptFlagCase { "SwitchedOffForExcessiveProcessing",
                                      [](CInstRubyEditE* p) { p->SetOff(true, true); } },
                      CKeptFlagCase { "AMethodRaised", [](CInstRubyEditE* p) { p->PostCallMethod("boom", 0, nullptr); } }),
    [](const auto& info) { return std::string(info.param.name); });

// A component deleted before the main thread gets to the change is left alone.
TEST_F(CRubyTest, AFlagChangeForADeletedComponentIsDropped)
{
    ASSERT_TRUE(InitMainThread());
    CInstRubyEditE* p = Script("1");
    std::thread other([p] { p->SetOff(true, true); });
    other.join();
    // As the editor deletes one.
    s.Synth().SetDeletingComponent(true);
    s.Module()->GetContents()->RemoveInst(p);
    delete p;
    s.Synth().SetDeletingComponent(false);
    RunMainLoopFor(50);
    EXPECT_FALSE(s.Module()->GetErrorFlag());
}

INSTANTIATE_TEST_SUITE_P(
    Threads, CRubyModuleFlagTest,
    ::testing::Values(CFlagFromThreadCase { "SwitchedOffForExcessiveProcessing",
                                            [](CInstRubyEditE* p) { p->SetOff(true, true); } },
                      CFlagFromThreadCase { "AMethodRaises",
                                            [](CInstRubyEditE* p) { p->PostCallMethod("boom", 0, nullptr); } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CRubyTest, ASecondCompileRemovesTheMethodsOfTheFirst)
{
    CInstRubyEditE* p = Script("def gone\n 'here'\nend");
    EXPECT_EQ(CString("here"), p->PostCallMethod("gone", 0, nullptr).text);
    TypeLine(p, "def other\n 1\nend");
    EXPECT_EQ(0, p->PostCallMethod("gone", 0, nullptr).type);
    EXPECT_EQ(CString(), p->GetErrorText());
    EXPECT_EQ(1, p->PostCallMethod("other", 0, nullptr).i);
}

TEST_F(CRubyTest, InTheSystemModuleCodeRunsAtTheTopAndKeepsItsMethodsAndLines)
{
    CInstCustom* pSystem = PlaceModule(s.Module(), 0, 0, "___SYSTEM___");
    CRubyRecordSpec spec;
    // Top-level methods are private to Object; a public one is what a
    // component can call, and it outlives the next compile.
    spec.code = "public def kept_at_top\n 7\nend";
    CInstRubyEditE* p = Script(spec, kNewestRubyVersion, pSystem);
    EXPECT_EQ(CString(), p->GetErrorText());
    TypeLine(p, "1");
    EXPECT_EQ(7, p->PostCallMethod("kept_at_top", 0, nullptr).i);
    // Unwrapped, the evaluated text has no line before the code.
    TypeLine(p, "a = 1\nb = )");
    EXPECT_EQ(0, p->GetErrorText().Find("Line: 2 - ")) << p->GetErrorText().GetString();
}

TEST_F(CRubyTest, SwitchingOffAndOnRunsInitAgainAndOffRefusesWork)
{
    CInstRubyEditE* p = Script("def init\n @count = (@count || 0) + 1\nend\ndef count\n @count\nend");
    EXPECT_EQ(1, p->PostCallMethod("count", 0, nullptr).i);
    p->SetOff(true, false);
    EXPECT_EQ(CString(), p->GetErrorText());
    EXPECT_EQ(0, p->PostCallMethod("count", 0, nullptr).type);
    p->SetOff(false, false);
    EXPECT_EQ(2, p->PostCallMethod("count", 0, nullptr).i);
}

TEST_F(CRubyTest, TheResultOfTheLastRunIsItsText)
{
    CInstRubyEditE* p = Script("[1, 2].map { |x| x * 3 }");
    EXPECT_EQ(CString("[3, 6]"), p->GetResultText());
    // Windows-1252 text in and out of the interpreter's UTF-8.
    CInstRubyEditE* pText = Script("\"caf\xe9\".upcase");
    EXPECT_EQ(CString("CAF\xc9"), pText->GetResultText());
}

// A Ruby code component that says when its deletion has begun.
class CObservedRuby : public CInstRubyEditE
{
public:
    CObservedRuby(CSynth* pSynth, CInstCustom* pModule, CSymbol* pKind, std::atomic<bool>* pGone)
        : CInstRubyEditE(pSynth, pModule, pKind, 0, 0), m_pGone(pGone)
    {
    }
    ~CObservedRuby() override { m_pGone->store(true); }

private:
    std::atomic<bool>* m_pGone;
};

// Keeps the interpreter busy after its poster gave up (it survives the
// interrupts) until the file $release names exists, then reaches for its
// component.
const char* const kSpinner =
    "def spin\n t = Time.now\n begin\n  sleep 0.01 until File.exist?($release) || Time.now - t > 30\n"
    " rescue Interrupt\n  retry\n end\n"
    " $after = begin; caption; 'reached'; rescue TypeError => e; e.message; end\nend";

struct CBusyDeleteCase
{
    const char* name;
    bool deletedIsBusy;         // the deleted component's own work keeps the interpreter busy
};
void PrintTo(const CBusyDeleteCase& c, std::ostream* os) { *os << c.name; }

class CRubyBusyDeleteTest : public CRubyTest, public ::testing::WithParamInterface<CBusyDeleteCase>
{
};

// Deleted from the schematic while the interpreter still works (for it or
// for another component), the component stays until the interpreter is done
// with it, its script is refused its methods meanwhile, and then it goes.
TEST_P(CRubyBusyDeleteTest, TheComponentGoesOnlyAfterTheInterpreterIsDone)
{
    const CBusyDeleteCase& c = GetParam();
    ASSERT_TRUE(InitMainThread());
    CInstRubyEditE* pAsker = Script("1");
    std::atomic<bool> gone { false };
    auto* pDeleted = new CObservedRuby(&s.Synth(), s.Module(), pAsker->GetSymbol(), &gone);
    s.Module()->GetContents()->AddInstance(pDeleted);
    // Named connectors, which the interpreter reads as it calls a method,
    // and a link in from the schematic.
    CRubyRecordSpec connectors;
    connectors.inputs = { { ConnFloat, "level" } };
    connectors.outputs = { { ConnFloat, "doubled" } };
    LoadSavedData(pDeleted, RubyRecord(connectors), kNewestRubyVersion);
    Link(Source(ConnFloat), 0, pDeleted, 0);
    const int linksBefore = s.Module()->GetContents()->GetLinkCount();
    CInstRubyEditE* pBusy = c.deletedIsBusy ? pDeleted : Script("");
    TypeLine(pBusy, kSpinner);
    const std::string release = ::testing::TempDir() + "ruby-busy-delete-" + c.name;
    std::remove(release.c_str());
    TypeLine(pAsker, ("$after = nil\n$release = '" + release + "'").c_str());
    ASSERT_EQ(CString(), pBusy->GetErrorText());

    GetRubyInterpreter()->SetRunWaitMs(200);
    pBusy->PostCallMethod("spin", 0, nullptr);
    ASSERT_TRUE(pBusy->IsOff());
    // As the editor deletes a component.
    s.Synth().SetDeletingComponent(true);
    s.Module()->GetContents()->RemoveInst(pDeleted);
    DeleteLeavingComponent(pDeleted);
    s.Synth().SetDeletingComponent(false);
    RunMainLoopFor(50);
    EXPECT_FALSE(gone.load()) << "deleted while the interpreter still holds its work";
    // Its link leaves the schematic at once, not when the component goes.
    EXPECT_EQ(linksBefore - 1, s.Module()->GetContents()->GetLinkCount());

    std::ofstream(release).put('1');
    EXPECT_TRUE(RunMainLoopUntil([&] { return gone.load(); }, 10000));
    std::remove(release.c_str());
    GetRubyInterpreter()->SetRunWaitMs(CRubyInterpreter::kRunWaitMs);
    TypeLine(pAsker, "$after");
    EXPECT_EQ(CString(c.deletedIsBusy ? "this RubyEdit object's component has been deleted" : "reached"),
              pAsker->GetResultText());
    EXPECT_EQ(CString(), pAsker->GetErrorText());
}

INSTANTIATE_TEST_SUITE_P(Deletions, CRubyBusyDeleteTest,
                         ::testing::Values(CBusyDeleteCase { "WhileItsOwnWorkRuns", true },
                                           CBusyDeleteCase { "WhileAnotherComponentsWorkRuns", false }),
                         [](const auto& info) { return std::string(info.param.name); });
