// The Preset Manager and the preset parameter kinds: program counts and
// names, switching, locking and saving, routes into sub-modules, the lists
// the manager numbers, host reports and the saved records.
#include "DataTestSupport.h"
#include "audio/Synth.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"
#include "support/CaseNames.h"

namespace
{

constexpr int kManager = 190;
constexpr int kParam = 189;
constexpr int kSection = 192;
constexpr int kToChild = 202;
constexpr int kToParent = 203;
constexpr int kArray = 409;
constexpr int kString = 536;

// A manager with a source on each of NPrgs, Prog, Name, Lock and Names.
class PresetTest : public CDataTest
{
protected:
    // Inputs 0, 1, 2, 3 and 5 get a source. Input 4 stays unlinked, so the tests that save call
    // L2R_TriggerId with input 4 themselves.
    PresetTest()
    {
        m_pManager = MakeAs<CInstPresetManager>(kManager);
        m_pCount = Source(ConnInt);
        m_pProgram = Source(ConnInt);
        m_pName = Source(ConnString);
        m_pLock = Source(ConnBoolean);
        m_pNames = Source(ConnString);
        Link(m_pCount, 0, m_pManager, 0);
        Link(m_pProgram, 0, m_pManager, 1);
        Link(m_pName, 0, m_pManager, 2);
        Link(m_pLock, 0, m_pManager, 3);
        Link(m_pNames, 0, m_pManager, 5);
    }

    // A Preset Parameter named name with a Float source on its value input.
    CInstPreset* Param(const char* name, CInst* pFrom = nullptr)
    {
        // The links go to fixed inputs: 0 takes the manager, or pFrom when the parameter is to sit
        // behind another component, 1 the value and 2 the name. The name text is set before its
        // link is made, so a pull during linking already finds it.
        auto* p = MakeAs<CInstPreset>(kParam);
        Link(pFrom ? pFrom : m_pManager, 0, p, 0);
        CTestSource* pName = Source(ConnString);
        pName->m_text = name;
        Link(pName, 0, p, 2);
        CTestSource* pValue = Source(ConnFloat);
        Link(pValue, 0, p, 1);
        // Remembered by parameter, so that a test can later change the value through SetValue, or
        // set m_float and hold back the Fire.
        m_values[p] = pValue;
        return p;
    }
    // p must come from Param. For another component operator[] would insert a null source, and the
    // next step would write through it.
    void SetValue(CInst* p, float value)
    {
        m_values[p]->m_float = value;
        m_values[p]->Fire();
    }
    // These helpers set the source and fire it. Tests that write m_int, m_text or m_float without
    // Fire do so on purpose: the manager or parameter then learns of the value only when something
    // else makes it pull.
    void Count(int n) { m_pCount->m_int = n; m_pCount->Fire(); }
    void Program(int n) { m_pProgram->m_int = n; m_pProgram->Fire(); }
    void Lock(bool on) { m_pLock->m_bool = on; m_pLock->Fire(); }
    CString Status() { return PullText(m_pManager, 0); }
    CString NameList() { return PullText(m_pManager, 3); }

    CInstPresetManager* m_pManager = nullptr;
    CTestSource* m_pCount = nullptr;
    CTestSource* m_pProgram = nullptr;
    CTestSource* m_pName = nullptr;
    CTestSource* m_pLock = nullptr;
    CTestSource* m_pNames = nullptr;
    std::map<CInst*, CTestSource*> m_values;
};

}

TEST_F(PresetTest, NewManagerHasOneProgramNamedProgramOne)
{
    // Programs are numbered from 0, and the figure after the slash is the last program, not the
    // count. One program therefore reads 0/0 with total=1, while its default name counts from 1.
    EXPECT_STREQ("PRESET prog=0/0 total=1", Status());
    EXPECT_STREQ("Program 1", NameList());
    EXPECT_EQ(0, PullInt(m_pManager, 1));
}

TEST_F(PresetTest, GrowingTheCountNamesTheNewProgramsAndShrinkingListsFewer)
{
    Count(2);
    // Two names are given while the count is 2. Growing to 4 keeps them and fills indexes 2 and 3
    // with defaults numbered one higher, Program 3 and Program 4.
    m_pNames->m_text = "Lead,Pad";
    m_pNames->Fire();
    Count(4);
    EXPECT_STREQ("Lead\r\nPad\r\nProgram 3\r\nProgram 4", NameList());
    EXPECT_STREQ("PRESET prog=0/3 total=4", Status());
    Count(2);
    EXPECT_STREQ("Lead\r\nPad", NameList());
}

