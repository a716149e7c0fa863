// The dezippers: built-in module 198 (a Glide whose length an Int constant
// feeds) is written here and must equal the embedded file
// (SCHEMATIC_REGENERATE_FIXTURES=1 rewrites it); the glide length from
// "Dur" and the rate; the module smoothing a stream through the engine.
#include "components/Registry.h"
#include "components/stream/Glide.h"
#include "core/ModuleTestSupport.h"
#include "platform/resources/Resources.h"
#include "tests/components/stream/StreamMathsFixture.h"

#include <cmath>

namespace
{

constexpr int kModuleVersion = 131;

// Module input and output (stream), the "Dur" input, the Glide, its Int
// length constant.
Bytes BuildDezipperModule()
{
    CInstCustom module(nullptr, nullptr, GetSymbolByKind(1), 0, 0);
    CInst* pIn = Place(&module, 138, 0, 2, "in");
    CInst* pOut = Place(&module, 139, 20, 2, "out");
    Place(&module, 3, 0, 6, "Dur");
    CInst* pGlide = Place(&module, 533, 8, 2, "");
    CInst* pLength = Place(&module, 29, 2, 10, "");
    module.UpdateConnectors();
    module.Resize(8.0f, 0.0f);
    pIn->SetOutputType(0, ConnStream);
    pOut->SetInputType(0, ConnStream);
    CStringArray text;
    text.Add("1664");
    pLength->SetEditText(&text);
    module.AddLink(pIn, pGlide, 0, 0);
    module.AddLink(pLength, pGlide, 0, 1);
    module.AddLink(pGlide, pOut, 0, 0);
    return WithHead(kModuleVersion, SaveRecord(&module));
}

class DezipperTest : public CStreamMathsFixture
{
protected:
    void SetUp() override { RegisterAllKinds(CInstFactory::Instance()); }
    void TearDown() override
    {
        if (m_pGlide)
            m_pGlide->ResetState();
    }
    CInst* GlideOf(CInstCustom* pModule)
    {
        for (int i = 0; i < pModule->GetContents()->GetInstCount(); i++)
        {
            CInst* p = pModule->GetContents()->GetInstAt(i);
            if (p->GetSymbol() && p->GetSymbol()->m_kindId == 533)
                return p;
        }
        return nullptr;
    }
    CInst* m_pGlide = nullptr;
};

}

TEST_F(DezipperTest, EmbeddedModuleIsWhatTheWriterWrites)
{
    const Bytes built = BuildDezipperModule();
    ExpectMatchesFile(built, RepositoryPath("resources/MODULE/198-dezipper.bin"));
    if (RegenerateFixtures())
        return;
    CResourceData embedded;
    ASSERT_TRUE(FindEmbeddedResource("MODULE", 198u, &embedded));
    EXPECT_TRUE(Bytes(embedded.data, embedded.data + embedded.size) == built) << "rebuild to embed";
}

TEST_F(DezipperTest, GlideLengthIsWholeBlocksOfTheDuration)
{
    struct
    {
        float ms, rate;
        int length;
    } cases[] = { { 0.0f, 44100.0f, 1664 }, { 40.0f, 44100.0f, 1664 }, { 10.0f, 44100.0f, 384 },
                  { 40.0f, 48000.0f, 1920 }, { 1.0f, 44100.0f, 0 }, { 1e30f, 44100.0f, 2147483520 },
                  { std::nanf(""), 44100.0f, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.length, CInstDezip2::GlideLength(c.ms, c.rate)) << c.ms << " ms at " << c.rate;
}

// Both kinds: the module's Int constant holds the length from "Dur" (left at
// 0: 40 ms); a trigger on "Dur" recomputes it; the stream through the
// module glides at 1/length per sample.
TEST_F(DezipperTest, SmoothsAStreamOverTheDuration)
{
    for (int kind : { 534, 535 })
    {
        CStreamHarness& h = m_h;
        auto* pDezip = static_cast<CInstDezip2*>(
            kind == 534 ? h.Add<CInstDezip>(Kind(kind)) : h.Add<CInstDezip2>(Kind(kind)));
        ASSERT_EQ(2, pDezip->GetInputCount()) << kind;
        m_pGlide = GlideOf(pDezip);
        ASSERT_NE(nullptr, m_pGlide);
        CEventSource* pDur = AddEventSource(ConnFloat);
        ASSERT_NE(nullptr, h.Link(pDur, 0, pDezip, 1));
        pDezip->StartRunning();
        CInstInput* pLengthIn = m_pGlide->GetInputAt(1);
        EXPECT_EQ(1664.0f, pLengthIn->R2L_GetFloat(h.Synth().NewTriggerId())) << kind;
        pDur->m_float = 10.0f;
        pDezip->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
        EXPECT_EQ(384.0f, pLengthIn->R2L_GetFloat(h.Synth().NewTriggerId())) << kind;

        Wire(pDezip, 1);
        // The engine measures, marks and compiles through the module.
        ASSERT_TRUE(h.Compile());
        EXPECT_EQ(0u, h.Messages().GetCount());
        SetLanes(0, { 0.0f, 0.0f, 0.0f, 0.0f });
        h.Run(128, 0);
        SetLanes(0, { 1.0f, 1.0f, 1.0f, 1.0f });
        std::vector<float> out;
        for (const CLanes& lanes : h.RunAndRecord(m_pGlide, 0, 385, 128))
            out.push_back(lanes[0]);
        EXPECT_FLOAT_EQ(1.0f / 384.0f, out[0]) << kind;
        EXPECT_NEAR(1.0f, out[383], 1e-5f) << kind;
        EXPECT_EQ(1.0f, out[384]) << kind;
        pDezip->StopRunning();
    }
}
