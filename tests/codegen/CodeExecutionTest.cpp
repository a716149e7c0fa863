// Assembled code run for real: SSE and x87 forms, integer forms, pointers,
// jumps and loops, stage order, wave tables, each checked in every lane.
// The code runs in low executable memory through the platform trampoline.
#include "CodeRunner.h"

#include "asm/WaveTables.h"
#include "platform/mem/LowMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Floats = std::array<float, 4>;
using Ints = std::array<int32_t, 4>;
using Doubles = std::array<double, 4>;

// The lanes are squares of 1, 1.5, 3 and 10, so sqrtps gives exact roots that can be compared with
// no tolerance, and the reciprocal stays finite.
const Floats kA = { 1.0f, 2.25f, 9.0f, 100.0f };
// In magnitude the lanes are powers of two, so products and quotients with kA are exact: 2.25 *
// 0.5 is 1.125 and 9 / -8 is -1.125. The negative lane makes minps and maxps choose between signs.
const Floats kB = { 4.0f, 0.5f, -8.0f, 0.25f };

// The pattern once per lane, "%d" standing for the lane.
CString PerLane(const char* pattern)
{
    // The four copies follow one another in a single text, so they assemble and run as one
    // program. "fld a[%d]; fstp r[%d];" begins with "fld a[0]; fstp r[0];" and ends with "fld
    // a[3]; fstp r[3];".
    CString text;
    for (int lane = 0; lane < 4; lane++)
    {
        // Replace changes the string it works on, so each lane needs a fresh copy of the pattern.
        // Without it the marks would be gone after lane 0.
        CString one(pattern);
        // Every mark in the copy is replaced, and one character is enough because the lanes run
        // from 0 to 3.
        one.Replace("%d", CString(static_cast<char>('0' + lane)));
        text += one;
    }
    return text;
}

// Builds, runs once with the given lanes and answers the runner.
#define BUILD(runner, text)                                         \
    CCodeRunner runner(text);                                       \
    ASSERT_TRUE(runner.IsBuilt()) << runner.GetError().GetString()

// Wave tables in low memory, as the engine will hold them.
class CodeExecution : public ::testing::Test
{
protected:
    // The test framework makes a new fixture for each test, so the table's address is set before a
    // test body builds any code and is put back after the body ends.
    CTestSineTable m_sine;
};
}

// ---- packed single precision ----

TEST_F(CodeExecution, PackedArithmeticInEveryLane)
{
    struct Case
    {
        const char* text;
        // The reference result for one lane. Lambdas without captures convert to this plain
        // function pointer, and those for one-operand instructions ignore their second argument.
        float (*op)(float, float);
        float tolerance;    // relative
    };
    // Most operations appear twice, with the second operand read from memory and then from a
    // register, as the two are encoded differently. Results must match exactly except for rcpps,
    // which is an approximation with a relative error of up to 1.5 * 2^-12, about 3.7e-4; hence
    // its 4e-4.
    const Case cases[] = {
        { "movaps xmm0,a; addps xmm0,b; movaps r,xmm0;", [](float a, float b) { return a + b; }, 0 },
        { "movaps xmm3,a; movaps xmm5,b; addps xmm3,xmm5; movaps r,xmm3;", [](float a, float b) { return a + b; }, 0 },
        { "movaps xmm1,a; subps xmm1,b; movaps r,xmm1;", [](float a, float b) { return a - b; }, 0 },
        { "movaps xmm7,a; movaps xmm1,b; subps xmm7,xmm1; movaps r,xmm7;", [](float a, float b) { return a - b; }, 0 },
        { "movaps xmm2,a; mulps xmm2,b; movaps r,xmm2;", [](float a, float b) { return a * b; }, 0 },
        { "movaps xmm2,a; movaps xmm4,b; mulps xmm2,xmm4; movaps r,xmm2;", [](float a, float b) { return a * b; }, 0 },
        { "movaps xmm0,a; divps xmm0,b; movaps r,xmm0;", [](float a, float b) { return a / b; }, 0 },
        { "movaps xmm0,a; movaps xmm1,b; divps xmm0,xmm1; movaps r,xmm0;", [](float a, float b) { return a / b; }, 0 },
        { "movaps xmm0,a; minps xmm0,b; movaps r,xmm0;", [](float a, float b) { return std::min(a, b); }, 0 },
        { "movaps xmm0,a; movaps xmm6,b; minps xmm0,xmm6; movaps r,xmm0;", [](float a, float b) { return std::min(a, b); }, 0 },
        { "movaps xmm0,a; maxps xmm0,b; movaps r,xmm0;", [](float a, float b) { return std::max(a, b); }, 0 },
        { "movaps xmm0,a; movaps xmm6,b; maxps xmm0,xmm6; movaps r,xmm0;", [](float a, float b) { return std::max(a, b); }, 0 },
        { "movaps xmm1,a; sqrtps xmm2,xmm1; movaps r,xmm2;", [](float a, float) { return std::sqrt(a); }, 0 },
        { "movaps xmm1,a; rcpps xmm0,xmm1; movaps r,xmm0;", [](float a, float) { return 1.0f / a; }, 4e-4f },
    };
    for (const Case& c : cases)
    {
        BUILD(runner, c.text);
        runner.Set("a", kA);
        // The sqrtps and rcpps texts do not mention b, so Block answers null for it, and Set would
        // copy to that null pointer.
        if (runner.Block("b"))
            runner.Set("b", kB);
        runner.Run();
        const Floats r = runner.Get<float>("r");
        for (int lane = 0; lane < 4; lane++)
        {
            const float expected = c.op(kA[lane], kB[lane]);
            // The tolerance is scaled by the expected value: for rcpps in lane 3 the result 0.01
            // may be off by 4e-6. With tolerance 0 the two floats must be equal.
            EXPECT_NEAR(expected, r[lane], std::fabs(expected) * c.tolerance) << c.text << " lane " << lane;
        }
    }
}

