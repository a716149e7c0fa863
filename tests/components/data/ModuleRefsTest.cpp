// Pointer, Child, Reference and To Parent MGUI: the module a Pointer
// answers, the child a Child finds, a Reference mirroring its module's
// inputs with one free output and its saved connector types, and the last
// To Parent MGUI of a module being its registration.
#include "DataTestSupport.h"

#include "components/data/InstModuleRefs.h"
#include "core/InstCustom.h"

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

    CInst* pChild = Make(124, 10, 2);
    Link(m_pPointer, 0, pChild, 0);
    CTestSource* pName = Source(ConnString);
    pName->m_text = "Sub";
    Link(pName, 0, pChild, 1);
    Link(pChild, 0, pRef, 0);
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
