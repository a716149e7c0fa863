// The code language compiler: the assembly text it writes (golden texts of
// declarations, expressions, blocks) and that text built and run for real,
// lane by lane, through the assembler.
#include "CodeRunner.h"

#include "audio/Synth.h"
#include "codegen/AssEasyCode.h"
#include "settings/ProcessFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Floats = std::array<float, 4>;

// Returns the text alone and ignores the result of CompileEasyText. A source that the compiler
// gives up on therefore yields what was written up to that point, which several golden cases rely
// on.
CString Compile(const char* source)
{
    CString out;
    CompileEasyText(source, &out);
    return out;
}

// Lines joined with the compiler's line ends.
CString Lines(std::initializer_list<const char*> lines)
{
    // The last line gets a line end as well. The stream declarations in the golden texts stay
    // outside this helper because the compiler writes them without line ends.
    CString text;
    for (const char* line : lines)
        text += CString(line) + "\r\n";
    return text;
}

// One source and the complete text expected from it. The expected side is a CString so that a
// header and the result of Lines can be joined in the table.
struct CGolden
{
    const char* source;
    CString expected;
};

// The block cases fix how control flow is written. hop(8) masks the counter with 7, while hop(3)
// compares it with 0 directly. hop(1) and loop(0) leave just the body, without a label or jump. A
// real loop pushes eax again around its body, so the body may use eax without losing the loop
// count.
TEST(EasyCodeText, GoldenTexts)
{
    // Number literals become named constants written ahead of the code: 0.5 is F0P5 and -3 is FM3.
    // A value used twice is declared once, as F1 is in the case with two hops. An array also gets
    // its highest index, so buf[8] brings bufmax=7. An initial value carries on to the names after
    // it, which is why c[4] gets the 0.5 given to buf.
    const CGolden cases[] = {
        { "", "" },
        { "  // nothing\n /* at all */ ", "" },
        { "streamin a; streamin b; streamin c; streamin d; streamout y; y = (a + b) * (c + d);",
          "streamin a;streamin b;streamin c;streamin d;streamout y;"
              + Lines({ "movaps xmm0,a;", "addps xmm0,b;", "movaps xmm1,c;", "addps xmm1,d;", "mulps xmm0,xmm1;",
                        "//Assignment> sLeft=xmm0", "movaps y,xmm0;" }) },
        { "streamin x; streamout y; y = x * 0.5;",
          "streamin x;streamout y;"
              + Lines({ "float F0P5=0.5;", "movaps xmm0,x;", "mulps xmm0,F0P5;", "//Assignment> sLeft=xmm0",
                        "movaps y,xmm0;" }) },
        // The header keeps each declaration as written, nothing between them.
        { "streamin  /*c*/ in ;\n  streamout out; out = in;",
          "streamin  /*c*/ in ;streamout out;" + Lines({ "//Assignment> sLeft=in", "movaps xmm0,in;", "movaps out,xmm0;" }) },
        { "float a=1, a=2;", Lines({ "float a=1;" }) },
        { "float buf[8]=0.5, c[4];",
          Lines({ "float bufmax=7;", "float cmax=3;", "float buf[8]=0.5;", "float c[4]=0.5;" }) },
        { "float n[16]=rand(-1,1);", Lines({ "float nmax=15;", "float n[16]=rand(-1,1);" }) },
        // A size below 1 is one element, so the clamp stays inside.
        { "float t[0];", Lines({ "float tmax=0;", "float t[1];" }) },
        { "streamout y; y = -3;",
          "streamout y;" + Lines({ "float FM3=-3;", "//Assignment> sLeft=FM3", "movaps xmm0,FM3;", "movaps y,xmm0;" }) },
        // Left to right, one level for the comparisons and the products.
        { "streamin a; streamin b; streamin c; streamout y; y = a < b + c;",
          "streamin a;streamin b;streamin c;streamout y;"
              + Lines({ "movaps xmm0,a;", "cmpps xmm0,b,1;", "movaps xmm1,xmm0;", "addps xmm1,c;",
                        "//Assignment> sLeft=xmm1", "movaps y,xmm1;" }) },
        // No unary minus: the compile ends at "-x", what came before stays.
        { "streamin x; streamout y; y = x; y = -x; y = x;",
          "streamin x;streamout y;" + Lines({ "//Assignment> sLeft=x", "movaps xmm0,x;", "movaps y,xmm0;" }) },
        // A declaration after a statement ends the compile.
        { "streamout y; y = 1; float late=2; y = 2;",
          "streamout y;" + Lines({ "float F1=1;", "//Assignment> sLeft=F1", "movaps xmm0,F1;", "movaps y,xmm0;" }) },
        { "streamout y; hop(3) { y = 1; }",
          "streamout y;"
              + Lines({ "float F1=1;", "mov eax,ecx;", "cmp eax,0;", "jnz end0;", "//Assignment> sLeft=F1",
                        "movaps xmm0,F1;", "movaps y,xmm0;", "end0:" }) },
        { "streamout y; hop(8) { y = 1; } hop(1) { y = 1; }",
          "streamout y;"
              + Lines({ "float F1=1;", "mov eax,ecx;", "and eax,7;", "cmp eax,0;", "jnz end0;", "//Assignment> sLeft=F1",
                        "movaps xmm0,F1;", "movaps y,xmm0;", "end0:", "//Assignment> sLeft=F1", "movaps xmm0,F1;",
                        "movaps y,xmm0;" }) },
        { "streamout y; stage(0) { y = 1; }",
          "streamout y;"
              + Lines({ "float F1=1;", "stage0;", "//Assignment> sLeft=F1", "movaps xmm0,F1;", "movaps y,xmm0;",
                        "stage2;" }) },
        { "streamout y; y = 2; loop(2) { y = 1; } loop(3) { y = 1; } loop(0) { y = 2; }",
          "streamout y;"
              + Lines({ "float F2=2;", "float F1=1;", "//Assignment> sLeft=F2", "movaps xmm0,F2;", "movaps y,xmm0;",
                        "push eax;", "mov eax,2;", "start0:", "push eax;", "//Assignment> sLeft=F1", "movaps xmm0,F1;",
                        "movaps y,xmm0;", "pop eax;", "add eax,-1;", "cmp eax,0;", "jnz start0;", "pop eax;",
                        "push eax;", "mov eax,3;", "start1:", "push eax;", "//Assignment> sLeft=F1", "movaps xmm0,F1;",
                        "movaps y,xmm0;", "pop eax;", "add eax,-1;", "cmp eax,0;", "jnz start1;", "pop eax;",
                        "//Assignment> sLeft=F2", "movaps xmm0,F2;", "movaps y,xmm0;" }) },
        // Keywords are not reserved: a float named loop is assigned.
        { "float loop=1; loop = loop * 2;",
          Lines({ "float loop=1;", "float F2=2;", "movaps xmm0,loop;", "mulps xmm0,F2;", "//Assignment> sLeft=xmm0",
                  "movaps loop,xmm0;" }) },
    };
    // Compares the whole text, so a changed register choice, spacing or statement order fails the
    // case even where the program would compute the same.
    for (const CGolden& c : cases)
        EXPECT_EQ(c.expected, Compile(c.source)) << c.source;
    // The second sine goes to the lowest free register, the first kept.
    const CString sines = Compile("streamin x; streamin z; streamout y; y = sin1(x) + sin1(z);");
    // Find gives a negative value when the text is absent. Only the two telling lines are checked,
    // which leaves the rest of the sine code free to change.
    EXPECT_GE(sines.Find("movaps xmm1,z;"), 0) << sines;
    EXPECT_GE(sines.Find("addps xmm0,xmm1;"), 0) << sines;
}

