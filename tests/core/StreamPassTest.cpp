// Stream passes through connectors: sum slots and the summing code of
// inputs with several links (run natively on low executable memory), the
// single-link shortcut, the named (Bus) slots, the type rules and the compile
// collection over a loop.
#include "SchematicTestSupport.h"

#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "platform/mem/ExecMemory.h"
#include "platform/mem/GeneratedCode.h"
#include "platform/mem/LowMemory.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// A stream producer: one 16-byte block per output, handed out once per pass.
class CProducer : public CInst
{
public:
    using CInst::CInst;
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override
    {
        if (passId == m_allocated)
            return;
        m_allocated = passId;
        m_offset = offset;
        offset += 16;
    }
    int R2L_GetOffset(int) override { return m_offset; }
    void R2L_Compile(uint32_t, int, int section, uint8_t*, int&, int) override { compiles.push_back(section); }
    int R2L_GetCodeSize(uint32_t, int section, int) override { return section == 1 ? 5 : 0; }
    void R2L_InitData(uint32_t, StreamInitContext*, int) override { initData++; }
    void* R2L_InitSound(uint32_t, CSoundProcess*, int, int) override { initSound++; return nullptr; }

    uint32_t m_allocated = 0xFFFFFFFF;
    int m_offset = 0;
    std::vector<int> compiles;
    int initData = 0;
    int initSound = 0;
};

class SumSlotTest : public testing::Test
{
protected:
    // n producers into input 0 of a consumer whose input has type inType.
    void Build(int n, int inType = ConnMono)
    {
        m_pConsumer = s.Add(s.MakeKind({ inType }, {}));
        for (int k = 0; k < n; k++)
        {
            m_producers.push_back(s.Add<CProducer>(s.MakeKind({}, { ConnMono })));
            s.Link(m_producers.back(), 0, m_pConsumer, 0);
        }
    }
    CInstInput* In() { return m_pConsumer->GetInputAt(0); }

    CTestSchematic s;
    CInst* m_pConsumer = nullptr;
    std::vector<CProducer*> m_producers;
};

TEST_F(SumSlotTest, OneLinkReadsTheProducerBlockDirectly)
{
    Build(1);
    int offset = 4192;
    In()->R2L_AllocateOffsets(1, offset);
    EXPECT_EQ(4208, offset);                // the producer's block only
    EXPECT_EQ(4192, In()->R2L_GetOffset());
    uint8_t code[64];
    int position = 0;
    In()->R2L_Compile(2, 0, 1, code, position);
    EXPECT_EQ(0, position);                 // no code of its own
    EXPECT_EQ(5, In()->R2L_GetCodeSize(2, 1));
}

TEST_F(SumSlotTest, ThreeLinksEmitLoadAddAddStoreOnce)
{
    Build(3);
    int offset = 4192;
    In()->R2L_AllocateOffsets(10, offset);
    In()->R2L_AllocateOffsets(10, offset);          // same pass: nothing more
    EXPECT_EQ(4192 + 16 + 3 * 16, offset);
    EXPECT_EQ(4192, In()->R2L_GetOffset());         // the sum slot
    EXPECT_EQ(4208, m_producers[0]->m_offset);

    uint8_t code[64] = {};
    int position = 0;
    In()->R2L_Compile(11, 0, 1, code, position);
    ASSERT_EQ(28, position);
    const uint8_t expected[28] = {
        0x0F, 0x28, 0x85, 0x70, 0x10, 0x00, 0x00,   // movaps xmm0, [ebp + 4208]
        0x0F, 0x58, 0x85, 0x80, 0x10, 0x00, 0x00,   // addps xmm0, [ebp + 4224]
        0x0F, 0x58, 0x85, 0x90, 0x10, 0x00, 0x00,   // addps xmm0, [ebp + 4240]
        0x0F, 0x29, 0x85, 0x60, 0x10, 0x00, 0x00,   // movaps [ebp + 4192], xmm0
    };
    EXPECT_EQ(0, std::memcmp(expected, code, sizeof(expected)));
    // The first producer is asked once before the stamp and once after it.
    EXPECT_EQ((std::vector<int> { 1, 1 }), m_producers[0]->compiles);
    EXPECT_EQ((std::vector<int> { 1 }), m_producers[2]->compiles);

    In()->R2L_Compile(11, 0, 1, code, position);
    EXPECT_EQ(28, position);                        // same pass: nothing more
    // The measured size holds the producers' code and the summing code.
    EXPECT_EQ(3 * 5 + 28, In()->R2L_GetCodeSize(11, 1));

    // Other sections are passed on without summing code.
    position = 0;
    In()->R2L_Compile(11, 0, 2, code, position);
    EXPECT_EQ(0, position);
}

