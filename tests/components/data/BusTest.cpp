// Bus Create and Bus Extract: the name list, members answered by name,
// growing, trimming and reusing connectors, bus triggers, the saved count
// byte (with connectors made on demand when links load) and the stream
// copy of Bus Extract.
#include "DataTestSupport.h"

#include "components/data/InstBus.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

namespace
{

constexpr int kBusCreate = 134;
constexpr int kBusExtract = 200;

// Converts to std::string so that gtest compares the lists by content and prints readable names
// when they differ.
std::vector<std::string> Strings(const std::vector<CString>& names)
{
    std::vector<std::string> out;
    for (const CString& name : names)
        out.push_back(name.GetString());
    return out;
}

// Takes link 0 again on each pass, since detaching shortens the list; the loop ends only because
// Detach lowers the count. The link is deleted here, so the caller must hold no pointer to it. The
// owning component is not told: a test that needs it to react calls OnInputLinkChanged itself.
void Unlink(CInstConnector* pConnector)
{
    while (pConnector->GetLinkCount() > 0)
    {
        CLink* pLink = pConnector->GetLink(0);
        pLink->Detach(true);
        delete pLink;
    }
}

// A stream source that records the compile requests reaching it.
class CCompileProbe : public CInst
{
public:
    using CInst::CInst;
    // Notes the section and emits nothing. Since position stays where it was, bytes found in a
    // test's code buffer come from the component under test.
    void R2L_Compile(uint32_t, int, int section, uint8_t*, int&, int) override { m_sections.push_back(section); }
    int R2L_GetOffset(int) override { return m_offset; }
    std::vector<int> m_sections;
    int m_offset = 0;
};

}

