// What differs between the GTK and the headless back end of a window: making
// and showing it, where it lies on the screen, focus, grabs, the pointer and
// showing the screen surface. Only platform/window's files include this.
#pragma once
#include "platform/base/String.h"
#include "platform/graphics/Image.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CWnd;
class CMenu;

class CWndBackend
{
public:
    virtual ~CWndBackend() = default;

    // Makes the native side; pParent null for a top level (rect on the
    // screen; popup: without frame, above the others, never focused), else
    // rect in the parent's client pixels. False when it cannot be made.
    virtual bool Create(CWnd* pWnd, CWnd* pParent, const CString& title, const CRect& rect, bool popup) = 0;
    // Undoes Create; the window's children are gone already.
    virtual void Destroy() = 0;
    virtual void SetTitle(const CString& title) = 0;
    virtual void Move(const CRect& rect) = 0;
    virtual void Show(bool show) = 0;
    virtual bool IsShown() const = 0;
    // The screen point of the client area's top-left corner.
    virtual CPoint GetClientOrigin() const = 0;
    // Part of the screen surface changed: show it.
    virtual void ShowScreen(const CRect& rect) = 0;
    // Part of the client area is invalid: call DeliverPaint from the loop.
    virtual void SchedulePaint() = 0;
    virtual void TakeFocus() = 0;
    // The system side of a mouse capture.
    virtual void Grab(bool on) = 0;
    virtual void SetCursor(CursorShape shape) = 0;
    // A picture as the pointer; back ends without pictures show the arrow.
    virtual void SetCursorPicture(const gfx::Bitmap& /*picture*/, CPoint /*hotSpot*/) { SetCursor(CursorShape::Arrow); }
    virtual bool IsHeadless() const = 0;
    // A top level shown modally above pOwner's top level (null: above all);
    // the layer itself keeps input from the other windows.
    virtual void SetModal(CWnd* pOwner) {}
    // What the display shows of the client area; null where nothing is
    // displayed (headless) or it cannot be read.
    virtual std::unique_ptr<gfx::Bitmap> CaptureDisplay() const { return nullptr; }

    // Top levels only. The menu bar above the client area shows pMenu's
    // items (null: no bar); a chosen item's id goes to the window's
    // OnCommand from the loop.
    virtual void SetMenuBar(const CMenu* /*pMenu*/) {}
    // 0 transparent .. 255 opaque.
    virtual void SetOpacity(int /*alpha*/) {}
    // The window's icon in the sizes given (none: the default icon).
    virtual void SetIconPictures(const std::vector<std::shared_ptr<const gfx::Bitmap>>& /*pictures*/) {}
    // On: no caption, border or menu bar (the caller places the window).
    virtual void SetFullScreen(bool /*on*/) {}
    // The window is exactly as large as its menu bar and client area; the
    // user cannot resize it.
    virtual void SetFixedSize(bool /*fixed*/) {}
};

// The back ends. Null when GTK does not run (no display).
std::unique_ptr<CWndBackend> CreateGtkBackend();
std::unique_ptr<CWndBackend> CreateHeadlessBackend();

// The pointer's screen point as the back end in use sees it.
CPoint GetGtkCursorPos(bool* pKnown);
CPoint GetHeadlessCursorPos();
void SetHeadlessCursorPos(CPoint screen);

// The pointer on the display (GTK): hidden over every window of ours, or
// shown with each window's own cursor; moved to a screen point (false when
// there is no pointer).
void SetGtkPointerHidden(bool hidden);
bool WarpGtkPointer(CPoint screen);

class CMenu;

// The monitors, primary first, in screen pixels.
std::vector<CRect> GetGtkMonitorRects();
std::vector<CRect> GetHeadlessMonitorRects();
// The primary monitor's work area (less the desktop's panels and docks);
// empty when the display tells none.
CRect GetGtkWorkArea();

// Showing a menu and waiting for the choice (0: none).
unsigned TrackMenuGtk(const CMenu& menu, CPoint screen, CWnd* pOwner);
unsigned TrackMenuHeadless(const CMenu& menu, CPoint screen);

// The colour dialog (ColourChooser.h): 0x00BBGGRR in and out; true on OK.
bool ChooseColourGtk(uint32_t* pColour, CWnd* pOwner);
bool ChooseColourHeadless(uint32_t* pColour);

// The file dialog (FileChooser.h).
struct CFileChooserRequest;
bool ChooseFileGtk(CWnd* pOwner, const CFileChooserRequest& request, CString* pPath);
bool ChooseFileHeadless(const CFileChooserRequest& request, CString* pPath);

// The display's clipboard (GTK); false when it cannot be reached.
bool SetGtkClipboardBitmap(const gfx::Bitmap& bitmap);
std::unique_ptr<gfx::Bitmap> GetGtkClipboardBitmap();
bool SetGtkClipboardText(const CString& text);
bool GetGtkClipboardText(CString* pText);

// The display's bell.
void BeepGtk();

// ---- The display side

// The ...Gtk functions above pass through this table (DisplaySide.cpp), so
// that the layer names no GTK function and a program that never opens a
// display links and loads none of GTK and GDK. InitUserInterface(true)
// installs the GTK side once the display is open; until then each call
// answers as GTK does without a display (no back end, no pointer, no
// monitors, no choice, no clipboard).
struct CWindowDisplay
{
    std::unique_ptr<CWndBackend> (*createBackend)();
    CPoint (*getCursorPos)(bool* pKnown);
    void (*setPointerHidden)(bool hidden);
    bool (*warpPointer)(CPoint screen);
    std::vector<CRect> (*getMonitorRects)();
    unsigned (*trackMenu)(const CMenu& menu, CPoint screen, CWnd* pOwner);
    bool (*chooseColour)(uint32_t* pColour, CWnd* pOwner);
    bool (*chooseFile)(CWnd* pOwner, const CFileChooserRequest& request, CString* pPath);
    bool (*setClipboardBitmap)(const gfx::Bitmap& bitmap);
    std::unique_ptr<gfx::Bitmap> (*getClipboardBitmap)();
    bool (*setClipboardText)(const CString& text);
    bool (*getClipboardText)(CString* pText);
    void (*beep)();
    CRect (*getWorkArea)();
};

// Main thread, before the first window on the display.
void InstallWindowDisplay(const CWindowDisplay& display);
// The GTK side (WindowGtk.cpp); named only by InitUserInterface.
const CWindowDisplay& GtkWindowDisplay();
