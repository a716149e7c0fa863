// Connectors and links under random edits (links made, moved and deleted,
// labels, connectors taken out, put back and deleted, components taken out,
// restored and deleted, undo in reverse order, the history dropped with
// connectors outliving their component) checked against every list after
// each step, then the record round trip of what is left, and every pool
// block given back at the end.
#include "ModuleTestSupport.h"
#include "catalogue/SymbolLibrary.h"

#include "platform/base/BlockPool.h"
#include "support/CaseNames.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

// Kinds with one to four connectors a side (Add, Multiply, Saw, Pack,
// Unpack), made as plain components by stand-ins.
const int kKinds[] = { 15, 20, 27, 205, 206 };

class ConnectorEditTest : public testing::Test
{
protected:
    CTestSchematic s;
    CStandIns m_standIns { "CInstDynAdd", "CInstDynMult", "CInstPolySaw", "CInstPack", "CInstUnpack" };
};

// A connector's links in list order, named by the far end's component
// position and connector index.
std::string Describe(CInstConnector* pConnector, bool input)
{
    std::string text = "[";
    for (int i = 0; i < pConnector->GetLinkCount(); i++)
    {
        CLink* pLink = pConnector->GetLink(i);
        CInstConnector* pFar = input ? static_cast<CInstConnector*>(pLink->GetOutput())
                                     : static_cast<CInstConnector*>(pLink->GetInput());
        text += std::to_string(pFar->GetOwnerIndex()) + ":" + std::to_string(pFar->GetIndex()) + " ";
    }
    return text + "]";
}

// Every component's kind and each linked connector's index and links (a
// loaded component has all its kind's connectors, including those the
// edits deleted, which held no links when saved).
std::vector<std::string> Describe(CInstCustom* pModule)
{
    std::vector<std::string> lines;
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        std::string line = std::to_string(pInst->GetSymbol()->m_kindId) + " in:";
        for (int k = 0; k < pInst->GetInputCount(); k++)
        {
            if (pInst->GetInputAt(short(k))->GetLinkCount() > 0)
                line += std::to_string(k) + Describe(pInst->GetInputAt(short(k)), true);
        }
        line += " out:";
        for (int k = 0; k < pInst->GetOutputCount(); k++)
        {
            if (pInst->GetOutputAt(short(k))->GetLinkCount() > 0)
                line += std::to_string(k) + Describe(pInst->GetOutputAt(short(k)), false);
        }
        lines.push_back(line);
    }
    return lines;
}

// Each connector of each component in the contents knows its owner and
// index, each of its links names it as that end at the link's place in its
// list, and the module's link list holds exactly the links of the inputs.
void ExpectConsistent(CInstCustom* pModule, int step)
{
    CModuleContents* pContents = pModule->GetContents();
    int inputLinks = 0;
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        for (int k = 0; k < pInst->GetInputCount(); k++)
        {
            CInstInput* pInput = pInst->GetInputAt(short(k));
            ASSERT_EQ(pInst, pInput->GetOwner()) << "step " << step;
            ASSERT_EQ(k, pInput->GetIndex()) << "step " << step;
            for (int l = 0; l < pInput->GetLinkCount(); l++)
            {
                CLink* pLink = pInput->GetLink(l);
                ASSERT_EQ(pInput, pLink->GetInput()) << "step " << step;
                ASSERT_EQ(l, pLink->GetInputPosition()) << "step " << step;
                ASSERT_TRUE(pContents->ContainsLink(pLink)) << "step " << step;
                ASSERT_TRUE(pLink->GetOutput()->HasLink(pLink)) << "step " << step;
                inputLinks++;
            }
        }
        for (int k = 0; k < pInst->GetOutputCount(); k++)
        {
            CInstOutput* pOutput = pInst->GetOutputAt(short(k));
            ASSERT_EQ(pInst, pOutput->GetOwner()) << "step " << step;
            ASSERT_EQ(k, pOutput->GetIndex()) << "step " << step;
            for (int l = 0; l < pOutput->GetLinkCount(); l++)
            {
                ASSERT_EQ(pOutput, pOutput->GetLink(l)->GetOutput()) << "step " << step;
                ASSERT_EQ(l, pOutput->GetLink(l)->GetOutputPosition()) << "step " << step;
            }
        }
    }
    ASSERT_EQ(inputLinks, pContents->GetLinkCount()) << "step " << step;
}

constexpr int kRecordVersion = 131;

// What the editor's undo history holds: a connector taken off its component
// (links detached) or a component taken out of the contents.
struct CHeld
{
    CInstConnector* pConnector;     // null for a component
    CInst* pInst;                   // the component, or the connector's owner
    bool input;
    int index;                      // where the connector was
};

}

