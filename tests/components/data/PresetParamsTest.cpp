// The preset parameter kinds on their own: locking, growing and shrinking,
// arrays and their entries, the manager's numbering, silent changes and
// the saved records at every version gate.
#include "DataTestSupport.h"
#include "audio/Synth.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"
#include "support/CaseNames.h"

namespace
{

// Drives a preset manager through three test sources: program count on input 0, current program on
// input 1 and lock on input 3, with input 2 left unlinked. Tests steer the manager by Count,
// Program and Lock, and hang the parameter kinds under test on its output 0.
class PresetParamTest : public CDataTest
{
protected:
    PresetParamTest()
    {
        m_pManager = MakeAs<CInstPresetManager>(190);
        m_pCount = Source(ConnInt);
        m_pProgram = Source(ConnInt);
        m_pLock = Source(ConnBoolean);
        Link(m_pCount, 0, m_pManager, 0);
        Link(m_pProgram, 0, m_pManager, 1);
        Link(m_pLock, 0, m_pManager, 3);
    }
    // A kind fed on its inputs from index 1 on, linked to the manager.
    CInst* Param(int typeId, std::initializer_list<int> types)
    {
        // The first entry of types stands for input 0, which gets its link from the manager here.
        // In(i) then answers the source at input i of the component fed last, so a test that makes
        // a second one must keep the pointers it still needs.
        CInst* p = Fed(typeId, types);
        Link(m_pManager, 0, p, 0);
        return p;
    }
    // The value is set before the source fires, so what the manager reads on the trigger is
    // already the new number. The two setters below keep the same order.
    void Count(int n) { m_pCount->m_int = n; m_pCount->Fire(); }
    void Program(int n) { m_pProgram->m_int = n; m_pProgram->Fire(); }
    void Lock(bool on) { m_pLock->m_bool = on; m_pLock->Fire(); }

    CInstPresetManager* m_pManager = nullptr;
    CTestSource* m_pCount = nullptr;
    CTestSource* m_pProgram = nullptr;
    CTestSource* m_pLock = nullptr;
};

// Types of the Preset Parameter's inputs 0..8 (the Preset input first).
const std::initializer_list<int> kParamInputs = { ConnPreset, ConnFloat, ConnString, ConnString, ConnString,
                                                  ConnBoolean, ConnBoolean, ConnFloat, ConnBoolean };

// An array of `entries` entries over `programs` programs, loaded from a
// record (the entry count changes only by loading).
Bytes ArrayRecord(int programs, int entries, float value)
{
    // Layout: program count, entry count, the stored values, one flag byte, the current entries,
    // then the order, here -1. ArrayRecord(1, 3, 0.5f) gives 8 + 12 + 1 + 12 + 4 = 37 bytes.
    CBytes b;
    b.I32(programs).I32(entries);
    for (int i = 0; i < programs * entries; i++)
        b.F32(value);
    b.U8(0);
    for (int i = 0; i < entries; i++)
        b.F32(value);
    b.I32(-1);
    return b.Get();
}

}

// The lock guards the stored program, not the running value: 0.5 still reaches the output but is
// not written into program 2, which keeps 0.3.
TEST_F(PresetParamTest, ALockedProgramKeepsItsValue)
{
    auto* p = static_cast<CInstPreset*>(Param(189, { ConnPreset, ConnFloat }));
    Count(4);
    In(1)->m_float = 0.3f;
    // Program 2 is chosen before the source fires, so 0.3 is stored there and not in the program
    // that was current before.
    Program(2);
    In(1)->Fire();
    Lock(true);
    In(1)->m_float = 0.5f;
    In(1)->Fire();
    EXPECT_FLOAT_EQ(0.5f, PullFloat(p, 0));
    // Leaving program 2 and coming back makes the component take its value from the store again,
    // which replaces the unsaved 0.5.
    Program(1);
    Program(2);
    EXPECT_FLOAT_EQ(0.3f, PullFloat(p, 0));
}

