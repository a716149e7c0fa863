// The disassembler of generated code: every glue form back to its text,
// the rows of the other assemblers, unknown and truncated input (never read
// past), and the listings built on it.
#include "asm/GlueFormTable.h"
#include "codegen/Disassembler.h"
#include "codegen/DisassemblyListing.h"
#include "platform/ui/MessageRecorder.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Assembles the form's text with the real grammar and returns just the bytes written. A failure is
// only recorded with EXPECT_TRUE, so the function still returns what it has, and the caller has to
// compare the bytes before it relies on them.
std::vector<uint8_t> AssembleForm(const SGlueFormCase& c)
{
    CGlueFormNames lists;
    std::vector<uint8_t> code(64);
    int32_t position = 0;
    CString error;
    EXPECT_TRUE(RunAssemblerGrammar(c.text, &lists.names, &lists.addresses, code.data(), 64, &position, &error))
        << error.GetString();
    // position has become the count of bytes written. The buffer started as 64 zero bytes, so a
    // two-byte form would otherwise carry 62 zeros into the comparison with the table.
    code.resize(static_cast<size_t>(position));
    return code;
}

// Exactly length bytes on the heap, so that a read past them is an
// AddressSanitizer error rather than a lucky read.
std::unique_ptr<uint8_t[]> Exact(const std::vector<uint8_t>& bytes, size_t length)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length == 0 ? 1 : length]);
    // Copies only the first length bytes, which is how the truncation tests cut an instruction
    // short. length must not exceed bytes.size(), as the end iterator is not checked.
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), copy.get());
    return copy;
}

class GlueRoundTripTest : public ::testing::TestWithParam<SGlueFormCase>
{
protected:
    // Runs before each parameter's test body, so the tables are registered before any form is
    // assembled or read back. WholeFormTableListsBackInOrder does not use this fixture and makes
    // the same call itself.
    void SetUp() override { RegisterTestWaveTables(); }
};

// Takes each form both ways: its text must assemble to the table's bytes, and those bytes must
// read back as the table's disassembly. That text is a separate field from the source text,
// because the two can differ in spelling.
TEST_P(GlueRoundTripTest, BytesOfEveryFormReadBackAsItsText)
{
    const SGlueFormCase& c = GetParam();
    const std::vector<uint8_t> bytes = AssembleForm(c);
    // An ASSERT, because reading back the wrong bytes would only add a second, misleading failure.
    ASSERT_EQ(c.bytes, bytes);
    if (bytes.empty())
        return;     // a declaration: nothing to read back
    const auto code = Exact(bytes, bytes.size());
    int32_t position = 0;
    // The disassembler ends an instruction with a carriage return and line feed that the table
    // leaves out, so the test adds them here.
    EXPECT_EQ(CString(c.disassembly) + "\r\n",
              DisassembleInstruction(code.get(), static_cast<int32_t>(bytes.size()), &position)) << c.text;
    // The text alone does not show that the whole instruction was consumed. A decoder that printed
    // the right text but advanced too little would make the next read start inside this
    // instruction.
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), position) << c.text;
}

// Cut short anywhere, an instruction is not read at all.
TEST_P(GlueRoundTripTest, TruncatedInstructionIsRefusedWithoutReadingPastIt)
{
    const std::vector<uint8_t> bytes = GetParam().bytes;
    // Tries each proper prefix, from no bytes to one byte short of the whole; a declaration
    // without bytes runs no iterations. For this to hold, no form may begin with bytes that are a
    // complete known instruction by themselves.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        const auto code = Exact(bytes, length);
        int32_t position = 0;
        EXPECT_TRUE(DisassembleInstruction(code.get(), static_cast<int32_t>(length), &position).IsEmpty())
            << GetParam().text << " cut to " << length;
        // A refused read must leave position where it was, so that a caller can tell where reading
        // stopped.
        EXPECT_EQ(0, position);
        // The listing built on the reader must come out empty too, with no partial line for the
        // cut instruction.
        EXPECT_EQ("", DisassembleCode(code.get(), static_cast<int32_t>(length)));
    }
}

// Makes one instance of each fixture test for each row of the form table, so a new row there is
// covered here without further work.
INSTANTIATE_TEST_SUITE_P(EveryForm, GlueRoundTripTest, ::testing::ValuesIn(GlueFormCases()), PrintedName());

