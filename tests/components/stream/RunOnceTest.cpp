// The Signal Analyser and the routines CComp writes for it: prologue and
// epilogue around the inputs' sections in order, the 90,000-byte report,
// a section too large for the buffer left unbuilt, and the analyser's
// samples, cycle counts and code listing from a real code component.
#include "CodeEditFixture.h"

#include "catalogue/ConnType.h"
#include "codegen/Comp.h"
#include "components/stream/InstRunOnce.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Writes `bytes[section]` bytes of the marker 0x10 * section + m_id.
class CSizedSource : public CInst
{
public:
    using CInst::CInst;
    int R2L_GetCodeSize(uint32_t, int section, int) override { return m_bytes[section]; }
    void R2L_Compile(uint32_t, int, int section, uint8_t* pCode, int& writePos, int) override
    {
        for (int i = 0; i < m_bytes[section]; i++)
            pCode[writePos++] = uint8_t(0x10 * section + m_id);
    }
    int m_bytes[4] = {};
    int m_id = 0;
};

class CIntSource : public CInst
{
public:
    using CInst::CInst;
    int R2L_GetInt(uint32_t, int) override { return m_value; }
    int m_value = 0;
};

const std::vector<uint8_t> kPrologue = { 0x55, 0x8B, 0xEF };   // push ebp; mov ebp,edi
const std::vector<uint8_t> kEpilogue = { 0x5D, 0xC3 };         // pop ebp; ret

class RunOnceTest : public CodeEditFixture
{
protected:
    RunOnceTest() : m_main(CInstRunOnce::kBufferSize), m_init(CInstRunOnce::kBufferSize) {}

    // An input fed by a sized source with these byte counts per section.
    CInstInput* FedInput(int id, std::initializer_list<int> bytes)
    {
        auto* pSource = m_h.Add<CSizedSource>(m_h.MakeKind({}, { ConnPoly }, 902));
        pSource->m_id = id;
        int s = 0;
        for (int b : bytes)
            pSource->m_bytes[s++] = b;
        CInst* pSink = m_h.Add<CInst>(m_h.MakeKind({ ConnPoly }, {}, 903));
        m_h.Link(pSource, 0, pSink, 0);
        return pSink->GetInputAt(0);
    }

    std::vector<uint8_t> Main(int size) const { return std::vector<uint8_t>(m_main.begin(), m_main.begin() + size); }

    CInstRunOnce* AddAnalyser() { return dynamic_cast<CInstRunOnce*>(AddInst(145)); }
    CInst* AddInst(int kind)
    {
        CInst* p = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), int16_t(kind), 0, 0);
        m_h.Module()->GetContents()->AddInstance(p);
        return p;
    }

    std::vector<uint8_t> m_main;
    std::vector<uint8_t> m_init;
};
}

TEST_F(RunOnceTest, CompileAllWrapsTheSectionsInOrder)
{
    // Nothing to compile: prologue and epilogue only, in both routines.
    ASSERT_TRUE(CComp::CompileAll(1, {}, m_init.data(), m_main.data(), int(m_main.size()), nullptr));
    std::vector<uint8_t> bare = kPrologue;
    bare.insert(bare.end(), kEpilogue.begin(), kEpilogue.end());
    EXPECT_EQ(bare, Main(5));
    EXPECT_EQ(bare, std::vector<uint8_t>(m_init.begin(), m_init.begin() + 5));

    // Main: section 1 of every input, then 2, then 3; init: section 0.
    std::vector<CInstInput*> inputs = { FedInput(1, { 1, 1, 2, 1 }), FedInput(2, { 0, 1, 1, 1 }) };
    ASSERT_TRUE(CComp::CompileAll(2, inputs, m_init.data(), m_main.data(), int(m_main.size()), nullptr));
    std::vector<uint8_t> expected = kPrologue;
    for (uint8_t b : { 0x11, 0x12, 0x21, 0x21, 0x22, 0x31, 0x32 })
        expected.push_back(b);
    expected.insert(expected.end(), kEpilogue.begin(), kEpilogue.end());
    EXPECT_EQ(expected, Main(int(expected.size())));
    EXPECT_EQ(0x01, m_init[3]);
    EXPECT_EQ(0x5D, m_init[4]);
}

struct CSizeCase
{
    int sectionBytes;
    bool built;
    size_t messages;
};

TEST_F(RunOnceTest, LargeRoutinesAreReportedAndOversizedOnesNotBuilt)
{
    const CSizeCase cases[] = {
        { 89995, true, 0 },                     // 90,000 bytes in all
        { 89996, true, 1 },                     // 90,001: reported, still used
        { CInstRunOnce::kBufferSize, false, 1 },   // would pass the buffer's end
    };
    for (const CSizeCase& c : cases)
    {
        const size_t before = m_h.Messages().GetCount();
        std::vector<CInstInput*> inputs = { FedInput(0, { 0, c.sectionBytes, 0, 0 }) };
        m_main[0] = 0;
        EXPECT_EQ(c.built, CComp::CompileAll(m_h.Synth().NewTriggerId(), inputs, m_init.data(), m_main.data(),
                                             int(m_main.size()), nullptr))
            << c.sectionBytes;
        EXPECT_EQ(c.messages, m_h.Messages().GetCount() - before) << c.sectionBytes;
        if (!c.built)
        {
            EXPECT_EQ(0xC3, m_main[0]) << "a bare return";
        }
    }
}

TEST_F(RunOnceTest, AnalyserRunsTheSectionForNumberOfSamples)
{
    CInstRunOnce* p = AddAnalyser();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(CString("Signal Analyser"), p->GetDisplayName());
    EXPECT_EQ(0, p->GetOutputAt(2)->R2L_GetInt(1)) << "no integer on Clock Cycles";
    EXPECT_EQ(0, p->GetOutputAt(1)->R2L_GetString(1).Find("***** Init ***** \r\n"));

    // Nothing linked and N 0: one run of a bare prologue and epilogue.
    p->L2R_TriggerId(m_h.Synth().NewTriggerId(), 2);
    EXPECT_EQ(1, p->GetRunsDone());
    ASSERT_EQ(1u, p->R2L_GetFloatArray(1, 0)->size());
    EXPECT_EQ(5, p->GetMainSize());

    CInstCodeEdit* pCode = AddCodeEdit(154, "polyout y; float c=0; c = c + 1; y = c * 0.5;");
    m_h.Link(pCode, 1, p, 0);
    auto* pCount = m_h.Add<CIntSource>(m_h.MakeKind({}, { ConnInt }, 904));
    pCount->m_value = 4;
    m_h.Link(pCount, 0, p, 1);
    p->L2R_TriggerId(m_h.Synth().NewTriggerId(), 2);
    ASSERT_TRUE(p->IsCompiled());
    const FloatVector first = *p->R2L_GetFloatArray(1, 0);
    EXPECT_EQ((FloatVector { 0.5f, 1.0f, 1.5f, 2.0f }), first);
    for (float cycles : *p->R2L_GetFloatArray(1, 2))
        EXPECT_GT(cycles, 0.0f);

    // The group is rebuilt and initialised for each calculation.
    p->L2R_TriggerId(m_h.Synth().NewTriggerId(), 1);
    EXPECT_EQ(first, *p->R2L_GetFloatArray(1, 0));
    const CString code = p->GetOutputAt(1)->R2L_GetString(1);
    EXPECT_NE(-1, code.Find("***** Sample Rate ***** \r\n"));
    EXPECT_GT(p->GetMainSize(), 5);
}
