// Input made by the X server itself (XTest on GDK's display) for the window
// tests on a real display: the pointer moves, buttons and keys go down and
// up as a user's would, so the server's implicit grab and the windows' own
// event masks apply. Xlib stays out of this header: its macros (None, Bool,
// Status) would break the project's headers included after it.
#pragma once
#include "tests/support/WindowTestSupport.h"

#include "platform/window/Window.h"

#include <memory>

// An X key symbol (KeySym): the XK_ names of <X11/keysym.h>, and the
// characters of lower-case letters and digits.
using KeySymbol = unsigned long;

// The display has served everything asked of it, then the main loop runs
// for ms.
void Settle(int ms = 150);

// The pointer to a screen point, or to a client point of the window.
void ServerMove(CPoint screen);
void MoveTo(CWnd& wnd, CPoint client);
// Button 1 down or up where the pointer is, or after moving to a screen
// point (nothing in between).
void ServerButton(bool down);
void ServerButtonAt(CPoint screen, bool down);
// Move, press and release with nothing in between; the caller settles.
void ServerClick(CPoint screen);
// count quick clicks of button (1 left, 3 right) where the pointer is: two
// make a double click.
void ServerClicks(int button, int count);
// Move, press and release, settling after each.
void Click(CWnd& wnd, CPoint client);
// Press at one client point, four even steps to the other, release there;
// settling after each.
void ServerDrag(CWnd& wnd, CPoint from, CPoint to);

// A key down or up; PressKey sends both.
void ServerKey(KeySymbol key, bool down);
void PressKey(KeySymbol key);
// Each character as its key, then settles.
void TypeText(const char* text);
// A window and its children painted, then what the display shows of it
// written to the build folder under name.
void SavePicture(CWnd& wnd, const char* name);

// The scenarios' input driver (tests/support/WindowTestSupport.h) through
// the server: press, move and release at client points of the window.
std::unique_ptr<CInputDriver> MakeServerInput(CWnd* pWnd);
