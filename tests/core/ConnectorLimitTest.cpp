// The connector limit: a link record names a connector by one byte, so a
// component holds at most 256 connectors on a side. A module at the limit
// works and round-trips through its record; one more connector is refused
// where it would be made (module inputs and outputs, appended and inserted
// connectors, a module input switched back on), also while reading a record
// that holds more; and an index past the byte is never written as another
// connector's.
#include "ModuleTestSupport.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "support/CaseNames.h"

#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr int kCurrent = 131;
constexpr int kTriggerIn = 112;
constexpr int kTriggerOut = 113;
constexpr int kLimit = CInstConnector::kMaxConnectors;

class ConnectorLimitTest : public testing::Test
{
protected:
    // count module inputs (input side) or outputs of Trigger type in pSub,
    // one above the other, so the box order is the order made.
    std::vector<CInst*> FillSide(CInstCustom* pSub, bool input, int count)
    {
        std::vector<CInst*> made;
        for (int k = 0; k < count; k++)
            made.push_back(Place(pSub, input ? kTriggerIn : kTriggerOut, input ? 0 : 10, 2 * k));
        return made;
    }

    CStandIn* Outside(std::initializer_list<int> inputs, std::initializer_list<int> outputs)
    {
        return s.Add<CStandIn>(s.MakeKind(inputs, outputs));
    }

    // The messages shown, from the one numbered from on.
    std::vector<std::string> MessageTexts(size_t from = 0)
    {
        std::vector<std::string> texts;
        const auto messages = s.Messages().GetMessages();
        for (size_t i = from; i < messages.size(); i++)
            texts.push_back(messages[i].text.GetString());
        return texts;
    }

    CTestSchematic s;
};

// Each connector of the side answers its place as its index.
void ExpectIndicesArePlaces(CInst* pInst, bool input)
{
    const int count = input ? pInst->GetInputCount() : pInst->GetOutputCount();
    for (int k = 0; k < count; k++)
    {
        CInstConnector* p = input ? static_cast<CInstConnector*>(pInst->GetInputAt(short(k)))
                                  : static_cast<CInstConnector*>(pInst->GetOutputAt(short(k)));
        ASSERT_EQ(k, p->GetIndex()) << (input ? "input " : "output ") << k;
    }
}

}

TEST_F(ConnectorLimitTest, ModuleAtTheLimitRoundTripsAndCarriesTriggersThroughItsLastConnectors)
{
    // Top: Trigger In -> Sub input 255; Sub output 255 -> Trigger Out.
    // Inside Sub: module input 255 -> module output 255.
    CInstCustom* pSub = PlaceModule(s.Module(), 20, 20, "Sub");
    const std::vector<CInst*> ins = FillSide(pSub, true, kLimit);
    const std::vector<CInst*> outs = FillSide(pSub, false, kLimit);
    pSub->UpdateConnectors();
    ASSERT_NE(nullptr, pSub->AddLink(ins.back(), outs.back(), 0, 0));
    CInst* pGo = Place(s.Module(), kTriggerIn, 2, 4, "go");
    CInst* pDone = Place(s.Module(), kTriggerOut, 40, 4, "done");
    s.Module()->UpdateConnectors();
    ASSERT_NE(nullptr, s.Link(pGo, 0, pSub, kLimit - 1));
    ASSERT_NE(nullptr, s.Link(pSub, kLimit - 1, pDone, 0));
    const Bytes saved = SaveRecord(s.Module());

    auto pTop = LoadTopModule(saved, kCurrent, &s.Synth());
    EXPECT_EQ(Links(s.Module()), Links(pTop.get()));
    EXPECT_TRUE(SaveRecord(pTop.get()) == saved);
    auto* pLoaded = static_cast<CInstCustom*>(pTop->GetContents()->GetInstAt(pSub->GetArrayPosition()));
    ASSERT_EQ(kLimit, pLoaded->GetInputCount());
    ASSERT_EQ(kLimit, pLoaded->GetOutputCount());
    ExpectIndicesArePlaces(pLoaded, true);
    ExpectIndicesArePlaces(pLoaded, false);

    // A trigger into the loaded module's last input leaves by its last
    // output, and only there.
    CStandIn* pSource = new CStandIn(&s.Synth(), pTop.get(), s.MakeKind({}, { ConnTrigger }), 0, 0);
    CStandIn* pLast = new CStandIn(&s.Synth(), pTop.get(), s.MakeKind({ ConnTrigger }, {}), 0, 0);
    CStandIn* pFirst = new CStandIn(&s.Synth(), pTop.get(), s.MakeKind({ ConnTrigger }, {}), 0, 0);
    for (CInst* p : { static_cast<CInst*>(pSource), static_cast<CInst*>(pLast), static_cast<CInst*>(pFirst) })
        pTop->GetContents()->AddInstance(p);
    ASSERT_NE(nullptr, pTop->AddLink(pSource, pLoaded, 0, kLimit - 1));
    ASSERT_NE(nullptr, pTop->AddLink(pLoaded, pLast, kLimit - 1, 0));
    ASSERT_NE(nullptr, pTop->AddLink(pLoaded, pFirst, 0, 0));
    pSource->GetOutputAt(0)->L2R_TriggerId(s.Synth().NewTriggerId());
    EXPECT_EQ(std::vector<int>{ 0 }, pLast->m_triggers);
    EXPECT_TRUE(pFirst->m_triggers.empty());
    EXPECT_EQ(std::vector<std::string>(), MessageTexts());
}