TEST_F(SumSlotTest, SummingCodeRunsAndFillsTheSumSlot)
{
    Build(3);
    int offset = 4192;
    In()->R2L_AllocateOffsets(20, offset);
    CExecMemory exec(64);
    uint8_t* p = exec.Data();
    int position = 0;
    p[position++] = 0x55;                           // push ebp
    p[position++] = 0x89;                           // mov ebp, edi
    p[position++] = 0xFD;
    In()->R2L_Compile(21, 0, 1, p, position);
    p[position++] = 0x5D;                           // pop ebp
    p[position++] = 0xC3;                           // ret

    auto* pData = static_cast<float*>(LowCalloc(offset, 1, 16));
    const float blocks[3][4] = { { 1, 2, 3, 4 }, { 10, 20, 30, 40 }, { 0.5f, -1, 100, 0 } };
    for (int k = 0; k < 3; k++)
        std::memcpy(pData + m_producers[k]->m_offset / 4, blocks[k], sizeof(blocks[k]));
    RunGeneratedCode(exec.Data(), pData, 0);
    const float* pSum = pData + In()->R2L_GetOffset() / 4;
    for (int lane = 0; lane < 4; lane++)
        EXPECT_EQ(blocks[0][lane] + blocks[1][lane] + blocks[2][lane], pSum[lane]) << lane;
    LowFree(pData);
}

TEST_F(SumSlotTest, InitialisationPassesRunOncePerPass)
{
    Build(2);
    In()->R2L_InitData(5, nullptr);
    In()->R2L_InitData(5, nullptr);
    In()->R2L_InitSound(5, nullptr, 0);             // shares the stamp with the data pass
    In()->R2L_InitSound(5, nullptr, 1);             // another sound argument: again
    for (CProducer* p : m_producers)
    {
        EXPECT_EQ(1, p->initData);
        EXPECT_EQ(1, p->initSound);
    }
}

struct TypeRuleCase
{
    int inType;
    bool takesPasses;
};

void PrintTo(const TypeRuleCase& c, std::ostream* os)
{
    *os << ConnTypeName(ConnTypeToNameIndex(c.inType)).GetString();
}

class StreamTypeRuleTest : public SumSlotTest, public testing::WithParamInterface<TypeRuleCase>
{
};

TEST_P(StreamTypeRuleTest, OnlyStreamTemplateAndUntypedInputsTakeThePasses)
{
    Build(2, GetParam().inType);
    int offset = 100;
    In()->R2L_AllocateOffsets(1, offset);
    EXPECT_EQ(GetParam().takesPasses ? 148 : 100, offset);
    EXPECT_EQ(GetParam().takesPasses ? 100 : 0, In()->R2L_GetOffset());
}

INSTANTIATE_TEST_SUITE_P(Types, StreamTypeRuleTest, testing::Values(
    TypeRuleCase { ConnMono, true }, TypeRuleCase { ConnPoly, true }, TypeRuleCase { ConnStreamBoolean, true },
    TypeRuleCase { ConnTemplate, true }, TypeRuleCase { ConnFloat, false }, TypeRuleCase { ConnString, false }), PrintedName());

// A Float value feeding a Mono input next to a stream producer: the summing
// code adds the producer's block and the Float output's lane block.
TEST(MixedSumTest, FloatLanesJoinTheSum)
{
    struct CFloatSource : public CInst
    {
        using CInst::CInst;
        float R2L_GetFloat(uint32_t, int) override { return 0.5f; }
    };
    CTestSchematic s;
    CInst* pConsumer = s.Add(s.MakeKind({ ConnMono }, {}));
    auto* pProducer = s.Add<CProducer>(s.MakeKind({}, { ConnMono }));
    auto* pValue = s.Add<CFloatSource>(s.MakeKind({}, { ConnFloat }));
    s.Link(pProducer, 0, pConsumer, 0);
    s.Link(pValue, 0, pConsumer, 0);
    CInstInput* pIn = pConsumer->GetInputAt(0);

    auto* pProcess = new CSoundProcess(nullptr, 8192);
    int offset = CSoundProcess::kFirstFreeOffset;
    pIn->R2L_AllocateOffsets(1, offset);
    pIn->R2L_InitSound(2, pProcess, 0);             // writes the Float lanes
    CExecMemory exec(64);
    int position = 0;
    exec.Data()[position++] = 0x55;
    exec.Data()[position++] = 0x89;
    exec.Data()[position++] = 0xFD;
    pIn->R2L_Compile(3, 0, 1, exec.Data(), position);
    exec.Data()[position++] = 0x5D;
    exec.Data()[position++] = 0xC3;

    auto* pData = reinterpret_cast<float*>(pProcess->GetDataArea());
    const float block[4] = { 1, 2, 3, 4 };
    std::memcpy(pData + pProducer->m_offset / 4, block, sizeof(block));
    RunGeneratedCode(exec.Data(), pData, 0);
    const float* pSum = pData + pIn->R2L_GetOffset() / 4;
    for (int lane = 0; lane < 4; lane++)
        EXPECT_EQ(block[lane] + 0.5f, pSum[lane]);
    pProcess->Destroy(nullptr);
}

