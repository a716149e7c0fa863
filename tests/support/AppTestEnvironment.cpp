// Points HOME, the XDG data and documents folders and the settings file of
// this test program into one temporary folder before any test runs (and
// before the settings store is first used), and removes it at the end.
#include "support/AppTestSupport.h"

#include <cstdlib>

namespace
{
class CAppTestEnvironment : public ::testing::Environment
{
public:
    CAppTestEnvironment()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "app-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_home = pattern;
        ::setenv("HOME", m_home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_home + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_home + "/cache").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (m_home + "/documents").c_str(), 1);
        ::setenv("SCHEMATIC_SETTINGS_FILE", (m_home + "/settings.ini").c_str(), 1);
    }

    // A run that lists the tests or filters them all out never tears the
    // environment down, so the folder also goes when the test framework
    // deletes its environments at exit.
    ~CAppTestEnvironment() override { RemoveHome(); }

    void TearDown() override { RemoveHome(); }

    void RemoveHome()
    {
        if (m_home.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    std::string m_home;
};

// Made during static initialisation, so the variables are set before main.
CAppTestEnvironment* const s_pEnvironment =
    static_cast<CAppTestEnvironment*>(::testing::AddGlobalTestEnvironment(new CAppTestEnvironment));
}

const std::string& TestHomeFolder()
{
    return s_pEnvironment->m_home;
}
