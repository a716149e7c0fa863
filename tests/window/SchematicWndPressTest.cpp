// The editor's left press and the hover that prepares it, headless: the
// synchronise painter (joining and leaving a group, the source itself, Ctrl),
// a press on a caption opening the label editor, an action button hovered,
// pressed and released running its command, and the host badge of plug-in
// hosts by probe pixels.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "editor/actions/UndoStack.h"
#include "editor/commands/LabelEdit.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "settings/ProcessFlags.h"

#include <gtest/gtest.h>

namespace
{
class PressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        SymbolLibrary::Build();
        ASSERT_TRUE(h.IsCreated());
        m_kind.m_kindId = 903;
        // In grid units: at the zoom of 8 set below, an item of this kind is 48 x 32 pixels.
        m_kind.SetBounds(0, 0, 6, 4);
        m_kind.AddInputAt(1, 0, 1, "a");
        m_kind.AddOutputAt(1, 6, 1, "x");
        h.Root()->SetZoom(8.0f);
    }

    CInst* Add(int x, int y)
    {
        // The test keeps only a plain pointer and never frees the item, which is placed in the
        // root's contents.
        CInst* p = new CInst(&h.Synth(), h.Root(), &m_kind, x, y);
        h.Root()->GetContents()->AddInstance(p);
        return p;
    }
    CProbeModule* AddModule(int x, int y)
    {
        auto* p = new CProbeModule(&h.Synth(), h.Root(), x, y);
        h.Root()->GetContents()->AddInstance(p);
        return p;
    }
    // A press and release at a client point (scroll origin 0).
    void Click(CPoint point, unsigned flags = 0)
    {
        // The handlers are called directly. The release carries only the extra flags, since the
        // left button is no longer down by then.
        h.Wnd().OnLButtonDown(MK_LBUTTON | flags, point);
        h.Wnd().OnLButtonUp(flags, point);
    }
    // The middle of an item's box at zoom 8.
    static CPoint Middle(const CInst* p)
    {
        // The zoom must equal the one SetUp gives the root, or the point would miss the item. The
        // const_cast serves only to build the reference for reading the rectangle.
        const gfx::RectF r = CInstRef(const_cast<CInst*>(p)).GetRect(8.0f);
        return CPoint(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2));
    }
    size_t EditCount() { return h.Wnd().GetUndoStack().GetDoneActions().size(); }

    // Members are destroyed in reverse order, so this must stay declared above the harness: the
    // items there are made from this kind.
    CSymbol m_kind;             // outlives the harness's components
    CWindowHarness h { WindowBackend::Headless, true, 400, 300 };
};

// ---- Synchronise painter

TEST_F(PressTest, ThePainterJoinsAModuleToTheSourcesGroupAndAPressAgainTakesItOut)
{
    CProbeModule* source = h.Probe();
    CProbeModule* other = AddModule(30, 5);
    // The painter joins only modules of the same structure, so without this the click below would
    // prove nothing.
    ASSERT_TRUE(CInstRef(source).SameStructure(CInstRef(other)));
    h.Wnd().BeginSyncPainter(CInstRef(source));
    ASSERT_TRUE(h.Wnd().IsSyncPainterOn());

    Click(Middle(other));
    const uint16_t id = CInstRef(source).GetSyncId();
    EXPECT_GT(id, 0) << "the source gets an id when it has none";
    EXPECT_EQ(id, CInstRef(other).GetSyncId());
    // Giving the source its id and joining the other module count as one edit, so a single undo
    // covers both.
    EXPECT_EQ(1u, EditCount());
    EXPECT_TRUE(h.Wnd().IsSyncPainterOn()) << "the painter's own edits keep it on";
    EXPECT_EQ(CString("Synchronise Painter On: press Escape to exit"), h.Wnd().BuildStatusText());

    Click(Middle(other));
    // Leaving sets the id back to 0, while the source keeps its own although nobody shares it any
    // more.
    EXPECT_EQ(0, CInstRef(other).GetSyncId());
    EXPECT_EQ(id, CInstRef(source).GetSyncId());
    EXPECT_EQ(2u, EditCount());

    // Undo puts the module back into the group.
    ASSERT_TRUE(h.Wnd().UndoEdit());
    EXPECT_EQ(id, CInstRef(other).GetSyncId());
}

