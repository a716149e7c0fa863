// CString: clamping of extraction, search, replace, trim, tokens, case,
// byte-wise order, editing and buffer access. The printf forms under a
// comma locale are in StringFormatTest.cpp.
#include "platform/base/Exception.h"
#include "platform/base/String.h"
#include "platform/base/StringPrinter.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace
{
// ---- Mid / Left / Right ----

struct SliceCase
{
    const char* op;     // "mid2", "mid1", "left", "right"
    int a;
    int b;
    const char* expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so each of these printers has to stay in
// the namespace of its case type.
void PrintTo(const SliceCase& c, std::ostream* os)
{
    PrintFields(os, c.op, c.a, c.b);
}

// Maps the case's op to a call. Only "mid2" uses b, the other rows leave it 0. Whatever is not
// named above the last line runs Right, so a new op needs its own branch before it.
CString Slice(const CString& s, const SliceCase& c)
{
    const std::string op = c.op;
    if (op == "mid2")
        return s.Mid(c.a, c.b);
    if (op == "mid1")
        return s.Mid(c.a);
    if (op == "left")
        return s.Left(c.a);
    return s.Right(c.a);
}

class StringSliceTest : public ::testing::TestWithParam<SliceCase> {};

TEST_P(StringSliceTest, ClampsArguments)
{
    const SliceCase& c = GetParam();
    const CString s("abcdef");
    EXPECT_EQ(CString(c.expected), Slice(s, c)) << c.op << "(" << c.a << ", " << c.b << ")";
}

// A negative first is raised to 0 without shortening the count: Mid(-1, 2) gives "ab", not "a".
// Left and Right treat a negative count as 0 and one beyond the length as the whole text.
INSTANTIATE_TEST_SUITE_P(Clamping, StringSliceTest, ::testing::Values(
    SliceCase{ "mid2", 2, 3, "cde" },
    SliceCase{ "mid2", -1, 2, "ab" },             // negative first counts from 0
    SliceCase{ "mid2", 4, 10, "ef" },             // count cut at the end
    SliceCase{ "mid2", 6, 1, "" },                // first at the length
    SliceCase{ "mid2", 7, 1, "" },                // first beyond the length
    SliceCase{ "mid2", 2, -1, "" },               // negative count
    SliceCase{ "mid2", 1, INT_MAX, "bcdef" },     // first + count would overflow
    SliceCase{ "mid2", INT_MAX, INT_MAX, "" },
    SliceCase{ "mid1", -3, 0, "abcdef" },
    SliceCase{ "mid1", 2, 0, "cdef" },
    SliceCase{ "mid1", 9, 0, "" },
    SliceCase{ "left", -1, 0, "" },
    SliceCase{ "left", 3, 0, "abc" },
    SliceCase{ "left", 99, 0, "abcdef" },
    SliceCase{ "right", -1, 0, "" },
    SliceCase{ "right", 2, 0, "ef" },
    SliceCase{ "right", 99, 0, "abcdef" }), PrintedName());

TEST(StringSpan, StopsAtFirstByteOutsideOrInsideSet)
{
    const CString s("1234abc5");
    // The span ends at the 'a' at index 4, so the final '5' is left out although it belongs to the
    // set.
    EXPECT_EQ(CString("1234"), s.SpanIncluding("0123456789"));
    EXPECT_EQ(CString(""), s.SpanIncluding("x"));
    // The order of the set does not matter: the scan stops at 'a', the first byte of the text
    // found anywhere in "cba". With no such byte, as on the next line, the whole text comes back.
    EXPECT_EQ(CString("1234"), s.SpanExcluding("cba"));
    EXPECT_EQ(s, s.SpanExcluding("xyz"));
}

// ---- Find / ReverseFind / FindOneOf ----

struct FindCase
{
    const char* text;
    const char* sub;     // one byte: also searched as a char
    int start;
    int expected;
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    PrintFields(os, c.text, c.sub, c.start);
}

class StringFindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(StringFindTest, AnswersIndexOrMinusOne)
{
    const FindCase& c = GetParam();
    const CString s(c.text);
    EXPECT_EQ(c.expected, s.Find(c.sub, c.start)) << '"' << c.text << "\".Find(\"" << c.sub << "\", " << c.start << ")";
    // A one-byte text must give the same answer through the char overload, including the 0xF6
    // case, where char may be signed. Empty and longer texts have no char equivalent.
    if (std::strlen(c.sub) == 1)
    {
        EXPECT_EQ(c.expected, s.Find(c.sub[0], c.start)) << "char form";
    }
}

// Answers are indexes from the beginning of the text, not from start: "bc" also stands at index 1,
// but from start 2 the answer is 4. An empty text is found at any start up to the length, so in
// "abc" start 3 succeeds and 4 fails.
INSTANTIATE_TEST_SUITE_P(Search, StringFindTest, ::testing::Values(
    FindCase{ "abcabc", "c", 0, 2 },
    FindCase{ "abcabc", "c", 3, 5 },
    FindCase{ "abcabc", "c", 6, -1 },      // start at the length
    FindCase{ "abcabc", "c", 60, -1 },     // start beyond the length
    FindCase{ "abcabc", "c", -1, -1 },     // negative start
    FindCase{ "abcabc", "z", 0, -1 },
    FindCase{ "abcabc", "bc", 2, 4 },
    FindCase{ "abcabc", "cab", 0, 2 },
    FindCase{ "abcabc", "abcd", 0, -1 },
    FindCase{ "abc", "", 3, 3 },           // empty text is found at start
    FindCase{ "abc", "", 4, -1 },
    FindCase{ "\xe4\xf6", "\xf6", 0, 1 }), PrintedName()); // high bytes are ordinary bytes

TEST(StringFind, ReverseAndOneOf)
{
    EXPECT_EQ(3, CString("a.b.c").ReverseFind('.'));
    EXPECT_EQ(-1, CString("abc").ReverseFind('.'));
    EXPECT_EQ(-1, CString().ReverseFind('.'));
    // The answer is the earliest position in the text, whatever the order of the set: ';' at index
    // 1 wins over ',' at 3, though ',' is listed first.
    EXPECT_EQ(1, CString("a;b,c").FindOneOf(",;"));
    EXPECT_EQ(-1, CString("abc").FindOneOf(",;"));
    EXPECT_EQ(-1, CString("abc").FindOneOf(""));
    // Null search text counts as not found, unlike empty text, which Find does locate.
    EXPECT_EQ(-1, CString("abc").Find(static_cast<const char*>(nullptr)));
}

// ---- Replace / Remove ----

struct ReplaceCase
{
    const char* text;
    const char* oldText;
    const char* newText;
    const char* expected;
    // The expected return value of Replace: the number of matches replaced, not of bytes changed.
    int count;
};

void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    PrintFields(os, c.text, c.oldText, c.newText);
}

class StringReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplaceTest, AnswersNumberOfReplacements)
{
    const ReplaceCase& c = GetParam();
    CString s(c.text);
    EXPECT_EQ(c.count, s.Replace(c.oldText, c.newText));
    EXPECT_EQ(CString(c.expected), s);
}

