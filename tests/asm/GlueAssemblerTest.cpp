// The glue assembler: every form's exact bytes, measuring against writing,
// the language's edge cases, failures (with the place they name), buffer
// bounds, colouring and constant collection.
#include "asm/GlueFormTable.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

namespace
{
// Runs one text through the assembler into a 20000-byte scratch buffer and returns just the bytes
// written. The buffer is cut at the final position, and a failed run leaves that position at 0, so
// a failure comes back as an empty vector. An empty or blank text gives the same empty vector,
// which is why pOk exists to tell the two apart.
std::vector<uint8_t> Assemble(const CString& text, const CStringArray* pNames, const CGlueAddressList* pAddresses,
                              bool* pOk = nullptr, CString* pError = nullptr)
{
    // The 0xCC fill differs from the zero bytes common in displacements, so a byte that was
    // skipped rather than written shows up in a comparison.
    std::vector<uint8_t> code(20000, 0xCC);
    int32_t position = 0;
    const bool ok = RunAssemblerGrammar(text, pNames, pAddresses, code.data(), static_cast<int32_t>(code.size()),
                                        &position, pError);
    if (pOk)
        *pOk = ok;
    code.resize(static_cast<size_t>(position));
    return code;
}

// googletest builds a new fixture object for each test, so a test may add entries to m_lists
// without changing what the next one sees.
class GlueAssemblerTest : public ::testing::Test
{
protected:
    // The table addresses live outside the fixture, so they are set again before each test. This
    // undoes the test that sets the sawtooth address to 0.
    void SetUp() override { RegisterTestWaveTables(); }

    std::vector<uint8_t> Run(const CString& text, bool* pOk = nullptr, CString* pError = nullptr)
    {
        return Assemble(text, &m_lists.names, &m_lists.addresses, pOk, pError);
    }
    // True only if the run reports failure and also yields no bytes, meaning the position stayed
    // at 0. Bytes written before the failing statement are not visible here, because Assemble cuts
    // them off.
    bool Fails(const CString& text, CString* pError = nullptr)
    {
        bool ok = true;
        const std::vector<uint8_t> bytes = Run(text, &ok, pError);
        return !ok && bytes.empty();
    }