// A smaller count only hides programs. The four values are 0, 0.1, 0.2 and 0.3; with a count of 2,
// program 3 reads 0 rather than Def, and with a count of 6 its 0.3 is back, while program 5, which
// never existed before, starts at Def.
TEST_F(PresetParamTest, ShrinkingAndGrowingBringsOldValuesBack)
{
    auto* p = static_cast<CInstPreset*>(Fed(189, kParamInputs));
    Link(m_pManager, 0, p, 0);
    In(5)->m_bool = true;                       // Auto
    In(6)->m_bool = true;                       // Preset
    In(7)->m_float = 9.0f;                      // Def
    Count(4);
    for (int i = 0; i < 4; i++)
        p->SetProgramValue(i, float(i) / 10.0f);
    Count(2);
    EXPECT_FLOAT_EQ(0.0f, p->GetProgramValue(3)) << "outside the count";
    Count(6);
    EXPECT_FLOAT_EQ(0.3f, p->GetProgramValue(3));
    EXPECT_FLOAT_EQ(9.0f, p->GetProgramValue(5)) << "never allocated: Def";
}

TEST_F(PresetParamTest, ArrayInputIsPaddedWithDefOrCut)
{
    auto* p = static_cast<CInstPresetArray*>(Fed(409, { ConnPreset, ConnInt, ConnInt, ConnFloat, ConnString,
                                                        ConnString, ConnString, ConnBoolean, ConnBoolean, ConnFloat,
                                                        ConnFloatArray }));
    // The record sets the width to eight entries, which the incoming arrays of 3 and 12 values are
    // then fitted to.
    LoadSavedData(p, ArrayRecord(1, 8, 0.0f), 131);
    ASSERT_EQ(8, p->GetEntryCount());
    In(9)->m_float = 7.0f;
    In(10)->m_floats = { 1, 2, 3 };
    // Three values arrive for eight entries, so the last five take Def, which is 7. The fitted
    // array goes both to the output and into program 0, the current one.
    In(10)->Fire();
    EXPECT_EQ((FloatVector { 1, 2, 3, 7, 7, 7, 7, 7 }), *p->R2L_GetFloatArray(Id(), 0));
    EXPECT_FLOAT_EQ(7.0f, p->GetProgramEntry(0, 7)) << "stored into the program";
    // Twelve values for eight entries: the last four are dropped and the entry count stays as
    // loaded.
    In(10)->m_floats = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    In(10)->Fire();
    EXPECT_EQ((FloatVector { 1, 2, 3, 4, 5, 6, 7, 8 }), *p->R2L_GetFloatArray(Id(), 0));
}

TEST_F(PresetParamTest, ArrayEntryNamesCarryTheirNumberAndIndexesRunFromTheBase)
{
    auto* pArray = static_cast<CInstPresetArray*>(Param(409, { ConnPreset, ConnInt, ConnInt, ConnFloat, ConnString }));
    // Both sources are kept now because feeding the second parameter below makes In answer that
    // one's sources instead.
    CTestSource* pIndex = In(2);
    CTestSource* pValue = In(3);
    In(4)->m_text = "Gain";
    LoadSavedData(pArray, ArrayRecord(1, 3, 0.5f), 131);
    CInst* pParam = Param(189, { ConnPreset, ConnFloat, ConnString });
    In(2)->m_text = "Alpha";
    m_pManager->RebuildLists();
    // "Alpha" sorts before "Gain": the array's entries follow the parameter.
    ASSERT_EQ(4u, m_pManager->GetAutomationEntries().size());
    EXPECT_EQ(pParam, m_pManager->GetAutomationEntries()[0]);
    EXPECT_EQ(1, pArray->GetFirstAutomationIndex());
    // Indexes count from 0 but names from 1: the array starts at 1, so index 1 + 2 is its entry 2
    // and reads "Gain-3". Index -1 asks for the bare name.
    EXPECT_STREQ("Gain-3", pArray->GetPresetText(1 + 2));
    EXPECT_STREQ("Gain", pArray->GetPresetText(-1));
    std::vector<std::pair<int, float>> reported;
    s.Synth().SetHostParameterCallback([&](int index, float value) { reported.emplace_back(index, value); });
    pIndex->m_int = 2;
    pIndex->Fire();
    pValue->m_float = 0.25f;
    pValue->Fire();
    // Choosing the entry reports nothing to the host; only the new value does, so two fires give a
    // single report.
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ(1 + 2, reported[0].first) << "base + entry";
    EXPECT_FLOAT_EQ(0.25f, reported[0].second);
}

