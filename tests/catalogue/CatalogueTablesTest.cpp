// The three catalogue tables as built: every kind against its expected title,
// tags, form and connector types; the empty slots; kinds per table, per form
// and per tag; and a second build that changes nothing.
#include "catalogue/CatalogueExpected.h"
#include "catalogue/EveryKind.h"

#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Splits at white space, so a blank text gives an empty list. That is how a kind without tags or
// connectors compares equal to its index entry.
std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Turns a type name of the index into a connector code. ConnType50 is answered here without a name
// lookup. For other names an index of 0 means unknown and becomes -1, which cannot match a real
// code, as those are above 0.
int CodeOfTypeName(const std::string& name)
{
    if (name == "ConnType50")
        return ConnBooleanPlain;
    const int index = ConnTypeFromName(CString(name.c_str()));
    return index == 0 ? -1 : NameIndexToConnType(index);
}

// Keeps the order and the repeats of the names, since connectors are compared position by
// position.
std::vector<int> Codes(const char* names)
{
    std::vector<int> codes;
    for (const std::string& n : Words(names))
        codes.push_back(CodeOfTypeName(n));
    return codes;
}

std::vector<std::string> Tags(const CSymbol& s)
{
    std::vector<std::string> tags;
    for (const CString& t : s.m_tags)
        tags.push_back(t.GetString());
    return tags;
}

// The shapes are compared as doubles, so values within 1e-4 count as equal.
bool Near(double a, double b)
{
    return a > b - 1e-4 && a < b + 1e-4;
}

// Gives null both when the index is past the end and when the element is of another type, so
// callers can test position and type in one step. The index must not be negative.
template <class T>
const T* ElementAt(const CSymbol& s, int index)
{
    if (index >= s.m_elements.GetSize())
        return nullptr;
    return dynamic_cast<const T*>(s.m_elements[index]);
}

// The first four values are the actual rectangle, and the four with an e in front are the expected
// one.
bool IsRect(double x, double y, double w, double h, double ex, double ey, double ew, double eh)
{
    return Near(x, ex) && Near(y, ey) && Near(w, ew) && Near(h, eh);
}

bool IsColour(const SymbColour& c, int a, int r, int g, int b)
{
    return c.alpha == a && c.red == r && c.green == g && c.blue == b;
}

// Tells the form a descriptor was built in from the shapes each form draws.
std::string FormOf(const CSymbol& s)
{
    // The bounds are x, y, width and height, in that order.
    const double* b = s.m_bounds;
    // Tested first, so an edit kind is recognised by its named area and its top at -1, whatever
    // shapes it draws.
    if (s.FindNamedArea("editArea") && Near(b[1], -1))
        return "edit";
    const auto* body = ElementAt<CSymbRoundRect>(s, 0);
    const auto* bar = ElementAt<CSymbRoundRect>(s, 1);
    // A box is a grey body, a bar 1.5 high across its top and a text. Both rectangles are 2
    // narrower than the bounds: with bounds 8 wide they must be 6 wide.
    if (body && bar && ElementAt<CSymbText>(s, 2) && IsColour(body->m_colour, 255, 96, 96, 96)
        && IsRect(body->m_x, body->m_y, body->m_width, body->m_height, 0, 0, b[2] - 2, b[3])
        && IsRect(bar->m_x, bar->m_y, bar->m_width, bar->m_height, 0, 0, b[2] - 2, 1.5))
        return "box";
    const auto* rect = ElementAt<CSymbFillRect>(s, 0);
    const auto* text = ElementAt<CSymbText>(s, 1);
    // Exactly two elements are required, so a drawn kind that merely begins with a rectangle and a
    // text is not taken for a tag or a converter.
    if (s.m_elements.GetSize() == 2 && rect && text)
    {
        if (IsRect(rect->m_x, rect->m_y, rect->m_width, rect->m_height, 0, 0, 7, 2) && Near(text->m_size, 1.2)
            && IsRect(text->m_x, text->m_y, text->m_width, text->m_height, 0.2, 0.2, 6, 1.6))
            return Near(b[0], 0) ? "modin" : "modout";
        if (IsRect(rect->m_x, rect->m_y, rect->m_width, rect->m_height, 0, 1, 5, 1.6)
            && IsRect(text->m_x, text->m_y, text->m_width, text->m_height, 0, 1.25, 5, 1))
            return "converter";
    }
    // An adapter is the grey round rectangle alone. The box test above shares body but needs three
    // elements, so the two cannot be confused.
    if (s.m_elements.GetSize() == 1 && body && IsColour(body->m_colour, 255, 96, 96, 96)
        && IsRect(body->m_x, body->m_y, body->m_width, body->m_height, 0, 0.4, 4, 1.2))
        return "adapter";
    const auto* disc = ElementAt<CSymbFillEllipse>(s, 0);
    // An operator has no title and a disc 2 across, placed at (1, 1) inside fixed bounds.
    if (s.m_title.IsEmpty() && disc && IsRect(b[0], b[1], b[2], b[3], -1, 0, 6, 4)
        && IsRect(disc->m_x, disc->m_y, disc->m_width, disc->m_height, 1, 1, 2, 2))
        return "operator";
    // Whatever matches no form counts as drawn. If a form's shapes change and the tests above are
    // not changed with them, its kinds end up here and the counts per form fail.
    return "drawn";
}

