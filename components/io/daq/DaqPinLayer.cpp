// The pin layer of the data-acquisition components.
#include "components/io/daq/DaqPinLayer.h"

#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "drawing/TextHelpers.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"

namespace
{
// The top byte is alpha. At 0xA0 (160 of 255) the shade is translucent, so the symbol still shows
// through it, while the tab and text colours are opaque.
constexpr gfx::ARGB kShade = 0xA0606060;
constexpr gfx::ARGB kTab = 0xFF808080;
constexpr gfx::ARGB kTabText = 0xFFFFFFFF;
constexpr gfx::ARGB kNumber = 0xFF8C8C8C;
constexpr float kEm = 1.1f;            // grid units

// Rows lie two grid units apart and start one unit above the connector offset. With zoom 8, gy 10
// and firstRowOffset 3, row 0 starts at 8 * 12 = 96 pixels and row -4 at 8 * 4 = 32.
float RowTop(const CDaqPinPlace& p, int row)
{
    return p.zoom * (p.gy + p.firstRowOffset - 1.0f + 2.0f * float(row));
}

void DrawShade(gfx::Graphics& graphics, const CDaqPinPlace& p, const CDaqPinRow& row)
{
    if (row.shade == EPinShade::None)
        return;
    // The right shade spans from width - 7 to width - 2 units, since the rectangle is 5 units
    // wide. Its height of 1.9 leaves a gap of 0.1 unit between neighbouring rows.
    const float left = row.shade == EPinShade::Left ? p.gx : p.gx + p.width - 7.0f;
    gfx::SolidBrush brush { gfx::Color(kShade) };
    graphics.FillRectangle(&brush, p.zoom * left, RowTop(p, row.row), 5.0f * p.zoom, 1.9f * p.zoom);
}

// A box with a half-round left end, its text centred a little lower and
// clear of the output glyph.
void DrawTab(gfx::Graphics& graphics, const CDaqPinPlace& p, const CDaqPinRow& row)
{
    if (row.tab.IsEmpty())
        return;
    const float z = p.zoom;
    const gfx::RectF box(z * (p.gx + p.width - 6.5f), RowTop(p, row.row) + 0.2f * z, 5.0f * z - 0.5f, 1.6f * z);
    gfx::GraphicsPath path;
    // The arc runs clockwise from the bottom over the left side to the top, so the lines must
    // follow from the top edge round to the bottom. Another order would cross the outline.
    path.AddArc(box.X, box.Y, 1.6f * z, 1.6f * z, 90.0f, 180.0f);
    path.AddLine(box.X + 0.8f * z, box.Y, box.X + box.Width, box.Y);
    path.AddLine(box.X + box.Width, box.Y, box.X + box.Width, box.Y + box.Height);
    path.AddLine(box.X + box.Width, box.Y + box.Height, box.X + 0.8f * z, box.Y + box.Height);
    path.CloseFigure();
    gfx::SolidBrush brush { gfx::Color(kTab) };
    graphics.FillPath(&brush, &path);
    const gfx::RectF text(box.X, box.Y + 0.1f * z, box.Width - 1.5f * z, box.Height);
    DrawTextInRect(graphics, row.tab, "Arial", kEm * z, kTabText, 1, 1, &text, gfx::FontStyleRegular, true);
}

void DrawNumber(gfx::Graphics& graphics, const CDaqPinPlace& p, const CDaqPinRow& row)
{
    CString number;
    number.Format("%d", row.number);
    const gfx::RectF box(p.zoom * p.gx, RowTop(p, row.row), (p.width - 2.0f) * p.zoom, 2.0f * p.zoom);
    DrawTextInRect(graphics, number, "Arial", kEm * p.zoom, kNumber, 1, 1, &box, gfx::FontStyleRegular, true);
}
}

void DrawDaqPinLayer(gfx::Graphics& graphics, const CDaqPinPlace& place, const std::vector<CDaqPinRow>& rows)
{
    if (place.zoom == 0.0f)
        return;
    // Two passes, so that no row's shade or tab can cover a number already drawn.
    for (const CDaqPinRow& row : rows)
    {
        DrawShade(graphics, place, row);
        DrawTab(graphics, place, row);
    }
    for (const CDaqPinRow& row : rows)
        DrawNumber(graphics, place, row);
}

void DrawPinLayerUnderConnectors(CInst& inst, gfx::Graphics& graphics, float scale, float gx, float gy,
                                 float firstRowOffset, const std::vector<CDaqPinRow>& rows)
{
    // Without a symbol there is no width to place the rows by. The layer is left out and the
    // glyphs are still drawn.
    if (CSymbol* pSymbol = inst.GetSymbol())
        DrawDaqPinLayer(graphics, { gx, gy, float(pSymbol->m_bounds[2]), firstRowOffset, scale }, rows);
    // The qualified call bypasses virtual dispatch. A virtual call would re-enter the component's
    // own DrawConnectorsAt, which calls this function, and never end.
    inst.CInst::DrawConnectorsAt(graphics, scale, gx, gy);
}
