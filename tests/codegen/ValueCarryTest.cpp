// The register carry of stored values: which reads of a variable it takes
// from a register (each text's bytes against the bytes of its expected
// rewrite), which it leaves, and that the rewritten code computes the same
// bits as the code it replaced.
#include "CodeRunner.h"

#include "asm/AsmPass.h"
#include "audio/ProcessorFeatures.h"
#include "codegen/CompileEntry.h"
#include "codegen/ValueCarry.h"
#include "platform/mem/GeneratedCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Declared first, so a text and its expected rewrite place them alike.
const char* const kVariables = "float a=1.5;float b=-2.0;float c=0.25;float d=3.0;float e=-0.0;";

// Stage 1 of the text (component forms, VEX included), its variables placed.
std::vector<uint8_t> MainBytes(const char* text)
{
    const CComponentTextScope componentText;
    CCodeRunner runner(CString(kVariables) + text);
    EXPECT_TRUE(runner.IsBuilt()) << text << ": " << runner.GetError().GetString();
    if (!runner.IsBuilt())
        return {};
    const uint8_t* p = runner.Code().GetStage(1);
    return std::vector<uint8_t>(p, p + runner.Code().GetStageSize(1));
}

std::vector<uint8_t> Carried(std::vector<uint8_t> bytes)
{
    const int32_t size = CarryStoredValues(bytes.data(), int32_t(bytes.size()));
    bytes.resize(size_t(size));
    return bytes;
}

struct CarryCase
{
    const char* text;
    const char* expected;   // the text as the carry should leave it
};

// Each case that leaves a read also has one the pass must take (a positive
// control): a text the pass refused as a whole would fail it.
const CarryCase kCarryCases[] = {
    // Taken: loads and packed sources of a variable just stored or loaded.
    { "movaps a,xmm1;movaps xmm1,a;addps xmm1,b;", "movaps a,xmm1;addps xmm1,b;" },
    { "movaps a,xmm1;movaps xmm2,a;", "movaps a,xmm1;movaps xmm2,xmm1;" },
    { "movaps a,xmm1;mulps xmm0,a;subps xmm2,a;", "movaps a,xmm1;mulps xmm0,xmm1;subps xmm2,xmm1;" },
    { "movaps xmm1,a;addps xmm0,a;", "movaps xmm1,a;addps xmm0,xmm1;" },
    { "movaps a,xmm1;cmpps xmm0,a,2;", "movaps a,xmm1;cmpps xmm0,xmm1,2;" },
    { "movaps a,xmm1;andnps xmm0,a;maxps xmm3,a;", "movaps a,xmm1;andnps xmm0,xmm1;maxps xmm3,xmm1;" },
    { "movaps a,xmm3;mulps xmm3,a;", "movaps a,xmm3;mulps xmm3,xmm3;" },
    // A disjoint store keeps the other value; both are carried.
    { "movaps a,xmm1;movaps b,xmm2;mulps xmm0,a;addps xmm0,b;",
      "movaps a,xmm1;movaps b,xmm2;mulps xmm0,xmm1;addps xmm0,xmm2;" },
    // The store of another register over the variable replaces the value.
    { "movaps a,xmm1;movaps a,xmm2;mulps xmm0,a;", "movaps a,xmm1;movaps a,xmm2;mulps xmm0,xmm2;" },
    // Left: the register changed since.
    { "movaps a,xmm1;addps xmm0,a;addps xmm1,b;mulps xmm0,a;",
      "movaps a,xmm1;addps xmm0,xmm1;addps xmm1,b;mulps xmm0,a;" },
    // Left: four bytes of the variable written since (x87 store into lane 3).
    { "movaps a,xmm1;addps xmm0,a;fld b[0];fstp a[3];mulps xmm0,a;",
      "movaps a,xmm1;addps xmm0,xmm1;fld b[0];fstp a[3];mulps xmm0,a;" },
    // Left: a write through another register could be anywhere.
    { "movaps a,xmm1;addps xmm0,a;mov eax,0;fld b[0];fstp c[eax];mulps xmm0,a;",
      "movaps a,xmm1;addps xmm0,xmm1;mov eax,0;fld b[0];fstp c[eax];mulps xmm0,a;" },
    // A jump target knows what both ways in know.
    { "movaps a,xmm1;test ecx,3;jnz skip;addps xmm2,b;skip:movaps xmm3,a;",
      "movaps a,xmm1;test ecx,3;jnz skip;addps xmm2,b;skip:movaps xmm3,xmm1;" },
    { "movaps a,xmm1;test ecx,3;jnz skip;addps xmm0,a;movaps a,xmm2;skip:movaps xmm3,a;",
      "movaps a,xmm1;test ecx,3;jnz skip;addps xmm0,xmm1;movaps a,xmm2;skip:movaps xmm3,a;" },
    { "movaps a,xmm1;addps xmm0,a;test ecx,3;jnz skip;addps xmm1,b;skip:mulps xmm0,a;",
      "movaps a,xmm1;addps xmm0,xmm1;test ecx,3;jnz skip;addps xmm1,b;skip:mulps xmm0,a;" },
    // Code after a jmp that no jump reaches passes nothing on.
    { "movaps a,xmm1;jmp skip;movaps a,xmm2;skip:mulps xmm0,a;",
      "movaps a,xmm1;jmp skip;movaps a,xmm2;skip:mulps xmm0,xmm1;" },
    // A loop's head is reached from below: nothing is known there.
    { "movaps a,xmm1;addps xmm0,a;mov eax,0;top:mulps xmm0,a;add eax,1;cmp eax,3;jnz top;",
      "movaps a,xmm1;addps xmm0,xmm1;mov eax,0;top:mulps xmm0,a;add eax,1;cmp eax,3;jnz top;" },
};

