// Tests of CSharedCodeText: holders assigned one text share it; every kind
// of change makes the changed holder's text its own and leaves the others'
// text and sharing as they were.
#include "codegen/SharedCodeText.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace
{
struct CChangeCase
{
    const char* name;
    // Receives the second of two holders that share a text; expected is that holder's whole text
    // afterwards, not just the part added.
    std::function<void(CSharedCodeText&)> change;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CChangeCase; failures then show the row's name.
void PrintTo(const CChangeCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class SharedCodeTextChange : public ::testing::TestWithParam<CChangeCase>
{
};

// Each row starts from "movaps xmm0,in0;". Format and assignment replace that text, the appends
// extend it, and Edit changes it where it stands, turning in0 into in2.
const CChangeCase s_changes[] = {
    { "append text", [](CSharedCodeText& t) { t += CString("addps xmm0,in1;"); },
      "movaps xmm0,in0;addps xmm0,in1;" },
    { "append literal", [](CSharedCodeText& t) { t += "nop;"; }, "movaps xmm0,in0;nop;" },
    { "format", [](CSharedCodeText& t) { t.Format("mov eax,%d;", 42); }, "mov eax,42;" },
    { "append format", [](CSharedCodeText& t) { t.AppendFormat("fld in%d[0];", 1); },
      "movaps xmm0,in0;fld in1[0];" },
    { "edit in place", [](CSharedCodeText& t) { t.Edit().Replace("in0", "in2"); }, "movaps xmm0,in2;" },
    { "assign text", [](CSharedCodeText& t) { t = CString("mulps xmm0,in1;"); }, "mulps xmm0,in1;" },
};
}

TEST_P(SharedCodeTextChange, OnlyTheChangedHolderSeesTheChange)
{
    const CChangeCase& c = GetParam();
    const CSharedCodeText classText = CString("movaps xmm0,in0;");
    CSharedCodeText first = classText;
    CSharedCodeText second = classText;
    ASSERT_TRUE(first.IsSharedWith(classText));
    ASSERT_TRUE(second.IsSharedWith(first));

    // Three holders share the text at this point. After the change, first and classText must still
    // share with each other, not merely hold equal text.
    c.change(second);
    EXPECT_STREQ(c.expected, second.GetString());
    EXPECT_FALSE(second.IsSharedWith(first));
    EXPECT_STREQ("movaps xmm0,in0;", first.GetString());
    EXPECT_STREQ("movaps xmm0,in0;", classText.GetString());
    EXPECT_TRUE(first.IsSharedWith(classText));
}

INSTANTIATE_TEST_SUITE_P(Changes, SharedCodeTextChange, ::testing::ValuesIn(s_changes), RowName());

TEST(SharedCodeTextTest, EmptyAndSoleHolders)
{
    CSharedCodeText empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ("", empty.GetString());
    // Two empty holders do not count as sharing, although their texts are equal.
    EXPECT_FALSE(empty.IsSharedWith(CSharedCodeText()));
    empty += "nop;";
    EXPECT_STREQ("nop;", empty.GetString());

    // A holder that shares with nobody changes its text in place.
    CSharedCodeText sole = CString("fld in0[0];");
    // The address of the held string object, not of its characters: it stays equal after the
    // append only if no new string object was made for the holder.
    const CString* pBefore = &sole.Get();
    sole += "fstp out0[0];";
    EXPECT_EQ(pBefore, &sole.Get());
    // The cast goes through the holder's conversion to its string, so the comparison is between
    // two CString values.
    EXPECT_EQ(CString("fld in0[0];fstp out0[0];"), static_cast<const CString&>(sole));
}
