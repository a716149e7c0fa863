// The pin layer the data-acquisition components draw over their symbol,
// under the connector glyphs: each row's device pin number, a grey shade
// over the connector half the pin's configuration does not use, and a tab
// naming the timer or counter a pin carries. Main thread (painting).
#pragma once
#include "platform/base/String.h"

#include <vector>

class CInst;
namespace gfx
{
class Graphics;
}

enum class EPinShade
{
    None,
    Left,       // over the input connector
    Right,      // over the output connector
};

struct CDaqPinRow
{
    int row;            // 0 = the first pin row; rows above it are negative
    int number;         // the device's pin number
    EPinShade shade;
    CString tab;        // "TIM0", "CTR1"; empty: no tab
};

// Where the rows lie: the component's grid position, its symbol's width in
// grid units, the vertical offset of the first row's connector and the zoom
// (pixels per grid unit).
struct CDaqPinPlace
{
    float gx;
    float gy;
    float width;
    float firstRowOffset;
    float zoom;
};

// Shades and tabs first, then the numbers.
void DrawDaqPinLayer(gfx::Graphics& graphics, const CDaqPinPlace& place, const std::vector<CDaqPinRow>& rows);

// A component's connector drawing with the layer under it: the rows placed
// from the component's symbol, then the standard connector glyphs.
void DrawPinLayerUnderConnectors(CInst& inst, gfx::Graphics& graphics, float scale, float gx, float gy,
                                 float firstRowOffset, const std::vector<CDaqPinRow>& rows);
