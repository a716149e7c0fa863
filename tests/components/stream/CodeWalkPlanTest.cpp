// The flat walks (CCodeWalkPlan) against the recursive walks they replace,
// kept here as the reference: the same sizes and the same bytes in every
// code section, the same initial values in every lane, on graphs that mix
// components walked from the lists with components that walk themselves,
// summing inputs, feedback, stream taps and a poly section. The offset
// pass likewise: the former recursive pass with the former per-component
// layout (its text kept here) and the present one, replayed from the list,
// give the same data layout, relocated code and lanes.
#include "tests/support/StreamHarness.h"

#include "asm/Var.h"
#include "audio/SoundProcess.h"
#include "audio/StreamProgram.h"
#include "catalogue/ConnType.h"
#include "codegen/CodeWalk.h"
#include "codegen/CodeWalkPlan.h"
#include "components/stream/PolyToMono.h"
#include "components/stream/VoicesToPoly.h"
#include "core/InstInput.h"
#include "platform/mem/LowMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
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

// The offset pass of a code component as it was before the variables'
// roles were kept from build to build: connector operands found by a scan
// of the names per build, private variables picked by their names.
namespace former
{
CVar* FindConnectorVar(const CCode& code, const char* prefix, int index)
{
    for (int i = 0; i < code.GetVarCount(); i++)
    {
        CVar* pVar = code.GetVar(i);
        if (ConnectorOperandIndex(pVar->m_name, prefix) == index)
            return pVar;
    }
    return nullptr;
}

void AllocateCodeOffsets(CInst& inst, CCode* pCode, uint32_t passId, int& offset, int outputBlockBytes,
                         std::vector<int>& outOffsets)
{
    outOffsets.clear();
    if (pCode)
    {
        for (int i = 0; i < inst.GetOutputCount(); i++)
        {
            if (CVar* pVar = FindConnectorVar(*pCode, "out", i))
                pCode->SetVarAddress(pVar, offset + outputBlockBytes * i);
        }
    }
    for (int i = 0; i < inst.GetOutputCount(); i++)
    {
        outOffsets.push_back(offset);
        offset += outputBlockBytes;
    }
    std::vector<CVar*> inputs;
    if (pCode)
    {
        for (int i = 0; i < inst.GetInputCount(); i++)
            inputs.push_back(FindConnectorVar(*pCode, "in", i));
    }
    for (int i = 0; i < inst.GetInputCount(); i++)
        inst.GetInputAt(short(i))->R2L_AllocateOffsets(passId, offset);
    if (!pCode)
        return;
    for (int i = 0; i < pCode->GetVarCount(); i++)
    {
        CVar* pVar = pCode->GetVar(i);
        if (IsConnectorOperand(pVar->m_name))
            continue;
        pCode->SetVarAddress(pCode->FindVar(pVar->m_name), offset);
        offset += pVar->GetDataSize();
    }
    for (int i = 0; i < inst.GetInputCount(); i++)
    {
        if (inputs[size_t(i)])
            pCode->SetVarAddress(inputs[size_t(i)], inst.GetInputAt(short(i))->R2L_GetOffset());
    }
}
}

// A listed component; while s_former is set, its offset pass is the former
// text and it walks itself (offsets and code sections), so the engine's
// build is the recursive walk the lists replace.
class CLayoutInst : public CPlainCodeInst
{
public:
    using CPlainCodeInst::CPlainCodeInst;
    static inline bool s_former = false;
    bool HasPlainCodeStages() const override { return !s_former; }
    bool HasPlainOffsets() const override { return !s_former; }
    // Every lane's end, in order: which component, lane and output index.
    static inline std::vector<std::tuple<const CInst*, int, int>> s_lanesBuilt;
    void* OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int extra) override
    {
        s_lanesBuilt.emplace_back(this, lane, extra);
        return CPlainCodeInst::OnCodeBuilt(passId, pVoices, lane, extra);
    }
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override
    {
        if (!s_former)
            CPlainCodeInst::R2L_AllocateOffsets(passId, offset, outIndex);
        else if (FirstVisit(m_allocPass, passId))
            former::AllocateCodeOffsets(*this, GetCodeObject(), passId, offset, 16, m_outOffsets);
    }
};

