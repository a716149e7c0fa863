// What an instruction of generated code reads and writes, read from its
// bytes (the SSE forms of the component texts, legacy and VEX, jumps; the
// rest a barrier), and its bytes again with xmm8 to xmm15: each form renamed
// lists back as its own text with the new registers.
#include "codegen/Disassembler.h"
#include "codegen/InstructionEffects.h"
#include "platform/mem/ExecMemory.h"
#include "platform/mem/GeneratedCode.h"
#include "platform/mem/LowMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kEax = GprEffectBit(0);
constexpr uint32_t kEbp = GprEffectBit(5);

uint32_t Xmm(std::initializer_list<int> registers)
{
    uint32_t bits = 0;
    for (int n : registers)
        bits |= XmmEffectBit(n);
    return bits;
}

struct SEffectCase
{
    std::vector<uint8_t> bytes;
    uint32_t reads;
    uint32_t writes;
    EMemoryEffect memory;
    bool memoryWritten;
};

const SEffectCase kEffectCases[] = {
    { { 0x0F, 0x28, 0x85, 0x10, 0, 0, 0 }, kEbp, Xmm({ 0 }), EMemoryEffect::ebpCell, false },  // movaps xmm0,[ebp+16]
    { { 0x0F, 0x29, 0x8D, 0x10, 0, 0, 0 }, Xmm({ 1 }) | kEbp, 0, EMemoryEffect::ebpCell, true },
    { { 0x0F, 0x58, 0xC1 }, Xmm({ 0, 1 }), Xmm({ 0 }), EMemoryEffect::none, false },         // addps
    { { 0x66, 0x0F, 0x5B, 0xD0 }, Xmm({ 0 }), Xmm({ 2 }), EMemoryEffect::none, false },      // cvtps2dq
    // Table reads: movsd writes the whole register, movhps merges into it.
    { { 0xF2, 0x0F, 0x10, 0x24, 0x85, 0, 0, 0, 0 }, kEax, Xmm({ 4 }), EMemoryEffect::tableRead, false },
    { { 0x0F, 0x16, 0x3C, 0x85, 0, 0, 0, 0 }, Xmm({ 7 }) | kEax, Xmm({ 7 }), EMemoryEffect::tableRead, false },
    { { 0x66, 0x0F, 0x3A, 0x16, 0xD8, 0x01 }, Xmm({ 3 }), kEax, EMemoryEffect::none, false },  // pextrd eax
    { { 0x66, 0x0F, 0x7E, 0xD8 }, Xmm({ 3 }), kEax, EMemoryEffect::none, false },             // movd eax
    { { 0x66, 0x0F, 0x38, 0x17, 0xC0 }, Xmm({ 0 }), kEffectFlagsBit, EMemoryEffect::none, false },
    { { 0xC5, 0xD8, 0xC6, 0xEF, 0x88 }, Xmm({ 4, 7 }), Xmm({ 5 }), EMemoryEffect::none, false },  // vshufps
    { { 0xC4, 0xE3, 0x69, 0x21, 0xC8, 0x0E }, Xmm({ 2, 0 }), Xmm({ 1 }), EMemoryEffect::none, false },
    { { 0xC5, 0xF8, 0xC2, 0x9D, 0x10, 0, 0, 0, 0x05 }, Xmm({ 0 }) | kEbp, Xmm({ 3 }), EMemoryEffect::ebpCell, false },
    { { 0x0F, 0x84, 0x10, 0, 0, 0 }, kEffectFlagsBit, 0, EMemoryEffect::none, false },        // je
};

TEST(InstructionEffectsTest, TheFormsReadAndWriteWhatTheyName)
{
    for (const SEffectCase& c : kEffectCases)
    {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        SInstructionEffects e;
        ASSERT_TRUE(ReadInstructionEffects(c.bytes.data(), int32_t(c.bytes.size()), 0, e));
        EXPECT_EQ(c.bytes.size(), size_t(e.length));
        EXPECT_FALSE(e.barrier);
        EXPECT_EQ(c.reads, e.reads);
        EXPECT_EQ(c.writes, e.writes);
        EXPECT_EQ(c.memory, e.memory);
        EXPECT_EQ(c.memoryWritten, e.memoryWritten);
    }
}