// Inserted text is not searched again. In "aaaa" the matches for "aa" are at 0 and 2 and leave
// "aa", which is not reduced further to "a"; in "aaa" the match at 0 uses up two bytes and the
// last 'a' stays.
INSTANTIATE_TEST_SUITE_P(Texts, StringReplaceTest, ::testing::Values(
    ReplaceCase{ "aaa", "a", "bb", "bbbbbb", 3 },
    ReplaceCase{ "aaaa", "aa", "a", "aa", 2 },        // left to right, no overlap
    ReplaceCase{ "aaa", "aa", "x", "xa", 1 },
    ReplaceCase{ "abc", "", "x", "abc", 0 },          // empty old text replaces nothing
    ReplaceCase{ "abc", nullptr, "x", "abc", 0 },
    ReplaceCase{ "abcabc", "abc", "", "", 2 },
    ReplaceCase{ "abcabc", "b", nullptr, "acac", 2 }, // null new text removes
    ReplaceCase{ "abc", "x", "y", "abc", 0 },
    ReplaceCase{ "a\r\nb\r\n", "\r\n", ",", "a,b,", 2 }), PrintedName());

TEST(StringReplace, CharFormCountsAndSameCharIsNoChange)
{
    CString s("a.b.c");
    EXPECT_EQ(2, s.Replace('.', '/'));
    EXPECT_EQ(CString("a/b/c"), s);
    // Two slashes match, yet the answer is 0: replacing a char by itself counts as no change.
    EXPECT_EQ(0, s.Replace('/', '/'));
    EXPECT_EQ(0, s.Replace('x', 'y'));
    EXPECT_EQ(CString("a/b/c"), s);
}

