// The navigator strip and the zoom bar as headless windows over the editing
// model of a schematic window: item sizes, the empty text, captions and
// bookmark keys, the strip's slide and scroll buttons, a thumbnail click, the
// zoom bar's scale both ways and its drag.
#include "tests/editor/support/EditorWindowFixture.h"

#include "editor/modifier/SchematicModifier.h"
#include "editor/panels/NavigatorWnd.h"
#include "editor/panels/ZoomBarWnd.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/support/ComponentKinds.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int kF3 = 114;

// Dark grey (text) pixels in the rows from top to bottom of the picture:
// the leftmost and rightmost column that has one (-1, -1 when none).
std::pair<int, int> GreyInkColumns(const gfx::Bitmap& picture, int top, int bottom, int right)
{
    int first = -1;
    int last = -1;
    for (int y = top; y < bottom; y++)
    {
        for (int x = 2; x < right - 2; x++)
        {
            gfx::Color c;
            picture.GetPixel(x, y, &c);
            const bool grey = c.GetR() < 0xB0 && std::abs(int(c.GetR()) - int(c.GetB())) < 16;
            if (!grey)
                continue;
            first = first < 0 ? x : std::min(first, x);
            last = std::max(last, x);
        }
    }
    return { first, last };
}

class NavigatorWndTest : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        ASSERT_TRUE(m_host.CreateTopLevel("panels", CRect(0, 0, 800, 300), WindowBackend::Headless));
    }
    void TearDown() override
    {
        m_navigator.SetModifier(nullptr);
        m_bar.SetModifier(nullptr);
        m_host.DestroyWindow();
        EditorWindowTest::TearDown();
    }
    // The strip at width x height, attached to the window's model.
    void MakeNavigator(int width, int height, bool attach = true)
    {
        ASSERT_TRUE(m_navigator.CreateChild(&m_host, 4, CRect(0, 0, width, height)));
        if (attach)
            m_navigator.SetModifier(&Modifier());
    }
    void MakeBar(int width)
    {
        ASSERT_TRUE(m_bar.CreateChild(&m_host, 5, CRect(0, 0, width, CZoomBarWnd::kHeight)));
        m_bar.SetModifier(&Modifier());
    }
    void Click(CWnd* pWnd, CPoint p)
    {
        HeadlessMouseButton(pWnd, 1, true, p);
        HeadlessMouseButton(pWnd, 1, false, p);
    }
    // Root > A > A1 (with a component) and Root > B (with a component).
    void BuildTree()
    {
        A = PlaceModule(10, 10);
        A1 = PlaceModule(10, 10, A);
        B = PlaceModule(30, 10);
        Place(1, 5, 5, A1);
        Place(1, 5, 5, B);
        Place(1, 40, 20);
        for (CInstCustom* p : { Top(), A, A1, B })
            p->SetZoom(8.0f);
    }

    CWnd m_host;
    CNavigatorWnd m_navigator;
    CZoomBarWnd m_bar;
    CInstCustom* A = nullptr;
    CInstCustom* A1 = nullptr;
    CInstCustom* B = nullptr;
};

// ---- Item sizes and the empty text

struct ItemSizeCase
{
    const char* name;
    int width;
    int height;
    int itemWidth;
    int visibleCount;
};
void PrintTo(const ItemSizeCase& c, std::ostream* os) { *os << c.name; }

class NavigatorItemSize : public NavigatorWndTest, public ::testing::WithParamInterface<ItemSizeCase>
{
};

TEST_P(NavigatorItemSize, ItemsAreTheHeightAndOneFifthWiderWithOneCutPlace)
{
    const ItemSizeCase& c = GetParam();
    MakeNavigator(c.width, c.height);
    EXPECT_EQ(c.height, m_navigator.GetItemHeight());
    EXPECT_EQ(c.itemWidth, m_navigator.GetItemWidth());
    EXPECT_EQ(c.visibleCount, m_navigator.GetVisibleCount());
}

INSTANTIATE_TEST_SUITE_P(Sizes, NavigatorItemSize,
                         ::testing::Values(ItemSizeCase { "High240", 800, 240, 288, 3 },
                                           ItemSizeCase { "High100", 600, 100, 120, 6 },
                                           ItemSizeCase { "High46TruncatesTo55", 200, 46, 55, 4 },
                                           ItemSizeCase { "NoHeightNoPlaces", 200, 0, 0, 0 }),
                         [](const auto& info) { return TestNameOf(info.param.name); });

