// Pointer, Child, Reference and To Parent MGUI: the module a Pointer
// answers, the child a Child finds, a Reference mirroring its module's
// inputs with one free output and its saved connector types, and the last
// To Parent MGUI of a module being its registration.
#include "DataTestSupport.h"

#include "components/data/InstModuleRefs.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/support/BuildFolder.h"

TEST(ModuleRefs, PointerAnswersTheModuleItSitsIn)
{
    RegisterAllKinds(CInstFactory::Instance());
    CTestSchematic s;
    CInst* pPointer = Place(s.Module(), 121, 2, 2);
    EXPECT_EQ(s.Module(), pPointer->GetOutputAt(0)->R2L_GetInstCustom(s.Synth().NewTriggerId()));
}

class ModuleRefsTest : public CDataTest
{
protected:
    ModuleRefsTest()
    {
        m_pPointer = Make(121, 2, 2);
        m_pSub = PlaceModule(s.Module(), 20, 2, "Sub");
        Place(m_pSub, 3, 2, 2);     // a Float module input
        Place(m_pSub, 2, 2, 6);     // a String module input
        m_pSub->UpdateConnectors();
    }

    // Input 0 of the reference fed by a Child that finds "Sub".
    void ReferToSub(CInst* pRef)
    {
        CInst* pChild = Make(124, 10, 2);
        Link(m_pPointer, 0, pChild, 0);
        CTestSource* pName = Source(ConnString);
        pName->m_text = "Sub";
        Link(pName, 0, pChild, 1);
        Link(pChild, 0, pRef, 0);
    }

    CInst* m_pPointer = nullptr;
    CInstCustom* m_pSub = nullptr;
};

TEST_F(ModuleRefsTest, ChildFindsASubModuleByItsExactCaption)
{
    Place(s.Module(), 11, 30, 2, "Sub");    // a Float constant of the same caption: skipped
    PlaceModule(s.Module(), 40, 2, "");
    CInst* pChild = Make(124, 10, 2);
    Link(m_pPointer, 0, pChild, 0);
    CTestSource* pName = Source(ConnString);
    Link(pName, 0, pChild, 1);
    struct { const char* name; bool found; const char* caption; } cases[] = {
        { "Sub", true, "Sub" }, { "sub", false, "" }, { "", true, "" },
    };
    for (const auto& c : cases)
    {
        pName->m_text = c.name;
        CInstCustom* pFound = pChild->GetOutputAt(0)->R2L_GetInstCustom(Id());
        ASSERT_EQ(c.found, pFound != nullptr) << Quoted(c.name);
        if (pFound)
        {
            EXPECT_EQ(CString(c.caption), pFound->GetCaption());
        }
    }
}

TEST_F(ModuleRefsTest, AReferenceMirrorsItsModulesInputsAndKeepsOneFreeOutput)
{
    auto* pRef = MakeAs<CInstReference>(120, 10, 10);
    EXPECT_TRUE(pRef->IsReference());
    EXPECT_EQ(nullptr, pRef->Refresh());

    ReferToSub(pRef);
    ASSERT_EQ(m_pSub, pRef->Refresh());
    ASSERT_EQ(3, pRef->GetInputCount());
    EXPECT_EQ(ConnPointer, pRef->GetInputConnector(0)->GetType());
    EXPECT_EQ(m_pSub->GetInputConnector(0)->GetType(), pRef->GetInputConnector(1)->GetType());
    EXPECT_EQ(m_pSub->GetInputConnector(1)->GetType(), pRef->GetInputConnector(2)->GetType());

    // Linking the free output adds another at the next edit.
    CTestSink* pSink = Sink(1, ConnFloat);
    Link(pRef, 0, pSink, 0);
    pRef->Reset();
    EXPECT_EQ(2, pRef->GetOutputCount());

    // The connector types are saved and come back.
    const Bytes saved = SavedData(pRef);
    auto* pCopy = MakeAs<CInstReference>(120, 10, 30);
    LoadSavedData(pCopy, saved, 131);
    ASSERT_EQ(pRef->GetInputCount(), pCopy->GetInputCount());
    ASSERT_EQ(pRef->GetOutputCount(), pCopy->GetOutputCount());
    for (int i = 0; i < pRef->GetInputCount(); i++)
        EXPECT_EQ(pRef->GetInputConnector(i)->GetType(), pCopy->GetInputConnector(i)->GetType()) << i;

    // Unlinking input 0 leaves every mirrored input Template.
    CLink* pLink = pRef->GetInputConnector(0)->GetLink(0);
    pLink->Detach(true);
    delete pLink;
    EXPECT_EQ(nullptr, pRef->Refresh());
    EXPECT_EQ(ConnTemplate, pRef->GetInputConnector(1)->GetType());
}

namespace
{

// A front panel's only drawing component: fills all it is asked to draw
// (the panel clips it to the area) and counts the draws.
class CFaceProbe : public CInst
{
public:
    static constexpr gfx::ARGB kColour = 0xFF20A040;
    using CInst::CInst;
    void L2R_Draw(uint32_t, gfx::Graphics* pGraphics, float originX, float originY, float scale, int, void*,
                  const Area*) override
    {
        m_draws++;
        gfx::SolidBrush fill{ gfx::Color(kColour) };
        pGraphics->FillRectangle(&fill, gfx::RectF(originX * scale - 500, originY * scale - 500, 2000, 2000));
    }
    int m_draws = 0;
};

uint32_t PixelAtGrid(const gfx::Bitmap& bitmap, float gx, float gy, float scale)
{
    gfx::Color colour;
    bitmap.GetPixel(int(gx * scale), int(gy * scale), &colour);
    return colour.GetValue();
}

}

