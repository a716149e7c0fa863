// Helpers of the application-shell tests: a temporary folder, byte files,
// and the redirection of every per-user folder and of the settings file
// into a temporary folder for the whole test program (AppTestEnvironment.cpp),
// so that no test touches the user's own folders or settings.
#pragma once
#include "settings/AppFolders.h"
#include "platform/file/MemFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Failures show a CString as quoted text.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << s.Std() << '"';
}

// The folder every per-user location of this test program points into.
const std::string& TestHomeFolder();

class CAppTempFolder
{
public:
    CAppTempFolder()
    {
        std::string pattern = ::testing::TempDir() + "app-test-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~CAppTempFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    CAppTempFolder(const CAppTempFolder&) = delete;
    CAppTempFolder& operator=(const CAppTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The same path in the system's backslash form.
    CString SystemPath(const std::string& name = "") const
    {
        return SystemPathFromPosix(name.empty() ? m_path : m_path + "/" + name);
    }

private:
    std::string m_path;
};

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ContentOf(const CMemFile& file)
{
    const uint8_t* pData = file.GetData();
    return pData != nullptr ? Bytes(pData, pData + file.GetLength()) : Bytes();
}

// count bytes of a pattern that compresses poorly (a small linear
// congruential sequence) or well (a short repeating text).
inline Bytes NoiseBytes(size_t count, uint32_t seed = 1)
{
    Bytes bytes(count);
    for (uint8_t& b : bytes)
    {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

inline Bytes TextBytes(size_t count)
{
    static const char kText[] = "schematic stream ";
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(kText[i % (sizeof kText - 1)]);
    return bytes;
}

inline void PutUInt32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