// The ids of table 3 lie between two others: 1 to 140 are table 1, 141 to 445 table 3, and the
// rest table 2. So id 300 is in table 3 and id 446 in table 2.
int TableOf(int id)
{
    if (id >= 1 && id <= 140)
        return 1;
    if (id >= 141 && id <= 445)
        return 3;
    return 2;
}

class CatalogueTables : public testing::Test
{
protected:
    // The catalogue is global and is built once for the whole suite, so a test that empties it has
    // to build it again.
    static void SetUpTestSuite() { SymbolLibrary::Build(); }
};

TEST_F(CatalogueTables, EveryKindMatchesItsIndexEntry)
{
    for (const SExpectedKind& e : kExpectedKinds)
    {
        // Adds the kind's id to each failure in this pass of the loop, as the checks themselves do
        // not name it.
        SCOPED_TRACE("kind " + std::to_string(e.id));
        const CSymbol* s = GetSymbolByKind(e.id);
        // Fatal, because the lines after it read through s.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_kindId, e.id);
        EXPECT_EQ(TableOf(e.id), e.table);
        EXPECT_STREQ(s->m_title.GetString(), e.title);
        EXPECT_EQ(Tags(*s), Words(e.tags));
        // FormOf sees shapes only, so it reports this kind as a module output whatever form the
        // index gives.
        if (e.id == 401)
            EXPECT_EQ(FormOf(*s), "modout");     // drawn shape for shape as a module output tag
        else
            EXPECT_EQ(FormOf(*s), e.form);

        std::vector<int> inputs, outputs;
        for (int i = 0; i < s->GetInputCount(); ++i)
            inputs.push_back(s->GetInput(i)->m_type);
        for (int i = 0; i < s->GetOutputCount(); ++i)
            outputs.push_back(s->GetOutput(i)->m_type);
        // Comparing whole lists checks the number of connectors and their order as well as their
        // types.
        EXPECT_EQ(inputs, Codes(e.inputs));
        EXPECT_EQ(outputs, Codes(e.outputs));
    }
}

TEST_F(CatalogueTables, EveryTypeNameOfTheIndexIsKnown)
{
    // Guards the comparison above against a name that maps to nothing.
    for (const SExpectedKind& e : kExpectedKinds)
    {
        // An unknown name gives -1, so it fails here under the number of its kind.
        for (int code : Codes(e.inputs))
            EXPECT_GT(code, 0) << "kind " << e.id;
        for (int code : Codes(e.outputs))
            EXPECT_GT(code, 0) << "kind " << e.id;
    }
}

TEST_F(CatalogueTables, SlotsWithoutAKindStayNull)
{
    std::set<int> ids;
    for (const SExpectedKind& e : kExpectedKinds)
        ids.insert(e.id);
    // Checks both ways: a listed id must have a descriptor, and an id that is not listed must have
    // none.
    for (int id = 0; id < kSymbolKindCapacity; ++id)
        EXPECT_EQ(GetSymbolByKind(id) != nullptr, ids.count(id) == 1) << "slot " << id;

    for (int id : { 0, 381, 390, 399, 464, 465, 466, 542, 543, 1064, 1109, 1111, 1199 })
        EXPECT_EQ(GetSymbolByKind(id), nullptr) << "slot " << id;
    // The scan goes upwards, so last ends as the highest filled slot.
    int last = 0;
    for (int id = 0; id < kSymbolKindCapacity; ++id)
        if (GetSymbolByKind(id))
            last = id;
    EXPECT_EQ(last, 1110);
    // This is the size of the slot range and not the number of kinds: the tables hold 140 + 245 +
    // 286 = 671.
    EXPECT_EQ(SymbolKindCount, 1200);
    for (int id = 1; id <= 140; ++id)
        EXPECT_NE(GetSymbolByKind(id), nullptr) << "slot " << id;
}