struct EmptyTextCase
{
    const char* name;
    int height;         // the item is trunc(1.2 height) wide
    const char* text;
};
void PrintTo(const EmptyTextCase& c, std::ostream* os) { *os << c.name; }

class NavigatorEmptyText : public NavigatorWndTest, public ::testing::WithParamInterface<EmptyTextCase>
{
};

TEST_P(NavigatorEmptyText, ALoneEmptyTopModuleSaysSoWhenItsItemHasRoom)
{
    const EmptyTextCase& c = GetParam();
    // Unattached: no view frame, so the only grey ink in the middle rows is
    // the text.
    MakeNavigator(400, c.height, false);
    m_navigator.SetModulePath({ Top() }, 0);
    EXPECT_EQ(CString(c.text), m_navigator.GetEmptyText());
    const gfx::Bitmap* pPicture = m_navigator.GetPicture();
    ASSERT_NE(nullptr, pPicture);
    const int middle = c.height / 2;
    const auto ink = GreyInkColumns(*pPicture, middle - 5, middle + 5, m_navigator.GetItemWidth());
    if (*c.text == 0)
    {
        EXPECT_EQ(-1, ink.first) << "nothing is written";
        return;
    }
    ASSERT_GE(ink.first, 0) << "the text is drawn";
    // Centred in the item.
    const int itemMiddle = m_navigator.GetItemWidth() / 2;
    EXPECT_NEAR(itemMiddle, (ink.first + ink.second) / 2, 3);
}

INSTANTIATE_TEST_SUITE_P(Widths, NavigatorEmptyText,
                         ::testing::Values(EmptyTextCase { "Wide54", 45, "" },
                                           EmptyTextCase { "Wide55", 46, "<empty>" },
                                           EmptyTextCase { "Wide109", 91, "<empty>" },
                                           EmptyTextCase { "Wide110", 92, "<empty schematic>" },
                                           EmptyTextCase { "Wide288", 240, "<empty schematic>" }),
                         [](const auto& info) { return TestNameOf(info.param.name); });

TEST_F(NavigatorWndTest, TheLongEmptyTextIsWiderAndAModuleWithComponentsSaysNothing)
{
    MakeNavigator(400, 91, false);
    m_navigator.SetModulePath({ Top() }, 0);
    const auto shortInk = GreyInkColumns(*m_navigator.GetPicture(), 40, 50, m_navigator.GetItemWidth());
    m_navigator.MoveWindow(CRect(0, 0, 400, 92));
    const auto longInk = GreyInkColumns(*m_navigator.GetPicture(), 41, 51, m_navigator.GetItemWidth());
    ASSERT_GE(shortInk.first, 0);
    ASSERT_GE(longInk.first, 0);
    EXPECT_GT(longInk.second - longInk.first, shortInk.second - shortInk.first + 20);

    Place(1, 5, 5);
    m_navigator.Refresh(false);
    EXPECT_EQ(CString(), m_navigator.GetEmptyText());
}

// ---- Captions, bookmarks and the path

TEST_F(NavigatorWndTest, TheTopReadsTopAndABookmarkedLevelShowsItsKey)
{
    BuildTree();
    A->SetCaption("Filter");
    MakeNavigator(600, 100);
    ASSERT_TRUE(Modifier().OpenItem(CInstRef(A)));
    ASSERT_TRUE(Modifier().OpenItem(CInstRef(A1)));
    Modifier().BookmarkCurrentModule(kF3);
    EXPECT_EQ(CString("Top"), m_navigator.GetItemCaption(0));
    EXPECT_EQ(CString("Filter"), m_navigator.GetItemCaption(1));
    EXPECT_EQ(CString("F3"), m_navigator.GetItemBookmark(2));
    EXPECT_EQ(CString(), m_navigator.GetItemBookmark(1));

    // The key is written at the right of the bookmarked item's caption row,
    // and nowhere on the others.
    const gfx::Bitmap* pPicture = m_navigator.GetPicture();
    ASSERT_NE(nullptr, pPicture);
    const int w = m_navigator.GetItemWidth();
    auto inkRightOf = [&](int item) {
        int dark = 0;
        for (int y = 80; y < 98; y++)
            for (int x = item * w + w / 2; x < item * w + w - 3; x++)
            {
                gfx::Color c;
                pPicture->GetPixel(x, y, &c);
                dark += c.GetR() < 0x90 && c.GetB() < 0x90;
            }
        return dark;
    };
    EXPECT_GT(inkRightOf(2), 0);
    EXPECT_EQ(0, inkRightOf(1));
}

