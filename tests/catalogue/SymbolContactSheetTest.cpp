// Every kind of the built library drawn as a component draws it (shadows,
// shapes, output glyphs, input glyphs) at scale 8: each kind with shapes
// paints something and keeps its shapes inside its bounds, and contact
// sheets of all kinds go into the build folder (symbol-sheet-N.png) for a
// person to look at.
#include "catalogue/SymbolLibrary.h"
#include "catalogue/EveryKind.h"
#include "DrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

namespace
{

using namespace gfxtest;

constexpr float kScale = 8;

// Draws the kind as its component would at the grid position: every shadow
// first, then the shapes, then the output and the input glyphs.
void DrawKind(Graphics& g, const CSymbol& symbol, int gx, int gy, bool shapesOnly = false)
{
    if (!shapesOnly)
    {
        symbol.DrawShadow(&g, kScale, gx, gy);
        for (int i = 0; i < symbol.GetOutputCount(); ++i)
        {
            const CSymbOutput* p = symbol.GetOutput(i);
            p->DrawShadow(&g, kScale, gx + int(p->m_x), gy + int(p->m_y));
        }
        for (int i = 0; i < symbol.GetInputCount(); ++i)
        {
            const CSymbInput* p = symbol.GetInput(i);
            p->DrawShadow(&g, kScale, gx + int(p->m_x), gy + int(p->m_y));
        }
    }
    symbol.Draw(&g, kScale, gx, gy);
    if (shapesOnly)
        return;
    for (int i = 0; i < symbol.GetOutputCount(); ++i)
    {
        const CSymbOutput* p = symbol.GetOutput(i);
        p->Draw(&g, kScale, float(gx + p->m_x), float(gy + p->m_y));
    }
    for (int i = 0; i < symbol.GetInputCount(); ++i)
    {
        const CSymbInput* p = symbol.GetInput(i);
        p->Draw(&g, kScale, float(gx + p->m_x), float(gy + p->m_y));
    }
}

std::vector<const CSymbol*> AllKinds()
{
    std::vector<const CSymbol*> kinds;
    for (CSymbol* pKind : LookUpEveryKindId())
    {
        if (pKind)
            kinds.push_back(pKind);
    }
    return kinds;
}

// Grid units of margin around a kind's bounds in its cell.
constexpr int kMargin = 2;

int CellOffset(double boundsStart)
{
    return kMargin + int(std::ceil(-boundsStart));
}

class SymbolSheets : public testing::Test
{
protected:
    static void SetUpTestSuite() { SymbolLibrary::Build(); }
};

// The kinds the catalogue gives no shapes: they are drawn by their own
// component (editors, the envelope display), or only by their connectors.
const std::set<int> kWithoutShapes = { 22, 50, 154, 155, 236, 1110 };
// The kinds whose catalogue shapes reach past their bounds: the module's
// frame is a unit lower, and the index selector's third input label sits on
// its two-row box's lower edge.
const std::set<int> kBeyondBounds = { 1, 408 };

TEST_F(SymbolSheets, EveryKindWithShapesPaintsInsideItsBounds)
{
    std::set<int> withoutShapes;
    for (const CSymbol* pSymbol : AllKinds())
    {
        const double* b = pSymbol->m_bounds;
        const int gx = CellOffset(b[0]);
        const int gy = CellOffset(b[1]);
        const int w = int((gx + b[0] + b[2] + kMargin) * kScale);
        const int h = int((gy + b[1] + b[3] + kMargin) * kScale);
        auto canvas = Canvas(w, h);
        {
            Graphics g(canvas.get());
            g.SetSmoothingMode(SmoothingModeAntiAlias);
            DrawKind(g, *pSymbol, gx, gy, true);
        }
        const Rect painted = BoundsWhere(*canvas, NotWhite);
        if (pSymbol->m_elements.GetSize() == 0)
        {
            withoutShapes.insert(pSymbol->m_kindId);
            EXPECT_TRUE(painted.IsEmptyArea()) << "kind " << pSymbol->m_kindId;
            continue;
        }
        ASSERT_FALSE(painted.IsEmptyArea()) << "kind " << pSymbol->m_kindId << " draws nothing";
        // The bounds in pixels, with one pixel for anti-aliasing.
        const double left = (gx + b[0]) * kScale - 1;
        const double top = (gy + b[1]) * kScale - 1;
        const double right = (gx + b[0] + b[2]) * kScale + 1;
        const double bottom = (gy + b[1] + b[3]) * kScale + 1;
        if (kBeyondBounds.count(pSymbol->m_kindId))
            continue;
        EXPECT_TRUE(painted.X >= left && painted.Y >= top && painted.GetRight() <= right
                    && painted.GetBottom() <= bottom)
            << "kind " << pSymbol->m_kindId << " \"" << pSymbol->m_title.GetString() << "\" paints "
            << painted.X << "," << painted.Y << "-" << painted.GetRight() << "," << painted.GetBottom()
            << " outside " << left << "," << top << "-" << right << "," << bottom;
    }
    EXPECT_EQ(kWithoutShapes, withoutShapes);
}

// Shelf packing of one cell per kind, the kind's id and title below it.
TEST_F(SymbolSheets, WritesContactSheetsOfEveryKind)
{
    constexpr int kSheetWidth = 1600;
    constexpr int kSheetHeight = 1200;
    constexpr int kLabel = 14;
    struct Cell
    {
        const CSymbol* pSymbol;
        int x, y, w, h;
    };
    std::vector<std::vector<Cell>> sheets(1);
    int x = 0;
    int y = 0;
    int shelf = 0;
    for (const CSymbol* pSymbol : AllKinds())
    {
        const double* b = pSymbol->m_bounds;
        const int w = std::max(110, int((b[2] + 2 * kMargin + 2) * kScale));
        const int h = int((b[3] + 2 * kMargin) * kScale) + kLabel;
        if (x + w > kSheetWidth)
        {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + h > kSheetHeight)
        {
            sheets.emplace_back();
            x = y = shelf = 0;
        }
        sheets.back().push_back(Cell { pSymbol, x, y, w, h });
        x += w;
        shelf = std::max(shelf, h);
    }

    for (size_t n = 0; n < sheets.size(); ++n)
    {
        // Light grey, so that white rings and title bars show.
        auto sheet = Canvas(kSheetWidth, kSheetHeight, 0xFFD8D8D8);
        {
            Graphics g(sheet.get());
            g.SetSmoothingMode(SmoothingModeAntiAlias);
            g.SetTextRenderingHint(TextRenderingHintAntiAlias);
            Pen frame(Color(255, 180, 180, 180), 1);
            for (const Cell& c : sheets[n])
            {
                g.DrawRectangle(&frame, float(c.x), float(c.y), float(c.w - 1), float(c.h - 1));
                const GraphicsState state = g.Save();
                g.TranslateTransform(float(c.x), float(c.y));
                DrawKind(g, *c.pSymbol, CellOffset(c.pSymbol->m_bounds[0]), CellOffset(c.pSymbol->m_bounds[1]));
                g.Restore(state);
                CString label;
                label.Format("%d %s", int(c.pSymbol->m_kindId), c.pSymbol->m_title.GetString());
                drawtest::Caption(g, label.GetString(), RectF(float(c.x), float(c.y + c.h - kLabel), float(c.w),
                                                             float(kLabel)), 7);
            }
        }
        CString name;
        name.Format("symbol-sheet-%d.png", int(n + 1));
        const std::string path = BuildFolderFile(name.GetString());
        ASSERT_EQ(Ok, sheet->Save(path.c_str(), "image/png")) << path;
        std::cout << "contact sheet: " << path << " (" << sheets[n].size() << " kinds)\n";
    }
}

}
