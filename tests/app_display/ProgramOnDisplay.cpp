// The display harness of the program tests: the X server connection and
// its input, screen pictures, and the child process.
#include "ProgramOnDisplay.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"

#include "support/BuildFolder.h"
#include "support/BuiltPrograms.h"
#include "support/ChildLeakOptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
// Other clients' windows (the program's menus, a dialog of a test running
// beside this one) may be destroyed between the tree query and the query
// of their attributes; Xlib's default handler would end this process on
// that BadWindow. The failed query reports it.
int IgnoreError(Display*, XErrorEvent*)
{
    // Xlib ignores this value; returning at all is what matters, since the failed request then
    // comes back to its caller as a zero or non-Success result.
    return 0;
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0, and it gets one more test after the sleep that crosses the deadline. It runs about every
// 20 ms and may have side effects: callers assign the window or list they wait for inside it.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Pause(20);
    }
    return true;
}

// ---- CScreen

CScreen::CScreen()
{
    const char* pName = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none. The retries give a server that is still starting up to 3
    // seconds; after that m_pDisplay stays null, and the methods that talk to the server must not
    // be called. SetUp checks IsOpen for this reason.
    if (pName != nullptr && *pName != '\0')
        WaitFor([this] { return (m_pDisplay = XOpenDisplay(nullptr)) != nullptr; }, 3000);
    // The handler belongs to the whole process, not to this connection, so the previous one is
    // kept for the destructor to put back.
    m_pPreviousHandler = reinterpret_cast<void*>(XSetErrorHandler(IgnoreError));
}

CScreen::~CScreen()
{
    // Closing comes before the handler is restored: XCloseDisplay still syncs with the server, and
    // a late error from a vanished window must reach IgnoreError rather than the default handler.
    if (m_pDisplay != nullptr)
        XCloseDisplay(m_pDisplay);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_pPreviousHandler));
}

int CScreen::Width() const
{
    return DisplayWidth(m_pDisplay, DefaultScreen(m_pDisplay));
}

int CScreen::Height() const
{
    return DisplayHeight(m_pDisplay, DefaultScreen(m_pDisplay));
}

// Gives the lowest window in the stacking order, as WindowsOf keeps the bottom-to-top order of the
// tree query, or 0 when the process shows none. With several windows up this need not be the main
// one, so a test that cares compares titles.
ScreenWindow CScreen::FindWindowOf(pid_t pid)
{
    const std::vector<ScreenWindow> windows = WindowsOf(pid);
    return windows.empty() ? 0 : windows.front();
}

std::vector<ScreenWindow> CScreen::WindowsOf(pid_t pid)
{
    std::vector<ScreenWindow> found;
    const Atom pidAtom = XInternAtom(m_pDisplay, "_NET_WM_PID", False);
    for (Window w : ViewableChildren())
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* pData = nullptr;
        // Length 1 asks for a single 32-bit item. A window without the property, or with one of
        // another type, yields no item and is passed over.
        if (XGetWindowProperty(m_pDisplay, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &pData) == Success && pData != nullptr)
        {
            // Xlib hands out 32-bit properties as an array of long, even where long has 64 bits,
            // so the data must be read as long and not as a 32-bit integer.
            const long owner = count == 1 ? *reinterpret_cast<long*>(pData) : -1;
            XFree(pData);
            if (owner == pid)
                found.push_back(w);
        }
    }
    return found;
}

// Counts over all clients of the display, not one program. Override-redirect marks windows that
// bypass the window manager, as menus do, so another program's open menu is counted too.
int CScreen::CountPopups()
{
    int count = 0;
    for (Window w : ViewableChildren())
    {
        XWindowAttributes a;
        if (XGetWindowAttributes(m_pDisplay, w, &a) && a.override_redirect)
            count++;
    }
    return count;
}

CGeometry CScreen::GeometryOf(ScreenWindow w)
{
    CGeometry g;
    XWindowAttributes a;
    // The position is relative to the parent. The windows found here are direct children of the
    // root, which makes it a screen position usable for clicks and for rectangles in a captured
    // picture.
    if (w != 0 && XGetWindowAttributes(m_pDisplay, w, &a))
        g = { a.x, a.y, a.width, a.height };
    return g;
}

