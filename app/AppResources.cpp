// The run-time's menus and bitmaps, made in code: the bitmaps are drawn
// into new surfaces (a pixel font for LOADING, boxes and wires for the
// pictures), so the program carries no picture files.
#include "app/AppResources.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"

namespace
{
// One row ties a menu command to its text, zoom index and factor. Both menus and both lookups read
// the same table, so a new level needs its row here and its command id. The index is not the row's
// position: 100% is 1, the smaller levels go on downwards from 2 to 4, the larger ones upwards
// from 5 to 7.
struct CZoomLevel
{
    unsigned command;
    const char* text;
    int index;
    float factor;
};

// From the largest down, as the menus list them.
const CZoomLevel s_zoomLevels[] =
{
    { AppCommand::kZoom200, "200%", 7, 2.0f },
    { AppCommand::kZoom150, "150%", 6, 1.5f },
    { AppCommand::kZoom125, "125%", 5, 1.25f },
    { AppCommand::kZoom100, "100%", 1, 1.0f },
    { AppCommand::kZoom75, "75%", 2, 0.75f },
    { AppCommand::kZoom50, "50%", 3, 0.5f },
    { AppCommand::kZoom25, "25%", 4, 0.25f },
};

void AppendZoomLevels(CMenu& menu)
{
    for (const CZoomLevel& level : s_zoomLevels)
        menu.AppendItem(level.command, level.text);
}

// LOADING in a 5 x 5 pixel font, a column of space after each letter.
const char* const s_loadingGlyphs[7][5] =
{
    { "#....", "#....", "#....", "#....", "#####" },   // L
    { ".###.", "#...#", "#...#", "#...#", ".###." },   // O
    { ".###.", "#...#", "#####", "#...#", "#...#" },   // A
    { "####.", "#...#", "#...#", "#...#", "####." },   // D
    { "#####", "..#..", "..#..", "..#..", "#####" },   // I
    { "#...#", "##..#", "#.#.#", "#..##", "#...#" },   // N
    { ".####", "#....", "#..##", "#...#", ".####" },   // G
};

std::unique_ptr<gfx::Bitmap> LoadingBitmap()
{
    // Seven letters of 5 columns plus 1 of space give 42; the 5 glyph rows leave the sixth pixel
    // row undrawn.
    auto pBitmap = std::make_unique<gfx::Bitmap>(42, 6);
    const gfx::Color ink(64, 64, 64);
    for (int letter = 0; letter < 7; letter++)
    {
        for (int row = 0; row < 5; row++)
        {
            for (int column = 0; column < 5; column++)
            {
                // Only '#' cells are set; the others keep what a new bitmap starts with. The last
                // column of row 1 in the A (letter 2) lands at x = 2 * 6 + 4 = 16, y = 1.
                if (s_loadingGlyphs[letter][row][column] == '#')
                    pBitmap->SetPixel(letter * 6 + column, row, ink);
            }
        }
    }
    return pBitmap;
}

// A few modules and the wires between them, in faded greys.
void DrawSchematicSketch(gfx::Graphics& g, float scale, gfx::Color box, gfx::Color wire)
{
    gfx::SolidBrush fill(box);
    gfx::Pen pen(wire, scale);
    // Each row is x, y, width and height on a 200 x 100 layout. The last box ends at x = 188, or
    // 282 at scale 1.5, so the sketch fits both pictures.
    const float boxes[][4] = { { 12, 14, 40, 26 }, { 12, 58, 40, 26 }, { 80, 30, 44, 38 }, { 150, 36, 38, 26 } };
    for (const auto& b : boxes)
        g.FillRectangle(&fill, b[0] * scale, b[1] * scale, b[2] * scale, b[3] * scale);
    // The wires end on the box edges and must move with them. The first leaves the right edge of
    // the first box (12 + 40 = 52) at half its height (14 + 13 = 27) and meets the third box at
    // its left edge, 80.
    g.DrawLine(&pen, 52 * scale, 27 * scale, 80 * scale, 40 * scale);
    g.DrawLine(&pen, 52 * scale, 71 * scale, 80 * scale, 58 * scale);
    g.DrawLine(&pen, 124 * scale, 49 * scale, 150 * scale, 49 * scale);
}

std::unique_ptr<gfx::Bitmap> EmptyDocumentBitmap()
{
    auto pBitmap = std::make_unique<gfx::Bitmap>(200, 100);
    // The Graphics draws through a plain pointer. The bitmap outlives it, because ownership passes
    // to the caller on return.
    gfx::Graphics g(pBitmap.get());
    g.Clear(gfx::Color(255, 255, 255));
    g.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    DrawSchematicSketch(g, 1.0f, gfx::Color(232, 232, 236), gfx::Color(214, 214, 220));
    return pBitmap;
}

std::unique_ptr<gfx::Bitmap> SplashBitmap()
{
    // The size is the 200 x 100 layout times the scale of 1.5 passed below; change both together.
    auto pBitmap = std::make_unique<gfx::Bitmap>(300, 150);
    gfx::Graphics g(pBitmap.get());
    g.Clear(gfx::Color(48, 52, 60));
    g.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    DrawSchematicSketch(g, 1.5f, gfx::Color(88, 96, 112), gfx::Color(140, 150, 170));
    return pBitmap;
}
}

