// Synthetic input for headless windows: tests (and headless runs that are
// scripted) drive windows through the same delivery as the GTK back end.
// Points are client points of the window named; main thread.
#pragma once
#include "platform/window/WindowTypes.h"

#include <vector>

class CMenu;
class CWnd;

// button: 1 left, 2 middle, 3 right. The pointer moves to the point first
// (GetCursorPos answers it).
void HeadlessMouseButton(CWnd* pWnd, int button, bool down, CPoint client);
void HeadlessMouseDoubleClick(CWnd* pWnd, int button, CPoint client);
void HeadlessMouseMove(CWnd* pWnd, CPoint client);
// delta: 120 per notch, positive forward.
void HeadlessMouseWheel(CWnd* pWnd, short delta, CPoint client);
// The pointer left pWnd's client area (to a point outside it).
void HeadlessMouseLeave(CWnd* pWnd, CPoint clientOutside);
void HeadlessKey(CWnd* pWnd, unsigned vk, bool down);
void HeadlessChar(CWnd* pWnd, unsigned ch);
void HeadlessSetModifiers(bool shift, bool control, bool alt);
// The keyboard focus moves to pWnd from outside the program (or away from
// it, for false), as a click on another program would do.
void HeadlessFocus(CWnd* pWnd, bool in);

// Menus shown by headless windows answer from this queue, one id each (0,
// or an empty queue: closed without a choice); the last menu shown and the
// screen point it was shown at are kept.
void HeadlessQueueMenuChoice(unsigned id);
int HeadlessMenusShown();
const CMenu* HeadlessLastMenu();
CPoint HeadlessLastMenuPoint();

// The headless screen's monitors, primary first (one of 1024 x 768 unless
// set; an empty list restores that).
void HeadlessSetMonitors(std::vector<CRect> monitors);

// Colour dialogs shown headless answer from this queue, one answer each:
// ok with the chosen 0x00BBGGRR colour, or cancel (an empty queue
// cancels). The number shown and the last initial colour are kept.
void HeadlessQueueColourChoice(bool ok, uint32_t colour);
int HeadlessColourDialogsShown();
uint32_t HeadlessLastInitialColour();