std::string CScreen::TitleOf(ScreenWindow w)
{
    const Atom name = XInternAtom(m_pDisplay, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_pDisplay, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* pData = nullptr;
    std::string title;
    // The length is in 32-bit units, so 1024 allows titles of up to 4096 bytes. The count that
    // comes back is in bytes, as UTF-8 text has format 8. A window that is gone or has no such
    // property gives an empty title.
    if (w != 0 && XGetWindowProperty(m_pDisplay, w, name, 0, 1024, False, utf8, &type, &format, &count, &after,
                                     &pData) == Success && pData != nullptr)
    {
        title.assign(reinterpret_cast<const char*>(pData), count);
        XFree(pData);
    }
    return title;
}

std::vector<std::unique_ptr<gfx::Bitmap>> CScreen::IconOf(ScreenWindow w)
{
    std::vector<std::unique_ptr<gfx::Bitmap>> pictures;
    const Atom icon = XInternAtom(m_pDisplay, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* pData = nullptr;
    if (w == 0 || XGetWindowProperty(m_pDisplay, w, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count,
                                     &after, &pData) != Success || pData == nullptr)
        return pictures;
    // Width, height, then width x height ARGB values, for each picture; a
    // 32-bit property comes as longs.
    const long* pValues = reinterpret_cast<const long*>(pData);
    // Each round needs room for the two size values. A 16 x 16 picture takes 2 + 256 values, so
    // the next one starts at index 258.
    for (unsigned long i = 0; i + 2 <= count;)
    {
        const int width = static_cast<int>(pValues[i]);
        const int height = static_cast<int>(pValues[i + 1]);
        i += 2;
        // The loop condition guarantees i <= count here, so the unsigned subtraction cannot wrap.
        // The product is formed as unsigned long so that large sizes do not overflow int. A bad
        // size ends the reading but keeps the pictures already taken.
        if (width <= 0 || height <= 0 || count - i < static_cast<unsigned long>(width) * height)
            break;
        auto picture = std::make_unique<gfx::Bitmap>(width, height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                picture->SetPixel(x, y, gfx::Color(static_cast<gfx::ARGB>(pValues[i + y * width + x])));
        i += static_cast<unsigned long>(width) * height;
        pictures.push_back(std::move(picture));
    }
    XFree(pData);
    return pictures;
}

void CScreen::MoveTo(int x, int y)
{
    // Screen -1 means the screen the pointer is on. The flush matters: without it the request
    // could stay in Xlib's buffer while the test sleeps waiting for its effect.
    XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
    XFlush(m_pDisplay);
}

void CScreen::Click(int button, int x, int y)
{
    MoveTo(x, y);
    Button(button, true);
    Button(button, false);
}

void CScreen::Button(int button, bool down)
{
    XTestFakeButtonEvent(m_pDisplay, unsigned(button), down ? True : False, CurrentTime);
    XFlush(m_pDisplay);
}

// Moves in small steps with pauses, so that the program sees a press, a series of motions and a
// release as from a hand, not one jump.
void CScreen::Drag(int button, int fromX, int fromY, int toX, int toY, int holdMs)
{
    MoveTo(fromX, fromY);
    Pause(100);
    Button(button, true);
    Pause(100);
    // One step for each full 8 pixels of the longer axis, at least one: 40 pixels give 5 steps of
    // 8, 20 pixels give 2 steps of 10.
    const int steps = std::max(1, std::max(std::abs(toX - fromX), std::abs(toY - fromY)) / 8);
    for (int i = 1; i <= steps; i++)
    {
        // Multiplying before dividing makes the last step, i == steps, land exactly on the target
        // whatever the rounding in between.
        MoveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        Pause(15);
    }
    Pause(holdMs);
    Button(button, false);
    Pause(200);
}

// The modifier goes down before the key and up after it, so the key event carries it. A keysym is
// turned into its key only: a shifted character needs its modifier passed as well.
void CScreen::Key(unsigned long key, unsigned long modifier)
{
    if (modifier != 0)
        XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, modifier), True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, key), True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, key), False, CurrentTime);
    if (modifier != 0)
        XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, modifier), False, CurrentTime);
    XFlush(m_pDisplay);
    Pause(60);
}

// Sends just one half of a key stroke. After a call with down true the server holds the key until
// a matching call with false.
void CScreen::KeyAction(unsigned long key, bool down)
{
    XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, key), down ? True : False, CurrentTime);
    XFlush(m_pDisplay);
    Pause(200);
}

