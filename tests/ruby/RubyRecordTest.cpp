// The Ruby code component's saved record: every version it was written in,
// the script's state across a save and a load, identical re-saves, damaged
// records refused whole.
#include "ruby/RubyTestSupport.h"

#include "platform/file/Archive.h"

#include <cstring>

namespace
{
// init sets @n to 0 and only event raises it, so a freshly loaded component can show a count above
// zero only if saveState wrote @n and loadState put it back.
const char* const kCounter =
    "def init\n @n = 0\nend\n"
    "def event i, v\n @n += 1\nend\n"
    "def count\n @n\nend\n"
    "def saveState\n @n\nend\n"
    "def loadState v\n @n = v\nend";

// Built from the whole byte range, so zero bytes inside a record are kept and do not end the
// string early.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
}

struct CVersionCase
{
    const char* name;
    int version;
    int inputs;                 // after the load
    // The expected switch after the load. Each record is asked to be written with off = 1, yet
    // only the 120 row expects it to take effect.
    bool off;
};
// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const CVersionCase& c, std::ostream* os) { *os << c.name; }

class CRubyRecordVersionTest : public CRubyTest, public ::testing::WithParamInterface<CVersionCase>
{
};

// One spec is written in each version, so a difference between the rows comes from the version
// alone. With 115 the three inputs of the spec come back as one; from 116 on all three return.
TEST_P(CRubyRecordVersionTest, LoadsWhatTheVersionHolds)
{
    const CVersionCase& c = GetParam();
    CRubyRecordSpec spec;
    // The two outputs report separately: the top-level line puts the number of inputs on output 1
    // when the script runs, while load fills output 0 only when it is called with the saved text.
    spec.code = "def load t\n @outs[0] = 'loaded ' + t\nend\n@outs[1] = @ins.size";
    spec.inputs = { { ConnString, "a" }, { ConnFloat, "b" }, { ConnInt, "c" } };
    spec.outputs = { { ConnString, "o" }, { ConnInt, "n" } };
    spec.off = 1;
    spec.stateText = true;
    spec.state = "words";
    CInstRubyEditE* p = Script(spec, c.version);
    EXPECT_EQ(c.inputs, p->GetInputCount());
    EXPECT_EQ(c.off, p->IsOff());
    // Only this version is expected to hand the text to load, which turns "words" into "loaded
    // words".
    if (c.version == 117)
    {
        EXPECT_EQ(CString("loaded words"), p->R2L_GetString(Id(), 0, nullptr));
    }
    // Output 1 is written by the script itself, so it is read only where the component is expected
    // to be on.
    if (!c.off)
    {
        EXPECT_EQ(c.inputs, p->R2L_GetInt(Id(), 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, CRubyRecordVersionTest,
                         ::testing::Values(CVersionCase { "V115CodeAndSizeOnly", 115, 1, false },
                                           CVersionCase { "V116Connectors", 116, 3, false },
                                           CVersionCase { "V117StateText", 117, 3, false },
                                           CVersionCase { "V118StateBytes", 118, 3, false },
                                           CVersionCase { "V119StatusHeights", 119, 3, false },
                                           CVersionCase { "V120OffByte", 120, 3, true }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CRubyTest, AnOffByteOtherThanOneLoadsOn)
{
    CRubyRecordSpec spec;
    spec.code = "@outs[0] = 'on'";
    // Two is neither of the usual flag values: a loader that took any non-zero byte as off would
    // fail here, while one that compares with 1 passes.
    spec.off = 2;
    CInstRubyEditE* p = Script(spec);
    EXPECT_FALSE(p->IsOff());
    EXPECT_EQ(CString("on"), p->R2L_GetString(Id(), 0, nullptr));
}

TEST_F(CRubyTest, TheScriptsStateSurvivesASaveAndALoadAndResavesIdentically)
{
    CRubyRecordSpec spec;
    spec.code = kCounter;
    spec.inputs = { { ConnFloat, "x" } };
    CInstRubyEditE* p = Script(spec);
    CTestSource* pSource = Source(ConnFloat);
    Link(pSource, 0, p, 0);     // the first trigger
    pSource->Fire();
    pSource->Fire();
    // Linking sends one event and each Fire another, so @n is 1 + 2 = 3.
    EXPECT_EQ(3, p->PostCallMethod("count", 0, nullptr).i);
    const Bytes saved = SavedData(p);
    // Saving must not change what it saves: with no event in between, the second record has the
    // same bytes as the first.
    EXPECT_EQ(saved, SavedData(p));

    // A new component has seen no events, so the 3 read below can only have come through the
    // record.
    CInstRubyEditE* pLoaded = dynamic_cast<CInstRubyEditE*>(Make(kRubyKind));
    LoadSavedData(pLoaded, saved, kNewestRubyVersion);
    EXPECT_EQ(3, pLoaded->PostCallMethod("count", 0, nullptr).i);
    EXPECT_EQ(saved, SavedData(pLoaded));

    // Switched off, the component still writes its script's state.
    pLoaded->SetOff(true, false);
    // The off flag takes one byte whatever its value, so switching off must leave the length of
    // the record as it was.
    EXPECT_EQ(saved.size() + 0, SavedData(pLoaded).size());
    const Bytes offRecord = SavedData(pLoaded);
    // The last 20 bytes written while on must appear again in the record written while off.
    // Stepping back 20 bytes needs a record at least that long, which the script text alone
    // ensures.
    EXPECT_NE(std::string::npos, Text(offRecord).find(Text(Bytes(saved.end() - 20, saved.end()))));
}

// A component without inputs saves nil for @ins and @outs, which its script
// never sees: the script's own state is loaded all the same, whether written
// by hand or saved by such a component.
TEST_F(CRubyTest, AStateWithoutConnectorArraysStillReachesLoadState)
{
    CRubyRecordSpec spec;
    spec.code = "def init\n @n = 0\nend\ndef bump\n @n += 1\nend\ndef count\n @n\nend\n"
                "def saveState\n @n\nend\ndef loadState v\n @n = v\nend";
    spec.inputs = {};
    // In Ruby's Marshal format a small positive integer is stored with 5 added: \x08 gives 3
    // elements and \x2e, which is 46, gives 41. The literal is split after \x08 because the digits
    // that follow would otherwise be read as part of the hex escape.
    spec.state = std::string("\x04\x08[\x08" "00i\x2e", 8);     // [nil, nil, 41]
    CInstRubyEditE* p = Script(spec);
    EXPECT_EQ(41, p->PostCallMethod("count", 0, nullptr).i);
    EXPECT_EQ(CString(), p->GetErrorText());

    // Moves the count from 41 to 42, so that the second load is checked against a value the
    // handwritten state never held.
    p->PostCallMethod("bump", 0, nullptr);
    const Bytes saved = SavedData(p);
    CInstRubyEditE* pLoaded = dynamic_cast<CInstRubyEditE*>(Make(kRubyKind));
    LoadSavedData(pLoaded, saved, kNewestRubyVersion);
    EXPECT_EQ(42, pLoaded->PostCallMethod("count", 0, nullptr).i);
    EXPECT_EQ(1, pLoaded->GetOutputCount());
    EXPECT_EQ(saved, SavedData(pLoaded));
}

// A marker far outside the counts written by the cases. Negative numbers stay free for use as
// damage, as in the case that writes -3.
constexpr int kRealCount = 1 << 30;

struct CDamageCase
{
    const char* name;
    int inputCount;             // as written; kRealCount the real count
    int type;                   // of the first input
    int32_t stateLength;        // -1 the real length
};
void PrintTo(const CDamageCase& c, std::ostream* os) { *os << c.name; }

class CRubyDamagedRecordTest : public CRubyTest, public ::testing::WithParamInterface<CDamageCase>
{
};

// The component first runs a working script and is then given the damaged record. Code, input
// count and output are compared with the first script afterwards, so a load that changed anything
// before it threw would show.
TEST_P(CRubyDamagedRecordTest, IsRefusedWholeAndChangesNothing)
{
    const CDamageCase& c = GetParam();
    CInstRubyEditE* p = Script("@outs[0] = 'before'");
    CRubyRecordSpec spec;
    spec.code = "@outs[0] = 'after'";
    spec.inputs = { { c.type, "a" } };
    spec.state = "\x04\x08[\x00";
    spec.stateLength = c.stateLength;
    Bytes record = RubyRecord(spec);
    if (c.inputCount != kRealCount)
    {
        // The input count follows code, sizes, status heights and the off byte.
        const size_t at = 1 + spec.code.size() + 4 * 4 + 1;
        // The script has 18 characters, so the offset is 1 + 18 + 16 + 1 = 36 and bytes 36 to 39
        // are replaced; the rest of the record stays as built. If a field is added before the
        // count, the sum must follow, or the damage lands elsewhere.
        std::memcpy(record.data() + at, &c.inputCount, 4);
    }
    EXPECT_THROW(LoadSavedData(p, record, kNewestRubyVersion), CArchiveException);
    EXPECT_EQ(CString("@outs[0] = 'before'"), p->GetCode());
    EXPECT_EQ(1, p->GetInputCount());
    // Still the text of the first script: the refused one would have put "after" here had it run.
    EXPECT_EQ(CString("before"), p->R2L_GetString(Id(), 0, nullptr));
}

// The first two rows patch the count in the finished record. The other two keep the real count and
// damage the input type or claim a state of 1,048,576 bytes, far more than the record holds.
INSTANTIATE_TEST_SUITE_P(Records, CRubyDamagedRecordTest,
                         ::testing::Values(CDamageCase { "CountPastTheBytes", 5000, ConnFloat, -1 },
                                           CDamageCase { "NegativeCount", -3, ConnFloat, -1 },
                                           CDamageCase { "TypeOutOfRange", kRealCount, 900, -1 },
                                           CDamageCase { "StatePastTheEnd", kRealCount, ConnFloat, 1 << 20 }),
                         [](const auto& info) { return std::string(info.param.name); });

struct CStateCase
{
    const char* name;
    std::string state;
    // The length written for the state; -1 asks for the real one, so a negative length has to be
    // tested with another number, here -5.
    int32_t length;
};
void PrintTo(const CStateCase& c, std::ostream* os) { *os << c.name; }

class CRubyRefusedStateTest : public CRubyTest, public ::testing::WithParamInterface<CStateCase>
{
};

// Unlike the damaged records above, these load: only the state is dropped. The script then runs
// and shows one default for each input, 0.0 for the float and an empty string for the string.
TEST_P(CRubyRefusedStateTest, LeavesInsAtItsDefault)
{
    const CStateCase& c = GetParam();
    CRubyRecordSpec spec;
    spec.code = "@outs[0] = @ins.inspect";
    spec.inputs = { { ConnFloat, "a" }, { ConnString, "b" } };
    spec.state = c.state;
    spec.stateLength = c.length;
    CInstRubyEditE* p = Script(spec);
    EXPECT_EQ(CString("[0.0, \"\"]"), p->R2L_GetString(Id(), 0, nullptr));
}

// The first two rows are well-formed Marshal data of the wrong shape, the integer 5 (\x0a is 10,
// less 5) and an array of three nils. The third lacks the leading version bytes 4 and 8, and the
// last has a bad length.
INSTANTIATE_TEST_SUITE_P(States, CRubyRefusedStateTest,
                         ::testing::Values(CStateCase { "NotAnArray", std::string("\x04\x08i\x0a", 4), -1 },
                                           CStateCase { "NilArrays", std::string("\x04\x08[\x08" "000", 7), -1 },
                                           CStateCase { "NotMarshalData", "garbage", -1 },
                                           CStateCase { "NegativeLength", "", -5 }),
                         [](const auto& info) { return std::string(info.param.name); });

// Connector names are loaded as they are saved, any bytes at all: only the
// plain ones become the script's instance variables, none of them upsets
// the interpreter, and the component runs and saves them unchanged.
struct CNameCase
{
    const char* name;
    const char* connector;
    bool variable;      // the script sees it as an instance variable of that name
};

void PrintTo(const CNameCase& c, std::ostream* os) { *os << c.name; }

class CRubyConnectorNameTest : public CRubyTest, public ::testing::WithParamInterface<CNameCase> {};

TEST_P(CRubyConnectorNameTest, LoadsRunsAndSavesTheNameUnchanged)
{
    const std::string name = GetParam().connector;
    CRubyRecordSpec spec;
    // event proves that the input still works under its odd name, by index; named lists the
    // instance variables the script really has.
    spec.code = "def event i, v\n output 0, @ins[0] * 2\nend\n"
                "def named\n instance_variables.map(&:to_s).sort.join(',')\nend";
    spec.inputs = { { ConnFloat, GetParam().connector } };
    spec.outputs = { { ConnFloat, GetParam().connector } };
    CInstRubyEditE* p = Script(spec);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(p->GetErrorText().IsEmpty()) << p->GetErrorText().GetString();
    CTestSource* pSource = Source(ConnFloat);
    pSource->m_float = 1.5f;
    Link(pSource, 0, p, 0);
    pSource->Fire();
    EXPECT_FALSE(p->IsOff());
    EXPECT_TRUE(p->GetErrorText().IsEmpty()) << p->GetErrorText().GetString();
    // 1.5 * 2 is exactly 3.0 in a float, so an exact comparison is sound.
    EXPECT_EQ(3.0f, p->R2L_GetFloat(0, 0));
    // The commas added at both ends let the search below match whole names: ",@level," is found
    // for @level but would not be for a longer name that starts the same way.
    const std::string variables = "," + p->PostCallMethod("named", 0, nullptr).text.Std() + ",";
    EXPECT_EQ(GetParam().variable, variables.find(",@" + name + ",") != std::string::npos) << variables;

    EXPECT_EQ(name, p->GetInputAt(0)->GetName().Std());
    EXPECT_EQ(name, p->GetOutputAt(0)->GetName().Std());
    const Bytes saved = SavedData(p);
    CInstRubyEditE* pLoaded = dynamic_cast<CInstRubyEditE*>(Make(kRubyKind));
    ASSERT_NE(nullptr, pLoaded);
    LoadSavedData(pLoaded, saved, kNewestRubyVersion);
    EXPECT_EQ(name, pLoaded->GetInputAt(0)->GetName().Std());
    EXPECT_EQ(name, pLoaded->GetOutputAt(0)->GetName().Std());
    EXPECT_EQ(saved, SavedData(pLoaded));
}

// Kept at namespace scope because the case below stores only the pointer from c_str(), which must
// stay valid while the tests run. 300 characters are also more than a single length byte can
// count.
const std::string kLongName(300, 'n');

INSTANTIATE_TEST_SUITE_P(Names, CRubyConnectorNameTest,
                         ::testing::Values(CNameCase { "Plain", "level", true },
                                           CNameCase { "InvalidUtf8", "\xff\xfe\xc3", false },
                                           CNameCase { "ControlBytes", "\x01\x02\x1f\x7f", false },
                                           CNameCase { "Windows1252", "caf\xe9", false },
                                           CNameCase { "LeadingDigit", "9lives", false },
                                           CNameCase { "Spaces", "a b", false },
                                           CNameCase { "Sigils", "@x$y", false },
                                           CNameCase { "Reserved", "outs", true },    // the script's own @outs
                                           CNameCase { "Long", kLongName.c_str(), true },
                                           CNameCase { "BinaryRun", "\x80\x81\x82\x83\x84\xa0\xfe\xff", false }),
                         [](const auto& info) { return std::string(info.param.name); });
