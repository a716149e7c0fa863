// The system's default beep, for a request that could not be carried out
// (a link that would not open). On a display it rings the display's bell;
// headless runs only count it. Main thread.
#pragma once

void MessageBeep();
// How many beeps were asked for since the program started (tests).
int GetBeepCount();
