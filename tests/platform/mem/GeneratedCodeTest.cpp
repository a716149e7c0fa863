// Tests of executable low memory and of the entry trampoline, with small
// IA-32 routines encoded by hand: registers and data reach the code, the
// run loop passes every counter, and the caller's state survives any code.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "platform/mem/ExecMemory.h"
#include "platform/mem/GeneratedCode.h"
#include "platform/mem/LowMemory.h"
#include "support/CaseNames.h"

// uint32_t ProbeCalleeSaved(const void* code, void* data, uint32_t counter,
//                           uint32_t count, EntryFunction entry)
// Loads marker values into RBX, RBP and R12-R15, calls entry(code, data,
// counter, count), and returns a mask of the registers whose marker did not
// survive (bit 0 RBX, 1 RBP, 2 R12, ... 5 R15). C++ cannot pin values in
// those registers across a call, hence assembly.
asm(R"(
        .pushsection .text
        .p2align 4
        .globl  ProbeCalleeSaved
        .type   ProbeCalleeSaved, @function
ProbeCalleeSaved:
        push    %rbx
        push    %rbp
        push    %r12
        push    %r13
        push    %r14
        push    %r15
        sub     $8, %rsp
        movabs  $0x1111111111111111, %rbx
        movabs  $0x2222222222222222, %rbp
        movabs  $0x3333333333333333, %r12
        movabs  $0x4444444444444444, %r13
        movabs  $0x5555555555555555, %r14
        movabs  $0x6666666666666666, %r15
        call    *%r8
        xor     %eax, %eax
        movabs  $0x1111111111111111, %rcx
        cmp     %rcx, %rbx
        je      1f
        or      $1, %eax
1:      movabs  $0x2222222222222222, %rcx
        cmp     %rcx, %rbp
        je      1f
        or      $2, %eax
1:      movabs  $0x3333333333333333, %rcx
        cmp     %rcx, %r12
        je      1f
        or      $4, %eax
1:      movabs  $0x4444444444444444, %rcx
        cmp     %rcx, %r13
        je      1f
        or      $8, %eax
1:      movabs  $0x5555555555555555, %rcx
        cmp     %rcx, %r14
        je      1f
        or      $16, %eax
1:      movabs  $0x6666666666666666, %rcx
        cmp     %rcx, %r15
        je      1f
        or      $32, %eax
1:      add     $8, %rsp
        pop     %r15
        pop     %r14
        pop     %r13
        pop     %r12
        pop     %rbp
        pop     %rbx
        ret
        .size   ProbeCalleeSaved, .-ProbeCalleeSaved
        .popsection
)");

using EntryFunction = void (*)(const void*, void*, uint32_t, uint32_t);
extern "C" uint32_t ProbeCalleeSaved(const void* code, void* data, uint32_t counter, uint32_t count, EntryFunction entry);

namespace
{
CExecMemory MakeCode(std::initializer_list<uint8_t> bytes)
{
    CExecMemory code(bytes.size());
    std::memcpy(code.Data(), bytes.begin(), bytes.size());
    return code;
}

// Zeroed, 16-byte aligned data below 2 GB, freed with the object.
class CLowData
{
public:
    explicit CLowData(size_t size) : m_p(LowCalloc(1, size)) {}
    ~CLowData() { LowFree(m_p); }
    CLowData(const CLowData&) = delete;
    CLowData& operator=(const CLowData&) = delete;