    CGlueFormNames m_lists;
};

// A second fixture is needed because TEST_P requires a base with a parameter. It sets up the same
// names and tables, which the rows of the form table rely on.
class GlueFormTest : public ::testing::TestWithParam<SGlueFormCase>
{
protected:
    void SetUp() override { RegisterTestWaveTables(); }
    CGlueFormNames m_lists;
};

TEST_P(GlueFormTest, WritesExactBytesAndMeasuresTheSame)
{
    // One row of the form table. The text is assembled with names and addresses but measured
    // without them, so a form's size must not depend on what a name resolves to.
    const SGlueFormCase& c = GetParam();
    bool ok = false;
    CString error;
    // This call also fills ok and error, so it has to come before the check of ok.
    EXPECT_EQ(c.bytes, Assemble(c.text, &m_lists.names, &m_lists.addresses, &ok, &error)) << c.text;
    EXPECT_TRUE(ok) << error.GetString();
    EXPECT_EQ(static_cast<int32_t>(c.bytes.size()), MeasureAssemblerGrammar(c.text)) << c.text;
}

// Makes one test per table row, so a new row in GlueFormCases is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(EveryForm, GlueFormTest, ::testing::ValuesIn(GlueFormCases()), PrintedName());

TEST(GlueFormTableTest, CoversEveryForm)
{
    // Several rows may share a form, and the set folds them into one entry. The loop below relies
    // on the forms being numbered without gaps from 1 to kGlueFormCount, so a new form without a
    // row fails here by its number.
    std::set<int> forms;
    for (const SGlueFormCase& c : GlueFormCases())
        forms.insert(static_cast<int>(c.form));
    for (int form = 1; form <= kGlueFormCount; ++form)
        EXPECT_TRUE(forms.count(form)) << "no case for form " << form;
}

TEST_F(GlueAssemblerTest, EmptyOrBlankTextWritesNothing)
{
    for (const char* text : {"", "   ", " \t\r\n\v\f "})
    {
        uint8_t code[4] = {0xCC, 0xCC, 0xCC, 0xCC};
        // Starting at 2 rather than 0 tells an untouched position from one that was reset.
        int32_t position = 2;
        EXPECT_TRUE(RunAssemblerGrammar(text, nullptr, nullptr, code, 4, &position));
        EXPECT_EQ(2, position);
        EXPECT_EQ(0xCC, code[2]);
        EXPECT_EQ(0, MeasureAssemblerGrammar(text));
    }
}

// The position left by one call is the start of the next, so a caller can build code piece by
// piece. Here push ebp (1 byte) and mov ebp,edi (2 bytes) end at 3, then pop ebp and ret end at 5.
TEST_F(GlueAssemblerTest, PrologueAndEpilogueFollowEachOther)
{
    uint8_t code[8] = {};
    int32_t position = 0;
    ASSERT_TRUE(RunAssemblerGrammar("push ebp;mov ebp,edi;", nullptr, nullptr, code, 8, &position));
    EXPECT_EQ(3, position);
    ASSERT_TRUE(RunAssemblerGrammar("pop ebp;\nret;\n", nullptr, nullptr, code, 8, &position));
    EXPECT_EQ(5, position);
    const uint8_t expected[] = {0x55, 0x8B, 0xEF, 0x5D, 0xC3};
    EXPECT_EQ(0, std::memcmp(expected, code, sizeof(expected)));
}

TEST_F(GlueAssemblerTest, WritesAtTheGivenPosition)
{
    std::vector<uint8_t> code(120, 0xCC);
    int32_t position = 100;
    // The capacity argument is the size of the whole buffer, not the room left after the position.
    // The mov takes 5 bytes and ret 1, so 100 becomes 106.
    ASSERT_TRUE(RunAssemblerGrammar("mov eax,1;ret;", nullptr, nullptr, code.data(), 120, &position));
    EXPECT_EQ(106, position);
    EXPECT_EQ(0xCC, code[99]);
    EXPECT_EQ(0xB8, code[100]);
    EXPECT_EQ(0xC3, code[105]);
}

// A statement no form matches fails the whole text, and the error names the
// place where the parse stopped.
TEST_F(GlueAssemblerTest, UnmatchedStatementFailsAndNamesThePlace)
{
    struct SCase
    {
        const char* text;
        const char* place;
    };
    // Each place is a fragment looked for in the error message. Blanks before the failing
    // statement are skipped first: in the second case "push ebp;\nret;\n" is 15 characters, two
    // blanks follow, and the offset is 17 at column 3. Lines and columns count from 1, offsets
    // from 0, and a tab counts as one column.
    const SCase cases[] = {
        {"push ebp;frob eax;ret;", "line 1, column 10 (offset 9): \"frob eax;\""},
        {"push ebp;\nret;\n  mov eax, [eax];", "line 3, column 3 (offset 17): \"mov eax, [eax];\""},
        {"ret", "line 1, column 1 (offset 0): \"ret\""},                              // no ";"
        {"push  ebp;", "line 1, column 1"},                                           // blank inside a literal
        {"addps xmm16,xmm0;", "line 1, column 1"},                                    // no register 16
        {"addps xmm19,xmm0;", "line 1, column 1"},
        {"addps xmm08,xmm0;", "line 1, column 1"},
        {"fld mono[4];", "line 1, column 1"},                                         // lane above 3
        {"cmpps xmm0,mono,8;", "line 1, column 1"},                                   // predicate above 7
        {"mov eax,2147483648;", "line 1, column 1"},                                  // beyond 32 bits
        {"jnz -2147483649;", "line 1, column 1"},
        {"ret;\r\n\tRET;", "line 2, column 2"},                                       // keywords are lower case
        {"ret;// comment\n", "line 1, column 5"},                                     // no comments
        {"jnz 0x10;", "line 1, column 1"},                                            // no hexadecimal
        {"mov esi,dword ptr[ebp+ebx*3+0];", "scale must be 1, 2, 4 or 8"},
        {"and dword ptr[eax+2147483648],1;", "displacement above 2147483647"},
        {"mov eax,99999999999;", "number out of the 32-bit range"},
    };
    for (const SCase& c : cases)
    {
        CString error;
        EXPECT_TRUE(Fails(c.text, &error)) << c.text;
        EXPECT_NE(-1, error.Find(c.place)) << c.text << " gave: " << error.GetString();
        // Measuring rejects these texts too, although it gets no names, so it is the grammar that
        // refuses them and not a failed lookup.
        EXPECT_EQ(-1, MeasureAssemblerGrammar(c.text)) << c.text;
    }
}

// The caller's position moves only when the whole text succeeds, but bytes of earlier statements
// stay in the buffer. Callers must therefore go by the position and not by the buffer's contents.
TEST_F(GlueAssemblerTest, FailedTextLeavesThePositionAndWritesNothingAfterTheFailure)
{
    uint8_t code[8] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    int32_t position = 1;
    EXPECT_FALSE(RunAssemblerGrammar("push ebp;frob;ret;", nullptr, nullptr, code, 8, &position));
    EXPECT_EQ(1, position);
    EXPECT_EQ(0x55, code[1]);       // the statement before the failing one was written
    EXPECT_EQ(0xCC, code[2]);       // "ret;" after it never was
}

TEST_F(GlueAssemblerTest, BlanksBetweenTokensAreFreeButNotInsideLiterals)
{
    // This form matches with its operands as one literal, so the extra blank in the next line
    // breaks it. In "mono [ 2 ]" the parts are separate tokens, and blanks may stand between them.
    EXPECT_EQ(Run("mov eax,[eax];"), std::vector<uint8_t>({0x8B, 0x00}));
    EXPECT_TRUE(Fails("mov eax, [eax];"));
    EXPECT_EQ(Run("  fld\tmono [ 2 ] ;"), std::vector<uint8_t>({0xD9, 0x85, 0x48, 0x01, 0, 0}));
    EXPECT_EQ(Run("fldmono[2];"), Run("fld mono[2];"));             // no word boundaries
    EXPECT_TRUE(Fails("fstpmono[2];"));                              // "fstp " demands its blank
}

TEST_F(GlueAssemblerTest, RegisterFormsWinOverEqualNames)
{
    // Names and addresses are paired by index, so both lists must grow together. The name form
    // would have given 0F 58 8D and a 4-byte displacement of 0x40, while the register form gives
    // the 3 bytes expected below.
    m_lists.names.Add("xmm0");
    m_lists.addresses.push_back(0x40);
    EXPECT_EQ(Run("addps xmm1,xmm0;"), std::vector<uint8_t>({0x0F, 0x58, 0xC8}));
    EXPECT_EQ(Run("movaps xmm1,xmm0;"), std::vector<uint8_t>({0x0F, 0x28, 0xC8}));
}

TEST_F(GlueAssemblerTest, NamesAreCaseSensitiveAndTheFirstEqualEntryWins)
{
    CStringArray names;
    names.Add("mono");
    names.Add("Mono");
    // The third entry repeats the first with address 0x30. The expected bytes hold 0x10, so the
    // lookup stops at the first match.
    names.Add("mono");
    const CGlueAddressList addresses = {0x10, 0x20, 0x30};
    EXPECT_EQ(Assemble("fld Mono[0];fld mono[0];", &names, &addresses),
              std::vector<uint8_t>({0xD9, 0x85, 0x20, 0, 0, 0, 0xD9, 0x85, 0x10, 0, 0, 0}));
}

// A name missing from the list fails the statement when assembling; measuring
// needs no names at all.
TEST_F(GlueAssemblerTest, MissingNameFailsAssemblyButNotMeasurement)
{
    CString error;
    EXPECT_TRUE(Fails("ret;\nmovaps xmm1,stereo;", &error));
    EXPECT_NE(-1, error.Find("unknown name \"stereo\"")) << error.GetString();
    EXPECT_NE(-1, error.Find("line 2, column 1")) << error.GetString();
    EXPECT_TRUE(Fails("fld MONO[0];"));
    // ret is 1 byte and the movaps is 7: two opcode bytes, ModRM and a 4-byte displacement.
    EXPECT_EQ(8, MeasureAssemblerGrammar("ret;\nmovaps xmm1,stereo;"));

    // No lists at all: nothing resolves.
    bool ok = true;
    EXPECT_TRUE(Assemble("fld mono[0];", nullptr, nullptr, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(GlueAssemblerTest, NameBeyondTheAddressListIsMissing)
{
    CStringArray names;
    names.Add("a");
    names.Add("b");
    // One address for two names: "a" at index 0 resolves, while "b" at index 1 has no partner and
    // must be treated as unknown rather than read past the end.
    const CGlueAddressList addresses = {0x10};
    bool ok = false;
    EXPECT_EQ(6u, Assemble("fld a[0];", &names, &addresses, &ok).size());
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Assemble("fld b[0];", &names, &addresses, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(GlueAssemblerTest, UnregisteredTableFailsAssemblyButNotMeasurement)
{
    // Address 0 stands for a table that is not loaded. SetUp puts the test address back before the
    // next test.
    SetWaveTableAddress(waveTableSawtooth, 0);
    CString error;
    EXPECT_TRUE(Fails("add eax,table_saw;", &error));
    EXPECT_NE(-1, error.Find("table_saw is not loaded")) << error.GetString();
    EXPECT_EQ(5, MeasureAssemblerGrammar("add eax,table_saw;"));
}

TEST_F(GlueAssemblerTest, MeasuresWithoutNames)
{
    CString text;
    text.Format("mov eax,%d;", 123456);
    // Each inc [eax] takes 2 bytes, so the total is 5 + 4 * 2 = 13.
    for (int i = 0; i < 4; ++i)
        text += "inc [eax];";
    EXPECT_EQ(13, MeasureAssemblerGrammar(text));
}

// Every write is checked against the buffer's capacity.
TEST_F(GlueAssemblerTest, NeverWritesPastTheCapacity)
{
    // The vector is twice as long as the capacity passed below, so a write past byte 7 would land
    // in memory the test owns and can inspect.
    std::vector<uint8_t> code(16, 0xCC);
    int32_t position = 0;
    CString error;
    // 5 + 5 bytes into a capacity of 8: the second statement does not fit.
    EXPECT_FALSE(RunAssemblerGrammar("mov eax,1;mov eax,2;", nullptr, nullptr, code.data(), 8, &position, &error));
    EXPECT_NE(-1, error.Find("code buffer full")) << error.GetString();
    EXPECT_NE(-1, error.Find("column 11")) << error.GetString();
    EXPECT_EQ(0, position);
    // The check starts at byte 5, not 8: a statement that does not fit writes none of its bytes,
    // not even the three there was room for.
    EXPECT_TRUE(std::all_of(code.begin() + 5, code.end(), [](uint8_t b) { return b == 0xCC; }));

    position = 8;       // full already
    EXPECT_FALSE(RunAssemblerGrammar("ret;", nullptr, nullptr, code.data(), 8, &position));
    EXPECT_EQ(0xCC, code[8]);
    position = 8;       // an empty text fits in no room
    EXPECT_TRUE(RunAssemblerGrammar("", nullptr, nullptr, code.data(), 8, &position));

    // The valid start positions are 0 to the capacity inclusive. One below and one above are
    // refused, and the position is handed back unchanged.
    for (int32_t bad : {-1, 9})
    {
        position = bad;
        EXPECT_FALSE(RunAssemblerGrammar("ret;", nullptr, nullptr, code.data(), 8, &position, &error));
        EXPECT_EQ(bad, position);
    }
    EXPECT_FALSE(RunAssemblerGrammar("ret;", nullptr, nullptr, nullptr, 8, &position));
}

TEST_F(GlueAssemblerTest, DeclarationsEmitNothingAndAreCollected)
{
    EXPECT_EQ(Run("push ebp;float gain=0.25;ret;"), std::vector<uint8_t>({0x55, 0xC3}));

    // Collection appends heap objects, and the array does not free them, so the test deletes each
    // one at the end.
    CObArray constants;
    ASSERT_TRUE(CollectAssemblerConstants("push ebp;float gain=0.25;ret;float k2 = -1.5e2 ;", &constants));
    ASSERT_EQ(2, constants.GetSize());
    const auto* pFirst = static_cast<CALDecFloat*>(constants[0]);
    const auto* pSecond = static_cast<CALDecFloat*>(constants[1]);
    EXPECT_EQ(CString("gain"), pFirst->m_name);
    EXPECT_FLOAT_EQ(0.25f, pFirst->m_value);
    // Collection reads only the name and the value; the data offset is still -1 afterwards.
    EXPECT_EQ(-1, pFirst->m_dataOffset);
    EXPECT_EQ(CString("k2"), pSecond->m_name);
    EXPECT_FLOAT_EQ(-150.0f, pSecond->m_value);
    for (CObject* p : constants)
        delete p;
}

// A value of 0.0f in this table marks a text that must fail, so a declaration whose real value is
// zero cannot be added as a row without another marker.
TEST_F(GlueAssemblerTest, RealNumbersOfDeclarations)
{
    struct SCase
    {
        const char* text;
        float value;
    };
    const SCase cases[] = {
        {"float a=.5;", 0.5f}, {"float a=2.;", 2.0f}, {"float a=+1E-2;", 0.01f},
        {"float a=-3;", -3.0f}, {"float a=0.1;", 0.1f}, {"float a=7e;", 0.0f},
    };
    for (const SCase& c : cases)
    {
        CObArray constants;
        const bool ok = CollectAssemblerConstants(c.text, &constants);
        if (c.value == 0.0f)
        {
            EXPECT_FALSE(ok) << c.text;     // "7e" is 7, then "e" is no ";"
            EXPECT_EQ(0, constants.GetSize());
            continue;
        }
        ASSERT_TRUE(ok) << c.text;
        ASSERT_EQ(1, constants.GetSize());
        // The comparison is exact, so the parser must round to the same float as the compiler does
        // for the literal, for example with 0.1.
        EXPECT_EQ(c.value, static_cast<CALDecFloat*>(constants[0])->m_value) << c.text;
        delete constants[0];
    }
}

// The first declaration is valid, yet it must not reach the array when the second fails: the
// result is everything or nothing. "float a=1;" is 10 characters long, hence column 11.
TEST_F(GlueAssemblerTest, FailedCollectionAppendsNothing)
{
    CObArray constants;
    CString error;
    EXPECT_FALSE(CollectAssemblerConstants("float a=1;float b=1e50;", &constants, &error));   // beyond a float
    EXPECT_EQ(0, constants.GetSize());
    EXPECT_NE(-1, error.Find("column 11")) << error.GetString();
}

// ---- Colouring ----

struct SSpan
{
    int start;
    // The end is exclusive: "addps" at the start of a text is 0 to 5.
    int end;
    uint32_t colour;
    // Comparing member by member lets EXPECT_EQ work on whole vectors of spans, which also fixes
    // their order.
    bool operator==(const SSpan&) const = default;
};

// Copies the formatter's list into plain values that can be compared. The list must not be null.
std::vector<SSpan> Spans(const CFormatList* pList)
{
    std::vector<SSpan> spans;
    for (const CFormat& f : *pList)
        spans.push_back({f.m_start, f.m_end, f.m_colour});
    return spans;
}

// Red is in the low byte, as in a Windows COLORREF, so 0xFF0000 is blue and 0x00FFFF is yellow.
constexpr uint32_t kMagenta = 0xFF00FF, kBlue = 0xFF0000, kYellow = 0x00FFFF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// The leading "cmp ebx," gets no span. Only the number at 8 and the semicolon at 9 do.
TEST_F(GlueAssemblerTest, ColoursOnlyTheTokensThatCarrySpans)
{
    EXPECT_EQ(Spans(FormatAssemblerGrammar("cmp ebx,0;", nullptr, nullptr)),
              (std::vector<SSpan>{{8, 9, kYellow}, {9, 10, kWhite}}));
}

// Spans are added as tokens are read and are not taken back when a form gives up, so the same
// range can occur more than once. Here two spans come from the register form and four from the
// name form that matched.
TEST_F(GlueAssemblerTest, SpansOfAbandonedFormsStay)
{
    // The register form reads "addps" and xmm1, then gives up at "mono".
    EXPECT_EQ(Spans(FormatAssemblerGrammar("addps xmm1,mono;", &m_lists.names, &m_lists.addresses)),
              (std::vector<SSpan>{{0, 5, kMagenta}, {6, 10, kBlue},
                                  {0, 5, kMagenta}, {6, 10, kBlue}, {11, 15, kGreen}, {15, 16, kWhite}}));
}

TEST_F(GlueAssemblerTest, ColoursNamesOnlyWhenFoundAndKeepsGoing)
{
    // The unknown name at 4 to 9 gets no span, but the parse goes on to the next statement,
    // whereas assembling this text would fail. The first "fld" span is left over from a form that
    // was tried before the one that matched.
    const CString text = "fld other[1];float k=2;";
    EXPECT_EQ(Spans(FormatAssemblerGrammar(text, &m_lists.names, &m_lists.addresses)),
              (std::vector<SSpan>{{0, 3, kMagenta}, {0, 3, kMagenta}, {9, 10, kWhite}, {10, 11, kYellow},
                                  {11, 12, kWhite}, {12, 13, kWhite},
                                  {13, 18, kMagenta}, {19, 20, kGreen}, {21, 22, kYellow}, {22, 23, kWhite}}));
    ClearAssemblerFormats();
    EXPECT_TRUE(FormatAssemblerGrammar("", nullptr, nullptr)->empty());
}

// ---- Randomised long texts ----

// Long mixed texts (fixed seed): measuring gives the size writing gives, and
// the bytes are the forms' bytes one after another.
TEST_F(GlueAssemblerTest, LongMixedTextsMeasureAsTheyAssemble)
{
    const std::vector<SGlueFormCase>& cases = GlueFormCases();
    // The standard fixes the sequence of mt19937 for a given seed, and plain remainders are used
    // instead of a library distribution, whose results may differ between implementations. A
    // failure can thus be repeated.
    std::mt19937 random(20240611);
    const char* const gaps[] = {"", " ", "\n", "\r\n", "\t ", "  \n\n"};
    for (int round = 0; round < 20; ++round)
    {
        CString text;
        std::vector<uint8_t> expected;
        // Gives 50 to 1049 statements. The longest row has 10 bytes, so a text needs at most 10490
        // bytes and fits the buffer in Assemble; raising the count or adding longer forms must
        // respect that limit.
        const int statements = 50 + static_cast<int>(random() % 1000);
        for (int i = 0; i < statements; ++i)
        {
            const SGlueFormCase& c = cases[random() % cases.size()];
            text += gaps[random() % std::size(gaps)];
            text += c.text;
            // Joining the rows' bytes is valid because no form depends on where it is placed: jump
            // distances, too, are written as the number given in the text.
            expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        }
        bool ok = false;
        CString error;
        const std::vector<uint8_t> bytes = Run(text, &ok, &error);
        ASSERT_TRUE(ok) << error.GetString();
        EXPECT_EQ(expected, bytes);
        EXPECT_EQ(static_cast<int32_t>(bytes.size()), MeasureAssemblerGrammar(text));
    }
}
} // namespace
