// The assembler on its own (label lists given by hand): statements,
// declarations, stages, relocations, table references, and the texts that
// must not build.
#include "asm/AssCode.h"
#include "asm/Code.h"
#include "asm/WaveTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Copies exactly GetStageSize bytes, so comparing the result with an expected vector checks the
// length of a stage as well as its contents.
Bytes StageBytes(const CCode& code, int stage)
{
    const uint8_t* p = code.GetStage(stage);
    return Bytes(p, p + code.GetStageSize(stage));
}

// The wave table addresses live outside the fixture and outlast each test, so they are saved,
// replaced and put back around every one. The labels belong to the fixture and stay until a test
// clears them.
class AssCode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedSine = GetWaveTableAddress(waveTableSine);
        m_savedTriangle = GetWaveTableAddress(waveTableTriangle);
        // Fixed addresses make the emitted immediates predictable. Their bytes differ from one
        // another, so a wrong byte order would show: 0x00123456 has to appear as 56 34 12 00.
        SetWaveTableAddress(waveTableSine, 0x00123456);
        SetWaveTableAddress(waveTableTriangle, 0x0789ABCD);
    }
    void TearDown() override
    {
        SetWaveTableAddress(waveTableSine, m_savedSine);
        SetWaveTableAddress(waveTableTriangle, m_savedTriangle);
    }

    // Assembles into a code with room to spare; the labels as given.
    bool Assemble(const char* text, bool skipComments = true)
    {
        // A new code object for each call: stage sizes, variables and references start from
        // nothing, so a test may assemble several texts in a row. Pointers taken from m_code
        // before the call dangle after it.
        m_code = std::make_unique<CCode>(nullptr, 256, 256, 256, 256);
        m_error = CCodeTextError();
        return CAssCode::Assemble(text, m_code.get(), &m_labelNames, &m_labelPositions, skipComments, &m_error);
    }
    // The two arrays are parallel: a name and its position share an index, so they must grow
    // together.
    void Label(const char* name, uint32_t position)
    {
        m_labelNames.Add(name);
        m_labelPositions.Add(position);
    }

    std::unique_ptr<CCode> m_code;
    CCodeTextError m_error;
    CStringArray m_labelNames;
    CDWordArray m_labelPositions;
    uint32_t m_savedSine = 0;
    uint32_t m_savedTriangle = 0;
};
}

TEST_F(AssCode, EmptyTextWritesNothing)
{
    ASSERT_TRUE(Assemble(""));
    ASSERT_TRUE(Assemble("  // nothing\r\n /* at all */ "));
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
        EXPECT_EQ(0, m_code->GetStageSize(s));
    EXPECT_EQ(0, m_code->GetVarCount());
}

TEST_F(AssCode, OperandNamesBecomeFloatVariablesWithRelocations)
{
    ASSERT_TRUE(Assemble("movaps xmm0,in0; subps xmm0,in1; movaps out0,xmm0;"));
    EXPECT_EQ(21, m_code->GetStageSize(1));
    const char* names[] = { "in0", "in1", "out0" };
    // Each of the three instructions takes 7 bytes, 3 of opcode and ModRM followed by a 4-byte
    // address. The address fields therefore start at 3, 7 + 3 = 10 and 14 + 3 = 17, and the stage
    // ends at 21.
    const uint32_t offsets[] = { 3, 10, 17 };
    ASSERT_EQ(3, m_code->GetVarCount());
    for (int i = 0; i < 3; i++)
    {
        CVar* pVar = m_code->GetVar(i);
        EXPECT_EQ(names[i], pVar->m_name);
        EXPECT_EQ(CVar::kindFloat, pVar->m_kind);
        EXPECT_EQ(0.0f, static_cast<CVarFloat*>(pVar)->m_value);
        ASSERT_EQ(1, pVar->GetReferenceCount());
        EXPECT_EQ(offsets[i], pVar->GetReferenceOffset(0));
        EXPECT_EQ(0, pVar->GetReferenceAux(0));
        // Text without a stage directive goes to stage index 1.
        EXPECT_EQ(1, pVar->GetReferenceStage(0));
    }
}

