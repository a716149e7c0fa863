// Link lists of connectors: positions renumbered on every link and unlink,
// moving and sorting links, disabling and enabling a component without
// losing any link's place, and the limit of links one connector can hold.
#include "SchematicTestSupport.h"

#include <gtest/gtest.h>

#include "core/LinkList.h"
#include "support/CaseNames.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{

class LinkListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_source = s.MakeKind({}, { ConnString, ConnString });
        m_sink = s.MakeKind({ ConnString, ConnString }, {});
    }

    // n sources, each linked from output 0 to input 0 of one sink.
    CInst* FanIn(int n, std::vector<CInst*>& sources, std::vector<CLink*>& links)
    {
        CInst* pSink = s.Add(m_sink);
        for (int i = 0; i < n; i++)
        {
            sources.push_back(s.Add(m_source));
            links.push_back(s.Link(sources.back(), 0, pSink, 0));
        }
        return pSink;
    }

    static std::vector<CLink*> Order(CInstConnector* pConnector)
    {
        std::vector<CLink*> order;
        for (int i = 0; i < pConnector->GetLinkCount(); i++)
            order.push_back(pConnector->GetLink(i));
        return order;
    }

    static std::vector<int> InputPositions(CInstInput* pInput)
    {
        std::vector<int> positions;
        for (int i = 0; i < pInput->GetLinkCount(); i++)
            positions.push_back(pInput->GetLink(i)->GetInputPosition());
        return positions;
    }

    CTestSchematic s;
    CSymbol* m_source = nullptr;
    CSymbol* m_sink = nullptr;
};

TEST_F(LinkListTest, LinkingAndUnlinkingRenumberPositions)
{
    std::vector<CInst*> sources;
    std::vector<CLink*> links;
    CInst* pSink = FanIn(3, sources, links);
    CInstInput* pInput = pSink->GetInputAt(0);
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), InputPositions(pInput));
    EXPECT_EQ(3, s.Contents()->GetLinkCount());

    links[1]->Detach(false);
    delete links[1];
    EXPECT_EQ((std::vector<CLink*> { links[0], links[2] }), Order(pInput));
    EXPECT_EQ((std::vector<int> { 0, 1 }), InputPositions(pInput));
    EXPECT_EQ(2, s.Contents()->GetLinkCount());

    // Output positions are the output's own numbering.
    CLink* pSecond = s.Link(sources[0], 0, pSink, 1);
    EXPECT_EQ(1, pSecond->GetOutputPosition());
    EXPECT_EQ(0, pSecond->GetInputPosition());
    pSecond->SetInput(pSink->GetInputAt(0));           // moves the end: leaves input 1's list
    EXPECT_EQ(0, pSink->GetInputAt(1)->GetLinkCount());
    EXPECT_EQ(2, pSecond->GetInputPosition());
}

struct MoveCase
{
    int from;
    int to;
    bool accepted;
    std::vector<int> order;     // original link numbers after the move
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    PrintFields(os, c.from, c.to);
}

class MoveLinkTest : public LinkListTest, public testing::WithParamInterface<MoveCase>
{
};

TEST_P(MoveLinkTest, MovesOrRefuses)
{
    const MoveCase& c = GetParam();
    std::vector<CInst*> sources;
    std::vector<CLink*> links;
    CInstInput* pInput = FanIn(3, sources, links)->GetInputAt(0);
    EXPECT_EQ(c.accepted, pInput->MoveLink(c.from, c.to));
    std::vector<CLink*> expected;
    for (int i : c.order)
        expected.push_back(links[i]);
    EXPECT_EQ(expected, Order(pInput));
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), InputPositions(pInput));
}

