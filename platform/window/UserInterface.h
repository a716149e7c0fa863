// The start of the user interface: the main thread, and the display (GTK)
// when one is wanted and can be opened.
#pragma once

// Starts the user interface on the calling thread, which becomes the main
// thread if none is recorded yet (GTK is only ever called from it). GTK is
// started when a display is wanted and can be opened, with the process
// locale left alone (numbers stay in the C locale); message boxes and the
// window layer then use it. Also routes exceptions that escape main-loop
// callbacks to ShowMessage. Answers HasDisplay(); false on a thread other
// than the main thread, where nothing is started.
// The only place that names GTK's side of the message service and the window
// layer: a program that never calls it links and loads no GTK or GDK.
bool InitUserInterface(bool wantDisplay);
