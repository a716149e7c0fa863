// The leak-check options for a program a test starts (under the sanitizer
// build): the program draws its window's text too, so it gets this
// executable's suppressions of the libraries' own allocations, or its
// standard error, which the tests read, reports them and its exit status
// says it failed. Needs tests/support/FontconfigLeakSuppression.cpp linked
// into the test executable.
#pragma once
#include <fstream>
#include <string>

extern "C" const char* __lsan_default_suppressions();

// Writes the suppressions to path; answers the child's LSAN_OPTIONS entry.
inline std::string ChildLeakOptions(const std::string& path)
{
    std::ofstream(path) << __lsan_default_suppressions();
    return "LSAN_OPTIONS=print_suppressions=0:suppressions=" + path;
}
