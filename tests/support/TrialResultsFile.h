// Keeps the plug-in trials' results of a test program in a file of its own
// (SCHEMATIC_TRIALS_FILE in a temporary folder, removed at exit), never in
// the user's cache: set before main, so before any trial. Every test file of
// a program may ask; the first sets it, the others get the same file.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string TestTrialResultsFile()
{
    if (const char* pSet = std::getenv("SCHEMATIC_TRIALS_FILE"))
        return pSet;
    static std::string s_folder;
    std::string pattern = (std::filesystem::temp_directory_path() / "trials-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::string();
    s_folder = pattern;
    // Death tests' children run this again: each gets its own folder.
    std::atexit([]() {
        std::error_code ignored;
        std::filesystem::remove_all(s_folder, ignored);
    });
    const std::string file = s_folder + "/vst2-trials.txt";
    ::setenv("SCHEMATIC_TRIALS_FILE", file.c_str(), 1);
    return file;
}
