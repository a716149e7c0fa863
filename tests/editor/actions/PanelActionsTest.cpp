// The front-panel edit actions through the edit sequence, alone and with a
// copy for a synchronised module (after Undo the top module saves as before
// Do, after Redo as after Do), and the panel object and layer operations
// they stand on: sizes below one unit, restacking, layers without an
// owner, the layer bounds and the selection marker as drawn.
#include "tests/editor/support/EditorFixture.h"

#include "catalogue/ConnType.h"
#include "core/InstGuiObject.h"
#include "core/InstProperty.h"
#include "core/InstWirelessIn.h"
#include "core/PropertyBinding.h"
#include "editor/actions/EditSequence.h"
#include "editor/actions/PanelActions.h"
#include "editor/actions/UndoStack.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/components/data/WirelessTestSupport.h"
#include "tests/support/CaseNames.h"
#include "window/GuiItemRef.h"
#include "window/InstRefHolder.h"
#include "window/PanelObjects.h"

#include <functional>

namespace
{
constexpr int kColourKind = 403;    // a property component with a panel of its own

// A module whose panel has a client area, a layer sender and, in a
// sub-module, three layers: layer 0 shows two panel objects, layers 1 and
// 2 one each.
struct PanelScene
{
    // The pointers are filled by BuildPanel and refer to components inside the module, so a scene
    // is usable only as long as that module's contents stay in place.
    CInstCustom* module = nullptr;
    CInstModStart* client = nullptr;
    CWirelessSender* sender = nullptr;
    std::vector<CInstWirelessIn*> layers;
    std::vector<CInstModStart*> objects;     // layer 0: [0] and [1]; layer 1: [2]; layer 2: [3]
};

// Adds the component to the module's contents before giving it its size. The registered flag goes
// to the constructor as 1 or 0; BuildPanel sets it for the client area and leaves it off for the
// objects on the layers.
CInstModStart* AddPanelStart(CInstCustom* pModule, int x, int y, bool registered)
{
    auto* p = new CInstModStart(pModule->GetSynth(), pModule, GetSymbolByKind(CInstModStart::kTypeId), x, y,
                                registered ? 1 : 0);
    pModule->GetContents()->AddInstance(p);
    p->SetPanelSize(40, 30);
    return p;
}

// Builds components and plain links but does not pair the wireless ends. A test that reads or
// changes the layer order must call RelinkAllWireless afterwards; tests of bounds, hits and
// drawing get by with the links alone.
PanelScene BuildPanel(CInstCustom* pModule)
{
    PanelScene s;
    s.module = pModule;
    // The zoom fixes the pixel size of a panel unit at 8, the same factor the client area case
    // uses when it turns units into pixels.
    pModule->SetZoom(8.0f);
    s.client = AddPanelStart(pModule, 30, 2, true);
    s.client->SetArea(1, 1, 20, 12, true);
    // The name and connection type must match those given to the receivers below, or relinking
    // finds no layers for this sender.
    s.sender = PlaceSender(pModule, "layers", ConnView);
    CInstCustom* pLayers = PlaceModule(pModule, 2, 20, "Layers");
    for (int i = 0; i < 3; i++)
        s.layers.push_back(PlaceReceiver(pLayers, "layers", ConnView));
    for (int i = 0; i < 4; i++)
    {
        CInstModStart* p = AddPanelStart(pLayers, 10, 4 + 6 * i, false);
        // Origins run 2, 8, 14, 20 at y 3 and widths 4, 5, 6, 7, so no two objects overlap and
        // objects 0 and 1 have a gap between x 6 and x 8. The expected numbers in the bounds, hit
        // and marker tests come from these values.
        p->SetOrigin(2.0f + 6.0f * i, 3.0f);
        p->SetArea(1, 1, 4.0f + i, 3, true);
        s.objects.push_back(p);
    }
    // Indexed by object, giving its layer: objects 0 and 1 share layer 0, which makes it the one
    // layer with several rectangles.
    const int layerOf[] = { 0, 0, 1, 2 };
    for (int i = 0; i < 4; i++)
        pLayers->AddLink(s.layers[layerOf[i]], s.objects[i], 0, 0);
    return s;
}

// Compares field by field so that a failure names the side that differs. The comparison is exact,
// which suits the whole-number rectangles expected here.
void ExpectRect(const gfx::RectF& expected, const gfx::RectF& actual)
{
    EXPECT_EQ(expected.X, actual.X);
    EXPECT_EQ(expected.Y, actual.Y);
    EXPECT_EQ(expected.Width, actual.Width);
    EXPECT_EQ(expected.Height, actual.Height);
}

using MakeAction = std::function<std::unique_ptr<ModifierAction>(CSchematicModifier*, const PanelScene&)>;

struct PanelCase
{
    const char* name;
    // A factory rather than a finished action, because the modifier and the scene's components
    // exist only once the test is running.
    MakeAction make;
};

// googletest finds this overload by its name and prints the case name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const PanelCase& c, std::ostream* os)
{
    *os << c.name;
}

const PanelCase kPanelCases[] = {
    { "OffsetGuiSelection", [](CSchematicModifier* m, const PanelScene& s)
      { return std::make_unique<ActOffsetGuiSelection>(m, std::vector<CInst*> { s.objects[0], s.objects[2] }, 16.0f, -8.0f); } },
    { "ResizeGuiObject", [](CSchematicModifier* m, const PanelScene& s)
      { return std::make_unique<ActResizeGuiObject>(m, s.objects[2], 9.0f, 5.0f); } },
    { "ReorderGuiItem", [](CSchematicModifier* m, const PanelScene& s)
      { return std::make_unique<ActReorderGuiItem>(m, CGuiItemRef(s.layers[0], s.sender), int16_t(2)); } },
    { "ResizeGuiClientArea", [](CSchematicModifier* m, const PanelScene& s)
      {
          // Turns the area from units into pixels at zoom 8: 1, 1, 20, 12 becomes 8, 8, 160, 96.
          // The new rectangle starts at 16, 16 with the same size, so this case moves the area by
          // one unit each way.
          const Area& a = s.client->GetArea();
          const gfx::Rect was(int(a.x * 8), int(a.y * 8), int(a.width * 8), int(a.height * 8));
          return std::make_unique<ActResizeGuiClientArea>(m, CInstRef(s.module), was, gfx::Rect(16, 16, 160, 96));
      } },
};

class PanelFixture : public EditorFixture
{
protected:
    // The bytes of one module alone, so that a sibling can be checked apart from the whole record
    // that Saved gives.
    Bytes Record(CInst* pModule)
    {
        return ArchiveBytes([&](CArchive& ar) { pModule->SaveBin(ar); });
    }
    // Needs m_pending set first, since calling an empty std::function throws. The action is made
    // after the first record is taken, so whatever its constructor does counts as part of the
    // edit. It ends with the edit done, which the callers rely on when they count actions or undo
    // once more. A failed ASSERT leaves this helper only; the calling test goes on.
    void ExpectUndoRedoGiveBackTheRecords()
    {
        const Bytes before = Saved();
        ASSERT_TRUE(sequence.Perform(m_pending()));
        const Bytes after = Saved();
        EXPECT_NE(before, after);
        ExpectUndoRedoRoundTrips(sequence, before, after);
    }