// Either argument may point into the string's own buffer, so both must stay readable until the
// result is built. First the old text is all of "abab", one match, which leaves "x". Then the 'a'
// of "ab" becomes "ab" and the remaining 'b' follows, giving "abb".
TEST(StringReplace, TextsMayPointIntoTheString)
{
    CString s("abab");
    EXPECT_EQ(1, s.Replace(s.GetString(), "x"));
    EXPECT_EQ(CString("x"), s);

    CString t("ab");
    EXPECT_EQ(1, t.Replace("a", t.GetString()));
    EXPECT_EQ(CString("abb"), t);
}

TEST(StringRemove, AnswersCount)
{
    CString s("a-b--c-");
    EXPECT_EQ(4, s.Remove('-'));
    EXPECT_EQ(CString("abc"), s);
    EXPECT_EQ(0, s.Remove('-'));
}

// ---- Trim ----

struct TrimCase
{
    const char* op;      // "trim", "left", "right", "trimChar", "trimSet"
    const char* text;
    // The char forms use only the first byte, "trimSet" passes the whole text as a set, and the
    // white-space forms ignore it.
    const char* arg;
    const char* expected;
};

void PrintTo(const TrimCase& c, std::ostream* os)
{
    PrintFields(os, c.op, c.text, c.arg);
}

class StringTrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(StringTrimTest, TrimsTheRightBytes)
{
    const TrimCase& c = GetParam();
    CString s(c.text);
    const std::string op = c.op;
    // Holds the address of the reference each call returns, so the test can check that trimming
    // changes the string in place and answers that same object, which lets calls be chained.
    CString* pResult = nullptr;
    if (op == "trim")
        pResult = &s.Trim();
    else if (op == "left")
        pResult = &s.TrimLeft();
    else if (op == "right")
        pResult = &s.TrimRight();
    else if (op == "trimChar")
        pResult = &s.Trim(c.arg[0]);
    else if (op == "leftChar")
        pResult = &s.TrimLeft(c.arg[0]);
    else if (op == "rightChar")
        pResult = &s.TrimRight(c.arg[0]);
    else
        pResult = &s.Trim(c.arg);
    EXPECT_EQ(&s, pResult) << "answers itself";
    EXPECT_EQ(CString(c.expected), s) << c.op << " of \"" << c.text << '"';
}

// Each end is trimmed until the first byte that does not match: in " xab x" the leading space
// protects the first 'x', while the last 'x' goes. An empty set trims nothing; it does not fall
// back to white space.
INSTANTIATE_TEST_SUITE_P(Variants, StringTrimTest, ::testing::Values(
    TrimCase{ "trim", " \t\r\n\v\fab c\f\v\n\r\t ", "", "ab c" },
    TrimCase{ "trim", " \t ", "", "" },
    TrimCase{ "trim", "", "", "" },
    TrimCase{ "trim", "\xa0x\xa0", "", "\xa0x\xa0" },   // high bytes are not white space
    TrimCase{ "left", "  ab  ", "", "ab  " },
    TrimCase{ "right", "  ab  ", "", "  ab" },
    TrimCase{ "trimChar", "xxabxx", "x", "ab" },
    TrimCase{ "trimChar", " xab x", "x", " xab " },
    TrimCase{ "leftChar", "xxabxx", "x", "abxx" },
    TrimCase{ "rightChar", "xxabxx", "x", "xxab" },
    TrimCase{ "trimSet", "-+ab+-", "+-", "ab" },
    TrimCase{ "trimSet", "-+-", "+-", "" },
    TrimCase{ "trimSet", " ab ", "", " ab " }), PrintedName());

// ---- Tokenize ----

struct TokenCase
{
    const char* text;
    const char* delims;
    std::vector<std::string> tokens;
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
    PrintFields(os, c.text, c.delims);
}

class StringTokenizeTest : public ::testing::TestWithParam<TokenCase> {};

// Collects tokens until start becomes -1. The last token still comes with a start other than -1,
// and only the call after it reports the end. So "abc" takes two calls: one answers "abc", the
// next answers empty and sets -1.
TEST_P(StringTokenizeTest, SkipsLeadingDelimitersAndEndsWithMinusOne)
{
    const TokenCase& c = GetParam();
    const CString s(c.text);
    std::vector<std::string> tokens;
    int start = 0;
    // The bound turns a Tokenize that never ends into a failure of the check after the loop
    // instead of a hang.
    for (int guard = 0; guard < 100; ++guard)
    {
        const CString token = s.Tokenize(c.delims, start);
        if (start == -1)
        {
            EXPECT_TRUE(token.IsEmpty()) << "the call that ends answers empty";
            break;
        }
        tokens.push_back(token.Std());
    }
    EXPECT_EQ(-1, start) << "tokenizing must end";
    EXPECT_EQ(c.tokens, tokens);
}