TEST_F(ModuleRefsTest, AReferenceDrawsItsModulesFaceInItsOwnPlace)
{
    constexpr float kScale = 8.0f;
    constexpr gfx::ARGB kGround = 0xFFE0E0E0;
    // The module shows a front panel.
    auto* pStart = static_cast<CInstModStart*>(Place(m_pSub, 16, 0, 0));
    ASSERT_EQ(pStart, m_pSub->GetShownPanel());
    pStart->SetPanelSize(8, 6);
    pStart->SetArea(2, 1, 4, 3, true);
    m_pSub->RefreshPanel();
    auto* pProbe = new CFaceProbe(&s.Synth(), m_pSub, s.MakeKind({ ConnView }, {}, 903), 0, 12);
    m_pSub->GetContents()->AddInstance(pProbe);
    ASSERT_NE(nullptr, LinkAsEditor(m_pSub, pStart, 0, pProbe, 0));

    auto* pRef = MakeAs<CInstReference>(120, 10, 12);
    gfx::Bitmap bitmap(int(40 * kScale), int(24 * kScale));
    auto drawRef = [&] {
        gfx::Graphics graphics(&bitmap);
        graphics.Clear(gfx::Color(kGround));
        pRef->Draw(graphics, kScale, nullptr, nullptr);
    };

    // Without a module the component draws its own box.
    drawRef();
    EXPECT_EQ(0, pProbe->m_draws);
    EXPECT_NE(kGround, PixelAtGrid(bitmap, 10 + 2.5f, 12 + 2.5f, kScale)) << "the kind's own box";

    ReferToSub(pRef);
    drawRef();
    EXPECT_EQ(gfx::Ok, bitmap.Save(BuildFolderFile("reference-face.png").c_str(), "image/png"));

    EXPECT_EQ(1, pProbe->m_draws);
    // The panel area (as the start settled it) at the Reference's place
    // plus the panel offset.
    const Area& a = pStart->GetArea();
    ASSERT_GT(a.width, 1.0f);
    ASSERT_GT(a.height, 1.0f);
    const float left = 10 + a.x, top = 12 + a.y;
    EXPECT_EQ(CFaceProbe::kColour, PixelAtGrid(bitmap, left + 0.2f, top + 0.2f, kScale)) << "area's top left";
    EXPECT_EQ(CFaceProbe::kColour, PixelAtGrid(bitmap, left + a.width - 0.2f, top + a.height - 0.2f, kScale))
        << "area's bottom right";
    EXPECT_NE(CFaceProbe::kColour, PixelAtGrid(bitmap, left + a.width + 0.5f, top + 0.5f, kScale))
        << "clipped right of the area";
    EXPECT_NE(CFaceProbe::kColour, PixelAtGrid(bitmap, left + 0.5f, top + a.height + 0.5f, kScale))
        << "clipped below the area";
    // Nothing at the module's own place.
    EXPECT_EQ(kGround, PixelAtGrid(bitmap, 20 + a.x + 0.5f, 2 + a.y + 0.5f, kScale)) << "the module's own place";
    // The Reference's own glyphs: input 0 at its left edge.
    int x, y, w, h;
    pRef->GetRect(&x, &y, &w, &h, kScale);
    EXPECT_EQ(9 * 8, x);
    EXPECT_EQ(12 * 8, y);
}

TEST_F(ModuleRefsTest, ASavedReferenceCountBeyondTheBytesFailsTheLoad)
{
    auto* pRef = MakeAs<CInstReference>(120, 10, 10);
    EXPECT_THROW(LoadSavedData(pRef, CBytes().I32(200).I32(ConnFloat).Get(), 131), CException);
    EXPECT_THROW(LoadSavedData(pRef, CBytes().I32(100000).Get(), 131), CException);
}

TEST_F(ModuleRefsTest, TheLastToParentMguiOfAModuleIsItsRegistration)
{
    CInst* pFirst = Place(m_pSub, 188, 10, 2);
    CInst* pSecond = Place(m_pSub, 188, 10, 8);
    EXPECT_EQ(pSecond, CInstViewInParent::RegisteredFor(m_pSub));
    pFirst->Disable();                      // not the registration: it stays
    EXPECT_EQ(pSecond, CInstViewInParent::RegisteredFor(m_pSub));
    pFirst->Enable();
    EXPECT_EQ(pFirst, CInstViewInParent::RegisteredFor(m_pSub));
    pFirst->Disable();
    EXPECT_EQ(nullptr, CInstViewInParent::RegisteredFor(m_pSub));
    // In the top module a request goes nowhere.
    CInst* pTop = Make(188, 50, 2);
    float x = 0, y = 0, w = 0, h = 0;
    EXPECT_FALSE(pTop->R2L_GetWndArea(Id(), &x, &y, &w, &h, 0));
}
