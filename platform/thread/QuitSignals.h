// The process's quit signals, SIGINT and SIGTERM, as a request that the main
// loop polls. How the run ends on it is the application's, unless it takes
// too long: see InstallQuitSignals.
#pragma once
#include <chrono>

// How long an orderly quit may take after the first signal. Well above the
// longest the audio drivers wait for their libraries' threads to end (the
// JACK driver gives up on its client after 3 s twice), well below the time
// a service manager waits before it sends SIGKILL.
constexpr std::chrono::seconds kQuitBound {15};

// The two signals are blocked in every thread and taken by a thread of
// their own through a signal descriptor, so they never cut a system call of any thread
// short (a sound driver connecting to its server would otherwise fail with
// EINTR and be reported as a driver that cannot be opened). A handler that
// only notes the request stays installed for a thread that a library may
// have started with its own mask. Child processes made by fork start with
// the signals unblocked again.
//
// The first signal asks for an orderly quit. A second one while it is in
// progress ends the process at once with _exit and the status a shell gives
// a process the signal ended (128 + its number): the user's way out of a
// quit held up by a driver or a library that does not return. A quit not
// done quitBound after the first signal ends likewise (128 + the first
// signal's number), with a line on standard error, so that an unattended
// run ends too.
//
// Call first thing in main(), before any thread starts: threads inherit the
// mask of the thread that makes them. Once per process.
void InstallQuitSignals(std::chrono::milliseconds quitBound = kQuitBound);

// True once SIGINT or SIGTERM has arrived. Any thread.
bool IsQuitRequested();

// Blocks the calling thread until IsQuitRequested. Any thread.
void WaitForQuitRequest();
