// The leak-check options for a program a test starts (under the sanitizer
// build): the program draws its window's text too, so it gets this
// executable's suppressions of the libraries' own allocations and those of
// the file the test run names in LSAN_OPTIONS (test.sh), or its standard
// error, which the tests read, reports them and its exit status says it
// failed. Needs tests/support/FontconfigLeakSuppression.cpp linked into the
// test executable.
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" const char* __lsan_default_suppressions();

// The file named by "suppressions=" in LSAN_OPTIONS; empty without one.
inline std::string RunLeakSuppressionsFile()
{
    const char* pOptions = std::getenv("LSAN_OPTIONS");
    const std::string options = pOptions ? pOptions : "";
    const std::string key = "suppressions=";
    for (size_t at = 0; at < options.size();)
    {
        size_t end = options.find(':', at);
        if (end == std::string::npos)
            end = options.size();
        if (options.compare(at, key.size(), key) == 0)
            return options.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return {};
}

// Writes the suppressions to path; answers the child's LSAN_OPTIONS entry.
inline std::string ChildLeakOptions(const std::string& path)
{
    std::ofstream out(path);
    out << __lsan_default_suppressions();
    const std::string runFile = RunLeakSuppressionsFile();
    if (!runFile.empty())
        out << std::ifstream(runFile).rdbuf();
    return "LSAN_OPTIONS=print_suppressions=0:suppressions=" + path;
}
