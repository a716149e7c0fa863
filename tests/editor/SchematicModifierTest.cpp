// The editing model without a window: transforms and their rounding, the
// scroll limit, zoom storage, hit tests (half-open edges, application mode,
// selected first), selection, rectangles, moving and resizing, the grid and
// the zoom slider; and CInstRef's own geometry.
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/ModuleContents.h"
#include "editor/modifier/SchematicModifier.h"
#include "editor/geometry/ZoomSlider.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/window/KeyState.h"
#include "settings/ProcessFlags.h"
#include "tests/support/ResizableComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// An engine whose shown module is its root, with 6 x 3 components.
class ModifierTest : public ::testing::Test
{
protected:
    // Every pixel figure in these tests rests on the zoom of 8 set here: one grid unit is 8
    // pixels, so a 6 x 3 component covers 48 x 24. The document is handed to the modifier before
    // the zoom goes to the root module, which belongs to the same engine.
    void SetUp() override
    {
        SymbolLibrary::Build();     // the connector templates
        // The flag outlives a single test, so its value is kept for TearDown before it is cleared;
        // hit tests depend on it.
        m_savedMode = IsApplicationMode();
        SetApplicationMode(false);
        m_kind.m_kindId = 900;
        m_kind.SetBounds(0, 0, 6, 3);
        // The input sits on the left edge, one unit down: on a component at (10, 5) it is at grid
        // (10, 6), pixel (80, 48).
        m_kind.AddInputAt(1, 0, 1, "");
        m.SetDocument(&m_synth);
        Root()->SetZoom(8.0f);
    }
    void TearDown() override
    {
        SetApplicationMode(m_savedMode);
        SetModifierState(false, false, false);
    }

    CInstCustom* Root() { return m_synth.GetRootModule(); }
    // The component goes straight into the root's contents and is not deleted here. A test that
    // wants to delete one itself has to take it out with RemoveInst first.
    template <class T = CInst>
    T* Add(int x, int y)
    {
        T* p = new T(&m_synth, Root(), &m_kind, x, y);
        Root()->GetContents()->AddInstance(p);
        return p;
    }
    // A module gets no symbol, so its box does not come from m_kind: it starts two units left of x
    // and is 8 units wide, as the application mode test relies on.
    CInstCustom* AddModule(int x, int y)
    {
        auto* p = new CInstCustom(&m_synth, Root(), nullptr, x, y);
        Root()->GetContents()->AddInstance(p);
        return p;
    }

    // Members are destroyed in reverse order: the modifier goes before the engine it was given,
    // and the engine before the kind its components refer to. Keep m_kind above m_synth and m
    // below it.
    CMessageRecorder m_messages;
    CSymbol m_kind;
    CSynth m_synth;
    CSchematicModifier m { nullptr };
    bool m_savedMode = false;
};

TEST_F(ModifierTest, OriginIsStoredInWholePixelsAndStaysOnTheBoard)
{
    m.SetScrollOrigin(10.4f, 10.6f);
    EXPECT_FLOAT_EQ(10.0f, m.GetScrollOrigin().X);
    EXPECT_FLOAT_EQ(11.0f, m.GetScrollOrigin().Y);
    m.SetScrollOrigin(20, 0);
    // 20 - 50 would be -30, and the origin stops at 0.
    m.ScrollBy(-50, 0);
    EXPECT_FLOAT_EQ(0.0f, m.GetScrollOrigin().X);
    // The far end is limited too, with the same limit on both axes at this zoom.
    m.ScrollBy(100000, 100000);
    EXPECT_FLOAT_EQ(8152.0f, m.GetScrollOrigin().X);
    EXPECT_FLOAT_EQ(8152.0f, m.GetScrollOrigin().Y);
    // The step is counted in grid units from the point passed in, not from the current origin of
    // 8152: 16 + 2 x 8 = 32 and 16 - 1 x 8 = 8.
    m.ScrollByZoomed(gfx::PointF(16, 16), 2, -1);
    EXPECT_FLOAT_EQ(32.0f, m.GetScrollOrigin().X);
    EXPECT_FLOAT_EQ(8.0f, m.GetScrollOrigin().Y);
}

