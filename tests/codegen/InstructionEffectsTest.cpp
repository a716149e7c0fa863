// What an instruction of generated code reads and writes, read from its
// bytes (the SSE forms of the component texts, legacy and VEX, jumps; the
// rest a barrier), and its bytes again with xmm8 to xmm15: each form renamed
// lists back as its own text with the new registers.
#include "codegen/Disassembler.h"
#include "codegen/InstructionEffects.h"

#include <gtest/gtest.h>

#include <regex>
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

// "xmmN" for N below 8 as "xmm(N + 8)".
std::string Widened(const std::string& text)
{
    std::string out;
    const std::regex xmm("xmm([0-7])\\b");
    std::sregex_iterator it(text.begin(), text.end(), xmm), end;
    size_t at = 0;
    for (; it != end; ++it)
    {
        out += text.substr(at, size_t(it->position()) - at) + "xmm" + std::to_string(std::stoi((*it)[1]) + 8);
        at = size_t(it->position() + it->length());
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
}