TEST_F(PresetTest, CountsOutsideTheRangeChangeNothing)
{
    CInstPreset* p = Param("Vol");
    Count(3);
    // One value above the range, two below it, and the largest int, which would overflow if one
    // were added. The parameter is checked as well as the manager, because it reports a count of
    // its own.
    for (int bad : { 10000, 0, -1, 2147483647 })
    {
        Count(bad);
        EXPECT_STREQ("PRESET prog=0/2 total=3", Status()) << bad;
        EXPECT_EQ(3, p->GetProgramCount()) << bad;
        EXPECT_EQ(3, m_pManager->GetProgramCount()) << bad;
    }
}

TEST_F(PresetTest, AProgramSwitchesOnceForATriggerIdSeenTwiceAndSaveStillTakesTheId)
{
    CInstPreset* p = Param("Vol");
    CTestSink* pBefore = Sink();
    // Output 4 triggers this sink once for a program switch, so its count shows how many switches
    // really happened.
    Link(m_pManager, 4, pBefore, 0);
    Count(4);
    SetValue(p, 0.5f);
    // Set without Fire, so that the two explicit triggers below are the ones that deliver program
    // 2. They share one id, and the second must be ignored.
    m_pProgram->m_int = 2;
    const uint32_t id = Id();
    m_pManager->L2R_TriggerId(id, 1);
    m_pManager->L2R_TriggerId(id, 1);
    EXPECT_EQ(1, pBefore->Count());
    EXPECT_EQ(2, p->GetCurrentProgram());
    // Changed silently before the lock. The earlier 0.5 went to program 0, so program 2 still
    // holds 0 and anything stored there by mistake would show.
    m_values[p]->m_float = 0.75f;
    Lock(true);
    m_values[p]->Fire();                        // locked: program 2 keeps its value
    EXPECT_FLOAT_EQ(0.0f, p->GetProgramValue(2));
    // The id counts as seen for the Prog input alone. If the inputs shared that memory, this save
    // would be dropped and program 2 would stay at 0.
    m_pManager->L2R_TriggerId(id, 4);           // Save, with the id Prog just used
    EXPECT_FLOAT_EQ(0.75f, p->GetProgramValue(2));
}

TEST_F(PresetTest, NameInputIsCutToTwentyFourButSaveAndUnlockStoreItWhole)
{
    // 26 letters and 4 digits make 30 characters. A cut at 24 ends after the x.
    const CString thirty = "abcdefghijklmnopqrstuvwxyz1234";
    m_pName->m_text = thirty;
    m_pName->Fire();
    EXPECT_STREQ("abcdefghijklmnopqrstuvwx", PullText(m_pManager, 2));
    m_pManager->L2R_TriggerId(Id(), 4);
    EXPECT_STREQ(thirty, PullText(m_pManager, 2));
    // A short name replaces the stored one first, so the 31 characters expected at the end can
    // only come from the unlock. The long text is set without Fire for the same reason.
    m_pName->m_text = "x";
    m_pName->Fire();
    Lock(true);
    m_pName->m_text = thirty + "!";
    Lock(false);
    EXPECT_STREQ(thirty + "!", PullText(m_pManager, 2));
}

TEST_F(PresetTest, NamesInputSplitsAtCommasAndTrims)
{
    Count(3);
    m_pNames->m_text = "a , b , c";
    m_pNames->Fire();
    EXPECT_STREQ("a\r\nb\r\nc", NameList());
}

