// The process's quit signals, SIGINT and SIGTERM, as a request that the main
// loop polls. How the run ends on it is the application's.
#pragma once

// The two signals are blocked in every thread and taken by a thread of
// their own with sigwait, so they never cut a system call of any thread
// short (a sound driver connecting to its server would otherwise fail with
// EINTR and be reported as a driver that cannot be opened). A handler that
// only notes the request stays installed for a thread that a library may
// have started with its own mask. Child processes made by fork start with
// the signals unblocked again.
//
// Call first thing in main(), before any thread starts: threads inherit the
// mask of the thread that makes them. Once per process.
void InstallQuitSignals();

// True once SIGINT or SIGTERM has arrived. Any thread.
bool IsQuitRequested();

// Blocks the calling thread until IsQuitRequested. Any thread.
void WaitForQuitRequest();
