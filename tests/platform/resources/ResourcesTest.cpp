// Tests of the embedded-resource lookup: the self-test resource against its
// source file, case-insensitive types, misses, and a table without clashes.
#include "platform/resources/Resources.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

namespace
{
std::filesystem::path ResourceFolder()
{
    return RepositoryPath("resources");
}

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string, so callers must check for that before comparing.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes the length from size, so NUL bytes inside the data are kept and the terminator behind it
// is left out.
std::string BytesOf(const CResourceData& data)
{
    return std::string(reinterpret_cast<const char*>(data.data), data.size);
}
}

TEST(ResourcesTest, SelfTestResourceHoldsTheFileBytesAndEndsInNul)
{
    // The folder gives the resource's type and the number before the dash its id: TEXT and 1.
    const std::string expected = ReadFile(ResourceFolder() / "TEXT" / "1-selftest.txt");
    ASSERT_FALSE(expected.empty()) << "source file not found under " << ResourceFolder();
    CResourceData data{};
    ASSERT_TRUE(FindEmbeddedResource("TEXT", 1, &data));
    EXPECT_EQ(expected, BytesOf(data));
    // The NUL stands just past the end and is not counted in size, so text resources can be read
    // as C strings.
    EXPECT_EQ(0, data.data[data.size]);
}

TEST(ResourcesTest, TypeIsComparedWithoutCase)
{
    CResourceData upper{};
    ASSERT_TRUE(FindEmbeddedResource("TEXT", 1, &upper));
    for (const char* type : { "text", "Text", "tExT" })
    {
        CResourceData data{};
        ASSERT_TRUE(FindEmbeddedResource(type, 1, &data)) << type;
        // Compares pointers, not contents: each spelling must lead to the same stored bytes.
        EXPECT_EQ(upper.data, data.data) << type;
        EXPECT_EQ(upper.size, data.size) << type;
    }
}

TEST(ResourcesTest, MissesAnswerFalseAndLeaveTheOutputAlone)
{
    struct Case { const char* type; unsigned id; };
    // The rows try the ids next to 1 and the largest 32-bit one, then type names one letter
    // shorter and longer, so that a match on a prefix would show. Adding a TEXT resource with id 2
    // would break this test.
    const Case misses[] = { { "TEXT", 0 }, { "TEXT", 2 }, { "TEXT", 4294967295u }, { "TEX", 1 },
                            { "TEXTS", 1 }, { "", 1 }, { nullptr, 1 } };
    for (const Case& c : misses)
    {
        // The 99 is a marker: it must still be there after the miss.
        CResourceData data{ reinterpret_cast<const unsigned char*>("x"), 99 };
        EXPECT_FALSE(FindEmbeddedResource(c.type, c.id, &data)) << (c.type ? c.type : "null") << c.id;
        EXPECT_EQ(99u, data.size);
    }
    EXPECT_FALSE(FindEmbeddedResource("TEXT", 1, nullptr));
}

TEST(ResourcesTest, ListingMatchesLookupAndNoTwoResourcesShareTypeAndId)
{
    const std::vector<CResourceEntry> all = ListEmbeddedResources();
    ASSERT_FALSE(all.empty());
    std::set<std::pair<std::string, unsigned>> seen;
    for (const CResourceEntry& entry : all)
    {
        // Types are put in upper case first because the lookup ignores case: "text" 1 and "TEXT" 1
        // would clash.
        std::string type = entry.type;
        for (char& ch : type)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(seen.insert({ type, entry.id }).second)
            << "two files give " << type << " " << entry.id << ": only the first can be found";
        CResourceData found{};
        ASSERT_TRUE(FindEmbeddedResource(entry.type, entry.id, &found));
        EXPECT_EQ(entry.bytes.data, found.data);
    }
    const std::vector<CResourceEntry> text = ListEmbeddedResources("text");
    // Without this check an empty list would let the loop below pass with nothing tested.
    ASSERT_FALSE(text.empty());
    for (const CResourceEntry& entry : text)
        EXPECT_STRCASEEQ("TEXT", entry.type);
    EXPECT_TRUE(ListEmbeddedResources("NO_SUCH_TYPE").empty());
}
