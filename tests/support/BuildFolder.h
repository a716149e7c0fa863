// Where tests keep what they make for a person to look at or listen to
// (pictures, rendered wave files): the build folder, beside the running test
// executable, never the folder the test was started from.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

// A file beside the running test executable (build/tests for most).
inline std::filesystem::path BuildFolderFile(const std::string& name)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::temp_directory_path() : exe.parent_path()) / name;
}
