// The compile entry points: the sizing pass through MeasureCodeText,
// assembling at a caller's position, building a CCode from text, the glue
// entry points' position handling, and the hexadecimal dump.
#include "asm/Code.h"
#include "codegen/CompileEntry.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Measured
{
    bool ok;
    // Bytes per stage slot. Slot 0 is directive 0, slot 1 is directive 2 and also code without a
    // directive, slot 2 is directive 1 and slot 3 is directive 3.
    int counts[4];
    CStringArray names;
    CDWordArray positions;
    CCodeTextError error;
};

Measured Measure(const char* text)
{
    // The braces zero the counts, so a measurement that stops early is compared with defined
    // values.
    Measured m{};
    m.ok = MeasureCodeText(text, &m.counts[0], &m.counts[1], &m.counts[2], &m.counts[3], &m.names, &m.positions,
                           &m.error);
    return m;
}
}

TEST(MeasureCodeText, CountsStagesAndLabels)
{
    const struct
    {
        const char* text;
        int counts[4];
    } cases[] = {
        { "", { 0, 0, 0, 0 } },
        { "movaps xmm0,in0; subps xmm0,in1; movaps out0,xmm0;", { 0, 21, 0, 0 } },
        { "stage 1; fld in0[0]; stage 3; fstp out0[0]; stage 1; fld1;", { 0, 0, 8, 6 } },
        { "fsincos;", { 0, 2, 0, 0 } },
        { "and  eax,255;", { 0, 5, 0, 0 } },     // eax is 5 bytes however the blanks fall
        { "and ebx,255;", { 0, 6, 0, 0 } },
        { "stage0; ret; stage 2; ret; stage3; ret; ret; ret;", { 1, 1, 0, 3 } },
    };
    for (const auto& c : cases)
    {
        const Measured m = Measure(c.text);
        EXPECT_TRUE(m.ok) << c.text << ": " << m.error.m_message;
        // Code returning to an earlier directive adds to the same slot: in the third text, 6 bytes
        // for fld and 2 for fld1 make 8.
        for (int s = 0; s < 4; s++)
            EXPECT_EQ(c.counts[s], m.counts[s]) << c.text << " stage " << s;
    }

    // The sizes are 1, 2, 5, 5 and 6, so skip lies at 19 and the pop makes 20. Positions count
    // from the start of the label's own stage, which puts end at 1, after one ret.
    const Measured m = Measure("push ecx; mov eax,ecx; and eax,255; cmp eax,0; jnz skip; skip: pop ecx;"
                               "stage 3; ret; end :");
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(20, m.counts[1]);
    ASSERT_EQ(2, m.names.GetSize());
    EXPECT_EQ("skip", m.names[0]);
    EXPECT_EQ(19u, m.positions[0]);
    EXPECT_EQ("end", m.names[1]);
    EXPECT_EQ(1u, m.positions[1]);
}

TEST(MeasureCodeText, StopsAtTheFirstStatementItCannotRead)
{
    const Measured m = Measure("ret; fld1;\n  what is this; ret;");
    EXPECT_FALSE(m.ok);
    // The 1 byte of ret and the 2 of fld1 were counted before the failure.
    EXPECT_EQ(3, m.counts[1]);
    // The offset is that of the statement's first character, past the line break and blanks; line
    // and column count from 1.
    EXPECT_EQ(13, m.error.m_offset);
    EXPECT_EQ(2, m.error.m_line);
    EXPECT_EQ(3, m.error.m_column);
    EXPECT_NE(-1, m.error.m_message.Find("\"what is this;\""));

    const Measured bad = Measure("ret; stage 7; ret;");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(5, bad.error.m_offset);
}