TEST_F(PressTest, ThePainterLeavesModulesAloneWithCtrlOrAnotherStructure)
{
    CProbeModule* source = h.Probe();
    CProbeModule* other = AddModule(30, 5);
    CProbeModule* different = AddModule(30, 20);
    // One inner item more than the source has is enough to make the structure differ.
    different->GetContents()->AddInstance(new CInst(&h.Synth(), different, &m_kind, 1, 1));
    h.Wnd().BeginSyncPainter(CInstRef(source));

    // This module could join, as the test above shows; only Ctrl holds the painter back. The next
    // click has no Ctrl and fails on the structure instead.
    Click(Middle(other), MK_CONTROL);
    Click(Middle(different));
    EXPECT_EQ(0, CInstRef(other).GetSyncId());
    EXPECT_EQ(0, CInstRef(different).GetSyncId());
    EXPECT_EQ(0u, EditCount());
    // A press that changes nothing does not end the painter either.
    EXPECT_TRUE(h.Wnd().IsSyncPainterOn());
}

TEST_F(PressTest, PressingThePaintersSourceGivesItAnIdAndAnyOtherEditEndsThePainter)
{
    CProbeModule* source = h.Probe();
    CInst* plain = Add(2, 20);
    h.Wnd().BeginSyncPainter(CInstRef(source));
    // The source gets its id even when no other module has joined yet.
    Click(Middle(source));
    EXPECT_GT(CInstRef(source).GetSyncId(), 0);
    EXPECT_TRUE(h.Wnd().IsSyncPainterOn());

    // The item deleted is not the painter's source, so it is the foreign edit that ends the
    // painter and not the loss of its source.
    h.Wnd().ReplaceSelection({ CInstRef(plain) });
    h.Wnd().DeleteSelection();
    EXPECT_FALSE(h.Wnd().IsSyncPainterOn());
    EXPECT_TRUE(h.Wnd().GetSyncSource().IsEmpty());
}

// ---- Labels

TEST_F(PressTest, APressOnACaptionOpensTheLabelEditorForIt)
{
    CInst* item = Add(12, 10);
    item->SetCaption("Gain");
    // Measured at the root's zoom, so the press point follows the caption's real place and size
    // instead of fixed coordinates.
    const gfx::RectF label = h.Wnd().GetModifier().MeasureItemLabel(CInstRef(item), 8.0f);
    const CPoint on(static_cast<int>(label.X + 2), static_cast<int>(label.Y + label.Height / 2));
    // There is no release: the editor has to open on the press itself.
    h.Wnd().OnLButtonDown(MK_LBUTTON, on);
    EXPECT_EQ(item, h.Wnd().GetLabelTarget().Get());
    // -1 stands for the item's own caption rather than the label of one of its connectors.
    EXPECT_EQ(-1, h.Wnd().GetLabelConnector());
    ASSERT_NE(nullptr, h.Wnd().GetLabelEdit());
    EXPECT_TRUE(h.Wnd().GetLabelEdit()->IsCreated());
    // The same press must not also begin to move the item.
    EXPECT_FALSE(h.Wnd().IsMovingSelection());
}

// ---- Action buttons

