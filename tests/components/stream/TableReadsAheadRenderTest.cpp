// Table reads scheduled ahead over whole programs: schematics of band-limited
// voice groups (the benchmark's bank among them), sums, feedback, one-sample
// delays, code components (SSE and x87) and a poly section, rendered with
// the schedule at every depth and without it; every sample's lanes must be
// the same bits, and the bank's program must have changed at each depth, or
// the pass never ran.
#include "codegen/TableReadsAhead.h"
#include "components/Registry.h"
#include "components/stream/InstCodeEdit.h"
#include "tests/components/stream/SceneRender.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace SceneRender;

// Renders each scene with table reads left as built (depth 0) and then at depths 1, 2 and 3, and
// requires identical bits in every lane of every sample. Cases lists the scene builders, and
// Render sets the depth, which is global state, before the scene is rendered and puts it back to 2
// afterwards. Where a case says the pass must act, the program itself is compared too, because
// equal output proves nothing about a pass that changed nothing.
constexpr int kDelaySampleKind = 30;
constexpr int kCodeKind = 154;

// Uses EXPECT and returns null on failure, since the fatal assertions of GoogleTest work only in
// functions that return void.
CInst* Code(CScene& s, const char* text)
{
    auto* pCode = dynamic_cast<CInstCodeEdit*>(s.Place(kCodeKind));
    EXPECT_NE(nullptr, pCode);
    if (pCode)
        pCode->SetCode(text);
    return pCode;
}

// Sixteen voice groups, their sixty-four voices summed at one input.
CInst* Bank(CScene& s)
{
    // 16 groups of 4 lanes make 64 voices, and the gain of 1/64 brings their sum back to the range
    // of a single voice.
    CInst* pSum = s.Gain(1.0f / 64.0f);
    for (int group = 0; group < 16; group++)
    {
        CInst* pUnpack = s.VoiceGroup(Freq(group));
        for (int lane = 0; lane < 4; lane++)
            s.Link(pUnpack, lane, pSum, 0);
    }
    return pSum;
}

// With moves false the program comparison is skipped, not reversed: such a scene may change or
// stay as it is, and only its samples are checked.
struct CAheadCase
{
    CCase scene;
    bool moves;     // the pass must change the program
};