TEST(EasyCodeText, NumbersFollowTheExactFloatsSetting)
{
    // The setting outlives this test, so the value found is kept and put back before the checks;
    // later tests then see it unchanged.
    const bool saved = IsDisplayExactFloats();
    SetDisplayExactFloats(false);
    const CString plain = Compile("streamout y; y = 0.1234567 + 0.1;");
    SetDisplayExactFloats(true);
    const CString exact = Compile("streamout y; y = 0.1234567 + 0.1;");
    SetDisplayExactFloats(saved);
    // Six significant digits turn 0.1234567 into 0.123457, and the constant's name follows the
    // rounded number. 0.1 prints the same in both modes, so the exact setting must not add digits
    // to it.
    EXPECT_GE(plain.Find("float F0P123457=0.123457;\r\n"), 0) << plain;
    EXPECT_GE(plain.Find("float F0P1=0.1;\r\n"), 0) << plain;
    EXPECT_GE(exact.Find("float F0P1234567=0.1234567;\r\n"), 0) << exact;
    EXPECT_GE(exact.Find("float F0P1=0.1;\r\n"), 0) << exact;
}

// ---- built and run ----

struct CRunCase
{
    // Written into a larger source by the test, which also declares the scalars and arrays that
    // the bodies use.
    const char* body;            // after "streamin x; streamin z; streamout y;" and the floats
    Floats x;
    Floats expected;
    // Greatest allowed difference in each lane; 0 asks for an exact match.
    float tolerance;
};

