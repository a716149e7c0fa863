// Call-out shims: glue-assembled code run through the trampoline calls a C++
// function through a shim, which must receive the object from ECX and give
// the code back its registers, x87 stack and xmm registers.
#include "asm/Assembler.h"
#include "asm/CallOutShim.h"
#include "platform/base/Exception.h"
#include "platform/mem/ExecMemory.h"
#include "platform/mem/GeneratedCode.h"
#include "platform/mem/LowMemory.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
struct SProbe
{
    int calls = 0;
    void* object = nullptr;
    bool alignedEveryTime = true;
    bool controlWordStandardEveryTime = true;
    char text[32] = {};
};

SProbe g_probe;

// The C++ side: records what it was given, uses SSE and the x87 the way
// ordinary code may, and clobbers xmm5, xmm8 and the whole x87 register stack.
__attribute__((noinline)) void ProbeTarget(void* object) noexcept
{
    SProbe& p = g_probe;
    ++p.calls;
    p.object = object;
    // The frame pointer sits 16 bytes below a 16-aligned call site's stack.
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) % 16 != 0)
        p.alignedEveryTime = false;
    uint16_t controlWord = 0;
    asm volatile("fnstcw %0" : "=m"(controlWord));
    if (controlWord != 0x037F)
        p.controlWordStandardEveryTime = false;
    std::snprintf(p.text, sizeof(p.text), "%.2f", 1.25 * p.calls);   // variadic doubles: aligned SSE stores
    asm volatile("xorps %%xmm5, %%xmm5\n\t"
                 "xorps %%xmm8, %%xmm8\n\t"
                 "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\t"
                 "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\t"
                 "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\t"
                 :
                 :
                 : "xmm5", "xmm8", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

void OtherTarget(void*) noexcept {}

// Data block layout (byte offsets from the data base the code gets in EDI).
struct SData
{
    int32_t ebxOut;
    int32_t pad0[3];
    float xmmIn[4];
    float xmmOut[4];
    float fpuIn[4];
    float fpuOut[4];
    float xmm8Out[4];
};
static_assert(offsetof(SData, xmmIn) == 16 && offsetof(SData, fpuOut) == 64 && offsetof(SData, xmm8Out) == 80);

constexpr int32_t kEbxMarker = 0x0EB0EB0E;
constexpr int32_t kRegMarker = 0x5A5A1234;

struct SCallCase
{
    const char* callRegister;   // register that holds the shim
    const char* otherRegister;  // register that holds the second data block
    int extraPushes;            // misaligns the stack at the call
};

void PrintTo(const SCallCase& c, std::ostream* pOut)
{
    *pOut << "call " << c.callRegister << ", " << c.extraPushes << " pushes";
}

class CallOutShimTest : public ::testing::TestWithParam<SCallCase>
{
protected:
    void SetUp() override
    {
        g_probe = SProbe();
        m_pData = static_cast<SData*>(LowAlloc(sizeof(SData), 16));
        std::memset(m_pData, 0, sizeof(SData));
        m_pOther = static_cast<int32_t*>(LowAlloc(16, 16));
        std::memset(m_pOther, 0, 16);
        m_pObject = LowAlloc(8);
        const char* names[] = {"ebxOut", "xmmIn", "xmmOut", "fpuIn", "fpuOut", "regOut", "xmm8Out"};
        const int32_t offsets[] = {0, 16, 32, 48, 64, 4, 80};
        for (int i = 0; i < 7; ++i)
        {
            m_names.Add(names[i]);
            m_addresses.push_back(offsets[i]);
        }
    }
    void TearDown() override
    {
        LowFree(m_pData);
        LowFree(m_pOther);
        LowFree(m_pObject);
    }

    // The routine: sets EBX and the other data block's register, keeps a
    // value in xmm5 and xmm8 (the glue keeps a poly section's mix there)
    // and one on the x87 stack, calls the shim twice (the
    // second call only reaches the target when the call register and ECX
    // survived the first), then writes back what it finds.
    CString Routine(const SCallCase& c, void* pShim) const
    {
        CString text;
        for (int i = 0; i < c.extraPushes; ++i)
            text += "push eax;";
        text += "mov ebp,edi;";
        text.AppendFormat("mov eax,%d;mov ebx,eax;", kEbxMarker);
        text.AppendFormat("mov %s,%u;", c.otherRegister, LowAddress32(m_pOther));
        text += "movaps xmm5,xmmIn;movaps xmm8,xmmIn;fld fpuIn[0];";
        text.AppendFormat("mov %s,%u;", c.callRegister, LowAddress32(pShim));
        text.AppendFormat("call %s;call %s;", c.callRegister, c.callRegister);
        text += "fstp fpuOut[0];movaps xmmOut,xmm5;movaps xmm8Out,xmm8;";
        text += "mov eax,0;add eax,ebx;mov ebxOut[0],eax;";                 // EBX, and EBP as the base
        text.AppendFormat("mov ebp,%s;mov eax,%d;mov regOut[0],eax;", c.otherRegister, kRegMarker);
        for (int i = 0; i < c.extraPushes; ++i)
            text += "pop eax;";
        text += "ret;";
        return text;
    }

    SData* m_pData = nullptr;
    int32_t* m_pOther = nullptr;
    void* m_pObject = nullptr;
    CStringArray m_names;
    CGlueAddressList m_addresses;
};

TEST_P(CallOutShimTest, ReachesTheTargetWithTheObjectAndKeepsTheCallersState)
{
    const SCallCase& c = GetParam();
    void* pShim = MakeCallOutShim(&ProbeTarget);
    const CString text = Routine(c, pShim);
    const int32_t size = MeasureAssemblerGrammar(text);
    ASSERT_GT(size, 0);
    CExecMemory code(static_cast<size_t>(size));
    int32_t position = 0;
    CString error;
    ASSERT_TRUE(RunAssemblerGrammar(text, &m_names, &m_addresses, code.Data(), size, &position, &error))
        << error.GetString();
    ASSERT_EQ(size, position);

    const float lanes[4] = {1.5f, -2.0f, 3.25f, 1e-3f};
    std::memcpy(m_pData->xmmIn, lanes, sizeof(lanes));
    m_pData->fpuIn[0] = 0.1f;

    RunGeneratedCode(code.Data(), m_pData, LowAddress32(m_pObject));

    EXPECT_EQ(2, g_probe.calls);
    EXPECT_EQ(m_pObject, g_probe.object);
    EXPECT_TRUE(g_probe.alignedEveryTime);
    EXPECT_TRUE(g_probe.controlWordStandardEveryTime);
    EXPECT_STREQ("2.50", g_probe.text);
    EXPECT_EQ(kEbxMarker, m_pData->ebxOut);
    EXPECT_EQ(kRegMarker, m_pOther[1]);
    EXPECT_EQ(0, std::memcmp(lanes, m_pData->xmmOut, sizeof(lanes)));
    EXPECT_EQ(0, std::memcmp(lanes, m_pData->xmm8Out, sizeof(lanes)));
    EXPECT_EQ(0.1f, m_pData->fpuOut[0]);
}

INSTANTIATE_TEST_SUITE_P(Registers, CallOutShimTest, ::testing::Values(
    SCallCase{"esi", "edi", 0},
    SCallCase{"esi", "edi", 1},
    SCallCase{"edi", "esi", 0},
    SCallCase{"edi", "esi", 3}), PrintedName());

TEST(CallOutShimCacheTest, OneLowShimPerTarget)
{
    void* pFirst = MakeCallOutShim(&ProbeTarget);
    EXPECT_EQ(pFirst, MakeCallOutShim(&ProbeTarget));
    void* pOther = MakeCallOutShim(&OtherTarget);
    EXPECT_NE(pFirst, pOther);
    EXPECT_TRUE(IsLowAddress(pFirst, 64));
    EXPECT_TRUE(IsLowAddress(pOther, 64));
    EXPECT_THROW(MakeCallOutShim(nullptr), CInvalidArgException);
}
} // namespace
