// The environment a program of someone else's (lv2apply, jalv) needs to load
// one of our plug-ins built by the sanitizer build: the plug-in brings the
// address checker's run-time, which must be the first library of the
// process, so the host gets it preloaded. Its own allocations are not ours
// to check: leaks are checked where our code runs in the test's process.
// The thread checker's run-time the same way in its build: the host's own
// code is not instrumented, ours in the plug-in is, and a race there stops
// the host with its report as it would stop a test program. Outside those
// builds the list is empty.
#pragma once
#include "platform/base/AsanBuild.h"

#include <string>
#include <vector>

#if defined(SCHEMATIC_ASAN) || defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#endif
#ifdef SCHEMATIC_ASAN
extern "C" void __asan_init();
#endif
#ifdef __SANITIZE_THREAD__
extern "C" void __tsan_init();
#endif

// "NAME=value" entries to add to the host's environment.
inline std::vector<std::string> ForeignHostEnvironment()
{
#ifdef SCHEMATIC_ASAN
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&__asan_init), &info) && info.dli_fname)
        return { std::string("LD_PRELOAD=") + info.dli_fname, "ASAN_OPTIONS=detect_leaks=0" };
#endif
#ifdef __SANITIZE_THREAD__
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&__tsan_init), &info) && info.dli_fname)
        return { std::string("LD_PRELOAD=") + info.dli_fname };
#endif
    return {};
}

// The same entries as words for env(1), each followed by a space.
inline std::string ForeignHostEnvWords()
{
    std::string words;
    for (const std::string& entry : ForeignHostEnvironment())
        words += "'" + entry + "' ";
    return words;
}