struct CSideCase
{
    const char* name;
    bool input;
    const char* message;
};

void PrintTo(const CSideCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

class ModuleSidePastTheLimitTest : public ConnectorLimitTest, public testing::WithParamInterface<CSideCase>
{
};

TEST_P(ModuleSidePastTheLimitTest, OneModuleInputOrOutputTooManyGetsNoConnectorAndSaysSo)
{
    const CSideCase& c = GetParam();
    CInstCustom* pSub = PlaceModule(s.Module(), 20, 20, "Sub");
    const std::vector<CInst*> made = FillSide(pSub, c.input, kLimit + 1);
    EXPECT_EQ(std::vector<std::string>{ c.message }, MessageTexts());
    pSub->UpdateConnectors();

    const int count = c.input ? pSub->GetInputCount() : pSub->GetOutputCount();
    ASSERT_EQ(kLimit, count);
    ExpectIndicesArePlaces(pSub, c.input);
    CInst* pExtra = made.back();
    EXPECT_EQ(-1, c.input ? static_cast<CInstCustomIn*>(pExtra)->GetInIndex()
                          : static_cast<CInstCustomOut*>(pExtra)->GetOutIndex());
    EXPECT_EQ(made.front(), c.input ? static_cast<CInst*>(pSub->GetInputComp(0))
                                    : static_cast<CInst*>(pSub->GetOutputComp(0)))
        << "the first connector still serves the first component";
}

INSTANTIATE_TEST_SUITE_P(
    Sides, ModuleSidePastTheLimitTest,
    testing::Values(
        CSideCase { "Inputs", true, "CInstCustom::NewModuleInput> \"Sub\" takes at most 256 inputs; no further one was made" },
        CSideCase { "Outputs", false,
                    "CInstCustom::NewModuleOutput> \"Sub\" takes at most 256 outputs; no further one was made" }),
    RowName());

TEST_F(ConnectorLimitTest, RecordHoldingMoreModuleInputsThanConnectorsLoadsTheFirst256AndSaysSo)
{
    // A record as a module past the limit leaves it (the extra module input
    // is kept in the contents, unregistered), with a link to input 255.
    CInstCustom* pSub = PlaceModule(s.Module(), 20, 20, "Sub");
    FillSide(pSub, true, kLimit + 1);
    pSub->UpdateConnectors();
    CInst* pGo = Place(s.Module(), kTriggerIn, 2, 4, "go");
    s.Module()->UpdateConnectors();
    ASSERT_NE(nullptr, s.Link(pGo, 0, pSub, kLimit - 1));
    const Bytes saved = SaveRecord(s.Module());
    const size_t before = s.Messages().GetCount();

    auto pTop = LoadTopModule(saved, kCurrent, &s.Synth());
    EXPECT_EQ(std::vector<std::string>{ "CInstCustom::NewModuleInput> \"Sub\" takes at most 256 inputs; no further one was made" },
              MessageTexts(before));
    auto* pLoaded = static_cast<CInstCustom*>(pTop->GetContents()->GetInstAt(pSub->GetArrayPosition()));
    EXPECT_EQ(kLimit + 1, pLoaded->GetContents()->GetInstCount());
    ASSERT_EQ(kLimit, pLoaded->GetInputCount());
    ExpectIndicesArePlaces(pLoaded, true);
    EXPECT_EQ(Links(s.Module()), Links(pTop.get()));
    EXPECT_EQ(1, pLoaded->GetInputAt(kLimit - 1)->GetLinkCount());
    EXPECT_EQ(0, pLoaded->GetInputAt(0)->GetLinkCount()) << "the link did not wrap to input 0";
}

TEST_F(ConnectorLimitTest, ModuleInputSwitchedBackOnIntoAFullModuleKeepsItsConnector)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 20, 20, "Sub");
    const std::vector<CInst*> ins = FillSide(pSub, true, kLimit);
    pSub->UpdateConnectors();
    auto* pOff = static_cast<CInstCustomIn*>(ins[3]);
    pOff->Disable();
    ASSERT_EQ(kLimit - 1, pSub->GetInputCount());
    Place(pSub, kTriggerIn, 0, 2 * kLimit);
    ASSERT_EQ(kLimit, pSub->GetInputCount());

    pOff->Enable();
    EXPECT_EQ(std::vector<std::string>{ "CInstCustom::PutOuterInput> \"Sub\" takes at most 256 inputs; no further one was made" },
              MessageTexts());
    EXPECT_EQ(kLimit, pSub->GetInputCount());
    EXPECT_NE(nullptr, pOff->GetSavedConnector()) << "held until the module has room";
    ExpectIndicesArePlaces(pSub, true);
}