TEST_F(AssCode, StageDirectivesSelectByRunningOrderAndContinue)
{
    // The number in a directive is not the index of the stage: 1 selects index 2 and 2 selects
    // index 1, while 0 and 3 select themselves. Returning to a stage appends, so fld1 (D9 E8)
    // follows the six bytes of the first fld.
    ASSERT_TRUE(Assemble("stage 1; fld in0[0]; stage 3; fstp out0[2]; stage 1; fld1;"));
    EXPECT_EQ(0, m_code->GetStageSize(0));
    EXPECT_EQ(0, m_code->GetStageSize(1));
    EXPECT_EQ((Bytes{ 0xD9, 0x85, 0, 0, 0, 0, 0xD9, 0xE8 }), StageBytes(*m_code, 2));
    EXPECT_EQ(6, m_code->GetStageSize(3));
    CVar* pOut = m_code->FindVar("out0");
    ASSERT_NE(nullptr, pOut);
    // The constant index in out0[2] ends up in the aux value of the reference; the variable is
    // still named plain out0.
    EXPECT_EQ(2, pOut->GetReferenceAux(0));
    EXPECT_EQ(3, pOut->GetReferenceStage(0));
    EXPECT_EQ(2u, pOut->GetReferenceOffset(0));

    // The blank before the number is optional. Only stage1 is followed by two rets, so index 2
    // alone holds two bytes.
    ASSERT_TRUE(Assemble("stage0; ret; stage2; ret; stage 3; ret; stage1; ret; ret;"));
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
        EXPECT_EQ(s == 2 ? 2 : 1, m_code->GetStageSize(s)) << "stage " << s;
}

TEST_F(AssCode, JumpsTakeTheFirstListedPosition)
{
    // The jump ends at 1 + 2 + 5 + 5 + 6 = 19, so the first entry gives a displacement of 19 - 19
    // = 0. The second entry would give 3 - 19 = -16. The label statement itself emits no bytes.
    Label("skip", 19);
    Label("skip", 3);
    ASSERT_TRUE(Assemble("push ecx; mov eax,ecx; and eax,255; cmp eax,0; jnz skip; skip: pop ecx;"));
    const Bytes expected = { 0x51, 0x8B, 0xC1, 0x25, 0xFF, 0, 0, 0, 0x3D, 0, 0, 0, 0, 0x0F, 0x85, 0, 0, 0, 0, 0x59 };
    EXPECT_EQ(expected, StageBytes(*m_code, 1));

    m_labelNames.RemoveAll();
    m_labelPositions.RemoveAll();
    Label("top", 64);
    // From position 256: 64 - (256 + 6) = -198.
    m_code = std::make_unique<CCode>(nullptr, 0, 300, 0, 0);
    // Moving the size forward makes the assembler write from byte 256 on; 300 bytes of capacity
    // leave room for the 6-byte jump.
    m_code->SetStageSize(1, 256);
    ASSERT_TRUE(CAssCode::Assemble("jg top;", m_code.get(), &m_labelNames, &m_labelPositions, true, &m_error));
    const Bytes jump(m_code->GetStage(1) + 256, m_code->GetStage(1) + 262);
    EXPECT_EQ((Bytes{ 0x0F, 0x8F, 0x3A, 0xFF, 0xFF, 0xFF }), jump);
}

