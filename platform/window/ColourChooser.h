// ChooseColour: the system colour dialog, run modally. The GTK back end
// shows GTK's colour chooser; headless runs answer from a script
// (HeadlessQueueColourChoice in WindowHeadless.h).
#pragma once
#include <cstdint>

class CWnd;

// Colours are COLORREF-like: 0x00BBGGRR. pColour gives the initial colour
// and receives the choice when the dialog ends with OK (true); Cancel
// leaves it and answers false. pOwner may be null (no owner window).
// Main thread only.
bool ChooseColour(uint32_t* pColour, CWnd* pOwner);