// Listed for the code sections, but with an offset pass of its own (as a
// double or frame component has: other block sizes): the list asks it and
// passes over its inputs' steps.
class COwnOffsetsInst : public CPlainCodeInst
{
public:
    using CPlainCodeInst::CPlainCodeInst;
    bool HasPlainOffsets() const override { return false; }
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/) override
    {
        m_ownPasses++;
        AllocateOffsets(passId, offset, 48);
    }
    int m_ownPasses = 0;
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
// came in which order; a variable with an initial value of its own. Its
// other variables and operands show the layout in the relocated bytes:
// two inputs and two outputs whether the component has them or not, an
// array and an int of other sizes, a repeated name (the first one is
// addressed) and names that begin like connector operands ("inner",
// "outer": no storage of their own).
CString MarkerText(int base)
{
    CString text;
    text.Format("float k=%d.5;float table[3]=0.25;int n=%d;float inner=2.0;float outer=3.0;float k=7.0;"
                "stage 1;mov eax,%d;movaps xmm0,in0;addps xmm0,in1;addps xmm0,k;movaps out0,xmm0;"
                "stage2;mov eax,%d;movaps xmm1,n;movaps out1,xmm1;movaps xmm2,inner;movaps xmm3,outer;"
                "movaps xmm4,table;stage 3;mov eax,%d;stage 0;mov eax,%d;movaps xmm0,in1;",
                base, base, base + 1, base + 2, base + 3, base + 0);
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
        auto* p = h.Add<CLayoutInst>(h.MakeMonoKind(inputs, outputs));
        EXPECT_TRUE(p->SetText(MarkerText(base)));
        EXPECT_TRUE(p->HasPlainCodeStages());
        m_listed.push_back(p);
        return p;
    }
    COwnOffsetsInst* OwnOffsets(int base, int inputs, int outputs = 1)
    {
        auto* p = h.Add<COwnOffsetsInst>(h.MakeMonoKind(inputs, outputs));
        EXPECT_TRUE(p->SetText(MarkerText(base)));
        m_listed.push_back(p);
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

    // The code sections' list of the roots in order.
    static void RecordWalk(const CStreamRootList& roots, CCodeWalkPlan& plan)
    {
        plan.Clear();
        for (const CStreamRoot& root : roots)
        {
            if (root.pInput)
                plan.RecordInput(root.pInput);
            else
                plan.RecordRoot(root.pInst);
        }
    }

    CSectionResult Planned(const CStreamRootList& roots, int section)
    {
        CCodeWalkPlan plan;
        RecordWalk(roots, plan);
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

    // What the offset pass decides, as the engine's compile leaves it: the
    // data size, every listed component's output blocks, its variables'
    // addresses and relocated stage bytes, its inputs' offsets, and the data
    // area after the initial values and the init program.
    struct CLayout
    {
        int dataSize = 0;
        std::vector<int> offsets;
        std::vector<uint8_t> stages;
        std::vector<uint8_t> data;
        bool operator==(const CLayout&) const = default;
    };
    CLayout Layout(bool former)
    {
        CLayoutInst::s_former = former;
        const bool built = h.Compile();
        CLayoutInst::s_former = false;
        EXPECT_TRUE(built);
        CLayout l;
        l.dataSize = h.Program().GetDataSize();
        for (CInstDynBase2* p : m_listed)
        {
            l.offsets.insert(l.offsets.end(), p->GetOutputOffsets().begin(), p->GetOutputOffsets().end());
            for (int i = 0; i < p->GetInputCount(); i++)
                l.offsets.push_back(p->GetInputAt(short(i))->R2L_GetOffset());
            const CCode* pCode = p->GetCodeObject();
            for (int i = 0; i < pCode->GetVarCount(); i++)
                l.offsets.push_back(pCode->GetVar(i)->m_address);
            for (int s = 0; s < CODE_STAGE_COUNT; s++)
                l.stages.insert(l.stages.end(), pCode->GetStage(s), pCode->GetStage(s) + pCode->GetStageSize(s));
        }
        l.data.assign(h.Data(), h.Data() + h.Program().GetDataSize());
        return l;
    }

    // Every section, measured and written both ways, and every lane's
    // initial values, after the engine's compile laid the data out; the
    // layout, by the former offset pass and the present one.
    // The lanes from the code sections' list, where it stands for their walk.
    std::vector<uint8_t> WalkLanes(const CStreamRootList& roots, bool listedOffsets, bool listedLanes)
    {
        std::memset(h.Data(), 0xA5, size_t(h.Program().GetDataSize()));
        CCodeWalkPlan plan;
        RecordWalk(roots, plan);
        // The offset pass and the lanes come from it unless a stream
        // constant's owner or a component's own lanes' walk forbids it.
        EXPECT_EQ(listedOffsets, plan.ReplaysOffsets());
        EXPECT_EQ(listedLanes, plan.ReplaysLanes());
        if (plan.ReplaysLanes())
            plan.InitLanesFromWalk(h.Synth().NewTriggerId(), h.Program().GetSoundProcess(), CSoundProcess::kLaneCount);
        else
            FormerLanes(roots);
        return std::vector<uint8_t>(h.Data(), h.Data() + h.Program().GetDataSize());
    }

    void ExpectSameAsFormer(const CStreamRootList& roots, float k = 100.5f, bool listedOffsets = true,
                            bool listedLanes = true)
    {
        const CLayout formerLayout = Layout(true);
        const CLayout layout = Layout(false);
        EXPECT_EQ(formerLayout.dataSize, layout.dataSize);
        EXPECT_EQ(formerLayout.offsets, layout.offsets);
        EXPECT_EQ(formerLayout.stages, layout.stages);
        EXPECT_EQ(formerLayout.data, layout.data);
        EXPECT_GT(std::count_if(layout.offsets.begin(), layout.offsets.end(), [](int o) { return o > 0; }),
                  3 * int(m_listed.size()))
            << "the variables were laid out";
        CLayoutInst::s_lanesBuilt.clear();
        const std::vector<uint8_t> former = FormerLanes(roots);
        const auto formerBuilt = CLayoutInst::s_lanesBuilt;
        EXPECT_FALSE(formerBuilt.empty());
        CLayoutInst::s_lanesBuilt.clear();
        EXPECT_EQ(former, PlannedLanes(roots));
        EXPECT_EQ(formerBuilt, CLayoutInst::s_lanesBuilt);
        CLayoutInst::s_lanesBuilt.clear();
        EXPECT_EQ(former, WalkLanes(roots, listedOffsets, listedLanes));
        EXPECT_EQ(formerBuilt, CLayoutInst::s_lanesBuilt) << "every lane's end in the walk's order";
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

    void ExpectConstantLayout(bool listedBefore);

    CStreamHarness h;
    std::vector<CInstDynBase2*> m_listed;   // the components whose layout is compared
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
    m_listed.push_back(pL);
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
    ExpectSameAsFormer(SinkRoots({ pSink }), 100.5f, true, false);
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
    m_listed.push_back(pVoice);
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

TEST_F(CodeWalkPlanTest, ComponentsWithTheirOwnOffsetPassGiveTheFormerLayout)
{
    // o1 walks its own offsets and reaches a, which the list recorded under
    // o1 only; b reaches a again and sums o1 with o2, whose own pass finds
    // its input laid out by then; o2 is a root of its own as well.
    CInst* pA = Plain(100, 0);
    COwnOffsetsInst* pO1 = OwnOffsets(200, 1);
    COwnOffsetsInst* pO2 = OwnOffsets(300, 1, 2);
    CInst* pB = Plain(400, 2);
    h.Link(pA, 0, pO1, 0);
    h.Link(pA, 0, pO2, 0);
    h.Link(pO1, 0, pB, 0);
    h.Link(pO2, 1, pB, 0);
    h.Link(pA, 0, pB, 1);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pB, 0, pSink, 0);
    h.Link(pO2, 0, pSink, 0);
    h.Synth().AddMonoToFloat(pO2);
    CStreamRootList roots = SinkRoots({ pSink });
    roots.push_back({ nullptr, pO2 });
    ExpectSameAsFormer(roots);
    EXPECT_LT(0, pO1->m_ownPasses);
    EXPECT_EQ(pO2->GetOutputOffsets()[0] + 48, pO2->GetOutputOffsets()[1]) << "its own block size";
    h.Synth().RemoveMonoToFloat(pO2);
}

// c's Float output feeds a stream input of b as a constant: the offset
// pass and the lanes' walk stop there (the constant's own lanes). Where the
// list reaches c first through the constant (its inputs follow), both are
// walked recursively; where b's first input reached c through its stream
// output before, the list lays the constant out at its place.
void CodeWalkPlanTest::ExpectConstantLayout(bool listedBefore)
{
    CInst* pA = Plain(100, 0);
    auto* pC = h.Add<CLayoutInst>(h.MakeKind({ ConnMono }, { ConnMono, ConnFloat }));
    ASSERT_TRUE(pC->SetText(MarkerText(200)));
    m_listed.push_back(pC);
    CInst* pD = Plain(400, 0);
    CInst* pB = Plain(300, 3);
    h.Link(pA, 0, pC, 0);
    h.Link(pC, listedBefore ? 0 : 1, pB, 0);
    h.Link(pD, 0, pB, 1);
    h.Link(pC, listedBefore ? 1 : 0, pB, 2);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pB, 0, pSink, 0);
    ExpectSameAsFormer(SinkRoots({ pSink }), 100.5f, listedBefore, listedBefore);
}

TEST_F(CodeWalkPlanTest, AStreamConstantMetFirstGivesTheFormerLayout)
{
    ExpectConstantLayout(false);
}

TEST_F(CodeWalkPlanTest, AStreamConstantOfAListedComponentGivesTheFormerLayout)
{
    ExpectConstantLayout(true);
}

TEST_F(CodeWalkPlanTest, TheHighestOutputIndexReachesTheComponentFromTheLists)
{
    // A connector's index runs to 255. The walk reaches a through its last
    // output first: its offsets and every lane of it are told that index, as
    // the recursive walk tells it.
    constexpr int kLastOutput = 255;
    CInst* pA = Plain(100, 0, kLastOutput + 1);
    CInst* pB = Plain(200, 2);
    h.Link(pA, kLastOutput, pB, 0);
    h.Link(pA, 0, pB, 1);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pB, 0, pSink, 0);
    ExpectSameAsFormer(SinkRoots({ pSink }));
    for (int lane = 0; lane < CSoundProcess::kLaneCount; lane++)
    {
        EXPECT_NE(CLayoutInst::s_lanesBuilt.end(),
                  std::find(CLayoutInst::s_lanesBuilt.begin(), CLayoutInst::s_lanesBuilt.end(),
                            std::make_tuple(static_cast<const CInst*>(pA), lane, kLastOutput)))
            << "lane " << lane;
    }
}