TEST_F(ModifierTest, ZoomIsAWholeNumberOfAtLeastOne)
{
    // 0.3 would round to 0 and is raised to 1, the half in 2.5 goes up to 3, and 250.2 becomes 250
    // although the zoom slider's range ends at 200.
    const std::pair<float, float> cases[] = { { 0.3f, 1 }, { 7.5f, 8 }, { 2.5f, 3 }, { 250.2f, 250 } };
    for (const auto& c : cases)
    {
        m.SetCurrentZoom(c.first);
        EXPECT_FLOAT_EQ(c.second, m.GetZoom()) << c.first;
    }
    // The zoom is the last argument: 4.4 is stored as 4, while 10.4 and 3.5 become the origin (10,
    // 4).
    m.SetZoomAndOrigin(10.4f, 3.5f, 4.4f);
    EXPECT_FLOAT_EQ(4.0f, m.GetZoom());
    EXPECT_FLOAT_EQ(10.0f, m.GetScrollOrigin().X);
    EXPECT_FLOAT_EQ(4.0f, m.GetScrollOrigin().Y);
}

TEST_F(ModifierTest, WithoutADocumentTheTransformsFallBackAndSettersDoNothing)
{
    // With a null document there is no module to hold a zoom or an origin, so reads give the
    // defaults 8 and 0. The setters have to return quietly, and a hit test reports a miss.
    CSchematicModifier none(nullptr);
    EXPECT_FLOAT_EQ(8.0f, none.GetZoom());
    none.SetScrollOrigin(5, 5);
    none.ResetZoom();
    none.SetZoom(3, true);
    EXPECT_FLOAT_EQ(0.0f, none.GetScrollOrigin().X);
    CInstRef hit;
    EXPECT_FALSE(none.HitTest(0, 0, hit));
    EXPECT_FALSE(none.IsApplicationMode());
    EXPECT_TRUE(none.GetCurrentModule().IsEmpty());
}

TEST_F(ModifierTest, ConversionsBetweenClientViewAndGrid)
{
    m.SetScrollOrigin(16, 8);
    // View is client plus origin: 10 + 16 = 26 and 20 + 8 = 28. The way back subtracts, so 10 - 16
    // = -6, and a client point may well be negative.
    EXPECT_FLOAT_EQ(26.0f, m.ClientPointToView(10, 20).X);
    EXPECT_FLOAT_EQ(28.0f, m.ClientPointToView(10, 20).Y);
    EXPECT_FLOAT_EQ(-6.0f, m.ViewPointToClient(10, 20).X);
    // A rectangle is only shifted by the origin; its size stays as it was.
    const gfx::RectF v = m.ClientRectToView(0, 0, 40, 30);
    EXPECT_FLOAT_EQ(16.0f, v.X);
    EXPECT_FLOAT_EQ(40.0f, v.Width);
    // The client point is first scrolled and then divided by the zoom: (8 + 16) / 8 = 3 and (8 +
    // 8) / 8 = 2.
    m.SetNextPlaceFromClient(8, 8);
    EXPECT_FLOAT_EQ(3.0f, m.GetNextPlace().X);
    EXPECT_FLOAT_EQ(2.0f, m.GetNextPlace().Y);
    // Label squares are 16 wide and stand side by side, starting 4 pixels in from the left of the
    // rectangle and one pixel below its bottom: 20 + 40 + 1 = 61.
    const gfx::RectF r(10, 20, 30, 40);
    for (int n = 0; n < 3; n++)
    {
        const gfx::RectF s = m.GetLabelRectAt(r, n);
        EXPECT_FLOAT_EQ(10 + 4 + n * 16.0f, s.X);
        EXPECT_FLOAT_EQ(61.0f, s.Y);
        EXPECT_FLOAT_EQ(16.0f, s.Width);
    }
}