TEST_F(NavigatorWndTest, AnotherModuleDeeperDropsTheOldLevelsAndAClickGoesToItsLevel)
{
    BuildTree();
    MakeNavigator(600, 100);
    ASSERT_TRUE(Modifier().OpenItem(CInstRef(A)));
    ASSERT_TRUE(Modifier().OpenItem(CInstRef(A1)));
    ASSERT_EQ(3u, m_navigator.GetModulePath().size());

    // A click on the first thumbnail shows the top; the deeper levels stay.
    Click(&m_navigator, CPoint(30, 30));
    EXPECT_EQ(Top(), Synth().GetCurrentModule());
    EXPECT_EQ(0, m_navigator.GetCurrentLevel());
    EXPECT_EQ(3u, m_navigator.GetModulePath().size());
    // The third one goes back down.
    Click(&m_navigator, CPoint(2 * m_navigator.GetItemWidth() + 10, 30));
    EXPECT_EQ(A1, Synth().GetCurrentModule());
    // Off every item: nothing.
    Click(&m_navigator, CPoint(3 * m_navigator.GetItemWidth() + 10, 30));
    EXPECT_EQ(A1, Synth().GetCurrentModule());

    Click(&m_navigator, CPoint(30, 30));
    ASSERT_TRUE(Modifier().OpenItem(CInstRef(B)));
    EXPECT_EQ((std::vector<CInstCustom*> { Top(), B }), m_navigator.GetModulePath());
    EXPECT_EQ(1, m_navigator.GetCurrentLevel());
}

TEST_F(NavigatorWndTest, GoingDeeperAtTheLastWholeItemSlidesTheStripAndItsButtonsScroll)
{
    BuildTree();
    // Items 120 wide: two whole ones and a cut third place.
    MakeNavigator(300, 100);
    ASSERT_EQ(3, m_navigator.GetVisibleCount());
    ASSERT_TRUE(Modifier().OpenItem(CInstRef(A)));
    EXPECT_EQ(0, m_navigator.GetFirstShown());
    ASSERT_TRUE(Modifier().OpenItem(CInstRef(A1)));
    EXPECT_EQ(1, m_navigator.GetFirstShown()) << "the strip slid by one item";
    EXPECT_TRUE(m_navigator.HasLeftButton());
    EXPECT_FALSE(m_navigator.HasRightButton());

    // The left button scrolls back; the current level stays.
    Click(&m_navigator, CPoint(5, 95));
    EXPECT_EQ(0, m_navigator.GetFirstShown());
    EXPECT_EQ(2, m_navigator.GetCurrentLevel());
    EXPECT_EQ(A1, Synth().GetCurrentModule());
    EXPECT_TRUE(m_navigator.HasRightButton());
    Click(&m_navigator, CPoint(290, 95));
    EXPECT_EQ(1, m_navigator.GetFirstShown());

    // Going up past the first shown slides back.
    ASSERT_TRUE(Modifier().GoToParentModule());
    ASSERT_TRUE(Modifier().GoToParentModule());
    EXPECT_EQ(0, m_navigator.GetFirstShown());
}

TEST_F(NavigatorWndTest, TheCurrentItemShowsTheWindowsViewFramed)
{
    BuildTree();
    MakeNavigator(600, 100);
    const gfx::Bitmap* pPicture = m_navigator.GetPicture();
    ASSERT_NE(nullptr, pPicture);
    // The window (400 x 300 at zoom 8) shows 50 x 37.5 grid units of the
    // top's 55 x 39 box (scale min(120 / 55, 100 / 39)): the frame's right
    // edge lies inside the item, and outside it the item is darker.
    const float scale = std::min(120.0f / 55, 100.0f / 39);
    const int frameRight = static_cast<int>(50 * scale);
    gfx::Color inside;
    gfx::Color outside;
    pPicture->GetPixel(frameRight - 6, 10, &inside);
    pPicture->GetPixel(frameRight + 4, 10, &outside);
    EXPECT_GT(inside.GetR(), outside.GetR());
    // After a scroll the current item alone renders again and follows.
    Modifier().ScrollBy(40, 0);
    Modifier().UpdateNavigator(false);
    pPicture->GetPixel(frameRight - 6 + static_cast<int>(5 * scale), 10, &inside);
    pPicture->GetPixel(2, 10, &outside);
    EXPECT_GT(inside.GetR(), outside.GetR());
}

// ---- Kept thumbnails