    template <class T> T* As() const { return static_cast<T*>(m_p); }

private:
    void* m_p;
};

uint16_t ReadX87ControlWord()
{
    uint16_t cw = 0;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void WriteX87ControlWord(uint16_t cw)
{
    asm volatile("fldcw %0" : : "m"(cw));
}

uint32_t ReadMxcsr()
{
    uint32_t mxcsr = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}

void WriteMxcsr(uint32_t mxcsr)
{
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

uint64_t ReadFlags()
{
    uint64_t flags = 0;
    asm volatile("pushfq\n\tpopq %0" : "=r"(flags));
    return flags;
}

// The x87 tag word: 0xFFFF when the register stack is empty.
uint16_t ReadX87TagWord()
{
    uint16_t env[14] = {};
    asm volatile("fnstenv %0\n\tfldenv %0" : "+m"(env));
    return env[4];
}

using SpanFunction = void (*)(const void*, void*, uint32_t, uint32_t, const GeneratedTap*, uint32_t);

// A span of count samples with one tap (a word of data copied out).
uint32_t s_spanOut[64];
void RunSpanWithTap(const void* code, void* data, uint32_t counter, uint32_t count)
{
    const GeneratedTap tap = { data, s_spanOut };
    RunGeneratedSpan(code, data, counter, count, &tap, 1);
}
void RunX87FreeSpanWithTap(const void* code, void* data, uint32_t counter, uint32_t count)
{
    const GeneratedTap tap = { data, s_spanOut };
    RunGeneratedSpanX87Free(code, data, counter, count, &tap, 1);
}

void RunOnce(const void* code, void* data, uint32_t counter, uint32_t /*count*/)
{
    RunGeneratedCode(code, data, counter);
}
}

// ---- executable memory ----

TEST(ExecMemory, BlocksAreLowAlignedAndRun)
{
    CLowData data(16);
    // fnstcw [edi]; ret
    for (size_t size : { size_t(3), size_t(100), size_t(5000), size_t(1) << 20 })
    {
        CExecMemory code(size);
        ASSERT_NE(nullptr, code.Data());
        EXPECT_TRUE(IsLowAddress(code.Data(), size));
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(code.Data()) % 16);
        // Fill with RET and put the routine at the end, so that every byte
        // up to it must be writable and the last ones executable.
        std::memset(code.Data(), 0xC3, size);
        const uint8_t routine[] = { 0xD9, 0x3F, 0xC3 };
        std::memcpy(code.Data() + size - 3, routine, 3);
        data.As<uint16_t>()[0] = 0;
        RunGeneratedCode(code.Data() + size - 3, data.As<void>(), 0);
        EXPECT_EQ(0x027F, data.As<uint16_t>()[0]) << size;
    }
}

TEST(ExecMemory, OwnershipMovesAndFrees)
{
    CExecMemory first(64);
    unsigned char* p = first.Data();
    CExecMemory second(std::move(first));
    EXPECT_EQ(nullptr, first.Data());
    EXPECT_EQ(p, second.Data());
    EXPECT_EQ(64u, second.Size());

    CExecMemory third(16);
    third = std::move(second);
    EXPECT_EQ(p, third.Data());
    third.Reset();
    EXPECT_EQ(nullptr, third.Data());
    FreeExecutable(nullptr);

    void* raw = AllocExecutable(32);
    EXPECT_TRUE(IsLowAddress(raw, 32));
    FreeExecutable(raw);
}

TEST(ExecMemoryDeathTest, HeapsDoNotMix)
{
    void* code = AllocExecutable(32);
    void* data = LowAlloc(32);
    EXPECT_DEATH(LowFree(code), "Freeing low data memory .*no valid block header");
    EXPECT_DEATH(FreeExecutable(data), "Freeing low executable memory .*no valid block header");
    FreeExecutable(code);
    LowFree(data);
}

// ---- entering code ----

TEST(GeneratedCode, AddsFourFloatLanes)
{
    const CExecMemory code = MakeCode({
        0x55,                       // push ebp
        0x89, 0xFD,                 // mov ebp, edi
        0x0F, 0x28, 0x45, 0x00,     // movaps xmm0, [ebp+0]
        0x0F, 0x58, 0x45, 0x10,     // addps xmm0, [ebp+16]
        0x0F, 0x29, 0x45, 0x20,     // movaps [ebp+32], xmm0
        0x5D,                       // pop ebp
        0xC3,                       // ret
    });
    CLowData data(48);
    float* lanes = data.As<float>();
    const float a[4] = { 1.5f, -2.0f, 1e20f, 0.1f };
    const float b[4] = { 2.25f, 2.0f, -1e20f, 0.2f };
    std::memcpy(lanes, a, sizeof a);
    std::memcpy(lanes + 4, b, sizeof b);

    RunGeneratedCode(code.Data(), lanes, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a[i] + b[i], lanes[8 + i]) << "lane " << i;
}

TEST(GeneratedCode, PassesDataBaseAndCounter)
{
    const CExecMemory code = MakeCode({
        0x89, 0x0F,                 // mov [edi], ecx
        0x89, 0x7F, 0x04,           // mov [edi+4], edi
        0xC3,                       // ret
    });
    CLowData data(16);
    uint32_t* words = data.As<uint32_t>();
    for (uint32_t counter : { 0u, 1u, 0x7FFFFFFFu, 0xDEADBEEFu })
    {
        RunGeneratedCode(code.Data(), words, counter);
        EXPECT_EQ(counter, words[0]);
        EXPECT_EQ(LowAddress32(words), words[1]);
    }
}

TEST(GeneratedCode, CodeSeesControlWord027F)
{
    const CExecMemory code = MakeCode({
        0xD9, 0x3F,                 // fnstcw [edi]
        0xC3,                       // ret
    });
    CLowData data(16);
    const uint16_t callerCw = ReadX87ControlWord();
    WriteX87ControlWord(0x0C7F);    // 24-bit precision, truncating
    RunGeneratedCode(code.Data(), data.As<void>(), 0);
    EXPECT_EQ(0x0C7F, ReadX87ControlWord());
    WriteX87ControlWord(callerCw);
    EXPECT_EQ(0x027F, data.As<uint16_t>()[0]);
}

// ---- the run loop ----

struct SamplesCase
{
    uint32_t first;
    uint32_t count;
};

std::ostream& operator<<(std::ostream& out, const SamplesCase& c)
{
    return out << c.count << " samples from " << c.first;
}

class GeneratedSamplesTest : public ::testing::TestWithParam<SamplesCase>
{
};

// The routine adds ECX to a sum, counts its calls, and then wipes every
// register it can name, so each call relies on the loop reloading them.
TEST_P(GeneratedSamplesTest, CallsOncePerSampleWithItsCounter)
{
    const SamplesCase& c = GetParam();
    const CExecMemory code = MakeCode({
        0x89, 0xC8,                 // mov eax, ecx
        0x01, 0x07,                 // add [edi], eax
        0xFF, 0x47, 0x04,           // inc dword [edi+4]
        0x31, 0xFF,                 // xor edi, edi
        0x31, 0xC9,                 // xor ecx, ecx
        0x31, 0xDB,                 // xor ebx, ebx
        0x31, 0xED,                 // xor ebp, ebp
        0x31, 0xF6,                 // xor esi, esi
        0x31, 0xD2,                 // xor edx, edx
        0xC3,                       // ret
    });
    CLowData data(16);
    uint32_t* words = data.As<uint32_t>();

    RunGeneratedSamples(code.Data(), words, c.first, c.count);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < c.count; ++i)
        sum += c.first + i;         // both wrap at 2^32, as ECX does
    EXPECT_EQ(sum, words[0]);
    EXPECT_EQ(c.count, words[1]);
}