TEST_F(ModifierTest, HitTestEdgesAreHalfOpen)
{
    // A component at (10, 5) with a 6 x 3 box: pixels 80..127 by 40..63.
    CInst* p = Add(10, 5);
    // The last pixel inside is (127, 63); 128 = (10 + 6) x 8 and 64 = (5 + 3) x 8 are already
    // outside. Each row leaves the box on one side at most, so a failure points to one edge.
    struct
    {
        int x;
        int y;
        bool hit;
    } cases[] = { { 80, 40, true }, { 127, 63, true }, { 128, 50, false }, { 100, 64, false }, { 79, 50, false },
                  { 100, 39, false } };
    for (const auto& c : cases)
    {
        // A fresh reference for each case, so a miss is seen to leave it empty and not holding the
        // previous hit.
        CInstRef hit;
        EXPECT_EQ(c.hit, m.HitTest(c.x, c.y, hit)) << c.x << "," << c.y;
        EXPECT_EQ(c.hit ? p : nullptr, hit.Get());
    }
}

TEST_F(ModifierTest, OverlapsHitTheSelectedItemFirstElseTheLastInTheArray)
{
    // The boxes are 80..127 by 40..63 and 96..143 by 48..71, so (100, 50) lies in both. Only the
    // selection changes between the two hit tests.
    CInst* pFirst = Add(10, 5);
    CInst* pSecond = Add(12, 6);
    CInstRef hit;
    ASSERT_TRUE(m.HitTest(100, 50, hit));
    EXPECT_EQ(pSecond, hit.Get());
    m.SetItemSelected(CInstRef(pFirst), true);
    ASSERT_TRUE(m.HitTest(100, 50, hit));
    EXPECT_EQ(pFirst, hit.Get());
}

TEST_F(ModifierTest, InApplicationModeOnlyModuleBodiesAreHit)
{
    Add(10, 5);
    CInstCustom* pModule = AddModule(30, 5);
    // The engine's run flag alone is enough for application mode here, since SetUp cleared the
    // process flag.
    m_synth.SetRunFlag(true);
    EXPECT_TRUE(m.IsApplicationMode());
    CInstRef hit;
    // The point is on the plain component, which is passed over while the engine runs and hit
    // again once the flag is cleared.
    EXPECT_FALSE(m.HitTest(100, 50, hit));
    // The module's box: (30 - 2) x 8 = 224, 8 units wide, 3 high.
    ASSERT_TRUE(m.HitTest(230, 45, hit));
    EXPECT_EQ(pModule, hit.Get());
    m_synth.SetRunFlag(false);
    EXPECT_TRUE(m.HitTest(100, 50, hit));
}

TEST_F(ModifierTest, SelectionTogglesNeverDuplicatesAndAMissChangesNothing)
{
    CInst* a = Add(10, 5);
    CInst* b = Add(30, 5);
    // Selecting the same component twice leaves one entry, so with the second component the count
    // is two, not three.
    m.SetItemSelected(CInstRef(a), true);
    m.SetItemSelected(CInstRef(a), true);
    m.SetItemSelected(CInstRef(b), true);
    ASSERT_EQ(2u, m.GetSelection().size());
    m.ToggleItemSelected(CInstRef(a));
    ASSERT_EQ(1u, m.GetSelection().size());
    EXPECT_EQ(b, m.GetSelection()[0].Get());
    // Nothing lies at (5, 5). Even without the add flag, a miss keeps the old selection.
    EXPECT_FALSE(m.SelectAt(5, 5, false));
    EXPECT_EQ(1u, m.GetSelection().size());
    // Without the add flag a hit replaces the selection, so b gives way to a; with it, the hit at
    // (250, 50), inside b's 240..287, joins a.
    EXPECT_TRUE(m.SelectAt(100, 50, false));
    ASSERT_EQ(1u, m.GetSelection().size());
    EXPECT_EQ(a, m.GetSelection()[0].Get());
    EXPECT_TRUE(m.SelectAt(250, 50, true));
    EXPECT_EQ(2u, m.GetSelection().size());
    EXPECT_FALSE(m.SelectionHasModule());
    EXPECT_FALSE(m.SelectionAllModules());
    m.ClearSelection(true);
    // An empty selection counts as all modules, so a caller that needs at least one module must
    // also check that the selection is not empty.
    EXPECT_TRUE(m.SelectionAllModules());
}