TEST_F(ConnectorEditTest, AnAppendedConnectorOutlivesTheDescriptorOnes)
{
    // A connector appended past the descriptor's keeps its link while the
    // descriptor's connectors before it are deleted one by one.
    CInst* pSource = Place(s.Module(), 206, 0, 0);
    CInst* pSink = Place(s.Module(), 205, 10, 0);
    CInstInput* pExtra = pSink->AppendInput(0, 20, pSink->GetInputAt(0)->GetType());
    s.Link(pSource, 1, pSink, pExtra->GetIndex());
    for (int k = pSink->GetInputCount() - 2; k >= 0; k--)
        delete pSink->RemoveInputAt(k);
    ASSERT_EQ(1, pSink->GetInputCount());
    EXPECT_EQ(pExtra, pSink->GetInputAt(0));
    EXPECT_EQ(1, pExtra->GetLinkCount());
    EXPECT_EQ(pSource->GetOutputAt(1), pExtra->GetLink(0)->GetOutput());
}

struct CSurgeryRun
{
    const char* name;
    unsigned seed;
    int components;
    int steps;
};

void PrintTo(const CSurgeryRun& c, std::ostream* os)
{
    PrintFields(os, c.name, c.seed, c.components, c.steps);
}

class ConnectorSurgeryTest : public ConnectorEditTest, public testing::WithParamInterface<CSurgeryRun>
{
};

