// Built-in modules and the pseudo connectors. The "MODULE" resources of the
// property editors hold GUI components: their writer and loading tests are
// tests/components/gui/EditorModulesTest.cpp (the de-zipper's 198 is
// tests/components/stream/DezipperTest.cpp).
#include "ModuleTestSupport.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/PseudoConnectors.h"

namespace
{

class BuiltInModuleTest : public testing::Test
{
protected:
    std::unique_ptr<CStandIn> m_pInner;     // outlives the schematic
    CTestSchematic s;
};

}

TEST_F(BuiltInModuleTest, AnIdWithoutAResourceLoadsNothing)
{
    EXPECT_EQ(nullptr, LoadModuleResource(999, &s.Synth()));
    EXPECT_EQ(0u, s.Messages().GetCount());
}

namespace
{

// A wrapper whose input 0 belongs, for traffic, to a component inside it.
class CWrapper : public CInst
{
public:
    CWrapper(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, CInst* pInner)
        : CInst(pSynth, pParent, pSymbol, x, y)
    {
        auto* pInput = new CInstPsuedoInput(pInner, this, 0, 2, ConnTrigger);
        pInput->SetType(ConnTrigger);
        pInput->SetIndex(0);
        m_inputs.Add(pInput);
    }
};

}

TEST_F(BuiltInModuleTest, PseudoInputIsPlacedForItsWrapperAndFeedsItsOwner)
{
    // The inner component lives outside the schematic and outlives it: the
    // wrapper's connector names it until the wrapper goes.
    m_pInner = std::make_unique<CStandIn>(&s.Synth(), nullptr, nullptr, 0, 0);
    CStandIn* pInner = m_pInner.get();
    CStandIn* pSource = s.Add<CStandIn>(s.MakeKind({}, { ConnTrigger }), 1, 1);
    CWrapper* pWrapper = new CWrapper(&s.Synth(), s.Module(), nullptr, 30, 40, pInner);
    s.Contents()->AddInstance(pWrapper);
    CInstInput* pPseudo = pWrapper->GetInputAt(0);
    EXPECT_EQ(30, pPseudo->GetGridX());
    EXPECT_EQ(42, pPseudo->GetGridY());
    EXPECT_EQ(pWrapper, pPseudo->GetOwner());
    EXPECT_TRUE(pPseudo->IsOwner(pInner));
    EXPECT_TRUE(pPseudo->IsOwner(pWrapper));

    CLink* pLink = s.Link(pSource, 0, pWrapper, 0);
    ASSERT_NE(nullptr, pLink);
    const Bytes record = [&]
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        pLink->SaveBin(ar);
        ar.Close();
        return Bytes(file.GetData(), file.GetData() + file.GetLength());
    }();
    ASSERT_GE(record.size(), 5u);
    EXPECT_EQ(pWrapper->GetArrayPosition(), record[4] | (record[5] << 8)) << "the wrapper's array position";

    pSource->GetOutputAt(0)->L2R_TriggerId(s.Synth().NewTriggerId());
    EXPECT_EQ(std::vector<int>{ 0 }, pInner->m_triggers) << "traffic reaches the owner";
}