TEST_F(ModifierTest, PanelStartQueriesAskTheSelectedModules)
{
    CInst* pPlain = Add(10, 5);
    CInstCustom* pBare = AddModule(20, 5);
    CInstCustom* pPanel = AddModule(30, 5);
    // The symbol comes from the library by type id, so SymbolLibrary::Build in SetUp has to run
    // first.
    auto* pStart = new CInstModStart(&m_synth, pPanel, GetSymbolByKind(CInstModStart::kTypeId), 0, 0, 1);
    pPanel->GetContents()->AddInstance(pStart);
    ASSERT_TRUE(pPanel->HasPanelStart());

    // In the first two rows the start's flag is set while its module is not selected, which shows
    // that only selected modules are asked. The last row adds a plain component: one module with a
    // start is enough, and the others do not spoil the answer.
    struct { const char* name; std::vector<CInst*> selected; bool flag; bool starts; bool flagSet; } cases[] = {
        { "nothing selected", {}, true, false, false },
        { "a component and a module without starts", { pPlain, pBare }, true, false, false },
        { "a module with a start, flag clear", { pBare, pPanel }, false, true, false },
        { "a module with a start, flag set", { pPlain, pPanel }, true, true, true },
    };
    for (const auto& c : cases)
    {
        m.ClearSelection(false);
        // The flag belongs to the start component, not to the selection, so it carries over from
        // row to row and must be set anew each time.
        pStart->SetVisible(c.flag);
        for (CInst* p : c.selected)
            m.SetItemSelected(CInstRef(p), true);
        EXPECT_EQ(c.starts, m.SelectionHasGuiStarts()) << c.name;
        EXPECT_EQ(c.flagSet, m.SelectionHasPanelStartFlag()) << c.name;
    }
}

TEST_F(ModifierTest, FrontPanelQueriesAskTheSelectedModulesAndTheirPanelFlag)
{
    CInst* pPlain = Add(10, 5);
    CInstCustom* pBare = AddModule(20, 5);
    CInstCustom* pPanel = AddModule(30, 5);
    // Two kinds of panel are prepared: pPanel gets an ordinary start and so a shown panel, pProps
    // a properties start and so a properties panel. Both count as a front panel in the table
    // below.
    pPanel->GetContents()->AddInstance(
        new CInstModStart(&m_synth, pPanel, GetSymbolByKind(CInstModStart::kTypeId), 0, 0, 1));
    CInstCustom* pProps = AddModule(40, 5);
    pProps->GetContents()->AddInstance(
        new CInstModStartProps(&m_synth, pProps, GetSymbolByKind(CInstModStart::kPropertiesTypeId), 0, 0));
    ASSERT_NE(nullptr, pPanel->GetShownPanel());
    ASSERT_TRUE(pProps->HasPropertiesPanel());

    // A panel counts as editable until its module's panel flag is set, though it is still a front
    // panel then. The properties answer needs exactly one selected module: adding pBare turns it
    // off while the other two stay true.
    struct
    {
        const char* name;
        std::vector<CInst*> selected;
        bool panelFlag;             // set on pPanel
        bool front, editable, singleProperties;
    } cases[] = {
        { "nothing selected", {}, false, false, false, false },
        { "a component and a module without a panel", { pPlain, pBare }, false, false, false, false },
        { "a module with a panel, flag clear", { pBare, pPanel }, false, true, true, false },
        { "a module with a panel being edited", { pPlain, pPanel }, true, true, false, false },
        { "one module showing its properties", { pProps }, false, true, true, true },
        { "properties among two", { pProps, pBare }, false, true, true, false },
    };
    for (const auto& c : cases)
    {
        m.ClearSelection(false);
        // The flag can only be flipped, so it is compared first. It goes on for the fourth row and
        // off again for the fifth; an unconditional toggle would leave it wrong.
        if (pPanel->GetPanelFlag() != c.panelFlag)
            pPanel->TogglePanelFlag();
        for (CInst* p : c.selected)
            m.SetItemSelected(CInstRef(p), true);
        EXPECT_EQ(c.front, m.SelectionHasFrontPanel()) << c.name;
        EXPECT_EQ(c.editable, m.SelectionHasEditablePanel()) << c.name;
        EXPECT_EQ(c.singleProperties, m.SingleSelectionHasProperties()) << c.name;
    }
}