TEST(ValueCarryTest, ReadsOfAStoredValueTakeItsRegisterWhereNothingChangedIt)
{
    for (const CarryCase& c : kCarryCases)
    {
        const std::vector<uint8_t> expected = MainBytes(c.expected);
        EXPECT_EQ(expected, Carried(MainBytes(c.text))) << c.text;
        // The rewrite is final: a second pass finds nothing more.
        EXPECT_EQ(expected, Carried(expected)) << c.expected;
    }
}

TEST(ValueCarryTest, AReadOfFourBytesStaysAndKeepsTheValueKnown)
{
    // movss xmm2,[ebp+a] (F3 0F 10 /r) between the store and a packed read:
    // its register form would merge, not load, so it stays as it is.
    const std::vector<uint8_t> store = MainBytes("movaps a,xmm1;");
    ASSERT_EQ(size_t(7), store.size());
    std::vector<uint8_t> movss = { 0xF3, 0x0F, 0x10, 0x95 };
    movss.insert(movss.end(), store.begin() + 3, store.end());
    std::vector<uint8_t> text = store;
    text.insert(text.end(), movss.begin(), movss.end());
    std::vector<uint8_t> expected = text;
    const std::vector<uint8_t> read = MainBytes("mulps xmm0,a;");
    const std::vector<uint8_t> carried = MainBytes("mulps xmm0,xmm1;");
    text.insert(text.end(), read.begin(), read.end());
    expected.insert(expected.end(), carried.begin(), carried.end());
    EXPECT_EQ(expected, Carried(text));
}

TEST(ValueCarryTest, VexFormsKeepTheirSecondSource)
{
    const CarryCase cases[] = {
        { "movaps a,xmm1;vmulps xmm4,xmm3,a;", "movaps a,xmm1;vmulps xmm4,xmm3,xmm1;" },
        { "vmovaps a,xmm2;vaddps xmm0,xmm5,a;vmovaps xmm6,a;", "vmovaps a,xmm2;vaddps xmm0,xmm5,xmm2;vmovaps xmm6,xmm2;" },
        { "movaps a,xmm1;vaddps xmm1,xmm0,b;vmulps xmm4,xmm3,a;", "movaps a,xmm1;vaddps xmm1,xmm0,b;vmulps xmm4,xmm3,a;" },
        // vinsertps (C4, map 0F 3A) writes its first operand only.
        { "movaps a,xmm1;vinsertps xmm2,xmm1,xmm1,78;vinsertps xmm3,xmm1,xmm1,14;mulps xmm0,a;",
          "movaps a,xmm1;vinsertps xmm2,xmm1,xmm1,78;vinsertps xmm3,xmm1,xmm1,14;mulps xmm0,xmm1;" },
        { "movaps a,xmm1;vinsertps xmm1,xmm0,xmm0,14;mulps xmm0,a;", "movaps a,xmm1;vinsertps xmm1,xmm0,xmm0,14;mulps xmm0,a;" },
    };
    for (const CarryCase& c : cases)
        EXPECT_EQ(MainBytes(c.expected), Carried(MainBytes(c.text))) << c.text;
}

TEST(ValueCarryTest, ABufferWithAnyUnknownOrStrayCodeIsLeftAsItWas)
{
    const std::vector<uint8_t> carried = MainBytes("movaps a,xmm1;mulps xmm0,a;");
    ASSERT_FALSE(carried.empty());
    ASSERT_NE(carried, Carried(carried));
    const std::vector<std::vector<uint8_t>> tails = {
        { 0x0F, 0x31 },                         // rdtsc: no form of the assemblers
        { 0x48, 0xFF, 0xC8 },                   // a REX.W prefix before dec eax
        { 0xE9, 0x10, 0x00, 0x00, 0x00 },       // a jump past the buffer's end
        { 0xE9, 0x00, 0xFF, 0xFF, 0xFF },       // a jump before its start
        { 0x0F, 0x29 },                         // an instruction cut off at the end
    };
    for (const std::vector<uint8_t>& tail : tails)
    {
        std::vector<uint8_t> bytes = carried;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        EXPECT_EQ(bytes, Carried(bytes)) << "tail of " << tail.size() << " bytes";
    }
    // A jump into the middle of an instruction.
    std::vector<uint8_t> bytes = { 0xE9, 0x01, 0x00, 0x00, 0x00 };
    bytes.insert(bytes.end(), carried.begin(), carried.end());
    EXPECT_EQ(bytes, Carried(bytes));
}

