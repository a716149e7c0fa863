// Points the program path into a fresh temporary folder before any test
// runs, and removes the folder after the last one.
#include "tests/components/stream/OscTestFolder.h"

#include "settings/AppFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

std::string s_folder;

class COscFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { OscTestFolder(); }
    void TearDown() override
    {
        std::error_code ignored;
        if (!s_folder.empty())
            std::filesystem::remove_all(s_folder, ignored);
    }
};

const bool s_registered = (::testing::AddGlobalTestEnvironment(new COscFolderEnvironment), true);

}

const std::string& OscTestFolder()
{
    if (s_folder.empty())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "osc-tables-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            s_folder = pattern;
        SetAppPath(SystemPathFromPosix(s_folder + "/runtime"));
    }
    return s_folder;
}