// On false both outputs are left untouched, so a caller may use them only after true.
bool GetZoomLevel(unsigned command, int* pIndex, float* pFactor)
{
    for (const CZoomLevel& level : s_zoomLevels)
    {
        if (level.command != command)
            continue;
        *pIndex = level.index;
        *pFactor = level.factor;
        return true;
    }
    return false;
}

// Searches by the stored index, not by array position: 3 gives 0.5 although that row is the sixth.
float ZoomFactorOfIndex(int index)
{
    for (const CZoomLevel& level : s_zoomLevels)
    {
        if (level.index == index)
            return level.factor;
    }
    return 1.0f;
}

CMenu BuildMainMenu()
{
    CMenu dummy;
    // The item is greyed so that it cannot be chosen; it only keeps the three device menus from
    // being empty.
    dummy.AppendItem(0, "Dummy", MF_GRAYED);
    CMenu zoom;
    AppendZoomLevels(zoom);
    zoom.AppendSeparator();
    zoom.AppendItem(AppCommand::kFullScreen, "Full Screen");
    CMenu bar;
    bar.AppendSubMenu("MIDI &In", dummy);
    bar.AppendSubMenu("MIDI &Out", dummy);
    bar.AppendSubMenu("&Audio", dummy);
    bar.AppendSubMenu("Zoom", zoom);
    return bar;
}

CMenu BuildContextMenu()
{
    // Both sub-menus offer the same items in the same order. They differ in the wording of the
    // full-screen command, which is one toggle id in both, and in the exit id: kViewExit here,
    // kAppExit in the other.
    CMenu full;
    AppendZoomLevels(full);
    full.AppendItem(AppCommand::kFitScreen, "Fit Screen");
    full.AppendSeparator();
    full.AppendItem(AppCommand::kFullScreen, "Close Full Screen");
    full.AppendSeparator();
    full.AppendItem(AppCommand::kViewExit, "E&xit");
    CMenu std;
    AppendZoomLevels(std);
    std.AppendItem(AppCommand::kFitScreen, "Fit Screen");
    std.AppendSeparator();
    std.AppendItem(AppCommand::kFullScreen, "Full Screen");
    std.AppendSeparator();
    std.AppendItem(AppCommand::kAppExit, "E&xit");
    CMenu menu;
    // The order is part of the contract, since the two sub-menus are told apart by position: 0 in
    // full screen, 1 otherwise.
    menu.AppendSubMenu("Full", full);
    menu.AppendSubMenu("Std", std);
    return menu;
}

// Each call draws a fresh picture that the caller owns; nothing is cached.
std::unique_ptr<gfx::Bitmap> LoadAppBitmap(int id)
{
    switch (id)
    {
    case kLoadingBitmap:
        return LoadingBitmap();
    case kEmptyDocumentBitmap:
        return EmptyDocumentBitmap();
    case kSplashBitmap:
        return SplashBitmap();
    default:
        return nullptr;
    }
}