TEST_F(ModifierTest, RubberBandsSelectInsideWithEdgesOrTouchingWithArea)
{
    CInst* a = Add(10, 5);      // 80..128 x 40..64
    Add(30, 5);                 // 240..288
    // The arguments are two corners, not a corner and a size. This band equals the component's box
    // exactly, so shared edges count as inside.
    m.SelectItemsInsideRect(80, 40, 128, 64, false);
    ASSERT_EQ(1u, m.GetSelection().size());
    EXPECT_EQ(a, m.GetSelection()[0].Get());
    // Starting at 81 cuts one pixel column off the first component. The second, 240..288, is
    // wholly inside and replaces it in the selection.
    m.SelectItemsInsideRect(81, 40, 300, 64, false);
    EXPECT_EQ(1u, m.GetSelection().size());         // only the second lies inside
    // The band covers just the last pixel of the first component, (127, 63), and column 240 of the
    // second, and that is enough to touch both.
    m.SelectItemsTouchingRect(127, 63, 241, 70, false);
    EXPECT_EQ(2u, m.GetSelection().size());
    m.SelectItemsTouchingRect(128, 64, 240, 70, false);
    EXPECT_TRUE(m.GetSelection().empty());          // edges alone do not touch
}

TEST_F(ModifierTest, BoundsMovingAndResizing)
{
    CInst* a = Add(10, 5);
    CInst* b = Add(20, 10);
    const std::vector<CInstRef> items = { CInstRef(a), CInstRef(b) };
    // The union of 80..128 by 40..64 and 160..208 by 80..104: the right edge is (20 + 6) x 8 = 208
    // and the bottom (10 + 3) x 8 = 104.
    const gfx::RectF bounds = m.GetItemsBounds(items, false, false, false);
    EXPECT_FLOAT_EQ(80.0f, bounds.X);
    EXPECT_FLOAT_EQ(208.0f, bounds.GetRight());
    EXPECT_FLOAT_EQ(104.0f, bounds.GetBottom());
    EXPECT_TRUE(m.GetItemsBounds({}, false, false, false).IsEmptyArea());

    // Less than a grid unit moves nothing but the next place.
    m.OffsetItems(items, -0.9f * 8, 0);
    EXPECT_EQ(10, a->GetX());
    // The next place is still updated: four units right of the items' right edge, 208 / 8 + 4 =
    // 30.
    EXPECT_FLOAT_EQ(208.0f / 8 + 4, m.GetNextPlace().X);
    // Pixels become whole units with the rest dropped: 17 / 8 gives 2, so x goes from 10 to 12,
    // and -8 / 8 gives -1, so y goes from 5 to 4.
    m.OffsetItems(items, 17, -8);
    EXPECT_EQ(12, a->GetX());
    EXPECT_EQ(4, a->GetY());

    auto* r = Add<CResizable>(40, 5);
    // The change is in pixels, here -3 and -10 units, and each side stops at the smallest size of
    // 2.
    m.ResizeFirstItemBy({ CInstRef(r) }, -3 * 8, -10 * 8);
    EXPECT_FLOAT_EQ(2.0f, r->m_w);
    EXPECT_FLOAT_EQ(2.0f, r->m_h);
    m.SetItemSelected(CInstRef(r), true);
    // Resizing rounds to the nearest unit where moving drops the fraction: 2 + 3.7 = 5.7 becomes
    // 6.
    m.ResizeSelectionBy(3.7f * 8, 0);
    EXPECT_FLOAT_EQ(6.0f, r->m_w);
}

