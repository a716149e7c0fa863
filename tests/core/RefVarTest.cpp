// Reference variables: a string variable keeps the text it was made with
// until it is set; the base stands for an unknown kind.
#include "core/RefVar.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(RefVarTest, StringVariableKeepsItsOwnText)
{
    CString source = "first";
    std::unique_ptr<CRefVarBase> pVar = std::make_unique<CRefVarString>(source);
    source = "changed";                     // the component's own text moves on
    EXPECT_EQ(CString("first"), pVar->GetString());
    pVar->SetString("second");
    EXPECT_EQ(CString("second"), pVar->GetString());
}

TEST(RefVarTest, BaseAnswersStringAndIgnoresValues)
{
    CRefVarBase base;
    base.SetString("x");
    EXPECT_EQ(CString("String"), base.GetString());
}

}