TEST_F(PressTest, HoveringAnActionButtonShowsItsCaptionAndClickingItRunsIt)
{
    CInst* a = Add(2, 2);
    Add(20, 2);
    // The selection comes first because the delete button acts on it; the second item stays
    // unselected.
    h.Wnd().ReplaceSelection({ CInstRef(a) });
    // Button 0 deletes.
    const gfx::RectF button = h.Wnd().GetModifier().GetActionButtonRect(0);
    const CPoint on(static_cast<int>(button.X + button.Width / 2), static_cast<int>(button.Y + button.Height / 2));
    h.Wnd().OnMouseMove(0, on);
    EXPECT_EQ(0, h.Wnd().GetHoveredActionButton());
    EXPECT_EQ(CString("Delete"), h.Wnd().GetToolTip().GetText());

    const int before = h.Root()->GetContents()->GetInstCount();
    Click(on);
    // Exactly one item fewer: the unselected one and the probe module remain.
    EXPECT_EQ(before - 1, h.Root()->GetContents()->GetInstCount());
    EXPECT_EQ(1u, EditCount());

    // Away from the bar the hover ends.
    h.Wnd().OnMouseMove(0, CPoint(390, 290));
    EXPECT_EQ(-1, h.Wnd().GetHoveredActionButton());
}

// ---- Host badge

gfx::ARGB BackBufferPixel(CWindowHarness& h, int x, int y)
{
    // A missing bitmap or failed read gives 0, which differs from the badge's opaque black
    // 0xFF000000, so it cannot pass for a drawn badge.
    gfx::Color c;
    const gfx::Bitmap* pBitmap = h.Wnd().GetBackBuffer().GetBitmap();
    if (!pBitmap || pBitmap->GetPixel(x, y, &c) != gfx::Ok)
        return 0;
    return c.GetValue();
}

struct BadgeCase
{
    const char* name;
    int width;
    int host;
    // Both distances count from the right edge. In the wide case black is expected at x = 400 -
    // 150 = 250 and not at 400 - 170 = 230, so the badge's left edge lies between them. The narrow
    // window gets a shorter badge, ending between x = 90 and 110.
    int blackFromRight;     // a point of the badge's strip, -1: none drawn
    int clearFromRight;     // a point left of the badge
};

void PrintTo(const BadgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostBadgeTest : public ::testing::TestWithParam<BadgeCase>
{
};

TEST_P(HostBadgeTest, TheBadgeSitsInTheLowerRightCornerOnlyInAHost)
{
    const BadgeCase& c = GetParam();
    InitUserInterface(false);
    // The flag outlives the test, so the old value is kept. The new one is set before the window
    // is made, and the inner block destroys the harness before the old value returns.
    const int savedHost = GetHXHostFlag();
    SetHXHostFlag(c.host);
    {
        CWindowHarness h(WindowBackend::Headless, true, c.width, 120);
        ASSERT_TRUE(h.IsCreated());
        h.Wnd().RedrawAllNow();
        // Row 116 lies within the 14 pixel strip, which starts at row 106; the last check, at row
        // 100, is above it.
        const int bottom = 120 - 4;
        if (c.blackFromRight > 0)
            EXPECT_EQ(0xFF000000u, BackBufferPixel(h, c.width - c.blackFromRight, bottom));
        else
            EXPECT_NE(0xFF000000u, BackBufferPixel(h, c.width - 20, bottom));
        // Left of the badge the pixel must not be black in any case, with a host or without.
        EXPECT_NE(0xFF000000u, BackBufferPixel(h, c.width - c.clearFromRight, bottom));
        // The strip is 14 pixels high: above it the board shows.
        EXPECT_NE(0xFF000000u, BackBufferPixel(h, c.width - 20, 120 - 20));
    }
    SetHXHostFlag(savedHost);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostBadgeTest,
                         ::testing::Values(BadgeCase { "Wide", 400, 1, 150, 170 },
                                           BadgeCase { "Narrow", 150, 1, 40, 60 },
                                           BadgeCase { "NotAHost", 400, 0, -1, 170 }),
                         [](const ::testing::TestParamInfo<BadgeCase>& info) { return std::string(info.param.name); });
}