TEST_F(PresetTest, UnlockingSavesTheParametersNoSectionHides)
{
    CInstPreset* pDirect = Param("Direct");
    CInst* pSection = Make(kSection);
    // The section sits between the manager and pHidden, while pDirect is linked to the manager
    // itself. The two parameters differ in nothing else but their names.
    Link(m_pManager, 0, pSection, 0);
    CInstPreset* pHidden = Param("Hidden", pSection);
    Count(2);
    EXPECT_EQ(2, pHidden->GetProgramCount()) << "the section passes the count on";
    Lock(true);
    EXPECT_TRUE(pDirect->IsLocked());
    EXPECT_FALSE(pHidden->IsLocked()) << "the section does not pass the lock";
    SetValue(pDirect, 0.25f);
    SetValue(pHidden, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, pHidden->GetProgramValue(0)) << "not locked behind the section";
    // The stored value goes back to 0 while the source still offers 0.25. If unlocking saved this
    // parameter too, program 0 would read 0.25 again.
    pHidden->SetProgramValue(0, 0.0f);
    Lock(false);
    EXPECT_FLOAT_EQ(0.25f, pDirect->GetProgramValue(0));
    EXPECT_FLOAT_EQ(0.0f, pHidden->GetProgramValue(0)) << "unlocking does not save behind a section";
}

TEST_F(PresetTest, CurrentProgramOutsideTheCountNamesNothing)
{
    // An older file may hold a current program past the count.
    Count(2);
    Program(1);
    Count(1);                                   // clamps the current program to 0
    EXPECT_EQ(0, m_pManager->GetCurrentProgram());
    // No Fire here: ApplyInputs has to pull the 7 itself and reject it, as the count is 1.
    m_pProgram->m_int = 7;
    m_pManager->ApplyInputs();
    EXPECT_EQ(0, m_pManager->GetCurrentProgram()) << "ApplyInputs keeps no program outside the count";
}

TEST_F(PresetTest, ChildPresetsAreReachedWithoutLinksAcrossModules)
{
    CInst* pToChild = Make(kToChild);
    Link(m_pManager, 0, pToChild, 0);
    // The sub-module gets no link from outside. What the manager sends to the component in the
    // outer module has to come out of its counterpart inside pSub.
    CInstCustom* pSub = PlaceModule(s.Module(), 50, 0, "Voice");
    CInst* pToParent = Place(pSub, kToParent, 0, 0);
    auto* pParam = static_cast<CInstPreset*>(Place(pSub, kParam, 10, 0));
    ASSERT_NE(nullptr, LinkAsEditor(pSub, pToParent, 0, pParam, 0));
    std::vector<std::pair<int, float>> reports;
    s.Synth().SetHostParameterCallback([&](int index, float value) { reports.emplace_back(index, value); });

    Count(3);
    EXPECT_EQ(3, pParam->GetProgramCount());
    // Stored while program 0 is current, so the parameter takes 0.5 as its value when the switch
    // to program 2 reaches it.
    pParam->SetProgramValue(2, 0.5f);
    Program(2);
    EXPECT_FLOAT_EQ(0.5f, pParam->GetValue());
    // Rebuilding the lists numbers the parameters. The single entry gets index 0, which is the
    // index the host callback must report below.
    m_pManager->RebuildLists();
    ASSERT_EQ(1u, m_pManager->GetAutomationEntries().size());
    EXPECT_EQ(pParam, m_pManager->GetAutomationEntries()[0]);
    // The parameter's report climbs through To Parent Manager to the manager.
    auto* pValue = new CTestSource(&s.Synth(), pSub, s.MakeKind({}, { ConnFloat }, 901), 0, 0);
    pSub->GetContents()->AddInstance(pValue);
    ASSERT_NE(nullptr, LinkAsEditor(pSub, pValue, 0, pParam, 1));
    reports.clear();                            // the new link triggered the input
    pValue->m_float = 0.125f;
    pValue->Fire();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(0, reports[0].first);
    EXPECT_FLOAT_EQ(0.125f, reports[0].second);
}

TEST_F(PresetTest, AChangeReachesTheHostWithItsAutomationIndex)
{
    CInstPreset* pA = Param("A");
    CInstPreset* pB = Param("B");
    std::vector<std::pair<int, float>> reports;
    // Installed after both parameters are linked, so triggers from making those links are not
    // recorded.
    s.Synth().SetHostParameterCallback([&](int index, float value) { reports.emplace_back(index, value); });
    m_pManager->RebuildLists();
    // B changes before A, so the order of the reports (1, then 0) differs from the order in the
    // list. An index that merely counted reports would fail here.
    SetValue(pB, 0.5f);
    SetValue(pA, 0.25f);
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ(1, reports[0].first);
    EXPECT_FLOAT_EQ(0.5f, reports[0].second);
    EXPECT_EQ(0, reports[1].first);
    EXPECT_FLOAT_EQ(0.25f, reports[1].second);
}