TEST_F(ModifierTest, ConnectorLabelTabsSitBesideTheirConnectors)
{
    CInst* a = Add(10, 5);
    a->GetInputAt(0)->SetLabel("Freq");
    const CInstRef ref(a);
    const gfx::RectF in = m.GetConnectorLabelRect(ref, 0);
    // Input 0 at grid (10, 6): centre (80, 48) at zoom 8.
    EXPECT_FLOAT_EQ(40.0f, in.Y);
    // The tab ends 1.14 units left of the connector's centre, at 80 - 9.12 = 70.88, and its top is
    // one unit above the centre, at 48 - 8 = 40.
    EXPECT_NEAR(80.0f - 1.14f * 8, in.GetRight(), 0.01f);
    // With a single input the joint rectangle starts where that input's tab does. The kind has no
    // outputs, so their rectangle is empty.
    const gfx::RectF all = m.GetInputLabelsRect(ref);
    EXPECT_FLOAT_EQ(in.X, all.X);
    EXPECT_TRUE(m.GetOutputLabelsRect(ref).IsEmptyArea());
}

TEST_F(ModifierTest, TheGridDrawsMajorLinesEveryFifthUnit)
{
    gfx::Bitmap bitmap(100, 20, gfx::PixelFormat32bppARGB);
    gfx::Graphics g(&bitmap);
    g.Clear(gfx::Color(0xFFFFFFFF));
    m.DrawGrid(g, 0, 0, 100, 20, 0, 0);
    const auto at = [&](int x, int y) {
        gfx::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    };
    EXPECT_EQ(0xFFFFFFFFu, at(0, 3));       // no line at x = 0
    EXPECT_EQ(0xFFCDCDCDu, at(8, 3));
    EXPECT_EQ(0xFFFFFFFFu, at(9, 3));
    // The fifth and tenth units, 5 x 8 = 40 and 10 x 8 = 80, get the darker colour.
    EXPECT_EQ(0xFFC0C0C0u, at(40, 3));
    EXPECT_EQ(0xFFC0C0C0u, at(80, 3));
    EXPECT_EQ(0xFFCDCDCDu, at(3, 8));
    // Scrolled by 4: the lines move left by 4.
    g.Clear(gfx::Color(0xFFFFFFFF));
    m.DrawGrid(g, 0, 0, 100, 20, 4, 0);
    // The major line moves from 40 to 36 and the minor one from 8 to 4.
    EXPECT_EQ(0xFFC0C0C0u, at(36, 3));
    EXPECT_EQ(0xFFCDCDCDu, at(4, 3));
}

namespace
{
// Stands for an Exe Background Colour: it answers its colour to any pull.
class CBackgroundColour : public CInst
{
public:
    using CInst::CInst;
    // The pointer leads to the member itself, so a colour assigned later is seen at the next pull
    // without any notice being sent.
    ArgbColour* R2L_GetColor(uint32_t, int) override { return &m_colour; }
    ArgbColour m_colour = 0;
};
}