INSTANTIATE_TEST_SUITE_P(Runs, GeneratedSamplesTest, ::testing::Values(
    SamplesCase{ 0, 0 },
    SamplesCase{ 0, 1 },
    SamplesCase{ 5, 64 },
    SamplesCase{ 0xFFFFFFF0u, 40 },    // the counter wraps
    SamplesCase{ 1000, 48000 }), PrintedName());

// ---- spans ----

// The routine adds ECX to a sum and counts its calls; two taps copy both
// words out after every sample. Each copy lands at its sample's place, in
// the checked span and in the one for code that leaves the x87 state alone.
TEST(GeneratedSpanTest, CopiesEveryTapAfterEverySample)
{
    const CExecMemory code = MakeCode({
        0x89, 0xC8,                 // mov eax, ecx
        0x01, 0x07,                 // add [edi], eax
        0xFF, 0x47, 0x04,           // inc dword [edi+4]
        0x31, 0xFF,                 // xor edi, edi
        0x31, 0xC9,                 // xor ecx, ecx
        0xC3,                       // ret
    });
    const uint32_t counts[] = { 0, 1, 7, 64 };
    for (SpanFunction span : { &RunGeneratedSpan, &RunGeneratedSpanX87Free })
    {
        SCOPED_TRACE(span == &RunGeneratedSpan ? "checked span" : "x87-free span");
        for (uint32_t count : counts)
        {
            CLowData data(16);
            uint32_t* words = data.As<uint32_t>();
            std::vector<uint32_t> sums(count + 1, 0xDEADBEEF);
            std::vector<uint32_t> calls(count + 1, 0xDEADBEEF);
            const GeneratedTap taps[] = { { &words[0], sums.data() }, { &words[1], calls.data() } };
            span(code.Data(), words, 0xFFFFFFFEu, count, taps, 2);
            uint32_t sum = 0;
            for (uint32_t k = 0; k < count; k++)
            {
                sum += 0xFFFFFFFEu + k;     // ECX wraps at 2^32
                EXPECT_EQ(sum, sums[k]) << count << " samples, sample " << k;
                EXPECT_EQ(k + 1, calls[k]) << count << " samples, sample " << k;
            }
            EXPECT_EQ(0xDEADBEEFu, sums[count]) << "nothing past the span";
            EXPECT_EQ(count, words[1]);

            // One tap takes a loop of its own: the same words as the first
            // tap of the general loop, every sample, nothing past the span.
            CLowData one(16);
            std::vector<uint32_t> alone(count + 1, 0xDEADBEEF);
            const GeneratedTap tap = { &one.As<uint32_t>()[0], alone.data() };
            span(code.Data(), one.As<uint32_t>(), 0xFFFFFFFEu, count, &tap, 1);
            EXPECT_EQ(sums, alone) << count << " samples";
            EXPECT_EQ(count, one.As<uint32_t>()[1]);
        }
    }
}