TEST_F(CatalogueTables, KindsPerTableAndPerForm)
{
    std::map<int, int> perTable;
    std::map<int, std::map<std::string, int>> perForm;
    for (int id = 1; id < kSymbolKindCapacity; ++id)
    {
        if (!GetSymbolByKind(id))
            continue;
        ++perTable[TableOf(id)];
        ++perForm[TableOf(id)][FormOf(*GetSymbolByKind(id))];
    }
    EXPECT_EQ(perTable[1], 140);
    EXPECT_EQ(perTable[2], 245);
    EXPECT_EQ(perTable[3], 286);

    // The forms add up to the table's total: 54 + 14 + 14 + 6 + 6 + 5 + 41 = 140. The maps are
    // compared whole, so a form that is not listed fails too.
    const std::map<std::string, int> first = { { "box", 54 }, { "modin", 14 }, { "modout", 14 }, { "edit", 6 },
                                               { "operator", 6 }, { "adapter", 5 }, { "drawn", 41 } };
    // Again the sum is the table's total: 183 + 30 + 20 + 9 + 3 = 245.
    const std::map<std::string, int> second = { { "box", 183 }, { "drawn", 30 }, { "operator", 20 },
                                                { "converter", 9 }, { "adapter", 3 } };
    EXPECT_EQ(perForm[1], first);
    EXPECT_EQ(perForm[2], second);
}

struct STagCount
{
    int table;
    const char* tag;
    int kinds;
};

// The number of kinds of a table that carry each tag.
const STagCount kTagCounts[] =
{
    { 1, "Element", 40 }, { 1, "GUI", 23 }, { 1, "Maths", 17 }, { 1, "DSP", 17 }, { 1, "Audio", 10 },
    { 1, "Flow", 10 }, { 1, "Edit", 5 }, { 1, "External", 3 }, { 1, "System", 2 }, { 1, "Display", 2 },
    { 1, "LFO", 2 }, { 1, "Imagery", 2 }, { 1, "Slider", 1 }, { 1, "String", 1 },
    { 1, "rel", 51 }, { 1, "sup", 37 }, { 1, "notool", 23 }, { 1, "low", 21 }, { 1, "high", 3 },
    { 1, "alpha", 2 }, { 1, "qk", 1 },

    { 2, "External", 59 }, { 2, "Audio", 52 }, { 2, "Maths", 49 }, { 2, "Flow", 18 }, { 2, "System", 16 },
    { 2, "DSP", 14 }, { 2, "Imagery", 11 }, { 2, "GUI", 9 }, { 2, "Other", 6 }, { 2, "String", 4 },
    { 2, "Array", 4 }, { 2, "Element", 3 },
    { 2, "rel", 192 }, { 2, "low", 39 }, { 2, "sup", 14 }, { 2, "notool", 15 }, { 2, "beta", 1 },
    { 2, "vqhx", 8 }, { 2, "novqhx", 5 }, { 2, "vqhxe", 1 }, { 2, "tz", 9 }, { 2, "qk", 4 },

    { 3, "rel", 170 }, { 3, "sup", 33 }, { 3, "beta", 22 }, { 3, "zq", 22 }, { 3, "notool", 21 },
    { 3, "alpha", 15 }, { 3, "wv", 1 }, { 3, "low", 37 }, { 3, "novqhx", 4 },
    { 3, "Maths", 68 }, { 3, "Audio", 50 }, { 3, "GUI", 41 }, { 3, "Other", 32 }, { 3, "DSP", 25 },
    { 3, "Imagery", 17 }, { 3, "Element", 13 }, { 3, "String", 13 }, { 3, "System", 13 },
    { 3, "External", 7 }, { 3, "Flow", 5 }, { 3, "Code", 1 }, { 3, "Delay", 1 },
};

TEST_F(CatalogueTables, TagCountsOfEachTable)
{
    std::map<std::pair<int, std::string>, int> counts;
    for (int id = 1; id < kSymbolKindCapacity; ++id)
    {
        if (!GetSymbolByKind(id))
            continue;
        const std::vector<std::string> tags = Tags(*GetSymbolByKind(id));
        // Going through a set counts a kind once per tag, even if the tag were repeated in its
        // list.
        for (const std::string& tag : std::set<std::string>(tags.begin(), tags.end()))
            ++counts[{ TableOf(id), tag }];
    }
    // Only the listed pairs are checked. A pair that no kind carries reads as 0 from the map, so
    // it shows as a wrong count.
    for (const STagCount& c : kTagCounts)
        EXPECT_EQ((counts[{ c.table, c.tag }]), c.kinds) << "table " << c.table << " tag " << c.tag;
}

