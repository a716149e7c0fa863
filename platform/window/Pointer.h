// The pointer and the screen as components see them: hiding and showing the
// pointer (a display count, as the system keeps one), moving it, the
// monitors' rectangles and the US keyboard's key for a character. The GTK
// back end acts on the display; headless runs record what was asked.
#pragma once
#include "platform/window/WindowTypes.h"

#include <vector>

class CWnd;

// Main thread. Hiding lowers the count, showing raises it; the pointer is
// hidden while the count is below 0 (it starts at 0). Answers the new count.
int ShowPointer(bool show);
bool IsPointerHidden();
// Moves the pointer to a screen point; GetCursorPos answers it afterwards.
void WarpPointer(CPoint screen);

// What was asked of the pointer since the last reset (tests).
struct PointerRecord
{
    int hides = 0;
    int shows = 0;
    int warps = 0;
    CPoint lastWarp;
};
const PointerRecord& GetPointerRecord();
// Count 0, shown, record cleared.
void ResetPointer();

// The monitors' rectangles (screen pixels, primary first; Window.h):
// headless runs have one monitor of 1024 by 768 at (0, 0) unless a test
// sets others. Never empty.
std::vector<CRect> GetMonitorRects();
// The monitor holding the point, or the first one when none does.
CRect GetMonitorRectAt(CPoint screen);

// The screen area in which a popup beside a window is placed: the primary
// monitor, or, when there is a second monitor and the window lies off the
// primary one (left, right, above or below it), the second monitor's
// rectangle moved to that side. ScreenAreaBeside does the reckoning for given
// monitors (primary first) and a window rectangle (screen pixels).
CRect ScreenAreaBeside(const std::vector<CRect>& monitors, const CRect& window);
// For the window's screen rectangle; null: the primary monitor.
CRect GetScreenRectForWindow(CWnd* pWnd);

// The key that types a character on a US keyboard: the virtual-key code in
// the low byte, 1 in the high byte when Shift is needed; -1 when no key
// types it. The table is fixed, whatever the system's layout.
short KeyScanUs(char ch);
