// CArray and the named arrays: sizing, growing, inserting, removing, index
// errors, values that refer into the same array, and CObArray's pointers
// surviving removal (it does not own them).
#include "platform/base/Collections.h"
#include "platform/base/StringPrinter.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{
// Arrays are compared as std::vector snapshots: Make fills an array through Add, a test changes
// it, and Items copies the result out through begin and end. Insertion and removal run as
// parameter tables, one array built afresh for each case. Where sizing, inserting or removing is
// refused with CInvalidArgException, the contents or size are checked afterwards, because a
// refused call must leave the array as it was. Lifetime and ownership are checked by counting live
// objects.
std::vector<int> Items(const CArray<int, int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

CArray<int, int> Make(const std::vector<int>& v)
{
    CArray<int, int> a;
    for (int x : v)
        a.Add(x);
    return a;
}

// Counts live instances, to see what the array builds and destroys.
struct CCounted
{
    CCounted() { ++s_live; }
    // Copies must count as well: the destructor counts down for each instance, so an uncounted
    // copy made while the array grows would leave s_live too low.
    CCounted(const CCounted& other) : m_value(other.m_value) { ++s_live; }
    // Assignment creates no instance, so it leaves the count alone.
    CCounted& operator=(const CCounted&) = default;
    ~CCounted() { --s_live; }
    int m_value = 0;
    static int s_live;
};
int CCounted::s_live = 0;

// ---- SetSize / SetAtGrow ----

TEST(ArraySize, GrowValueInitialisesAndShrinkDestroys)
{
    {
        // The inner scope ends the array's life before the last count is checked; the three
        // elements of the final SetSize are what its destructor has to destroy.
        CArray<CCounted> a;
        a.SetSize(5);
        EXPECT_EQ(5, CCounted::s_live);
        a.SetSize(2, 16);
        EXPECT_EQ(2, CCounted::s_live) << "shrinking destroys the elements cut off";
        a.RemoveAll();
        EXPECT_EQ(0, CCounted::s_live);
        a.SetSize(3);
    }
    EXPECT_EQ(0, CCounted::s_live) << "the destructor destroys the rest";

    CWordArray words;
    words.Add(7);
    // Growing from one element to four keeps the 7 and sets the three new ones to zero.
    words.SetSize(4);
    EXPECT_EQ(4, words.GetSize());
    EXPECT_EQ(4, words.GetCount());
    EXPECT_EQ(3, words.GetUpperBound());
    EXPECT_EQ(7, words[0]);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(0, words[i]) << i;

    CPtrArray pointers;
    pointers.SetSize(2);
    EXPECT_EQ(nullptr, pointers[1]);

    CStringArray strings;
    strings.SetSize(2);
    EXPECT_TRUE(strings[1].IsEmpty());

    EXPECT_THROW(words.SetSize(-1), CInvalidArgException);
    EXPECT_EQ(4, words.GetSize()) << "a failed call changes nothing";
}

TEST(ArraySize, EmptyArray)
{
    CDWordArray a;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(0, a.GetSize());
    EXPECT_EQ(-1, a.GetUpperBound());
    // An array that never held anything has no storage to point to; after the first Add, GetData
    // points at the elements.
    EXPECT_EQ(nullptr, a.GetData());
    a.Add(0xFFFFFFFFu);
    EXPECT_FALSE(a.IsEmpty());
    EXPECT_EQ(0xFFFFFFFFu, a.GetData()[0]);
}

TEST(ArraySetAtGrow, GrowsToIndexPlusOne)
{
    CArray<int, int> a = Make({ 1, 2 });
    // Index 5 in an array of two makes the size 6, and the gap at indices 2 to 4 is filled with
    // zeros.
    a.SetAtGrow(5, 9);
    EXPECT_EQ((std::vector<int>{ 1, 2, 0, 0, 0, 9 }), Items(a));
    a.SetAtGrow(1, 8);
    EXPECT_EQ((std::vector<int>{ 1, 8, 0, 0, 0, 9 }), Items(a)) << "inside: just sets";
    EXPECT_THROW(a.SetAtGrow(-1, 3), CInvalidArgException);
    EXPECT_EQ(6, a.GetSize());
}

// ---- element access ----

TEST(ArrayAccess, IndexOutOfRangeThrows)
{
    CUIntArray a;
    a.Add(10u);
    a.Add(20u);
    // The const reference selects the const overloads of GetAt and operator[], which must check
    // the index too.
    const CUIntArray& ca = a;
    // With two elements, 2 is the first index past the end. INT_MAX and INT_MIN catch a check
    // whose arithmetic would overflow.
    for (int bad : { -1, 2, 3, INT_MAX, INT_MIN })
    {
        EXPECT_THROW(a.GetAt(bad), CInvalidArgException) << bad;
        EXPECT_THROW(ca.GetAt(bad), CInvalidArgException) << bad;
        EXPECT_THROW(a.SetAt(bad, 1u), CInvalidArgException) << bad;
        EXPECT_THROW(a.ElementAt(bad), CInvalidArgException) << bad;
        EXPECT_THROW(a[bad], CInvalidArgException) << bad;
        EXPECT_THROW(ca[bad], CInvalidArgException) << bad;
    }
    a.SetAt(1, 21u);
    // ElementAt and operator[] both give a reference into the array, so the two additions take 10
    // to 12.
    a.ElementAt(0) += 1;
    a[0] += 1;
    EXPECT_EQ(12u, ca[0]);
    EXPECT_EQ(21u, ca.GetAt(1));
}

// ---- InsertAt ----

struct InsertCase
{
    std::vector<int> initial;
    int index;
    int value;
    int count;
    std::vector<int> expected;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of InsertCase.
void PrintTo(const InsertCase& c, std::ostream* os)
{
    PrintFields(os, c.initial, c.index, c.value, c.count);
}

class ArrayInsertTest : public ::testing::TestWithParam<InsertCase> {};

TEST_P(ArrayInsertTest, InsertsCopiesGrowingPastTheEnd)
{
    const InsertCase& c = GetParam();
    CArray<int, int> a = Make(c.initial);
    a.InsertAt(c.index, c.value, c.count);
    EXPECT_EQ(c.expected, Items(a));
}

// Inserting past the end fills the gap with zeros: index 2 with two copies in an empty array gives
// size 4. A count of zero changes nothing.
INSTANTIATE_TEST_SUITE_P(Positions, ArrayInsertTest, ::testing::Values(
    InsertCase{ { 1, 2, 3 }, 0, 9, 1, { 9, 1, 2, 3 } },
    InsertCase{ { 1, 2, 3 }, 1, 9, 2, { 1, 9, 9, 2, 3 } },
    InsertCase{ { 1, 2, 3 }, 3, 9, 2, { 1, 2, 3, 9, 9 } },
    InsertCase{ { 1, 2, 3 }, 5, 9, 1, { 1, 2, 3, 0, 0, 9 } },   // past the end: grows first
    InsertCase{ {}, 2, 9, 2, { 0, 0, 9, 9 } },
    InsertCase{ { 1, 2, 3 }, 1, 9, 0, { 1, 2, 3 } }), PrintedName());

TEST(ArrayInsert, NegativeIndexOrCountThrows)
{
    CArray<int, int> a = Make({ 1, 2 });
    EXPECT_THROW(a.InsertAt(-1, 5), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(0, 5, -1), CInvalidArgException);
    EXPECT_THROW(a.InsertAt(0, static_cast<const CArray<int, int>*>(nullptr)), CInvalidArgException);
    EXPECT_EQ((std::vector<int>{ 1, 2 }), Items(a));
}

TEST(ArrayInsert, WholeArrayIncludingItself)
{
    CArray<int, int> a = Make({ 1, 2, 3 });
    const CArray<int, int> b = Make({ 7, 8 });
    a.InsertAt(1, &b);
    EXPECT_EQ((std::vector<int>{ 1, 7, 8, 2, 3 }), Items(a));
    // The array has five elements here, so indices 5 and 6 become zero before 7 and 8 land at 7
    // and 8.
    a.InsertAt(7, &b);
    EXPECT_EQ((std::vector<int>{ 1, 7, 8, 2, 3, 0, 0, 7, 8 }), Items(a));

    CArray<int, int> c = Make({ 4, 5 });
    // Source and target are the same array, so its elements must be read as they were before the
    // tail moved: 4, then the inserted 4 and 5, then the old 5.
    c.InsertAt(1, &c);
    EXPECT_EQ((std::vector<int>{ 4, 4, 5, 5 }), Items(c));
}

// ---- RemoveAt ----

struct RemoveCase
{
    int index;
    int count;
    bool throws;
    // For a case that throws, this is the unchanged starting list.
    std::vector<int> expected;    // from { 1, 2, 3, 4 }
};

void PrintTo(const RemoveCase& c, std::ostream* os)
{
    PrintFields(os, c.index, c.count);
}

class ArrayRemoveTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(ArrayRemoveTest, RemovesOnlyARunInside)
{
    const RemoveCase& c = GetParam();
    CArray<int, int> a = Make({ 1, 2, 3, 4 });
    if (c.throws)
    {
        EXPECT_THROW(a.RemoveAt(c.index, c.count), CInvalidArgException);
    }
    else
    {
        a.RemoveAt(c.index, c.count);
    }
    EXPECT_EQ(c.expected, Items(a)) << "RemoveAt(" << c.index << ", " << c.count << ")";
}

// An empty run is allowed even at index 4, the size, but one element there is refused. In the last
// case index + count exceeds INT_MAX, so a bounds check that adds them as int would overflow.
INSTANTIATE_TEST_SUITE_P(Runs, ArrayRemoveTest, ::testing::Values(
    RemoveCase{ 1, 2, false, { 1, 4 } },
    RemoveCase{ 0, 1, false, { 2, 3, 4 } },
    RemoveCase{ 3, 1, false, { 1, 2, 3 } },
    RemoveCase{ 0, 4, false, {} },
    RemoveCase{ 2, 0, false, { 1, 2, 3, 4 } },
    RemoveCase{ 4, 0, false, { 1, 2, 3, 4 } },
    RemoveCase{ 4, 1, true, { 1, 2, 3, 4 } },
    RemoveCase{ -1, 1, true, { 1, 2, 3, 4 } },
    RemoveCase{ 2, 3, true, { 1, 2, 3, 4 } },
    RemoveCase{ 0, -1, true, { 1, 2, 3, 4 } },
    RemoveCase{ 1, INT_MAX, true, { 1, 2, 3, 4 } }), PrintedName());

// ---- Add / Append / Copy ----

TEST(ArrayAdd, AnswersIndexAndAppendAnswersOldSize)
{
    CByteArray a;
    EXPECT_EQ(0, a.Add(0x80));
    EXPECT_EQ(1, a.Add(0xFF));
    CByteArray b;
    b.Add(1);
    EXPECT_EQ(2, a.Append(b));
    EXPECT_EQ(3, a.GetSize());
    // The old size is 3, and exactly those three elements are appended. Index 4 therefore holds
    // the second copy of 0xFF.
    EXPECT_EQ(3, a.Append(a)) << "appending itself";
    EXPECT_EQ(6, a.GetSize());
    EXPECT_EQ(0xFF, a[4]);

    CByteArray c;
    c.Add(42);
    // Copy replaces the 42 rather than adding to it. Copying an array onto itself must not empty
    // it first.
    c.Copy(a);
    EXPECT_EQ(6, c.GetSize());
    EXPECT_EQ(0x80, c[0]);
    c.Copy(c);
    EXPECT_EQ(6, c.GetSize());
}

// A value passed by reference that lives in the same array must survive
// the array's growth (a dangling read shows under AddressSanitizer).
TEST(ArrayAliasing, ValueFromTheSameArray)
{
    CStringArray a;
    a.Add("first element, long enough to live on the heap");
    a.Add("second");
    // Giving up spare room makes the next Add grow the storage while its argument still refers to
    // an element in the old one.
    a.FreeExtra();
    a.Add(a[0]);
    EXPECT_EQ(a[0], a[2]);
    // Making room at the front moves the element that the argument refers to. The result is three
    // times "second", followed by the old three elements, so the first text is now at index 3.
    a.InsertAt(0, a[1], 3);
    EXPECT_EQ(CString("second"), a[0]);
    EXPECT_EQ(CString("second"), a[2]);
    EXPECT_EQ(CString("first element, long enough to live on the heap"), a[3]);
    a.FreeExtra();
    // The size goes from 6 to 41 while the value still refers to index 3; the strings in between
    // are empty.
    a.SetAtGrow(40, a[3]);
    EXPECT_EQ(a[3], a[40]);
    EXPECT_TRUE(a[39].IsEmpty());
}

// ---- CObArray ----

class CTracked : public CObject
{
public:
    // The counter belongs to the caller and must outlive the object, since the destructor writes
    // to it.
    explicit CTracked(int* pLive) : m_pLive(pLive) { ++*m_pLive; }
    ~CTracked() override { --*m_pLive; }

private:
    int* m_pLive;
};

TEST(ObArray, DoesNotOwnItsPointers)
{
    int live = 0;
    CTracked first(&live);
    CTracked second(&live);
    {
        CObArray a;
        a.Add(&first);
        a.Add(&second);
        EXPECT_EQ(&second, a.GetAt(1));
        a.RemoveAt(0);
        a.RemoveAll();
        // One pointer stays in the array, so that its destructor runs with something in it.
        a.Add(&first);
    }
    EXPECT_EQ(2, live) << "removal and destruction of the array delete nothing";

    // The owner deletes through CObject*, which reaches the derived destructor.
    CObject* pObject = new CTracked(&live);
    EXPECT_EQ(3, live);
    delete pObject;
    EXPECT_EQ(2, live);
}

TEST(StringArray, TakesTextsAndKeepsOrder)
{
    CStringArray tags;
    tags.Add("Maths");
    // The hex escape ends before the r, which is no hex digit, so the text starts with the single
    // byte 0xE4.
    tags.Add(CString("\xe4rger"));
    tags.InsertAt(0, "Float");
    std::vector<CString> seen;
    for (const CString& s : tags)
        seen.push_back(s);
    EXPECT_EQ((std::vector<CString>{ "Float", "Maths", "\xe4rger" }), seen);
}
} // namespace