struct CAddCase
{
    const char* name;
    bool input;
    // Adds one connector to a full component; true when it was taken.
    std::function<bool(CInst*)> add;
    const char* message;
};

void PrintTo(const CAddCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

class AddPastTheLimitTest : public ConnectorLimitTest, public testing::WithParamInterface<CAddCase>
{
};

// Inserts pNew first on its side; a refused connector is the caller's to delete.
template <class T>
bool TryInsert(CInst* p, T* pNew, bool (CInst::*insert)(int, T*))
{
    const bool taken = (p->*insert)(0, pNew);
    if (!taken)
        delete pNew;
    return taken;
}

TEST_P(AddPastTheLimitTest, FullSideRefusesTheNextConnectorAndKeepsItsIndices)
{
    const CAddCase& c = GetParam();
    CStandIn* p = Outside({}, {});
    p->SetCaption("Wide");
    for (int k = 0; k < kLimit; k++)
        ASSERT_NE(nullptr, c.input ? static_cast<void*>(p->AppendInput(0, 2 * k, ConnFloat))
                                   : static_cast<void*>(p->AppendOutput(6, 2 * k, ConnFloat)));
    EXPECT_FALSE(c.input ? p->CanAddInput() : p->CanAddOutput());
    EXPECT_TRUE(c.input ? p->CanAddOutput() : p->CanAddInput()) << "the other side is empty";

    EXPECT_FALSE(c.add(p));
    EXPECT_EQ(std::vector<std::string>{ c.message }, MessageTexts());
    EXPECT_EQ(kLimit, c.input ? p->GetInputCount() : p->GetOutputCount());
    ExpectIndicesArePlaces(p, c.input);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AddPastTheLimitTest,
    testing::Values(
        CAddCase { "AppendInput", true, [](CInst* p) { return p->AppendInput(0, 0, ConnFloat) != nullptr; },
                   "CInst::AppendInput> \"Wide\" takes at most 256 inputs; no further one was made" },
        CAddCase { "AppendOutput", false, [](CInst* p) { return p->AppendOutput(6, 0, ConnFloat) != nullptr; },
                   "CInst::AppendOutput> \"Wide\" takes at most 256 outputs; no further one was made" },
        CAddCase { "InsertInputAt", true,
                   [](CInst* p) { return TryInsert(p, new CInstInput(p, 0, 0, ConnFloat), &CInst::InsertInputAt); },
                   "CInst::InsertInputAt> \"Wide\" takes at most 256 inputs; no further one was made" },
        CAddCase { "InsertOutputAt", false,
                   [](CInst* p) { return TryInsert(p, new CInstOutput(p, 6, 0, ConnFloat), &CInst::InsertOutputAt); },
                   "CInst::InsertOutputAt> \"Wide\" takes at most 256 outputs; no further one was made" }),
    RowName());

TEST_F(ConnectorLimitTest, LinkRecordWritesTheLastIndexAndRefusesOnePastItsByte)
{
    CStandIn* pWide = Outside({}, {});
    for (int k = 0; k < kLimit; k++)
        pWide->AppendOutput(6, 2 * k, ConnFloat);
    CStandIn* pSink = Outside({ ConnFloat }, {});
    CLink* pLink = s.Link(pWide, kLimit - 1, pSink, 0);
    ASSERT_NE(nullptr, pLink);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pLink->SaveBin(ar);
        ar.Close();
    }
    ASSERT_EQ(9u, file.GetLength());
    EXPECT_EQ(255, file.GetData()[3]) << "output index byte";

    // An index past the byte (a connector added without asking) stays whole
    // in memory, and the record refuses it rather than naming connector 0.
    CInstOutput* pOutput = pWide->GetOutputAt(kLimit - 1);
    pOutput->SetIndex(kLimit);
    EXPECT_EQ(kLimit, pOutput->GetIndex());
    CMemFile refused;
    CArchive ar(&refused, CArchive::store);
    try
    {
        pLink->SaveBin(ar);
        ADD_FAILURE() << "the record was written";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(CArchiveException::badIndex, e.m_cause);
        EXPECT_STREQ("Link record: connector index 256 does not fit the record", e.what());
    }
    pOutput->SetIndex(kLimit - 1);
}