TEST(InstructionEffectsTest, OtherFormsAreBarriersAndUnknownBytesNothing)
{
    const std::vector<std::vector<uint8_t>> barriers = {
        { 0x55 },                                   // push ebp
        { 0xD9, 0x84, 0x05, 0x10, 0, 0, 0 },        // fld dword ptr[ebp+16+eax]
        { 0x0F, 0x28, 0x00 },                       // movaps xmm0,[eax]: not a cell of ebp
        { 0xC3 },                                   // ret
    };
    for (const std::vector<uint8_t>& bytes : barriers)
    {
        SInstructionEffects e;
        ASSERT_TRUE(ReadInstructionEffects(bytes.data(), int32_t(bytes.size()), 0, e)) << bytes.size();
        EXPECT_TRUE(e.barrier);
        EXPECT_EQ(bytes.size(), size_t(e.length));
    }
    SInstructionEffects e;
    const uint8_t rdtsc[] = { 0x0F, 0x31 };
    EXPECT_FALSE(ReadInstructionEffects(rdtsc, 2, 0, e));
    const uint8_t cut[] = { 0x0F, 0x28, 0x85, 0x10 };
    EXPECT_FALSE(ReadInstructionEffects(cut, 4, 0, e));
}

// Whether a buffer can change the x87 stack or control word: only SSE,
// integer and in-buffer jumps leave them alone; an x87 instruction, a
// restore of saved state, a call or an indirect jump anywhere, a jump out
// of the buffer or bytes nobody can read make the answer no.
TEST(InstructionEffectsTest, OnlyCodeWithoutX87CallsAndOutsideJumpsLeavesTheX87StateAlone)
{
    const std::vector<uint8_t> sse = {
        0x55, 0x8B, 0xEF,                           // push ebp; mov ebp,edi
        0x0F, 0x28, 0x85, 0x10, 0, 0, 0,            // movaps xmm0,[ebp+16]
        0x0F, 0x84, 0x0A, 0, 0, 0,                  // je over the next two, inside the buffer
        0x0F, 0x58, 0xC1,                           // addps xmm0,xmm1
        0x0F, 0x29, 0x85, 0x20, 0, 0, 0,            // movaps [ebp+32],xmm0
        0x5D, 0xC3,                                 // pop ebp; ret
    };
    struct SCase
    {
        const char* what;
        std::vector<uint8_t> inserted;              // placed before the epilogue
        bool alone;
    };
    const SCase cases[] = {
        { "SSE and integer only", {}, true },
        { "fld1 left on the stack", { 0xD9, 0xE8 }, false },
        { "fldcw", { 0xD9, 0x6D, 0x08 }, false },
        { "fstp st(0)", { 0xDD, 0xD8 }, false },
        { "a call out of the buffer", { 0xE8, 0, 0x10, 0, 0 }, false },
        { "an indirect call", { 0xFF, 0xD0 }, false },
        { "a jump out of the buffer", { 0xE9, 0, 0x10, 0, 0 }, false },
        { "bytes it cannot read", { 0x0F, 0x31 }, false },
    };
    for (const SCase& c : cases)
    {
        std::vector<uint8_t> code = sse;
        code.insert(code.end() - 2, c.inserted.begin(), c.inserted.end());
        EXPECT_EQ(c.alone, CodeLeavesX87Alone(code.data(), int32_t(code.size()))) << c.what;
    }
    EXPECT_FALSE(CodeLeavesX87Alone(sse.data(), 0));
    EXPECT_FALSE(CodeLeavesX87Alone(nullptr, 4));
    // A buffer cut inside an instruction is not read as if whole.
    EXPECT_FALSE(CodeLeavesX87Alone(sse.data(), 6));
}

// "xmmN" for N below 8 as "xmm(N + 8)" (a whole register name: "xmm1" but
// not "xmm10"). Scanned by hand: GCC 12's sanitizer build warns inside
// std::regex's own code.
std::string Widened(const std::string& text)
{
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::string out;
    size_t at = 0;
    for (size_t found = text.find("xmm"); found != std::string::npos; found = text.find("xmm", found + 1))
    {
        const size_t digit = found + 3;
        if (digit >= text.size() || text[digit] < '0' || text[digit] > '7')
            continue;
        if (digit + 1 < text.size() && isWordChar(text[digit + 1]))
            continue;
        out += text.substr(at, digit - at) + std::to_string(text[digit] - '0' + 8);
        at = digit + 1;
    }
    return out + text.substr(at);
}