// Labels are 32-bit positions: a stage beyond 64 KB keeps them exact.
TEST(MeasureCodeText, LabelPositionsBeyond64K)
{
    CString text;
    for (int i = 0; i < 10000; i++)
        text += "movaps xmm0,v;";     // 70000 bytes
    text += "far: jnz far;";
    const Measured m = Measure(text);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(70006, m.counts[1]);
    // A 16-bit position would have wrapped to 4464.
    EXPECT_EQ(70000u, m.positions[0]);
    CCodeTextError error;
    std::unique_ptr<CCode> pCode = BuildCodeFromText(text, nullptr, 0, &error);
    ASSERT_NE(nullptr, pCode) << error.m_message;
    const uint8_t* p = pCode->GetStage(1) + 70000;
    EXPECT_EQ(0x0F, p[0]);
    // The jump goes to its own start, and the displacement counts from the end of its 6 bytes.
    EXPECT_EQ(0xFA, p[2]);     // -6
    EXPECT_EQ(10000, pCode->FindVar("v")->GetReferenceCount());
    // Each movaps is 3 opcode bytes and a 4-byte address, so the last reference is at 9999 * 7 +
    // 3.
    EXPECT_EQ(69996u, pCode->FindVar("v")->GetReferenceOffset(9999));
}

TEST(AssembleAtPosition, WritesAtThePositionAndAdvances)
{
    // The filler shows any byte written outside the 11 that are expected.
    std::vector<uint8_t> buffer(120, 0xCC);
    int32_t position = 100;
    CCodeTextError error;
    ASSERT_TRUE(AssembleAtPosition("push ebp; mov ebp,edi; mov eax,[ebp+4144]; sub ecx,eax;", buffer.data(),
                                   static_cast<int32_t>(buffer.size()), &position, &error))
        << error.m_message;
    EXPECT_EQ(111, position);
    const std::vector<uint8_t> expected = { 0x55, 0x8B, 0xEF, 0x8B, 0x85, 0x30, 0x10, 0, 0, 0x2B, 0xC8 };
    EXPECT_EQ(expected, std::vector<uint8_t>(buffer.begin() + 100, buffer.begin() + 111));
    EXPECT_EQ(0xCC, buffer[99]);
    EXPECT_EQ(0xCC, buffer[111]);

    // An empty text counts as success and leaves the position alone.
    ASSERT_TRUE(AssembleAtPosition("", buffer.data(), 120, &position, &error));
    EXPECT_EQ(111, position);
}

TEST(AssembleAtPosition, FailuresLeaveThePosition)
{
    std::vector<uint8_t> buffer(16, 0xCC);
    const struct
    {
        const char* text;
        int32_t position;
        const char* reason;
    } cases[] = {
        { "movaps xmm0,[eax]; movaps xmm1,[eax];", 12, "does not fit" },
        { "ret; stage 3; ret;", 0, "does not fit" },        // no other stage here
        { "// comment\nret;", 0, "no statement matches" },  // blanks only between tokens
        { "jnz somewhere;", 0, "unknown label" },
        { "ret;", 17, "outside the buffer" },
    };
    for (const auto& c : cases)
    {
        int32_t position = c.position;
        CCodeTextError error;
        EXPECT_FALSE(AssembleAtPosition(c.text, buffer.data(), 16, &position, &error)) << c.text;
        // In the first case one 3-byte statement still fits at 12 and the second does not; the
        // position must not show that partial progress.
        EXPECT_EQ(c.position, position) << c.text;
        EXPECT_NE(-1, error.m_message.Find(c.reason)) << error.m_message;
    }
}

TEST(BuildCodeFromText, SizesEveryStageWithTheSpareBytes)
{
    CCodeTextError error;
    std::unique_ptr<CCode> pCode = BuildCodeFromText("stage 0; ret; stage 1; fld1; movaps out0,xmm0;", nullptr, 20, &error);
    ASSERT_NE(nullptr, pCode) << error.m_message;
    // fld1 takes 2 bytes and movaps 7, and directive 1 fills slot 2.
    const int sizes[4] = { 1, 0, 9, 0 };
    for (int s = 0; s < 4; s++)
    {
        EXPECT_EQ(sizes[s], pCode->GetStageSize(s));
        EXPECT_EQ(sizes[s] + 20, pCode->GetStageCapacity(s));
    }
    // The reference's stage is given as the slot, 2, not as the directive number 1.
    EXPECT_EQ(2u, pCode->FindVar("out0")->GetReferenceStage(0));

    // A failed build yields null and no partly filled code.
    EXPECT_EQ(nullptr, BuildCodeFromText("ret; jnz gone;", nullptr, 20, &error));
    EXPECT_EQ(5, error.m_offset);
    EXPECT_EQ(nullptr, BuildCodeFromText("fld a[eax];", nullptr, 20, &error));
    EXPECT_NE(-1, error.m_message.Find("not declared"));
}

