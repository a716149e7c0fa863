// The front-panel edit overlay on a module's panel in its box: snapping of
// drag offsets, the area's edge test, the position readout, selection by
// click (Alt reaching below), band and layer, the rebuild after an edit,
// and the pixels its drawing leaves: red marks for objects outside the
// area and the edge lines the panel's option bits leave out.
#include "tests/editor/support/EditorFixture.h"

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/window/KeyState.h"
#include "settings/AppSettings.h"
#include "tests/editor/support/PanelEditScene.h"
#include "window/PanelEditOverlay.h"
#include "window/PanelObjects.h"

#include <ostream>

namespace
{
// Builds a small module with a panel, lays an edit overlay over it and checks what the overlay
// answers, selects or draws. The fixture places the module and converts panel pixels to view
// pixels, which the hit tests and clicks take; the parameterised suites reuse it with tables of
// cases, and the drawing tests render into a bitmap and probe single pixels. Objects are placed in
// grid units but probed in pixels, at this many pixels per unit: a place of { 2, 3, 4, 2 } covers
// x 16 to 48 and y 24 to 40. Changing the zoom invalidates the pixel literals throughout.
constexpr float kZoom = 8.0f;

// The settings object and the modifier keys are shared by the whole process, so the fixture saves
// the two settings that tests change and puts them back. TearDown also runs after a failed ASSERT,
// so an aborted test does not leak its values into the next one.
class PanelEditOverlayTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        m_savedPixels = CAppSettings::Instance().m_showMeasurementsInPixels;
        m_savedDefaultZoom = CAppSettings::Instance().m_defaultZoom;
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_showMeasurementsInPixels = m_savedPixels;
        CAppSettings::Instance().m_defaultZoom = m_savedDefaultZoom;
        // The Alt-click test can leave its loop through a failed ASSERT while Alt is still set.
        SetModifierState(false, false, false);
    }
    // The position (6, 4) is part of the expected numbers: with the one-unit margin it puts the
    // area's corner at view pixel (56, 40).
    PanelEditScene Scene(const std::vector<PanelObjectPlace>& places, const char* caption = "Knob")
    {
        return BuildPanelEditScene(Top(), 6, 4, caption, places);
    }
    // A panel pixel as the view sees it.
    static CPoint View(const CPanelEditOverlay& overlay, int x, int y, float zoom = kZoom)
    {
        // PanelToView converts its arguments in place; x and y are copies here, so the caller's
        // values stay as they were.
        overlay.PanelToView(x, y, zoom);
        return CPoint(x, y);
    }

private:
    bool m_savedPixels = true;
    float m_savedDefaultZoom = 8.0f;
};

TEST_F(PanelEditOverlayTest, ViewAndPanelPixelsConvertBothWays)
{
    PanelEditScene s = Scene({ { 2, 3, 4, 2 } });
    CPanelEditOverlay overlay(CInstRef(s.module));
    // The module sits at (6, 4); its area begins one unit into its panel.
    const CPoint origin = View(overlay, 0, 0);
    EXPECT_EQ(CPoint(7 * 8, 5 * 8), origin);
    int x = origin.x + 17, y = origin.y + 9;
    // 17 and 9 are not multiples of 8, so a conversion that rounded to grid units would not give
    // them back.
    overlay.ViewToPanel(x, y, kZoom);
    EXPECT_EQ(CPoint(17, 9), CPoint(x, y));
    ASSERT_EQ(1u, overlay.GetItems().size());
    // The object covers x 16 to 48 and y 24 to 40. Its left and top edges belong to it, which is
    // why its very corner hits.
    EXPECT_TRUE(overlay.HasItemAt(16, 24, kZoom));
    EXPECT_FALSE(overlay.HasItemAt(48, 24, kZoom)) << "the right edge is outside";
    EXPECT_FALSE(CPanelEditOverlay().SetModule(CInstRef(s.objects[0]))) << "not a module";
}