std::string Listed(const std::vector<uint8_t>& bytes)
{
    int32_t position = 0;
    const std::string text = DisassembleInstruction(bytes.data(), int32_t(bytes.size()), &position).GetString();
    return position == int32_t(bytes.size()) ? text : "(not read whole)";
}

TEST(InstructionEffectsTest, RenamedFormsListAsTheirTextWithTheNewRegisters)
{
    int8_t high[16], same[16];
    for (int n = 0; n < 16; n++)
        high[n] = int8_t(n < 8 ? n + 8 : n), same[n] = int8_t(n);
    for (const SEffectCase& c : kEffectCases)
    {
        SCOPED_TRACE(Listed(c.bytes));
        SInstructionEffects e;
        ASSERT_TRUE(ReadInstructionEffects(c.bytes.data(), int32_t(c.bytes.size()), 0, e));
        std::vector<uint8_t> kept, renamed;
        ASSERT_TRUE(AppendRenamed(c.bytes.data(), e, same, kept));
        EXPECT_EQ(c.bytes, kept);
        ASSERT_TRUE(AppendRenamed(c.bytes.data(), e, high, renamed));
        EXPECT_EQ(Widened(Listed(c.bytes)), Listed(renamed));
        // One prefix byte more at most: a REX, or VEX's third byte for B.
        EXPECT_LE(renamed.size(), c.bytes.size() + 1);
    }
}

// The forms as the processor runs them: each one, legacy and VEX, register
// and memory operand, random registers, run between loads and stores of all
// sixteen xmm registers and eax. What the effects call unwritten keeps its
// value, what they call unread changes no result when it changes, and the
// renamed bytes compute the same with the registers moved.
struct SExecForm
{
    uint8_t pp, map, opcode;
    bool immediate;
    bool memory;        // has a memory form (an ebp cell)
    bool registers;     // has a register form
    int8_t extension;   // the ModRM reg field's opcode extension, or -1
    bool toEax;         // rm is eax (register form)
};

const SExecForm kExecForms[] = {
    { 0, 1, 0x10, false, true, true, -1, false }, { 2, 1, 0x10, false, true, true, -1, false },
    { 3, 1, 0x10, false, true, true, -1, false }, { 0, 1, 0x12, false, true, true, -1, false },
    { 0, 1, 0x16, false, true, true, -1, false }, { 0, 1, 0x28, false, true, true, -1, false },
    { 0, 1, 0x29, false, true, true, -1, false }, { 0, 1, 0x51, false, true, true, -1, false },
    { 0, 1, 0x52, false, true, true, -1, false }, { 0, 1, 0x53, false, true, true, -1, false },
    { 0, 1, 0x54, false, true, true, -1, false }, { 0, 1, 0x55, false, true, true, -1, false },
    { 0, 1, 0x56, false, true, true, -1, false }, { 0, 1, 0x57, false, true, true, -1, false },
    { 0, 1, 0x58, false, true, true, -1, false }, { 0, 1, 0x59, false, true, true, -1, false },
    { 0, 1, 0x5B, false, true, true, -1, false }, { 1, 1, 0x5B, false, true, true, -1, false },
    { 2, 1, 0x5B, false, true, true, -1, false }, { 0, 1, 0x5C, false, true, true, -1, false },
    { 0, 1, 0x5D, false, true, true, -1, false }, { 0, 1, 0x5E, false, true, true, -1, false },
    { 0, 1, 0x5F, false, true, true, -1, false }, { 0, 1, 0xC2, true, true, true, -1, false },
    { 0, 1, 0xC6, true, true, true, -1, false },  { 1, 1, 0x66, false, true, true, -1, false },
    { 1, 1, 0x6F, false, true, true, -1, false }, { 1, 1, 0x72, true, false, true, 2, false },
    { 1, 1, 0x72, true, false, true, 4, false },  { 1, 1, 0x72, true, false, true, 6, false },
    { 1, 1, 0x76, false, true, true, -1, false }, { 1, 1, 0x7E, false, false, true, -1, true },
    { 1, 1, 0x7F, false, true, true, -1, false }, { 1, 1, 0xDB, false, true, true, -1, false },
    { 1, 1, 0xDF, false, true, true, -1, false }, { 1, 1, 0xEB, false, true, true, -1, false },
    { 1, 1, 0xEF, false, true, true, -1, false }, { 1, 1, 0xFA, false, true, true, -1, false },
    { 1, 1, 0xFE, false, true, true, -1, false }, { 3, 1, 0x7C, false, true, true, -1, false },
    { 3, 1, 0x7D, false, true, true, -1, false }, { 1, 2, 0x17, false, true, true, -1, false },
    { 1, 3, 0x16, true, false, true, -1, true },  { 1, 3, 0x21, true, true, true, -1, false },
};