// Chosen against the x of the operator cases so that the lanes cover each order: -2 is below 3, 0
// is above -0.5, 0.25 equals 0.25, and 2.7 is above 1.5. The equal lane is what separates < from
// <= and > from >=.
const Floats kZ = { 3.0f, -0.5f, 0.25f, 1.5f };

// Compiles, assembles and runs the program runs times (sample counters
// 0, 1, ...) with x and z in the lanes given; answers y.
Floats RunProgram(const CString& source, const Floats& x, int runs = 1)
{
    CString text;
    CompileEasyText(source, &text);
    CCodeRunner runner(text);
    EXPECT_TRUE(runner.IsBuilt()) << source.GetString() << "\n" << runner.GetError().GetString() << "\n" << text.GetString();
    // The failure is already recorded, so four zeros are returned instead of running a program
    // that was not built.
    if (!runner.IsBuilt())
        return {};
    // A block is set only if the program has one by that name; the hop and loop programs declare
    // neither x nor z.
    if (runner.Block("x"))
        runner.Set("x", x);
    if (runner.Block("z"))
        runner.Set("z", kZ);
    // All runs use the same runner, so variables keep their values from one run to the next, and i
    // serves as the sample counter that hop tests.
    for (int i = 0; i < runs; i++)
        runner.Run(static_cast<uint32_t>(i));
    // Reads y after the last run only; values from earlier runs are not kept.
    return runner.Get<float>("y");
}

// Runs each test with the SSE2 flag on and off, so both ways of converting an index must give the
// same results.
class EasyCodeRun : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The flag is saved here and restored in TearDown, which GoogleTest also calls after a
        // failed test body, so the forced value does not reach other tests.
        m_savedSse2 = HasSSE2();
        SetHasSSE2(GetParam());
    }
    void TearDown() override { SetHasSSE2(m_savedSse2); }
    // Being a member, it is built before SetUp and destroyed after TearDown, so it exists for each
    // program the test runs.
    CTestSineTable m_sine;
    bool m_savedSse2 = true;
};