void CScreen::KeysFollowPointer()
{
    // With PointerRoot the focus is not tied to a window: keys go to whatever lies under the
    // pointer when they are sent, so the caller moves the pointer over the wanted window, as the
    // save test does.
    XSetInputFocus(m_pDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(m_pDisplay);
}

std::unique_ptr<gfx::Bitmap> CScreen::Capture()
{
    XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, unsigned(Width()),
                               unsigned(Height()), AllPlanes, ZPixmap);
    if (pImage == nullptr)
        return nullptr;
    std::vector<uint32_t> pixels(size_t(Width()) * size_t(Height()));
    for (int y = 0; y < Height(); y++)
    {
        // The top byte is forced to opaque, because the server's pixel values need not carry an
        // alpha.
        for (int x = 0; x < Width(); x++)
            pixels[size_t(y) * size_t(Width()) + size_t(x)] = uint32_t(XGetPixel(pImage, x, y)) | 0xff000000u;
    }
    XDestroyImage(pImage);
    return std::make_unique<gfx::Bitmap>(Width(), Height(), Width() * 4, gfx::PixelFormat32bppARGB,
                                         reinterpret_cast<const uint8_t*>(pixels.data()));
}

std::unique_ptr<gfx::Bitmap> CScreen::Save(const std::string& name)
{
    std::unique_ptr<gfx::Bitmap> pPicture = Capture();
    // A failed capture gives null without a test failure, so callers that need the picture assert
    // on it. A failed write does fail the test, yet the picture is still returned for comparison.
    if (pPicture)
    {
        EXPECT_EQ(gfx::Ok, pPicture->Save(BuildFolderFile(name).c_str(), "image/png")) << name;
    }
    return pPicture;
}

std::vector<ScreenWindow> CScreen::ViewableChildren()
{
    std::vector<ScreenWindow> found;
    Window root = 0, parent = 0;
    Window* pChildren = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &count))
        return found;
    for (unsigned i = 0; i < count; i++)
    {
        XWindowAttributes a;
        // Unmapped windows are left out, so waiting for a window also waits for it to be shown.
        // One destroyed since the tree query makes the attribute query return 0 and is skipped.
        if (XGetWindowAttributes(m_pDisplay, pChildren[i], &a) && a.map_state == IsViewable)
            found.push_back(pChildren[i]);
    }
    if (pChildren != nullptr)
        XFree(pChildren);
    return found;
}

// ---- Pixel counts

namespace
{
// Pixels of the rectangle for which the test holds.
int CountWhere(const gfx::Bitmap& picture, const CGeometry& r, const std::function<bool(uint32_t)>& test)
{
    int count = 0;
    for (int y = r.y; y < r.y + r.height; y++)
    {
        for (int x = r.x; x < r.x + r.width; x++)
        {
            gfx::Color c;
            picture.GetPixel(x, y, &c);
            // The alpha is masked off before the test; CountOf and CountOtherThan mask their
            // colour likewise, so 0xff000000 and 0x000000 both mean black.
            if (test(c.GetValue() & 0xffffff))
                count++;
        }
    }
    return count;
}
}

int CountOtherThan(const gfx::Bitmap& picture, const CGeometry& r, uint32_t colour)
{
    return CountWhere(picture, r, [&](uint32_t c) { return c != (colour & 0xffffff); });
}

int CountOf(const gfx::Bitmap& picture, const CGeometry& r, uint32_t colour)
{
    return CountWhere(picture, r, [&](uint32_t c) { return c == (colour & 0xffffff); });
}

// Compares the same coordinates in both pictures, so the window must not have moved between the
// two captures. A difference in alpha alone is not counted.
int CountChanged(const gfx::Bitmap& a, const gfx::Bitmap& b, const CGeometry& r)
{
    int count = 0;
    for (int y = r.y; y < r.y + r.height; y++)
    {
        for (int x = r.x; x < r.x + r.width; x++)
        {
            gfx::Color ca, cb;
            a.GetPixel(x, y, &ca);
            b.GetPixel(x, y, &cb);
            if ((ca.GetValue() & 0xffffff) != (cb.GetValue() & 0xffffff))
                count++;
        }
    }
    return count;
}

// ---- CProgramOnDisplay