// Every sample of a span starts as a fresh entry: the routine pushes one
// value and stores the x87 tag word and control word it found, then loads
// another control word; the next sample must again find an empty stack
// and 0x027F.
TEST(GeneratedSpanTest, EverySampleFindsAnEmptyX87StackAndTheControlWord)
{
    const CExecMemory code = MakeCode({
        0xD9, 0x77, 0x10,           // fnstenv [edi+16] (control word first, tag word at +8)
        0x8B, 0x47, 0x18,           // mov eax, [edi+24] (the tag word)
        0x21, 0x07,                 // and [edi], eax
        0x8B, 0x47, 0x10,           // mov eax, [edi+16] (the control word)
        0x09, 0x47, 0x04,           // or [edi+4], eax
        0xD9, 0xE8,                 // fld1 (left on the stack)
        0xD9, 0x6F, 0x08,           // fldcw [edi+8]
        0xC3,                       // ret
    });
    // No tap (the general loop) and one tap (its own loop).
    for (uint32_t tapCount : { 0u, 1u })
    {
        CLowData data(64);
        uint32_t* words = data.As<uint32_t>();
        words[0] = 0xFFFFFFFFu;
        words[1] = 0;
        words[2] = 0x0C7F;          // 64-bit precision, truncating
        uint32_t copies[20] = {};
        const GeneratedTap tap = { &words[1], copies };
        RunGeneratedSpan(code.Data(), words, 0, 20, &tap, tapCount);
        EXPECT_EQ(0xFFFFu, words[0] & 0xFFFF) << tapCount << " taps: every sample found the stack empty";
        EXPECT_EQ(0x027Fu, words[1] & 0xFFFF) << tapCount << " taps: every sample found 0x027F";
        EXPECT_EQ(tapCount == 1 ? 0x027Fu : 0u, copies[19] & 0xFFFF) << tapCount << " taps";
    }
}

// ---- the caller's state ----