TEST_P(ConnectorSurgeryTest, ListsStayRightAndEveryPoolBlockIsGivenBack)
{
    const CSurgeryRun& run = GetParam();
    // A kind's descriptor is built on its first lookup and kept for the
    // process: every kind built before the count, their blocks are not the
    // run's (the run places kKinds inside modules and reloads its record).
    for (int id = 0; id < kSymbolKindCapacity; id++)
        GetSymbolByKind(id);
    const CPoolStats before = GetPoolStats();
    std::mt19937 random(run.seed);
    // A schematic of its own, so that its arrays are gone too at the end.
    auto pSchematic = std::make_unique<CTestSchematic>();
    CTestSchematic& t = *pSchematic;
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    CModuleContents* pContents = t.Contents();
    std::vector<CHeld> history;                     // undone last in, first out
    std::map<CInstConnector*, std::string> labels;
    int labelCount = 0;

    auto liveInst = [&]() -> CInst* {
        return pContents->GetInstCount() ? pContents->GetInstAt(pick(pContents->GetInstCount())) : nullptr;
    };
    auto linkRandom = [&]() {
        CInst* pFrom = liveInst();
        CInst* pTo = liveInst();
        if (pFrom && pTo && pFrom->GetOutputCount() && pTo->GetInputCount())
            t.Link(pFrom, pick(pFrom->GetOutputCount()), pTo, pick(pTo->GetInputCount()));
    };
    auto randomConnector = [&](CInst* pInst, bool input) -> CInstConnector* {
        const int n = input ? pInst->GetInputCount() : pInst->GetOutputCount();
        if (n == 0)
            return nullptr;
        return input ? static_cast<CInstConnector*>(pInst->GetInputAt(short(pick(n))))
                     : static_cast<CInstConnector*>(pInst->GetOutputAt(short(pick(n))));
    };
    auto deleteConnector = [&](CInstConnector* p, bool input) {
        labels.erase(p);
        if (input)
            delete static_cast<CInstInput*>(p);
        else
            delete static_cast<CInstOutput*>(p);
    };
    auto deleteInst = [&](CInst* pInst) {
        for (int k = 0; k < pInst->GetInputCount(); k++)
            labels.erase(pInst->GetInputAt(short(k)));
        for (int k = 0; k < pInst->GetOutputCount(); k++)
            labels.erase(pInst->GetOutputAt(short(k)));
        delete pInst;
    };
    // The history dropped: everything it holds deleted, newest first, so a
    // connector taken off a component that went later outlives it.
    auto dropHistory = [&]() {
        while (!history.empty())
        {
            const CHeld h = history.back();
            history.pop_back();
            if (h.pConnector)
                deleteConnector(h.pConnector, h.input);
            else
                deleteInst(h.pInst);
        }
    };
    auto undo = [&]() {
        const CHeld h = history.back();
        history.pop_back();
        if (!h.pConnector)
            pContents->RestoreInst(h.pInst);
        else if (h.input)
        {
            h.pInst->InsertInputAt(h.index, static_cast<CInstInput*>(h.pConnector));
            static_cast<CInstInput*>(h.pConnector)->AttachLinks();
        }
        else
        {
            h.pInst->InsertOutputAt(h.index, static_cast<CInstOutput*>(h.pConnector));
            static_cast<CInstOutput*>(h.pConnector)->AttachLinks();
        }
    };
    auto check = [&](CInstCustom* pModule, int step) {
        ExpectConsistent(pModule, step);
        for (const auto& [pConnector, label] : labels)
        {
            if (pConnector->GetOwner() && pConnector->GetOwner()->GetParent() == pModule)
            {
                ASSERT_EQ(label, pConnector->GetLabel().GetString()) << "step " << step;
            }
        }
    };

    auto place = [&]() { Place(t.Module(), kKinds[pick(int(std::size(kKinds)))], pick(100), pick(100)); };
    for (int i = 0; i < run.components; i++)
        place();
    for (int i = 0; i < 3 * run.components; i++)
        linkRandom();

    for (int step = 0; step < run.steps; step++)
    {
        switch (pick(13))
        {
        case 0:
        case 1:
            linkRandom();
            linkRandom();
            break;
        case 2:     // a link deleted
            if (pContents->GetLinkCount() > 0)
            {
                CLink* pLink = pContents->GetLinkAt(pick(pContents->GetLinkCount()));
                pLink->Detach(false);
                delete pLink;
            }
            break;
        case 3:     // links reordered at an input
            if (CInst* pInst = liveInst())
            {
                if (auto* pInput = static_cast<CInstInput*>(randomConnector(pInst, true)))
                    pInput->MoveLink(-1, pick(pInput->GetLinkCount() + 1));
            }
            break;
        case 4:     // a label
            if (CInst* pInst = liveInst())
            {
                if (CInstConnector* p = randomConnector(pInst, pick(2) == 0))
                {
                    labels[p] = "label " + std::to_string(labelCount++);
                    p->SetLabel(CString(labels[p].c_str()));
                }
            }
            break;
        case 5:     // a connector taken off as the editor does (undo kept)
            if (CInst* pInst = liveInst())
            {
                const bool input = pick(2) == 0;
                if (CInstConnector* p = randomConnector(pInst, input))
                {
                    const int index = p->GetIndex();
                    if (input)
                    {
                        static_cast<CInstInput*>(p)->DetachLinks();
                        ASSERT_EQ(p, pInst->RemoveInputAt(index));
                    }
                    else
                    {
                        static_cast<CInstOutput*>(p)->DetachLinks();
                        ASSERT_EQ(p, pInst->RemoveOutputAt(index));
                    }
                    history.push_back({ p, pInst, input, index });
                }
            }
            break;
        case 6:     // a connector deleted at once, links and all (with an
                    // empty history: a detached link there may end at it)
            if (CInst* pInst = history.empty() ? liveInst() : nullptr)
            {
                const bool input = pick(2) == 0;
                if (CInstConnector* p = randomConnector(pInst, input))
                {
                    const int index = p->GetIndex();
                    deleteConnector(input ? static_cast<CInstConnector*>(pInst->RemoveInputAt(index))
                                          : static_cast<CInstConnector*>(pInst->RemoveOutputAt(index)),
                                    input);
                }
            }
            break;
        case 7:     // a component taken out (undo kept)
            if (CInst* pInst = liveInst())
            {
                pContents->RemoveInst(pInst);
                history.push_back({ nullptr, pInst, false, 0 });
            }
            break;
        case 8:     // a component deleted at once (with an empty history)
            if (CInst* pInst = history.empty() ? liveInst() : nullptr)
            {
                pContents->RemoveInst(pInst);
                deleteInst(pInst);
            }
            break;
        case 9:
        case 10:
            if (!history.empty())
                undo();
            break;
        case 11:
            if (pick(3) == 0)
                dropHistory();
            break;
        case 12:
            if (pContents->GetInstCount() < 2 * run.components)
                place();
            break;
        }
        check(t.Module(), step);
        if (HasFatalFailure())
            return;
    }
    if (pick(2) == 0)
        dropHistory();
    while (!history.empty())
        undo();
    check(t.Module(), run.steps);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(labelCount, 0);

    // The record gives back the same links, each at its place in both
    // lists (the plain record keeps no connector label).
    {
        const Bytes record = SaveRecord(t.Module());
        std::unique_ptr<CInstCustom> pLoaded = LoadTopModule(record, kRecordVersion, &t.Synth());
        ExpectConsistent(pLoaded.get(), -1);
        EXPECT_EQ(Describe(t.Module()), Describe(pLoaded.get()));
    }

    // Every component deleted in a random order: every pool block of its
    // connectors and links goes back.
    std::vector<CInst*> all;
    while (pContents->GetInstCount() > 0)
    {
        CInst* pInst = pContents->GetInstAt(pContents->GetInstCount() - 1);
        pContents->RemoveInst(pInst);
        all.push_back(pInst);
    }
    std::shuffle(all.begin(), all.end(), random);
    for (CInst* pInst : all)
        deleteInst(pInst);
    pSchematic.reset();
    if (IsPoolActive())
    {
        EXPECT_EQ(before.blocksInUse, GetPoolStats().blocksInUse);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ConnectorSurgeryTest,
                         testing::Values(CSurgeryRun { "Few", 1, 4, 300 }, CSurgeryRun { "Some", 2, 12, 600 },
                                         CSurgeryRun { "Many", 3, 40, 1500 }),
                         RowName());