// One horizontal drag: anchorX is the selection's left edge before it, dx the raw mouse offset,
// and expected the offset after snapping or clamping, not the final position.
struct SnapCase
{
    const char* name;
    float anchorX;      // pixels
    float dx, step;
    bool snap, clamp;
    float expected;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in failures
// instead of the struct's raw bytes.
void PrintTo(const SnapCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelSnapTest : public PanelEditOverlayTest, public ::testing::WithParamInterface<SnapCase>
{
};

TEST_P(PanelSnapTest, TheMovedSelectionsLeftEdgeLandsOnTheGrid)
{
    const SnapCase& c = GetParam();
    // Dividing by 8 is exact in binary (13 / 8 = 1.625), so the anchor comes back as exactly 13
    // and the comparisons below need no tolerance.
    PanelEditScene s = Scene({ { c.anchorX / kZoom, 0, 3, 2 } });
    CPanelEditOverlay overlay(CInstRef(s.module));
    overlay.ReplaceSelection({ s.objects[0] });
    // The anchor is taken from the current selection, so the object has to be selected first.
    overlay.StoreAnchor(kZoom);
    ASSERT_EQ(c.anchorX, overlay.GetAnchor().X);
    float dx = c.dx, dy = 0.0f;
    overlay.SnapOffset(dx, dy, c.step, c.snap, c.clamp);
    EXPECT_EQ(c.expected, dx);
    EXPECT_EQ(0.0f, dy);
}

// The offset is rounded to whole steps first, then the distance from the anchor to the next grid
// line is added. So 13 + 5 = 18 ends at 24, although 16 is nearer: 5 / 8 rounds to 1 step, plus 3.
// With dx 3 the steps round to 0 and only the 3 remains. From 16, 12 / 8 = 1.5 rounds up to 2
// steps, giving 16. Clamping keeps the left edge from going below 0: 13 - 40 becomes 13 - 13.
const SnapCase kSnapCases[] = {
    { "Anchor13Dx5", 13, 5, 8, true, false, 11 },           // 8 x 1 + (16 - 13): the new left edge is 24
    { "Anchor13Dx3", 13, 3, 8, true, false, 3 },
    { "Anchor13BackLeft", 13, -13, 8, true, false, -13 },   // 8 x -2 + 3 lands on 0
    { "NoSnapKeepsTheOffset", 13, 5, 8, false, false, 5 },
    { "ClampStopsAtTheLeft", 13, -40, 8, false, true, -13 },
    { "OnGridStaysOnGrid", 16, 12, 8, true, false, 16 },
};

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Offsets, PanelSnapTest, ::testing::ValuesIn(kSnapCases),
                         [](const ::testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.name); });