struct EntryCase
{
    const char* name;
    EntryFunction entry;
    uint32_t count;
};

std::ostream& operator<<(std::ostream& out, const EntryCase& c)
{
    return out << c.name;
}

class CallerStateTest : public ::testing::TestWithParam<EntryCase>
{
};

// The routine wipes EBX, EBP and ESI, loads its own x87 control word and
// MXCSR, leaves a value on the x87 stack and sets the direction flag.
TEST_P(CallerStateTest, CodeCannotChangeCallerState)
{
    const EntryCase& c = GetParam();
    const CExecMemory code = MakeCode({
        0x31, 0xDB,                 // xor ebx, ebx
        0x31, 0xED,                 // xor ebp, ebp
        0x31, 0xF6,                 // xor esi, esi
        0xD9, 0x2F,                 // fldcw [edi]
        0x0F, 0xAE, 0x57, 0x04,     // ldmxcsr [edi+4]
        0xD9, 0xE8,                 // fld1
        0xFD,                       // std
        0xC3,                       // ret
    });
    CLowData data(16);
    data.As<uint16_t>()[0] = 0x0C7F;        // 64-bit precision, truncating
    data.As<uint32_t>()[1] = 0x7F80;        // SSE: truncating

    const uint16_t savedCw = ReadX87ControlWord();
    const uint32_t savedMxcsr = ReadMxcsr();
    // Unusual caller settings, so that restoring defaults would not pass.
    const uint16_t callerCw = 0x067F;       // 53-bit precision, rounding down
    const uint32_t callerMxcsr = 0x9FC0;    // flush to zero, denormals are zero
    WriteX87ControlWord(callerCw);
    WriteMxcsr(callerMxcsr);

    const uint32_t damaged = ProbeCalleeSaved(code.Data(), data.As<void>(), 0, c.count, c.entry);
    const uint16_t cwAfter = ReadX87ControlWord();
    const uint32_t mxcsrAfter = ReadMxcsr();
    const uint64_t flagsAfter = ReadFlags();
    const uint16_t tagsAfter = ReadX87TagWord();
    WriteX87ControlWord(savedCw);
    WriteMxcsr(savedMxcsr);

    EXPECT_EQ(0u, damaged) << "mask of RBX, RBP, R12..R15";
    EXPECT_EQ(callerCw, cwAfter);
    EXPECT_EQ(callerMxcsr, mxcsrAfter & 0xFFC0) << "control bits";
    EXPECT_EQ(0u, flagsAfter & 0x400) << "direction flag";
    EXPECT_EQ(0xFFFF, tagsAfter) << "x87 stack left empty";
}

INSTANTIATE_TEST_SUITE_P(Entries, CallerStateTest, ::testing::Values(
    EntryCase{ "Once", &RunOnce, 1 },
    EntryCase{ "Samples", &RunGeneratedSamples, 9 },
    EntryCase{ "Span", &RunSpanWithTap, 9 },
    EntryCase{ "SpanX87Free", &RunX87FreeSpanWithTap, 9 }),
    RowName());

// ---- bad entries ----

TEST(GeneratedCodeDeathTest, PointersAboveLowMemoryAbort)
{
    const CExecMemory code = MakeCode({ 0xC3 });
    CLowData data(16);
    int onStack = 0;
    EXPECT_DEATH(RunGeneratedCode(code.Data(), &onStack, 0), "below 2 GB");
    EXPECT_DEATH(RunGeneratedSamples(&onStack, data.As<void>(), 0, 4), "below 2 GB");
    EXPECT_DEATH(RunGeneratedSpan(code.Data(), &onStack, 0, 4, nullptr, 0), "below 2 GB");
    EXPECT_DEATH(RunGeneratedSpanX87Free(code.Data(), &onStack, 0, 4, nullptr, 0), "below 2 GB");
    EXPECT_DEATH(RunGeneratedCode(nullptr, data.As<void>(), 0), "non-null");
    RunGeneratedCode(code.Data(), nullptr, 0);  // no data base is allowed
}