CProgramOnDisplay::CProgramOnDisplay(const CAppTempFolder& folder, const std::string& program, const char* testHook,
                                     std::vector<std::string> arguments)
    : m_folder(folder)
{
    // Settings, home and data folders all point into the test's folder, which keeps the user's own
    // files out of the run and each run's state apart.
    std::vector<std::string> variables = {
        "SCHEMATIC_SETTINGS_FILE=" + folder / "settings.ini", "HOME=" + folder / "home",
        "XDG_DATA_HOME=" + folder / "home/data", "XDG_DOCUMENTS_DIR=" + folder / "home/documents",
        ChildLeakOptions(folder / "lsan-suppressions.txt") };
    if (testHook != nullptr)
        variables.push_back(std::string(testHook) + "=1");
    variables = ChildEnvironment(variables, { "SCHEMATIC_TEST_HOLD_LOAD", "SCHEMATIC_TEST_HOLD_BUSY" });
    std::vector<char*> envp;
    // These pointers reach into the strings of variables, so the list must be final before this
    // loop and stay alive until the spawn; argv depends on arguments in the same way.
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts in the test's folder, so relative paths among its arguments resolve there
    // and not in the test's own working directory.
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    // Output goes to files rather than pipes: the child cannot block on a full pipe, and a test
    // can read what has been written while it still runs.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "stdout.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

CProgramOnDisplay::~CProgramOnDisplay()
{
    // Killing is followed by a wait so that no zombie remains. WaitForExit sets m_pid to -1 once
    // the child is reaped, which keeps this from signalling a process that has since got the same
    // number.
    if (m_pid > 0)
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// Gives the exit code, or -1 both for a timeout and for an end by signal. After a timeout m_pid is
// kept, so the caller can send a signal and wait again, as the save test does when Quit does not
// end the program.
int CProgramOnDisplay::WaitForExit(int timeoutMs)
{
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs);
    if (!ended)
        return -1;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CProgramOnDisplay::Text(const char* name) const
{
    const Bytes bytes = ReadBytes(m_folder / name);
    return std::string(bytes.begin(), bytes.end());
}

// Waits in three stages: a window, the word "Editing" in the program's output, then a drawn
// picture. A stage that times out records a failure but does not stop the test, so callers check
// the result for 0.
ScreenWindow WaitForEditFrame(CScreen& screen, CProgramOnDisplay& program)
{
    ScreenWindow w = 0;
    EXPECT_TRUE(WaitFor([&] { return (w = screen.FindWindowOf(program.Pid())) != 0; }, 20000)) << program.Errors();
    EXPECT_TRUE(WaitFor([&] { return program.Output().find("Editing") != std::string::npos; }, 20000));
    // On a busy machine the frame can be mapped and say "Editing" well before
    // it is first drawn: wait until the window is no longer the screen's
    // black (the board, the toolbox and the bars are all light).
    EXPECT_TRUE(WaitFor([&] {
        const CGeometry g = screen.GeometryOf(w);
        const std::unique_ptr<gfx::Bitmap> pShot = screen.Capture();
        // Drawn means that less than a quarter of the window is pure black: for 960 x 640 pixels,
        // fewer than 153600.
        return pShot && CountOf(*pShot, g, 0x000000) < g.width * g.height / 4;
    }, 20000)) << "the frame is drawn";
    Pause(500);
    return w;
}

// ---- CRuntimeOnDisplayTest

void CRuntimeOnDisplayTest::SetUpTestSuite()
{
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
}

void CRuntimeOnDisplayTest::SetUp()
{
    const char* pDisplay = std::getenv("DISPLAY");
    if (pDisplay == nullptr || *pDisplay == '\0' || !m_screen.IsOpen())
        GTEST_SKIP() << "no display";
    m_runtime = FindExecutable("SCHEMATIC_RUNTIME", "app/runtime");
    if (!std::filesystem::exists(m_runtime))
    {
        // With the variable set, someone asked for a particular program, so its absence is a
        // failure; otherwise an unbuilt run-time just skips the test.
        if (std::getenv("SCHEMATIC_RUNTIME") != nullptr)
            FAIL() << "missing " << m_runtime;
        GTEST_SKIP() << "the run-time is not built in this folder";
    }
    ASSERT_FALSE(m_folder.Path().empty());
    std::filesystem::create_directories(m_folder / "home");
}

bool CRuntimeOnDisplayTest::SaveByMenu(const std::string& path)
{
    // The file's state is taken before the keys are sent. A save that writes the same bytes again
    // can then be told only by its time, which is why an existing file costs the pause below.
    const bool existed = std::filesystem::exists(path);
    const Bytes before = existed ? ReadBytes(path) : Bytes();
    const auto written = existed ? std::filesystem::last_write_time(path) : std::filesystem::file_time_type();
    // The file system's clock may not tick between two quick saves.
    if (existed)
        Pause(1100);
    // The keys go to the window with the focus, which must be the frame. One Down reaches Save and
    // two reach Quit in QuitByMenu, so a change in the menu's order affects both.
    m_screen.Key(XK_F10);
    Pause(300);
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Return);
    return WaitFor([&] {
        return std::filesystem::exists(path) &&
               (!existed || !(ReadBytes(path) == before) || std::filesystem::last_write_time(path) != written);
    }, 5000);
}

// Returns without waiting for the end, since the program may ask a question first; the caller
// follows with WaitForExit.
void CRuntimeOnDisplayTest::QuitByMenu()
{
    m_screen.Key(XK_F10);
    Pause(300);
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Return);
}