// Runs of delimiters yield no empty tokens, so "a,,b" gives two. Bytes that are not delimiters are
// kept: with ",;" the second token of "a, b;c" is " b", space included.
INSTANTIATE_TEST_SUITE_P(Texts, StringTokenizeTest, ::testing::Values(
    TokenCase{ "  a b  c ", " ", { "a", "b", "c" } },
    TokenCase{ "a,,b", ",", { "a", "b" } },
    TokenCase{ "a, b;c", ",;", { "a", " b", "c" } },
    TokenCase{ "abc", ",", { "abc" } },
    TokenCase{ "", ",", {} },
    TokenCase{ ",,,", ",", {} },
    TokenCase{ "abc", "", { "abc" } },       // no delimiters: the rest is one token
    TokenCase{ "abc", nullptr, { "abc" } }), PrintedName());

TEST(StringTokenize, AdvancesStartPastTheDelimiter)
{
    const CString s("ab,c");
    int start = 0;
    EXPECT_EQ(CString("ab"), s.Tokenize(",", start));
    // The token fills indexes 0 and 1 and the comma is at 2, so the next search starts at 3.
    EXPECT_EQ(3, start);
    EXPECT_EQ(CString("c"), s.Tokenize(",", start));
    // "c" ends at the length, 4; start still moves one further, as if a delimiter stood there.
    EXPECT_EQ(5, start);                      // beyond the length: nothing left
    EXPECT_EQ(CString(), s.Tokenize(",", start));
    EXPECT_EQ(-1, start);
    EXPECT_EQ(CString(), s.Tokenize(",", start));   // asking again stays at the end
    EXPECT_EQ(-1, start);

    start = 3;
    EXPECT_EQ(CString("c"), s.Tokenize(",", start)) << "may start in the middle";
}

// ---- case ----

TEST(StringCase, ChangesAsciiLettersOnly)
{
    // Bytes of 0x80 and above, digits and '_' must come through unchanged, whatever letters a code
    // page assigns to the high bytes.
    CString upper("aZ\xe4\xfc\xc4-1_z");
    EXPECT_EQ(&upper, &upper.MakeUpper());
    EXPECT_EQ(CString("AZ\xe4\xfc\xc4-1_Z"), upper);

    CString lower("Az\xc4\xdc\xe4-1_A");
    lower.MakeLower();
    EXPECT_EQ(CString("az\xc4\xdc\xe4-1_a"), lower);

    CString reversed("ab\xe4");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, 'b'
    // and 'a' would be read as part of the escape.
    EXPECT_EQ(CString("\xe4" "ba"), reversed.MakeReverse());
}

// ---- comparison ----

struct CompareCase
{
    const char* a;
    const char* b;
    int sign;
    int signNoCase;
};

void PrintTo(const CompareCase& c, std::ostream* os)
{
    PrintFields(os, c.a, c.b);
}

class StringCompareTest : public ::testing::TestWithParam<CompareCase> {};

// Reduces a comparison result to -1, 0 or 1, since only its sign is tested: 7 gives 1 - 0 = 1, -3
// gives 0 - 1 = -1.
int SignOf(int v) { return (v > 0) - (v < 0); }

TEST_P(StringCompareTest, ByteWiseUnsigned)
{
    const CompareCase& c = GetParam();
    const CString a(c.a);
    const CString b(c.b);
    EXPECT_EQ(c.sign, SignOf(a.Compare(c.b))) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(c.signNoCase, SignOf(a.CompareNoCase(c.b))) << "no case";
    // The operators must agree with the sign of Compare, and equality also works with a plain C
    // string on either side.
    EXPECT_EQ(c.sign < 0, a < b);
    EXPECT_EQ(c.sign > 0, a > b);
    EXPECT_EQ(c.sign <= 0, a <= b);
    EXPECT_EQ(c.sign >= 0, a >= b);
    EXPECT_EQ(c.sign == 0, a == b);
    EXPECT_EQ(c.sign == 0, a == c.b);
    EXPECT_EQ(c.sign != 0, c.a != b);
}

