// Window-style timers on the main loop: periodic until killed, or one-shot.
// Their callbacks run on the main thread. The 10 ms timer thread of the
// event scheduler is CPeriodicTimer, not this.
#pragma once
#include <cstdint>
#include <functional>

using TimerId = std::uintptr_t;
using TimerCallback = std::function<void(TimerId id)>;

// Starts a timer whose callback runs on the main thread every periodMs until
// KillTimer; the callback receives the timer's id. Callable from any thread.
// A timer is named by (owner, id): setting one that exists replaces it.
// Without an owner (a thread timer), id 0 or an id that names no running
// ownerless timer gets a fresh id; the id in use is returned (0: refused,
// for an empty callback). Periods below 10 ms run at 10 ms, as window timers
// always have; ticks that the loop could not serve in time are not stacked up.
TimerId SetTimer(const void* owner, TimerId id, unsigned periodMs, TimerCallback callback);

// The same, firing once after delayMs (0: at the next turn of the loop); the
// timer is gone before the callback runs, so the callback may set it again.
TimerId SetOneShotTimer(const void* owner, TimerId id, unsigned delayMs, TimerCallback callback);

// Stops a timer; false when (owner, id) names none. After it returns the
// callback does not start again, though a call already running on the main
// thread (when killed from another thread) finishes. A callback may kill its
// own timer.
bool KillTimer(const void* owner, TimerId id);

// Stops every timer of an owner (a window being destroyed); answers how many.
int KillTimers(const void* owner);