TEST_F(CodeExecution, BitwiseLogicOnSignBits)
{
    // The -0.0f lane differs from +0 in its sign bit alone, so it shows that the logic works on
    // bits and not on values.
    const Floats a = { -1.5f, 2.0f, -0.0f, -7.0f };
    // INT32_MIN is the pattern 0x80000000, the sign bit of a float and nothing else; INT32_MAX
    // below is its complement, 0x7FFFFFFF.
    const Ints signBit = { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN };
    const Ints noSign = { INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX };
    struct Case
    {
        const char* text;
        bool negative;     // -|a| rather than |a|
    };
    // andps with the complement mask and andnps with the sign mask both clear the sign. andnps
    // inverts its destination before the and, so there the mask is loaded into xmm0 and the value
    // into xmm1; the other way round would give ~a & sign. orps sets the sign whatever it was.
    const Case cases[] = {
        { "movaps xmm0,a; andps xmm0,nosign; movaps r,xmm0;", false },
        { "movaps xmm0,a; movaps xmm1,nosign; andps xmm0,xmm1; movaps r,xmm0;", false },
        { "movaps xmm0,sign; movaps xmm1,a; andnps xmm0,xmm1; movaps r,xmm0;", false },
        { "movaps xmm0,a; orps xmm0,sign; movaps r,xmm0;", true },
        { "movaps xmm0,a; movaps xmm3,sign; orps xmm0,xmm3; movaps r,xmm0;", true },
    };
    for (const Case& c : cases)
    {
        BUILD(runner, c.text);
        runner.Set("a", a);
        if (runner.Block("sign"))
            runner.Set("sign", signBit);
        if (runner.Block("nosign"))
            runner.Set("nosign", noSign);
        runner.Run();
        const Floats r = runner.Get<float>("r");
        for (int lane = 0; lane < 4; lane++)
        {
            const float expected = c.negative ? -std::fabs(a[lane]) : std::fabs(a[lane]);
            // -0.0f and 0.0f compare equal, so the value check below could not tell them apart;
            // this one fails if the zero lane has the wrong sign.
            EXPECT_EQ(std::signbit(expected), std::signbit(r[lane])) << c.text << " lane " << lane;
            EXPECT_EQ(expected, r[lane]) << c.text << " lane " << lane;
        }
    }
}

