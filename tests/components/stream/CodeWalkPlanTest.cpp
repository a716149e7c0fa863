// The flat walks (CCodeWalkPlan) against the recursive walks they replace,
// kept here as the reference: the same sizes and the same bytes in every
// code section, the same initial values in every lane, on graphs that mix
// components walked from the lists with components that walk themselves,
// summing inputs, feedback, stream taps and a poly section.
#include "tests/support/StreamHarness.h"

#include "audio/SoundProcess.h"
#include "audio/StreamProgram.h"
#include "catalogue/ConnType.h"
#include "codegen/CodeWalkPlan.h"
#include "components/stream/PolyToMono.h"
#include "components/stream/VoicesToPoly.h"
#include "core/InstInput.h"
#include "platform/mem/LowMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A code component whose walks are the base's own, so the plan lists it.
class CPlainCodeInst : public CInstDynBase2
{
public:
    using CInstDynBase2::CInstDynBase2;
    bool SetText(const CString& text)
    {
        m_codeText = text;
        RebuildCode();
        return m_code != nullptr;
    }
};

// Its lanes walk themselves (through the base's walk all the same).
class CLaneWalkerInst : public CPlainCodeInst
{
public:
    using CPlainCodeInst::CPlainCodeInst;
    bool HasPlainInitLanes() const override { return false; }
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override
    {
        m_lanesWalked++;
        return CPlainCodeInst::R2L_InitSound(passId, pVoices, lane, outIndex);
    }
    int m_lanesWalked = 0;
};

// "mov eax,base+section" in every section: the bytes show whose code
// came in which order; a variable with an initial value of its own.
CString MarkerText(int base)
{
    CString text;
    text.Format("float k=%d.5;stage 1;mov eax,%d;stage2;mov eax,%d;stage 3;mov eax,%d;stage 0;mov eax,%d;",
                base, base + 1, base + 2, base + 3, base + 0);
    return text;
}

struct CSectionResult
{
    int measured = 0;
    std::vector<uint8_t> bytes;
};

class CodeWalkPlanTest : public ::testing::Test
{
protected:
    CInst* Plain(int base, int inputs, int outputs = 1)
    {
        auto* p = h.Add<CPlainCodeInst>(h.MakeMonoKind(inputs, outputs));
        EXPECT_TRUE(p->SetText(MarkerText(base)));
        EXPECT_TRUE(p->HasPlainCodeStages());
        return p;
    }
    CInst* Walker(int base, int inputs, int outputs = 1)
    {
        CTestCodeInst* p = h.AddCode(MarkerText(base), inputs, outputs);
        EXPECT_NE(nullptr, p);
        return p;
    }

    // The recursive walk of the roots in order, under fresh pass ids.
    CSectionResult Former(const CStreamRootList& roots, int section)
    {
        CSectionResult r;
        const uint32_t measureId = h.Synth().NewTriggerId();
        for (const CStreamRoot& root : roots)
            r.measured += root.pInput ? root.pInput->R2L_GetCodeSize(measureId, section)
                                      : root.pInst->R2L_GetCodeSize(measureId, section, -1);
        r.bytes.assign(size_t(r.measured), 0xCC);
        int position = 0;
        const uint32_t passId = h.Synth().NewTriggerId();
        for (const CStreamRoot& root : roots)
        {
            if (root.pInput)
                root.pInput->R2L_Compile(passId, DataBase(), section, r.bytes.data(), position);
            else
                root.pInst->R2L_Compile(passId, DataBase(), section, r.bytes.data(), position, -1);
        }
        r.bytes.resize(size_t(position));
        return r;
    }

    CSectionResult Planned(const CStreamRootList& roots, int section)
    {
        CCodeWalkPlan plan;
        plan.Clear();
        for (const CStreamRoot& root : roots)
        {
            if (root.pInput)
                plan.RecordInput(root.pInput);
            else
                plan.RecordRoot(root.pInst);
        }
        CSectionResult r;
        r.measured = plan.Measure(h.Synth().NewTriggerId(), section);
        r.bytes.assign(size_t(r.measured), 0xCC);
        int position = 0;
        plan.Compile(h.Synth().NewTriggerId(), DataBase(), section, r.bytes.data(), position);
        r.bytes.resize(size_t(position));
        return r;
    }