// The data the harness runs on: the xmm registers in and out, eax in and
// out, the cell the memory forms address.
constexpr int32_t kXmmIn = 0, kXmmOut = 256, kEaxIn = 512, kEaxOut = 528, kCell = 576, kDataSize = 640;

struct SMachine
{
    std::array<std::array<uint8_t, 16>, 16> xmm;
    uint32_t eax;
    std::array<uint8_t, 64> cell;
    bool operator==(const SMachine& o) const { return xmm == o.xmm && eax == o.eax && cell == o.cell; }
};

void Disp32(std::vector<uint8_t>& code, int32_t value)
{
    for (int i = 0; i < 4; i++)
        code.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// movups xmmN,[ebp+d] (store: movups [ebp+d],xmmN).
void MoveXmm(std::vector<uint8_t>& code, int n, int32_t d, bool store)
{
    if (n >= 8)
        code.push_back(0x44);
    code.insert(code.end(), { 0x0F, uint8_t(store ? 0x11 : 0x10), uint8_t(0x85 | (n & 7) << 3) });
    Disp32(code, d);
}

SMachine RunBetweenLoadsAndStores(const std::vector<uint8_t>& instruction, const SMachine& in)
{
    std::vector<uint8_t> code = { 0x55, 0x89, 0xFD };     // push ebp;mov ebp,edi
    for (int n = 0; n < 16; n++)
        MoveXmm(code, n, kXmmIn + 16 * n, false);
    code.insert(code.end(), { 0x8B, 0x85 });
    Disp32(code, kEaxIn);
    code.insert(code.end(), instruction.begin(), instruction.end());
    for (int n = 0; n < 16; n++)
        MoveXmm(code, n, kXmmOut + 16 * n, true);
    code.insert(code.end(), { 0x89, 0x85 });
    Disp32(code, kEaxOut);
    code.insert(code.end(), { 0x5D, 0xC3 });
    uint8_t* pData = static_cast<uint8_t*>(LowCalloc(1, kDataSize));
    for (int n = 0; n < 16; n++)
        std::memcpy(pData + kXmmIn + 16 * n, in.xmm[size_t(n)].data(), 16);
    std::memcpy(pData + kEaxIn, &in.eax, 4);
    std::memcpy(pData + kCell, in.cell.data(), in.cell.size());
    CExecMemory routine(code.size());
    std::memcpy(routine.Data(), code.data(), code.size());
    RunGeneratedCode(routine.Data(), pData, 0);
    SMachine out;
    for (int n = 0; n < 16; n++)
        std::memcpy(out.xmm[size_t(n)].data(), pData + kXmmOut + 16 * n, 16);
    std::memcpy(&out.eax, pData + kEaxOut, 4);
    std::memcpy(out.cell.data(), pData + kCell, out.cell.size());
    LowFree(pData);
    return out;
}

// The form with reg, rm (a register form) or the cell, and VEX's vvvv.
std::vector<uint8_t> Encode(const SExecForm& f, bool vex, bool registerForm, int reg, int rm, int vvvv, uint8_t imm)
{
    if (f.extension >= 0)
        reg = f.extension;
    if (f.toEax)
        rm = 0;
    const int r = reg >> 3, b = registerForm ? rm >> 3 : 0;
    std::vector<uint8_t> code;
    if (vex)
        code.insert(code.end(), { 0xC4, uint8_t((r ^ 1) << 7 | 1 << 6 | (b ^ 1) << 5 | f.map),
                                  uint8_t((~vvvv & 15) << 3 | f.pp) });
    else
    {
        static const uint8_t kPrefix[4] = { 0, 0x66, 0xF3, 0xF2 };
        if (f.pp)
            code.push_back(kPrefix[f.pp]);
        if (r || b)
            code.push_back(uint8_t(0x40 | r << 2 | b));
        code.push_back(0x0F);
        if (f.map != 1)
            code.push_back(f.map == 2 ? 0x38 : 0x3A);
    }
    code.push_back(f.opcode);
    code.push_back(uint8_t(registerForm ? 0xC0 | (reg & 7) << 3 | (rm & 7) : 0x85 | (reg & 7) << 3));
    if (!registerForm)
        Disp32(code, kCell);
    if (f.immediate)
        code.push_back(imm);
    return code;
}

// The xmm bits of mask moved by map.
uint32_t Renamed(uint32_t mask, const int8_t map[16])
{
    uint32_t out = mask & ~kEffectXmmBits;
    for (int n = 0; n < 16; n++)
        out |= (mask >> n & 1) ? XmmEffectBit(map[n]) : 0;
    return out;
}

TEST(InstructionEffectsTest, TheProcessorAgreesWithTheEffectsAndTheRenamedBytes)
{
    if (!__builtin_cpu_supports("sse4.1"))
        GTEST_SKIP() << "no SSE4.1";
    const bool avx = __builtin_cpu_supports("avx");
    std::mt19937 random(17);
    auto fill = [&](uint8_t* p, size_t n) { for (size_t i = 0; i < n; i++) p[i] = uint8_t(random()); };
    int checked = 0;
    for (const SExecForm& f : kExecForms)
    {
        for (int variant = 0; variant < 24; variant++)
        {
            const bool vex = variant % 2 == 1;
            const bool registerForm = !f.memory || (f.registers && variant % 4 < 2);
            if (vex && !avx)
                continue;
            const int vvvv = vex && variant % 3 != 0 ? int(random() % 16) : 0;
            const std::vector<uint8_t> bytes =
                Encode(f, vex, registerForm, int(random() % 16), int(random() % 16), vvvv, uint8_t(random()));
            SCOPED_TRACE(testing::PrintToString(bytes));
            // Not run: VEX's vvvv where the form has none (no form of ours,
            // not even a barrier).
            SInstructionEffects e;
            if (!ReadInstructionEffects(bytes.data(), int32_t(bytes.size()), 0, e) || e.barrier)
            {
                EXPECT_NE(0, vvvv);
                continue;
            }
            ASSERT_EQ(bytes.size(), size_t(e.length));
            checked++;
            SMachine in;
            for (auto& x : in.xmm)
                fill(x.data(), 16);
            in.eax = random();
            fill(in.cell.data(), in.cell.size());
            const SMachine out = RunBetweenLoadsAndStores(bytes, in);
            for (int n = 0; n < 16; n++)
                EXPECT_TRUE((e.writes >> n & 1) || out.xmm[size_t(n)] == in.xmm[size_t(n)]) << "xmm" << n << " written";
            EXPECT_TRUE((e.writes & GprEffectBit(0)) || out.eax == in.eax) << "eax written";
            EXPECT_TRUE(e.memoryWritten || out.cell == in.cell) << "the cell written";
            // A register it does not read changes nothing else when it changes.
            for (int n = 0; n < 16; n++)
            {
                if (e.reads >> n & 1)
                    continue;
                SMachine other = in;
                fill(other.xmm[size_t(n)].data(), 16);
                SMachine expected = out;
                if (!(e.writes >> n & 1))
                    expected.xmm[size_t(n)] = other.xmm[size_t(n)];
                EXPECT_TRUE(expected == RunBetweenLoadsAndStores(bytes, other)) << "xmm" << n << " read";
            }
            // Renamed by a random permutation, with the inputs moved alike.
            int8_t map[16];
            std::iota(map, map + 16, int8_t(0));
            std::shuffle(map, map + 16, random);
            std::vector<uint8_t> renamed;
            ASSERT_TRUE(AppendRenamed(bytes.data(), e, map, renamed));
            SMachine movedIn = in, movedOut = out;
            for (int n = 0; n < 16; n++)
            {
                movedIn.xmm[size_t(map[n])] = in.xmm[size_t(n)];
                movedOut.xmm[size_t(map[n])] = out.xmm[size_t(n)];
            }
            SInstructionEffects again;
            ASSERT_TRUE(ReadInstructionEffects(renamed.data(), int32_t(renamed.size()), 0, again));
            EXPECT_EQ(renamed.size(), size_t(again.length));
            EXPECT_EQ(Renamed(e.reads, map), again.reads);
            EXPECT_TRUE(movedOut == RunBetweenLoadsAndStores(renamed, movedIn)) << "renamed " << testing::PrintToString(renamed);
        }
    }
    EXPECT_GT(checked, int(std::size(kExecForms)));
}
}
