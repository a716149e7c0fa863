// Every instruction form of the assembly language with its exact bytes,
// relocation, aux value, variables created and table reference; for each,
// the sizing pass counts exactly the bytes the assembler writes. Then the
// statements that are not instructions of the language.
#include "asm/AsmPass.h"
#include "asm/Code.h"
#include "asm/WaveTables.h"
#include "codegen/CompileEntry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Fixed table addresses: nothing here runs.
constexpr uint32_t kSine = 0x11223344, kSaw = 0x55667788, kTriangle = 0x0A0B0C0D;

// Checks the assembler against a table of statements and their bytes. A row is run through the
// sizing pass, then assembled, and the results are compared with each other and with the row. The
// fixture replaces the wave table addresses by fixed ones so that table immediates are
// predictable. Later tests cover statements that must be refused, and forms that are accepted
// while a CComponentTextScope is alive. The expected failure positions rely on a leading "ret; ",
// which puts the tested statement at offset 5.
struct FormCase
{
    const char* text;      // declarations may come first; they write nothing
    // The displacement of a variable is written as four zero bytes; where it belongs is recorded
    // as a reference on the variable and checked through the fields below.
    const char* bytes;     // stage 1, hexadecimal
    const char* var;       // the variable relocated, or nullptr
    // Counted from the start of stage 1: in "addps xmm2,v;" the bytes 0F 58 95 come first, so the
    // displacement is at 3. It is not looked at when the row names no variable.
    int field;             // offset of its displacement
    // The index in brackets goes here and not into the bytes: "fld x[3];" writes a zero
    // displacement and records 3. An access through a[eax] records 0.
    int aux;
    int kind;              // its kind after assembly (CVar::Kind)
    // "add eax,sine;" has a one-byte opcode and gives 1, while "add ebx,sawtooth;" has an opcode
    // and a register byte in front and gives 2.
    int tableField;        // offset of the table immediate, -1 when none
    // A name that is no register becomes a variable: "addps xmm0,xmm8;" leaves one variable called
    // xmm8, because the registers end at xmm7.
    int vars;              // variables in the code afterwards
};

// Short names for the variable kinds, to keep the table rows on one line.
constexpr int F = CVar::kindFloat, D = CVar::kindDouble, A = CVar::kindFloatArray;

