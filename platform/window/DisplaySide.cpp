// The window layer's ...Gtk calls, passed to the display side that
// InitUserInterface installed; without one each answers as GTK does when no
// display runs. Names no GTK function: the GTK side is WindowGtk.cpp.
#include "platform/window/WindowBackend.h"

#include <atomic>

namespace
{
// Installed once on the main thread before HasDisplay() turns true; every
// caller asks HasDisplay() (or holds a window on the display) first.
std::atomic<const CWindowDisplay*> s_pDisplay{nullptr};

const CWindowDisplay* Display()
{
    return s_pDisplay.load(std::memory_order_acquire);
}
}

void InstallWindowDisplay(const CWindowDisplay& display)
{
    s_pDisplay.store(&display, std::memory_order_release);
}

std::unique_ptr<CWndBackend> CreateGtkBackend()
{
    return Display() ? Display()->createBackend() : nullptr;
}

CPoint GetGtkCursorPos(bool* pKnown)
{
    if (Display())
        return Display()->getCursorPos(pKnown);
    *pKnown = false;
    return CPoint();
}

void SetGtkPointerHidden(bool hidden)
{
    if (Display())
        Display()->setPointerHidden(hidden);
}

bool WarpGtkPointer(CPoint screen)
{
    return Display() && Display()->warpPointer(screen);
}

std::vector<CRect> GetGtkMonitorRects()
{
    return Display() ? Display()->getMonitorRects() : std::vector<CRect>();
}

CRect GetGtkWorkArea()
{
    return Display() ? Display()->getWorkArea() : CRect();
}

unsigned TrackMenuGtk(const CMenu& menu, CPoint screen, CWnd* pOwner)
{
    return Display() ? Display()->trackMenu(menu, screen, pOwner) : 0;
}

bool ChooseColourGtk(uint32_t* pColour, CWnd* pOwner)
{
    return Display() && Display()->chooseColour(pColour, pOwner);
}

bool ChooseFileGtk(CWnd* pOwner, const CFileChooserRequest& request, CString* pPath)
{
    return Display() && Display()->chooseFile(pOwner, request, pPath);
}

bool SetGtkClipboardBitmap(const gfx::Bitmap& bitmap)
{
    return Display() && Display()->setClipboardBitmap(bitmap);
}

std::unique_ptr<gfx::Bitmap> GetGtkClipboardBitmap()
{
    return Display() ? Display()->getClipboardBitmap() : nullptr;
}

bool SetGtkClipboardText(const CString& text)
{
    return Display() && Display()->setClipboardText(text);
}

bool GetGtkClipboardText(CString* pText)
{
    return Display() && Display()->getClipboardText(pText);
}

void BeepGtk()
{
    if (Display())
        Display()->beep();
}
