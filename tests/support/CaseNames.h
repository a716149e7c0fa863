// Readable, stable names and printed forms of parametrised cases: a case is
// named from its row's name or from its printed values, never from its index
// or its bytes, so a failed case reads the same on every run and can be run
// again by name (--gtest_filter). No case data lives here.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// The text as a GoogleTest name, which allows only [A-Za-z0-9_]: letters and
// digits stay, a minus that opens a number or a word becomes "Neg" and a point
// inside a number "p" (so -2.5 and 2.5, 25 and 2.5 stay apart), and every
// other run of signs becomes one '_'. An empty text is "Empty".
inline std::string TestNameOf(const std::string& text)
{
    auto isDigit = [&](size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    auto isAlnum = [&](size_t i) { return i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])); };
    std::string name;
    bool pendingGap = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        std::string piece;
        if (isAlnum(i))
            piece = text[i];
        else if (text[i] == '-' && (i == 0 || !isAlnum(i - 1)) && (isAlnum(i + 1) || (text[i + 1] == '.' && isDigit(i + 2))))
            piece = "Neg";
        else if (text[i] == '.' && i > 0 && isDigit(i - 1) && isDigit(i + 1))
            piece = "p";
        if (piece.empty())
        {
            pendingGap = !name.empty();
            continue;
        }
        if (pendingGap)
            name += '_';
        pendingGap = false;
        name += piece;
    }
    return name.empty() ? "Empty" : name;
}

// A name generator (INSTANTIATE_TEST_SUITE_P's fourth argument) for rows
// that carry a `name` member.
struct RowName
{
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return TestNameOf(info.param.name);
    }
};

// A name generator for rows without a name: the case's printed values (its
// PrintTo, or GoogleTest's own form for numbers, text and tuples). Rows that
// differ only in signs (paths "C:\\" and "C:") print to one name: the second
// and later take "_2", "_3" in table order. GoogleTest names every case of
// one instantiation in order from index 0, once per test, on the main thread
// before any test runs, so the names seen so far start again at index 0.
struct PrintedName
{
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        static std::map<std::string, int> s_seen;
        if (info.index == 0)
            s_seen.clear();
        const std::string name = TestNameOf(::testing::PrintToString(info.param));
        const int count = ++s_seen[name];
        return count == 1 ? name : name + "_" + std::to_string(count);
    }
};

// One row of a table that names the values of an enumeration or a code, for
// a PrintTo that prints "LineCapRound" where GoogleTest would print 2.
struct EnumName
{
    long long value;
    const char* name;
};

// A table row named by the enumerator's own spelling, so the name and the
// value cannot drift apart.
#define ENUMERATOR_NAME(enumerator) EnumName{ (enumerator), #enumerator }

// The name of value in table; a value the table lacks prints as prefix and
// its number ("LineCap7"), so a new or damaged value still reads and names
// its case.
template <size_t N>
std::string NameInTable(const EnumName (&table)[N], long long value, const char* prefix)
{
    for (const EnumName& row : table)
        if (row.value == value)
            return row.name;
    return prefix + std::to_string(value);
}

// Prints a row's fields in GoogleTest's form, ", " between them: the body
// of a parameter struct's PrintTo.
template <typename... Field>
void PrintFields(std::ostream* os, const Field&... fields)
{
    const char* separator = "";
    ((*os << separator << ::testing::PrintToString(fields), separator = ", "), ...);
}

// Bytes as hexadecimal pairs ("F0 7E F7"), for PrintFields: GoogleTest's own
// form prints each byte as a character.
inline std::string HexBytes(const uint8_t* bytes, size_t count)
{
    std::string text;
    char pair[4];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += pair;
    }
    return text;
}

inline std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    return HexBytes(bytes.data(), bytes.size());
}
