// Built-in modules: the "MODULE" resources are written by the code below
// and must equal the embedded files (SCHEMATIC_REGENERATE_FIXTURES=1
// rewrites resources/MODULE from it); loading them as free-standing modules
// and as CInstCustomPrimitive; and the pseudo connectors.
#include "ModuleTestSupport.h"

#include "catalogue/ConnType.h"
#include "core/InstCustomPrimitive.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/InstWirelessIn.h"
#include "core/PseudoConnectors.h"
#include "platform/resources/Resources.h"

namespace
{

constexpr int kCurrent = 131;
// A primitive module over a resource the core can load on its own (the
// de-zipper's own module 198 holds stream components: its writer and tests
// are tests/components/stream/DezipperTest.cpp).
constexpr int kPrimitiveResource = 184;
constexpr int kDezipperKind = 535;

// One built-in property editor: module inputs value (0), caption (1) and
// empty text (2), a module output handing the edit back, and the editor's
// panel: a "Properties" View wireless input feeding a GUI Object. The drawn
// editor that joins value and output sits between them later.
struct CBuiltIn
{
    int id;
    const char* file;
    const char* caption;
    int inKind;
    int outKind;
    int fixedType;          // for the template kinds; 0 otherwise
};

const CBuiltIn s_builtIns[] =
{
    { 184, "184-edit-control.bin", "EditControl", 2, 4, 0 },
    { 185, "185-colour-control.bin", "ColourControl", 80, 81, 0 },
    { 186, "186-push-button.bin", "PushButton", 112, 113, 0 },
    { 187, "187-check-box.bin", "CheckBox", 138, 139, ConnBoolean },
    { 188, "188-drop-list.bin", "Drop List", 91, 92, 0 },
};

constexpr int kStringInKind = 2;
constexpr int kGuiObjectKind = 146;

// The resource bytes: length of what follows the version, version, record.
Bytes BuildResource(const CBuiltIn& b)
{
    CInstCustom module(nullptr, nullptr, GetSymbolByKind(1), 0, 0);
    module.SetCaption(b.caption);
    CInst* pIn = Place(&module, b.inKind, 0, 2, "value");
    Place(&module, kStringInKind, 0, 6, "caption");
    Place(&module, kStringInKind, 0, 10, "empty");
    CInst* pOut = Place(&module, b.outKind, 20, 2, "edit");
    CInst* pWireless = Place(&module, CInstWirelessIn::kTypeId, 0, 14, "Properties");
    pWireless->SetOutputType(0, ConnView);
    CInst* pView = Place(&module, kGuiObjectKind, 10, 14, "panel");
    module.AddLink(pWireless, pView, 0, 0);
    module.UpdateConnectors();
    module.Resize(8.0f, 0.0f);
    if (b.fixedType != 0)
    {
        pIn->SetOutputType(0, b.fixedType);
        pOut->SetInputType(0, b.fixedType);
    }
    const Bytes record = SaveRecord(&module);
    CBytes bytes;
    bytes.I32(static_cast<int32_t>(record.size())).I16(kCurrent).Append(record);
    return bytes.Get();
}

CInst* CreateDezipper(const CInstMakeArgs& a)
{
    return new CInstCustomPrimitive(a.pSynth, a.pParent, a.pSymbol, a.x, a.y, kPrimitiveResource);
}

class BuiltInModuleTest : public testing::Test
{
protected:
    std::unique_ptr<CStandIn> m_pInner;     // outlives the schematic
    CTestSchematic s;
};

}

TEST_F(BuiltInModuleTest, EmbeddedResourcesAreWhatTheWriterWrites)
{
    for (const CBuiltIn& b : s_builtIns)
    {
        const Bytes built = BuildResource(b);
        ExpectMatchesFile(built, RepositoryPath(std::string("resources/MODULE/") + b.file));
        if (RegenerateFixtures())
            continue;
        CResourceData embedded;
        ASSERT_TRUE(FindEmbeddedResource("MODULE", static_cast<unsigned>(b.id), &embedded)) << b.id;
        EXPECT_TRUE(Bytes(embedded.data, embedded.data + embedded.size) == built) << b.id << " (rebuild to embed)";
    }
}

TEST_F(BuiltInModuleTest, LoadModuleResourceBuildsEachModule)
{
    for (const CBuiltIn& b : s_builtIns)
    {
        std::unique_ptr<CInstCustom> pModule(LoadModuleResource(b.id, &s.Synth()));
        ASSERT_NE(nullptr, pModule) << b.id;
        EXPECT_EQ(CString(b.caption), pModule->GetCaption());
        EXPECT_EQ(3, pModule->GetInputCount()) << b.id;
        ASSERT_EQ(1, pModule->GetOutputCount()) << b.id;
        EXPECT_EQ(0, pModule->GetModuleId());
        EXPECT_EQ(6, pModule->GetContents()->GetInstCount()) << b.id;
        EXPECT_EQ(1, pModule->GetContents()->GetLinkCount()) << "wireless input into the GUI Object";
        EXPECT_FALSE(s.Synth().IsLoading());
    }
    EXPECT_EQ(nullptr, LoadModuleResource(999, &s.Synth()));
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(BuiltInModuleTest, PrimitiveModuleRebuildsItsContentsFromTheResource)
{
    CScopedKindClass dezipper(CInstFactory::Instance(), { "CInstDezip2", &CreateDezipper });
    CInstCustom* pDezip = static_cast<CInstCustom*>(Place(s.Module(), kDezipperKind, 14, 16, "smooth"));
    ASSERT_NE(nullptr, pDezip);
    EXPECT_EQ(14, pDezip->GetX());
    EXPECT_EQ(16, pDezip->GetY());
    ASSERT_EQ(3, pDezip->GetInputCount());
    ASSERT_EQ(1, pDezip->GetOutputCount());
    EXPECT_EQ(3, pDezip->GetInputAt(0)->GetYOffset());
    EXPECT_EQ(pDezip->GetBoxOffsetX() + 1, pDezip->GetInputAt(0)->GetXOffset());
    EXPECT_EQ(pDezip->GetPanelWidth() + pDezip->GetBoxOffsetX() + 1, pDezip->GetOutputAt(0)->GetXOffset());

    // Stored as its type id, position and caption only.
    const Bytes record = SaveRecord(pDezip);
    CBytes expected;
    expected.I16(kDezipperKind).I16(14).I16(16).Str("smooth");
    EXPECT_TRUE(expected.Get() == record);

    auto pBack = LoadTopModule(SaveRecord(s.Module()), kCurrent, &s.Synth());
    CInstCustom* pLoaded = static_cast<CInstCustom*>(pBack->GetContents()->GetInstAt(0));
    ASSERT_TRUE(pLoaded && pLoaded->IsModule());
    EXPECT_EQ(CString("smooth"), pLoaded->GetCaption());
    EXPECT_EQ(6, pLoaded->GetContents()->GetInstCount());
    EXPECT_EQ(3, pLoaded->GetInputCount());

    CInst* pCopy = pDezip->Duplicate(s.Module());
    ASSERT_NE(nullptr, pCopy);
    EXPECT_EQ(6, static_cast<CInstCustom*>(pCopy)->GetContents()->GetInstCount());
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