    int DataBase() { return int(LowAddress32(h.Data())); }

    // The data area after the recursive walk's lanes, root by root, from
    // a filled area.
    std::vector<uint8_t> FormerLanes(const CStreamRootList& roots)
    {
        CSoundProcess* pVoices = h.Program().GetSoundProcess();
        std::memset(h.Data(), 0xA5, size_t(h.Program().GetDataSize()));
        const uint32_t passId = h.Synth().NewTriggerId();
        for (const CStreamRoot& root : roots)
        {
            for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
            {
                if (root.pInput)
                    root.pInput->R2L_InitSound(passId, pVoices, lane);
                else
                    root.pInst->R2L_InitSound(passId, pVoices, lane, -1);
            }
        }
        return std::vector<uint8_t>(h.Data(), h.Data() + h.Program().GetDataSize());
    }

    std::vector<uint8_t> PlannedLanes(const CStreamRootList& roots)
    {
        std::memset(h.Data(), 0xA5, size_t(h.Program().GetDataSize()));
        CCodeWalkPlan plan;
        plan.ClearLanes();
        for (const CStreamRoot& root : roots)
        {
            if (root.pInput)
                plan.RecordLaneInput(root.pInput);
            else
                plan.RecordLaneRoot(root.pInst);
        }
        plan.InitLanes(h.Synth().NewTriggerId(), h.Program().GetSoundProcess(), CSoundProcess::kLaneCount);
        return std::vector<uint8_t>(h.Data(), h.Data() + h.Program().GetDataSize());
    }

    // Every section, measured and written both ways, and every lane's
    // initial values, after the engine's compile laid the data out.
    void ExpectSameAsFormer(const CStreamRootList& roots, float k = 100.5f)
    {
        ASSERT_TRUE(h.Compile());
        const std::vector<uint8_t> former = FormerLanes(roots);
        EXPECT_EQ(former, PlannedLanes(roots));
        EXPECT_NE(former.end(), std::search(former.begin(), former.end(), reinterpret_cast<const uint8_t*>(&k),
                                            reinterpret_cast<const uint8_t*>(&k) + 4))
            << "a component's initial value is among the lanes";
        for (int section = 0; section < 4; section++)
        {
            SCOPED_TRACE(section);
            const CSectionResult former = Former(roots, section);
            const CSectionResult planned = Planned(roots, section);
            EXPECT_FALSE(former.bytes.empty());
            EXPECT_EQ(former.measured, planned.measured);
            EXPECT_EQ(former.bytes, planned.bytes);
        }
    }

    CStreamRootList SinkRoots(std::initializer_list<CTestStreamSink*> sinks)
    {
        CStreamRootList roots;
        for (CTestStreamSink* pSink : sinks)
            roots.push_back({ pSink->GetInputAt(0), nullptr });
        return roots;
    }

    CStreamHarness h;
};
}

TEST_F(CodeWalkPlanTest, ChainsSumsAndSharedSourcesGiveTheFormerBytes)
{
    // a -> b -> sum(b, c, c's second output, w) -> sink; w walks itself and
    // reads a again; a second sink reads c and a itself.
    CInst* pA = Plain(100, 0);
    CInst* pB = Plain(200, 1);
    CInst* pC = Plain(300, 1, 2);
    CInst* pW = Walker(400, 1);
    CInst* pSum = Plain(500, 2);
    h.Link(pA, 0, pB, 0);
    h.Link(pA, 0, pC, 0);
    h.Link(pA, 0, pW, 0);
    h.Link(pB, 0, pSum, 0);
    h.Link(pC, 0, pSum, 0);
    h.Link(pC, 1, pSum, 0);
    h.Link(pW, 0, pSum, 0);
    h.Link(pW, 0, pSum, 1);
    CTestStreamSink* pFirst = h.AddSink();
    CTestStreamSink* pSecond = h.AddSink();
    h.Link(pSum, 0, pFirst, 0);
    h.Link(pC, 0, pSecond, 0);
    h.Link(pA, 0, pSecond, 0);
    ExpectSameAsFormer(SinkRoots({ pFirst, pSecond }));
}