std::vector<CAheadCase> Cases()
{
    std::vector<CAheadCase> cases = {
        { { "the bank", Bank }, true },
        { { "each group's pitch from the group before", [](CScene& s)
            {
                // A front that reads the tail before it: it cannot move.
                CInst* pSum = s.Gain(0.25f);
                // Null in the first group, which therefore takes all four pitches from constants.
                CInst* pPrevious = nullptr;
                for (int group = 0; group < 4; group++)
                {
                    CInst* pPack = s.Place(kPackKind);
                    for (int lane = 0; lane < 4; lane++)
                    {
                        // From the second group on, lane 0 gets its pitch from output 0 of the
                        // previous group's unpack. That chains the groups, so each must finish
                        // before the next can start.
                        CInst* pFrom = pPrevious && lane == 0 ? pPrevious : s.Constant(Freq(group + lane));
                        s.Link(pFrom, 0, pPack, lane);
                    }
                    CInst* pSaw = s.Place(kSawKind);
                    s.Link(pPack, 0, pSaw, 0);
                    CInst* pUnpack = s.Place(kUnpackKind);
                    s.Link(pSaw, 0, pUnpack, 0);
                    s.Link(pUnpack, 1, pSum, 0);
                    pPrevious = pUnpack;
                }
                return pSum;
            } },
          false },
        { { "groups through one-sample delays and code components", [](CScene& s)
            {
                CInst* pSum = s.Gain(0.125f);
                for (int group = 0; group < 4; group++)
                {
                    // The four voices of a group leave by different ways: through a delay, through
                    // a scaling code component, through a truncating one, and straight to the sum.
                    CInst* pUnpack = s.VoiceGroup(Freq(2 * group));
                    CInst* pDelay = s.Place(kDelaySampleKind);
                    s.Link(pUnpack, 0, pDelay, 0);
                    s.Link(pDelay, 0, pSum, 0);
                    CInst* pScale = Code(s, "streamin x; streamout y; float k=3; y = x * k;");
                    s.Link(pUnpack, 1, pScale, 0);
                    s.Link(pScale, 0, pSum, 0);
                    CInst* pTruncate = Code(s, "streamin x; streamout y; y = int(x * 4);");
                    s.Link(pUnpack, 2, pTruncate, 0);
                    s.Link(pTruncate, 0, pSum, 0);
                    s.Link(pUnpack, 3, pSum, 0);
                }
                return pSum;
            } },
          false },
        { { "groups whose pitch changes every sample", [](CScene& s)
            {
                // Each sample takes the path that makes the step and the
                // table row again, inside the fronts that move.
                CInst* pSum = s.Gain(0.25f);
                CInst* pSweep = s.Gain(300.0f);
                // A slow saw scaled by 300 serves as a pitch offset that all the groups share.
                s.Link(s.Saw(3.0f), 0, pSweep, 0);
                for (int group = 0; group < 4; group++)
                {
                    CInst* pPack = s.Place(kPackKind);
                    for (int lane = 0; lane < 4; lane++)
                    {
                        s.Link(s.Constant(Freq(4 * group + lane)), 0, pPack, lane);
                        // A second link into the same input adds to the constant, so each lane's
                        // pitch is its own frequency plus the sweep.
                        s.Link(pSweep, 0, pPack, lane);
                    }
                    CInst* pSaw = s.Place(kSawKind);
                    s.Link(pPack, 0, pSaw, 0);
                    CInst* pUnpack = s.Place(kUnpackKind);
                    s.Link(pSaw, 0, pUnpack, 0);
                    for (int lane = 0; lane < 4; lane++)
                        s.Link(pUnpack, lane, pSum, 0);
                }
                return pSum;
            } },
          true },
        { { "groups summed with their own sum fed back", [](CScene& s)
            {
                CInst* pSum = s.Gain(0.4f);
                for (int group = 0; group < 3; group++)
                {
                    CInst* pUnpack = s.VoiceGroup(Freq(3 * group + 1));
                    s.Link(pUnpack, group, pSum, 0);
                    // The sum feeds its own input, so a sample depends on earlier output and a
                    // wrong value would carry on into later samples.
                    s.Link(pSum, 0, pSum, 0);
                }
                return pSum;
            } },
          false },
    };
    for (const CCase& c : SumScenes())
        cases.push_back({ c, false });
    return cases;
}

// Callers pass the depth each time and need not restore it; a scene rendered elsewhere finds the
// depth at 2.
CRender Render(const CBuild& build, int depth)
{
    SetTableReadsAhead(depth);
    CRender render = RenderScene(build);
    SetTableReadsAhead(2);
    return render;
}

class TableReadsAheadRenderTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterAllKinds(CInstFactory::Instance()); }
    // Repeats the reset made in Render, for a test that ends before Render reaches it.
    void TearDown() override { SetTableReadsAhead(2); }
};

TEST_F(TableReadsAheadRenderTest, EveryDepthRendersTheSameBitsAsTheProgramAsBuilt)
{
    for (const CAheadCase& c : Cases())
    {
        SCOPED_TRACE(c.scene.name);
        const CRender built = Render(c.scene.build, 0);
        // 512 samples are required here, so that two empty renders cannot pass as equal.
        ASSERT_EQ(size_t(8 * 64), built.samples.size());
        // A silent scene would match at any depth, so at least one sample must be non-zero in lane
        // 0.
        bool sounding = false;
        for (const CLanes& lanes : built.samples)
            sounding = sounding || lanes[0] != 0.0f;
        EXPECT_TRUE(sounding);
        for (int depth : { 1, 2, 3 })
        {
            SCOPED_TRACE(depth);
            const CRender ahead = Render(c.scene.build, depth);
            ASSERT_EQ(built.samples.size(), ahead.samples.size());
            if (c.moves)
            {
                EXPECT_NE(built.main, ahead.main) << "the program as built";
            }
            for (size_t i = 0; i < built.samples.size(); i++)
            {
                // Compares bytes rather than floats, so -0 differs from +0 and a NaN matches only
                // the same NaN. The assertion stops at the first sample that differs, which is the
                // useful one.
                ASSERT_EQ(0, std::memcmp(built.samples[i].data(), ahead.samples[i].data(), sizeof(CLanes)))
                    << "sample " << i;
            }
        }
    }
}
}
