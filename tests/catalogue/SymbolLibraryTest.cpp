// The symbol library's glyph and template tables: one glyph per name index
// with its family and link colour, one input and one output template per
// code with the right glyph, the build and teardown rules, kinds built on
// their first lookup (from any thread), and the module connector kinds.
#include "catalogue/SymbolLibrary.h"
#include "catalogue/CatalogueExpected.h"
#include "catalogue/EveryKind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

namespace
{

class SymbolLibraryTables : public testing::Test
{
protected:
    static void SetUpTestSuite() { SymbolLibrary::Build(); }
};

struct Argb
{
    int a, r, g, b;
};

void ExpectColour(const Argb& expected, const SymbColour& actual, int index)
{
    EXPECT_EQ(expected.a, actual.alpha) << "glyph " << index;
    EXPECT_EQ(expected.r, actual.red) << "glyph " << index;
    EXPECT_EQ(expected.g, actual.green) << "glyph " << index;
    EXPECT_EQ(expected.b, actual.blue) << "glyph " << index;
}

// Link colours by name index 1 to 52.
const Argb kLinkColours[53] =
{
    {},
    { 128, 0, 192, 0 }, { 128, 0, 192, 0 }, { 128, 0, 192, 0 }, { 128, 255, 0, 0 },           // 1-4
    { 128, 255, 255, 255 }, { 128, 255, 255, 255 }, { 128, 0, 0, 255 },                        // 5-7
    { 128, 255, 255, 128 }, { 128, 255, 255, 128 }, { 128, 0, 192, 0 }, { 128, 255, 255, 128 }, // 8-11
    { 128, 0, 192, 0 }, { 128, 255, 255, 128 }, { 128, 255, 255, 128 }, { 128, 255, 255, 128 }, // 12-15
    { 128, 0, 192, 0 }, { 128, 255, 255, 128 }, { 128, 255, 255, 128 }, { 128, 255, 255, 128 }, // 16-19
    { 128, 255, 255, 128 }, { 255, 64, 64, 64 }, { 128, 0, 0, 0 }, { 128, 255, 255, 255 },      // 20-23
    { 128, 0, 192, 0 }, { 128, 0, 192, 0 }, { 128, 255, 255, 255 }, { 128, 255, 255, 255 },     // 24-27
    { 128, 0, 192, 0 }, { 128, 0, 0, 255 }, { 128, 255, 255, 128 }, { 128, 64, 0, 0 },          // 28-31
    { 128, 0, 0, 255 }, { 128, 255, 255, 128 }, { 128, 0, 192, 0 }, { 128, 0, 0, 255 },         // 32-35
    { 128, 0, 0, 0 }, { 128, 0, 0, 0 }, { 128, 0, 0, 0 }, { 128, 0, 0, 0 }, { 128, 0, 0, 0 },   // 36-40
    { 128, 0, 192, 0 }, { 128, 0, 192, 0 }, { 128, 255, 0, 0 }, { 128, 255, 255, 128 },         // 41-44
    { 128, 0, 0, 0 }, { 128, 0, 0, 0 }, { 128, 255, 255, 255 }, { 128, 0, 0, 255 },             // 45-48
    { 128, 0, 0, 255 }, { 128, 0, 192, 0 }, { 128, 0, 192, 0 }, { 128, 64, 0, 0 },              // 49-52
};

enum class Family { Disc, Array, Memory };

Family FamilyOf(int index)
{
    switch (index)
    {
    case 24: case 25: case 30: case 33: case 34:
        return Family::Array;
    case 36: case 37: case 38: case 39:
        return Family::Memory;
    default:
        return Family::Disc;
    }
}

TEST_F(SymbolLibraryTables, EveryNameIndexHasItsGlyph)
{
    EXPECT_EQ(nullptr, ConnectorGlyphByType[0]);
    for (int i = 53; i < kConnTableSize; i++)
        EXPECT_EQ(nullptr, ConnectorGlyphByType[i]) << i;
    for (int index = 1; index <= 52; index++)
    {
        const CSymbolConnector* pGlyph = ConnectorGlyphByType[index];
        ASSERT_NE(nullptr, pGlyph) << index;
        EXPECT_EQ(index, pGlyph->m_glyphIndex);
        ExpectColour(kLinkColours[index], pGlyph->m_linkColour, index);
        ASSERT_GE(pGlyph->m_elements.GetSize(), 2) << index;
        // The family shows in the first element: the disc (the Value glyph's
        // disc is smaller), the top-left corner disc, or the black memory box.
        CObject* pFirst = pGlyph->m_elements[0];
        switch (FamilyOf(index))
        {
        case Family::Disc:
        {
            const auto* pDisc = dynamic_cast<CSymbFillEllipse*>(pFirst);
            ASSERT_NE(nullptr, pDisc) << index;
            const double r = index == 52 ? 0.8 : 0.9;
            EXPECT_NEAR(-r, pDisc->m_x, 1e-6);
            EXPECT_NEAR(2 * r, pDisc->m_width, 1e-6);
            const auto* pRing = dynamic_cast<CSymbEllipse*>(pGlyph->m_elements[1]);
            ASSERT_NE(nullptr, pRing) << index;
            EXPECT_NEAR(0.3, pRing->m_penWidth, 1e-6);
            EXPECT_STREQ("dashStyleSolid", pRing->m_dashStyle.GetString());
            break;
        }
        case Family::Array:
        {
            const auto* pCorner = dynamic_cast<CSymbFillEllipse*>(pFirst);
            ASSERT_NE(nullptr, pCorner) << index;
            EXPECT_NEAR(-1.0, pCorner->m_x, 1e-6);
            EXPECT_NEAR(1.0, pCorner->m_width, 1e-6);
            break;
        }
        case Family::Memory:
        {
            const auto* pBox = dynamic_cast<CSymbFillRect*>(pFirst);
            ASSERT_NE(nullptr, pBox) << index;
            EXPECT_EQ(0xFF000000u, pBox->m_colour.ToArgb());
            break;
        }
        }
    }
}

TEST_F(SymbolLibraryTables, GlyphColoursOfTheFamilies)
{
    // Fill and ring of a few glyphs from each colour family.
    struct Row { int index; Argb fill; Argb ring; };
    const Row rows[] =
    {
        { 1, { 255, 0, 64, 0 }, { 255, 128, 192, 128 } },      // String: value green
        { 4, { 255, 96, 0, 0 }, { 255, 255, 128, 128 } },      // Midi: red
        { 6, { 255, 96, 96, 96 }, { 255, 255, 255, 255 } },    // Poly output: grey
        { 7, { 255, 0, 0, 128 }, { 255, 128, 128, 255 } },     // Mono: blue
        { 8, { 255, 0, 64, 0 }, { 255, 255, 255, 0 } },        // View: yellow ring
        { 31, { 255, 255, 255, 255 }, { 255, 64, 0, 0 } },     // Rule
        { 40, { 255, 64, 64, 64 }, { 128, 0, 0, 0 } },         // Stream: dark
        { 50, { 255, 96, 96, 96 }, { 200, 160, 160, 160 } },   // plain Float
        { 52, { 255, 255, 255, 255 }, { 255, 96, 32, 32 } },   // Value
    };
    for (const Row& row : rows)
    {
        const CSymbolConnector* pGlyph = ConnectorGlyphByType[row.index];
        ASSERT_NE(nullptr, pGlyph);
        ExpectColour(row.fill, static_cast<CSymbFillEllipse*>(pGlyph->m_elements[0])->m_colour, row.index);
        ExpectColour(row.ring, static_cast<CSymbEllipse*>(pGlyph->m_elements[1])->m_colour, row.index);
    }
    // Template, Rule, the plain Float and Boolean and the memory box carry no mark.
    for (int index : { 21, 31, 50, 51 })
        EXPECT_EQ(2, ConnectorGlyphByType[index]->m_elements.GetSize()) << index;
    EXPECT_EQ(5, ConnectorGlyphByType[36]->m_elements.GetSize());   // box and four frame lines
    EXPECT_EQ(10, ConnectorGlyphByType[37]->m_elements.GetSize());  // two framed boxes
}

TEST_F(SymbolLibraryTables, EveryCodeHasItsInputAndOutputTemplate)
{
    EXPECT_EQ(nullptr, InputSymbolByType[0]);
    EXPECT_EQ(nullptr, OutputSymbolByType[0]);
    for (int code = 52; code < kConnTableSize; code++)
    {
        EXPECT_EQ(nullptr, InputSymbolByType[code]) << code;
        EXPECT_EQ(nullptr, OutputSymbolByType[code]) << code;
    }
    for (int code = 1; code <= 51; code++)
    {
        const CSymbInput* pIn = InputSymbolByType[code];
        const CSymbOutput* pOut = OutputSymbolByType[code];
        ASSERT_NE(nullptr, pIn) << code;
        ASSERT_NE(nullptr, pOut) << code;
        const int inGlyph = code <= 5 ? code : code + 1;
        const int outGlyph = code <= 4 ? code : code == 5 ? 6 : code + 1;
        EXPECT_EQ(code, pIn->m_type);
        EXPECT_EQ(code, pOut->m_type);
        EXPECT_EQ(inGlyph, pIn->m_glyphIndex);
        EXPECT_EQ(outGlyph, pOut->m_glyphIndex);
        EXPECT_EQ(ConnectorGlyphByType[inGlyph], pIn->m_glyph);
        EXPECT_EQ(ConnectorGlyphByType[outGlyph], pOut->m_glyph);
        EXPECT_TRUE(pIn->m_helpText.IsEmpty());
    }
    // The second Float and Boolean codes draw the plain grey glyphs.
    EXPECT_EQ(50, InputSymbolByType[ConnFloatPlain]->m_glyph->m_glyphIndex);
    EXPECT_EQ(51, OutputSymbolByType[ConnBooleanPlain]->m_glyph->m_glyphIndex);
    EXPECT_NE(InputSymbolByType[ConnPoly]->m_glyph, OutputSymbolByType[ConnPoly]->m_glyph);
}

TEST_F(SymbolLibraryTables, LookupsStayInsideTheTables)
{
    EXPECT_EQ(nullptr, GetSymbolByKind(-1));
    EXPECT_EQ(nullptr, GetSymbolByKind(kSymbolKindCapacity));
    EXPECT_EQ(GetSymbolByKind(1), GetSymbolByKind(0x10001));  // taken as a 16-bit id
    EXPECT_EQ(nullptr, GetInputTemplate(-1));
    EXPECT_EQ(nullptr, GetOutputTemplate(kConnTableSize));
    EXPECT_EQ(nullptr, GetConnectorGlyph(kConnTableSize));
    EXPECT_EQ(InputSymbolByType[ConnMono], GetInputTemplate(ConnMono));
}

TEST_F(SymbolLibraryTables, ModuleConnectorKindsFollowTheTable)
{
    EXPECT_EQ(nullptr, ModuleInputSymbolForType(6));     // Poly output glyph: no input kind
    EXPECT_EQ(nullptr, ModuleOutputSymbolForType(5));    // Poly input glyph: no output kind
    EXPECT_EQ(nullptr, ModuleInputSymbolForType(11));    // Graph has none
    EXPECT_EQ(GetSymbolByKind(23), ModuleInputSymbolForType(5));
    EXPECT_EQ(GetSymbolByKind(24), ModuleOutputSymbolForType(6));
    EXPECT_EQ(GetSymbolByKind(2), ModuleInputSymbolForType(1));
    EXPECT_EQ(GetSymbolByKind(139), ModuleOutputSymbolForType(21));
    EXPECT_EQ(GetSymbolByKind(136), ModuleOutputSymbolForType(22));
}

TEST_F(SymbolLibraryTables, SecondBuildChangesNothing)
{
    CSymbolConnector* pGlyph = ConnectorGlyphByType[17];
    CSymbInput* pTemplate = InputSymbolByType[9];
    CSymbol* pKind = GetSymbolByKind(1);
    SymbolLibrary::Build();
    EXPECT_EQ(kSymbolKindCapacity, SymbolKindCount);
    EXPECT_EQ(pGlyph, ConnectorGlyphByType[17]);
    EXPECT_EQ(pTemplate, InputSymbolByType[9]);
    EXPECT_EQ(pKind, GetSymbolByKind(1));
}

TEST_F(SymbolLibraryTables, ClearEmptiesEveryTableAndAllowsANewBuild)
{
    SymbolLibrary::Clear();
    EXPECT_EQ(0, SymbolKindCount);
    EXPECT_EQ(0, SymbolLibrary::BuiltKindCount());
    bool allNull = true;
    for (int id = 0; id < kSymbolKindCapacity; id++)
        allNull = allNull && !GetSymbolByKind(id);
    for (int i = 0; i < kConnTableSize; i++)
        allNull = allNull && !ConnectorGlyphByType[i] && !InputSymbolByType[i] && !OutputSymbolByType[i];
    EXPECT_TRUE(allNull);
    SymbolLibrary::Clear();                 // a second teardown is harmless

    SymbolLibrary::Build();                 // leaves the library as other tests expect it
    EXPECT_EQ(kSymbolKindCapacity, SymbolKindCount);
    ASSERT_NE(nullptr, InputSymbolByType[ConnString]);
    EXPECT_EQ(ConnectorGlyphByType[1], InputSymbolByType[ConnString]->m_glyph);
}

// The number of ids that have a kind (the three tables).
constexpr int kKindsInTheTables = int(std::size(kExpectedKinds));

// A program uses a few dozen kinds: building the library makes none of the
// descriptors, a lookup makes its own kind's once, a walk makes them all.
TEST_F(SymbolLibraryTables, KindsAreBuiltOnTheirFirstLookup)
{
    SymbolLibrary::Clear();
    SymbolLibrary::Build();
    EXPECT_EQ(0, SymbolLibrary::BuiltKindCount());

    CSymbol* pSine = GetSymbolByKind(33);
    ASSERT_NE(nullptr, pSine);
    EXPECT_STREQ("Sine", pSine->m_title.GetString());
    EXPECT_EQ(pSine, GetSymbolByKind(33));
    EXPECT_EQ(nullptr, GetSymbolByKind(464));    // no kind: nothing built
    EXPECT_EQ(nullptr, GetSymbolByKind(542));    // a module id without a descriptor
    EXPECT_EQ(1, SymbolLibrary::BuiltKindCount());

    const std::vector<CSymbol*> kinds = LookUpEveryKindId();
    EXPECT_EQ(kKindsInTheTables, SymbolLibrary::BuiltKindCount());
    EXPECT_EQ(pSine, kinds[33]);
    EXPECT_EQ(kinds, LookUpEveryKindId());
}

// The first lookups may come from several threads at once (a driver's
// thread as well as the main one): each kind is built once and every
// thread gets that one descriptor.
TEST_F(SymbolLibraryTables, ThreadsLookingUpAtOnceShareOneDescriptor)
{
    SymbolLibrary::Clear();
    SymbolLibrary::Build();
    constexpr int kThreads = 6;
    std::vector<std::vector<CSymbol*>> seen(kThreads);
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
    {
        threads.emplace_back([&seen, &go, t]
        {
            while (!go.load())
                std::this_thread::yield();
            seen[t] = LookUpEveryKindId();
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(kKindsInTheTables, SymbolLibrary::BuiltKindCount());
    for (int t = 1; t < kThreads; t++)
        EXPECT_EQ(seen[0], seen[t]) << "thread " << t;
}

}