TEST_P(EasyCodeRun, EveryOperatorFunctionAndArrayInEveryLane)
{
    const Floats x = { -2.0f, 0.0f, 0.25f, 2.7f };
    // Works out the expected lanes in plain C++ from the same x and kZ that the program receives,
    // so the operator cases need no numbers written by hand.
    auto apply = [&](const std::function<float(float, float)>& f)
    {
        Floats r;
        for (int i = 0; i < 4; i++)
            r[i] = f(x[i], kZ[i]);
        return r;
    };
    // A comparison yields a bit mask, and & 1 turns it into 1.0 or 0.0. int rounds to nearest even
    // instead of cutting off: 2.7 gives 3, 2.5 gives 2 and 3.5 gives 4. With t[4], index -3 reads
    // element 0, 7 reads element 3 and 2.5 reads element 2. In a[x] = b[x] with x = 7, b is read
    // at 7 while the store into a[2] goes to element 1.
    const CRunCase cases[] = {
        { "y = x + z;", x, apply([](float a, float b) { return a + b; }), 0 },
        { "y = x - z;", x, apply([](float a, float b) { return a - b; }), 0 },
        { "y = x * z;", x, apply([](float a, float b) { return a * b; }), 0 },
        { "y = x / z;", x, apply([](float a, float b) { return a / b; }), 0 },
        { "y = x % z;", x, apply([](float a, float b) { return std::fmod(a, b); }), 1e-6f },
        { "y = (x < z) & 1;", x, apply([](float a, float b) { return a < b ? 1.0f : 0.0f; }), 0 },
        { "y = (x <= z) & 1;", x, apply([](float a, float b) { return a <= b ? 1.0f : 0.0f; }), 0 },
        { "y = (x > z) & 1;", x, apply([](float a, float b) { return a > b ? 1.0f : 0.0f; }), 0 },
        { "y = (x >= z) & 1;", x, apply([](float a, float b) { return a >= b ? 1.0f : 0.0f; }), 0 },
        { "y = (x == z) & 1;", x, apply([](float a, float b) { return a == b ? 1.0f : 0.0f; }), 0 },
        { "y = (x != z) & 1;", x, apply([](float a, float b) { return a != b ? 1.0f : 0.0f; }), 0 },
        { "y = ((x < z) | (x == z)) & 1;", x, apply([](float a, float b) { return a <= b ? 1.0f : 0.0f; }), 0 },
        { "y = x * z + x / z - 1;", x, apply([](float a, float b) { return a * b + a / b - 1; }), 1e-6f },
        { "y = sin1(x);", { 0.25f, -0.25f, 0.0f, 1.25f }, { 1, -1, 0, 1 }, 1e-6f },
        { "y = cos1(x);", { 0.0f, 0.25f, 0.5f, 1.0f }, { 1, 0, -1, 1 }, 1e-6f },
        { "y = tan1(x);", { 0.0f, 0.125f, -0.125f, 0.0f }, { 0, 1, -1, 0 }, 1e-4f },
        { "y = abs(x);", { -2.0f, 0.0f, 3.0f, -0.5f }, { 2, 0, 3, 0.5f }, 0 },
        { "y = sign(x);", { 0.0f, -1.0f, 2.0f, -3.0f }, { 1, -1, 1, -1 }, 0 },
        { "y = int(x);", { 2.7f, 2.7f, 2.7f, 2.7f }, { 3, 3, 3, 3 }, 0 },
        { "y = int(x);", { -1.2f, 2.5f, 3.5f, 0.4f }, { -1, 2, 4, 0 }, 0 },
        { "y = rndint(x);", { -1.6f, 2.5f, 3.5f, 0.4f }, { -2, 2, 4, 0 }, 0 },
        { "y = sqrt(x);", { 4.0f, 9.0f, 0.0f, 2.0f }, { 2, 3, 0, std::sqrt(2.0f) }, 1e-6f },
        { "y = pow(2, 10);", x, { 1024, 1024, 1024, 1024 }, 1e-3f },
        { "y = pow(x, z);", { 2.0f, 4.0f, 16.0f, 8.0f }, { 8, 0.5f, 2, std::pow(8.0f, 1.5f) }, 1e-4f },
        { "y = exp(x);", { 0.0f, 1.0f, 2.0f, -1.0f }, { 1, std::exp(1.0f), std::exp(2.0f), std::exp(-1.0f) }, 1e-4f },
        { "y = log10(x);", { 1.0f, 10.0f, 100.0f, 0.01f }, { 0, 1, 2, -2 }, 1e-5f },
        { "y = max(x, z);", x, apply([](float a, float b) { return std::max(a, b); }), 0 },
        { "y = min(x, z);", x, apply([](float a, float b) { return std::min(a, b); }), 0 },
        { "y = max(x * 2, z * 2);", x, apply([](float a, float b) { return std::max(2 * a, 2 * b); }), 0 },
        // Arrays: indices clamped, rounded to nearest even.
        { "t[0] = 10; t[1] = 11; t[2] = 12; t[3] = 13; y = t[x];", { -3.0f, 7.0f, 2.5f, 1.0f }, { 10, 13, 12, 11 }, 0 },
        { "t[x] = z; y = t[3];", { 9.0f, 9.0f, 9.0f, 9.0f }, kZ, 0 },
        { "t[1] = 2; t[2] = 3; u[2] = 5; y = u[t[x]];", { 1.0f, 2.0f, 0.0f, 1.0f }, { 5, 0, 0, 5 }, 0 },
        // The store keeps its own target's index, clamped by the target's size.
        { "b[7] = 5; a[x] = b[x]; y = a[1];", { 7.0f, 7.0f, 7.0f, 7.0f }, { 5, 5, 5, 5 }, 0 },
        // A scalar target has element 0 only.
        { "s[x] = z; y = s;", { 3.0f, 3.0f, 3.0f, 3.0f }, kZ, 0 },
        { "e[5] = 3; y = e[x];", { 0.0f, 4.0f, -1.0f, 9.0f }, { 3, 3, 3, 3 }, 0 },
        { "loop(4) { acc = acc + 1; } y = acc;", x, { 4, 4, 4, 4 }, 0 },
    };
    for (const CRunCase& c : cases)
    {
        // One declaration line serves all bodies. Each case builds its own program, so nothing
        // stored by one body is seen by the next, and elements not written read as 0, as u[3] does
        // in the nested index case.
        const CString source = CString("streamin x; streamin z; streamout y; float acc, s, t[4], u[4], a[2], b[8], e[0];")
                             + c.body;
        const Floats y = RunProgram(source, c.x);
        // Each lane is checked by itself because lanes may take different indices or branches; the
        // message names the body and lane.
        for (int lane = 0; lane < 4; lane++)
            EXPECT_NEAR(c.expected[lane], y[lane], c.tolerance) << c.body << " lane " << lane;
    }
}