// Bytes compare as unsigned: 0x80 is above 'z' (0x7A), while as signed char it would be negative
// and sort first. Folding direction shows in "_" (0x5F) against "A": 'A' is 0x41 and sorts below,
// but folded to 'a' (0x61) it sorts above. Folding to upper case would leave the sign at 1.
INSTANTIATE_TEST_SUITE_P(Pairs, StringCompareTest, ::testing::Values(
    CompareCase{ "a", "b", -1, -1 },
    CompareCase{ "\x80", "z", 1, 1 },          // high bytes after ASCII
    CompareCase{ "\xff", "\x7f", 1, 1 },
    CompareCase{ "\xe9t\xe9", "zz", 1, 1 },
    CompareCase{ "abc", "ab", 1, 1 },
    CompareCase{ "ab", "abc", -1, -1 },
    CompareCase{ "", "", 0, 0 },
    CompareCase{ "ABC", "abc", -1, 0 },
    CompareCase{ "_", "A", 1, -1 },            // folding is to lower case
    CompareCase{ "\xc4", "\xe4", -1, -1 }), PrintedName());   // high bytes are not folded

TEST(StringCompare, NullTextIsEmptyAndSortOrderIsByteWise)
{
    EXPECT_EQ(0, CString().Compare(nullptr));
    EXPECT_TRUE(CString() == static_cast<const char*>(nullptr));
    std::vector<CString> v = { "b", "\xe9", "A", "a", "" };
    std::sort(v.begin(), v.end());
    // Ascending byte values: nothing, then 0x41, 0x61, 0x62 and 0xE9.
    const std::vector<CString> expected = { "", "A", "a", "b", "\xe9" };
    EXPECT_EQ(expected, v);
}

// ---- construction, access, editing ----

TEST(StringConstruct, NullsCountsAndEmbeddedNul)
{
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    // With an explicit count the NUL is ordinary content; without one the text would end after
    // 'a'.
    EXPECT_EQ(3, CString("a\0b", 3).GetLength());
    EXPECT_EQ(CString("xxx"), CString('x', 3));
    // A negative repeat count gives an empty string, whereas a negative length for a given text
    // throws, as does null text with a length of 2.
    EXPECT_TRUE(CString('x', -2).IsEmpty());
    EXPECT_THROW(CString(static_cast<const char*>(nullptr), 2), CInvalidArgException);
    EXPECT_THROW(CString("abc", -1), CInvalidArgException);

    CString s("ab");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = 'q';
    s += "r";
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(CString("qr"), s);
    // The source lies inside the string's own buffer, so assignment must not discard or overwrite
    // that text before it has been copied.
    s = s.GetString() + 1;    // assigning its own tail
    EXPECT_EQ(CString("r"), s);
}

TEST(StringAccess, OutOfRangeThrows)
{
    CString s("abc");
    EXPECT_EQ('c', s.GetAt(2));
    EXPECT_EQ('c', s[2]);
    // Reading is allowed up to and including the length, writing only below it: index 3 of "abc"
    // passes GetAt but makes SetAt throw, which keeps the terminator intact.
    EXPECT_EQ('\0', s.GetAt(3)) << "the terminating NUL may be read";
    for (int bad : { -1, 4, INT_MAX, INT_MIN })
        EXPECT_THROW(s.GetAt(bad), CInvalidArgException) << bad;
    for (int bad : { -1, 3, INT_MAX })
        EXPECT_THROW(s.SetAt(bad, 'x'), CInvalidArgException) << bad;
    s.SetAt(0, '\xe4');
    EXPECT_EQ(CString("\xe4" "bc"), s);
}

// One row for the three editing calls on "abcdef". The inserts ignore count, and "delete" ignores
// arg.
struct EditCase
{
    const char* op;      // "insert", "insertChar", "delete"
    int index;
    int count;           // delete count
    const char* arg;
    const char* expected;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    PrintFields(os, c.op, c.index, c.count, c.arg);
}

class StringEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(StringEditTest, ClampsAndAnswersNewLength)
{
    const EditCase& c = GetParam();
    CString s("abcdef");
    const std::string op = c.op;
    int length = 0;
    if (op == "insert")
        length = s.Insert(c.index, c.arg);
    else if (op == "insertChar")
        length = s.Insert(c.index, c.arg[0]);
    else
        length = s.Delete(c.index, c.count);
    EXPECT_EQ(CString(c.expected), s) << c.op << "(" << c.index << ", " << c.count << ")";
    // The answer is the length after the edit, also when nothing was changed, as with null text or
    // a negative count.
    EXPECT_EQ(s.GetLength(), length);
}

