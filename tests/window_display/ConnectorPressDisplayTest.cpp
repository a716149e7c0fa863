// Presses on the output circles of the value boxes (Float, Int, String,
// Boolean) in a real GTK window, made by the X server: wherever the drawn
// circle is pressed (its centre, near each edge) a link starts, and a drag
// from its centre to the next box's input circle makes the link. The circle
// is found in the window's picture, not from the model, so a drawing that
// strays from where the editor hits connectors shows. Then "Link Selected"
// on two boxes a unit apart links them. Pictures go to the build folder.
// Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Image.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr float kZoom = 8.0f;
// The light ring of every connector glyph.
constexpr gfx::ARGB kRingColour = 0xFF80C080;
// Longer than the display's double-click time.
constexpr int kApartMs = 600;

CInst* AddKind(CWindowHarness& h, int typeId, int x, int y)
{
    CInst* pInst = h.Root()->NewInst(&h.Synth(), h.Root(), typeId, x, y);
    if (pInst)
        h.Root()->GetContents()->AddInstance(pInst);
    return pInst;
}

// The kinds registered and the editor window shown at zoom 8, the board
// bare (without the harness's probe) for the boxes the test places.
bool ShowBoard(CWindowHarness& h)
{
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    h.RemoveProbe();
    if (!h.IsCreated() || !WaitUntilShown(&h.Wnd(), 5000))
        return false;
    h.Root()->SetZoom(kZoom);
    return true;
}

// Where the connector is (client pixels), from the model.
CPoint ModelPoint(CInstConnector* p)
{
    return CPoint(int(float(p->GetGridX()) * kZoom), int(float(p->GetGridY()) * kZoom));
}

// The drawn circle round a connector: the bounds of its ring's pixels in
// the window's picture within two grid units of where the model puts it.
CRect DrawnCircle(const gfx::Bitmap& screen, CPoint near)
{
    const int reach = int(2 * kZoom);
    CRect found(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (int y = near.y - reach; y <= near.y + reach; y++)
        for (int x = near.x - reach; x <= near.x + reach; x++)
        {
            gfx::Color c;
            if (screen.GetPixel(x, y, &c) != gfx::Ok || c.GetValue() != kRingColour)
                continue;
            found.left = std::min(found.left, x);
            found.top = std::min(found.top, y);
            found.right = std::max(found.right, x + 1);
            found.bottom = std::max(found.bottom, y + 1);
        }
    return found;
}

// How many pixels of the picture within r have a colour: the board's
// background, its grid and the captions' bubbles are all greys.
int ColouredPixels(const gfx::Bitmap& screen, const CRect& r)
{
    int coloured = 0;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
        {
            gfx::Color c;
            if (screen.GetPixel(x, y, &c) == gfx::Ok && (c.GetR() != c.GetG() || c.GetG() != c.GetB()))
                coloured++;
        }
    return coloured;
}
}