    UndoStack stack;
    CInstRefHolder panel;
    // Takes the addresses of the stack and the panel holder, so both must be declared above it:
    // they are then built earlier and destroyed later. A test can still set the panel afterwards,
    // as the sequence has the holder and not a copy of its reference.
    CEditSequence sequence { &Modifier(), stack, {}, &panel };
    std::function<std::unique_ptr<ModifierAction>()> m_pending;
};

class PanelActionsTest : public PanelFixture, public ::testing::WithParamInterface<PanelCase>
{
};

TEST_P(PanelActionsTest, UndoGivesTheRecordBeforeDoAndRedoTheOneAfter)
{
    PanelScene s = BuildPanel(PlaceModule(4, 4));
    Synth().RelinkAllWireless();
    // The reorder case needs a sender that knows its three layers; without this check a failed
    // relink would show up as a puzzling refused action.
    ASSERT_EQ(3, s.sender->GetReceiverCount());
    panel.SetRef(CInstRef(s.module));
    // Captures the scene by reference, so it may be called only while this test body runs.
    m_pending = [&] { return GetParam().make(&Modifier(), s); };
    ExpectUndoRedoGiveBackTheRecords();
    EXPECT_EQ(1u, stack.GetDoneActions().size());
}

TEST_P(PanelActionsTest, TheSynchronisedSiblingGetsOneCopyThatUndoesWithIt)
{
    // Both panels come from the same builder, so every item the action touches has a counterpart
    // in the sibling.
    PanelScene source = BuildPanel(PlaceModule(4, 4));
    PanelScene sibling = BuildPanel(PlaceModule(4, 40));
    source.module->SetModuleId(5);
    sibling.module->SetModuleId(5);
    Synth().RelinkAllWireless();
    // Both modules use the same wireless name, yet the count is 3 and not 6: a sender takes the
    // receivers of its own module.
    ASSERT_EQ(3, sibling.sender->GetReceiverCount());
    // The client area's copy follows the shown module, the others the
    // module whose panel is laid out: both are the source here.
    Show(source.module);
    panel.SetRef(CInstRef(source.module));
    const Bytes siblingBefore = Record(sibling.module);
    m_pending = [&] { return GetParam().make(&Modifier(), source); };
    ExpectUndoRedoGiveBackTheRecords();
    ASSERT_EQ(2u, stack.GetDoneActions().size()) << "the action and one copy";
    // Flag 1 marks an action as belonging to the edit before it, which is why the single Undo
    // below takes back the source and the sibling together.
    EXPECT_EQ(1, stack.GetDoneActions()[1]->GetFlag());
    EXPECT_NE(siblingBefore, Record(sibling.module)) << "the copy acted";
    ASSERT_TRUE(sequence.Undo());
    EXPECT_EQ(siblingBefore, Record(sibling.module));
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Actions, PanelActionsTest, ::testing::ValuesIn(kPanelCases),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

using PanelEdgeTest = PanelFixture;

TEST_F(PanelEdgeTest, ASizeBelowOneUnitChangesNothingAtAll)
{
    PanelScene s = BuildPanel(PlaceModule(4, 4));
    CInst* pObject = s.objects[2];
    const gfx::RectF was = GuiObjectGetRect(pObject);
    // The size is divided by the scale before it is checked, and one side below 1 is enough to
    // refuse it: 1.5 x 4 at scale 2 is 0.75 x 2 units.
    struct
    {
        float width, height, scale;
    } tooSmall[] = { { 0.5f, 5.0f, 1.0f }, { 5.0f, 0.9f, 1.0f }, { 0.0f, 0.0f, 1.0f }, { 1.5f, 4.0f, 2.0f } };
    for (const auto& c : tooSmall)
    {
        EXPECT_FALSE(GuiObjectResize(pObject, c.width, c.height, c.scale)) << c.width << " x " << c.height;
        const gfx::RectF now = GuiObjectGetRect(pObject);
        EXPECT_EQ(was.Width, now.Width);
        EXPECT_EQ(was.Height, now.Height);
    }
    // One unit is enough (pixels at the scale become units); and an action
    // that resized nothing is not kept.
    EXPECT_TRUE(GuiObjectResize(pObject, 2.0f, 2.0f, 2.0f));
    EXPECT_EQ(1.0f, GuiObjectGetRect(pObject).Width);
    // 48 x 24 pixels at scale 8 give 6 x 3 units.
    EXPECT_TRUE(GuiObjectResize(pObject, 48.0f, 24.0f, 8.0f));
    EXPECT_EQ(6.0f, GuiObjectGetRect(pObject).Width);
    EXPECT_EQ(3.0f, GuiObjectGetRect(pObject).Height);
    // Taken after the successful resizes above, so it shows that the refused action alone changed
    // nothing.
    const Bytes before = Saved();
    EXPECT_FALSE(sequence.Perform(std::make_unique<ActResizeGuiObject>(&Modifier(), pObject, 0.5f, 5.0f)));
    EXPECT_FALSE(stack.CanUndo());
    EXPECT_EQ(before, Saved());
}

TEST_F(PanelEdgeTest, RestackingKeepsTheSamePlaceAndSwapsTheLastTwo)
{
    PanelScene s = BuildPanel(PlaceModule(4, 4));
    Synth().RelinkAllWireless();
    // Entry i is the place of layer i, not the layer found at place i. After the move, { 0, 2, 1 }
    // means layer 1 is last and layer 2 has moved up to place 1.
    const auto order = [&]
    {
        std::vector<int> v;
        for (CInstWirelessIn* p : s.layers)
            v.push_back(CGuiItemRef(p, s.sender).GetOrder());
        return v;
    };
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    ASSERT_EQ((std::vector<int> { 0, 1, 2 }), order());
    const CGuiItemRef middle(s.layers[1], s.sender);
    EXPECT_EQ(2, middle.GetMaxOrder());
    // Place 1 is the layer's own, 3 is past the maximum of 2 and -1 is below the first; all three
    // answer false and leave the order as it was.
    for (int outside : { 1, 3, -1 })
    {
        EXPECT_FALSE(middle.MoveTo(outside)) << outside;
        EXPECT_EQ((std::vector<int> { 0, 1, 2 }), order()) << outside;
    }
    EXPECT_TRUE(MoveGuiItemTo(middle, 2));
    EXPECT_EQ((std::vector<int> { 0, 2, 1 }), order());
    EXPECT_EQ(1, s.layers[2]->GetReceiverPosition()) << "the list is renumbered";
}

// Before, the stack asked a ChangedSomething that no action overrode: the
// reorder was kept, and its Undo would restack what another edit moved.
TEST_F(PanelEdgeTest, ALayerWithoutOwnerHasNoOrderAndItsReorderIsNotKept)
{
    PanelScene s = BuildPanel(PlaceModule(4, 4));
    Synth().RelinkAllWireless();
    const CGuiItemRef orphan(s.layers[1], nullptr);
    EXPECT_EQ(-1, orphan.GetOrder());
    EXPECT_EQ(0, orphan.GetMaxOrder());
    EXPECT_EQ(-1, CGuiItemRef(nullptr, s.sender).GetOrder());
    const Bytes before = Saved();
    // Place 0 is within the reported maximum of 0, so the refusal comes from the missing owner and
    // not from the range.
    EXPECT_FALSE(sequence.Perform(std::make_unique<ActReorderGuiItem>(&Modifier(), orphan, int16_t(0))));
    EXPECT_FALSE(stack.CanUndo());
    EXPECT_EQ(before, Saved());
}

TEST_F(PanelEdgeTest, LayerBoundsAndHitsCoverItsObjectsOnly)
{
    PanelScene s = BuildPanel(PlaceModule(4, 4));
    const CInstRef layer(s.layers[0]);
    // Objects at (2, 3) 4 x 3 and (8, 3) 5 x 3, at scale 2.
    const gfx::RectF bounds = layer.GetGuiBounds(2.0f);
    // The union runs from x 2 to 13 and y 3 to 6, that is 11 x 3 units, doubled to 22 x 6 pixels
    // at 4, 6.
    ExpectRect(gfx::RectF(4, 6, 22, 6), bounds);
    EXPECT_TRUE(layer.HasGuiItem(s.objects[1]));
    EXPECT_FALSE(layer.HasGuiItem(s.objects[2]));
    EXPECT_TRUE(layer.HasSeveralGuiRects());
    EXPECT_FALSE(CInstRef(s.layers[1]).HasSeveralGuiRects());
    // In pixels the objects cover x 4 to 12 and 16 to 26, y 6 to 12. Left and top edges belong to
    // them, right and bottom do not: 16 hits, while 12 and 26 miss. A point in the gap misses
    // although it lies inside the bounds.
    struct
    {
        int x, y;
        bool hit;
    } points[] = { { 4, 6, true }, { 11, 11, true }, { 12, 6, false }, { 16, 8, true }, { 25, 11, true },
                   { 26, 6, false }, { 16, 12, false } };
    for (const auto& p : points)
        EXPECT_EQ(p.hit, layer.HitTestGuiRects(p.x, p.y, 2.0f)) << p.x << ", " << p.y;
    ExpectRect(gfx::RectF(), CInstRef().GetGuiBounds(2.0f));
}

// The highest alpha along a row of pixels, with that pixel.
gfx::Color Strongest(const gfx::Bitmap& bitmap, int y, int x0, int x1)
{
    // Starts fully transparent, so a row without ink returns alpha 0. Both ends of the range are
    // included, and of equal alphas the leftmost pixel wins.
    gfx::Color best(0u);
    for (int x = x0; x <= x1; x++)
    {
        gfx::Color c;
        bitmap.GetPixel(x, y, &c);
        if (c.GetA() > best.GetA())
            best = c;
    }
    return best;
}

// Judges by alpha alone, which works because the tests draw on new bitmaps that start transparent.
bool Blank(const gfx::Bitmap& bitmap)
{
    for (int y = 0; y < static_cast<int>(bitmap.GetHeight()); y++)
        if (Strongest(bitmap, y, 0, static_cast<int>(bitmap.GetWidth()) - 1).GetA() != 0)
            return false;
    return true;
}

TEST_F(PanelEdgeTest, LayerBoundsAreDrawnOnlyForTwoObjectsOrMore)
{
    PanelScene s = BuildPanel(PlaceModule(4, 4));
    for (int layer : { 0, 1 })
    {
        gfx::Bitmap bitmap(400, 200);
        {
            // The inner scope ends the Graphics before the pixels are read.
            gfx::Graphics g(&bitmap);
            CInstRef(s.layers[layer]).DrawGuiBounds(g, 8.0f);
        }
        EXPECT_EQ(layer == 1, Blank(bitmap)) << "layer " << layer;
    }
}

TEST_F(PanelEdgeTest, TheSelectionMarkerIsDrawnInItsColoursAtTheScale)
{
    PanelScene s = BuildPanel(PlaceModule(4, 4));
    CInst* pObject = s.objects[3];     // at (20, 3), 7 x 3
    const float scale = 16.0f;
    const gfx::RectF r = GuiObjectGetScaledRect(pObject, scale);
    ExpectRect(gfx::RectF(320, 48, 112, 48), r);
    const auto draw = [&](bool selected, bool handle)
    {
        auto bitmap = std::make_unique<gfx::Bitmap>(480, 120);
        gfx::Graphics g(bitmap.get());
        GuiObjectDrawSelection(pObject, g, scale, selected, handle);
        return bitmap;
    };
    const int top = static_cast<int>(r.Y);
    // Staying 20 pixels inside both ends, from x 340 to 412, keeps the scan on the straight top
    // edge and clear of the rounded corners.
    const int left = static_cast<int>(r.X) + 20, right = static_cast<int>(r.X + r.Width) - 20;
    const gfx::Color selected = Strongest(*draw(true, false), top, left, right);
    EXPECT_EQ(0xFFu, selected.GetA());
    EXPECT_EQ(0xFFu, selected.GetR());
    const gfx::Color faint = Strongest(*draw(false, false), top, left, right);
    EXPECT_NEAR(0x64, faint.GetA(), 6);
    EXPECT_GE(faint.GetR(), 0xF0);

    // The grip runs over the bottom-right corner arc: bluish there only with
    // the handle.
    const float c = 0.5f * scale * 0.70710678f;
    const int gx = static_cast<int>(r.X + r.Width - scale / 2 + c);
    const int gy = static_cast<int>(r.Y + r.Height - scale / 2 + c);
    gfx::Color plain, grip;
    draw(true, false)->GetPixel(gx, gy, &plain);
    draw(true, true)->GetPixel(gx, gy, &grip);
    EXPECT_GE(plain.GetR(), 0xF0);
    EXPECT_LT(grip.GetR(), 0xC0);
    EXPECT_GT(grip.GetB(), 0xE0);
    // Without an object nothing is drawn, even with both the selection and the handle asked for.
    EXPECT_TRUE(Blank(*[&] {
        auto bitmap = std::make_unique<gfx::Bitmap>(40, 40);
        gfx::Graphics g(bitmap.get());
        GuiObjectDrawSelection(nullptr, g, scale, true, true);
        return bitmap;
    }()));
}

TEST_F(PanelEdgeTest, AnOffsetInsideAPropertyPanelKeepsThePanelFromConstruction)
{
    CInst* pProperty = Place(kColourKind, 4, 4);
    pProperty->ShowProperty();
    CInstCustom* pPanel = pProperty->GetPropertyPanelModule();
    ASSERT_NE(nullptr, pPanel);
    ASSERT_GT(pPanel->GetContents()->GetInstCount(), 0);
    CPropertyBinding* pBinding = static_cast<CInstProperty*>(pProperty)->GetBinding();
    ASSERT_NE(nullptr, pBinding);
    // Cleared first so that the check below can only pass through the action's constructor; the
    // action is never run.
    pBinding->SetKeepTarget(false);
    CInst* pInside = pPanel->GetContents()->GetInstAt(0);
    ActOffsetGuiSelection action(&Modifier(), { pInside }, 8.0f, 0.0f);
    EXPECT_TRUE(pBinding->KeepsTarget());
    // Closing the window would otherwise be free to drop the panel module that a later undo has to
    // work in.
    pProperty->DestroyPropertyWindow();
    EXPECT_EQ(pPanel, pProperty->GetPropertyPanelModule()) << "still there to be undone in";
    EXPECT_FALSE(CInstRef(Place(kColourKind, 4, 20)).KeepPanelModules()) << "outside any panel";
}

TEST_F(PanelEdgeTest, ObjectOperationsIgnoreNullAndOtherComponents)
{
    CInst* pAdd = Place(ComponentKinds::kAddKind, 4, 4);
    for (CInst* p : { static_cast<CInst*>(nullptr), pAdd })
    {
        ExpectRect(gfx::RectF(), GuiObjectGetScaledRect(p, 4.0f));
        EXPECT_FALSE(GuiObjectResize(p, 5.0f, 5.0f, 1.0f));
        // Nothing to compare here: the call only has to return for null and for a component
        // without a panel object.
        GuiObjectMoveBy(p, 8.0f, 8.0f, 8.0f);
        EXPECT_EQ(CString(), GuiObjectGetParentCaption(p));
    }
    CInstCustom* pModule = PlaceModule(20, 4);
    pModule->SetCaption("Mixer");
    CInstModStart* pStart = AddPanelStart(pModule, 2, 2, false);
    EXPECT_EQ(CString("Mixer"), GuiObjectGetParentCaption(pStart));
    // 16 and -8 pixels at scale 8 are 2 and -1 units. The new object starts at 0, 0, and a
    // negative position is kept rather than clamped.
    GuiObjectMoveBy(pStart, 16.0f, -8.0f, 8.0f);
    EXPECT_EQ(2.0f, GuiObjectGetRect(pStart).X);
    EXPECT_EQ(-1.0f, GuiObjectGetRect(pStart).Y);
}
}
