// The register carry over whole programs: the reference synth's chain (Saw,
// Filter Coefficients, Biquad Filter Coeff, ADSR, multiply, Poly to Mono,
// a gain in the main program) rendered with the carry on and off, through
// attack, decay, sustain, release and voices joining, every sample's lanes
// compared bit for bit; the carry must have shrunk both buffers.
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "codegen/ValueCarry.h"
#include "components/Registry.h"
#include "components/stream/PolyToMono.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "tests/support/ComponentKinds.h"
#include "tests/support/ConstantValue.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace ComponentKinds;

// Plain copies of what a render produced, so two runs can be compared after each run's harness is
// gone.
struct CRender
{
    std::vector<CLanes> samples;
    int sectionSize = 0;
    int mainSize = 0;
};

class ValueCarryRenderTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterAllKinds(CInstFactory::Instance()); }
    // The carry switch is not part of the harness and outlives it, so it is turned on again for
    // the tests that follow.
    void TearDown() override { SetStoredValueCarry(true); }

    static CInst* Place(CStreamHarness& h, int kind)
    {
        CInstCustom* pModule = h.Module();
        CInst* pInst = pModule->NewInst(&h.Synth(), pModule, kind, 0, 0);
        EXPECT_NE(nullptr, pInst) << "kind " << kind;
        pModule->GetContents()->AddInstance(pInst);
        return pInst;
    }

    static CInst* Constant(CStreamHarness& h, int kind, float value)
    {
        // Built directly rather than through the factory, because the constructor takes the value;
        // the kind only selects the symbol.
        auto* pInst = new CConstantValue(&h.Synth(), h.Module(), GetSymbolByKind(kind), 0, 0, value);
        h.Module()->GetContents()->AddInstance(pInst);
        return pInst;
    }

    // Twelve blocks of 64 samples: nine voices, two of them ended after
    // the fourth block, three more started after the sixth.
    static CRender Render(bool carry)
    {
        // Must come before Compile, where the code whose sizes are read below is generated.
        SetStoredValueCarry(carry);
        CStreamHarness h;
        auto* pSource = h.Add<CInstMidiToPoly>(
            h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
        CInst* pSaw = Place(h, kSawKind);
        CInst* pCoefs = Place(h, kCoefsKind);
        CInst* pFilter = Place(h, kBiquadKind);
        CInst* pEnvelope = Place(h, kAdsrKind);
        CInst* pTimes = Place(h, kMultKind);
        // The cast is unchecked: kind 8 has to be the one registered for Poly to Mono.
        auto* pSection = static_cast<CInstPolyToMono*>(Place(h, 8));
        CInst* pGain = Place(h, kMultKind);
        CTestStreamSink* pSink = h.AddSink();
        h.Link(pSource, 0, pSaw, 0);
        // 2000 over half of a 44100 rate, about 0.0907.
        h.Link(Constant(h, kFloatKind, float(2000.0 / 22050.0)), 0, pCoefs, 0);
        h.Link(Constant(h, kFloatKind, 2.0f), 0, pCoefs, 1);
        h.Link(pSaw, 0, pFilter, 0);
        // Shifted by one because the filter's input 0 already takes the saw: coefficient outputs 0
        // to 4 feed inputs 1 to 5.
        for (int i = 0; i < 5; i++)
            h.Link(pCoefs, i, pFilter, i + 1);
        const float stages[] = { 30.0f, 90.0f, 0.7f, 120.0f };
        // Only stage 2, the 0.7, is a float constant; 30, 90 and 120 are placed as integer kinds
        // although all four values are passed as floats.
        for (int i = 0; i < 4; i++)
            h.Link(Constant(h, i == 2 ? kFloatKind : kIntKind, stages[i]), 0, pEnvelope, i);
        h.Link(pFilter, 0, pTimes, 0);
        h.Link(pEnvelope, 0, pTimes, 1);
        h.Link(pTimes, 0, pSection, 0);
        h.Link(pSection, 0, pGain, 0);
        h.Link(Constant(h, kFloatKind, 0.125f), 0, pGain, 1);
        h.Link(pGain, 0, pSink, 0);
        EXPECT_TRUE(h.Compile());
        CRender render;
        render.sectionSize = pSection->GetSectionCodeSize();
        render.mainSize = h.Program().GetMainSize();
        // With four lanes to a group, nine notes need three groups (4 + 4 + 1), so the section
        // runs full and partly filled groups.
        for (int note : { 40, 43, 47, 52, 55, 59, 64, 67, 71 })
            EXPECT_NE(nullptr, PlayNote(pSource, note, 100));
        // Both renders start from the same count and advance it by the block length, 1000, 1064,
        // 1128 and so on, so the blocks join without a gap.
        uint32_t counter = 1000;
        for (int block = 0; block < 12; block++)
        {
            const std::vector<CLanes> samples = h.RunAndRecordSink(pSink, 64, counter);
            render.samples.insert(render.samples.end(), samples.begin(), samples.end());
            counter += 64;
            if (block == 3)
            {
                EndNote(pSource, 43);
                EndNote(pSource, 64);
            }
            if (block == 5)
            {
                for (int note : { 74, 76, 79 })
                    EXPECT_NE(nullptr, PlayNote(pSource, note, 90));
            }
            // Runs after the block's note changes, so voices just released or started are already
            // seen by this update.
            CGlobalAudioLock lock;
            h.Synth().UpdateSoundProcesses(64);
        }
        SetStoredValueCarry(true);
        return render;
    }
};

TEST_F(ValueCarryRenderTest, TheSynthChainRendersTheSameBitsWithAndWithoutTheCarry)
{
    // Each call builds a fresh harness and plays the same notes at the same blocks, which leaves
    // the switch as the only difference.
    const CRender plain = Render(false);
    const CRender carried = Render(true);
    // Fatal checks, since the loop below indexes both vectors by the plain render's length, 768.
    ASSERT_EQ(size_t(12 * 64), plain.samples.size());
    ASSERT_EQ(plain.samples.size(), carried.samples.size());
    // Strictly smaller: equal sizes would suggest the carry did nothing, and the bit comparison
    // would then prove little.
    EXPECT_LT(carried.sectionSize, plain.sectionSize);
    EXPECT_LT(carried.mainSize, plain.mainSize);
    bool sounding = false;
    for (size_t i = 0; i < plain.samples.size(); i++)
    {
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different, and
        // a NaN matches only the same bit pattern.
        ASSERT_EQ(0, std::memcmp(plain.samples[i].data(), carried.samples[i].data(), sizeof(CLanes))) << "sample " << i;
        sounding = sounding || plain.samples[i][0] != 0.0f;
    }
    // Two silent renders would also match, so at least one sample must be non-zero in lane 0.
    EXPECT_TRUE(sounding);
}
}
