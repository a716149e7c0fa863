// The connector popups without a window: the chooser's cell grid and size,
// the list editor's cells from a component's type list, which cell a point
// hits (edge pixels included), placement on the screen, the grey of an
// unselected icon, and probes of the painted popup.
#include "catalogue/SymbolLibrary.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "window/ConnTypeChooser.h"
#include "window/IOModifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>

namespace
{
// Returns the first cell with this exact name, or null. The pointer leads into the popup's own
// entries, so it holds only while the popup lives and its entries are not rebuilt. The list editor
// is searched through the same base type.
const ChooserEntry* Find(const CConnTypeChooser& popup, const char* name)
{
    for (const ChooserEntry& e : popup.GetEntries())
        if (e.name == name)
            return &e;
    return nullptr;
}

// ---- The chooser's grid

struct CellCase
{
    const char* name;
    int x;
    int y;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CellCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChooserCellTest : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(ChooserCellTest, CellLiesAtItsGridPlace)
{
    CConnTypeChooser chooser;
    chooser.AddTypeEntries();
    const ChooserEntry* pEntry = Find(chooser, GetParam().name);
    ASSERT_NE(nullptr, pEntry);
    EXPECT_EQ(GetParam().x, pEntry->x);
    EXPECT_EQ(GetParam().y, pEntry->y);
}

// Columns are 21 apart and rows 20, with 5 more between groups: "Value" opens the second group at
// 40 + 20 + 5 = 65. Each cell name doubles as the test's suffix, where GoogleTest takes only
// letters, digits and underscores, and no name twice.
INSTANTIATE_TEST_SUITE_P(Groups, ChooserCellTest,
                         ::testing::Values(CellCase { "Template", 0, 0 }, CellCase { "Boolean", 42, 0 },
                                           CellCase { "Float", 0, 20 }, CellCase { "StringArray", 42, 40 },
                                           CellCase { "Value", 0, 65 }, CellCase { "MemArray", 42, 65 },
                                           CellCase { "Stream", 0, 90 }, CellCase { "Mono4", 42, 130 },
                                           CellCase { "Midi", 0, 155 }, CellCase { "View", 0, 180 },
                                           CellCase { "PointArray", 42, 220 }),
                         [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// The size follows from the last cell: 42 + 24 wide and 220 + 23 high. Eleven full rows of three
// give the 33 cells.
TEST(ChooserGridTest, ElevenRowsMakeAPopupOf66By243)
{
    CConnTypeChooser chooser;
    chooser.AddTypeEntries();
    // A set drops the repeats of cells sharing a row and sorts the rest, so it compares directly
    // with the expected row positions.
    std::set<int> rows;
    for (const ChooserEntry& e : chooser.GetEntries())
        rows.insert(e.y);
    EXPECT_EQ((std::set<int> { 0, 20, 40, 65, 90, 110, 130, 155, 180, 200, 220 }), rows);
    EXPECT_EQ(33u, chooser.GetEntries().size());
    EXPECT_EQ(CPoint(66, 243), chooser.GetRequiredSize());
    EXPECT_EQ(CPoint(0, 0), CConnTypeChooser().GetRequiredSize()) << "no cells";
}

TEST(ChooserGridTest, SelectionIsByExactNameAndAnUnknownOneSelectsNothing)
{
    CConnTypeChooser chooser;
    chooser.AddTypeEntries();
    chooser.SelectByName("Mono");
    const auto selected = std::count_if(chooser.GetEntries().begin(), chooser.GetEntries().end(),
                                        [](const ChooserEntry& e) { return e.selected; });
    EXPECT_EQ(1, selected);
    EXPECT_TRUE(Find(chooser, "Mono")->selected);
    // "mono" comes while "Mono" is still selected, so this first round shows both that case
    // matters and that a failed lookup clears the earlier selection.
    for (const char* name : { "mono", "Graph", "" })
    {
        chooser.SelectByName(name);
        for (const ChooserEntry& e : chooser.GetEntries())
            EXPECT_FALSE(e.selected) << name << " selected " << e.name.GetString();
    }
}

// ---- The list editor's cells

struct ListCase
{
    // Kept apart from the probe because it becomes the test's suffix, where a cell name such as
    // "*MoveDn" would not be allowed.
    const char* name;
    const char* list;
    size_t cells;
    CPoint size;
    // Has to name a cell the list yields, since the test stops when the probe is not found.
    const char* probe;      // a cell and its place
    CPoint at;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListEditorCellTest : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(ListEditorCellTest, ListGivesItsCellsAndSize)
{
    const ListCase& c = GetParam();
    CIOModifier editor;
    editor.BuildEntries(c.list);
    EXPECT_EQ(c.cells, editor.GetEntries().size());
    EXPECT_EQ(c.size, editor.GetRequiredSize());
    const ChooserEntry* pProbe = Find(editor, c.probe);
    ASSERT_NE(nullptr, pProbe) << c.probe;
    EXPECT_EQ(c.at, CPoint(pProbe->x, pProbe->y)) << c.probe;
    // One command stands for all of them here; the full set and its order are checked in the
    // separate empty list test below.
    const bool commands = Find(editor, "*Add") != nullptr;
    EXPECT_EQ(c.list[0] == '\0', commands) << "commands only without a list of the component's own";
}

// Cells fill rows of three, so a fourth one wraps to (0, 20). A "-" piece, with or without spaces
// around it, makes no cell but starts a new group 25 below the current row. After a full row it
// adds no empty row: "Bus" lands at 25, not 45. The width follows the widest row: one cell gives
// 24, two give 45, three give 66.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListEditorCellTest,
    ::testing::Values(ListCase { "FourTypesTwoRows", "Float,Int,String,Template", 4, CPoint(66, 43), "Template", CPoint(0, 20) },
                      ListCase { "BreakAfterOneCell", "Float, - ,Int", 2, CPoint(24, 48), "Int", CPoint(0, 25) },
                      ListCase { "BreakAfterAFullRow", "Float,Int,String,-,Bus", 4, CPoint(66, 48), "Bus", CPoint(0, 25) },
                      ListCase { "LineBreaksAreCommas", "Float\nInt\r\nString", 3, CPoint(66, 23), "String", CPoint(42, 0) },
                      ListCase { "EmptyPiecesNameNoCell", "Float,,Int,", 2, CPoint(45, 23), "Int", CPoint(21, 0) },
                      ListCase { "EmptyListCommonTypes", "", 23, CPoint(66, 173), "Midi", CPoint(42, 105) },
                      ListCase { "EmptyListCommands", "", 23, CPoint(66, 173), "*MoveDn", CPoint(21, 150) }),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// Eighteen common types fill six rows in two groups, 0 to 40 and 65 to 105. The commands follow in
// a third group, three at 130 and two at 150, which makes 23 cells.
TEST(ListEditorCellTest, EmptyListRowsAndTheFiveCommandsInOrder)
{
    CIOModifier editor;
    editor.BuildEntries("");
    std::set<int> rows;
    for (const ChooserEntry& e : editor.GetEntries())
        rows.insert(e.y);
    EXPECT_EQ((std::set<int> { 0, 20, 40, 65, 85, 105, 130, 150 }), rows);
    const std::vector<ChooserEntry>& cells = editor.GetEntries();
    // The commands are the last five entries, so counting back from the end keeps this independent
    // of how many types come before them.
    for (size_t i = 0; i < 5; i++)
        EXPECT_EQ(CString(CIOModifier::kCommands[i]), cells[cells.size() - 5 + i].name);
}

// ---- Hit tests: a cell covers (x + 1, y + 1) to (x + 22, y + 21), right
// and bottom outside.

struct HitCase
{
    const char* name;
    CPoint point;
    const char* cell;       // null: none
};

void PrintTo(const HitCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChooserHitTest : public ::testing::TestWithParam<HitCase>
{
};

// The hit is an index into the popup's entries, or -1 when no cell holds the point.
TEST_P(ChooserHitTest, PointHitsTheCellWhoseAreaHoldsIt)
{
    const HitCase& c = GetParam();
    CConnTypeChooser chooser;
    chooser.AddTypeEntries();
    const int hit = chooser.HitTestEntry(c.point);
    if (!c.cell)
    {
        EXPECT_EQ(-1, hit);
        return;
    }
    // Has to stop the test: a negative index cast to size_t would read far outside the entries.
    ASSERT_GE(hit, 0);
    EXPECT_EQ(CString(c.cell), chooser.GetEntries()[static_cast<size_t>(hit)].name);
}

// The cell at (0, 0) takes x 1 to 21 and y 1 to 20, so x = 22 is already the first pixel of the
// cell at 21. The last column, at 42, ends at x = 63. The row at 40 ends at y = 60 and the next
// starts at 66, which leaves 62 in the gap.
INSTANTIATE_TEST_SUITE_P(
    Edges, ChooserHitTest,
    ::testing::Values(HitCase { "FirstInnerPixel", CPoint(1, 1), "Template" },
                      HitCase { "LastInnerPixel", CPoint(21, 20), "Template" },
                      HitCase { "RightEdgeIsTheNextCell", CPoint(22, 5), "Trigger" },
                      HitCase { "BottomEdgeIsTheNextRow", CPoint(5, 21), "Float" },
                      HitCase { "FramePixel", CPoint(0, 5), nullptr },
                      HitCase { "PastTheLastColumn", CPoint(64, 5), nullptr },
                      HitCase { "GroupGap", CPoint(5, 62), nullptr },
                      HitCase { "FirstRowOfTheSecondGroup", CPoint(5, 66), "Value" }),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

// ---- Placement

TEST(ChooserPlacementTest, PopupIsMovedLeftAndUpOntoTheScreen)
{
    const CRect screen(0, 0, 1024, 768);
    const CPoint size(66, 243);
    struct
    {
        // The furthest place that fits is 1024 - 66 = 958 by 768 - 243 = 525. Each axis is limited
        // by itself, so (1000, 100) moves only left, and an exact fit stays where it is.
        CPoint requested;
        CPoint placed;
    } cases[] = {
        { CPoint(100, 200), CPoint(100, 200) },
        { CPoint(1000, 700), CPoint(958, 525) },
        { CPoint(1000, 100), CPoint(958, 100) },
        { CPoint(958, 525), CPoint(958, 525) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.placed, CConnTypeChooser::PlaceOnScreen(c.requested, size, screen))
            << c.requested.x << ", " << c.requested.y;
}

// ---- Pictures

TEST(ChooserPictureTest, GreyCopyIsLuminanceUnderAlpha0x82)
{
    // The pure colours show the weights: 76, 150 and 28 of 255, about 0.30, 0.59 and 0.11. The
    // mixed colour 10, 20, 30 then gives about 3 + 12 + 3 = 18.
    struct
    {
        gfx::ARGB in;
        uint8_t grey;
    } cases[] = {
        { 0xFFFFFFFF, 255 }, { 0xFFFF0000, 76 }, { 0xFF00FF00, 150 },
        { 0xFF0000FF, 28 },  { 0xFF0A141E, 18 }, { 0xFF000000, 0 },
    };
    gfx::Bitmap bitmap(6, 1, gfx::PixelFormat32bppPARGB);
    for (int i = 0; i < 6; i++)
        bitmap.SetPixel(i, 0, gfx::Color(cases[i].in));
    // Changes the bitmap in place, so the inputs are compared from the case table afterwards.
    CConnTypeChooser::MakeGrey(bitmap);
    for (int i = 0; i < 6; i++)
    {
        gfx::Color c;
        ASSERT_EQ(gfx::Ok, bitmap.GetPixel(i, 0, &c));
        EXPECT_EQ(0x82, c.GetA()) << std::hex << cases[i].in;
        // Premultiplied storage rounds the channels by one at most.
        EXPECT_NEAR(cases[i].grey, c.GetR(), 1) << std::hex << cases[i].in;
        // The channels must match exactly: equal greys under one alpha round alike, so the
        // tolerance above is not needed here.
        EXPECT_EQ(c.GetR(), c.GetG());
        EXPECT_EQ(c.GetR(), c.GetB());
    }
}

class ChooserPaintTest : public ::testing::Test
{
protected:
    // Runs once before the first test of this fixture. The grid and hit tests above do not call
    // it, as they look only at names and places.
    static void SetUpTestSuite() { SymbolLibrary::Build(); }

    // The chooser painted with one cell selected.
    static std::unique_ptr<gfx::Bitmap> Paint(const char* selected)
    {
        CConnTypeChooser chooser;
        chooser.AddTypeEntries();
        chooser.SelectByName(selected);
        // Exactly the popup's required size, so the bitmap's outer pixels are the popup's frame.
        auto pPicture = std::make_unique<gfx::Bitmap>(66, 243, gfx::PixelFormat32bppPARGB);
        gfx::Graphics g(pPicture.get());
        chooser.Render(g);
        return pPicture;
    }
    // The mean spread between the strongest and weakest colour channel
    // over a cell's icon square: 0 for pure greys.
    static double Colourfulness(const gfx::Bitmap& picture, const ChooserEntry& cell)
    {
        double sum = 0;
        int n = 0;
        // The icon square is 16 by 16 and starts 3 pixels into the cell, so the mean is over 256
        // pixels. A pixel of 200, 120, 50 adds 150, while any grey adds 0.
        for (int y = cell.y + 3; y < cell.y + 19; y++)
            for (int x = cell.x + 3; x < cell.x + 19; x++)
            {
                gfx::Color c;
                picture.GetPixel(x, y, &c);
                const int hi = std::max({ c.GetR(), c.GetG(), c.GetB() });
                const int lo = std::min({ c.GetR(), c.GetG(), c.GetB() });
                sum += hi - lo;
                n++;
            }
        return sum / n;
    }
    static gfx::ARGB Pixel(const gfx::Bitmap& picture, int x, int y)
    {
        gfx::Color c;
        picture.GetPixel(x, y, &c);
        return c.GetValue();
    }
};

TEST_F(ChooserPaintTest, FrameAndBackgroundColours)
{
    const std::unique_ptr<gfx::Bitmap> pPicture = Paint("Float");
    EXPECT_EQ(CConnTypeChooser::kFrameColour, Pixel(*pPicture, 0, 0));
    // The bottom right corner is (65, 242), the last pixel of a 66 by 243 picture.
    EXPECT_EQ(CConnTypeChooser::kFrameColour, Pixel(*pPicture, 65, 242));
    EXPECT_EQ(CConnTypeChooser::kFrameColour, Pixel(*pPicture, 30, 242));
    // Beside the last column and in a group gap only the background shows.
    EXPECT_EQ(CConnTypeChooser::kBackColour, Pixel(*pPicture, 64, 10));
    // y = 63 lies between the rows at 40 and 65, whose areas end at 60 and start at 66.
    EXPECT_EQ(CConnTypeChooser::kBackColour, Pixel(*pPicture, 30, 63));
}

TEST_F(ChooserPaintTest, SelectedIconIsInColourTheOthersGrey)
{
    // Never painted: it only tells where the cells lie. Paint fills its own chooser the same way,
    // so the places agree.
    CConnTypeChooser chooser;
    chooser.AddTypeEntries();
    for (const char* name : { "Float", "Int", "Mono", "Colour" })
    {
        const ChooserEntry& cell = *Find(chooser, name);
        const double selected = Colourfulness(*Paint(name), cell);
        const double grey = Colourfulness(*Paint("Template"), cell);
        // "Template" is not among the names tried, so selecting it leaves the tested cell
        // unselected. The factor asks for a clear difference and the added 4 keeps a spread near 0
        // from passing on noise: an unselected 3 needs more than 10.
        EXPECT_GT(selected, 2 * grey + 4) << name << ": selected " << selected << ", unselected " << grey;
    }
}
}