INSTANTIATE_TEST_SUITE_P(Vectors, MoveLinkTest, testing::Values(
    MoveCase{ -1, 0, true, { 2, 0, 1 } },       // the newest to the front
    MoveCase{ 0, -1, true, { 1, 2, 0 } },       // the oldest to the end
    MoveCase{ 0, 3, true, { 1, 2, 0 } },        // "to" may be the length
    MoveCase{ 2, 1, true, { 0, 2, 1 } },
    MoveCase{ 1, 1, true, { 0, 1, 2 } },
    MoveCase{ 3, 0, false, { 0, 1, 2 } },       // "from" one past the last link
    MoveCase{ -2, 0, false, { 0, 1, 2 } },
    MoveCase{ 0, 4, false, { 0, 1, 2 } },
    MoveCase{ 1, -2, false, { 0, 1, 2 } }), PrintedName());

TEST_F(LinkListTest, MoveOnAnEmptyListIsRefused)
{
    CInst* pSink = s.Add(m_sink);
    EXPECT_FALSE(pSink->GetInputAt(0)->MoveLink(-1, -1));
    EXPECT_FALSE(pSink->GetInputAt(0)->MoveLink(0, 0));
}

struct SortCase
{
    std::vector<int> stored;    // positions the links carry, in append order
    std::vector<int> order;     // append numbers after the sorted appends
};

void PrintTo(const SortCase& c, std::ostream* os)
{
    PrintFields(os, c.stored);
}

class SortLinksTest : public LinkListTest, public testing::WithParamInterface<SortCase>
{
};

TEST_P(SortLinksTest, SortedAppendOrdersByStoredPosition)
{
    const SortCase& c = GetParam();
    CInst* pSink = s.Add(m_sink);
    CInstInput* pInput = pSink->GetInputAt(0);
    std::vector<CLink*> links;
    for (int position : c.stored)
    {
        CLink* pLink = new CLink(s.Module());
        pLink->SetInputPosition(position);
        links.push_back(pLink);
        pInput->AddLink(pLink, false, true);
    }
    std::vector<CLink*> expected;
    for (int i : c.order)
        expected.push_back(links[i]);
    EXPECT_EQ(expected, Order(pInput));
    for (size_t i = 0; i < links.size(); i++)      // positions are kept, gaps and all
        EXPECT_EQ(c.stored[i], links[i]->GetInputPosition());
}

INSTANTIATE_TEST_SUITE_P(Vectors, SortLinksTest, testing::Values(
    SortCase{ { 1, 0 }, { 1, 0 } },
    SortCase{ { 3, 3 }, { 0, 1 } },                 // equal positions keep load order
    SortCase{ { 0, 1 }, { 0, 1 } },
    SortCase{ { 5, 2, 9, 2 }, { 1, 3, 0, 2 } },     // stable for more links too
    SortCase{ { 4 }, { 0 } }), PrintedName());

TEST_F(LinkListTest, DisableAndEnableRestoreLinksAtTheirPositions)
{
    // One output feeding three sinks, one sink fed by three sources.
    CInst* pHub = s.Add(m_source);
    CInst* pSinks[3] = { s.Add(m_sink), s.Add(m_sink), s.Add(m_sink) };
    std::vector<CLink*> out;
    for (CInst* pSink : pSinks)
        out.push_back(s.Link(pHub, 0, pSink, 0));
    std::vector<CInst*> sources;
    std::vector<CLink*> in;
    CInst* pCollector = FanIn(3, sources, in);
    const int linkCount = s.Contents()->GetLinkCount();
    CInstOutput* pHubOut = pHub->GetOutputAt(0);
    CInstInput* pCollectorIn = pCollector->GetInputAt(0);

    pSinks[1]->Disable();
    EXPECT_EQ((std::vector<CLink*> { out[0], out[2] }), Order(pHubOut));
    EXPECT_EQ(1, out[2]->GetOutputPosition());
    EXPECT_EQ(1, pSinks[1]->GetInputAt(0)->GetLinkCount());    // kept on the disabled side
    EXPECT_EQ(CLink::kDetachedOutput, out[1]->GetFlags() & 0x03);
    EXPECT_FALSE(s.Contents()->ContainsLink(out[1]));
    sources[1]->Disable();
    EXPECT_EQ((std::vector<CLink*> { in[0], in[2] }), Order(pCollectorIn));
    EXPECT_EQ(CLink::kDetachedInput, in[1]->GetFlags() & 0x03);
    EXPECT_EQ(linkCount - 2, s.Contents()->GetLinkCount());

    pSinks[1]->Enable();
    sources[1]->Enable();
    EXPECT_EQ(out, Order(pHubOut));
    EXPECT_EQ(in, Order(pCollectorIn));
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(i, out[i]->GetOutputPosition());
        EXPECT_EQ(i, in[i]->GetInputPosition());
        EXPECT_EQ(0, out[i]->GetFlags() & 0x03);
    }
    EXPECT_EQ(linkCount, s.Contents()->GetLinkCount());
    EXPECT_TRUE(s.Contents()->ContainsLink(out[1]));
    EXPECT_TRUE(s.Contents()->ContainsLink(in[1]));
}