TEST_F(AssCode, DeclarationsCreateVariablesAndConnectors)
{
    ASSERT_TRUE(Assemble("streamin a; polyin b; monoin c; polyboolin d; streamboolin e; memin f;"
                         "streamout g; polyout h; monoout i; polyboolout j; streamboolout k;"
                         "float x = -1.5e1; int n = 42; int t = sine; float a b = 1.0; floatq = 2;"
                         "float r[4] = rand(-1, 1); float s[4]; float c[2] = 0.5; float z[3];"));
    const int inTypes[] = { 39, 5, 6, 25, 44, 35 };
    const int outTypes[] = { 39, 5, 6, 25, 44 };
    ASSERT_EQ(6, m_code->m_inNames.GetSize());
    ASSERT_EQ(5, m_code->m_outNames.GetSize());
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(inTypes[i], m_code->m_inTypes[i]);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(outTypes[i], m_code->m_outTypes[i]);
    EXPECT_EQ("a", m_code->m_inNames[0]);
    EXPECT_EQ("k", m_code->m_outNames[4]);

    EXPECT_EQ(-15.0f, static_cast<CVarFloat*>(m_code->FindVar("x"))->m_value);
    EXPECT_EQ(42, static_cast<CVarInt*>(m_code->FindVar("n"))->m_value);
    // An int initialised with a table name keeps both the address and the table it came from.
    auto* pTable = static_cast<CVarInt*>(m_code->FindVar("t"));
    EXPECT_EQ(0x00123456, pTable->m_value);
    EXPECT_EQ(waveTableSine, pTable->m_table);
    EXPECT_NE(nullptr, m_code->FindVar("a b"));      // blanks inside a name belong to it
    EXPECT_NE(nullptr, m_code->FindVar("q"));        // keywords match as prefixes

    // An array without initialiser takes over the fill of the one before.
    const struct
    {
        const char* name;
        // Mode 1 fills with a single value, taken from a; mode 2 fills with random numbers between
        // a and b.
        int mode;
        float a, b;
    } arrays[] = { { "r", 2, -1.0f, 1.0f }, { "s", 2, -1.0f, 1.0f }, { "c", 1, 0.5f, 0 }, { "z", 1, 0.5f, 0 } };
    for (const auto& e : arrays)
    {
        // The cast yields null for a variable of another kind, so the assertion below catches a
        // wrong kind as well as a missing name.
        auto* pArray = dynamic_cast<CVarFloatArray*>(m_code->FindVar(e.name));
        ASSERT_NE(nullptr, pArray) << e.name;
        EXPECT_EQ(e.mode, pArray->m_fillMode) << e.name;
        if (e.mode == 2)
        {
            EXPECT_EQ(e.a, pArray->m_randMin) << e.name;
            EXPECT_EQ(e.b, pArray->m_randMax) << e.name;
        }
        else
        {
            EXPECT_EQ(e.a, pArray->m_fillValue) << e.name;
        }
    }
    EXPECT_EQ(4, static_cast<CVarFloatArray*>(m_code->FindVar("r"))->m_count);
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
        EXPECT_EQ(0, m_code->GetStageSize(s));
}

TEST_F(AssCode, UseBeforeDeclarationMakesTwoVariables)
{
    // The use creates g as a float of 0, and the later declaration adds a second g instead of
    // changing the first. FindVar returns the earlier one, which holds the reference.
    ASSERT_TRUE(Assemble("movaps xmm0, g; float g = 2;"));
    ASSERT_EQ(2, m_code->GetVarCount());
    EXPECT_EQ(0.0f, static_cast<CVarFloat*>(m_code->FindVar("g"))->m_value);
    EXPECT_EQ(1, m_code->FindVar("g")->GetReferenceCount());
}

TEST_F(AssCode, TableImmediatesAreRecorded)
{
    ASSERT_TRUE(Assemble("mov eax,sine; stage 0; and ecx,triangle; stage 3; mov [eax],sine;"));
    EXPECT_EQ((Bytes{ 0xB8, 0x56, 0x34, 0x12, 0x00 }), StageBytes(*m_code, 1));
    EXPECT_EQ((Bytes{ 0x81, 0xE1, 0xCD, 0xAB, 0x89, 0x07 }), StageBytes(*m_code, 0));
    // References from stages 1 and 0 share one pair of lists, in text order; those from stage 3 go
    // to the separate init lists. Each offset is that of the immediate, behind the opcode bytes: 1
    // for B8, 2 for 81 E1.
    ASSERT_EQ(2, m_code->m_tableRefCodes.GetSize());
    EXPECT_EQ(1, m_code->m_tableRefCodes[0]);
    EXPECT_EQ(1u, m_code->m_tableRefOffsets[0]);
    EXPECT_EQ(101, m_code->m_tableRefCodes[1]);
    EXPECT_EQ(2u, m_code->m_tableRefOffsets[1]);
    ASSERT_EQ(1, m_code->m_initTableRefCodes.GetSize());
    EXPECT_EQ(3, m_code->m_initTableRefCodes[0]);
    EXPECT_EQ(2u, m_code->m_initTableRefOffsets[0]);
}