// n is never reset, so its final value counts how often the block ran. Over eight runs hop(4)
// gives 2 and hop(3) gives 1, as the code for 3 has no mask and matches counter 0 alone.
TEST_P(EasyCodeRun, HopRunsOnEveryNthCounterAndLoopsEverySample)
{
    // Counters 0..7: hop(4) runs at 0 and 4, hop(3) (no power of two) at 0.
    const Floats hop4 = RunProgram("streamout y; float n; hop(4) { n = n + 1; } y = n;", {}, 8);
    const Floats hop3 = RunProgram("streamout y; float n; hop(3) { n = n + 1; } y = n;", {}, 8);
    // A loop does not look at the counter: four passes in each of three runs make 12.
    const Floats loop = RunProgram("streamout y; float n; loop(4) { n = n + 1; } y = n;", {}, 3);
    for (int lane = 0; lane < 4; lane++)
    {
        EXPECT_EQ(2.0f, hop4[lane]);
        EXPECT_EQ(1.0f, hop3[lane]);
        EXPECT_EQ(12.0f, loop[lane]);
    }
}

// The names keep the two variants apart in the test output, where a bool parameter would otherwise
// show only as an index.
INSTANTIATE_TEST_SUITE_P(IndexConversion, EasyCodeRun, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Sse2" : "X87"; });
}
