// Summing inputs with their sums spread through the program (each addition
// right after the code of its link) against the sum made after all the
// links: small schematics of oscillators summed at a Multiply's input, in
// the main program and in a poly section, rendered both ways; every sample's
// lanes must be the same bits, and the programs must differ, or the case
// did not reach the spread code.
#include "components/Registry.h"
#include "tests/components/stream/SceneRender.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace SceneRender;

CRender Render(const CBuild& build, bool spread)
{
    SetSumSpreading(spread);
    CRender render = RenderScene(build);
    SetSumSpreading(true);
    return render;
}

class SpreadSumRenderTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterAllKinds(CInstFactory::Instance()); }
    void TearDown() override { SetSumSpreading(true); }
};

TEST_F(SpreadSumRenderTest, SpreadSumsRenderTheSameBitsAsSumsAfterAllTheLinks)
{
    for (const CCase& c : SumScenes())
    {
        SCOPED_TRACE(c.name);
        const CRender atEnd = Render(c.build, false);
        const CRender spread = Render(c.build, true);
        ASSERT_EQ(size_t(8 * 64), atEnd.samples.size());
        ASSERT_EQ(atEnd.samples.size(), spread.samples.size());
        EXPECT_TRUE(atEnd.main != spread.main || atEnd.section != spread.section) << "the same program both ways";
        bool sounding = false;
        for (size_t i = 0; i < atEnd.samples.size(); i++)
        {
            ASSERT_EQ(0, std::memcmp(atEnd.samples[i].data(), spread.samples[i].data(), sizeof(CLanes)))
                << "sample " << i;
            sounding = sounding || atEnd.samples[i][0] != 0.0f;
        }
        EXPECT_TRUE(sounding);
    }
}
}