TEST(BusNames, SplitAtCommasKeepingEmptyPieces)
{
    // The first text gives five names: blanks around a piece go, the piece between two commas
    // stays as an empty name, and so does the one after the last comma. A line break also
    // separates, with \r\n counting once. Empty text gives no names rather than one empty name.
    struct { const char* text; std::vector<std::string> names; } cases[] = {
        { " a , b,,c,", { "a", "b", "", "c", "" } },
        { "left\r\nright", { "left", "right" } },
        { "", {} },
        { "  solo  ", { "solo" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.names, Strings(ParseBusNames(c.text))) << Quoted(c.text);
}

class BusTest : public CDataTest
{
protected:
    // A Bus Create whose names come from a String source; members fed by
    // Float sources with the values 10, 20, 30, ...
    CInstBusGroup* Create(const char* names, int fed)
    {
        auto* p = MakeAs<CInstBusGroup>(kBusCreate);
        // The names go in before the members: a new Bus Create has only input 0, and the trigger
        // of this link makes the data inputs. The loop then links member j to input j + 1.
        m_pCreateNames = Source(ConnString);
        m_pCreateNames->m_text = names;
        Link(m_pCreateNames, 0, p, 0);
        // A second call in one test starts a new list, so m_members and m_pCreateNames belong to
        // the bus made last.
        m_members.clear();
        for (int j = 0; j < fed; j++)
        {
            m_members.push_back(Source(ConnFloat));
            m_members.back()->m_float = 10.0f * float(j + 1);
            Link(m_members.back(), 0, p, j + 1);
        }
        return p;
    }
    // A Bus Extract on the bus of pFrom, names from a String source.
    CInstBusEnd* Extract(CInst* pFrom, const char* names)
    {
        auto* p = MakeAs<CInstBusEnd>(kBusExtract);
        // Kept in a member so that a test can change m_text and call Fire() to rename the outputs
        // of a linked extract.
        m_pExtractNames = Source(ConnString);
        m_pExtractNames->m_text = names;
        Link(pFrom, 0, p, 1);
        Link(m_pExtractNames, 0, p, 0);
        return p;
    }
    static std::vector<std::string> Labels(CInst* p)
    {
        // Starts at 1 because input 0 is the name list and not a member.
        std::vector<std::string> labels;
        for (int i = 1; i < p->GetInputCount(); i++)
            labels.push_back(p->GetInputConnector(i)->GetName().GetString());
        return labels;
    }

    CTestSource* m_pCreateNames = nullptr;
    CTestSource* m_pExtractNames = nullptr;
    std::vector<CTestSource*> m_members;
};

TEST_F(BusTest, ExtractAnswersEachNameFromItsMember)
{
    CInstBusGroup* pCreate = Create("a, b, c", 3);
    // Three names make four inputs: the name list and one for each member.
    EXPECT_EQ(4, pCreate->GetInputCount());
    EXPECT_EQ((std::vector<std::string> { "a", "b", "c" }), Labels(pCreate));
    CInstBusEnd* pExtract = Extract(pCreate, "c,a, missing");
    ASSERT_EQ(3, pExtract->GetOutputCount());
    // Output 0 asks for "c", the third member, which holds 30; output 1 asks for "a" and gets 10.
    // The order of the extract's own names decides, not the order on the bus.
    EXPECT_FLOAT_EQ(30.0f, PullFloat(pExtract, 0));
    EXPECT_FLOAT_EQ(10.0f, PullFloat(pExtract, 1));
    EXPECT_FLOAT_EQ(0.0f, PullFloat(pExtract, 2));      // a name the bus does not know
    EXPECT_FLOAT_EQ(0.0f, pExtract->R2L_GetFloat(Id(), 5));     // beyond the names
    // The qualified call runs CInst's own lookup and bypasses an override in CInstBusEnd. That
    // matters because asking a Bus Extract for an output can create it, as the saved counts test
    // shows.
    EXPECT_EQ("a", std::string(pExtract->CInst::GetOutputAt(1)->GetName().GetString()));
    // A leading space is part of a requested name: no member matches.
    EXPECT_FLOAT_EQ(0.0f, pCreate->R2L_BusGetFloat(" a", Id(), 0));
}

TEST_F(BusTest, ADuplicateNameAnswersFromTheFirstAndCompilesBoth)
{
    auto* p = MakeAs<CInstBusGroup>(kBusCreate);
    CTestSource* pNames = Source(ConnString);
    pNames->m_text = "x, x";
    Link(pNames, 0, p, 0);
    CCompileProbe* pFirst = s.Add<CCompileProbe>(s.MakeKind({}, { ConnStream }, 903));
    CCompileProbe* pSecond = s.Add<CCompileProbe>(s.MakeKind({}, { ConnStream }, 903));
    Link(pFirst, 0, p, 1);
    Link(pSecond, 0, p, 2);
    uint8_t code[16] = {};
    int position = 0;
    // A compile request goes on to both members called "x", each exactly once and with section 1.
    // A value pull differs: it stops at the first match, so "v, v" below gives 10 and not 20.
    p->R2L_BusCompile("x", Id(), 0, 1, code, position, 0);
    EXPECT_EQ((std::vector<int> { 1 }), pFirst->m_sections);
    EXPECT_EQ((std::vector<int> { 1 }), pSecond->m_sections);

    CInstBusGroup* pValues = Create("v, v", 2);
    EXPECT_FLOAT_EQ(10.0f, pValues->R2L_BusGetFloat("v", Id(), 0));
}

TEST_F(BusTest, ShrinkingKeepsALinkedInputAndGrowingTakesSparesBackFirst)
{
    // No members are fed, so input 3 is the only data input with a link. The two pointers taken
    // below identify the input objects later.
    CInstBusGroup* p = Create("a, b, c", 0);
    CTestSource* pThird = Source(ConnFloat);
    Link(pThird, 0, p, 3);
    CInstInput* pInput2 = p->GetInputConnector(2);
    CInstInput* pInput3 = p->GetInputConnector(3);

    m_pCreateNames->m_text = "a";
    m_pCreateNames->Fire();
    // One name needs two inputs, but input 3 is linked and has to stay. Input 2 stays with it,
    // though unlinked, since removing it would move input 3 to another index.
    ASSERT_EQ(4, p->GetInputCount());
    EXPECT_EQ((std::vector<std::string> { "a", "*not applicable", "*not applicable" }), Labels(p));

    // A trigger on an input beyond the members leaves tagged as such.
    CInstBusEnd* pExtract = Extract(p, "*not applicable");
    CTestSink* pSink = Sink(1, ConnFloat);
    Link(pExtract, 0, pSink, 0);
    // Taken after linking, so that triggers sent while the links were made do not count.
    const int before = pSink->Count();
    pThird->Fire();
    EXPECT_EQ(before + 1, pSink->Count());

    Unlink(pInput3);
    // Unlink does not notify the component, so the test does. With no link left to hold them,
    // inputs 2 and 3 both move to the spares, leaving the name list and "a".
    p->OnInputLinkChanged(3);
    EXPECT_EQ(2, p->GetInputCount());
    EXPECT_EQ(2, p->GetSpareInputs().GetCount());
    m_pCreateNames->m_text = "a, b, c";
    m_pCreateNames->Fire();
    ASSERT_EQ(4, p->GetInputCount());
    // The same objects come back at their old places: spares are used up before new inputs are
    // made.
    EXPECT_EQ(pInput2, p->GetInputConnector(2));
    EXPECT_EQ(pInput3, p->GetInputConnector(3));
}

TEST_F(BusTest, ABusTriggerReachesEachMatchingOutputOncePerId)
{
    CInstBusGroup* pCreate = Create("a, b", 2);
    CInstBusEnd* pExtract = Extract(pCreate, "a, b, a");
    CTestSink* pSink = Sink(3, ConnFloat);
    for (int k = 0; k < 3; k++)
        Link(pExtract, k, pSink, k);
    // Drops the triggers that came from linking, so that the lists below hold only the bus
    // triggers.
    pSink->m_triggers.clear();
    const uint32_t id = Id();
    // "a" is asked for by outputs 0 and 2, so each of them fires once. The second call carries the
    // same id and must add nothing.
    pExtract->L2R_BusTriggerId("a", id, 1);
    pExtract->L2R_BusTriggerId("a", id, 1);
    EXPECT_EQ((std::vector<int> { 0, 2 }), pSink->Inputs());
    pSink->m_triggers.clear();
    m_members[1]->Fire();                   // through the bus, tagged "b"
    EXPECT_EQ((std::vector<int> { 1 }), pSink->Inputs());
}

TEST_F(BusTest, ExtractParksUnlinkedOutputsAndLabelsLinkedOnesNotApplicable)
{
    CInstBusGroup* pCreate = Create("a, b, c", 3);
    CInstBusEnd* p = Extract(pCreate, "a, b, c");
    CTestSink* pSink = Sink(1, ConnFloat);
    Link(p, 2, pSink, 0);
    CInstOutput* pOutput1 = p->CInst::GetOutputAt(1);
    m_pExtractNames->m_text = "";
    m_pExtractNames->Fire();
    // Parking works from the end and stops at the first linked output. Output 2 is linked, so all
    // three stay although no name is left.
    ASSERT_EQ(3, p->GetOutputCount());      // output 2 is linked: it and those before stay
    EXPECT_EQ("*not applicable", std::string(p->CInst::GetOutputAt(2)->GetName().GetString()));
    EXPECT_EQ(ConnTemplate, p->CInst::GetOutputAt(2)->GetType());
    m_pExtractNames->m_text = "a, b, c";
    m_pExtractNames->Fire();
    // Output 1 is still the same object after the names return, so pointers and links to it stay
    // valid.
    EXPECT_EQ(pOutput1, p->CInst::GetOutputAt(1));
}

TEST_F(BusTest, SavedCountsAreOneByteAndLinksBeyondThemMakeTheirConnectors)
{
    CInstBusGroup* p = Create("a, b", 2);
    p->Resize(9.5f, 0);
    // The count byte covers the two data inputs and leaves out the name list. The width saved is
    // 7.5, two less than the 9.5 given to Resize.
    EXPECT_EQ(CBytes().U8(2).F32(7.5f).Get(), SavedData(p));

    // A count that wrapped in its byte: the link loader asks for input 200.
    auto* pLoaded = MakeAs<CInstBusGroup>(kBusCreate);
    LoadSavedData(pLoaded, CBytes().U8(0).Get(), 90);     // no data inputs, no width
    EXPECT_EQ(1, pLoaded->GetInputCount());
    // Asking for index 200 makes the inputs up to and including it, hence 201. Index 256 is
    // refused with null and makes none.
    ASSERT_NE(nullptr, pLoaded->GetInputAt(200));
    EXPECT_EQ(201, pLoaded->GetInputCount());
    EXPECT_EQ(nullptr, pLoaded->GetInputAt(256));

    auto* pEnd = MakeAs<CInstBusEnd>(kBusExtract);
    ASSERT_NE(nullptr, pEnd->GetOutputAt(40));
    EXPECT_EQ(41, pEnd->GetOutputCount());
}

TEST_F(BusTest, AMemberAskedForBeforeItsInputExistsAnswersEmpty)
{
    auto* p = MakeAs<CInstBusGroup>(kBusCreate);
    CTestSource* pNames = Source(ConnString);
    pNames->m_text = "a, b";
    // Linked the way a loader links: no trigger, no input made yet.
    ASSERT_NE(nullptr, s.Module()->AddLink(pNames, p, 0, 0));
    EXPECT_EQ(1, p->GetInputCount());
    // "b" is a known name, but its input 2 does not exist, as no trigger has made it. The lookup
    // must answer zero, and null for an array, instead of reaching past the one input there is.
    EXPECT_FLOAT_EQ(0.0f, p->R2L_BusGetFloat("b", Id(), 0));
    EXPECT_EQ(nullptr, p->R2L_BusGetFloatArray("a", Id(), 0));
}

TEST_F(BusTest, ExtractCopiesItsMembersBlockInSectionOne)
{
    auto* pCreate = MakeAs<CInstBusGroup>(kBusCreate);
    CTestSource* pNames = Source(ConnString);
    pNames->m_text = "s";
    Link(pNames, 0, pCreate, 0);
    CCompileProbe* pProbe = s.Add<CCompileProbe>(s.MakeKind({}, { ConnStream }, 903));
    // Unlike the offset allocated to the extract below, so that the expected code shows which
    // address is read and which is written.
    pProbe->m_offset = 0x120;
    Link(pProbe, 0, pCreate, 1);
    CInstBusEnd* pExtract = Extract(pCreate, "s");
    int offset = 0x200;
    const uint32_t pass = Id();
    pExtract->R2L_AllocateOffsets(pass, offset, 0);
    EXPECT_EQ(0x200, pExtract->GetBaseOffset());
    // One stream output takes 16 bytes, room for four floats: the extract gets 0x200 and the
    // running offset moves on to 0x210.
    EXPECT_EQ(0x210, offset);
    // The declared size must match what R2L_Compile writes; the position check below holds the two
    // together at 14 bytes.
    const int declared = pExtract->R2L_GetCodeSize(Id(), 1, 0);
    EXPECT_EQ(14, declared);
    uint8_t code[32] = {};
    int position = 0;
    pExtract->R2L_Compile(pass, 0, 1, code, position, 0);
    // Repeats the same pass id, so nothing more is written and position stays at 14. With a new id
    // for each call this would not be tested.
    pExtract->R2L_Compile(pass, 0, 1, code, position, 0);   // a second reader of the same output
    ASSERT_EQ(14, position);
    // Holds both offsets, low byte first: 0x20, 0x01, 0, 0 is the member's 0x120, and 0x00, 0x02,
    // 0, 0 is the extract's own 0x200. The read comes before the write.
    const Bytes expected = { 0x0F, 0x28, 0x85, 0x20, 0x01, 0, 0, 0x0F, 0x29, 0x85, 0x00, 0x02, 0, 0 };
    EXPECT_EQ(expected, Bytes(code, code + 14));
}
