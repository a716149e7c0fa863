// Storage of the process-wide switches of ProcessFlags.h.
#include "settings/ProcessFlags.h"

#include <atomic>

namespace
{
// Separate atomics: a reader on another thread gets a whole value of one switch, but no order
// holds between two switches, so a later change to one may be seen before an earlier change to
// another.
std::atomic<bool> s_applicationMode { false };
std::atomic<bool> s_standAlone { false };
std::atomic<int> s_hxHost { 0 };
std::atomic<int> s_triggerLimitSetting { 1000 };
std::atomic<bool> s_displayExactFloats { false };
std::atomic<bool> s_exportInProgress { false };
std::atomic<bool> s_deferRedraws { false };
}

bool IsApplicationMode()
{
    // Relaxed order is enough for a lone value. It does not publish other data written before the
    // store, so no reader may rely on such data because a flag reads true.
    return s_applicationMode.load(std::memory_order_relaxed);
}

void SetApplicationMode(bool on)
{
    s_applicationMode.store(on, std::memory_order_relaxed);
}

bool IsStandAlone()
{
    return s_standAlone.load(std::memory_order_relaxed);
}

void SetStandAlone(bool on)
{
    s_standAlone.store(on, std::memory_order_relaxed);
}

int GetHXHostFlag()
{
    return s_hxHost.load(std::memory_order_relaxed);
}

void SetHXHostFlag(int flag)
{
    s_hxHost.store(flag, std::memory_order_relaxed);
}

int GetTriggerLimitSetting()
{
    return s_triggerLimitSetting.load(std::memory_order_relaxed);
}

void SetTriggerLimitSetting(int mode)
{
    // Any number is kept as given, without a range check.
    s_triggerLimitSetting.store(mode, std::memory_order_relaxed);
}

bool IsDisplayExactFloats()
{
    return s_displayExactFloats.load(std::memory_order_relaxed);
}

void SetDisplayExactFloats(bool on)
{
    s_displayExactFloats.store(on, std::memory_order_relaxed);
}

bool IsExportInProgress()
{
    return s_exportInProgress.load(std::memory_order_relaxed);
}

// Overwrites, does not count. Nested exports stay flagged because CExportInProgressScope puts back
// the value it found.
void SetExportInProgress(bool on)
{
    s_exportInProgress.store(on, std::memory_order_relaxed);
}

bool IsDeferRedraws()
{
    return s_deferRedraws.load(std::memory_order_relaxed);
}

void SetDeferRedraws(bool on)
{
    s_deferRedraws.store(on, std::memory_order_relaxed);
}
