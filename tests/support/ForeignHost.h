// The environment a program of someone else's (lv2apply, jalv) needs to load
// one of our plug-ins built by the sanitizer build: the plug-in brings the
// address checker's run-time, which must be the first library of the
// process, so the host gets it preloaded. Its own allocations are not ours
// to check: leaks are checked where our code runs in the test's process.
// Outside that build the list is empty.
#pragma once
#include "platform/base/AsanBuild.h"

#include <string>
#include <vector>

#ifdef SCHEMATIC_ASAN
#include <dlfcn.h>
extern "C" void __asan_init();
#endif

// "NAME=value" entries to add to the host's environment.
inline std::vector<std::string> ForeignHostEnvironment()
{
#ifdef SCHEMATIC_ASAN
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&__asan_init), &info) && info.dli_fname)
        return { std::string("LD_PRELOAD=") + info.dli_fname, "ASAN_OPTIONS=detect_leaks=0" };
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
