// The pointer service over the back end in use, and the fixed US key table.
#include "platform/window/Pointer.h"

#include "platform/ui/MessageService.h"
#include "platform/window/Window.h"
#include "platform/window/WindowBackend.h"

namespace
{
// Keeps the pointer's display count and a record of pointer requests, finds screen areas for
// popups, and maps characters to US keys. ShowPointer, WarpPointer and ResetPointer update this
// state with or without a display and call GTK only when there is one. GetScreenRectForWindow
// converts a window to screen coordinates and leaves the choice of area to ScreenAreaBeside. The
// key lookup shares no state with the rest.
int s_displayCount = 0;
PointerRecord s_record;
}

int ShowPointer(bool show)
{
    const bool wasHidden = IsPointerHidden();
    s_displayCount += show ? 1 : -1;
    (show ? s_record.shows : s_record.hides)++;
    // GTK is told only when the count crosses between 0 and -1. Two hides lead to -2 with one GTK
    // call, and it then takes two shows before the pointer appears again.
    if (wasHidden != IsPointerHidden() && HasDisplay())
        SetGtkPointerHidden(IsPointerHidden());
    return s_displayCount;
}

bool IsPointerHidden()
{
    return s_displayCount < 0;
}

void WarpPointer(CPoint screen)
{
    s_record.warps++;
    s_record.lastWarp = screen;
    SetHeadlessCursorPos(screen);
    if (HasDisplay())
        WarpGtkPointer(screen);
}

const PointerRecord& GetPointerRecord()
{
    return s_record;
}

void ResetPointer()
{
    // This must come before the count is cleared, since IsPointerHidden reads the count.
    if (IsPointerHidden() && HasDisplay())
        SetGtkPointerHidden(false);
    s_displayCount = 0;
    s_record = PointerRecord();
}

CRect GetMonitorRectAt(CPoint screen)
{
    const std::vector<CRect> rects = GetMonitorRects();
    for (const CRect& r : rects)
    {
        // Right and bottom edges are exclusive, so on monitors side by side a point on the shared
        // edge belongs to one of them only.
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom)
            return r;
    }
    return rects.front();
}

CRect ScreenAreaBeside(const std::vector<CRect>& monitors, const CRect& window)
{
    if (monitors.empty())
        return CRect();
    // Only the first two rectangles matter; further monitors are ignored.
    const CRect desktop = monitors.front();
    if (monitors.size() < 2 || monitors[1].IsRectEmpty())
        return desktop;
    // The second monitor's area is moved to the side the window is on.
    CRect other = monitors[1];
    // The window's top-left corner alone decides, and left and right are tried before above and
    // below. For a window at x -10, a second rectangle of (0, 0, 800, 600) becomes (-800, 0, 0,
    // 600).
    if (window.left < 0)
        other.OffsetRect(-other.Width(), 0);
    else if (window.left > desktop.Width())
        other.OffsetRect(desktop.Width(), 0);
    else if (window.top >= 0 && window.top <= desktop.Height())
        return desktop;
    else if (window.top < 0)
        other.OffsetRect(0, -other.Height());
    else
        other.OffsetRect(0, desktop.Height());
    return other;
}

CRect GetScreenRectForWindow(CWnd* pWnd)
{
    const std::vector<CRect> monitors = GetMonitorRects();
    if (!pWnd || !pWnd->IsCreated())
        return monitors.front();
    // The client area is used, without any frame around it.
    const CRect client = pWnd->GetClientRect();
    const CPoint topLeft = pWnd->ClientToScreen(CPoint(client.left, client.top));
    return ScreenAreaBeside(monitors, CRect(topLeft.x, topLeft.y, topLeft.x + client.Width(), topLeft.y + client.Height()));
}

// Tries letters, digits, shifted digits, punctuation pairs and control characters in turn. 'a'
// gives 0x41 and 'A' gives 0x141. The answer -1 has all bits set, so callers must test for it
// before splitting the bytes.
short KeyScanUs(char ch)
{
    constexpr short kShift = 0x100;
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z')
        return static_cast<short>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<short>(kShift | c);
    if (c >= '0' && c <= '9')
        return static_cast<short>(c);
    // The shifted digits, ")" on 0 to "(" on 9.
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    // The index in the string is the digit: '%' stands at 5 and gives 0x100 | 0x35 = 0x135.
    for (int i = 0; i < 10; i++)
    {
        if (c == static_cast<unsigned char>(kShiftedDigits[i]))
            return static_cast<short>(kShift | ('0' + i));
    }
    struct KeyPair
    {
        char plain;
        char shifted;
        unsigned vk;
    };
    static const KeyPair kPairs[] = {
        { ';', ':', VK_OEM_1 }, { '=', '+', VK_OEM_PLUS }, { ',', '<', VK_OEM_COMMA },
        { '-', '_', VK_OEM_MINUS }, { '.', '>', VK_OEM_PERIOD }, { '/', '?', VK_OEM_2 },
        { '`', '~', VK_OEM_3 }, { '[', '{', VK_OEM_4 }, { '\\', '|', VK_OEM_5 },
        { ']', '}', VK_OEM_6 }, { '\'', '"', 0xDE },
    };
    for (const KeyPair& k : kPairs)
    {
        if (ch == k.plain)
            return static_cast<short>(k.vk);
        if (ch == k.shifted)
            return static_cast<short>(kShift | k.vk);
    }
    switch (c)
    {
    case ' ': return static_cast<short>(VK_SPACE);
    case '\t': return static_cast<short>(VK_TAB);
    case '\r': return static_cast<short>(VK_RETURN);
    case '\b': return static_cast<short>(VK_BACK);
    case 0x1B: return static_cast<short>(VK_ESCAPE);
    default: return -1;
    }
}
