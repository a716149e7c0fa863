// The X server's input for the display tests (XTest on GDK's display).
#include "tests/window_display/WindowTestSupport.h"

#include "platform/thread/MainLoop.h"

#include <gdk/gdk.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace
{

Display* XDisplay()
{
    // Uses GDK's own connection, so the sync in Settle also covers the input requests sent here.
    // GDK must be running on its X11 backend.
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

void Flush()
{
    // Xlib buffers requests; unflushed, the input could wait in this process while the test goes
    // on.
    XFlush(XDisplay());
}

void FakeMotion(CPoint screen)
{
    // Screen -1 means the screen the pointer is already on.
    XTestFakeMotionEvent(XDisplay(), -1, screen.x, screen.y, CurrentTime);
}

void FakeButton(bool down)
{
    XTestFakeButtonEvent(XDisplay(), 1, down ? True : False, CurrentTime);
}

// Holds the window without owning it, so the window must outlive the driver.
class CServerInput : public CInputDriver
{
public:
    explicit CServerInput(CWnd* pWnd) : m_pWnd(pWnd) {}

    void Press(CPoint client) override
    {
        // A button event carries no position of its own, so the pointer has to be there first.
        Move(client);
        ServerButton(true);
    }
    void Release(CPoint client) override
    {
        Move(client);
        ServerButton(false);
    }
    void Move(CPoint client) override { MoveTo(*m_pWnd, client); }
    // The :: picks the free function; without it this method would call itself.
    void Settle() override { ::Settle(); }

private:
    CWnd* m_pWnd;
};

}

void Settle(int ms)
{
    // The round trip makes the server process earlier requests first, so the events they cause are
    // there for the main loop to dispatch.
    gdk_display_sync(gdk_display_get_default());
    RunMainLoopFor(ms);
}

void ServerMove(CPoint screen)
{
    FakeMotion(screen);
    Flush();
}

void MoveTo(CWnd& wnd, CPoint client)
{
    ServerMove(wnd.ClientToScreen(client));
}

void ServerButton(bool down)
{
    FakeButton(down);
    Flush();
}

void ServerButtonAt(CPoint screen, bool down)
{
    FakeMotion(screen);
    FakeButton(down);
    Flush();
}

void ServerClick(CPoint screen)
{
    ServerMove(screen);
    ServerButton(true);
    ServerButton(false);
}

void ServerClicks(int button, int count)
{
    for (int i = 0; i < count; i++)
    {
        // One press and release pair is also one wheel notch for buttons 4 and 5. All pairs leave
        // in a single flush, with no main loop run in between.
        XTestFakeButtonEvent(XDisplay(), unsigned(button), True, CurrentTime);
        XTestFakeButtonEvent(XDisplay(), unsigned(button), False, CurrentTime);
    }
    Flush();
}

void Click(CWnd& wnd, CPoint client)
{
    MoveTo(wnd, client);
    // The window handles the motion before the press arrives.
    Settle();
    ServerButton(true);
    Settle();
    ServerButton(false);
    Settle();
}

void ServerDrag(CWnd& wnd, CPoint from, CPoint to)
{
    MoveTo(wnd, from);
    Settle();
    ServerButton(true);
    Settle();
    for (int step = 1; step <= 4; step++)
    {
        // Multiplying before dividing keeps the steps even and ends exactly on the target: 10 to
        // 20 gives 12, 15, 17, 20.
        MoveTo(wnd, CPoint(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
        Settle();
    }
    ServerButton(false);
    Settle();
}

void ServerKey(KeySymbol key, bool down)
{
    // A keycode names a key, not a character, and no Shift is sent, so an upper-case letter would
    // press the same key as its lower-case form.
    XTestFakeKeyEvent(XDisplay(), XKeysymToKeycode(XDisplay(), static_cast<KeySym>(key)), down ? True : False,
                      CurrentTime);
    Flush();
}

void PressKey(KeySymbol key)
{
    const KeyCode code = XKeysymToKeycode(XDisplay(), static_cast<KeySym>(key));
    XTestFakeKeyEvent(XDisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(XDisplay(), code, False, CurrentTime);
    Flush();
}

void TypeText(const char* text)
{
    for (const char* c = text; *c; c++)
        PressKey(static_cast<KeySymbol>(*c));
    Settle();
}

std::unique_ptr<CInputDriver> MakeServerInput(CWnd* pWnd)
{
    return std::make_unique<CServerInput>(pWnd);
}

void SavePicture(CWnd& wnd, const char* name)
{
    // Paints the window and its direct children now, then settles so the display has the result
    // before the picture is taken.
    wnd.UpdateWindow();
    for (CWnd* pChild : wnd.GetChildren())
        pChild->UpdateWindow();
    Settle();
    EXPECT_TRUE(wnd.SaveScreenPicture(BuildFolderFile(name).c_str())) << name;
}