// Forms in the order they are tried; extra rows for their edge cases.
const FormCase kForms[] = {
    { "addps xmm3,xmm5;", "0F 58 DD", nullptr, 0, 0, 0, -1, 0 },
    { "addps xmm7,xmm1;", "0F 58 F9", nullptr, 0, 0, 0, -1, 0 },
    { "addps xmm2,v;", "0F 58 95 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "addps xmm0,xmm8;", "0F 58 85 00 00 00 00", "xmm8", 3, 0, F, -1, 1 },   // not a register
    { "addpd xmm0,d;", "66 0F 58 85 00 00 00 00", "d", 4, 0, D, -1, 1 },
    { "add eax,ebx;", "03 C3", nullptr, 0, 0, 0, -1, 0 },
    { "add eax,17;", "05 11 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "add ebx,17;", "81 C3 11 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "add eax,sine;", "05 44 33 22 11", nullptr, 0, 0, 0, 1, 0 },
    { "add ebx,sawtooth;", "81 C3 88 77 66 55", nullptr, 0, 0, 0, 2, 0 },
    { "add eax,v[3];", "03 85 00 00 00 00", "v", 2, 3, F, -1, 1 },
    { "andnps xmm1,xmm2;", "0F 55 CA", nullptr, 0, 0, 0, -1, 0 },
    { "andps xmm1,xmm2;", "0F 54 CA", nullptr, 0, 0, 0, -1, 0 },
    { "andps xmm1,v;", "0F 54 8D 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "and eax,0xFF;", "25 FF 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "and eax,255;", "25 FF 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "and  eax,0xfffffff0;", "25 F0 FF FF FF", nullptr, 0, 0, 0, -1, 0 },
    { "and ebx,-1;", "81 E3 FF FF FF FF", nullptr, 0, 0, 0, -1, 0 },
    { "and ecx,triangle;", "81 E1 0D 0C 0B 0A", nullptr, 0, 0, 0, 2, 0 },
    { "call eax;", "FF D0", nullptr, 0, 0, 0, -1, 0 },
    { "cmp eax,0;", "3D 00 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "cmp eax,ebx;", "3B C3", nullptr, 0, 0, 0, -1, 0 },
    { "cmp ebx,eax;", "3B D8", nullptr, 0, 0, 0, -1, 0 },
    { "cmpps xmm2,xmm6,5;", "0F C2 D6 05", nullptr, 0, 0, 0, -1, 0 },
    { "cmpps xmm2,v,1;", "0F C2 95 00 00 00 00 01", "v", 3, 0, F, -1, 1 },
    { "cvtps2dq xmm1,xmm2;", "66 0F 5B CA", nullptr, 0, 0, 0, -1, 0 },
    { "cvtdq2ps xmm1,xmm2;", "0F 5B CA", nullptr, 0, 0, 0, -1, 0 },
    { "cvtps2dq xmm1,v;", "66 0F 5B 8D 00 00 00 00", "v", 4, 0, F, -1, 1 },
    { "cvtdq2ps xmm1,v;", "0F 5B 8D 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "cvtps2pd xmm1,xmm2;", "0F 5A CA", nullptr, 0, 0, 0, -1, 0 },
    { "cvtpd2ps xmm1,xmm2;", "66 0F 5A CA", nullptr, 0, 0, 0, -1, 0 },
    { "cvtpd2dq xmm1,xmm2;", "F2 0F E6 CA", nullptr, 0, 0, 0, -1, 0 },
    { "cvtdq2pd xmm1,xmm2;", "F3 0F E6 CA", nullptr, 0, 0, 0, -1, 0 },
    { "divps xmm1,xmm2;", "0F 5E CA", nullptr, 0, 0, 0, -1, 0 },
    { "divps xmm1,v;", "0F 5E 8D 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "fild v[1];", "DB 85 00 00 00 00", "v", 2, 1, F, -1, 1 },
    { "fistp v[2];", "DB 9D 00 00 00 00", "v", 2, 2, F, -1, 1 },
    { "fist v[0];", "DB 95 00 00 00 00", "v", 2, 0, F, -1, 1 },
    { "fild [eax];", "DF 00", nullptr, 0, 0, 0, -1, 0 },
    { "fld1;", "D9 E8", nullptr, 0, 0, 0, -1, 0 },
    { "fld st(5);", "D9 C5", nullptr, 0, 0, 0, -1, 0 },
    { "fldlg2;", "D9 EC", nullptr, 0, 0, 0, -1, 0 },
    { "fldcw cw[0];", "D9 AD 00 00 00 00", "cw", 2, 0, F, -1, 1 },
    { "fld x[3];", "D9 85 00 00 00 00", "x", 2, 3, F, -1, 1 },
    { "dfld d[2];", "DD 85 00 00 00 00", "d", 2, 2, D, -1, 1 },
    { "fld [eax];", "D9 00", nullptr, 0, 0, 0, -1, 0 },
    { "float a[4]; fld a[eax];", "D9 84 05 00 00 00 00", "a", 3, 0, A, -1, 1 },
    { "fstp st(7);", "DD DF", nullptr, 0, 0, 0, -1, 0 },
    { "fscale;", "D9 FD", nullptr, 0, 0, 0, -1, 0 },
    { "fstp [eax];", "D9 18", nullptr, 0, 0, 0, -1, 0 },
    { "fsin;", "D9 FE", nullptr, 0, 0, 0, -1, 0 },
    { "fsincos;", "D9 FB", nullptr, 0, 0, 0, -1, 0 },
    { "fsub;", "DE E9", nullptr, 0, 0, 0, -1, 0 },
    { "float a[4]; fstp a[eax];", "D9 9C 05 00 00 00 00", "a", 3, 0, A, -1, 1 },
    { "fstp x[1];", "D9 9D 00 00 00 00", "x", 2, 1, F, -1, 1 },
    { "dfstp d[0];", "DD 9D 00 00 00 00", "d", 2, 0, D, -1, 1 },
    { "fst x[2];", "D9 95 00 00 00 00", "x", 2, 2, F, -1, 1 },
    { "f2xm1;", "D9 F0", nullptr, 0, 0, 0, -1, 0 },
    { "fyl2x;", "D9 F1", nullptr, 0, 0, 0, -1, 0 },
    { "frndint;", "D9 FC", nullptr, 0, 0, 0, -1, 0 },
    { "fprem;", "D9 F8", nullptr, 0, 0, 0, -1, 0 },
    { "fcos;", "D9 FF", nullptr, 0, 0, 0, -1, 0 },
    { "fptan;", "D9 F2", nullptr, 0, 0, 0, -1, 0 },
    { "fnstcw cw[1];", "D9 BD 00 00 00 00", "cw", 2, 1, F, -1, 1 },
    { "fxch;", "D9 C9", nullptr, 0, 0, 0, -1, 0 },
    { "fmul;", "DE C9", nullptr, 0, 0, 0, -1, 0 },
    { "fadd;", "DE C1", nullptr, 0, 0, 0, -1, 0 },
    { "inc [eax];", "FF 00", nullptr, 0, 0, 0, -1, 0 },
    { "jnz L; L:", "0F 85 00 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "jz L; L:", "0F 84 00 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "jg L; L:", "0F 8F 00 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "jng L; L:", "0F 8E 00 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "jl L; L:", "0F 8C 00 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "jnl L; L:", "0F 8D 00 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "L: jnz L;", "0F 85 FA FF FF FF", nullptr, 0, 0, 0, -1, 0 },
    { "jnz -6;", "0F 85 FA FF FF FF", nullptr, 0, 0, 0, -1, 0 },
    { "maxps xmm0,xmm1;", "0F 5F C1", nullptr, 0, 0, 0, -1, 0 },
    { "maxps xmm0,v;", "0F 5F 85 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "minps xmm0,xmm1;", "0F 5D C1", nullptr, 0, 0, 0, -1, 0 },
    { "minps xmm4,v;", "0F 5D A5 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "movd eax,xmm3;", "66 0F 7E D8", nullptr, 0, 0, 0, -1, 0 },
    { "mov [eax],ebx;", "89 18", nullptr, 0, 0, 0, -1, 0 },
    { "mov [eax],ebp;", "89 28", nullptr, 0, 0, 0, -1, 0 },
    { "mov [ebx],eax;", "89 03", nullptr, 0, 0, 0, -1, 0 },
    { "mov [ebx],edx;", "89 13", nullptr, 0, 0, 0, -1, 0 },
    { "mov eax,[ebp+4144];", "8B 85 30 10 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "mov eax,ecx;", "8B C1", nullptr, 0, 0, 0, -1, 0 },
    { "mov ebx,eax;", "8B D8", nullptr, 0, 0, 0, -1, 0 },
    { "mov ecx,eax;", "8B C8", nullptr, 0, 0, 0, -1, 0 },
    { "mov ebp,edi;", "8B EF", nullptr, 0, 0, 0, -1, 0 },
    { "mov eax,v[1];", "8B 85 00 00 00 00", "v", 2, 1, F, -1, 1 },
    { "mov ebx,v[0];", "8B 9D 00 00 00 00", "v", 2, 0, F, -1, 1 },
    { "mov ecx,v[2];", "8B 8D 00 00 00 00", "v", 2, 2, F, -1, 1 },
    { "mov v[3],eax;", "89 85 00 00 00 00", "v", 2, 3, F, -1, 1 },
    { "mov v[0],ebx;", "89 9D 00 00 00 00", "v", 2, 0, F, -1, 1 },
    { "mov eax,100;", "B8 64 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "mov ebx,-2;", "BB FE FF FF FF", nullptr, 0, 0, 0, -1, 0 },
    { "mov eax,sine;", "B8 44 33 22 11", nullptr, 0, 0, 0, 1, 0 },
    { "mov ebx,triangle;", "BB 0D 0C 0B 0A", nullptr, 0, 0, 0, 1, 0 },
    { "mov eax,[eax];", "8B 00", nullptr, 0, 0, 0, -1, 0 },
    { "mov ebx,[eax];", "8B 18", nullptr, 0, 0, 0, -1, 0 },
    { "mov ecx,[eax];", "8B 08", nullptr, 0, 0, 0, -1, 0 },
    { "mov [eax],7;", "C7 00 07 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "mov [eax],sawtooth;", "C7 00 88 77 66 55", nullptr, 0, 0, 0, 2, 0 },
    { "minps xmm2,[eax];", "0F 5D 10", nullptr, 0, 0, 0, -1, 0 },
    { "minps xmm2,[ebx];", "0F 5D 13", nullptr, 0, 0, 0, -1, 0 },
    { "movaps [eax],xmm5;", "0F 29 28", nullptr, 0, 0, 0, -1, 0 },
    { "movaps [ebx],xmm5;", "0F 29 2B", nullptr, 0, 0, 0, -1, 0 },
    { "movaps xmm3,[eax];", "0F 28 18", nullptr, 0, 0, 0, -1, 0 },
    { "movaps xmm3,[ebx];", "0F 28 1B", nullptr, 0, 0, 0, -1, 0 },
    { "float a[2]; movaps a[eax],xmm2;", "0F 29 94 05 00 00 00 00", "a", 4, 0, A, -1, 1 },
    { "float a[2]; movaps xmm3,a[eax];", "0F 28 9C 05 00 00 00 00", "a", 4, 0, A, -1, 1 },
    { "movaps xmm1,xmm2;", "0F 28 CA", nullptr, 0, 0, 0, -1, 0 },
    { "movaps v,xmm5;", "0F 29 AD 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "movaps xmm3,v;", "0F 28 9D 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "paddd xmm1,xmm2;", "66 0F FE 8D 00 00 00 00", "xmm2", 4, 0, F, -1, 1 },
    { "pand xmm1,v;", "66 0F DB 8D 00 00 00 00", "v", 4, 0, F, -1, 1 },
    { "pcmpgtd xmm1,xmm2;", "66 0F 66 CA", nullptr, 0, 0, 0, -1, 0 },
    { "pslld xmm2,18;", "66 0F 72 F2 12", nullptr, 0, 0, 0, -1, 0 },
    { "mulps xmm1,xmm2;", "0F 59 CA", nullptr, 0, 0, 0, -1, 0 },
    { "mulps xmm1,v;", "0F 59 8D 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "or ebx,ecx;", "0B D9", nullptr, 0, 0, 0, -1, 0 },
    { "or eax,5;", "0D 05 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "orps xmm1,xmm2;", "0F 56 CA", nullptr, 0, 0, 0, -1, 0 },
    { "orps xmm1,v;", "0F 56 8D 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "push eax;", "50", nullptr, 0, 0, 0, -1, 0 },
    { "push ebx;", "53", nullptr, 0, 0, 0, -1, 0 },
    { "push ecx;", "51", nullptr, 0, 0, 0, -1, 0 },
    { "push ebp;", "55", nullptr, 0, 0, 0, -1, 0 },
    { "pop eax;", "58", nullptr, 0, 0, 0, -1, 0 },
    { "pop ebx;", "5B", nullptr, 0, 0, 0, -1, 0 },
    { "pop ecx;", "59", nullptr, 0, 0, 0, -1, 0 },
    { "pop ebp;", "5D", nullptr, 0, 0, 0, -1, 0 },
    { "rcpps xmm1,xmm2;", "0F 53 CA", nullptr, 0, 0, 0, -1, 0 },
    { "rdtsc;", "0F 31", nullptr, 0, 0, 0, -1, 0 },
    { "ret;", "C3", nullptr, 0, 0, 0, -1, 0 },
    { "shl eax,3;", "C1 E0 03", nullptr, 0, 0, 0, -1, 0 },
    { "shr eax,16;", "C1 E8 10", nullptr, 0, 0, 0, -1, 0 },
    { "sub ecx,eax;", "2B C8", nullptr, 0, 0, 0, -1, 0 },
    { "subps xmm1,xmm2;", "0F 5C CA", nullptr, 0, 0, 0, -1, 0 },
    { "sub eax,5;", "2D 05 00 00 00", nullptr, 0, 0, 0, -1, 0 },
    { "sub eax,triangle;", "2D 0D 0C 0B 0A", nullptr, 0, 0, 0, 1, 0 },
    { "subps xmm1,v;", "0F 5C 8D 00 00 00 00", "v", 3, 0, F, -1, 1 },
    { "subpd xmm1,d;", "66 0F 5C 8D 00 00 00 00", "d", 4, 0, D, -1, 1 },
    { "sqrtps xmm1,xmm2;", "0F 51 CA", nullptr, 0, 0, 0, -1, 0 },
    { "shufps xmm2,xmm6,18;", "0F C6 D6 12", nullptr, 0, 0, 0, -1, 0 },
    // Blanks and comments between tokens, and inside names.
    { "movaps  xmm3 , /* c */ in 0 ;", "0F 28 9D 00 00 00 00", "in 0", 3, 0, F, -1, 1 },
    { "fld\tx [ 6 ] ; // tail", "D9 85 00 00 00 00", "x", 2, 6, F, -1, 1 },
};

// Turns "0F 58 DD" into the bytes 0F, 58 and DD. Reading stops at the end of the text or at the
// first thing that is not a hexadecimal number.
Bytes FromHex(const char* hex)
{
    Bytes bytes;
    std::istringstream in(hex);
    // Read as an unsigned number, because extracting straight into a uint8_t would take a single
    // character instead of a hexadecimal value.
    unsigned value;
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

// Swaps the global wave table addresses for the fixed ones during a test. They are shared with
// whatever else runs in the same program, so they are saved before the change and put back
// afterwards.
class AsmForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old addresses must be read before the calls below overwrite them.
        for (int t = 1; t <= 3; t++)
            m_saved[t] = GetWaveTableAddress(t);
        SetWaveTableAddress(waveTableSine, kSine);
        SetWaveTableAddress(waveTableSawtooth, kSaw);
        SetWaveTableAddress(waveTableTriangle, kTriangle);
    }
    // Runs after a failed assertion as well, so a test that stops early does not leave the fixed
    // addresses behind.
    void TearDown() override
    {
        for (int t = 1; t <= 3; t++)
            SetWaveTableAddress(t, m_saved[t]);
    }
    // Indexed by table number 1 to 3; slot 0 is unused.
    uint32_t m_saved[4] = {};
};
}

// Runs both passes over one row at a time. They must agree because the sizing result decides how
// large the code buffers are, so a form that is counted too short would have no room for its last
// bytes.
TEST_F(AsmForms, EveryFormWritesItsBytesAndTheSizingPassCountsThem)
{
    for (const FormCase& c : kForms)
    {
        SCOPED_TRACE(c.text);
        const Bytes expected = FromHex(c.bytes);

        // One byte count per stage, 0 to 3. The statements of the table write to stage 1, so the
        // other three counts must stay zero.
        int counts[4] = {};
        CStringArray labelNames;
        CDWordArray labelPositions;
        CCodeTextError error;
        // Stops the test on the first statement that cannot be sized, with the parser's own
        // message as the explanation.
        ASSERT_TRUE(MeasureCodeText(c.text, &counts[0], &counts[1], &counts[2], &counts[3], &labelNames,
                                    &labelPositions, &error))
            << error.m_message;
        EXPECT_EQ(static_cast<int>(expected.size()), counts[1]);
        EXPECT_EQ(0, counts[0] + counts[2] + counts[3]);

        // No spare room: the buffers are exactly what the sizing pass counted.
        std::unique_ptr<CCode> pCode = BuildCodeFromText(c.text, nullptr, 0, &error);
        ASSERT_NE(nullptr, pCode) << error.m_message;
        const Bytes written(pCode->GetStage(1), pCode->GetStage(1) + pCode->GetStageSize(1));
        // Covers jump distances too, which count from the end of the jump: "jnz L; L:" has
        // distance 0, while "L: jnz L;" goes back over its own 6 bytes and writes -6 as FA FF FF
        // FF.
        EXPECT_EQ(expected, written);
        // Equal capacity and size mean that the buffer was filled to its last byte.
        EXPECT_EQ(pCode->GetStageCapacity(1), pCode->GetStageSize(1));

        EXPECT_EQ(c.vars, pCode->GetVarCount());
        // Rows without a variable skip this block; for them the variable count above has to be 0.
        if (c.var)
        {
            CVar* pVar = pCode->FindVar(c.var);
            ASSERT_NE(nullptr, pVar);
            EXPECT_EQ(c.kind, pVar->m_kind);
            // Has to hold before reference 0 is read. A second reference would mean that one
            // operand was recorded twice.
            ASSERT_EQ(1, pVar->GetReferenceCount());
            EXPECT_EQ(static_cast<uint32_t>(c.field), pVar->GetReferenceOffset(0));
            EXPECT_EQ(c.aux, pVar->GetReferenceAux(0));
            EXPECT_EQ(1, pVar->GetReferenceStage(0));
        }
        // Goes through the variables again to make sure that none besides the expected one picked
        // up a reference.
        for (int i = 0; i < pCode->GetVarCount(); i++)
        {
            if (!c.var || pCode->GetVar(i)->m_name != c.var)
            {
                EXPECT_EQ(0, pCode->GetVar(i)->GetReferenceCount());
            }
        }
        // Table addresses are recorded apart from variables. The immediate holds the address in
        // little-endian order, so 0x11223344 appears as 44 33 22 11, and its offset is noted
        // beside it.
        if (c.tableField >= 0)
        {
            ASSERT_EQ(1, pCode->m_tableRefCodes.GetSize());
            EXPECT_EQ(static_cast<uint32_t>(c.tableField), pCode->m_tableRefOffsets[0]);
        }
        else
        {
            EXPECT_EQ(0, pCode->m_tableRefCodes.GetSize());
        }
    }
}

// Statements that are no form of the language (or that name a register a
// form does not encode) stop both passes at the same place, and the build
// fails there.
TEST_F(AsmForms, StatementsOutsideTheLanguageFailBothPasses)
{
    // Many of these are close neighbours of accepted forms: "add ebx,17;" is a form but "add
    // ecx,17;" is not, "fld st(7)" would be in range but st(8) is not, and 2147483648 is one more
    // than the largest signed 32-bit number. "fsin" stands here without its semicolon. The scalar
    // loads through eax are refused because no component text scope is open in this test.
    const char* statements[] = {
        "add ecx,17;", "add ebx,eax;", "add ebx,v[0];", "and edx,1;", "call ebx;", "cmp ebx,0;", "cmp ecx,eax;",
        "fild [ebx];", "fld [ecx];", "fstp [edx];", "inc [ebx];", "movd ebx,xmm0;", "mov [eax],ecx;",
        "mov [ecx],eax;", "mov eax,[ebp+sine];", "mov eax,[ebx+4];", "mov edx,eax;", "mov eax,ebx;",
        "mov edx,v[0];", "mov v[0],ecx;", "mov ecx,5;", "mov eax,[ebx];", "mov [ebx],5;", "mov eax,0x10;",
        "minps xmm0,[ecx];", "movaps [edx],xmm0;", "movaps xmm0,[edi];", "or eax,ebx;", "or ebx,5;",
        "push edx;", "push edi;", "pop edi;", "shl ebx,1;", "shr ecx,1;", "sub eax,ecx;", "sub ebx,5;",
        "fld st(8);", "cmpps xmm0,xmm1,8;", "fld x[8];", "addps xmm0;", "fsin", "mov eax,2147483648;",
        "pslld xmm1,xmm2;", "cvtps2pd xmm1,v;", "paddd xmm1 xmm2;", "fcomp x[0];", "nop;", "float a[3] = rand(1);",
        "int i = 1.5;", "streamin ;", "memout m;", "stage;", "movss xmm0,[eax];", "movsd xmm0,[eax];", "insertps xmm1,xmm0,14;",
    };
    for (const char* statement : statements)
    {
        SCOPED_TRACE(statement);
        // The leading "ret; " is five characters and one byte long, which fixes the expected error
        // offset at 5 and the expected count at 1. The trailing "ret;" shows that sizing stops at
        // the bad statement: if it went on, the count would be 2.
        const CString text = CString("ret; ") + statement + " ret;";
        int counts[4] = {};
        CStringArray labelNames;
        CDWordArray labelPositions;
        CCodeTextError error;
        EXPECT_FALSE(MeasureCodeText(text, &counts[0], &counts[1], &counts[2], &counts[3], &labelNames,
                                     &labelPositions, &error));
        EXPECT_EQ(5, error.m_offset);
        EXPECT_EQ(1, counts[1]);
        // A separate error object, so that the position checked after the build cannot be left
        // over from the sizing pass.
        CCodeTextError buildError;
        EXPECT_EQ(nullptr, BuildCodeFromText(text, nullptr, 0, &buildError));
        EXPECT_EQ(5, buildError.m_offset);
        // Line and column in the message count from 1, so offset 5 on the first line reads as
        // column 6. Find returns -1 when the text is absent.
        EXPECT_NE(-1, buildError.m_message.Find("line 1, column 6"));
    }
}

// The sizing pass counts the bytes the assembler writes into stage 1, and
// those are `bytes` (hexadecimal).
static void ExpectSizedAndWritten(const char* text, const char* bytes)
{
    // The caller decides whether a component text scope is open; this helper works in whichever
    // state it finds. A failed assertion here leaves the helper alone, so the caller's loop goes
    // on with its next text.
    int counts[4] = {};
    CStringArray labelNames;
    CDWordArray labelPositions;
    CCodeTextError error;
    ASSERT_TRUE(MeasureCodeText(text, &counts[0], &counts[1], &counts[2], &counts[3], &labelNames, &labelPositions,
                                &error))
        << error.m_message;
    EXPECT_EQ(static_cast<int>(FromHex(bytes).size()), counts[1]);
    // Assembled in a second step from the same text, so the sizing pass and the assembler are each
    // held against the expected bytes and not merely against one another.
    std::unique_ptr<CCode> pCode = BuildCodeFromText(text, nullptr, 0, &error);
    ASSERT_NE(nullptr, pCode) << error.m_message;
    EXPECT_EQ(FromHex(bytes), Bytes(pCode->GetStage(1), pCode->GetStage(1) + pCode->GetStageSize(1)));
}

// The component forms: taken only while a component text is assembled, with
// the sizing pass counting what the assembler writes; other registers are
// no form there either.
TEST_F(AsmForms, ComponentTextsTakeTheScalarLoadThroughEax)
{
    // Stays open to the end of the test, so the two refused statements at the bottom are tried
    // with the component forms enabled as well.
    const CComponentTextScope componentText;
    // The first entry spells out its pair type so that the list's element type can be deduced; the
    // others take it over. The register number moves into bits 3 to 5 of the last byte: xmm6 gives
    // 30, xmm7 gives 38. The final text spreads three instructions over line ends and must come to
    // 3 + 6 + 3 = 12 bytes.
    for (const auto& [text, bytes] : { std::pair<const char*, const char*>{ "movss xmm0,[eax];", "F3 0F 10 00" },
                                       { "movss xmm6,[eax];", "F3 0F 10 30" },
                                       { "movsd xmm0,[eax];", "F2 0F 10 00" },
                                       { "movsd xmm7,[eax];", "F2 0F 10 38" },
                                       { "insertps xmm1,xmm0,142;", "66 0F 3A 21 C8 8E" },
                                       { "movaps xmm0,xmm2;\r\ninsertps xmm1,xmm0,14;movaps xmm3,xmm1;\r\n", "0F 28 C2 66 0F 3A 21 C8 0E 0F 28 D9" } })
    {
        SCOPED_TRACE(text);
        ExpectSizedAndWritten(text, bytes);
    }
    CCodeTextError error;
    // Loading through ebx is refused even with the scope open. The offset of 5 shows that the
    // statement itself was rejected and not the "ret;" before it.
    EXPECT_EQ(nullptr, BuildCodeFromText("ret; movss xmm0,[ebx];", nullptr, 0, &error));
    EXPECT_EQ(5, error.m_offset);
    EXPECT_EQ(nullptr, BuildCodeFromText("ret; movsd xmm0,[ebx];", nullptr, 0, &error));
    EXPECT_EQ(5, error.m_offset);
}

// Each form (text, bytes) taken, sized and written inside a component text
// and no form outside one; each of `refused` (a form's statement at offset
// 5) no form even inside one.
template <size_t N>
void ExpectComponentFormsOnly(const std::pair<const char*, const char*> (&forms)[N],
                              std::initializer_list<const char*> refused)
{
    // Tries a text twice, first with the component forms enabled and then without, so that a form
    // that leaks into the general language is noticed.
    for (const auto& [text, bytes] : forms)
    {
        SCOPED_TRACE(text);
        {
            // The inner block ends the scope before the second build, which has to see the general
            // language again.
            const CComponentTextScope componentText;
            ExpectSizedAndWritten(text, bytes);
        }
        CCodeTextError error;
        // The error position is not compared here, since some texts begin with a declaration or a
        // label and the refused statement then starts at a different offset.
        EXPECT_EQ(nullptr, BuildCodeFromText(text, nullptr, 0, &error));
    }
    // Opened again for the refused statements, so that they fail for their operands and not
    // because the component forms are switched off.
    const CComponentTextScope componentText;
    for (const char* text : refused)
    {
        SCOPED_TRACE(text);
        CCodeTextError error;
        EXPECT_EQ(nullptr, BuildCodeFromText(text, nullptr, 0, &error));
        EXPECT_EQ(5, error.m_offset);
    }
}

// The steady-path forms of the components' own texts (lane signs into eax,
// bitwise lane compare, unconditional jump, the quarter gates' test of the
// counter, the poly section's rebase of it): taken, sized and written inside
// a component text; outside one, no form, at the statement's place.
TEST_F(AsmForms, ComponentTextsTakeTheLaneTestsAndTheJump)
{
    // The backward jump covers the 3 bytes of movmskps and its own 5, so its distance is -8,
    // written F8 FF FF FF. In the last form 4144 is 0x1030 and is written low byte first as 30 10
    // 00 00.
    const std::pair<const char*, const char*> forms[] = {
        { "movmskps eax,xmm0;", "0F 50 C0" },
        { "movmskps eax,xmm7;", "0F 50 C7" },
        { "float v=0.0; pcmpeqd xmm2,v;", "66 0F 76 95 00 00 00 00" },
        { "jmp e; e:", "E9 00 00 00 00" },
        { "e: movmskps eax,xmm3; jmp e;", "0F 50 C3 E9 F8 FF FF FF" },
        { "test ecx,3;", "F7 C1 03 00 00 00" },
        { "sub ecx,[ebp+4144];", "2B 8D 30 10 00 00" },
    };
    // The jump takes a label but no plain number, unlike the conditional "jnz -6;" of the general
    // table. The other statements differ from accepted ones in the register or the kind of
    // operand.
    ExpectComponentFormsOnly(forms, { "ret; movmskps ebx,xmm0;", "ret; pcmpeqd xmm0,[eax];", "ret; jmp 5;",
                                      "ret; test eax,3;", "ret; sub eax,[ebp+16];" });
}

// The pair-gather forms of the oscillators' SSE4.1 text (lane into eax,
// 8-byte loads at eax * 8 and eax * 4, horizontal difference, bitwise test, exclusive or
// and and-not with a variable): taken, sized and written inside a component
// text; outside one, no form; other registers and addressing no form.
TEST_F(AsmForms, ComponentTextsTakeThePairGatherForms)
{
    // An address of eax times a scale without a base register needs a scale byte and a full
    // four-byte displacement, here zero, which makes these movsd loads 9 bytes long. The scale
    // byte is C5 for a factor of 8 and 85 for a factor of 4. Blanks around the star are allowed.
    // For pextrd the xmm register goes into bits 3 to 5 of the operand byte, so xmm3 gives D8 and
    // xmm7 gives F8.
    const std::pair<const char*, const char*> forms[] = {
        { "pextrd eax,xmm3,1;", "66 0F 3A 16 D8 01" },
        { "pextrd eax,xmm7,3;", "66 0F 3A 16 F8 03" },
        { "movsd xmm4,[eax*8];", "F2 0F 10 24 C5 00 00 00 00" },
        { "movsd xmm0,[eax * 8];", "F2 0F 10 04 C5 00 00 00 00" },
        { "movhps xmm7,[eax*8];", "0F 16 3C C5 00 00 00 00" },
        { "movsd xmm4,[eax*4];", "F2 0F 10 24 85 00 00 00 00" },
        { "movhps xmm7,[eax * 4];", "0F 16 3C 85 00 00 00 00" },
        { "hsubps xmm4,xmm7;", "F2 0F 7D E7" },
        { "ptest xmm0,xmm0;", "66 0F 38 17 C0" },
        { "ptest xmm2,xmm5;", "66 0F 38 17 D5" },
        { "float v=0.0; pxor xmm0,v;", "66 0F EF 85 00 00 00 00" },
        { "float v=0.0; andnps xmm1,v;", "0F 55 8D 00 00 00 00" },
    };
    // Factor 2 and plain [eax] are refused for movhps, and hsubps takes registers but no variable,
    // although pxor and andnps above do accept one.
    ExpectComponentFormsOnly(forms, { "ret; pextrd ebx,xmm0,1;", "ret; movsd xmm0,[ebx*8];", "ret; movhps xmm0,[eax*2];",
                                      "ret; movhps xmm0,[eax];", "ret; pxor xmm0,[eax];", "ret; hsubps xmm0,v;" });
}

// The VEX.128 forms of the components' own texts: the SSE form's operation
// with a second source (vaddps xmm4,xmm1,xmm2: xmm4 = xmm1 + xmm2) or, for
// moves, conversions, tests and extracts, the SSE form's operands. Bytes
// checked against the GNU assembler's encoding of the same statements (its
// [rbp+0] is a one-byte displacement where ours is the variable's four).
TEST_F(AsmForms, ComponentTextsTakeTheVexForms)
{
    // The first source register is stored inverted in bits 3 to 6 of the prefix's last byte: xmm1
    // gives F0 and xmm7 gives C0 in the two vaddps rows. Without such an operand the field is all
    // ones, as in the F8 of vmovaps. The lowest two bits stand for the 66, F3 or F2 prefix of the
    // SSE form, which is why vpcmpeqd with xmm1 has F1. The shuffle constant -120 is written as
    // the byte 88. In the jump row the distance is -(4 + 5) = -9, or F7 FF FF FF.
    const std::pair<const char*, const char*> forms[] = {
        { "vaddps xmm4,xmm1,xmm2;", "C5 F0 58 E2" },
        { "vaddps xmm0,xmm7,xmm0;", "C5 C0 58 C0" },
        { "vsubps xmm2,xmm3,xmm1;", "C5 E0 5C D1" },
        { "float v=0.0; vmulps xmm4,xmm1,v;", "C5 F0 59 A5 00 00 00 00" },
        { "float v=0.0; vcmpps xmm3,xmm0,v,5;", "C5 F8 C2 9D 00 00 00 00 05" },
        { "vcmpps xmm3,xmm0,xmm6,1;", "C5 F8 C2 DE 01" },
        { "vshufps xmm5,xmm4,xmm7,-120;", "C5 D8 C6 EF 88" },
        { "float v=0.0; vpcmpeqd xmm0,xmm1,v;", "C5 F1 76 85 00 00 00 00" },
        { "float v=0.0; vpxor xmm2,xmm6,v;", "C5 C9 EF 95 00 00 00 00" },
        { "float v=0.0; vandnps xmm1,xmm1,v;", "C5 F0 55 8D 00 00 00 00" },
        { "vhsubps xmm4,xmm4,xmm7;", "C5 DB 7D E7" },
        { "vinsertps xmm1,xmm2,xmm0,14;", "C4 E3 69 21 C8 0E" },
        { "vptest xmm0,xmm0;", "C4 E2 79 17 C0" },
        { "vpextrd eax,xmm3,1;", "C4 E3 79 16 D8 01" },
        { "float v=0.0; vmovaps xmm0,v;", "C5 F8 28 85 00 00 00 00" },
        { "float v=0.0; vmovaps v,xmm1;", "C5 F8 29 8D 00 00 00 00" },
        { "vmovaps xmm1,xmm7;", "C5 F8 28 CF" },
        { "vmovd eax,xmm3;", "C5 F9 7E D8" },
        { "vmovhps xmm4,xmm4,[eax*8];", "C5 D8 16 24 C5 00 00 00 00" },
        { "vmovsd xmm4,[eax*8];", "C5 FB 10 24 C5 00 00 00 00" },
        { "vmovhps xmm7,xmm7,[eax*4];", "C5 C0 16 3C 85 00 00 00 00" },
        { "vmovsd xmm4,[eax*4];", "C5 FB 10 24 85 00 00 00 00" },
        { "vmovss xmm5,[eax];", "C5 FA 10 28" },
        { "vcvtps2dq xmm3,xmm1;", "C5 F9 5B D9" },
        { "vmovmskps eax,xmm6;", "C5 F8 50 C6" },
        { "vminps xmm2,xmm3,[ebx];", "C5 E0 5D 13" },
        // A jump after a VEX form: the label's distance counts the VEX bytes.
        { "e: vaddps xmm0,xmm1,xmm2; jmp e;", "C5 F0 58 C2 E9 F7 FF FF FF" },
    };
    // The number of operands has to match exactly: vaddps with two and vmovaps or vptest with
    // three are no forms. The name xmm8, which a general form would read as a variable in last
    // place, is refused here as the first source.
    ExpectComponentFormsOnly(forms, { "ret; vaddps xmm0,xmm1;", "ret; vmovaps xmm0,xmm1,xmm2;",
                                      "ret; vpslld xmm0,xmm1,2;", "ret; vaddps xmm0,xmm8,xmm1;",
                                      "ret; vptest xmm0,xmm1,xmm2;", "ret; vaddpd xmm0,xmm1,d;" });
}

// A VEX form's variable is relocated at its displacement, behind the
// shorter prefix: the field offset moves with the bytes.
TEST_F(AsmForms, VexFormsRelocateTheirVariableBehindThePrefix)
{
    // Needed for the whole loop, since outside such a scope the VEX statements are no forms and
    // the build returns nullptr.
    const CComponentTextScope componentText;
    CCodeTextError error;
    // C5, the prefix's second byte, the opcode and ModRM come first.
    for (const auto& [text, field] : { std::pair<const char*, uint32_t>{ "vmulps xmm4,xmm1,v;", 4 },
                                       { "vpcmpeqd xmm0,xmm1,v;", 4 },
                                       { "movaps xmm0,xmm0; vmovaps v,xmm1;", 7 } })
    {
        SCOPED_TRACE(text);
        std::unique_ptr<CCode> pCode = BuildCodeFromText(text, nullptr, 0, &error);
        ASSERT_NE(nullptr, pCode) << error.m_message;
        CVar* pVar = pCode->FindVar("v");
        ASSERT_NE(nullptr, pVar);
        // Guards the read of reference 0 below.
        ASSERT_EQ(1, pVar->GetReferenceCount());
        EXPECT_EQ(field, pVar->GetReferenceOffset(0));
    }
}