TEST_F(LinkListTest, BothEndsDisabledStillRestoreOnce)
{
    CInst* pFrom = s.Add(m_source);
    CInst* pTo = s.Add(m_sink);
    CLink* pLink = s.Link(pFrom, 0, pTo, 0);
    pTo->Disable();
    pFrom->Disable();
    pTo->Enable();
    pFrom->Enable();
    EXPECT_EQ(1, pFrom->GetOutputAt(0)->GetLinkCount());
    EXPECT_EQ(1, pTo->GetInputAt(0)->GetLinkCount());
    EXPECT_EQ(1, s.Contents()->GetLinkCount());
    EXPECT_EQ(0, pLink->GetFlags() & 0x03);
}

TEST_F(LinkListTest, DetachAndReattachKeepThePlace)
{
    std::vector<CInst*> sources;
    std::vector<CLink*> links;
    CInstInput* pInput = FanIn(3, sources, links)->GetInputAt(0);
    links[0]->Detach(false);
    EXPECT_EQ(0, sources[0]->GetOutputAt(0)->GetLinkCount());
    EXPECT_EQ(2, pInput->GetLinkCount());
    links[0]->Reattach();
    links[0]->Reattach();                               // a second one changes nothing
    EXPECT_EQ(links, Order(pInput));
    EXPECT_EQ(3, s.Contents()->GetLinkCount());
}

