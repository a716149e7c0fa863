// The after-load walks of a module loaded inside another: a module with no
// connectors whose components keep their type walks inside runs them as
// soon as it is loaded, and every connector type comes out as when the
// same module is run after the whole load; any other module leaves its
// components for the run after the load.
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "tests/support/ComponentKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace ComponentKinds;

CInst* Place(CSynth& synth, CInstCustom* pModule, int kind)
{
    CInst* pInst = pModule->NewInst(&synth, pModule, kind, 0, 0);
    EXPECT_NE(nullptr, pInst) << "kind " << kind;
    pModule->GetContents()->AddInstance(pInst);
    return pInst;
}

CInstCustom* PlaceModule(CSynth& synth, CInstCustom* pParent)
{
    return static_cast<CInstCustom*>(Place(synth, pParent, kModuleKind));
}

void Link(CInstCustom* pModule, CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
{
    EXPECT_TRUE(pModule->AddLink(pFrom, pTo, outIndex, inIndex));
}

// Groups Pack -> Saw -> Unpack -> Add (its four lanes) -> Multiply, each
// Multiply into the next group's Pack; answers the first Pack.
CInst* PlaceChain(CSynth& synth, CInstCustom* pModule, int groups)
{
    CInst* pFirst = nullptr;
    CInst* pPrevious = nullptr;
    for (int g = 0; g < groups; g++)
    {
        CInst* pPack = Place(synth, pModule, kPackKind);
        if (pPrevious)
            Link(pModule, pPrevious, 0, pPack, 0);
        pFirst = pFirst ? pFirst : pPack;
        CInst* pSaw = Place(synth, pModule, kSawKind);
        Link(pModule, pPack, 0, pSaw, 0);
        CInst* pUnpack = Place(synth, pModule, kUnpackKind);
        Link(pModule, pSaw, 0, pUnpack, 0);
        CInst* pAdd = Place(synth, pModule, kAddKind);
        for (int lane = 0; lane < 4; lane++)
            Link(pModule, pUnpack, lane, pAdd, 0);
        pPrevious = Place(synth, pModule, kMultKind);
        Link(pModule, pAdd, 0, pPrevious, 0);
    }
    return pFirst;
}

std::vector<uint8_t> Record(CInstCustom* pModule)
{
    CMemFile file(1 << 16);
    CArchive ar(&file, CArchive::store);
    pModule->SaveBin(ar);
    ar.Close();
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength());
}

// Every connector's type, component by component, modules walked into.
void DescribeTypes(CInstCustom* pModule, std::string* pText)
{
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        *pText += std::to_string(pInst->GetSymbol()->m_kindId) + " in";
        for (int k = 0; k < pInst->GetInputCount(); k++)
            *pText += " " + std::to_string(pInst->GetInputAt(short(k))->GetType());
        *pText += " out";
        for (int k = 0; k < pInst->GetOutputCount(); k++)
            *pText += " " + std::to_string(pInst->GetOutputAt(short(k))->GetType());
        *pText += "\n";
        if (pInst->IsModule())
        {
            *pText += "{\n";
            DescribeTypes(static_cast<CInstCustom*>(pInst), pText);
            *pText += "}\n";
        }
    }
}

// A record loaded as the run-time loads its document's top module.
struct CLoaded
{
    size_t pendingAfterRecord = 0;  // after-load entries left when the record was read
    std::string typesBeforeRun;     // the top module's types then
    std::string typesAfterRun;      // and after the run after the load
};

CLoaded Load(const std::vector<uint8_t>& record)
{
    CSynth synth;
    CMemFile file(const_cast<uint8_t*>(record.data()), record.size());
    CArchive ar(&file, CArchive::load);
    CInstCustom* pRoot = synth.GetRootModule();
    auto* pTop = new CInstCustom(&synth, pRoot, nullptr, 10, 10);
    int16_t typeId = 0;
    ar >> typeId;
    synth.SetLoading(true);
    pTop->LoadBin(ar, CurrentFileVersion());
    pRoot->GetContents()->AddInstance(pTop);
    synth.SetLoading(false);
    CLoaded loaded;
    loaded.pendingAfterRecord = synth.MarkAfterLoad().count;
    DescribeTypes(pTop, &loaded.typesBeforeRun);
    synth.RunAfterLoad();
    DescribeTypes(pTop, &loaded.typesAfterRun);
    ar.Close();
    return loaded;
}

class ModuleAfterLoadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }
};

// Closed modules, one inside another too: each runs its walks when loaded,
// with the types the run after the whole load gives the same module loaded
// on its own (where nothing runs before that run).
TEST_F(ModuleAfterLoadTest, ClosedModulesRunTheirWalksWhenLoadedWithTheSameTypes)
{
    CSynth synth;
    CInstCustom* pTop = PlaceModule(synth, synth.GetRootModule());
    CInstCustom* pOuter = PlaceModule(synth, pTop);
    PlaceChain(synth, pOuter, 3);
    CInstCustom* pInner = PlaceModule(synth, pOuter);
    PlaceChain(synth, pInner, 2);
    PlaceChain(synth, pOuter, 1);

    // Each module on its own as the top: its own components wait (a Pack
    // and an Unpack a group), a module inside runs when loaded.
    const CLoaded inner = Load(Record(pInner));
    const CLoaded outer = Load(Record(pOuter));
    const CLoaded top = Load(Record(pTop));
    EXPECT_EQ(4u, inner.pendingAfterRecord);
    EXPECT_EQ(8u, outer.pendingAfterRecord);
    EXPECT_EQ(0u, top.pendingAfterRecord);
    // The walks set types that the record alone does not give.
    EXPECT_NE(inner.typesBeforeRun, inner.typesAfterRun);
    EXPECT_NE(outer.typesBeforeRun, outer.typesAfterRun);
    EXPECT_NE(std::string::npos, outer.typesAfterRun.find("{\n" + inner.typesAfterRun + "}\n"));
    EXPECT_EQ("1 in out\n{\n" + outer.typesAfterRun + "}\n", top.typesAfterRun);
}

// A module that can be reached from outside, or that holds a component
// whose walks may go past it, keeps its components for the run after the
// load.
TEST_F(ModuleAfterLoadTest, OpenModulesWaitForTheRunAfterTheLoad)
{
    const struct
    {
        const char* name;
        int kind;           // placed in the module beside its chain
        bool linkedIn;      // linked from a Multiply outside to the chain
    } cases[] = {
        { "a module input", kMonoInKind, true },
        { "a component that promises nothing of its walks", kFloatKind, false },
    };
    for (const auto& c : cases)
    {
        CSynth synth;
        CInstCustom* pTop = PlaceModule(synth, synth.GetRootModule());
        CInstCustom* pModule = PlaceModule(synth, pTop);
        CInst* pFirstPack = PlaceChain(synth, pModule, 2);
        CInst* pPlaced = Place(synth, pModule, c.kind);
        if (c.linkedIn)
        {
            Link(pModule, pPlaced, 0, pFirstPack, 0);
            ASSERT_EQ(1, pModule->GetInputCount()) << c.name;
            CInst* pOutside = Place(synth, pTop, kMultKind);
            Link(pTop, pOutside, 0, pModule, 0);
        }
        // As many wait as when the module is loaded on its own as the top.
        const size_t alone = Load(Record(pModule)).pendingAfterRecord;
        EXPECT_LE(4u, alone) << c.name;
        EXPECT_EQ(alone, Load(Record(pTop)).pendingAfterRecord) << c.name;
    }
}

}
