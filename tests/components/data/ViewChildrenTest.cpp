// To Child MGUIs with To Parent MGUI: a module's front panel shows the
// panels of sub-modules that join it without links; requests from an inner
// panel (redraws, window areas, the mouse capture) reach the panel above.
#include "DataTestSupport.h"

#include "components/data/InstModuleRefs.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/Link.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/support/BuildFolder.h"

#include <string>
#include <vector>

namespace
{

constexpr float kScale = 8.0f;
constexpr gfx::ARGB kGround = 0xFFE0E0E0;

// An inner panel's only drawing component: fills all it is asked to draw
// (its panel clips it to the area) and logs draws and mouse events.
class CJoinedPanelProbe : public CInst
{
public:
    using CInst::CInst;
    void L2R_Draw(uint32_t, gfx::Graphics* pGraphics, float, float, float, int, void*, const Area*) override
    {
        m_pLog->push_back("draw " + m_name);
        gfx::SolidBrush fill{ gfx::Color(m_colour) };
        pGraphics->FillRectangle(&fill, gfx::RectF(-2000, -2000, 4000, 4000));
    }
    void L2R_Mouse(uint32_t, MouseEvent*, int) override { m_pLog->push_back("mouse " + m_name); }

    std::vector<std::string>* m_pLog = nullptr;
    std::string m_name;
    gfx::ARGB m_colour = 0xFF20A040;
};

// Stands above the outer panel, where a window would: records the areas
// it is asked to redraw and answers window-area queries with its offset.
class CWindowStandIn : public CInst
{
public:
    static constexpr float kLeft = 100.0f;
    static constexpr float kTop = 50.0f;
    using CInst::CInst;
    void R2L_InvalidateArea(uint32_t, const Area* pArea, int) override { m_invalidated.push_back(*pArea); }
    bool R2L_GetWndArea(uint32_t, float* pX, float* pY, float*, float*, int) override
    {
        *pX += kLeft;
        *pY += kTop;
        return true;
    }
    std::vector<Area> m_invalidated;
};

uint32_t PixelAtGrid(const gfx::Bitmap& bitmap, float gx, float gy)
{
    gfx::Color colour;
    bitmap.GetPixel(int(gx * kScale), int(gy * kScale), &colour);
    return colour.GetValue();
}

}

// Top > Outer (front panel feeding a To Child MGUIs) > Inner modules, each
// with a front panel whose View input comes from a To Parent MGUI.
class ViewChildrenTest : public CDataTest
{
protected:
    ViewChildrenTest()
    {
        m_pOuter = PlaceModule(s.Module(), 20, 2, "Outer");
        m_pOuterStart = static_cast<CInstModStart*>(Place(m_pOuter, 16, 0, 0));
        m_pOuterStart->SetPanelSize(24, 14);
        m_pOuterStart->SetArea(1, 1, 20, 12, true);
        m_pWindow = new CWindowStandIn(&s.Synth(), m_pOuter, s.MakeKind({}, { ConnView }, 904), 0, 20);
        m_pOuter->GetContents()->AddInstance(m_pWindow);
        EXPECT_NE(nullptr, LinkAsEditor(m_pOuter, m_pWindow, 0, m_pOuterStart, 0));
    }

    CInstViewChildren* AddViewChildren()
    {
        auto* pViewChildren = dynamic_cast<CInstViewChildren*>(Place(m_pOuter, 187, 10, 0));
        EXPECT_NE(nullptr, pViewChildren);
        EXPECT_NE(nullptr, LinkAsEditor(m_pOuter, m_pOuterStart, 0, pViewChildren, 0));
        return pViewChildren;
    }

    struct Inner
    {
        CInstCustom* pModule;
        CInstModStart* pStart;
        CInst* pToParent;
        CJoinedPanelProbe* pProbe;
    };
    // A sub-module of pIn whose panel (8 by 5, area 4 by 2) sits at (x, y)
    // of the panel above.
    Inner AddInner(CInstCustom* pIn, const char* name, float x, float y)
    {
        Inner inner {};
        inner.pModule = PlaceModule(pIn, 30, 2 + 10 * pIn->GetContents()->GetInstCount(), name);
        inner.pStart = static_cast<CInstModStart*>(Place(inner.pModule, 16, 0, 0));
        inner.pStart->SetPanelSize(8, 5);
        inner.pStart->SetArea(1, 1, 4, 2, true);
        inner.pStart->SetOrigin(x, y);
        inner.pToParent = Place(inner.pModule, 188, 0, 10);
        EXPECT_NE(nullptr, LinkAsEditor(inner.pModule, inner.pToParent, 0, inner.pStart, 0));
        inner.pProbe = new CJoinedPanelProbe(&s.Synth(), inner.pModule, s.MakeKind({ ConnView }, {}, 903), 10, 0);
        inner.pProbe->m_pLog = &m_log;
        inner.pProbe->m_name = name;
        inner.pModule->GetContents()->AddInstance(inner.pProbe);
        EXPECT_NE(nullptr, LinkAsEditor(inner.pModule, inner.pStart, 0, inner.pProbe, 0));
        return inner;
    }