// Grey pixels of the rectangle darker than the item's background and the
// shading outside the view frame (the frame itself is blue): the ink of
// components.
int InkIn(const gfx::Bitmap& picture, const gfx::Rect& r)
{
    int ink = 0;
    for (int y = r.Y; y < r.GetBottom(); y++)
        for (int x = r.X; x < r.GetRight(); x++)
        {
            gfx::Color c;
            picture.GetPixel(x, y, &c);
            ink += c.GetR() < 215 && std::abs(int(c.GetR()) - int(c.GetB())) < 16 ? 1 : 0;
        }
    return ink;
}

TEST_F(NavigatorWndTest, AThumbnailIsKeptUntilAnEditOrARedrawOfItsModuleChangesIt)
{
    CInst* pFirst = Place(1, 30, 20);
    MakeNavigator(600, 100);
    const gfx::Bitmap* pPicture = m_navigator.GetPicture();
    ASSERT_NE(nullptr, pPicture);
    // The item's upper part: the caption tab sits below it.
    const gfx::Rect thumbnail(2, 2, m_navigator.GetItemWidth() - 4, 70);
    const int one = InkIn(*pPicture, thumbnail);
    ASSERT_GT(one, 0) << "the component is drawn";

    // A component that comes without a notice (as nothing in the editor
    // does) stays out of a scroll's refresh: the kept thumbnail serves.
    Place(1, 5, 5);
    Modifier().ScrollBy(8, 0);
    Modifier().UpdateNavigator(false);
    EXPECT_EQ(one, InkIn(*pPicture, thumbnail));
    // A component's redraw request (its look changed) renews it.
    Wnd().UpdateNavigator(0);
    const int two = InkIn(*pPicture, thumbnail);
    EXPECT_GT(two, one);

    // An edit renews it, and so does its undo.
    Modifier().SelectItems({ CInstRef(pFirst) }, false);
    Key(VK_DELETE);
    ASSERT_EQ(1, Top()->GetContents()->GetInstCount()) << "deleted by the edit";
    const int afterDelete = InkIn(*pPicture, thumbnail);
    EXPECT_LT(afterDelete, two);
    EXPECT_GT(afterDelete, 0);
    ASSERT_TRUE(Wnd().UndoEdit());
    EXPECT_EQ(two, InkIn(*pPicture, thumbnail));
}

TEST_F(NavigatorWndTest, ATinyComponentInAThumbnailIsAPlainSpeckAndALargerOneIsDrawnWhole)
{
    for (int i = 0; i < 400; i++)
        Place(ComponentKinds::kAddKind, 2 + 12 * (i % 20), 2 + 12 * (i / 20));
    const CInstRef top(Top());
    const gfx::Rect extent = top.GetThumbnailExtent();
    // White underneath: a speck is black at a quarter's opacity, 191 grey;
    // overlapping specks are one fill, no darker.
    const auto darkest = [&](int side, bool whole, bool specks) {
        gfx::Bitmap picture(side, side, gfx::PixelFormat32bppARGB);
        {
            gfx::Graphics g(&picture);
            gfx::SolidBrush white{ gfx::Color(0xFFFFFFFF) };
            g.FillRectangle(&white, gfx::Rect(0, 0, side, side));
            if (whole)
                Top()->DrawAt(g, static_cast<float>(side) / extent.Width, 0.0f, 0.0f);
            else
                top.DrawThumbnail(g, 0, 0, side, side);
        }
        int low = 255;
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++)
            {
                gfx::Color c;
                picture.GetPixel(x, y, &c);
                low = std::min<int>(low, c.GetR());
                EXPECT_TRUE(!specks || (c.GetR() == c.GetG() && c.GetG() == c.GetB())) << x << "," << y;
            }
        return low;
    };
    // About 0.4 pixels a grid unit: every adder is a speck.
    EXPECT_GE(darkest(extent.Width * 4 / 10, false, true), 190);
    EXPECT_LT(darkest(extent.Width * 4 / 10, true, false), 170) << "their whole drawing has darker lines";
    // At 2 pixels a grid unit the adders are drawn whole.
    EXPECT_LT(darkest(extent.Width * 2, false, false), 170);
}

// ---- Wireless markers

