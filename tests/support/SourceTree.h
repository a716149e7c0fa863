// The repository's own files for tests that read checked-in data. The build
// names the source folder (SCHEMATIC_SOURCE_DIR), so a test finds it from any
// working folder and whatever path its compiler was given.
#pragma once
#include <filesystem>
#include <string>

inline std::filesystem::path RepositoryPath(const std::string& relative)
{
    return std::filesystem::path(SCHEMATIC_SOURCE_DIR) / relative;
}