TEST_F(AssCode, CommentSkippingIsTheCallersChoice)
{
    const char* text = "// gain\r\nmulps xmm0, /* the gain */ g;";
    ASSERT_TRUE(Assemble(text, true));
    EXPECT_EQ(7, m_code->GetStageSize(1));
    // With skipping off, the comment is read as a statement and fails at offset 0, before anything
    // is written.
    EXPECT_FALSE(Assemble(text, false));
    EXPECT_EQ(0, m_error.m_offset);
    EXPECT_EQ(0, m_code->GetStageSize(1));
}

// A text builds only as a whole; the error names the statement.
TEST_F(AssCode, TextsThatDoNotBuildNameTheirPlace)
{
    struct Case
    {
        const char* text;
        int offset;            // of the statement that stopped the pass
        int line, column;
        // Bytes of the statements before the failing one stay in the stage, so a failed pass can
        // leave partial code behind.
        int written;           // stage 1 bytes before it
        const char* reason;    // part of the message
    };
    const Case cases[] = {
        { "ret; ret; ret; or ebx,5;", 15, 1, 16, 3, "no statement matches" },
        { "ret;\n  mov eax,0x10;", 7, 2, 3, 1, "no statement matches" },
        { "ret; fcomp x[0];", 5, 1, 6, 1, "no statement matches" },
        { "push edx;", 0, 1, 1, 0, "no statement matches" },
        { "mov edx, v[0];", 0, 1, 1, 0, "no statement matches" },
        { "ret; stage 4; ret;", 5, 1, 6, 1, "stage directive 4" },
        { "ret; stage -1;", 5, 1, 6, 1, "stage directive -1" },
        { "ret; jnz nowhere;", 5, 1, 6, 1, "unknown label \"nowhere\"" },
        { "fld buf[eax];", 0, 1, 1, 0, "\"buf\" is not declared" },
        { "float big[16777217];", 0, 1, 1, 0, "array size" },
        { "float neg[-1];", 0, 1, 1, 0, "array size" },
        { "ret; ret", 5, 1, 6, 1, "no statement matches" },
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Assemble(c.text)) << c.text;
        EXPECT_EQ(c.offset, m_error.m_offset) << c.text;
        EXPECT_EQ(c.line, m_error.m_line) << c.text;
        EXPECT_EQ(c.column, m_error.m_column) << c.text;
        EXPECT_NE(-1, m_error.m_message.Find(c.reason)) << m_error.m_message;
        EXPECT_EQ(c.written, m_code->GetStageSize(1)) << c.text;
    }
    // Nothing is created for a statement that did not build.
    EXPECT_FALSE(Assemble("mov edx, v[0];"));
    EXPECT_EQ(0, m_code->GetVarCount());
}

TEST_F(AssCode, WritesStopAtTheBufferCapacity)
{
    // The movaps takes 7 bytes and the first ret the eighth, so the stage is exactly full when the
    // second ret comes. The text has no jumps, so null label lists will do.
    m_code = std::make_unique<CCode>(nullptr, 0, 8, 0, 0);
    ASSERT_FALSE(CAssCode::Assemble("movaps xmm0, a; ret; ret;", m_code.get(), nullptr, nullptr, true, &m_error));
    EXPECT_EQ(21, m_error.m_offset);     // the second ret
    EXPECT_NE(-1, m_error.m_message.Find("does not fit"));
    EXPECT_EQ(8, m_code->GetStageSize(1));

    // A stage without room fails at its first byte.
    m_code = std::make_unique<CCode>(nullptr, 0, 8, 0, 0);
    EXPECT_FALSE(CAssCode::Assemble("stage 3; ret;", m_code.get(), nullptr, nullptr, true, &m_error));
    // Selecting a stage of zero capacity succeeds; the error belongs to the ret that tries to
    // write there.
    EXPECT_EQ(9, m_error.m_offset);
}