// White pixels (the markers' edges and line) in the rectangle.
int WhiteIn(const gfx::Bitmap& picture, const gfx::Rect& r)
{
    int white = 0;
    for (int y = std::max(0, r.Y); y < std::min<int>(r.GetBottom(), picture.GetHeight()); y++)
        for (int x = std::max(0, r.X); x < std::min<int>(r.GetRight(), picture.GetWidth()); x++)
        {
            gfx::Color c;
            picture.GetPixel(x, y, &c);
            white += std::min({ c.GetR(), c.GetG(), c.GetB() }) >= 240 ? 1 : 0;
        }
    return white;
}

TEST_F(NavigatorWndTest, WirelessSourceAndPartnerAreCircledOnTheDeepestLevelsHoldingThemAndJoined)
{
    BuildTree();
    CInst* pSource = Place(ComponentKinds::kAddKind, 20, 20, A1);
    CInst* pPartner = Place(ComponentKinds::kAddKind, 10, 30);
    MakeNavigator(600, 100);
    ASSERT_TRUE(Modifier().OpenItem(CInstRef(A)));
    ASSERT_TRUE(Modifier().OpenItem(CInstRef(A1)));
    const gfx::Bitmap* pPicture = m_navigator.GetPicture();
    ASSERT_NE(nullptr, pPicture);
    const int w = m_navigator.GetItemWidth();
    const int h = m_navigator.GetItemHeight();
    std::unique_ptr<gfx::Bitmap> pWithout(pPicture->Clone(0, 0, 3 * w, h, gfx::PixelFormat32bppARGB));
    ASSERT_TRUE(pWithout);

    Synth().GetLists().SetWirelessHighlight(pSource, pPartner);
    // Where each lies, level by level: itself, the module holding it, or
    // nowhere (the source is two levels below the top).
    const auto box = [](CInst* p) {
        int x = 0, y = 0, bw = 0, bh = 0;
        p->GetRect(&x, &y, &bw, &bh, 1.0f);
        return gfx::Rect(x, y, bw, bh);
    };
    const auto same = [](const gfx::Rect& a, const gfx::Rect& b) {
        return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
    };
    EXPECT_TRUE(same(box(pPartner), CInstRef(Top()).GetWirelessPartnerGridRect()));
    EXPECT_TRUE(same(gfx::Rect(), CInstRef(Top()).GetWirelessSourceGridRect()));
    EXPECT_TRUE(same(box(A1), CInstRef(A).GetWirelessSourceGridRect()));
    EXPECT_TRUE(same(box(pSource), CInstRef(A1).GetWirelessSourceGridRect()));
    EXPECT_TRUE(same(gfx::Rect(), CInstRef(A1).GetWirelessPartnerGridRect()));

    Modifier().UpdateNavigator(true);
    pPicture->Save(BuildFolderFile("navigator-wireless.png").c_str(), "image/png");
    // The partner's circle on the top's item, the source's on the third;
    // the module that holds the source shows none (its next level does).
    const auto circleArea = [&](int level, CInst* p) {
        const gfx::Rect extent = CInstRef(m_navigator.GetModulePath()[size_t(level)]).GetThumbnailExtent();
        const float scale = std::min(float(w) / extent.Width, float(h) / extent.Height);
        const gfx::Rect b = box(p);
        const float radius = (std::max(b.Width, b.Height) / 2.0f + 5) * scale + 2;
        const int cx = level * w + int((b.X + b.Width / 2.0f) * scale);
        const int cy = int((b.Y + b.Height / 2.0f) * scale);
        return gfx::Rect(cx - int(radius), cy - int(radius), 2 * int(radius) + 1, 2 * int(radius) + 1);
    };
    const gfx::Rect partnerArea = circleArea(0, pPartner);
    const gfx::Rect sourceArea = circleArea(2, pSource);
    EXPECT_GT(WhiteIn(*pPicture, partnerArea), WhiteIn(*pWithout, partnerArea) + 10);
    EXPECT_GT(WhiteIn(*pPicture, sourceArea), WhiteIn(*pWithout, sourceArea) + 10);
    gfx::Color partnerFill;
    pPicture->GetPixel(partnerArea.X + partnerArea.Width / 2, partnerArea.Y + partnerArea.Height / 2, &partnerFill);
    gfx::Color partnerBefore;
    pWithout->GetPixel(partnerArea.X + partnerArea.Width / 2, partnerArea.Y + partnerArea.Height / 2, &partnerBefore);
    EXPECT_GT(int(partnerFill.GetB()) - int(partnerFill.GetR()), int(partnerBefore.GetB()) - int(partnerBefore.GetR()))
        << "the partner's circle is blue";
    const gfx::Rect middleItem(w + 4, 2, w - 8, h - 30);
    // The line crosses the middle item (no circle there).
    EXPECT_GT(WhiteIn(*pPicture, middleItem), WhiteIn(*pWithout, middleItem) + w / 2);

    // Cleared: no markers.
    Modifier().ClearWirelessHighlight();
    Modifier().UpdateNavigator(true);
    EXPECT_EQ(WhiteIn(*pWithout, sourceArea), WhiteIn(*pPicture, sourceArea));
    EXPECT_EQ(WhiteIn(*pWithout, middleItem), WhiteIn(*pPicture, middleItem));
}