TEST_F(CodeWalkPlanTest, ASumWhoseFirstLinkWalksItselfGiveTheFormerBytes)
{
    // The compile walks a summing input's first link before its mark and
    // again with the others: a component that walks itself is asked twice.
    CInst* pW = Walker(100, 1);
    CInst* pA = Plain(200, 0);
    CInst* pP = Plain(300, 1);
    CInst* pSum = Plain(400, 1);
    h.Link(pA, 0, pW, 0);
    h.Link(pW, 0, pSum, 0);
    h.Link(pP, 0, pSum, 0);
    h.Link(pA, 0, pP, 0);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pSum, 0, pSink, 0);
    h.Link(pW, 0, pSink, 0);
    ExpectSameAsFormer(SinkRoots({ pSink }));
}

TEST_F(CodeWalkPlanTest, FeedbackLoopsGiveTheFormerBytes)
{
    // Loops between listed components, and through a component that walks
    // itself and reaches the listed one that led to it.
    CInst* pA = Plain(100, 2);
    CInst* pB = Plain(200, 1);
    CInst* pW = Walker(300, 1);
    auto* pL = h.Add<CLaneWalkerInst>(h.MakeMonoKind(1, 1));
    ASSERT_TRUE(pL->SetText(MarkerText(600)));
    CInst* pC = Plain(400, 1);
    h.Link(pB, 0, pL, 0);
    h.Link(pL, 0, pA, 0);
    h.Link(pA, 0, pB, 0);
    h.Link(pW, 0, pA, 1);
    h.Link(pC, 0, pW, 0);
    h.Link(pA, 0, pC, 0);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pA, 0, pSink, 0);
    h.Link(pC, 0, pSink, 0);
    ExpectSameAsFormer(SinkRoots({ pSink }));
    EXPECT_LT(0, pL->m_lanesWalked);
}

TEST_F(CodeWalkPlanTest, TapRootsAndAPolySectionGiveTheFormerBytes)
{
    // MIDI to Poly -> code -> Poly to Mono -> plain -> sink, and two taps
    // (one listed, one walking itself) that read listed components.
    CInst* pSource = h.Add<CInstMidiToPoly>(
        h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
    auto* pVoice = h.Add<CPlainCodeInst>(h.MakeKind({ ConnPoly }, { ConnPoly }));
    ASSERT_TRUE(pVoice->SetText(MarkerText(100)));
    CInst* pSection = h.Add<CInstPolyToMono>(h.MakeKind({ ConnPoly }, { ConnMono, ConnString }, 8));
    h.Link(pSource, 0, pVoice, 0);
    h.Link(pVoice, 0, pSection, 0);
    CInst* pAfter = Plain(200, 1);
    h.Link(pSection, 0, pAfter, 0);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pAfter, 0, pSink, 0);
    CInst* pTapPlain = Plain(300, 1);
    CInst* pTapWalker = Walker(400, 1);
    h.Link(pAfter, 0, pTapPlain, 0);
    h.Link(pTapPlain, 0, pTapWalker, 0);
    h.Synth().AddMonoToFloat(pTapPlain);
    h.Synth().AddMonoToGraph(pTapWalker);
    CStreamRootList roots = SinkRoots({ pSink });
    roots.push_back({ nullptr, pTapPlain });
    roots.push_back({ nullptr, pTapWalker });
    ExpectSameAsFormer(roots, 200.5f);
    h.Synth().RemoveMonoToFloat(pTapPlain);
    h.Synth().RemoveMonoToGraph(pTapWalker);
}