TEST(ConnectorPressDisplayTest, APressAnywhereOnAValueBoxOutputCircleStartsALink)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk, true, 480, 320);
    ASSERT_TRUE(ShowBoard(h));
    struct Box
    {
        const char* name;
        int kind;
    };
    const Box boxes[] = { { "Float", 11 }, { "Int", 29 }, { "String", 88 }, { "Boolean", 406 } };
    std::vector<std::pair<CInst*, CInst*>> pairs;
    int y = 3;
    for (const Box& box : boxes)
    {
        CInst* pFrom = AddKind(h, box.kind, 4, y);
        CInst* pTo = AddKind(h, box.kind, 30, y);
        ASSERT_TRUE(pFrom && pTo) << box.name;
        pairs.push_back({ pFrom, pTo });
        y += 7;
    }
    h.Wnd().RedrawAllNow();
    Settle();
    ASSERT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("connector-press-boxes.png").c_str()));
    const gfx::Bitmap* pScreen = h.Wnd().GetScreenSurface();
    ASSERT_NE(nullptr, pScreen);
    {
        // Between the first row of boxes and the second the board is bare:
        // nothing of the harness, no mark of a box nobody chose.
        int x, top, w, height;
        pairs[0].first->GetRect(&x, &top, &w, &height, kZoom);
        const int below = top + height + int(kZoom);
        const CRect band(x, below, x + w, below + int(2 * kZoom));
        EXPECT_EQ(0, ColouredPixels(*pScreen, band)) << "under the first Float box, (" << band.left << ", "
                                                      << band.top << ") to (" << band.right << ", " << band.bottom
                                                      << ")";
    }

    for (size_t b = 0; b < pairs.size(); b++)
    {
        const char* name = boxes[b].name;
        CInstOutput* pOutput = pairs[b].first->GetOutputAt(0);
        CInstInput* pInput = pairs[b].second->GetInputAt(0);
        const CRect circle = DrawnCircle(*pScreen, ModelPoint(pOutput));
        ASSERT_GT(circle.Width(), int(kZoom)) << name << ": no circle drawn near the output";
        const CPoint centre((circle.left + circle.right) / 2, (circle.top + circle.bottom) / 2);
        // Two pixels inside the ring on each side.
        const int in = circle.Width() / 2 - 2;
        const struct
        {
            const char* where;
            CPoint at;
        } presses[] = {
            { "centre", centre },
            { "top", CPoint(centre.x, centre.y - in) },
            { "bottom", CPoint(centre.x, centre.y + in) },
            { "left", CPoint(centre.x - in, centre.y) },
            { "right", CPoint(centre.x + in, centre.y) },
        };
        for (const auto& press : presses)
        {
            const int before = pairs[b].first->GetX() * 1000 + pairs[b].first->GetY();
            // Apart in time, so that two presses make no double click.
            Settle(kApartMs);
            MoveTo(h.Wnd(), press.at);
            Settle(50);
            ServerButton(true);
            Settle(50);
            EXPECT_TRUE(h.Wnd().IsLinkDragging()) << name << ", " << press.where;
            EXPECT_FALSE(h.Wnd().IsMovingSelection()) << name << ", " << press.where;
            // Let go where it started: no link, nothing moved.
            ServerButton(false);
            Settle(50);
            EXPECT_FALSE(h.Wnd().IsLinkDragging()) << name << ", " << press.where;
            EXPECT_EQ(before, pairs[b].first->GetX() * 1000 + pairs[b].first->GetY()) << name << ", " << press.where;
        }
        // From the centre to the other box's input circle: the link.
        const CRect target = DrawnCircle(*pScreen, ModelPoint(pInput));
        Settle(kApartMs);
        ServerDrag(h.Wnd(), centre, CPoint((target.left + target.right) / 2, (target.top + target.bottom) / 2));
        EXPECT_EQ(1, pInput->GetLinkCount()) << name;
    }
    h.Wnd().RedrawAllNow();
    Settle();
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("connector-press-linked.png").c_str()));
}

// "Link Selected" on two value boxes side by side, the second's box a unit
// right of the first's (their connector circles a unit apart): the first's
// output is linked to the second's input once the proposal has flashed.
TEST(ConnectorPressDisplayTest, LinkSelectedLinksTwoValueBoxesSideBySide)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk, true, 480, 200);
    ASSERT_TRUE(ShowBoard(h));
    CInst* pFirst = AddKind(h, 11, 4, 4);
    ASSERT_NE(nullptr, pFirst);
    int x, y, w, height;
    pFirst->GetRect(&x, &y, &w, &height, 1.0f);
    // The second box's rectangle starts one unit right of the first's.
    CInst* pSecond = AddKind(h, 11, x + w + 1 + (pFirst->GetX() - x), 4);
    ASSERT_NE(nullptr, pSecond);
    auto& model = static_cast<CSchematicModifier&>(h.Wnd().GetModifier());
    model.SelectItems({ CInstRef(pFirst), CInstRef(pSecond) }, false);
    h.Wnd().RedrawAllNow();
    Settle();
    EXPECT_EQ(1u, model.GetLinkSelectedLinks().size());
    h.Wnd().LinkSelectedItems();
    Settle(2000);
    EXPECT_EQ(1, pSecond->GetInputAt(0)->GetLinkCount());
    h.Wnd().RedrawAllNow();
    Settle();
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("connector-link-selected.png").c_str()));
}