// A negative index is raised to 0 and the count stays whole: Delete(-1, 2) removes "ab", not just
// "a". A count past the end is cut to what is left; with INT_MAX, index + count would not fit an
// int, so Delete(4, INT_MAX) must get to "abcd" without that sum.
INSTANTIATE_TEST_SUITE_P(Clamping, StringEditTest, ::testing::Values(
    EditCase{ "insert", 2, 0, "XY", "abXYcdef" },
    EditCase{ "insert", -5, 0, "XY", "XYabcdef" },
    EditCase{ "insert", 6, 0, "XY", "abcdefXY" },
    EditCase{ "insert", 99, 0, "XY", "abcdefXY" },   // past the end appends
    EditCase{ "insert", 1, 0, nullptr, "abcdef" },
    EditCase{ "insertChar", 99, 0, "X", "abcdefX" },
    EditCase{ "insertChar", 0, 0, "X", "Xabcdef" },
    EditCase{ "delete", 1, 2, "", "adef" },
    EditCase{ "delete", -1, 2, "", "cdef" },
    EditCase{ "delete", 4, 99, "", "abcd" },
    EditCase{ "delete", 4, INT_MAX, "", "abcd" },
    EditCase{ "delete", 6, 1, "", "abcdef" },
    EditCase{ "delete", 9, 1, "", "abcdef" },
    EditCase{ "delete", 2, -1, "", "abcdef" }), PrintedName());

TEST(StringAppend, ConcatenationForms)
{
    CString s("ab");
    // The count limits what is taken: only "cd" is added.
    s.Append("cdef", 2);
    s.AppendChar('!');
    EXPECT_EQ(CString("abcd!"), s);
    EXPECT_THROW(s.Append("x", -1), CInvalidArgException);
    EXPECT_EQ(CString("<abcd!>"), '<' + s + '>');
    EXPECT_EQ(CString("xabcd!y"), "x" + s + "y");
    EXPECT_EQ(CString("abcd!abcd!"), s + s);
    // Source and target are the same object: exactly the five original bytes must be appended,
    // even though the string grows and its buffer may move.
    s += s;
    EXPECT_EQ(CString("abcd!abcd!"), s);
}

// ---- buffer access ----

TEST(StringBuffer, ReleaseBufferCutsAtFirstNul)
{
    CString s("abc");
    char* p = s.GetBuffer(10);
    // Writes six bytes including the NUL, within the ten asked for; ReleaseBuffer then measures up
    // to that NUL.
    std::strcpy(p, "hello");
    s.ReleaseBuffer();
    EXPECT_EQ(5, s.GetLength());
    EXPECT_EQ(CString("hello"), s);

    // Filled to exactly the asked length, without a NUL of its own.
    p = s.GetBuffer(8);
    // All eight asked bytes are written and no NUL, so the measuring below depends on the string
    // keeping a terminator right after them.
    std::memcpy(p, "12345678", 8);
    s.ReleaseBuffer(-1);
    EXPECT_EQ(CString("12345678"), s);

    // Nothing written: the old text stays.
    CString t("xyz");
    // GetBuffer has to carry the old text and its terminator into the larger buffer, otherwise the
    // measuring in ReleaseBuffer would not find "xyz" again.
    t.GetBuffer(32);
    t.ReleaseBuffer();
    EXPECT_EQ(CString("xyz"), t);
}

TEST(StringBuffer, ExplicitLengthKeepsEmbeddedNul)
{
    CString s;
    char* p = s.GetBufferSetLength(3);
    std::memcpy(p, "a\0b", 3);
    // The explicit length is taken as given; measuring would stop at the NUL at index 1 and lose
    // the 'b'.
    s.ReleaseBuffer(3);
    EXPECT_EQ(3, s.GetLength());
    EXPECT_EQ('b', s.GetAt(2));
    s.ReleaseBuffer(1);
    EXPECT_EQ(CString("a"), s);
    // The text is now one byte long, and a release may not go beyond the current length, even
    // though three bytes were asked for earlier.
    EXPECT_THROW(s.ReleaseBuffer(2), CInvalidArgException);
    EXPECT_THROW(s.GetBufferSetLength(-1), CInvalidArgException);
}
} // namespace
