// Connector types: every code's name and the way back, the two numberings,
// and the lookups by name that are exact or fail to 0.
#include "catalogue/ConnType.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace
{

// Checks the mapping between connector codes, name indices and names. Each row drives one run of
// the round trip: code to index, index to name, then the name back to an index and that index back
// to a code. The two numberings part after code 5, because index 6 is a second entry for Poly:
// code 6 sits at index 7 and code 51 at index 52. The plain tests cover what the rows do not
// reach, such as index 6, failed lookups, indices off the table and the stream set.
struct CodeCase
{
    int code;
    int nameIndex;
    const char* name;
    int codeBack;       // NameIndexToConnType(ConnTypeFromName(name))
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of CodeCase.
// codeBack is not printed.
void PrintTo(const CodeCase& c, std::ostream* os)
{
    PrintFields(os, c.code, c.nameIndex, c.name);
}

class ConnTypeRoundTrip : public testing::TestWithParam<CodeCase>
{
};

TEST_P(ConnTypeRoundTrip, CodeToNameAndBack)
{
    const CodeCase& c = GetParam();
    const int index = ConnTypeToNameIndex(c.code);
    EXPECT_EQ(c.nameIndex, index);
    const CString name = ConnTypeName(index);
    EXPECT_STREQ(c.name, name.GetString());
    // The way back starts from the name alone, so codes that share a name collapse into one: code
    // 49 gives index 50 and "Float", which is found at index 2 and so returns code 2.
    EXPECT_EQ(c.codeBack, NameIndexToConnType(ConnTypeFromName(name)));
}

// Every code; the two second codes come back as the first Float and Boolean.
INSTANTIATE_TEST_SUITE_P(AllCodes, ConnTypeRoundTrip, testing::Values(
    CodeCase{ 1, 1, "String", 1 }, CodeCase{ 2, 2, "Float", 2 }, CodeCase{ 3, 3, "Int", 3 },
    CodeCase{ 4, 4, "Midi", 4 }, CodeCase{ 5, 5, "Poly", 5 }, CodeCase{ 6, 7, "Mono", 6 },
    CodeCase{ 7, 8, "View", 7 }, CodeCase{ 8, 9, "Area", 8 }, CodeCase{ 9, 10, "Trigger", 9 },
    CodeCase{ 10, 11, "Graph", 10 }, CodeCase{ 11, 12, "Code", 11 }, CodeCase{ 12, 13, "Mouse", 12 },
    CodeCase{ 13, 14, "Colour", 13 }, CodeCase{ 14, 15, "Pen", 14 }, CodeCase{ 15, 16, "Boolean", 15 },
    CodeCase{ 16, 17, "Bitmap", 16 }, CodeCase{ 17, 18, "Font", 17 }, CodeCase{ 18, 19, "StringFormat", 18 },
    CodeCase{ 19, 20, "Pointer", 19 }, CodeCase{ 20, 21, "Template", 20 }, CodeCase{ 21, 22, "Bus", 21 },
    CodeCase{ 22, 23, "Frame", 22 }, CodeCase{ 23, 24, "FloatArray", 23 }, CodeCase{ 24, 25, "IntArray", 24 },
    CodeCase{ 25, 26, "PolyBoolean", 25 }, CodeCase{ 26, 27, "PolyInt", 26 }, CodeCase{ 27, 28, "Preset", 27 },
    CodeCase{ 28, 29, "Mono4", 28 }, CodeCase{ 29, 30, "PointArray", 29 }, CodeCase{ 30, 31, "Rule", 30 },
    CodeCase{ 31, 32, "MonoBoolean", 31 }, CodeCase{ 32, 33, "BitmapArray", 32 },
    CodeCase{ 33, 34, "StringArray", 33 }, CodeCase{ 34, 35, "MonoInt", 34 }, CodeCase{ 35, 36, "Mem", 35 },
    CodeCase{ 36, 37, "MemArray", 36 }, CodeCase{ 37, 38, "MemStereo", 37 }, CodeCase{ 38, 39, "MemMono", 38 },
    CodeCase{ 39, 40, "Stream", 39 }, CodeCase{ 40, 41, "DataBase", 40 }, CodeCase{ 41, 42, "RecordSet", 41 },
    CodeCase{ 42, 43, "Voices", 42 }, CodeCase{ 43, 44, "ColourMatrix", 43 },
    CodeCase{ 44, 45, "StreamBoolean", 44 }, CodeCase{ 45, 46, "StreamDouble", 45 },
    CodeCase{ 46, 47, "PolyDouble", 46 }, CodeCase{ 47, 48, "MonoDouble", 47 },
    CodeCase{ 48, 49, "Mono4Double", 48 }, CodeCase{ 49, 50, "Float", 2 }, CodeCase{ 50, 51, "Boolean", 15 },
    CodeCase{ 51, 52, "Value", 51 }), PrintedName());

TEST(ConnType, BothPolyGlyphIndicesMapBackToPoly)
{
    EXPECT_EQ(5, ConnTypeFromName("Poly"));
    EXPECT_EQ(ConnPoly, NameIndexToConnType(5));
    // No code maps to index 6 and the search for "Poly" stops at 5, so the round trip never gets
    // here.
    EXPECT_EQ(ConnPoly, NameIndexToConnType(6));
    EXPECT_STREQ("Poly", ConnTypeName(6).GetString());
    EXPECT_EQ(ConnValue, NameIndexToConnType(52));
}

TEST(ConnType, NameLookupIsExactAndFailsToZero)
{
    EXPECT_EQ(0, ConnTypeFromName(""));             // entry 0 is the empty name
    EXPECT_EQ(0, ConnTypeFromName("float"));        // case matters
    EXPECT_EQ(0, ConnTypeFromName("Float "));
    EXPECT_EQ(0, ConnTypeFromName("NoSuchType"));
    EXPECT_EQ(2, ConnTypeFromName("Float"));        // the first of the two entries
    EXPECT_EQ(16, ConnTypeFromName("Boolean"));
}

TEST(ConnType, NamesOutsideTheTableAreEmpty)
{
    EXPECT_TRUE(ConnTypeName(0).IsEmpty());
    EXPECT_TRUE(ConnTypeName(-1).IsEmpty());
    // The count is the first index past the end, so this and -1 probe both sides of the table.
    EXPECT_TRUE(ConnTypeName(kConnTypeNameCount).IsEmpty());
}

TEST(ConnType, StreamSetIsExactlyTheEightAudioKinds)
{
    int count = 0;
    for (int code = 0; code < kConnTypeCodeCount; code++)
        count += IsStreamConnType(code) ? 1 : 0;
    // Exactly eight hits here, together with the eight codes listed next, leave no room for
    // another stream code in the range.
    EXPECT_EQ(8, count);
    for (int code : { 5, 6, 25, 26, 28, 31, 39, 44 })
        EXPECT_TRUE(IsStreamConnType(code)) << code;
    for (int code : { 20, 45, 46, 47, 48, 34 })     // Template, the doubles, MonoInt
        EXPECT_FALSE(IsStreamConnType(code)) << code;
}

}