TEST_F(ModifierTest, TheStandAloneBackgroundIsTheFirstBackgroundColourComponentFoundDepthFirst)
{
    // The fixture restores the application mode but not this flag, so the test keeps the old value
    // itself.
    const bool savedStandAlone = IsStandAlone();
    SetStandAlone(true);
    SetApplicationMode(true);
    CSymbol kind;
    kind.m_kindId = kExeBackgroundColourKind;
    kind.SetBounds(0, 0, 1, 5);
    // Each call paints a new bitmap, so nothing is left from the paint before. The sampled pixel
    // falls within the box of the plain component added below, 16..63 by 16..39, so the checks
    // hold only while that component paints nothing there.
    const auto paintedAt = [&]() {
        gfx::Bitmap bitmap(40, 40, gfx::PixelFormat32bppARGB);
        gfx::Graphics g(&bitmap);
        m.DrawModuleView(g, gfx::RectF(0, 0, 40, 40));
        gfx::Color c;
        bitmap.GetPixel(20, 20, &c);
        return c.GetValue();
    };
    EXPECT_EQ(0xFFFFFFFFu, m.GetBackgroundColour()) << "white without the component";
    EXPECT_EQ(0xFFFFFFFFu, paintedAt());

    Add(2, 2);      // a component of another kind first
    // The module stands before pLater in the root's array. A search that finished the root's own
    // level before going into modules would return pLater's 0xFF203040 instead.
    CInstCustom* pNested = AddModule(20, 20);
    auto* pLater = new CBackgroundColour(&m_synth, Root(), &kind, 30, 30);
    pLater->m_colour = 0xFF203040;
    Root()->GetContents()->AddInstance(pLater);
    auto* pInner = new CBackgroundColour(&m_synth, pNested, &kind, 1, 1);
    pInner->m_colour = 0xFF405060;
    pNested->GetContents()->AddInstance(pInner);
    EXPECT_EQ(0xFF405060u, m.GetBackgroundColour()) << "the nested module comes before what follows it";
    EXPECT_EQ(0xFF405060u, paintedAt());
    pInner->m_colour = 0xFF708090;
    EXPECT_EQ(0xFF708090u, paintedAt()) << "a new colour shows at the next paint";

    // Application mode stays on, so this flag alone decides whether the component's colour is
    // used.
    SetStandAlone(false);
    EXPECT_NE(0xFF708090u, paintedAt()) << "the editor keeps its own background";
    // The checks above are all EXPECT, which does not leave the test early, so this line is
    // reached even after a failure.
    SetStandAlone(savedStandAlone);
}

TEST_F(ModifierTest, WirelessHighlightIsTheEnginesPair)
{
    CInst* a = Add(10, 5);
    CInst* b = Add(20, 5);
    EXPECT_FALSE(m.HasWirelessHighlight());
    // The pair is set on the engine's lists, not on the modifier, which has to read it from there
    // and clear it there.
    m_synth.GetLists().SetWirelessHighlight(a, b);
    EXPECT_TRUE(m.HasWirelessHighlight());
    EXPECT_EQ(0, m.ClearWirelessHighlight());
    EXPECT_FALSE(m.HasWirelessHighlight());
}

// ---- CInstRef

TEST_F(ModifierTest, ConnectorHitsAreStrictlyInsideTheSquare)
{
    CSymbol kind;
    kind.m_kindId = 901;
    kind.SetBounds(0, 0, 6, 3);
    kind.AddInputAt(1, 0, 1, "");
    auto* p = new CInst(&m_synth, Root(), &kind, 10, 4);
    Root()->GetContents()->AddInstance(p);
    const CInstRef ref(p);
    // The input's centre is (80, 40). A hit needs both distances below 8 pixels, so 73..87 by
    // 33..47 is inside, while 72 and 88 lie exactly on the edge and miss.
    EXPECT_EQ(0, ref.HitTestConnector(73, 33, 8));
    EXPECT_EQ(0, ref.HitTestConnector(87, 47, 8));
    EXPECT_EQ(-1, ref.HitTestConnector(72, 40, 8));
    EXPECT_EQ(-1, ref.HitTestConnector(88, 40, 8));
    const gfx::PointF c = ref.GetConnectorCenter(0, 8);
    EXPECT_FLOAT_EQ(80.0f, c.X);
    EXPECT_FLOAT_EQ(40.0f, c.Y);
    // The kind is local to this test and ends before the fixture's engine does, so the component
    // using it is taken out of the contents and deleted while the kind still exists.
    Root()->GetContents()->RemoveInst(p);
    delete p;
}