// The tags that name a category. Others, such as "rel" or "sup", may stand before them but do not
// count as one.
const char* const kCategoryWords[] =
{
    "Element", "GUI", "Maths", "DSP", "Audio", "Flow", "Edit", "External", "System", "Display", "LFO",
    "Imagery", "Slider", "String", "Other", "Array", "Code", "Delay",
};

// The comparison is exact, including upper and lower case.
bool IsCategoryWord(const std::string& word)
{
    for (const char* c : kCategoryWords)
        if (word == c)
            return true;
    return false;
}

TEST_F(CatalogueTables, CategoryWordComesLastAndOnce)
{
    // The kinds that carry no category word. They are checked for having none, so a word added to
    // one of them fails until its id is taken out of this list.
    const std::set<int> withoutCategory = { 12, 14, 34, 52, 68 };
    for (int id = 1; id < kSymbolKindCapacity; ++id)
    {
        if (!GetSymbolByKind(id))
            continue;
        const std::vector<std::string> tags = Tags(*GetSymbolByKind(id));
        int categories = 0;
        for (const std::string& t : tags)
            categories += IsCategoryWord(t) ? 1 : 0;
        if (withoutCategory.count(id))
        {
            EXPECT_EQ(categories, 0) << "kind " << id;
            continue;
        }
        EXPECT_EQ(categories, 1) << "kind " << id;
        // Fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(tags.empty()) << "kind " << id;
        EXPECT_TRUE(IsCategoryWord(tags.back())) << "kind " << id;
    }
    EXPECT_TRUE(Tags(*GetSymbolByKind(12)).empty());
    EXPECT_TRUE(Tags(*GetSymbolByKind(14)).empty());
    EXPECT_EQ(Tags(*GetSymbolByKind(34)), std::vector<std::string>{ "sup" });
}

TEST_F(CatalogueTables, ConnectorsHaveTheirTemplateGlyph)
{
    // A connector type without a template would have been left out silently
    // apart from a message; every descriptor must carry its glyph.
    for (int id = 1; id < kSymbolKindCapacity; ++id)
    {
        const CSymbol* s = GetSymbolByKind(id);
        if (!s)
            continue;
        for (int i = 0; i < s->GetInputCount(); ++i)
            EXPECT_EQ(s->GetInput(i)->m_glyph, GetInputTemplate(s->GetInput(i)->m_type)->m_glyph) << id;
        for (int i = 0; i < s->GetOutputCount(); ++i)
            EXPECT_EQ(s->GetOutput(i)->m_glyph, GetOutputTemplate(s->GetOutput(i)->m_type)->m_glyph) << id;
    }
}

TEST_F(CatalogueTables, SecondBuildChangesNothing)
{
    // Keeps the descriptor pointers themselves, so the comparison after the second build also
    // fails if a kind was replaced by an equal copy.
    std::vector<CSymbol*> before = LookUpEveryKindId();
    std::vector<int> inputCounts;
    // -1 marks an empty slot, which keeps it apart from a kind without inputs.
    for (CSymbol* s : before)
        inputCounts.push_back(s ? s->GetInputCount() : -1);

    SymbolLibrary::Build();

    EXPECT_EQ(LookUpEveryKindId(), before);
    // Equal pointers would not show a second build adding connectors to the existing descriptors,
    // but the input counts would.
    for (int id = 0; id < kSymbolKindCapacity; ++id)
        EXPECT_EQ(before[id] ? before[id]->GetInputCount() : -1, inputCounts[id]);
    EXPECT_EQ(SymbolKindCount, 1200);
}

TEST_F(CatalogueTables, ClearEmptiesAndARebuildRestores)
{
    SymbolLibrary::Clear();
    EXPECT_EQ(SymbolKindCount, 0);
    for (int id = 0; id < kSymbolKindCapacity; ++id)
        ASSERT_EQ(GetSymbolByKind(id), nullptr);

    // Needed beyond this test, because the other tests of the suite share the catalogue and build
    // nothing first.
    SymbolLibrary::Build();
    EXPECT_EQ(SymbolKindCount, 1200);
    // The highest kind is back, which shows that the rebuild got to the end of the range.
    ASSERT_NE(GetSymbolByKind(1110), nullptr);
    EXPECT_STREQ(GetSymbolByKind(1110)->m_title.GetString(), "_RubyEditE");
}

}