TEST(GlueEntry, AssemblesAtThePosition)
{
    std::vector<uint8_t> code(200, 0);
    int32_t position = 100;
    CString error;
    ASSERT_TRUE(AssembleCode("push ebp; mov ebp,edi; pop ebp; ret;", nullptr, nullptr, code.data(), 200, &position,
                             &error))
        << error.GetString();
    EXPECT_GT(position, 100);
    EXPECT_EQ(0x55, code[100]);
    EXPECT_EQ(0, code[99]);
    // The size query must agree with how far the real assembly moved the position.
    EXPECT_EQ(position - 100, AssembleCodeSize("push ebp; mov ebp,edi; pop ebp; ret;"));
    const int32_t before = position;
    ASSERT_TRUE(AssembleCode("", nullptr, nullptr, code.data(), 200, &position, &error));
    EXPECT_EQ(before, position);
}

TEST(HexDumpCode, IndexMarksEveryEightBytes)
{
    // Each row starts with a line break and the offset of its first byte, so a ninth byte opens a
    // row marked 8.
    const uint8_t three[] = { 0x0F, 0x58, 0x85 };
    EXPECT_STREQ("\n0--0f5885", HexDumpCode(three, 3));
    const uint8_t nine[] = { 0, 1, 2, 3, 4, 5, 6, 7, 0xAB };
    EXPECT_STREQ("\n0--0001020304050607\n8--ab", HexDumpCode(nine, 9));
    EXPECT_STREQ("", HexDumpCode(nine, 0));
}

// The sizing pass refuses exactly the texts the assembler refuses, with the
// same message, so that a text that measures also builds. The assembler is
// given the sizing pass's labels and room to spare, as BuildCodeFromText does.
TEST(MeasureCodeText, RefusesWhatTheAssemblerRefuses)
{
    const struct
    {
        const char* text;
        // Otherwise the character offset of the statement that must be named.
        int failsAt;            // -1: both build
    } cases[] = {
        { "fld u[eax];", 0 },
        { "movaps w[eax],xmm4;", 0 },
        { "ret; fld u[eax];", 5 },
        { "float u[4]; fld u[eax];", -1 },
        { "int n = 3; fld n[eax];", -1 },
        { "movaps xmm0,u; fld u[eax];", -1 },           // the plain reference made u
        { "fld u[eax]; float u[4];", 0 },               // declared too late
        { "jnz later; later: ret;", -1 },               // a label may follow its jump
        { "top: ret; jg top;", -1 },
        { "stage 0; jnz x; stage 2; x: ret;", -1 },
        { "ret; jnz nowhere;", 5 },
        { "jnz nowhere; fld u[eax];", 0 },              // the earlier statement is named
        { "fld u[eax]; jnz nowhere;", 0 },
        { "jnz nowhere; ret; ret", 0 },                 // before the text stops matching
        { "jnz after; stage 9; after: ret;", 0 },       // the label lies past the failure
        { "jnz fine; fine: ret; stage 9;", 21 },
    };
    for (const auto& c : cases)
    {
        // The labels found here go to the assembler below, which needs them to resolve jumps to
        // labels further on.
        Measured m = Measure(c.text);
        // After a failure the counts cover only the part that was read, so the extra 64 bytes keep
        // lack of room from becoming the reason the assembler refuses.
        CCode code(nullptr, m.counts[0] + 64, m.counts[1] + 64, m.counts[2] + 64, m.counts[3] + 64);
        CCodeTextError assembled;
        const bool built = AssembleCodeText(c.text, &code, &m.names, &m.positions, true, &assembled);
        EXPECT_EQ(c.failsAt < 0, m.ok) << c.text << ": " << m.error.m_message;
        EXPECT_EQ(m.ok, built) << c.text << ": " << assembled.m_message;
        if (c.failsAt >= 0)
        {
            EXPECT_EQ(c.failsAt, m.error.m_offset) << c.text;
            // Equal messages mean both passes stopped for the same reason at the same statement.
            EXPECT_EQ(assembled.m_message, m.error.m_message) << c.text;
        }
        else
        {
            for (int s = 0; s < 4; s++)
                EXPECT_EQ(m.counts[s], code.GetStageSize(s)) << c.text << " stage " << s;
        }
    }
}