    const gfx::Bitmap& DrawOuterPanel()
    {
        gfx::Graphics graphics(&m_bitmap);
        graphics.Clear(gfx::Color(kGround));
        m_pOuterStart->DrawPanel(0, 0, graphics, kScale);
        return m_bitmap;
    }

    CInstCustom* m_pOuter = nullptr;
    CInstModStart* m_pOuterStart = nullptr;
    CWindowStandIn* m_pWindow = nullptr;
    std::vector<std::string> m_log;
    gfx::Bitmap m_bitmap { int(24 * kScale), int(14 * kScale) };
};

TEST_F(ViewChildrenTest, TheInnerPanelIsDrawnInTheOuterPanelAtItsOrigin)
{
    AddViewChildren();
    Inner inner = AddInner(m_pOuter, "inner", 6, 3);
    const gfx::Bitmap& bitmap = DrawOuterPanel();
    EXPECT_EQ(gfx::Ok, bitmap.Save(BuildFolderFile("view-children.png").c_str(), "image/png"));

    const std::vector<std::string> expected { "draw inner" };
    EXPECT_EQ(expected, m_log);
    const gfx::ARGB colour = inner.pProbe->m_colour;
    // The inner area (4 by 2) at the inner panel's origin (6, 3).
    EXPECT_EQ(colour, PixelAtGrid(bitmap, 6.2f, 3.2f)) << "area's top left";
    EXPECT_EQ(colour, PixelAtGrid(bitmap, 9.8f, 4.8f)) << "area's bottom right";
    EXPECT_EQ(kGround, PixelAtGrid(bitmap, 10.5f, 3.5f)) << "clipped right of the area";
    EXPECT_EQ(kGround, PixelAtGrid(bitmap, 6.5f, 5.5f)) << "clipped below the area";
    EXPECT_EQ(kGround, PixelAtGrid(bitmap, 5.5f, 3.5f)) << "left of the origin";
}

TEST_F(ViewChildrenTest, WithoutToChildMguisNothingIsDrawnAndRequestsEndAtTheInnerPanel)
{
    Inner inner = AddInner(m_pOuter, "inner", 6, 3);
    const gfx::Bitmap& bitmap = DrawOuterPanel();
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(kGround, PixelAtGrid(bitmap, 7.0f, 4.0f));
    inner.pStart->R2L_Invalidate(Id(), 0);
    EXPECT_TRUE(m_pWindow->m_invalidated.empty());
    float x = 0, y = 0, w = 1, h = 1;
    EXPECT_FALSE(inner.pToParent->R2L_GetWndArea(Id(), &x, &y, &w, &h, 0));
}

TEST_F(ViewChildrenTest, RequestsFromTheInnerPanelReachTheOuterOne)
{
    AddViewChildren();
    Inner inner = AddInner(m_pOuter, "inner", 6, 3);

    // A redraw of the whole inner area, moved by the inner origin.
    inner.pStart->R2L_Invalidate(Id(), 0);
    ASSERT_EQ(1u, m_pWindow->m_invalidated.size());
    const Area& a = m_pWindow->m_invalidated[0];
    EXPECT_FLOAT_EQ(6.0f, a.x);
    EXPECT_FLOAT_EQ(3.0f, a.y);
    EXPECT_FLOAT_EQ(4.0f, a.width);
    EXPECT_FLOAT_EQ(2.0f, a.height);

    // A point of the inner panel in window terms.
    float x = 1, y = 1, w = 2, h = 2;
    ASSERT_TRUE(inner.pStart->R2L_GetWndArea(Id(), &x, &y, &w, &h, 0));
    EXPECT_FLOAT_EQ(CWindowStandIn::kLeft + 6 + 1, x);
    EXPECT_FLOAT_EQ(CWindowStandIn::kTop + 3 + 1, y);
}

TEST_F(ViewChildrenTest, ToParentMguiWithNoPanelAboveAnswersFalse)
{
    // In the top module: no module above at all.
    CInst* pInTop = Make(188, 50, 2);
    // In a module whose parent is the top module, which shows no children.
    Inner inner = AddInner(s.Module(), "loose", 0, 0);
    for (CInst* pToParent : { pInTop, inner.pToParent })
    {
        float x = 0, y = 0, w = 0, h = 0;
        EXPECT_FALSE(pToParent->R2L_GetWndArea(Id(), &x, &y, &w, &h, 0));
        Area area { 0, 0, 1, 1 };
        pToParent->R2L_InvalidateArea(Id(), &area, 0);     // goes nowhere, harms nothing
    }
    EXPECT_TRUE(m_pWindow->m_invalidated.empty());
}

