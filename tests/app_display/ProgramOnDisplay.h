// Driving a program on the display from a test, as a user would: the
// test's own connection to the X server (finding the program's window by
// its process id, its title, the open popup menus; input made by the
// server's XTest extension; the screen saved as PNGs in the build folder),
// the program started as a child process in a folder of its own, and
// pixel counts over parts of a screen picture.
//
// No Xlib header here: its macros (None, Bool, Status) break the code
// base's headers, so a test that needs the key symbols includes
// <X11/keysym.h> (plain XK_ constants) and window ids are plain numbers.
#pragma once
#include "platform/graphics/Image.h"

#include "support/AppTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

struct _XDisplay;

// Polls condition every 20 ms until it holds (true) or timeoutMs passed.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs);

struct CGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

// A top-level window of the display (an X window id).
using ScreenWindow = unsigned long;

class CScreen
{
public:
    // Xvfb resets when its last client leaves (the previous test's), and
    // refuses connections for a moment meanwhile.
    CScreen();
    ~CScreen();
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    bool IsOpen() const { return m_pDisplay != nullptr; }
    int Width() const;
    int Height() const;

    // The viewable top-level window of the process (no window manager: the
    // toplevels are the root's children); 0 when there is none.
    ScreenWindow FindWindowOf(pid_t pid);
    // Every viewable top-level window of the process, the first mapped first
    // (the stacking order, bottom to top).
    std::vector<ScreenWindow> WindowsOf(pid_t pid);
    // Viewable override-redirect windows: the open popup menus.
    int CountPopups();
    CGeometry GeometryOf(ScreenWindow w);
    // The window's title (UTF-8); empty when it has none.
    std::string TitleOf(ScreenWindow w);
    // The pictures of the window's icon as the program set them
    // (_NET_WM_ICON); none when it set none.
    std::vector<std::unique_ptr<gfx::Bitmap>> IconOf(ScreenWindow w);

    void MoveTo(int x, int y);
    void Click(int button, int x, int y);
    // A press (down) or a release of the button where the pointer is.
    void Button(int button, bool down);
    // Pressed at from, moved to to in steps of about 8 pixels (so the
    // program sees a drag, not a jump), held still there for holdMs,
    // released.
    void Drag(int button, int fromX, int fromY, int toX, int toY, int holdMs = 150);
    // The key (a key symbol, XK_...), with a modifier key held around it
    // when one is given.
    void Key(unsigned long key, unsigned long modifier = 0);
    // A press (down) or a release of the key alone: held in between.
    void KeyAction(unsigned long key, bool down);
    // Keys go to the window under the pointer again, after a program gave
    // the keyboard to one of its windows (a window brought to the front
    // takes it; with no window manager, no click gives it back).
    void KeysFollowPointer();

    // The whole screen, as 32-bit pixels (0xAARRGGBB, alpha set).
    std::unique_ptr<gfx::Bitmap> Capture();
    // Saves the screen as build/tests/<name>; the picture, for the checks.
    std::unique_ptr<gfx::Bitmap> Save(const std::string& name);

private:
    std::vector<ScreenWindow> ViewableChildren();

    _XDisplay* m_pDisplay = nullptr;
    void* m_pPreviousHandler = nullptr;
};

// Pixels of the rectangle that differ from colour (alpha ignored).
int CountOtherThan(const gfx::Bitmap& picture, const CGeometry& r, uint32_t colour);
// Pixels of the rectangle of exactly the colour (alpha ignored).
int CountOf(const gfx::Bitmap& picture, const CGeometry& r, uint32_t colour);
// Pixels that differ between two pictures inside the rectangle.
int CountChanged(const gfx::Bitmap& a, const gfx::Bitmap& b, const CGeometry& r);

// A program started on the display, in a folder of its own (its settings
// file and per-user folders there too), standard output and error kept in
// files. Killed if still running.
class CProgramOnDisplay
{
public:
    // testHook: the name of a run-time test hook to set (SCHEMATIC_TEST_...),
    // or null.
    CProgramOnDisplay(const CAppTempFolder& folder, const std::string& program, const char* testHook,
                      std::vector<std::string> arguments = {});
    ~CProgramOnDisplay();
    CProgramOnDisplay(const CProgramOnDisplay&) = delete;
    CProgramOnDisplay& operator=(const CProgramOnDisplay&) = delete;

    pid_t Pid() const { return m_pid; }
    std::string Output() const { return Text("stdout.txt"); }
    std::string Errors() const { return Text("stderr.txt"); }

    // The exit status once the process has ended within timeoutMs; -1 when
    // it still runs (or ended by a signal).
    int WaitForExit(int timeoutMs);

private:
    std::string Text(const char* name) const;

    const CAppTempFolder& m_folder;
    pid_t m_pid = -1;
};

// The edit frame's window of `runtime -edit` once the process says it is
// editing; 0 when it never shows.
ScreenWindow WaitForEditFrame(CScreen& screen, CProgramOnDisplay& program);

// A test of the run-time on the display: the catalogue's kinds registered
// (the test builds and reads schematics itself), the test's own folder
// (with home/), the built run-time. Skipped without a display or without
// the run-time (a failure when SCHEMATIC_RUNTIME names a missing one).
class CRuntimeOnDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // File > Save from the keyboard (the menu bar, its first menu's first
    // item) in the window under the pointer; true once the file's bytes or
    // its time changed (or it came to be).
    bool SaveByMenu(const std::string& path);
    // File > Quit from the keyboard (the first menu's last item).
    void QuitByMenu();

    CScreen m_screen;
    CAppTempFolder m_folder;
    std::string m_runtime;
};