// Puts the bytes of all forms end to end and lists them in one call. This shows what the
// single-form tests cannot: that each instruction ends exactly where the next begins. The listing
// stops after kMaxListedInstructions, so the table must not hold more forms with bytes than that.
TEST(DisassemblerTest, WholeFormTableListsBackInOrder)
{
    RegisterTestWaveTables();
    std::vector<uint8_t> all;
    CString expected;
    for (const SGlueFormCase& c : GlueFormCases())
    {
        all.insert(all.end(), c.bytes.begin(), c.bytes.end());
        // Declarations add no bytes, so they must add no line to the expected text either.
        if (!c.bytes.empty())
            expected += CString(c.disassembly) + "\r\n";
    }
    const auto code = Exact(all, all.size());
    EXPECT_EQ(expected, DisassembleCode(code.get(), static_cast<int32_t>(all.size())));
}

// Rows that the code components' assembler writes, and older encodings.
struct SRowCase
{
    // Exactly one complete instruction: the test expects the read to end at the last byte and each
    // shorter cut to be refused.
    std::vector<uint8_t> bytes;
    // The expected text without its line end. Some rows end in a semicolon and some do not, and
    // the comparison is exact, so the difference matters.
    const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as SRowCase. Without it a failing parameter would be printed as raw object bytes.
void PrintTo(const SRowCase& c, std::ostream* os)
{
    PrintFields(os, c.text, HexBytes(c.bytes));
}

// Needs no set-up, since a row gives its bytes and text outright and nothing is assembled.
class DisassemblerRowTest : public ::testing::TestWithParam<SRowCase>
{
};

// Checks one direction only, from bytes to text, then repeats the truncation check on the same
// row.
TEST_P(DisassemblerRowTest, ReadsTheRow)
{
    const SRowCase& c = GetParam();
    const auto code = Exact(c.bytes, c.bytes.size());
    int32_t position = 0;
    EXPECT_EQ(CString(c.text) + "\r\n", DisassembleInstruction(code.get(), static_cast<int32_t>(c.bytes.size()),
                                                               &position));
    EXPECT_EQ(static_cast<int32_t>(c.bytes.size()), position);
    for (size_t length = 0; length < c.bytes.size(); ++length)
    {
        const auto cut = Exact(c.bytes, length);
        // The full read above left position at the end of the instruction, so it has to go back to
        // 0 before each cut is tried.
        position = 0;
        EXPECT_TRUE(DisassembleInstruction(cut.get(), static_cast<int32_t>(length), &position).IsEmpty());
        EXPECT_EQ(0, position);
    }
}

// Displacements are little-endian and signed: 30 10 00 00 is 0x1030, printed as 4144, and F0 FF FF
// FF prints as +-16. Jumps show the raw displacement, so FA FF FF FF gives -6 and not a target
// address. Byte immediates differ by form: shufps prints E4 as signed, 228 - 256 = -28, while
// insertps prints 8E as unsigned 142. A change to either convention breaks rows here.
INSTANTIATE_TEST_SUITE_P(Rows, DisassemblerRowTest, ::testing::Values(
    SRowCase{{0x48}, "dec eax;"},                                   // the one-byte forms of older code
    SRowCase{{0x4B}, "dec ebx;"},
    SRowCase{{0x51}, "push ecx;"},
    SRowCase{{0x59}, "pop ecx"},
    SRowCase{{0x2B, 0xC8}, "sub ecx,eax;"},
    SRowCase{{0x2B, 0x8D, 0x30, 0x10, 0, 0}, "sub ecx,dword ptr[ebp+4144];"},
    SRowCase{{0xF7, 0xC1, 0x03, 0, 0, 0}, "test ecx,3;"},
    SRowCase{{0x3B, 0xC3}, "cmp eax,ebx;"},
    SRowCase{{0x3B, 0xD8}, "cmp ebx,eax;"},
    SRowCase{{0x89, 0x28}, "mov [eax],ebp;"},
    SRowCase{{0x8B, 0x18}, "mov ebx,[eax];"},
    SRowCase{{0x8B, 0xC1}, "mov eax,ecx;"},
    SRowCase{{0x8B, 0xC8}, "mov ecx,eax;"},
    SRowCase{{0xC7, 0x00, 0x01, 0, 0, 0}, "mov [eax],1;"},
    SRowCase{{0xD9, 0x18}, "fstp dword ptr[eax]"},
    SRowCase{{0xD9, 0x84, 0x05, 0x10, 0, 0, 0}, "fld dword ptr[ebp+16+eax]"},
    SRowCase{{0xD9, 0x9C, 0x05, 0xF0, 0xFF, 0xFF, 0xFF}, "fstp dword ptr[ebp+-16+eax]"},
    SRowCase{{0xD9, 0xC3}, "fld st(3)"},
    SRowCase{{0xD9, 0xC9}, "fxch"},
    SRowCase{{0xD9, 0xE8}, "fld1"},
    SRowCase{{0xD9, 0xF0}, "f2xm1"},
    SRowCase{{0xD9, 0xFC}, "frndint"},
    SRowCase{{0xD9, 0xFD}, "fscale"},
    SRowCase{{0xDB, 0x95, 0x08, 0, 0, 0}, "fist dword ptr[ebp+8]"},
    SRowCase{{0xDD, 0xD9}, "fstp st(1)"},
    SRowCase{{0xDE, 0xC1}, "fadd"},
    SRowCase{{0xDE, 0xC9}, "fmul"},
    SRowCase{{0xDE, 0xE9}, "fsub"},
    SRowCase{{0xFE, 0x00}, "inc [eax];"},
    SRowCase{{0xFF, 0x10}, "call [eax];"},
    SRowCase{{0xFF, 0xD0}, "call eax;"},
    SRowCase{{0x0F, 0x28, 0x03}, "movaps xmm0,dword ptr[ebx]"},
    SRowCase{{0x0F, 0x28, 0x10}, "movaps xmm2,dword ptr[eax]"},
    SRowCase{{0x0F, 0x28, 0x8C, 0x85, 0x10, 0, 0, 0}, "movaps xmm1,dword ptr[ebp+eax*4+16]"},
    SRowCase{{0x0F, 0x28, 0x86, 0x20, 0, 0, 0}, "movaps xmm0,dword ptr[esi+32]"},
    SRowCase{{0x0F, 0x29, 0x84, 0x85, 0x10, 0, 0, 0}, "movaps dword ptr[ebp+eax*4+16],xmm0"},
    SRowCase{{0x0F, 0x29, 0x1B}, "movaps dword ptr[ebx],xmm3"},
    SRowCase{{0x0F, 0x51, 0xC1}, "sqrtps xmm0,xmm1;"},
    SRowCase{{0x0F, 0x55, 0x85, 0x10, 0, 0, 0}, "andnps xmm0,dword ptr [ebp+16]"},
    SRowCase{{0x0F, 0x56, 0xCA}, "orps xmm1,xmm2"},
    SRowCase{{0x0F, 0x5B, 0x8D, 0x20, 0, 0, 0}, "cvtdq2ps xmm1,dword ptr[ebp+32]"},
    SRowCase{{0x0F, 0x5D, 0x0B}, "minps xmm1,dword ptr[ebx]"},
    SRowCase{{0x0F, 0x5D, 0xC1}, "minps xmm0,xmm1"},
    SRowCase{{0x0F, 0x5E, 0x85, 0x04, 0, 0, 0}, "divps xmm0,dword ptr[ebp+4]"},
    SRowCase{{0x0F, 0x8D, 0x10, 0, 0, 0}, "jnl 16"},
    SRowCase{{0x0F, 0x8E, 0xFA, 0xFF, 0xFF, 0xFF}, "jng -6"},
    SRowCase{{0x0F, 0xC2, 0xC1, 0x02}, "cmpps xmm0,xmm1,2"},
    SRowCase{{0x0F, 0xC6, 0xC1, 0xE4}, "shufps xmm0,xmm1,-28"},
    SRowCase{{0x66, 0x0F, 0x5B, 0xC1}, "cvtps2dq xmm0,xmm1"},
    SRowCase{{0x66, 0x0F, 0x5B, 0x85, 0x10, 0, 0, 0}, "cvtps2dq xmm0,dword ptr[ebp+16]"},
    SRowCase{{0x66, 0x0F, 0x72, 0xF2, 0x17}, "pslld xmm2,23;"},
    SRowCase{{0x66, 0x0F, 0x7E, 0xD8}, "movd eax,xmm3;"},
    SRowCase{{0x66, 0x0F, 0xDB, 0x85, 0x10, 0, 0, 0}, "pand xmm0,dword ptr[ebp+16]"},
    SRowCase{{0x66, 0x0F, 0xFE, 0xC1}, "paddd xmm0,xmm1"},
    SRowCase{{0xF3, 0x0F, 0x10, 0x28}, "movss xmm5,dword ptr[eax]"},   // component forms
    SRowCase{{0xF2, 0x0F, 0x10, 0x38}, "movsd xmm7,qword ptr[eax]"},
    SRowCase{{0x66, 0x0F, 0x3A, 0x21, 0xC8, 0x8E}, "insertps xmm1,xmm0,142"},
    SRowCase{{0x66, 0x0F, 0x3A, 0x16, 0xD8, 0x02}, "pextrd eax,xmm3,2"},   // the pair-gather forms
    SRowCase{{0xF2, 0x0F, 0x10, 0x24, 0xC5, 0, 0, 0, 0}, "movsd xmm4,qword ptr[eax*8]"},
    SRowCase{{0x0F, 0x16, 0x3C, 0xC5, 0, 0, 0, 0}, "movhps xmm7,qword ptr[eax*8]"},
    SRowCase{{0xF2, 0x0F, 0x10, 0x24, 0x85, 0, 0, 0, 0}, "movsd xmm4,qword ptr[eax*4]"},
    SRowCase{{0x0F, 0x16, 0x3C, 0x85, 0, 0, 0, 0}, "movhps xmm7,qword ptr[eax*4]"},
    SRowCase{{0xF2, 0x0F, 0x7D, 0xE7}, "hsubps xmm4,xmm7"},
    SRowCase{{0x66, 0x0F, 0x38, 0x17, 0xC0}, "ptest xmm0,xmm0"},
    SRowCase{{0x66, 0x0F, 0xEF, 0x85, 0x20, 0, 0, 0}, "pxor xmm0,dword ptr[ebp+32]"},
    SRowCase{{0x0F, 0x50, 0xC6}, "movmskps eax,xmm6;"},                 // the steady-path forms
    SRowCase{{0x66, 0x0F, 0x76, 0x8D, 0x20, 0, 0, 0}, "pcmpeqd xmm1,dword ptr[ebp+32]"},
    SRowCase{{0xE9, 0xF0, 0xFF, 0xFF, 0xFF}, "jmp -16"},
    SRowCase{{0xC5, 0xF0, 0x58, 0xE2}, "vaddps xmm4,xmm1,xmm2"},       // VEX forms of component texts
    SRowCase{{0xC5, 0xC0, 0x58, 0xC0}, "vaddps xmm0,xmm7,xmm0"},
    SRowCase{{0xC5, 0xF8, 0x58, 0xC1}, "vaddps xmm0,xmm0,xmm1"},
    SRowCase{{0xC5, 0xF0, 0x59, 0xA5, 0x10, 0, 0, 0}, "vmulps xmm4,xmm1,dword ptr [ebp+16]"},
    SRowCase{{0xC5, 0xF8, 0xC2, 0x9D, 0x10, 0, 0, 0, 0x05}, "vcmpps xmm3,xmm0,dword ptr [ebp+16],5"},
    SRowCase{{0xC5, 0xD8, 0xC6, 0xEF, 0x88}, "vshufps xmm5,xmm4,xmm7,-120"},
    SRowCase{{0xC5, 0xF1, 0x76, 0x85, 0x20, 0, 0, 0}, "vpcmpeqd xmm0,xmm1,dword ptr[ebp+32]"},
    SRowCase{{0xC5, 0xDB, 0x7D, 0xE7}, "vhsubps xmm4,xmm4,xmm7"},
    SRowCase{{0xC4, 0xE3, 0x69, 0x21, 0xC8, 0x0E}, "vinsertps xmm1,xmm2,xmm0,14"},
    SRowCase{{0xC4, 0xE2, 0x79, 0x17, 0xC0}, "vptest xmm0,xmm0"},
    SRowCase{{0xC4, 0xE3, 0x79, 0x16, 0xD8, 0x01}, "vpextrd eax,xmm3,1"},
    SRowCase{{0xC5, 0xF8, 0x29, 0x8D, 0x10, 0, 0, 0}, "vmovaps dword ptr[ebp+16],xmm1"},
    SRowCase{{0xC5, 0xF9, 0x7E, 0xD8}, "vmovd eax,xmm3;"},
    SRowCase{{0xC5, 0xD8, 0x16, 0x24, 0xC5, 0, 0, 0, 0}, "vmovhps xmm4,xmm4,qword ptr[eax*8]"},
    SRowCase{{0xC5, 0xFB, 0x10, 0x24, 0xC5, 0, 0, 0, 0}, "vmovsd xmm4,qword ptr[eax*8]"},
    SRowCase{{0xC5, 0xC0, 0x16, 0x3C, 0x85, 0, 0, 0, 0}, "vmovhps xmm7,xmm7,qword ptr[eax*4]"},
    SRowCase{{0xC5, 0xFB, 0x10, 0x24, 0x85, 0, 0, 0, 0}, "vmovsd xmm4,qword ptr[eax*4]"},
    SRowCase{{0xC5, 0xFA, 0x10, 0x28}, "vmovss xmm5,dword ptr[eax]"},
    // Registers 8 to 15 of the table reads scheduled ahead: a REX after the
    // prefix, VEX's R, B and vvvv.
    SRowCase{{0x66, 0x44, 0x0F, 0x5B, 0xC0}, "cvtps2dq xmm8,xmm0"},
    SRowCase{{0xF2, 0x44, 0x0F, 0x10, 0x24, 0x85, 0, 0, 0, 0}, "movsd xmm12,qword ptr[eax*4]"},
    SRowCase{{0x44, 0x0F, 0x16, 0x2C, 0x85, 0, 0, 0, 0}, "movhps xmm13,qword ptr[eax*4]"},
    SRowCase{{0x66, 0x44, 0x0F, 0xDB, 0x85, 0x20, 0, 0, 0}, "pand xmm8,dword ptr[ebp+32]"},
    SRowCase{{0x66, 0x41, 0x0F, 0xFE, 0xC1}, "paddd xmm0,xmm9"},
    SRowCase{{0xC4, 0xC1, 0x20, 0xC6, 0xEA, 0x88}, "vshufps xmm5,xmm11,xmm10,-120"},
    SRowCase{{0xC5, 0x58, 0x5C, 0xC4}, "vsubps xmm8,xmm4,xmm4"},
    SRowCase{{0xC4, 0x63, 0x79, 0x21, 0xC0, 0x4E}, "vinsertps xmm8,xmm0,xmm0,78"},
    SRowCase{{0xC5, 0x70, 0x58, 0xE2}, "vaddps xmm12,xmm1,xmm2"},
    SRowCase{{0xC5, 0xB0, 0x58, 0xE2}, "vaddps xmm4,xmm9,xmm2"},
    SRowCase{{0xC4, 0x61, 0x70, 0x58, 0xE2}, "vaddps xmm12,xmm1,xmm2"}), PrintedName());

TEST(DisassemblerTest, UnknownBytesGiveNothingAndStay)
{
    // Several entries are valid x86 close to an accepted row, which pins how narrow the table is.
    // 0F 50 C6 reads as movmskps into eax, but 0F 50 CE, which names ecx, is refused. 0F 58 45 10
    // uses a one-byte displacement where the accepted ebp forms use four bytes. C5 F4 58 E2
    // differs from the accepted C5 F0 58 E2 only in the 256-bit flag.
    const std::vector<std::vector<uint8_t>> unknown = {
        {0x90}, {0x0F, 0x0B}, {0x0F, 0x29, 0xC1}, {0x8B, 0x84, 0x25, 0, 0, 0, 0},   // SIB without index
        {0x66, 0x0F, 0x7E, 0xC1}, {0x0F, 0x58, 0x45, 0x10}, {0x66, 0x90}, {0xD9, 0x84, 0x06, 0, 0, 0, 0},
        {0xF3, 0x0F, 0x10, 0xC1}, {0xF3, 0x0F, 0x10, 0x03}, {0xF3, 0x0F, 0x10},
        {0x0F, 0x50, 0xCE}, {0x0F, 0x50, 0x00}, {0x66, 0x0F, 0x76, 0xC1}, {0xE9, 0x00, 0x00},
        // VEX: 256 bits, W 1, a second source where the form has none,
        // X (an index register from 8 on), rows outside the table, a jump,
        // a wrong map.
        {0xC5, 0xF4, 0x58, 0xE2}, {0xC4, 0xE1, 0xF0, 0x58, 0xE2}, {0xC5, 0xF0, 0x28, 0xCF},
        {0xC4, 0xA1, 0x70, 0x58, 0xE2}, {0xC5, 0xF8, 0x84, 0, 0, 0, 0}, {0xC4, 0xE2, 0x79, 0x16, 0xD8, 0x01}, {0xC5, 0xF8, 0x72, 0xF0, 0x02},
        {0xC5}, {0xC4, 0xE3},
    };
    for (const std::vector<uint8_t>& bytes : unknown)
    {
        // The exact-sized copy matters here too, since some entries, such as C5 alone, end before
        // the instruction does.
        const auto code = Exact(bytes, bytes.size());
        int32_t position = 0;
        EXPECT_TRUE(DisassembleInstruction(code.get(), static_cast<int32_t>(bytes.size()), &position).IsEmpty());
        EXPECT_EQ(0, position);
    }
    int32_t position = 0;
    // A null buffer gives empty text even though the length claims four bytes.
    EXPECT_TRUE(DisassembleInstruction(nullptr, 4, &position).IsEmpty());
    // C3 is a known instruction, listed as ret elsewhere in these tests. The negative position is
    // therefore the only reason for the refusal, and it must come back unchanged.
    const uint8_t ret = 0xC3;
    position = -1;
    EXPECT_TRUE(DisassembleInstruction(&ret, 1, &position).IsEmpty());
    EXPECT_EQ(-1, position);
}

// Calls sharing one position walk through the code: 55 moves it from 0 to 1, and 8B EF moves it
// from 1 to 3.
TEST(DisassemblerTest, SuccessiveInstructionsAdvance)
{
    const uint8_t code[] = {0x55, 0x8B, 0xEF};
    int32_t position = 0;
    EXPECT_EQ("push ebp;\r\n", DisassembleInstruction(code, 3, &position));
    EXPECT_EQ("mov ebp,edi;\r\n", DisassembleInstruction(code, 3, &position));
    EXPECT_EQ(3, position);
    // With position equal to the length there is nothing left, so the result is empty, which a
    // reading loop can take as its end.
    EXPECT_TRUE(DisassembleInstruction(code, 3, &position).IsEmpty());
}

TEST(DisassemblyListingTest, StopsAtTheLengthAtFourHundredAndAtUnknownBytes)
{
    const std::vector<uint8_t> prologue = {0x55, 0x8B, 0xEF, 0x5D};
    // Only three of the four bytes are copied. The last, 5D, lies beyond the given length and must
    // not appear in the listing.
    const auto code = Exact(prologue, 3);
    EXPECT_EQ("push ebp;\r\nmov ebp,edi;\r\n", DisassembleCode(code.get(), 3));

    // 500 one-byte instructions exceed the limit, so it is kMaxListedInstructions and not the
    // length that ends this listing.
    const std::vector<uint8_t> rets(500, 0xC3);
    CString four;
    for (int i = 0; i < kMaxListedInstructions; ++i)
        four += "ret;\r\n";
    EXPECT_EQ(four, DisassembleCode(rets.data(), 500));

    // The listing ends at 90 and does not skip ahead to find the ret after it, since the length of
    // an unknown instruction cannot be known.
    const uint8_t mixed[] = {0xC3, 0x90, 0xC3};
    EXPECT_EQ("ret;\r\n", DisassembleCode(mixed, 3));
}

TEST(DisassemblyListingTest, ShowsTheListingOfAGlueText)
{
    CGlueFormNames lists;
    // Has to exist before the calls below, as the listings are read back from the messages it
    // records.
    CMessageRecorder recorder;
    // The name mono is gone after the round trip: the code holds only an address, so mono[1] comes
    // back as an offset from ebp.
    ShowCodeDisassembly("push ebp;mov ebp,edi;fld mono[1];", &lists.names, &lists.addresses);
    ShowCodeDisassembly("ret;\nbogus;", &lists.names, &lists.addresses);
    const std::vector<CRecordedMessage> messages = recorder.GetMessages();
    // An ASSERT, because the lines below index both messages.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("push ebp;\r\nmov ebp,edi;\r\nfld dword ptr[ebp+324]\r\n", messages[0].text);
    // Find returning 0 means that the message starts with this text; what follows is left open.
    // The statement before the error is still listed, and the line feed in the source counts
    // towards the reported line.
    EXPECT_EQ(0, messages[1].text.Find("ret;\r\nGlue text: no statement form matches at line 2, column 1"))
        << messages[1].text.GetString();
}
} // namespace