TEST_F(ModifierTest, ReferenceSizesAndAnEmptyReference)
{
    auto* r = Add<CResizable>(3, 3);
    const CInstRef ref(r);
    // Here the change is in grid units, not in pixels as in the modifier's resize calls. The
    // smallest size of 2 applies as well, and 4 + 0.6 is rounded to 5.
    ref.ResizeBy(-5, 0);
    EXPECT_FLOAT_EQ(2.0f, r->m_w);
    r->m_w = 4;
    ref.ResizeBy(0.6f, 0);
    EXPECT_FLOAT_EQ(5.0f, r->m_w);
    // The component at (3, 3), now 5 wide and 4 high, ends at pixel (64, 56). The handle is found
    // 8 pixels in from that corner, at (56, 48), and not at the top left.
    EXPECT_TRUE(ref.HitTestResizeHandle(3 * 8 + 5 * 8 - 8, 3 * 8 + 4 * 8 - 8, 8));
    EXPECT_FALSE(ref.HitTestResizeHandle(3 * 8, 3 * 8, 8));
    EXPECT_FLOAT_EQ(8.0f, ref.GetZoom());       // not a module

    const CInstRef empty;
    EXPECT_FALSE(empty.IsModule());
    EXPECT_EQ(-1, empty.GetTypeId());
    EXPECT_EQ(nullptr, empty.GetSynth());
    EXPECT_TRUE(empty.GetRect(8).IsEmptyArea());
    EXPECT_EQ(-1, empty.HitTestConnector(0, 0, 8));
    EXPECT_FALSE(empty.HitTestControl(0, 0, 8));
    EXPECT_FLOAT_EQ(8.0f, empty.GetZoom());
    // The outputs are filled beforehand to show that an empty reference leaves them alone, so
    // callers must set them before the call.
    float x = 7, y = 7;
    empty.GetViewOrigin(&x, &y);
    EXPECT_FLOAT_EQ(7.0f, x);
    empty.ResizeBy(1, 1);
    empty.MoveBy(1, 1, 8);
    EXPECT_TRUE(empty.GetConnectorName(0).IsEmpty());
    // Both components have x = 3, so y decides: 3 comes before 9.
    EXPECT_TRUE(CInstRef(r).LessByPosition(CInstRef(Add(3, 9))));
}

// ---- CZoomSlider

TEST(ZoomSliderTest, LogarithmicPositionsOfTheEditorsRange)
{
    CZoomSlider slider;
    // The ends are put in order, giving 1..200.
    slider.SetRange(200, 1, 0.01);      // swapped
    EXPECT_DOUBLE_EQ(0.0, slider.ZoomToPosition(1));
    EXPECT_DOUBLE_EQ(1.0, slider.ZoomToPosition(200));
    // 100.5 is halfway through the range, t = 0.5. With the factor 0.01 the position is log(1 + t
    // x 99) / log(100) = log(50.5) / log(100), about 0.85, so low zooms get most of the track.
    EXPECT_NEAR(std::log(50.5) / std::log(100.0), slider.ZoomToPosition(100.5), 1e-12);
    // Zooms outside the range are held at its ends.
    slider.SetZoom(400);
    EXPECT_DOUBLE_EQ(1.0, slider.GetPosition());
    slider.SetZoom(0.5);
    EXPECT_DOUBLE_EQ(0.0, slider.GetPosition());
    // A factor of 0 would mean dividing by zero in the logarithmic formula; the position is simply
    // 0 then.
    slider.SetRange(1, 200, 0);
    EXPECT_DOUBLE_EQ(0.0, slider.ZoomToPosition(100));
    // The result tells whether the state changed, so a second identical call returns false.
    EXPECT_TRUE(slider.SetActive(true));
    EXPECT_FALSE(slider.SetActive(true));
}
}