TEST_F(ViewChildrenTest, PanelsFurtherDownJoinUnlessTheirModuleShowsItsOwnChildren)
{
    CInstViewChildren* pViewChildren = AddViewChildren();
    Inner first = AddInner(m_pOuter, "first", 1, 1);
    // A module without a panel between: its sub-module's panel joins Outer.
    CInstCustom* pPlain = PlaceModule(m_pOuter, 60, 2, "plain");
    AddInner(pPlain, "deep", 1, 6);
    DrawOuterPanel();
    EXPECT_EQ(2, pViewChildren->GetChildCount());

    // "first" gets its own To Child MGUIs: a panel below it joins "first".
    auto* pOwn = dynamic_cast<CInstViewChildren*>(Place(first.pModule, 187, 20, 0));
    ASSERT_NE(nullptr, pOwn);
    ASSERT_NE(nullptr, LinkAsEditor(first.pModule, first.pStart, 0, pOwn, 0));
    AddInner(first.pModule, "nested", 0, 0);
    m_pOuter->Reset();      // as after an edit: the list is collected again
    m_log.clear();
    DrawOuterPanel();
    EXPECT_EQ(2, pViewChildren->GetChildCount());
    EXPECT_EQ(1, pOwn->GetChildCount());
    const std::vector<std::string> expected { "draw first", "draw nested", "draw deep" };
    EXPECT_EQ(expected, m_log);
}

TEST_F(ViewChildrenTest, AnEditorModuleClimbsThroughTheModuleHoldingItsProperty)
{
    CInstViewChildren* pViewChildren = AddViewChildren();
    CInst* pProperty = Place(m_pOuter, 88, 40, 2, "bound");
    pProperty->ShowProperty();
    CInstCustom* pEditor = pProperty->GetPropertyPanelModule();
    ASSERT_NE(nullptr, pEditor);
    ASSERT_EQ(nullptr, pEditor->GetParent());
    CInstCustom loose(&s.Synth(), nullptr, nullptr, 0, 0);

    struct { const char* name; CInstCustom* pModule; CInstCustom* pHost; CInstViewChildren* pFound; } cases[] = {
        { "editor module", pEditor, m_pOuter, pViewChildren },
        { "module with the panel", m_pOuter, s.Module(), pViewChildren },
        { "top module", s.Module(), nullptr, nullptr },
        { "module standing alone", &loose, nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.pHost, c.pModule->GetHostModule()) << c.name;
        EXPECT_EQ(c.pFound, c.pModule->FindViewInParents()) << c.name;
    }

    // A To Parent MGUI in the editor module sends its requests to the
    // panel of the module holding the property.
    CInst* pToParent = Place(pEditor, 188, 30, 30);
    ASSERT_NE(nullptr, pToParent);
    Area area { 0, 0, 1, 1 };
    pToParent->R2L_InvalidateArea(Id(), &area, 0);
    EXPECT_EQ(1u, m_pWindow->m_invalidated.size());
}

TEST_F(ViewChildrenTest, TheMouseReachesTheLastListedPanelFirst)
{
    CInstViewChildren* pViewChildren = AddViewChildren();
    for (const char* name : { "a", "b", "c" })
        AddInner(m_pOuter, name, 0, 0);
    MouseEvent event {};
    event.m_kind = MouseLDown;
    event.m_x = 1.5f;
    event.m_y = 1.0f;
    pViewChildren->L2R_Mouse(Id(), &event, 0);
    const std::vector<std::string> expected { "mouse c", "mouse b", "mouse a" };
    EXPECT_EQ(expected, m_log);
}

TEST_F(ViewChildrenTest, RegistrationFollowsConstructionEnableAndDisable)
{
    CInstViewChildren* pFirst = AddViewChildren();
    EXPECT_EQ(pFirst, m_pOuter->GetViewChildren());
    auto* pSecond = dynamic_cast<CInstViewChildren*>(Place(m_pOuter, 187, 10, 6));
    EXPECT_EQ(pSecond, m_pOuter->GetViewChildren());
    pFirst->Disable();                      // not the registration: it stays
    EXPECT_EQ(pSecond, m_pOuter->GetViewChildren());
    pFirst->Enable();
    EXPECT_EQ(pFirst, m_pOuter->GetViewChildren());
    pFirst->Disable();
    EXPECT_EQ(nullptr, m_pOuter->GetViewChildren());
    EXPECT_EQ("To Child MGUIs", std::string(pFirst->GetDisplayName()));
}

TEST_F(ViewChildrenTest, ADeletedInnerModuleLeavesTheList)
{
    AddViewChildren();
    Inner gone = AddInner(m_pOuter, "gone", 0, 0);
    AddInner(m_pOuter, "kept", 6, 3);
    DrawOuterPanel();
    m_pOuter->GetContents()->RemoveInst(gone.pModule);
    delete gone.pModule;
    m_log.clear();
    DrawOuterPanel();
    const std::vector<std::string> expected { "draw kept" };
    EXPECT_EQ(expected, m_log);
}