TEST_F(PresetParamTest, StoredButNotAutomatableGetsNoAutomationIndex)
{
    auto* p = static_cast<CInstPreset*>(Param(189, { ConnPreset, ConnFloat, ConnString, ConnString, ConnString,
                                                     ConnBoolean }));
    In(5)->m_bool = false;                      // Auto linked to false, Preset unlinked
    m_pManager->RebuildLists();
    // The two lists are numbered apart. An unlinked Preset input counts as on, so the parameter
    // has a place among the presets while its automation index stays -1.
    EXPECT_EQ(0, p->GetFirstPresetIndex());
    EXPECT_EQ(-1, p->GetFirstAutomationIndex());
    EXPECT_EQ(1u, m_pManager->GetPresetEntries().size());
    EXPECT_TRUE(m_pManager->GetAutomationEntries().empty());
}

TEST_F(PresetParamTest, ListsSortByOrderThenNameBytes)
{
    struct Named { const char* name; int order; };
    std::vector<CInstPresetBase*> made;
    // The order number decides first, so "z" with -1 leads. The three with order 2 compare by
    // byte: "B" (0x42) comes before "a" (0x61) and "b" (0x62), where a comparison ignoring case
    // would put "a" first.
    for (Named n : { Named { "b", 2 }, Named { "a", 2 }, Named { "z", -1 }, Named { "B", 2 } })
    {
        auto* p = static_cast<CInstPresetBase*>(Param(189, { ConnPreset, ConnFloat, ConnString }));
        In(2)->m_text = n.name;
        p->SetOrder(n.order);
        made.push_back(p);
    }
    // A string parameter goes into a list of its own and must not turn up among the four preset
    // entries.
    CInst* pString = Param(536, { ConnPreset, ConnString, ConnString });
    m_pManager->RebuildLists();
    std::vector<CString> order;
    for (CInstPresetBase* p : m_pManager->GetPresetEntries())
        order.push_back(p->GetPresetText(-1));
    EXPECT_EQ((std::vector<CString> { "z", "B", "a", "b" }), order);
    ASSERT_EQ(1u, m_pManager->GetStringParams().size());
    EXPECT_EQ(pString, m_pManager->GetStringParams()[0]);
}

TEST_F(PresetParamTest, SilentChangesFireNothing)
{
    auto* p = static_cast<CInstPreset*>(Param(189, { ConnPreset }));
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    Count(2);
    p->SetProgramValue(1, 0.5f);
    // Taken after the setup, whose own changes may already have reached the sink.
    const int before = pSink->Count();
    // With the second argument false the value still moves to program 1's 0.5, but the sink hears
    // nothing. The same call with true, further down, fires exactly once.
    m_pManager->ChangeProgram(1, false, false);
    EXPECT_FLOAT_EQ(0.5f, p->GetValue());
    EXPECT_EQ(before, pSink->Count());
    // The count must be back at 0, or later changes would be held silent as well.
    EXPECT_EQ(0, s.Synth().GetSilentChanges()) << "the silent change ended";
    m_pManager->ChangeProgram(0, true, false);
    EXPECT_EQ(before + 1, pSink->Count());
}

// ---- Records