struct EdgeCase
{
    const char* name;
    int x, y;           // panel pixels; the area is 160 x 96
    int expected;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelEdgeHitTest : public PanelEditOverlayTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(PanelEdgeHitTest, AnswersTheNearestEdgeWithinThreePixels)
{
    const EdgeCase& c = GetParam();
    // No objects are needed: the edge test depends on the area alone, here 20 x 12 units.
    PanelEditScene s = Scene({});
    CPanelEditOverlay overlay(CInstRef(s.module));
    const CPoint v = View(overlay, c.x, c.y);
    EXPECT_EQ(c.expected, overlay.HitTestPanelEdge(v.x, v.y, kZoom));
}

// The reach is less than three pixels: -2 hits and -3 misses. The smaller distance wins, so (1, 2)
// is the left edge. On equal distances the top beats the left at (1, 1) and the bottom beats the
// right at (160, 96).
const EdgeCase kEdgeCases[] = {
    { "LeftAndTopOnePixelIn", 1, 1, kPanelEdgeTop },
    { "TwoInsideLeftHalfWay", 2, 48, kPanelEdgeLeft },
    { "WellInside", 80, 48, kPanelEdgeNone },
    { "TwoOutsideLeft", -2, 48, kPanelEdgeLeft },
    { "ThreeOutsideLeft", -3, 48, kPanelEdgeNone },
    { "RightEdge", 159, 48, kPanelEdgeRight },
    { "BottomEdge", 80, 97, kPanelEdgeBottom },
    { "NearerTheLeftThanTheTop", 1, 2, kPanelEdgeLeft },
    { "BottomRightCornerGoesToTheBottom", 160, 96, kPanelEdgeBottom },
};

INSTANTIATE_TEST_SUITE_P(Points, PanelEdgeHitTest, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST_F(PanelEditOverlayTest, TheReadoutNamesTheOwnersAndTheSelectionsCorner)
{
    PanelEditScene s = Scene({ { 2.5f, 4, 3, 2 }, { 8, 6, 2, 2 } });
    CPanelEditOverlay overlay(CInstRef(s.module));
    EXPECT_EQ(CString(), overlay.GetReadoutText(kZoom)) << "nothing selected";
    overlay.ReplaceSelection({ s.objects[0] });
    CAppSettings& settings = CAppSettings::Instance();
    settings.m_showMeasurementsInPixels = false;
    EXPECT_EQ(CString("Knob (2.5,4) sqr"), overlay.GetReadoutText(kZoom));
    settings.m_showMeasurementsInPixels = true;
    settings.m_defaultZoom = 8.0f;
    // Pixel readouts use the default zoom, not the zoom passed in: 2.5 x 8 = 20 and 4 x 8 = 32,
    // where zoom 16 would give 40 and 64.
    EXPECT_EQ(CString("Knob (20,32) pxl"), overlay.GetReadoutText(16.0f));
    // The owner's name appears once per selected object, while the position is the smallest x and
    // y of them all: 2.5 from 8 and 2.5, 4 from 6 and 4.
    overlay.ReplaceSelection({ s.objects[1], s.objects[0] });
    settings.m_showMeasurementsInPixels = false;
    EXPECT_EQ(CString("Knob, Knob (2.5,4) sqr"), overlay.GetReadoutText(kZoom));
    // Above the selection when it fits, else below it.
    const gfx::RectF above = overlay.GetReadoutRect(kZoom);
    // The selection's top is at 4 x 8 = 32 and the readout starts 1.4 units higher, at 20.8.
    EXPECT_FLOAT_EQ(32.0f - 1.4f * kZoom, above.Y);
    overlay.ReplaceSelection({ s.objects[0] });
    // Moved to y = 1, the object leaves no room above: 8 - 11.2 is negative. The readout then
    // starts at the object's bottom, 8 + 16 = 24. The overlay is not rebuilt in between, so the
    // rectangle follows the object's current place.
    s.objects[0]->SetOrigin(2.5f, 1.0f);
    EXPECT_FLOAT_EQ(8.0f + 16.0f, overlay.GetReadoutRect(kZoom).Y);
    // Halves away from zero.
    EXPECT_EQ(0.13f, RoundReadoutValue(0.125f));
    // Adding a half and taking the floor would give -0.12 here; 0.125 is exact in binary, so this
    // is a true half.
    EXPECT_EQ(-0.13f, RoundReadoutValue(-0.125f));
    EXPECT_EQ(0.12f, RoundReadoutValue(0.1249f));
}

TEST_F(PanelEditOverlayTest, AltClickCyclesThroughStackedObjects)
{
    // Later objects lie on top: [1] covers part of [0].
    PanelEditScene s = Scene({ { 2, 2, 6, 4 }, { 4, 3, 6, 4 }, { 14, 2, 2, 2 } });
    CPanelEditOverlay overlay(CInstRef(s.module));
    // Unit (6, 4) lies in both [0], which spans (2, 2) to (8, 6), and [1], which spans (4, 3) to
    // (10, 7).
    const CPoint common = View(overlay, 6 * 8, 4 * 8);
    // The order of the rows matters, as each click starts from the selection the last one left.
    // Plain clicks keep choosing the top object; Alt steps to the one below the selected object
    // and wraps from the lowest back to the top.
    struct
    {
        bool alt;
        CInst* selected;
    } clicks[] = { { false, s.objects[1] }, { false, s.objects[1] }, { true, s.objects[0] },
                   { true, s.objects[1] }, { true, s.objects[0] } };
    for (const auto& c : clicks)
    {
        // The mouse flags have no bit for Alt, so it is set as key state, while Shift below
        // travels in the flags.
        SetModifierState(false, false, c.alt);
        EXPECT_TRUE(overlay.ClickItem(0, common.x, common.y, kZoom));
        ASSERT_EQ(1, overlay.GetSelectionCount());
        EXPECT_EQ(c.selected, overlay.GetSelection().front()) << (c.alt ? "Alt" : "plain");
    }
    // Shift toggles; empty space changes nothing.
    SetModifierState(false, false, false);
    const CPoint alone = View(overlay, 15 * 8, 3 * 8);
    EXPECT_TRUE(overlay.ClickItem(MK_SHIFT, alone.x, alone.y, kZoom));
    EXPECT_EQ(2, overlay.GetSelectionCount());
    EXPECT_TRUE(overlay.ClickItem(MK_SHIFT, alone.x, alone.y, kZoom));
    EXPECT_EQ(1, overlay.GetSelectionCount());
    const CPoint empty = View(overlay, 100, 80);
    EXPECT_FALSE(overlay.ClickItem(0, empty.x, empty.y, kZoom));
    EXPECT_EQ(1, overlay.GetSelectionCount());
}

TEST_F(PanelEditOverlayTest, BandsSelectInsideOrTouchingAndAddByToggling)
{
    PanelEditScene s = Scene({ { 2, 2, 2, 2 }, { 6, 2, 4, 2 } });
    CPanelEditOverlay overlay(CInstRef(s.module));
    // The band runs from (8, 8) to (60, 40). It encloses [0], at 16 to 32 both ways, but cuts
    // through [1], which spans x 48 to 80.
    const CPoint a = View(overlay, 8, 8), b = View(overlay, 60, 40);
    overlay.SelectItemsInsideBand(a.x, a.y, b.x, b.y, kZoom, false);
    EXPECT_EQ(std::vector<CInst*> { s.objects[0] }, overlay.GetSelection()) << "[1] reaches to 80";
    overlay.SelectItemsTouchingBand(a.x, a.y, b.x, b.y, kZoom, false);
    EXPECT_EQ((std::vector<CInst*> { s.objects[0], s.objects[1] }), overlay.GetSelection());
    overlay.SelectItems({ s.objects[0] }, true);
    EXPECT_EQ(std::vector<CInst*> { s.objects[1] }, overlay.GetSelection()) << "adding a selected one unselects it";
    // With the last argument false the result replaces the selection even when it is empty, so [1]
    // is dropped.
    overlay.SelectItemsTouchingBand(a.x, a.y, a.x, b.y, kZoom, false);
    EXPECT_TRUE(overlay.GetSelection().empty()) << "a band of no width";
}

TEST_F(PanelEditOverlayTest, ARebuildKeepsTheSelectedObjectsStillOnThePanel)
{
    PanelEditScene s = Scene({ { 2, 2, 2, 2 }, { 6, 2, 2, 2 }, { 10, 2, 2, 2 } });
    CPanelEditOverlay overlay(CInstRef(s.module));
    // The selection is deliberately out of panel order: after the rebuild [2] must still come
    // before [1], showing that the order of selecting survives.
    overlay.ReplaceSelection({ s.objects[2], s.objects[0], s.objects[1] });
    s.objects[0]->SetVisible(false);    // off the panel
    ASSERT_TRUE(overlay.SetModule(CInstRef(s.module)));
    EXPECT_EQ(2u, overlay.GetItems().size());
    EXPECT_EQ((std::vector<CInst*> { s.objects[2], s.objects[1] }), overlay.GetSelection());
    PanelEditScene other = BuildPanelEditScene(Top(), 6, 40, "Other", { { 2, 2, 2, 2 } });
    ASSERT_TRUE(overlay.SetModule(CInstRef(other.module)));
    EXPECT_TRUE(overlay.GetSelection().empty()) << "another module";
}

TEST_F(PanelEditOverlayTest, ALayerClickSelectsItsObjectsAndKnowsItsPlace)
{
    PanelEditScene s = BuildLayeredPanelScene(Top(), 6, 4, "Knob", { { 2, 2, 3, 3 }, { 7, 2, 3, 3 }, { 12, 2, 3, 3 } });
    // These two checks guard the scene itself: the three layers must share one sender for there to
    // be a next and a previous one.
    ASSERT_EQ(3, s.sender->GetReceiverCount());
    ASSERT_EQ(1, s.client->GetOutputAt(0)->GetLinkCount());
    CPanelEditOverlay overlay(CInstRef(s.module));
    ASSERT_EQ(3u, overlay.GetLayers().size());
    ASSERT_EQ(3u, overlay.GetItems().size());
    struct
    {
        int object;
        bool next, previous;
    } cases[] = { { 0, true, false }, { 1, true, true }, { 2, false, true } };
    for (const auto& c : cases)
    {
        const gfx::RectF r = GuiObjectGetScaledRect(s.objects[c.object], kZoom);
        // Four pixels in from the corner is well inside an object 24 pixels square.
        const CPoint v = View(overlay, static_cast<int>(r.X) + 4, static_cast<int>(r.Y) + 4);
        ASSERT_TRUE(overlay.ClickLayer(v.x, v.y, kZoom)) << c.object;
        EXPECT_EQ(std::vector<CInst*> { s.objects[c.object] }, overlay.GetSelection());
        EXPECT_EQ(c.next, overlay.ClickedLayerHasNext()) << c.object;
        EXPECT_EQ(c.previous, overlay.ClickedLayerHasPrevious()) << c.object;
    }
    const CPoint empty = View(overlay, 100, 80);
    // The last case left the previous-layer flag set, so a miss has to reset it and not merely
    // leave it alone.
    EXPECT_FALSE(overlay.ClickLayer(empty.x, empty.y, kZoom));
    EXPECT_FALSE(overlay.ClickedLayerHasNext());
    EXPECT_FALSE(overlay.ClickedLayerHasPrevious());
}

// ---- Drawing

constexpr int kCanvas = 400;
constexpr int kAt = 100;    // where the panel's (0, 0) is drawn

// Subtracting kAt from the panel's view position makes the drawing offset (56 - 100, 40 - 100),
// which puts panel (0, 0) at bitmap pixel (100, 100). The margin keeps marks at negative panel
// coordinates on the canvas.
std::unique_ptr<gfx::Bitmap> DrawOverlay(const CPanelEditOverlay& overlay)
{
    auto bitmap = std::make_unique<gfx::Bitmap>(kCanvas, kCanvas);
    int x = 0, y = 0;
    overlay.PanelToView(x, y, kZoom);
    gfx::Graphics g(bitmap.get());
    overlay.Draw(g, kZoom, static_cast<float>(x - kAt), static_cast<float>(y - kAt));
    return bitmap;
}

// The thresholds leave room for blended edges instead of demanding pure red.
bool IsRed(const gfx::Bitmap& bitmap, int panelX, int panelY)
{
    gfx::Color c;
    bitmap.GetPixel(kAt + panelX, kAt + panelY, &c);
    return c.GetA() > 0xC0 && c.GetR() > 0xC0 && c.GetG() < 0x40 && c.GetB() < 0x40;
}

bool IsDarkLine(const gfx::Bitmap& bitmap, int panelX, int panelY)
{
    gfx::Color c;
    bitmap.GetPixel(kAt + panelX, kAt + panelY, &c);
    // The alpha test matters: a fully transparent black pixel also has no red and would otherwise
    // pass as a line.
    return c.GetA() > 0x80 && c.GetR() < 0x60;
}

TEST_F(PanelEditOverlayTest, ObjectsWhollyOutsideTheAreaGetRedMarksAtItsEdge)
{
    // Area 160 x 96 at zoom 8 (m = 1): [0] above-left of it, [1] left of it
    // half-way down, [2] across its right edge.
    PanelEditScene s = Scene({ { -5, -5, 2, 2 }, { -5, 5, 2, 2 }, { 19, 5, 4, 2 } });
    const auto bitmap = DrawOverlay(CPanelEditOverlay(CInstRef(s.module)));
    // The L at the top-left corner: one unit down the left, one along the top.
    EXPECT_TRUE(IsRed(*bitmap, -1, 3));
    // One unit is 8 pixels, so 3 and 4 lie on the arms of the L and 20 lies past their ends.
    EXPECT_TRUE(IsRed(*bitmap, 4, -1));
    EXPECT_FALSE(IsRed(*bitmap, -1, 20));
    EXPECT_FALSE(IsRed(*bitmap, 20, -1));
    // The segment beside [1]: x = -m over its height 40 .. 56.
    EXPECT_TRUE(IsRed(*bitmap, -1, 44));
    EXPECT_TRUE(IsRed(*bitmap, -1, 52));
    EXPECT_FALSE(IsRed(*bitmap, -1, 64));
    // No mark for the object that reaches into the area.
    for (int y = 30; y < 70; y += 4)
        EXPECT_FALSE(IsRed(*bitmap, 161, y)) << y;
}

TEST_F(PanelEditOverlayTest, EdgeLinesOnlyWhereTheOptionBitsAreClear)
{
    PanelEditScene s = Scene({});
    // The area at (1, 1) sticks to the left and top edges only.
    ASSERT_TRUE(CInstRef(s.module).GetPanelOption(kPanelEdgeLeft));
    ASSERT_FALSE(CInstRef(s.module).GetPanelOption(kPanelEdgeRight));
    auto bitmap = DrawOverlay(CPanelEditOverlay(CInstRef(s.module)));
    // F = (-2, -2, 164, 100): its frame is 2 pixels wide inside it, the
    // lines m = 1 inside it; y = 20 keeps clear of the grips in the middle.
    EXPECT_TRUE(IsDarkLine(*bitmap, 161, 20)) << "right";
    EXPECT_TRUE(IsDarkLine(*bitmap, 20, 97)) << "bottom";
    // Reads alpha, since a line drawn over the translucent frame makes the pixel more opaque than
    // the frame alone. It captures bitmap by reference, so after the second drawing it reads the
    // new picture, while framedOnly keeps the value from the first.
    const auto strongest = [&](int x, int y) {
        gfx::Color c;
        bitmap->GetPixel(kAt + x, kAt + y, &c);
        return c.GetA();
    };
    const int framedOnly = strongest(-1, 20);
    EXPECT_LT(framedOnly, strongest(161, 20)) << "the left edge has its frame but no line";
    // All four bits: the area fills the panel to its margins.
    s.client->SetArea(1, 1, 36, 29, true);
    for (int n = 0; n < 4; n++)
        ASSERT_TRUE(CInstRef(s.module).GetPanelOption(n)) << n;
    CPanelEditOverlay all(CInstRef(s.module));
    const gfx::RectF p = CInstRef(s.module).GetPanelRect(kZoom);
    bitmap = DrawOverlay(all);
    // One pixel past the area's right edge, the same spot as 161 for the area 160 wide.
    const int right = static_cast<int>(p.Width) + 1;
    EXPECT_EQ(framedOnly, strongest(right, 20)) << "right: frame only";
    EXPECT_EQ(framedOnly, strongest(-1, 20)) << "left: frame only";
    // Without this, the two equalities above would also hold if nothing were drawn at all.
    EXPECT_GT(framedOnly, 0) << "the frame is still drawn";
}
}