TEST_F(CodeExecution, ComparePredicatesGiveLaneMasks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Together with b the lanes cover the four possible relations: equal, less, unordered (a NaN
    // on one side) and greater.
    const Floats a = { 1.0f, 2.0f, nan, 4.0f };
    const Floats b = { 1.0f, 3.0f, 0.0f, 2.0f };
    // Models the eight cmpps predicates. The negated ones, 4 to 6, are true for unordered
    // operands, so "not less" is not the same as "greater or equal". Predicate 5 on these inputs
    // gives true, false, true, true, the third because of the NaN.
    auto truth = [](int predicate, float x, float y)
    {
        const bool unordered = std::isnan(x) || std::isnan(y);
        switch (predicate)
        {
        case 0: return !unordered && x == y;
        case 1: return !unordered && x < y;
        case 2: return !unordered && x <= y;
        case 3: return unordered;
        case 4: return unordered || x != y;
        case 5: return unordered || !(x < y);
        case 6: return unordered || !(x <= y);
        default: return !unordered;
        }
    };
    const char* forms[] = { "movaps xmm2,a; cmpps xmm2,b,%d; movaps r,xmm2;",
                            "movaps xmm2,a; movaps xmm6,b; cmpps xmm2,xmm6,%d; movaps r,xmm2;" };
    for (const char* form : forms)
    {
        for (int predicate = 0; predicate < 8; predicate++)
        {
            CString text(form);
            // The predicate is the immediate operand in the text, so a new program is built for
            // each value; one digit covers 0 to 7.
            text.Replace("%d", CString(static_cast<char>('0' + predicate)));
            BUILD(runner, text);
            runner.Set("a", a);
            runner.Set("b", b);
            runner.Run();
            // The masks are read as integers because a true lane has all bits set, which as a
            // float is a NaN and would not compare equal even to itself.
            const Ints r = runner.Get<int32_t>("r");
            for (int lane = 0; lane < 4; lane++)
                EXPECT_EQ(truth(predicate, a[lane], b[lane]) ? -1 : 0, r[lane]) << text << " lane " << lane;
        }
    }
}

TEST_F(CodeExecution, Conversions)
{
    const Floats halves = { 1.5f, 2.5f, -1.5f, 3.7f };
    // The values tell the rounding modes apart: truncation would give 1, 2, -1, 3, and rounding
    // halves away from zero would give 3 in lane 1.
    const Ints rounded = { 2, 2, -2, 4 };     // to nearest, ties to even
    for (const char* text : { "cvtps2dq xmm1,a; movaps r,xmm1;", "movaps xmm0,a; cvtps2dq xmm1,xmm0; movaps r,xmm1;" })
    {
        BUILD(runner, text);
        runner.Set("a", halves);
        runner.Run();
        EXPECT_EQ(rounded, runner.Get<int32_t>("r")) << text;
    }
    // All four are below 2^24 in magnitude, so they convert to float without rounding and can be
    // compared exactly.
    const Ints ints = { 1, -2, 3, 100000 };
    for (const char* text : { "cvtdq2ps xmm1,n; movaps r,xmm1;", "movaps xmm0,n; cvtdq2ps xmm1,xmm0; movaps r,xmm1;" })
    {
        BUILD(runner, text);
        runner.Set("n", ints);
        runner.Run();
        EXPECT_EQ((Floats{ 1.0f, -2.0f, 3.0f, 100000.0f }), runner.Get<float>("r")) << text;
    }
    {
        // Two lanes widen to doubles and come back; the upper lanes clear.
        BUILD(runner, "movaps xmm0,a; cvtps2pd xmm1,xmm0; movaps d,xmm1; cvtpd2ps xmm2,xmm1; movaps r,xmm2;");
        runner.Set("a", halves);
        runner.Run();
        // movaps stores 16 bytes, which here are two doubles. Get<double> would copy four of them,
        // 32 bytes, so the block is copied by hand.
        double d[2];
        std::memcpy(d, runner.Block("d"), sizeof d);
        EXPECT_EQ(1.5, d[0]);
        EXPECT_EQ(2.5, d[1]);
        EXPECT_EQ((Floats{ 1.5f, 2.5f, 0.0f, 0.0f }), runner.Get<float>("r"));
    }
    {
        BUILD(runner, "movaps xmm0,n; cvtdq2pd xmm1,xmm0; movaps d,xmm1; cvtpd2dq xmm2,xmm1; movaps r,xmm2;");
        // cvtdq2pd widens the two low lanes, so 11 and 13 must not show up in the result; the
        // narrowing back leaves zeros in their place.
        runner.Set("n", Ints{ 7, -9, 11, 13 });
        runner.Run();
        double d[2];
        std::memcpy(d, runner.Block("d"), sizeof d);
        EXPECT_EQ(7.0, d[0]);
        EXPECT_EQ(-9.0, d[1]);
        EXPECT_EQ((Ints{ 7, -9, 0, 0 }), runner.Get<int32_t>("r"));
    }
}

TEST_F(CodeExecution, PackedDoubles)
{
    BUILD(runner, "movaps xmm0,x; addpd xmm0,y; subpd xmm0,z; movaps r,xmm0;");
    // Being named as the memory operand of a double instruction is what makes y and z double
    // variables; nothing in the text declares them. The runner then lays them out with 8-byte
    // lanes, which the four doubles passed to Set rely on.
    EXPECT_EQ(CVar::kindDouble, runner.Code().FindVar("y")->m_kind);
    EXPECT_EQ(CVar::kindDouble, runner.Code().FindVar("z")->m_kind);
    const double x[2] = { 1.25, -3.0 };
    std::memcpy(runner.Block("x"), x, sizeof x);
    // The packed operands are 16 bytes wide, so the two 99s are filler past the part that is read.
    runner.Set("y", Doubles{ 0.5, 0.25, 99, 99 });
    runner.Set("z", Doubles{ 0.125, 1.0, 99, 99 });
    runner.Run();
    double r[2];
    std::memcpy(r, runner.Block("r"), sizeof r);
    // 1.25 + 0.5 - 0.125 is 1.625, and in the upper half -3 + 0.25 - 1 is -3.75. These are exact
    // in binary, so plain equality holds.
    EXPECT_EQ(1.625, r[0]);
    EXPECT_EQ(-3.75, r[1]);
}

TEST_F(CodeExecution, ShufflesAndPackedIntegers)
{
    const struct
    {
        // Two bits per result lane, lowest first. Lanes 0 and 1 pick from the destination (a),
        // lanes 2 and 3 from the source (b). 0x1B has the fields 3, 2, 1, 0, giving a[3], a[2],
        // b[1], b[0], which is 4, 3, 6, 5.
        int selector;
        Floats expected;
    } shuffles[] = { { 0x1B, { 4, 3, 6, 5 } }, { 0x00, { 1, 1, 5, 5 } }, { 0xE4, { 1, 2, 7, 8 } } };
    for (const auto& s : shuffles)
    {
        CString text;
        // The selector goes into the text in decimal, so 0x1B is written as 27.
        text.Format("movaps xmm2,a; movaps xmm6,b; shufps xmm2,xmm6,%d; movaps r,xmm2;", s.selector);
        BUILD(runner, text);
        runner.Set("a", Floats{ 1, 2, 3, 4 });
        runner.Set("b", Floats{ 5, 6, 7, 8 });
        runner.Run();
        EXPECT_EQ(s.expected, runner.Get<float>("r")) << text;
    }

    // Five independent pieces share one program. Each loads a afresh into its own register, so the
    // results of one do not feed the next.
    BUILD(runner, "movaps xmm0,a; movaps xmm1,b; pcmpgtd xmm0,xmm1; movaps gt,xmm0;"
                  "movaps xmm2,a; pslld xmm2,4; movaps shifted,xmm2;"
                  "movaps xmm3,a; paddd xmm3,b; movaps sum,xmm3;"
                  "movaps xmm4,a; pand xmm4,b; movaps both,xmm4;"
                  "movaps xmm5,a; movd eax,xmm5; mov low[0],eax;");
    const Ints a = { 5, -1, 3, 0x10000001 };
    const Ints b = { 2, 2, 3, -7 };
    runner.Set("a", a);
    runner.Set("b", b);
    runner.Run();
    // Lanes 1 and 3 need a signed comparison: taken as unsigned, -1 would be above 2 and
    // 0x10000001 below -7. The equal lane gives 0.
    EXPECT_EQ((Ints{ -1, 0, 0, -1 }), runner.Get<int32_t>("gt"));
    // Bits shifted out of a lane are lost and do not reach its neighbour: 0x10000001 shifted by 4
    // keeps only 0x10, which is 16.
    EXPECT_EQ((Ints{ 80, -16, 48, 16 }), runner.Get<int32_t>("shifted"));
    EXPECT_EQ((Ints{ 7, 1, 6, 0x10000001 - 7 }), runner.Get<int32_t>("sum"));
    EXPECT_EQ((Ints{ 5 & 2, -1 & 2, 3, 0x10000001 & -7 }), runner.Get<int32_t>("both"));
    EXPECT_EQ(5, runner.Get<int32_t>("low")[0]);
}

// ---- x87, one lane per statement ----

TEST_F(CodeExecution, X87FormsInEveryLane)
{
    struct Case
    {
        const char* pattern;
        double (*op)(double a, double b);
        // Each row brings its own operands because some of the instructions accept only a limited
        // range. Rows that do not use b still fill it with kB.
        Floats a, b;
        double tolerance;
    };
    // f2xm1 is defined for -1 to 1 only, and the row includes both ends.
    const Floats small = { 0.25f, -0.5f, 1.0f, -1.0f };
    const Floats angles = { 0.0f, 0.5f, -1.25f, 3.0f };
    // fyl2x takes the logarithm of st(0), so a must be above zero.
    const Floats positive = { 0.5f, 2.0f, 10.0f, 1000.0f };
    // 2.5 and -0.5 are ties for frndint, which rounds them to even: 2 and -0.
    const Floats mixed = { 1.5f, 2.5f, -0.5f, 3.7f };
    // Each pattern has to leave the x87 stack as it found it, since it runs four times in a row
    // and the stack has eight registers. That is why some end in or contain "fstp st(0)": fptan
    // pushes 1.0 above the tangent, fsincos leaves the cosine above the sine, and fscale and fprem
    // keep their second operand. fsub without operands computes st(1) - st(0) and pops, so loading
    // a and then b gives a - b.
    const Case cases[] = {
        { "fld a[%d]; fstp r[%d];", [](double a, double) { return a; }, mixed, kB, 0 },
        { "fld a[%d]; fsin; fstp r[%d];", [](double a, double) { return std::sin(a); }, angles, kB, 1e-6 },
        { "fld a[%d]; fcos; fstp r[%d];", [](double a, double) { return std::cos(a); }, angles, kB, 1e-6 },
        { "fld a[%d]; fptan; fstp st(0); fstp r[%d];", [](double a, double) { return std::tan(a); }, small, kB, 1e-6 },
        { "fld a[%d]; fsincos; fstp r[%d]; fstp st(0);", [](double a, double) { return std::cos(a); }, angles, kB, 1e-6 },
        { "fld a[%d]; fsincos; fstp st(0); fstp r[%d];", [](double a, double) { return std::sin(a); }, angles, kB, 1e-6 },
        { "fld a[%d]; f2xm1; fstp r[%d];", [](double a, double) { return std::exp2(a) - 1; }, small, kB, 1e-6 },
        { "fld b[%d]; fld a[%d]; fyl2x; fstp r[%d];", [](double a, double b) { return b * std::log2(a); }, positive, kB, 1e-5 },
        { "fld b[%d]; fld a[%d]; fscale; fstp r[%d]; fstp st(0);",
          [](double a, double b) { return std::ldexp(a, static_cast<int>(std::trunc(b))); }, mixed, { 2.0f, -1.5f, 3.0f, 0.0f }, 0 },
        { "fld a[%d]; frndint; fstp r[%d];", [](double a, double) { return std::nearbyint(a); }, mixed, kB, 0 },
        { "fld b[%d]; fld a[%d]; fprem; fstp r[%d]; fstp st(0);", [](double a, double b) { return std::fmod(a, b); },
          { 7.5f, -7.5f, 100.0f, 3.0f }, { 2.0f, 2.0f, 7.0f, 0.5f }, 0 },
        { "fldlg2; fstp r[%d];", [](double, double) { return std::log10(2.0); }, mixed, kB, 1e-7 },
        { "fld a[%d]; fld1; fadd; fstp r[%d];", [](double a, double) { return a + 1; }, mixed, kB, 0 },
        { "fld a[%d]; fld b[%d]; fsub; fstp r[%d];", [](double a, double b) { return a - b; }, mixed, kB, 0 },
        { "fld a[%d]; fld b[%d]; fmul; fstp r[%d];", [](double a, double b) { return a * b; }, mixed, kB, 0 },
        { "fld a[%d]; fld b[%d]; fxch; fsub; fstp r[%d];", [](double a, double b) { return b - a; }, mixed, kB, 0 },
        { "fld a[%d]; fld b[%d]; fld st(1); fmul; fstp r[%d]; fstp st(0);", [](double a, double b) { return a * b; }, mixed, kB, 0 },
        { "fld a[%d]; fld b[%d]; fstp st(1); fstp r[%d];", [](double, double b) { return b; }, mixed, kB, 0 },
        { "fld a[%d]; fst r[%d]; fstp s[%d];", [](double a, double) { return a; }, mixed, kB, 0 },
    };
    for (const Case& c : cases)
    {
        const CString text = PerLane(c.pattern);
        BUILD(runner, text);
        // The fldlg2 pattern names neither variable, and many others name no b.
        if (runner.Block("a"))
            runner.Set("a", c.a);
        if (runner.Block("b"))
            runner.Set("b", c.b);
        runner.Run();
        const Floats r = runner.Get<float>("r");
        for (int lane = 0; lane < 4; lane++)
        {
            // The reference is computed in double and rounded to float once, just as fstp rounds
            // when it stores to r. fprem follows fmod in taking the sign of the dividend: -7.5 by
            // 2 leaves -1.5.
            const float expected = static_cast<float>(c.op(c.a[lane], c.b[lane]));
            // Here the tolerance is absolute, unlike the relative one used for the packed forms.
            EXPECT_NEAR(expected, r[lane], c.tolerance) << c.pattern << " lane " << lane;
        }
        // The fst pattern alone has an s. It checks that fst stores without popping: the fstp
        // after it must still find the same value.
        if (runner.Block("s"))
        {
            EXPECT_EQ(r, runner.Get<float>("s")) << c.pattern;
        }
    }
}

TEST_F(CodeExecution, X87IntegersAndDoubles)
{
    BUILD(runner, PerLane("fild n[%d]; fld1; fadd; fist m[%d]; fistp k[%d]; fld a[%d]; fistp q[%d];"));
    // 2^24 + 1 does not fit a float's 24-bit mantissa, so the last lane comes out right only if
    // the value stays an integer in memory and keeps more than single precision on the stack.
    runner.Set("n", Ints{ -3, 0, 41, 1 << 24 });
    runner.Set("a", Floats{ 1.5f, 2.5f, -1.5f, 3.7f });
    runner.Run();
    // fist leaves the value on the stack for fistp to store again and pop, so m and k must agree.
    const Ints plusOne = { -2, 1, 42, (1 << 24) + 1 };
    EXPECT_EQ(plusOne, runner.Get<int32_t>("m"));
    EXPECT_EQ(plusOne, runner.Get<int32_t>("k"));
    EXPECT_EQ((Ints{ 2, 2, -2, 4 }), runner.Get<int32_t>("q"));

    // The lane digit counts 4-byte units: a double block holds doubles at
    // lanes 0, 2, 4 and 6.
    BUILD(doubles, "dfld x[0]; dfstp y[2]; dfld x[2]; dfstp y[0]; dfld x[4]; dfstp y[6]; dfld x[6]; dfstp y[4];"
                   "dfld x[2]; fstp r[0];");
    // 1/3 would lose digits and 1e100 would overflow if any step went through single precision.
    doubles.Set("x", Doubles{ 1.0 / 3.0, -2.5, 1e100, 4.0 });
    doubles.Run();
    // The stores cross over within each pair: x[0] goes to y[2] and x[2] to y[0], and likewise for
    // 4 and 6.
    EXPECT_EQ((Doubles{ -2.5, 1.0 / 3.0, 4.0, 1e100 }), doubles.Get<double>("y"));
    EXPECT_EQ(-2.5f, doubles.Get<float>("r")[0]);
}

// ---- pointers and indexed arrays ----

TEST_F(CodeExecution, MemoryThroughRegisters)
{
    // The pointers in p, q, v, w and u lead to cells set up below. The order matters in places:
    // "mov eax,[eax]" overwrites its own address, so it comes after the loads into ebx and ecx,
    // and v's cell is loaded into xmm0 before w is stored over it.
    BUILD(runner, "mov eax,p[0]; fld [eax]; fld1; fadd; fstp [eax];"
                  "mov eax,p[1]; fild [eax]; fstp r[0];"
                  "mov eax,p[2]; inc [eax];"
                  "mov eax,p[3]; mov [eax],77;"
                  "mov eax,q[0]; mov ebx,q[1]; mov [eax],ebx; mov eax,q[2]; mov [eax],ebp;"
                  "mov ebx,q[3]; mov eax,1234; mov [ebx],eax;"
                  "mov eax,q[1]; mov ebx,[eax]; mov ecx,[eax]; mov eax,[eax]; mov s[0],eax; mov s[1],ebx;"
                  "mov eax,ecx; mov s[2],eax;"
                  "mov eax,[ebp+64]; mov s[3],eax;"
                  "mov eax,v[0]; mov ebx,w[0]; movaps xmm0,[eax]; minps xmm0,[ebx]; movaps xmm1,[ebx];"
                  "movaps [eax],xmm1; mov eax,u[0]; movaps xmm2,[eax]; minps xmm2,[eax]; movaps [ebx],xmm2;"
                  "mov eax,u[0]; movaps xmm3,[eax]; movaps low,xmm0;");
    // Cells the code reaches through addresses, apart from the variables.
    uint8_t* pCells = runner.Data() + 1024;
    float value = 2.5f;
    std::memcpy(pCells, &value, 4);
    // fild through a register reads a 16-bit integer, unlike the 32-bit fild of a variable. The
    // data area starts zeroed, so a 32-bit read would find 64302 here instead of -1234.
    const int16_t word = -1234;
    std::memcpy(pCells + 16, &word, 2);
    const int32_t counter = 41;
    std::memcpy(pCells + 32, &counter, 4);
    // Addresses fit the 32-bit lanes because the data area lies in low memory.
    runner.Set("p", Ints{ static_cast<int32_t>(runner.Address(pCells)), static_cast<int32_t>(runner.Address(pCells + 16)),
                          static_cast<int32_t>(runner.Address(pCells + 32)), static_cast<int32_t>(runner.Address(pCells + 48)) });
    uint8_t* pWords = runner.Data() + 2048;
    const int32_t stored = 0x5150;
    std::memcpy(pWords + 4, &stored, 4);
    // q[1] is stored as a value by the first store and read through as an address.
    runner.Set("q", Ints{ static_cast<int32_t>(runner.Address(pWords)), static_cast<int32_t>(runner.Address(pWords + 4)),
                          static_cast<int32_t>(runner.Address(pWords + 8)), static_cast<int32_t>(runner.Address(pWords + 12)) });
    const int32_t atOffset64 = -77;
    // Offset 64 is below kFirstOffset, so no variable is placed there and the code can reach it as
    // [ebp+64].
    std::memcpy(runner.Data() + 64, &atOffset64, 4);
    // movaps faults on an address that is not a multiple of 16. The data base is aligned to 16,
    // and 3072 and the steps of 16 keep the three cells aligned.
    uint8_t* pV = runner.Data() + 3072;
    uint8_t* pW = pV + 16;
    uint8_t* pU = pV + 32;
    const Floats v = { 1, 20, -3, 40 }, w = { 5, 6, -7, 8 }, u = { 9, -10, 11, 12 };
    std::memcpy(pV, v.data(), 16);
    std::memcpy(pW, w.data(), 16);
    std::memcpy(pU, u.data(), 16);
    runner.Set("v", Ints{ static_cast<int32_t>(runner.Address(pV)), 0, 0, 0 });
    runner.Set("w", Ints{ static_cast<int32_t>(runner.Address(pW)), 0, 0, 0 });
    runner.Set("u", Ints{ static_cast<int32_t>(runner.Address(pU)), 0, 0, 0 });
    runner.Run();

    std::memcpy(&value, pCells, 4);
    // 2.5 + 1, written back through the same address.
    EXPECT_EQ(3.5f, value);
    EXPECT_EQ(-1234.0f, runner.Get<float>("r")[0]);
    int32_t cell;
    std::memcpy(&cell, pCells + 32, 4);
    EXPECT_EQ(42, cell);
    std::memcpy(&cell, pCells + 48, 4);
    EXPECT_EQ(77, cell);
    std::memcpy(&cell, pWords, 4);
    EXPECT_EQ(static_cast<int32_t>(runner.Address(pWords + 4)), cell);     // [eax] = ebx
    std::memcpy(&cell, pWords + 8, 4);
    EXPECT_EQ(static_cast<int32_t>(runner.Address(runner.Data())), cell);  // [eax] = ebp, the data base
    std::memcpy(&cell, pWords + 12, 4);
    EXPECT_EQ(1234, cell);                                                 // [ebx] = eax
    // The first three lanes are the one stored word read through eax, ebx and ecx as destinations;
    // the last is the word at [ebp+64].
    EXPECT_EQ((Ints{ 0x5150, 0x5150, 0x5150, -77 }), runner.Get<int32_t>("s"));
    EXPECT_EQ((Floats{ 1, 6, -7, 8 }), runner.Get<float>("low"));          // min(v, w)
    Floats got;
    std::memcpy(got.data(), pV, 16);
    EXPECT_EQ(w, got);                                                      // [eax] = w
    std::memcpy(got.data(), pW, 16);
    EXPECT_EQ(u, got);                                                      // [ebx] = min(u, u)
}

TEST_F(CodeExecution, IndexedArrayElements)
{
    BUILD(runner, "float arr[4] = 2; int idx = 32;"
                  "mov eax,idx[0]; movaps xmm0,arr[eax]; addps xmm0,one; movaps arr[eax],xmm0;"
                  "fld arr[eax]; fld1; fadd; fstp arr[eax];"
                  "mov eax,idx[1]; fld arr[eax]; fstp r[0];");
    runner.Set("one", Floats{ 1, 2, 3, 4 });
    // The index register holds a byte offset, not an element number. An element takes 16 bytes, so
    // 32 is element 2 and 16 is element 1. These values replace the 32 declared for all lanes.
    runner.Set("idx", Ints{ 32, 16, 0, 0 });
    runner.Run();
    const uint8_t* pArray = runner.Block("arr");
    Floats element;
    std::memcpy(element.data(), pArray + 32, 16);
    // Element 2 goes from 2, 2, 2, 2 to 3, 4, 5, 6 by addps; fld and fstp then touch its lane 0
    // alone and make that 4.
    EXPECT_EQ((Floats{ 4, 4, 5, 6 }), element);
    std::memcpy(element.data(), pArray + 16, 16);
    // The neighbouring element still has its declared value, so the stores went to the right
    // offset.
    EXPECT_EQ((Floats{ 2, 2, 2, 2 }), element);
    EXPECT_EQ(2.0f, runner.Get<float>("r")[0]);
}

// ---- integer forms, jumps, loops ----

TEST_F(CodeExecution, IntegerArithmetic)
{
    // ebp is the base for variables, so it is pushed and popped before any variable is used; the
    // pops come in reverse order. ecx holds the sample counter on entry and is saved in t[2]
    // before later statements reuse the register.
    BUILD(runner, "push ecx; push ebp; pop ebp; pop ecx; mov eax,ecx; mov t[2],eax;"
                  "mov eax,x[0]; add eax,y[0]; mov r[0],eax;"
                  "mov eax,x[1]; mov ebx,y[1]; add eax,ebx; mov r[1],eax;"
                  "mov ecx,x[2]; mov eax,y[2]; sub ecx,eax; mov eax,ecx; mov r[2],eax;"
                  "mov eax,x[3]; add eax,17; sub eax,5; shl eax,3; shr eax,1; mov r[3],eax;"
                  "mov eax,x[0]; and eax,0xFF0F; mov s[0],eax;"
                  "mov ebx,x[1]; and ebx,-4; mov s[1],ebx;"
                  "mov ecx,x[2]; and ecx,255; mov eax,ecx; mov s[2],eax;"
                  "mov ebx,y[3]; mov ecx,x[3]; or ebx,ecx; mov s[3],ebx; mov eax,s[3]; or eax,64; mov s[3],eax;"
                  "mov ebx,y[0]; add ebx,100; mov t[0],ebx;"
                  "mov eax,x[0]; push eax; mov eax,0; pop ebx; push ebx; pop eax; mov t[1],eax;"
                  "mov eax,y[1]; cmp eax,0; mov t[3],eax;");
    const Ints x = { 0x12345, -7, 1000, 6 };
    const Ints y = { 5, 10, 1, 0x30 };
    runner.Set("x", x);
    runner.Set("y", y);
    runner.Run(777);
    // In the last lane 6 + 17 - 5 is 18, shifted left by 3 is 144, and shifted right by 1 is 72.
    EXPECT_EQ((Ints{ 0x12345 + 5, 3, 999, ((6 + 17 - 5) << 3) >> 1 }), runner.Get<int32_t>("r"));
    // The masks give 0x2305, -8, 232 and 0x76. The -4 must be extended with its sign to 32 bits,
    // or -7 & -4 would not be -8.
    EXPECT_EQ((Ints{ 0x12345 & 0xFF0F, -8, 1000 & 255, (0x30 | 6) | 64 }), runner.Get<int32_t>("s"));
    // t[1] shows that the pushed value outlives the zeroing of eax, and t[3] that cmp leaves its
    // operand alone.
    EXPECT_EQ((Ints{ 105, 0x12345, 777, 10 }), runner.Get<int32_t>("t"));
}

TEST_F(CodeExecution, ConditionalJumpsTakenOrNot)
{
    struct Case
    {
        const char* jump;
        // Whether the jump is taken after "cmp eax,ebx", with a in eax and b in ebx.
        bool (*taken)(int32_t a, int32_t b);
    };
    const Case cases[] = {
        { "jnz", [](int32_t a, int32_t b) { return a != b; } }, { "jz", [](int32_t a, int32_t b) { return a == b; } },
        { "jg", [](int32_t a, int32_t b) { return a > b; } },   { "jng", [](int32_t a, int32_t b) { return a <= b; } },
        { "jl", [](int32_t a, int32_t b) { return a < b; } },   { "jnl", [](int32_t a, int32_t b) { return a >= b; } },
    };
    // The lanes are less, equal, greater and less. The first and third pair a negative with a
    // positive number, where an unsigned comparison would decide the other way.
    const Ints a = { -5, 3, 3, 7 };
    const Ints b = { 2, 3, -9, 8 };
    for (const Case& c : cases)
    {
        // r is cleared first and becomes 1 only when the jump falls through. The lane digit in
        // "skip%d" gives the four copies distinct labels.
        CString text = PerLane("mov eax,0; mov r[%d],eax; mov eax,a[%d]; mov ebx,b[%d]; cmp eax,ebx; JCC skip%d;"
                               "mov eax,1; mov r[%d],eax; skip%d:");
        text.Replace("JCC", c.jump);
        BUILD(runner, text);
        runner.Set("a", a);
        runner.Set("b", b);
        runner.Run();
        const Ints r = runner.Get<int32_t>("r");
        for (int lane = 0; lane < 4; lane++)
            EXPECT_EQ(c.taken(a[lane], b[lane]) ? 0 : 1, r[lane]) << c.jump << " lane " << lane;
    }
}

TEST_F(CodeExecution, LoopsAndRawDisplacements)
{
    // A backward loop: r = 3 * n; a forward exit by a plain displacement.
    BUILD(runner, "mov eax,n[0]; mov ebx,0; top: add ebx,3; sub eax,1; cmp eax,0; jg top; mov r[0],ebx;"
                  "mov ebx,1; mov eax,n[1]; cmp eax,0; jnz 5; mov ebx,2; mov r[1],ebx;"
                  "mov ebx,1; mov eax,n[2]; cmp eax,0; jnz 5; mov ebx,2; mov r[2],ebx;");
    // With n[0] at 5 the loop adds 3 five times. The plain "jnz 5" steps over the five bytes of
    // "mov ebx,2", so a nonzero n[1] leaves ebx at 1 while a zero n[2] lets it become 2.
    runner.Set("n", Ints{ 5, 1, 0, 0 });
    runner.Run();
    const Ints r = runner.Get<int32_t>("r");
    EXPECT_EQ(15, r[0]);
    EXPECT_EQ(1, r[1]);
    EXPECT_EQ(2, r[2]);
}

TEST_F(CodeExecution, CounterAndTimeStamp)
{
    BUILD(runner, "mov eax,ecx; mov c[0],eax; rdtsc; mov t[0],eax;");
    runner.Run(123456);
    EXPECT_EQ(123456, runner.Get<int32_t>("c")[0]);
    const int32_t first = runner.Get<int32_t>("t")[0];
    // The same runner runs again with another counter, so the counter must be passed in at each
    // entry and not fixed when the code is built.
    runner.Run(9);
    EXPECT_EQ(9, runner.Get<int32_t>("c")[0]);
    EXPECT_NE(first, runner.Get<int32_t>("t")[0]);
}

// Stage 0 runs once; the main routine runs stages 2, 1, 3 (directives 1, 2, 3).
TEST_F(CodeExecution, StagesRunInTheirOrder)
{
    BUILD(runner, "stage 3; fld r[0]; fld1; fadd; fstp r[0];"
                  "stage 2; fld r[0]; fld r[0]; fadd; fstp r[0];"
                  "stage 1; fld1; fstp r[0];"
                  "stage 0; fldlg2; fstp r[1];");
    // In order, r[0] becomes 1, doubles to 2 and gains 1 to make 3. Running the directives as 1,
    // 3, 2 would give 4, and as 2, 1, 3 would give 2.
    runner.Run();
    EXPECT_EQ(3.0f, runner.Get<float>("r")[0]);
    EXPECT_FLOAT_EQ(static_cast<float>(std::log10(2.0)), runner.Get<float>("r")[1]);
    // Clearing r makes a second run of stage 0 visible: it would write log10(2) into r[1] again.
    runner.Set("r", Floats{ 0, 0, 0, 0 });
    runner.Run();
    EXPECT_EQ(0.0f, runner.Get<float>("r")[1]);
}

TEST_F(CodeExecution, WaveTableAddressesInCode)
{
    // The table's address is used in two ways, as an immediate operand and as the initial value of
    // the variable t.
    BUILD(runner, "int t = sine; mov eax,sine; add eax,off[0]; fld [eax]; fstp r[0];"
                  "mov eax,t[1]; add eax,off[1]; fld [eax]; fstp r[1];");
    // Byte offsets into 65536 floats: sample 16384 is a quarter of the period, where the sine is
    // 1, and 49152 is three quarters, where it is -1.
    runner.Set("off", Ints{ 4 * 16384, 4 * 49152, 0, 0 });
    runner.Run();
    EXPECT_EQ(1.0f, runner.Get<float>("r")[0]);
    EXPECT_EQ(-1.0f, runner.Get<float>("r")[1]);
}