TEST(ValueCarryTest, TheSwitchLeavesBuffersAsBuilt)
{
    const std::vector<uint8_t> bytes = MainBytes("movaps a,xmm1;mulps xmm0,a;");
    SetStoredValueCarry(false);
    const std::vector<uint8_t> off = Carried(bytes);
    SetStoredValueCarry(true);
    EXPECT_EQ(bytes, off);
    EXPECT_NE(bytes, Carried(bytes));
}

// ---- The rewritten code runs to the same bits

struct CRunResult
{
    std::vector<std::vector<uint8_t>> areas;    // the data area after each run
    size_t codeSize = 0;
};

// The text's main routine (prologue, stages 2, 1, 3, epilogue) with or
// without the carry, run over counters 0 to 7 on its own data area.
CRunResult RunRoutine(const CString& text, bool carry)
{
    const CComponentTextScope componentText;
    CCodeRunner runner(text);
    EXPECT_TRUE(runner.IsBuilt()) << runner.GetError().GetString();
    if (!runner.IsBuilt())
        return {};
    std::vector<uint8_t> code(8);
    int32_t position = 0;
    EXPECT_TRUE(AssembleAtPosition("push ebp;mov ebp,edi;", code.data(), 8, &position));
    code.resize(size_t(position));
    for (int stage : { 2, 1, 3 })
        code.insert(code.end(), runner.Code().GetStage(stage),
                    runner.Code().GetStage(stage) + runner.Code().GetStageSize(stage));
    const size_t end = code.size();
    code.resize(end + 8);
    position = int32_t(end);
    EXPECT_TRUE(AssembleAtPosition("pop ebp;ret;", code.data(), int32_t(code.size()), &position));
    code.resize(size_t(position));
    SetStoredValueCarry(carry);
    code.resize(size_t(CarryStoredValues(code.data(), int32_t(code.size()))));
    SetStoredValueCarry(true);
    CExecMemory routine(code.size());
    std::memcpy(routine.Data(), code.data(), code.size());
    CRunResult result;
    result.codeSize = code.size();
    for (uint32_t counter = 0; counter < 8; counter++)
    {
        RunGeneratedCode(routine.Data(), runner.Data(), counter);
        result.areas.emplace_back(runner.Data(), runner.Data() + CCodeRunner::kDataBytes);
    }
    return result;
}

TEST(ValueCarryTest, CarriedCodeComputesTheSameBits)
{
    // A NaN (0/0), signed zeros and tiny values among the inputs: operand
    // order and payloads show in the bits.
    const CString variables = "float a=1.5;float b=-0.0;float t=1e-30;float one=1.0;float acc=0.0;float zero=0.0;"
                              "float n=0.0;float x=0.0;float y=0.0;float z=0.0;float u=0.0;float v=0.0;float w=0.0;"
                              "float p=0.0;float q=0.0;float r=0.0;float out=0.0;"
                              "movaps xmm7,zero;divps xmm7,zero;movaps n,xmm7;";
    const char* const texts[] = {
        "movaps xmm0,a;mulps xmm0,n;movaps x,xmm0;movaps xmm1,x;addps xmm1,b;movaps y,xmm1;subps xmm1,x;movaps z,xmm1;",
        "movaps xmm0,acc;addps xmm0,one;movaps acc,xmm0;test ecx,3;jnz end;movaps xmm2,acc;mulps xmm2,t;"
        "movaps acc,xmm2;end:movaps xmm3,acc;maxps xmm3,b;movaps out,xmm3;",
        "movaps xmm1,t;movaps u,xmm1;cmpps xmm1,u,0;andps xmm1,a;movaps v,xmm1;minps xmm1,v;movaps w,xmm1;",
        "movaps xmm4,a;movaps p,xmm4;movaps xmm5,n;movaps q,xmm5;mov eax,0;top:mulps xmm4,p;addps xmm4,q;add eax,1;"
        "cmp eax,3;jnz top;movaps r,xmm4;",
    };
    for (const char* text : texts)
    {
        const CRunResult plain = RunRoutine(variables + text, false);
        const CRunResult carried = RunRoutine(variables + text, true);
        ASSERT_EQ(size_t(8), plain.areas.size()) << text;
        EXPECT_LT(carried.codeSize, plain.codeSize) << text;
        EXPECT_TRUE(plain.areas == carried.areas) << text;
    }
    if (!ProcessorHasAVX())
        GTEST_SKIP() << "no AVX: the VEX text is not run";
    const char* const vex = "movaps xmm0,a;vmulps xmm1,xmm0,n;movaps x,xmm1;vaddps xmm2,xmm1,x;vmovaps y,xmm2;"
                            "vsubps xmm3,xmm2,y;movaps z,xmm3;";
    const CRunResult plain = RunRoutine(variables + vex, false);
    const CRunResult carried = RunRoutine(variables + vex, true);
    EXPECT_LT(carried.codeSize, plain.codeSize);
    EXPECT_TRUE(plain.areas == carried.areas);
}
}