// ---- Named slots

class CBusSource : public CInst
{
public:
    using CInst::CInst;
    void R2L_BusGetNames(uint32_t, CStringArray* pNames, int) override
    {
        for (const char* name : names)
            pNames->Add(name);
    }
    int R2L_BusGetOffset(CString name, int) override { return name == "b" ? 16 * base : 0; }
    std::vector<const char*> names;
    int base = 0;
};

TEST(BusSlotTest, EveryCarriedNameGetsASlotAndLookupsTakeTheFirst)
{
    CTestSchematic s;
    CInst* pConsumer = s.Add(s.MakeKind({ ConnBus }, {}));
    auto* pFirst = s.Add<CBusSource>(s.MakeKind({}, { ConnBus }));
    auto* pSecond = s.Add<CBusSource>(s.MakeKind({}, { ConnBus }));
    pFirst->names = { "a", "b" };
    pSecond->names = { "b", "c" };
    pFirst->base = 1;
    pSecond->base = 2;
    s.Link(pFirst, 0, pConsumer, 0);
    s.Link(pSecond, 0, pConsumer, 0);
    CInstInput* pIn = pConsumer->GetInputAt(0);

    int offset = 1000;
    pIn->R2L_BusAllocateOffsets("a", 1, offset);
    EXPECT_EQ(1064, offset);                        // a, b, b, c
    EXPECT_EQ(1000, pIn->R2L_BusGetOffset("a"));
    EXPECT_EQ(1016, pIn->R2L_BusGetOffset("b"));
    EXPECT_EQ(1048, pIn->R2L_BusGetOffset("c"));
    EXPECT_EQ(0, pIn->R2L_BusGetOffset("B"));      // exact comparison

    uint8_t code[64] = {};
    int position = 0;
    pIn->R2L_BusCompile("b", 2, 0, 1, code, position);
    ASSERT_EQ(21, position);
    EXPECT_EQ(0x10, code[3]);                       // load from the first source's block
    EXPECT_EQ(0x20, code[10]);                      // add the second's
    EXPECT_EQ(0x29, code[15]);
    EXPECT_EQ(1016 & 0xFF, code[17]);               // store into b's first slot
    pIn->R2L_BusCompile("b", 2, 0, 1, code, position);
    EXPECT_EQ(21, position);

    // A member without a slot has nowhere to store: no code.
    pIn->R2L_BusCompile("z", 3, 0, 1, code, position);
    EXPECT_EQ(21, position);
}

// ---- Compile collection

class CLoopMember : public CInst
{
public:
    using CInst::CInst;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int) override
    {
        entered++;
        Join(pList);
        GetOutputAt(0)->L2R_GetCompileInsts(passId, pList);
    }
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int) override
    {
        entered++;
        Join(pList);
        GetInputAt(0)->CollectCompileInsts(passId, pList);
    }
    void Join(CObArray* pList)
    {
        for (CObject* p : *pList)
        {
            if (p == this)
                return;
        }
        pList->Add(this);
    }
    int entered = 0;
};

TEST(CompileCollectionTest, ALoopIsWalkedOnceAndEnds)
{
    CTestSchematic s;
    auto* pA = s.Add<CLoopMember>(s.MakeKind({ ConnMono }, { ConnMono }));
    auto* pB = s.Add<CLoopMember>(s.MakeKind({ ConnMono }, { ConnMono }));
    s.Link(pA, 0, pB, 0);
    s.Link(pB, 0, pA, 0);
    CObArray list;
    pA->GetOutputAt(0)->L2R_GetCompileInsts(1, &list);
    EXPECT_EQ(2, list.GetSize());
    EXPECT_EQ(1, pA->entered);
    EXPECT_EQ(1, pB->entered);

    // Float links are not stream links: the walk does not cross them.
    auto* pC = s.Add<CLoopMember>(s.MakeKind({ ConnFloat }, { ConnMono }));
    s.Link(pA, 0, pC, 0);
    CObArray again;
    pA->GetOutputAt(0)->L2R_GetCompileInsts(2, &again);
    EXPECT_EQ(0, pC->entered);
}

}
