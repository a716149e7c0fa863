// A bus member's stream block moving reaches a code component read through
// Bus Extract as a stream-input change, which binds the code's input
// variable to the block it reads, also after Bus Extract is renamed.
#include "CodeEditFixture.h"

#include "asm/Code.h"
#include "asm/Var.h"
#include "catalogue/ConnType.h"
#include "components/data/InstBus.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

namespace
{

constexpr int kBusCreate = 134;
constexpr int kBusExtract = 200;
constexpr int kCodeKind = 154;

// A String output answering a settable text (bus names).
class CNames : public CInst
{
public:
    using CInst::CInst;
    CString R2L_GetString(uint32_t, int, void*) override { return m_text; }
    CString m_text;
};

class BusExtractRebindTest : public CodeEditFixture
{
protected:
    CInst* Make(int typeId)
    {
        CInst* p = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), int16_t(typeId), 0, 0);
        if (p)
            m_h.Module()->GetContents()->AddInstance(p);
        return p;
    }
    CNames* Names(CInst* pTo, const char* text)
    {
        auto* p = m_h.Add<CNames>(m_h.MakeKind({}, { ConnString }, 901));
        p->m_text = text;
        m_h.Link(p, 0, pTo, 0);
        pTo->L2R_TriggerId(m_h.Synth().NewTriggerId(), 0);
        return p;
    }
    void Rename(CNames* pNames, CInst* pTo, const char* text)
    {
        pNames->m_text = text;
        pTo->L2R_TriggerId(m_h.Synth().NewTriggerId(), 0);
    }
    int32_t AddressOf(CInstCodeEdit* p, const char* var)
    {
        CVar* pVar = p->GetCodeObject() ? p->GetCodeObject()->FindVar(var) : nullptr;
        return pVar ? pVar->m_address : -1;
    }
    // The member fed at bus input `input` tells the bus its block moved.
    void MemberMoved(CInst* pCreate, int input)
    {
        pCreate->L2R_StreamInputChanged(m_h.Synth().NewTriggerId(), short(input));
    }
};

}

TEST_F(BusExtractRebindTest, AMovedMemberRebindsTheCodeReadingItsNameAlsoAfterARename)
{
    CInst* pCreate = Make(kBusCreate);
    ASSERT_NE(nullptr, pCreate);
    Names(pCreate, "a, s");
    ASSERT_EQ(3, pCreate->GetInputCount());
    for (int input : { 1, 2 })
        ASSERT_NE(nullptr, m_h.Link(AddCodeEdit(kCodeKind, "streamout m; m = 1;"), 1, pCreate, input));
    auto* pExtract = dynamic_cast<CInstBusEnd*>(Make(kBusExtract));
    ASSERT_NE(nullptr, pExtract);
    ASSERT_NE(nullptr, m_h.Link(pCreate, 0, pExtract, 1));
    CNames* pExtractNames = Names(pExtract, "s");
    ASSERT_EQ(1, pExtract->GetOutputCount());
    CInstCodeEdit* pCode = AddCodeEdit(kCodeKind, "streamin x; streamout y; y = x;");
    ASSERT_NE(nullptr, pCode);
    ASSERT_NE(nullptr, m_h.Link(pExtract, 0, pCode, 0));
    int offset = 0x300;
    pExtract->R2L_AllocateOffsets(m_h.Synth().NewTriggerId(), offset, 0);
    const int32_t block = pExtract->R2L_GetOffset(0);
    ASSERT_NE(0, block);

    struct Step
    {
        const char* name;
        const char* extractNames;   // null: unchanged
        int movedInput;             // the bus input whose member moved
        bool rebinds;
    } steps[] = {
        { "another member moved", nullptr, 1, false },
        { "the extracted member moved", nullptr, 2, true },
        { "renamed to a: s moved", "a", 2, false },
        { "renamed to a: a moved", nullptr, 1, true },
    };
    for (const Step& step : steps)
    {
        if (step.extractNames)
            Rename(pExtractNames, pExtract, step.extractNames);
        pCode->GetCodeObject()->SetVarAddress("x", 0);
        MemberMoved(pCreate, step.movedInput);
        EXPECT_EQ(step.rebinds ? block : 0, AddressOf(pCode, "x")) << step.name;
    }
}