// Links taken out and put back, as undo does: the module's list (which
// sets evaluation order and is saved) and every connector's list come back
// in their old order, not with the returning links at the ends.
TEST_F(LinkListTest, TakenOutAndPutBackEveryListKeepsItsOrder)
{
    // A hub feeding three sinks, a middle component between two of them and
    // a collector, and two links from one output into one input, so that
    // links of one component lie between other links in every list.
    CSymbol* pMiddleKind = s.MakeKind({ ConnString, ConnString }, { ConnString, ConnString });
    CInst* pHub = s.Add(m_source);
    CInst* pMiddle = s.Add(pMiddleKind);
    CInst* pCollector = s.Add(m_sink);
    CInst* pSinks[3] = { s.Add(m_sink), s.Add(m_sink), s.Add(m_sink) };
    s.Link(pHub, 0, pSinks[0], 0);
    s.Link(pHub, 0, pMiddle, 0);
    s.Link(pHub, 0, pSinks[1], 0);
    s.Link(pHub, 1, pMiddle, 0);
    s.Link(pMiddle, 0, pCollector, 0);
    s.Link(pHub, 0, pCollector, 0);
    s.Link(pMiddle, 1, pCollector, 0);
    s.Link(pMiddle, 0, pSinks[2], 1);
    s.Link(pHub, 1, pSinks[2], 0);

    const auto snapshot = [&]
    {
        std::vector<std::vector<CLink*>> lists;
        std::vector<CLink*> module;
        for (int i = 0; i < s.Contents()->GetLinkCount(); i++)
            module.push_back(s.Contents()->GetLinkAt(i));
        lists.push_back(module);
        for (int i = 0; i < s.Contents()->GetInstCount(); i++)
        {
            CInst* p = s.Contents()->GetInstAt(i);
            for (int k = 0; k < p->GetInputCount(); k++)
                lists.push_back(Order(p->GetInputAt(static_cast<short>(k))));
            for (int k = 0; k < p->GetOutputCount(); k++)
                lists.push_back(Order(p->GetOutputAt(static_cast<short>(k))));
        }
        return lists;
    };
    CLink* pFirstInMiddle = pMiddle->GetInputAt(0)->GetLink(0);
    CLink* pSecondInMiddle = pMiddle->GetInputAt(0)->GetLink(1);
    struct
    {
        const char* name;
        std::function<void()> takeOut;
        std::function<void()> putBack;
    } cases[] = {
        { "one link", [&] { pFirstInMiddle->Detach(true); }, [&] { pFirstInMiddle->Reattach(); } },
        { "two links, last first",
          [&] { pFirstInMiddle->Detach(true); pSecondInMiddle->Detach(true); },
          [&] { pSecondInMiddle->Reattach(); pFirstInMiddle->Reattach(); } },
        { "an input's links", [&] { pCollector->GetInputAt(0)->DetachLinks(); },
          [&] { pCollector->GetInputAt(0)->AttachLinks(); } },
        { "an output's links", [&] { pHub->GetOutputAt(0)->DetachLinks(); },
          [&] { pHub->GetOutputAt(0)->AttachLinks(); } },
        { "a component", [&] { pMiddle->Disable(); }, [&] { pMiddle->Enable(); } },
        { "two components",
          [&] { pMiddle->Disable(); pHub->Disable(); },
          [&] { pHub->Enable(); pMiddle->Enable(); } },
    };
    for (const auto& c : cases)
    {
        const auto before = snapshot();
        c.takeOut();
        ASSERT_NE(before, snapshot()) << c.name;
        c.putBack();
        EXPECT_EQ(before, snapshot()) << c.name;
    }
}

TEST_F(LinkListTest, AConnectorRefusesItsTwoHundredFiftySeventhLink)
{
    CInst* pHub = s.Add(m_source);
    CLink* pLast = nullptr;
    for (int i = 0; i < CInstConnector::kMaxLinks; i++)
        pLast = s.Link(pHub, 0, s.Add(m_sink), 0);
    ASSERT_NE(nullptr, pLast);
    EXPECT_EQ(255, pLast->GetOutputPosition());
    EXPECT_EQ(0u, s.Messages().GetCount());

    CInst* pExtra = s.Add(m_sink);
    EXPECT_EQ(nullptr, s.Link(pHub, 0, pExtra, 0));
    EXPECT_EQ(CInstConnector::kMaxLinks, pHub->GetOutputAt(0)->GetLinkCount());
    EXPECT_EQ(0, pExtra->GetInputAt(0)->GetLinkCount());
    ASSERT_EQ(1u, s.Messages().GetCount());
    EXPECT_STREQ("CInstCustom::AddLink> a connector takes at most 256 links; the link was not made",
                 s.Messages().GetMessages()[0].text.GetString());

    // A link moved onto the full connector loses that end instead.
    CLink* pOther = s.Link(s.Add(m_source), 0, pExtra, 0);
    pOther->SetOutput(pHub->GetOutputAt(0));
    EXPECT_EQ(nullptr, pOther->GetOutput());
    EXPECT_EQ(2u, s.Messages().GetCount());
}