// ---- Zoom bar

struct ZoomCase
{
    const char* name;
    double zoom;
    double position;
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class ZoomBarScale : public NavigatorWndTest, public ::testing::WithParamInterface<ZoomCase>
{
};

TEST_P(ZoomBarScale, TheSliderPositionAndItsInverse)
{
    const ZoomCase& c = GetParam();
    CZoomSlider slider;
    slider.SetRange(1, 200, 0.01);
    slider.SetZoom(c.zoom);
    EXPECT_NEAR(c.position, slider.GetPosition(), 0.0005);
    EXPECT_NEAR(c.zoom, slider.PositionToZoom(slider.GetPosition()), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Zooms, ZoomBarScale,
                         ::testing::Values(ZoomCase { "Zoom1", 1.0, 0.0 }, ZoomCase { "Zoom200", 200.0, 1.0 },
                                           ZoomCase { "Zoom100p5", 100.5, 0.852 },
                                           ZoomCase { "Zoom8", 8.0, 0.3258 }),
                         [](const auto& info) { return TestNameOf(info.param.name); });

TEST_F(NavigatorWndTest, TheZoomBarsInverseClampsAndAnEmptyRangeAnswersItsMinimum)
{
    CZoomSlider slider;
    slider.SetRange(1, 200, 0.01);
    EXPECT_DOUBLE_EQ(1.0, slider.PositionToZoom(-0.5));
    EXPECT_DOUBLE_EQ(200.0, slider.PositionToZoom(7.0));
    slider.SetRange(4, 4, 0.01);
    EXPECT_DOUBLE_EQ(4.0, slider.PositionToZoom(0.5));
}

TEST_F(NavigatorWndTest, DraggingTheZoomBarSetsTheZoomOfThePointersPlace)
{
    MakeBar(410);
    EXPECT_NEAR(0.3258, m_bar.GetSlider().GetPosition(), 0.0005) << "attached at zoom 8";
    const int x8 = m_bar.PositionToX(m_bar.GetSlider().GetPosition());
    HeadlessMouseButton(&m_bar, 1, true, CPoint(x8, 12));
    EXPECT_FLOAT_EQ(8.0f, Modifier().GetZoom());
    HeadlessMouseMove(&m_bar, CPoint(m_bar.GetTrackRight() + 30, 12));
    EXPECT_FLOAT_EQ(200.0f, Modifier().GetZoom());
    HeadlessMouseMove(&m_bar, CPoint(m_bar.GetTrackLeft() - 30, 12));
    EXPECT_FLOAT_EQ(1.0f, Modifier().GetZoom());
    const int xHalf = m_bar.PositionToX(0.852);
    HeadlessMouseButton(&m_bar, 1, false, CPoint(xHalf, 12));
    EXPECT_NEAR(100.5f, Modifier().GetZoom(), 2.0f);
    EXPECT_EQ(Modifier().GetZoom(), Top()->GetZoom());
    // The slider shows the zoom the editor took; moves after the release
    // change nothing.
    const float zoom = Modifier().GetZoom();
    EXPECT_NEAR(CZoomSlider().ZoomToPosition(zoom), m_bar.GetSlider().GetPosition(), 1e-6);
    HeadlessMouseMove(&m_bar, CPoint(m_bar.GetTrackLeft(), 12));
    EXPECT_EQ(zoom, Modifier().GetZoom());
}

TEST_F(NavigatorWndTest, ADetachedZoomBarIgnoresPressesAndKeepsItsPosition)
{
    MakeBar(410);
    Modifier().SetZoom(50.0f, true);
    const double position = m_bar.GetSlider().GetPosition();
    m_bar.SetModifier(nullptr);
    Click(&m_bar, CPoint(m_bar.GetTrackLeft(), 12));
    EXPECT_FLOAT_EQ(50.0f, Modifier().GetZoom());
    EXPECT_EQ(position, m_bar.GetSlider().GetPosition());
}
}
