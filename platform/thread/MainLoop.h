// The main thread and its loop: which thread is the main thread, running and
// quitting its loop, and posting work to it from any thread. Window timers
// are in Timers.h, the periodic timer thread in PeriodicTimer.h.
#pragma once
#include <functional>
#include <thread>

// Records the calling thread as the main thread and makes it the owner of
// GLib's default main context for the life of the process, so that work
// meant for the main thread can never run on another thread that happens to
// iterate that context. Call once, first thing in main(); calling it again
// on the same thread is harmless. False when another thread already is the
// main thread (nothing changes then).
bool InitMainThread();

bool IsMainThread();
bool HasMainThread();               // InitMainThread has succeeded
std::thread::id GetMainThreadId();  // default id before InitMainThread

// Runs the main loop until QuitMainLoop. GTK's windows and dialogs are served
// by the same loop (GTK dispatches from GLib's default context), so one loop
// serves headless and display runs alike. Main thread only: on another
// thread it returns at once. Loops may nest (a modal loop inside a handler);
// QuitMainLoop ends the innermost one.
void RunMainLoop();

// Asks the innermost running RunMainLoop to return; any thread. Like a posted
// quit message, a request made while no loop runs ends the next one at once.
void QuitMainLoop();

// For tests and modal waits: serve the loop for a time, or until done()
// answers true (checked after every dispatch and at least every few ms, so it
// may watch state that other threads change). A negative timeout waits
// without limit. Main thread only; elsewhere they return at once.
void RunMainLoopFor(int ms);
// Serves what is ready now (paints, input, timers due, posted work) without
// waiting, as a long task on the main thread does to stay responsive.
void RunPendingWork();
bool RunMainLoopUntil(const std::function<bool()>& done, int timeoutMs);

// Queues work to run on the main thread, from any thread. Always queued, even
// when called on the main thread: the work runs from the loop, never inside
// the caller, so locks the caller holds are not held while it runs. Work runs
// in the order it was posted.
void PostToMainThread(std::function<void()> work);

// An exception that escapes posted work, a timer callback or the periodic
// timer's callback is caught there (it must not unwind through GLib's C
// frames or end a thread) and handed to this reporter, on the thread where it
// was caught. The user-interface layer installs one that shows a message box;
// until then the text goes to standard error. Null restores that default.
using UncaughtExceptionReporter = void (*)(const char* what);
void SetUncaughtExceptionReporter(UncaughtExceptionReporter reporter);

// Runs work, handing any exception to the reporter. For the dispatchers
// named above.
void RunReportingExceptions(const std::function<void()>& work);
