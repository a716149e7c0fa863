// ChooseColour: the system colour dialog, run modally. The GTK back end
// shows GTK's colour chooser; headless runs answer from a script
// (HeadlessQueueColourChoice in WindowHeadless.h).
#pragma once
#include <cstdint>

class CWnd;

// Colours are COLORREF-like: 0x00BBGGRR. pColour gives the initial colour
// and receives the choice when the dialog ends with OK (true); Cancel
// leaves it and answers false, as does a call from a thread other than the
// main thread (never shown there). pOwner may be null (no owner window).
bool ChooseColour(uint32_t* pColour, CWnd* pOwner);
