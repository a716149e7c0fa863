// Tests of the stream conversions through the engine: int/float lanes in
// both program forms, Pack and Unpack, event values into streams, the table
// lookup with its patched copy, the capture, and factory registration.
#include "components/stream/StreamConvert.h"
#include "asm/AsmPass.h"
#include "audio/ProcessorFeatures.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "tests/components/stream/StreamMathsFixture.h"
#include "support/CaseNames.h"

#include <limits>
#include <ostream>
#include <vector>

// Unpack's forms by name in test names and failure messages; outside the
// unnamed namespace, where lookup by the enum's own namespace finds it.
static void PrintTo(CInstUnpack::EForms forms, std::ostream* os)
{
    *os << (forms == CInstUnpack::EForms::Avx ? "AVX" : forms == CInstUnpack::EForms::Sse41 ? "SSE41" : "SSE");
}

namespace
{

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

class StreamConvert : public CStreamMathsFixture
{
protected:
    void ExpectTheLanesOfTheFormerText(CInst* pNew, const CString& oldText, int inputs, int outputs);
};

// Both program forms run, whichever the processor flag chose for the class.
struct CFormCase
{
    const char* name;
    bool sse2;
};

// Failures name the case.
void PrintTo(const CFormCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class StreamConvertForms : public StreamConvert, public ::testing::WithParamInterface<CFormCase>
{
};

TEST_P(StreamConvertForms, PolyToPolyIntRoundsTiesToEvenAndSaturatesToIndefinite)
{
    CInst* p = Wire(m_h.AddCode(CInstPolyToPolyInt::ProgramText(GetParam().sse2), 1, 1), 1);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(m_h.Compile());
    const struct
    {
        CLanes in;
        CIntLanes expected;
    } cases[] = {
        { { 2.5f, 3.5f, -0.5f, 3.0e9f }, { 2, 4, 0, kIntMin } },
        { { -2.5f, -3.0e9f, 1.4999999f, 2147483520.0f }, { -2, kIntMin, 1, 2147483520 } },
    };
    for (const auto& c : cases)
    {
        SetLanes(0, c.in);
        RunOnce();
        EXPECT_EQ(IntLanes(p), c.expected) << GetParam().name;
    }
}

TEST_P(StreamConvertForms, PolyIntToPolyConvertsEveryLane)
{
    CInst* p = Wire(m_h.AddCode(CInstPolyIntToPoly::ProgramText(GetParam().sse2), 1, 1), 1);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(m_h.Compile());
    SetIntLanes(0, { kIntMin, -7, 16777217, 2147483647 });
    RunOnce();
    // 16777217 has no float: ties to even gives 16777216.
    EXPECT_EQ(m_h.OutputLanes(p, 0), (CLanes { -2147483648.0f, -7.0f, 16777216.0f, 2147483648.0f }))
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Forms, StreamConvertForms,
                         ::testing::Values(CFormCase { "SSE2", true }, CFormCase { "x87", false }), RowName());

TEST_F(StreamConvert, ClassComponentsRunTheirSharedPrograms)
{
    CInst* pToInt = AddWired<CInstPolyToPolyInt>(185, 1);
    CInst* pToFloat = m_h.Add<CInstPolyIntToPoly>(Kind(186));
    m_h.Link(pToInt, 0, pToFloat, 0);
    m_h.Link(pToFloat, 0, m_h.AddSink(), 0);
    ASSERT_TRUE(m_h.Compile());
    SetLanes(0, { 2.5f, 3.5f, -0.5f, 3.0e9f });
    RunOnce();
    EXPECT_EQ(IntLanes(pToInt), (CIntLanes { 2, 4, 0, kIntMin }));
    EXPECT_EQ(m_h.OutputLanes(pToFloat, 0), (CLanes { 2.0f, 4.0f, 0.0f, -2147483648.0f }));
}

TEST_F(StreamConvert, PackAndUnpackMoveLanes)
{
    CInst* pPack = m_h.Add<CInstPack>(Kind(205));
    for (int n = 0; n < 4; n++)
    {
        m_sources[n] = AddSource();
        m_h.Link(m_sources[n], 0, pPack, n);
    }
    CInst* pUnpack = m_h.Add<CInstUnpack>(Kind(206));
    m_h.Link(pPack, 0, pUnpack, 0);
    for (int n = 0; n < 4; n++)
        m_h.Link(pUnpack, n, m_h.AddSink(), 0);
    ASSERT_TRUE(m_h.Compile());
    // Only lane 0 of each mono input counts.
    SetLanes(0, { 1.0f, 91.0f, 92.0f, 93.0f });
    SetLanes(1, { 2.0f, 91.0f, 92.0f, 93.0f });
    SetLanes(2, { 3.0f, 91.0f, 92.0f, 93.0f });
    SetLanes(3, { 4.0f, 91.0f, 92.0f, 93.0f });
    RunOnce();
    EXPECT_EQ(m_h.OutputLanes(pPack, 0), (CLanes { 1.0f, 2.0f, 3.0f, 4.0f }));
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(m_h.OutputLanes(pUnpack, n), (CLanes { float(n + 1), 0.0f, 0.0f, 0.0f })) << "output " << n;
}

// Bit patterns of every kind of float: zeros, denormals, normals,
// infinities and quiet NaNs with payloads, then pseudo-random ones (a
// signalling NaN, which no stream code makes, the x87 texts quietened).
std::vector<uint32_t> FloatBitsSweep()
{
    std::vector<uint32_t> sweep = { 0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00400000u,
                                    0x00800000u, 0x3F800000u, 0xBF800000u, 0x7F7FFFFFu, 0x7F800000u,
                                    0xFF800000u, 0x7FC00000u, 0xFFC00000u, 0x7FC12345u, 0xFFFFFFFFu };
    uint32_t x = 12345;
    while (sweep.size() < 400)
    {
        x = x * 1664525u + 1013904223u;
        const bool signalling = (x & 0x7FC00000u) == 0x7F800000u && (x & 0x003FFFFFu) != 0;
        if (!signalling)
            sweep.push_back(x);
    }
    return sweep;
}

// A component whose text replaced an x87 one, beside that former text: both
// fed the same inputs (input n's lane k is sweep entry i + 5n + k), sample
// after sample, give the same bits in every lane of every output.
void StreamConvert::ExpectTheLanesOfTheFormerText(CInst* pNew, const CString& oldText, int inputs, int outputs)
{
    CTestCodeInst* pOld = m_h.AddCode(oldText, inputs, outputs);
    ASSERT_NE(nullptr, pOld);
    for (int n = 0; n < inputs; n++)
    {
        m_sources[n] = AddSource();
        m_h.Link(m_sources[n], 0, pNew, n);
        m_h.Link(m_sources[n], 0, pOld, n);
    }
    for (int n = 0; n < outputs; n++)
    {
        m_h.Link(pNew, n, m_h.AddSink(), 0);
        m_h.Link(pOld, n, m_h.AddSink(), 0);
    }
    ASSERT_TRUE(m_h.Compile());

    const std::vector<uint32_t> sweep = FloatBitsSweep();
    for (size_t i = 0; i < sweep.size(); i++)
    {
        for (int n = 0; n < inputs; n++)
        {
            CIntLanes lanes;
            for (int k = 0; k < 4; k++)
                lanes[size_t(k)] = int32_t(sweep[(i + size_t(5 * n + k)) % sweep.size()]);
            SetIntLanes(n, lanes);
        }
        RunOnce();
        for (int n = 0; n < outputs; n++)
            EXPECT_EQ(IntLanes(pOld, n), IntLanes(pNew, n)) << "sweep entry " << i << ", output " << n;
    }
}

// The Pack's text gathers its lanes in registers; the text it replaced
// loaded and stored each lane through the x87 stack.
TEST_F(StreamConvert, PackGivesTheLanesOfItsFormerX87Text)
{
    CString oldText;
    for (int n = 0; n < 4; n++)
        oldText.AppendFormat("fld in%d[0];\r\nfstp out0[%d];\r\n", n, n);
    ExpectTheLanesOfTheFormerText(m_h.Add<CInstPack>(Kind(205)), oldText, 4, 1);
}

// The Unpack's text writes each output whole from registers; the text it
// replaced loaded and stored lane 0 of each output through the x87 stack and
// left lanes 1 to 3 at their initial zeros.
CString FormerUnpackText()
{
    CString text;
    for (int n = 0; n < 4; n++)
        text.AppendFormat("fld in0[%d];\r\nfstp out%d[0];\r\n", n, n);
    return text;
}

TEST_F(StreamConvert, UnpackGivesTheLanesOfItsFormerX87Text)
{
    auto* pUnpack = m_h.Add<CInstUnpack>(Kind(206));
    ASSERT_NE(nullptr, pUnpack->GetCodeObject()) << pUnpack->GetBuildError().GetString();
    ExpectTheLanesOfTheFormerText(pUnpack, FormerUnpackText(), 1, 4);
}

// Every one of the Unpack's texts, whichever the processor made the class take.
class UnpackForms : public StreamConvert, public ::testing::WithParamInterface<CInstUnpack::EForms>
{
};

TEST_P(UnpackForms, TextGivesTheLanesOfTheFormerX87Text)
{
    if (GetParam() == CInstUnpack::EForms::Sse41 && !ProcessorHasSSE41())
        GTEST_SKIP() << "the processor has no SSE4.1";
    if (GetParam() == CInstUnpack::EForms::Avx && !ProcessorHasAVX())
        GTEST_SKIP() << "the processor has no AVX";
    const CComponentTextScope componentText;    // as the class assembles it
    CTestCodeInst* pNew = m_h.AddCode(CInstUnpack::ProgramText(GetParam()), 1, 4);
    ASSERT_NE(nullptr, pNew) << CInstUnpack::ProgramText(GetParam()).GetString();
    ExpectTheLanesOfTheFormerText(pNew, FormerUnpackText(), 1, 4);
}

INSTANTIATE_TEST_SUITE_P(Forms, UnpackForms,
                         ::testing::Values(CInstUnpack::EForms::Sse, CInstUnpack::EForms::Sse41,
                                           CInstUnpack::EForms::Avx),
                         PrintedName());

TEST_F(StreamConvert, IntToPolyIntCopiesThePulledIntegerIntoEveryLane)
{
    CEventSource* pSource = AddEventSource(ConnInt);
    auto* p = m_h.Add<CInstIntToPolyInt>(Kind(644));
    m_h.Link(pSource, 0, p, 0);
    m_h.Link(p, 0, m_h.AddSink(), 0);
    ASSERT_TRUE(m_h.Compile());
    RunOnce();
    EXPECT_EQ(IntLanes(p), (CIntLanes {}));
    for (int value : { 2147483647, -5, kIntMin })
    {
        pSource->m_int = value;
        p->L2R_TriggerId(p->NewTriggerId(), 0);
        RunOnce();
        EXPECT_EQ(IntLanes(p), (CIntLanes { value, value, value, value }));
    }
}

TEST_F(StreamConvert, FloatToPolyWritesItsValueOnlyWhenVoicesStart)
{
    CEventSource* pSource = AddEventSource(ConnFloat);
    pSource->m_float = 0.75f;
    auto* p = m_h.Add<CInstFloatToPoly>(Kind(19));
    m_h.Link(pSource, 0, p, 0);
    m_h.Link(p, 0, m_h.AddSink(), 0);
    ASSERT_TRUE(m_h.Compile());
    RunOnce();
    const CLanes first = m_h.OutputLanes(p, 0);
    EXPECT_EQ(first[0], 0.75f);

    // An event change alone does not reach the stream.
    pSource->m_float = -2.0f;
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    EXPECT_EQ(p->GetValue(), -2.0f);
    RunOnce();
    EXPECT_EQ(m_h.OutputLanes(p, 0), first);
}

TEST_F(StreamConvert, FloatArrayToPolyLooksUpWrappedIndexes)
{
    CEventSource* pArray = AddEventSource(ConnFloatArray);
    for (int i = 0; i < 10; i++)
        pArray->m_array.push_back(float(i + 1) * 0.5f);
    auto* p = m_h.Add<CInstGraphToPoly>(Kind(184));
    EXPECT_EQ(p->GetPatchCount(), 4);
    m_h.Link(pArray, 0, p, 0);
    m_sources[1] = AddSource();
    m_h.Link(m_sources[1], 0, p, 1);
    m_h.Link(p, 0, m_h.AddSink(), 0);
    p->L2R_TriggerId(p->NewTriggerId(), 0);
    // Entries past the array keep their value from construction.
    for (int i = 10; i < CInstGraphToPoly::kTableSize; i++)
        ASSERT_EQ(p->GetTable()[i], 0.0f) << i;
    ASSERT_TRUE(m_h.Compile());
    const struct
    {
        CIntLanes index;
        CLanes expected;
    } cases[] = {
        { { 0, 2048, -1, 9 }, { 0.5f, 0.5f, 0.0f, 5.0f } },
        { { 1, 2049, 4096 + 3, 10 }, { 1.0f, 1.0f, 2.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SetIntLanes(1, c.index);
        RunOnce();
        EXPECT_EQ(m_h.OutputLanes(p, 0), c.expected);
    }
    // A second instance reads its own table through its own patched copy.
    CEventSource* pOther = AddEventSource(ConnFloatArray);
    pOther->m_array = { 7.0f };
    auto* pSecond = m_h.Add<CInstGraphToPoly>(Kind(184));
    m_h.Link(pOther, 0, pSecond, 0);
    m_h.Link(m_sources[1], 0, pSecond, 1);
    m_h.Link(pSecond, 0, m_h.AddSink(), 0);
    pSecond->L2R_TriggerId(pSecond->NewTriggerId(), 0);
    ASSERT_TRUE(m_h.Compile());
    SetIntLanes(1, { 0, 0, 1, 0 });
    RunOnce();
    EXPECT_EQ(m_h.OutputLanes(pSecond, 0), (CLanes { 7.0f, 7.0f, 0.0f, 7.0f }));
    EXPECT_EQ(m_h.OutputLanes(p, 0), (CLanes { 0.5f, 0.5f, 1.0f, 0.5f }));
}

TEST_F(StreamConvert, PolyToGraphCapturesTheFirst2048Samples)
{
    auto* p = m_h.Add<CInstPolyToGraph>(Kind(177));
    m_sources[0] = AddSource();
    m_h.Link(m_sources[0], 0, p, 0);
    m_h.Link(p, 0, m_h.AddSink(), 0);
    const FloatVector* pBefore = p->R2L_GetFloatArray(p->NewTriggerId(), 1);
    ASSERT_NE(pBefore, nullptr);
    EXPECT_EQ(*pBefore, FloatVector(2048, 0.0f));
    ASSERT_TRUE(m_h.Compile());
    for (int i = 0; i < 3000; i++)
    {
        SetLanes(0, { float(i + 1), -1.0f, -2.0f, -3.0f });
        m_h.Run(1, uint32_t(i));
        ASSERT_EQ(m_h.OutputLanes(p, 0), (CLanes { float(i + 1), -1.0f, -2.0f, -3.0f })) << i;
    }
    const FloatVector* pArray = p->R2L_GetFloatArray(p->NewTriggerId(), 1);
    ASSERT_EQ(pArray->size(), 2048u);
    for (int i = 0; i < 2048; i++)
        ASSERT_EQ((*pArray)[size_t(i)], float(i + 1)) << i;
}

TEST_F(StreamConvert, FactoryMakesEveryConversion)
{
    RegisterStreamConvertKinds(CInstFactory::Instance());
    struct
    {
        int id;
        const char* name;
    } const cases[] = {
        { 19, "Float to Poly" }, { 177, "Poly to Graph" }, { 184, "Float Array to Poly" },
        { 185, "Poly to PolyInt" }, { 186, "PolyInt to Poly" }, { 201, "Poly To Poly" }, { 205, "Pack" },
        { 206, "Unpack" }, { 644, "Int to PolyInt" },
    };
    for (const auto& c : cases)
    {
        CInst* p = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), int16_t(c.id), 0, 0);
        ASSERT_NE(p, nullptr) << c.id;
        m_h.Module()->GetContents()->AddInstance(p);
        EXPECT_EQ(p->GetDisplayName(), CString(c.name)) << c.id;
    }
    CInst* pPolyToPoly = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 201, 0, 0);
    m_h.Module()->GetContents()->AddInstance(pPolyToPoly);
    EXPECT_EQ(pPolyToPoly->R2L_GetOffset(0), 0);
}

}