namespace
{

// One saved record as a given version wrote it, with the bytes expected when the component saves
// it again.
struct RecordCase
{
    const char* name;
    int typeId;
    int version;
    Bytes record;       // as read at version
    Bytes saved;        // what the component then writes
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

// Built on the plain fixture, so no manager is linked and its program count cannot alter what a
// component saves.
class PresetRecords : public CDataTest, public ::testing::WithParamInterface<RecordCase> {};

Bytes B(const CBytes& b) { return b.Get(); }

// Rows sit on both sides of a gate, such as 71 and 72, to show where a field begins to be read.
// Fields absent from a record are filled in on saving: ParamV22 holds two programs, 0.5 and 1, and
// gains lock 0, the current value 0.5 from program 0, order -1 and flag 0.
const RecordCase kRecords[] = {
    // Preset Parameter: locked > 22, value >= 72, order > 82, record flag >= 101.
    { "ParamV22", 189, 22, B(CBytes().I32(2).F32(0.5f).F32(1)),
      B(CBytes().I32(2).F32(0.5f).F32(1).U8(0).F32(0.5f).I32(-1).U8(0)) },
    { "ParamV23", 189, 23, B(CBytes().I32(1).F32(0.5f).U8(1)),
      B(CBytes().I32(1).F32(0.5f).U8(1).F32(0.5f).I32(-1).U8(0)) },
    { "ParamV71", 189, 71, B(CBytes().I32(1).F32(0.5f).U8(0)),
      B(CBytes().I32(1).F32(0.5f).U8(0).F32(0.5f).I32(-1).U8(0)) },
    { "ParamV72", 189, 72, B(CBytes().I32(1).F32(0.5f).U8(0).F32(0.25f)),
      B(CBytes().I32(1).F32(0.5f).U8(0).F32(0.25f).I32(-1).U8(0)) },
    { "ParamV82", 189, 82, B(CBytes().I32(1).F32(0.5f).U8(0).F32(0.25f)),
      B(CBytes().I32(1).F32(0.5f).U8(0).F32(0.25f).I32(-1).U8(0)) },
    { "ParamV83", 189, 83, B(CBytes().I32(1).F32(0.5f).U8(0).F32(0.25f).I32(7)),
      B(CBytes().I32(1).F32(0.5f).U8(0).F32(0.25f).I32(7).U8(0)) },
    { "ParamV101", 189, 101, B(CBytes().I32(1).F32(0.5f).U8(0).F32(0.25f).I32(7).U8(1)),
      B(CBytes().I32(1).F32(0.5f).U8(0).F32(0.25f).I32(7).U8(1)) },
    // Array: current entries > 71 (else program 0's), order > 82.
    { "ArrayV71", 409, 71, B(CBytes().I32(2).I32(2).F32(1).F32(2).F32(3).F32(4).U8(0)),
      B(CBytes().I32(2).I32(2).F32(1).F32(2).F32(3).F32(4).U8(0).F32(1).F32(2).I32(-1)) },
    { "ArrayV72", 409, 72, B(CBytes().I32(1).I32(2).F32(1).F32(2).U8(1).F32(5).F32(6)),
      B(CBytes().I32(1).I32(2).F32(1).F32(2).U8(1).F32(5).F32(6).I32(-1)) },
    { "ArrayV83", 409, 83, B(CBytes().I32(1).I32(1).F32(1).U8(0).F32(5).I32(3)),
      B(CBytes().I32(1).I32(1).F32(1).U8(0).F32(5).I32(3)) },
    // String: no gates.
    { "String", 536, 131, B(CBytes().I32(2).Str("a").Str("b c").U8(1).Str("a").I32(4)),
      B(CBytes().I32(2).Str("a").Str("b c").U8(1).Str("a").I32(4)) },
    // Manager: locked > 23, program count > 63; names kept up to the count.
    { "ManagerV23", 190, 23, B(CBytes().I32(1).Str("Init")),
      B(CBytes().I32(1).Str("Init").U8(0).I32(1)) },
    { "ManagerV24", 190, 24, B(CBytes().I32(1).Str("Init").U8(1)),
      B(CBytes().I32(1).Str("Init").U8(1).I32(1)) },
    { "ManagerV64", 190, 64, B(CBytes().I32(2).Str("A").Str("B").U8(0).I32(3)),
      B(CBytes().I32(2).Str("A").Str("B").U8(0).I32(3)) },
};

}

TEST_P(PresetRecords, ReadAtTheirVersionAndWriteTheNewestLayout)
{
    const RecordCase& c = GetParam();
    CInst* p = Make(c.typeId);
    LoadSavedData(p, c.record, c.version);
    EXPECT_EQ(c.saved, SavedData(p));
    // The newest layout reads back to the same bytes.
    CInst* pAgain = Make(c.typeId);
    // A second, new component is used so that nothing left from the first load can hide a field
    // that was not read.
    LoadSavedData(pAgain, c.saved, 131);
    EXPECT_EQ(c.saved, SavedData(pAgain));
}

INSTANTIATE_TEST_SUITE_P(Versions, PresetRecords, ::testing::ValuesIn(kRecords), RowName());

TEST_F(PresetParamTest, DamagedCountsFailTheRecord)
{
    // A negative count, a huge one, and 10000 with none of its values following: each must throw.
    for (const Bytes& record : { B(CBytes().I32(-1)), B(CBytes().I32(1 << 30)), B(CBytes().I32(10000)) })
    {
        CInst* p = Make(189);
        EXPECT_THROW(LoadSavedData(p, record, 131), CException);
    }
    CInst* pArray = Make(409);
    // The product of the counts, 9999 * 1048576, is over ten thousand million and does not fit in
    // 32 bits.
    EXPECT_THROW(LoadSavedData(pArray, B(CBytes().I32(9999).I32(1 << 20)), 131), CException);
    CInst* pManager = Make(190);
    // The name count of 0 and the flag are in order, and no bytes are missing, so it is the size
    // of the program count itself that must be refused.
    EXPECT_THROW(LoadSavedData(pManager, B(CBytes().I32(0).U8(0).I32(1 << 30)), 131), CException);
}