TEST_F(LinkListTest, DeletingAComponentTakesItsLinksEverywhere)
{
    // A component outside the contents, so that the test may delete it.
    CInst* pLoose = new CInst(&s.Synth(), s.Module(), m_source, 0, 0);
    CInst* pSink = s.Add(m_sink);
    CInst* pOtherSink = s.Add(m_sink);
    CLink* pKept = s.Link(s.Add(m_source), 0, pSink, 0);
    s.Link(pLoose, 0, pSink, 0);
    s.Link(pLoose, 0, pOtherSink, 0);
    s.Link(pLoose, 1, pOtherSink, 1);
    pSink->GetInputAt(0)->MoveLink(-1, 0);          // the loose link first
    delete pLoose;
    EXPECT_EQ(1, pSink->GetInputAt(0)->GetLinkCount());
    EXPECT_EQ(pKept, pSink->GetInputAt(0)->GetLink(0));
    EXPECT_EQ(0, pKept->GetInputPosition());
    EXPECT_EQ(0, pOtherSink->GetInputAt(0)->GetLinkCount());
    EXPECT_EQ(0, pOtherSink->GetInputAt(1)->GetLinkCount());
    EXPECT_EQ(1, s.Contents()->GetLinkCount());
}

// ---- The list itself: every operation against a plain vector doing the
// same, over random runs that cross the lengths where its storage changes
// (two links inside the list, then pool blocks of 4 to 32, then the heap).

struct CListRun
{
    const char* name;
    int maxLength;          // the run grows towards it, then shrinks
    unsigned seed;
};

void PrintTo(const CListRun& c, std::ostream* os)
{
    PrintFields(os, c.name, c.maxLength, c.seed);
}

class LinkListModelTest : public testing::TestWithParam<CListRun>
{
protected:
    static std::vector<CObject*> Items(const CLinkList& list)
    {
        return std::vector<CObject*>(list.begin(), list.end());
    }
};

TEST_P(LinkListModelTest, EveryOperationMatchesAVector)
{
    const CListRun& run = GetParam();
    const size_t objectCount = size_t(run.maxLength) + 1;
    std::unique_ptr<CObject[]> objects(new CObject[objectCount]);
    std::mt19937 random(run.seed);
    CLinkList list;
    std::vector<CObject*> model;
    auto check = [&](const char* what, int step)
    {
        ASSERT_EQ(int(model.size()), list.GetSize()) << what << " at step " << step;
        ASSERT_EQ(model, Items(list)) << what << " at step " << step;
        for (int i = 0; i < list.GetSize(); i++)
            ASSERT_EQ(model[size_t(i)], list[i]) << what << " at step " << step;
    };
    for (int step = 0; step < 40 * run.maxLength; step++)
    {
        // Grows in the first half of the run, shrinks in the second.
        const bool growing = step < 20 * run.maxLength;
        const int length = int(model.size());
        const int choice = int(random() % 8);
        CObject* p = &objects[random() % objectCount];
        if (length < run.maxLength && (length == 0 || (growing ? choice < 5 : choice < 2)))
        {
            const int at = int(random() % unsigned(length + 1));
            if (choice % 2 == 0)
            {
                list.Add(p);
                model.push_back(p);
                check("Add", step);
            }
            else
            {
                list.InsertAt(at, p);
                model.insert(model.begin() + at, p);
                check("InsertAt", step);
            }
        }
        else if (choice == 7)
        {
            // Copies and assignments own their storage: changing the copy
            // leaves the original alone.
            CLinkList copy(list);
            EXPECT_EQ(model, Items(copy));
            CLinkList assigned;
            assigned.Add(p);
            assigned = list;
            EXPECT_EQ(model, Items(assigned));
            if (copy.GetSize() > 0)
            {
                copy[0] = nullptr;
                copy.RemoveAt(copy.GetSize() - 1);
            }
            check("copy", step);
        }
        else if (length > 0)
        {
            const int at = int(random() % unsigned(length));
            list.RemoveAt(at);
            model.erase(model.begin() + at);
            check("RemoveAt", step);
        }
    }
    list.RemoveAll();
    model.clear();
    check("RemoveAll", 0);
    list.Add(&objects[0]);
    model.push_back(&objects[0]);
    check("Add after RemoveAll", 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, LinkListModelTest,
                         testing::Values(CListRun { "UpToTwo", 2, 1 }, CListRun { "UpToFive", 5, 2 },
                                         CListRun { "UpToForty", 40, 3 },
                                         CListRun { "UpToTheConnectorLimit", CInstConnector::kMaxLinks, 4 }),
                         RowName());

}
