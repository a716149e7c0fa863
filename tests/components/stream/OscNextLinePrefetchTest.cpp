// The band-limited oscillators' SSE4.1 and AVX texts hint, after each lane's
// table read, at the index that lane reads next: the index it read plus the
// step in indices (stepIndex), made when Freq changes. A wrong step (another
// scale, a step left from an earlier Freq) changes no output, so only this
// test sees it: each text runs alone over
// Freqs across the octaves, changed now and then lane by lane, and after each
// sample the hinted index must be within one (the rounding of the position)
// of the index the lane reads in the next sample, both worked out from the
// phase the text keeps, where the row does not wrap between the two.
#include "asm/AsmPass.h"
#include "asm/Code.h"
#include "asm/Var.h"
#include "audio/OscTables.h"
#include "audio/ProcessorFeatures.h"
#include "codegen/CodeWalk.h"
#include "components/stream/OscBandLimited.h"
#include "platform/mem/LowMemory.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>

namespace
{

class OscNextLinePrefetch : public ::testing::TestWithParam<std::tuple<EBandLimitedWave, EBandLimitedForms>>
{
protected:
    void SetUp() override
    {
        const auto [wave, forms] = GetParam();
        if (!ProcessorHasSSE41())
            GTEST_SKIP() << "the processor has no SSE4.1";
        if (forms == EBandLimitedForms::Avx && !ProcessorHasAVX())
            GTEST_SKIP() << "the processor has no AVX (or the system does not save its state)";
        LoadTriTable();
        const uint32_t table = LowAddress32(wave == EBandLimitedWave::Triangle ? LoadTriGuardedTable() : LoadSawGuardedTable());
        const CComponentTextScope componentText;
        m_pOsc = h.AddCode(BandLimitedOscText(wave, forms, table), 3, 1);
        ASSERT_NE(nullptr, m_pOsc);
        m_pSources = h.AddCode("float unused=0.0;", 0, 3);
        ASSERT_NE(nullptr, m_pSources);
        for (int i = 0; i < 3; i++)
            h.Link(m_pSources, i, m_pOsc, i);
        h.Link(m_pOsc, 0, h.AddSink(), 0);
        ASSERT_TRUE(h.Compile());
    }

    void SetInput(int input, int lane, float value)
    {
        std::memcpy(h.Data() + m_pSources->R2L_GetOffset(input) + 4 * lane, &value, 4);
    }
    float Input(int input, int lane)
    {
        float value;
        std::memcpy(&value, h.Data() + m_pSources->R2L_GetOffset(input) + 4 * lane, 4);
        return value;
    }
    // Lane `lane` of the text's variable `name`, as 4 bytes of type T.
    template <class T>
    T Lane(const char* name, int lane)
    {
        CVar* pVar = m_pOsc->GetCodeObject()->FindVar(name);
        EXPECT_NE(nullptr, pVar) << name;
        T value{};
        if (pVar)
            std::memcpy(&value, CodeLaneAddress(h.Data(), pVar, lane), 4);
        return value;
    }
    // The index within the row the lane reads in the next sample: the phase
    // the text keeps plus the phase offset, times 2048, rounded to nearest.
    int NextIndex(int lane)
    {
        const float position = (Lane<float>("var", lane) + Input(1, lane)) * 2048.0f;
        return static_cast<int>(std::nearbyint(position)) & 2047;
    }

    CStreamHarness h;
    CTestCodeInst* m_pOsc = nullptr;
    CTestCodeInst* m_pSources = nullptr;
};

TEST_P(OscNextLinePrefetch, AimsAtTheIndexTheLaneReadsNext)
{
    // Freq 1 is the Nyquist frequency: 55 Hz to 7 kHz, a step below one
    // index, none at all, and a falling phase.
    const float freqs[] = { 55.0f / 22050, 170.0f / 22050, 440.0f / 22050, 2093.0f / 22050, 7040.0f / 22050,
                            1e-4f, 0.0f, -0.01f };
    const float offsets[] = { 0.0f, 0.3f, 0.0f, 0.75f };
    for (int lane = 0; lane < 4; lane++)
    {
        SetInput(0, lane, freqs[lane]);
        SetInput(1, lane, offsets[lane]);
    }
    int checked = 0;
    uint32_t seed = 7;
    for (int sample = 0; sample < 4000; sample++)
    {
        if (sample % 97 == 0)
        {
            // A new Freq in some lanes: the step the next read takes is the new one.
            for (int lane = 0; lane < 4; lane++)
            {
                seed = seed * 1664525u + 1013904223u;
                if (seed >> 30)
                    SetInput(0, lane, freqs[(seed >> 8) % std::size(freqs)]);
            }
        }
        int read[4];
        for (int lane = 0; lane < 4; lane++)
            read[lane] = NextIndex(lane);
        h.Run(1, uint32_t(sample));
        for (int lane = 0; lane < 4; lane++)
        {
            const int hinted = read[lane] + Lane<int32_t>("stepIndex", lane);
            if (hinted < 0 || hinted > 2047)
                continue;   // past the row's end: the line hinted is not read
            ASSERT_LE(std::abs(hinted - NextIndex(lane)), 1)
                << "lane " << lane << ", sample " << sample << ", Freq " << Input(0, lane) << ": read " << read[lane]
                << ", hinted " << hinted << ", next " << NextIndex(lane);
            checked++;
        }
    }
    // Most samples do not wrap: the check above ran on them.
    EXPECT_GT(checked, 4 * 4000 * 3 / 4);
}

std::string TextName(const ::testing::TestParamInfo<std::tuple<EBandLimitedWave, EBandLimitedForms>>& info)
{
    const char* const waves[] = { "Saw", "SawDoubleBand", "SawHalfBand", "Triangle" };
    return std::string(waves[static_cast<int>(std::get<0>(info.param)) & 3])
           + (std::get<1>(info.param) == EBandLimitedForms::Avx ? "Avx" : "Sse41");
}

INSTANTIATE_TEST_SUITE_P(Texts, OscNextLinePrefetch,
                         ::testing::Combine(::testing::Values(EBandLimitedWave::Saw, EBandLimitedWave::SawDoubleBand,
                                                              EBandLimitedWave::SawHalfBand, EBandLimitedWave::Triangle),
                                            ::testing::Values(EBandLimitedForms::Sse41, EBandLimitedForms::Avx)),
                         TextName);

}
