// Tests of the double-precision stream components through the engine:
// per-lane x87 arithmetic, rounding to nearest, the single/double round
// trip, 32-byte output blocks, the counter kind and factory registration.
#include "components/stream/StreamDouble.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "drawing/GraphicsQualityGuard.h"
#include "tests/components/stream/StreamMathsFixture.h"
#include "support/CaseNames.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace
{

// Wraps the harness's typed Add in a plain function, so a table row can hold &Make<SomeClass> as a
// CMaker and build its component at run time without naming the class.
template <class T>
CInst* Make(CStreamHarness& h, CSymbol* pKind)
{
    return h.Add<T>(pKind);
}
using CMaker = CInst* (*)(CStreamHarness&, CSymbol*);

// The engine runs generated code with the x87 unit at 53-bit precision, so
// one operation rounds exactly as IEEE double arithmetic does. The test
// still allows one unit in the last place, the most a unit left at 64-bit
// precision could differ by through double rounding.
void ExpectWithinOneUlp(double actual, double expected, const char* name, int lane)
{
    // The bounds are the doubles next to the expected value. An expected infinity, as from 1e200 *
    // 1e200 in the Multiply row, has the largest finite double as its lower bound and itself as
    // the upper. Around zero they are the smallest denormals, so a zero of either sign passes.
    const double below = std::nextafter(expected, -std::numeric_limits<double>::infinity());
    const double above = std::nextafter(expected, std::numeric_limits<double>::infinity());
    // Both comparisons are false for a NaN, so a NaN lane fails here.
    EXPECT_TRUE(actual >= below && actual <= above)
        << name << " lane " << lane << ": " << actual << " expected " << expected;
}

// One row of the arithmetic test. Lane k of in0 and in1 goes to inputs 0 and 1, and op computes
// the expected lane in C++ from the same pair, so operand order matters for Subtract.
struct CDoubleCase
{
    const char* name;
    CMaker make;
    int kindId;
    CDoubleLanes in0;
    CDoubleLanes in1;
    std::function<double(double, double)> op;
};

// Failures name the case.
void PrintTo(const CDoubleCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class DoubleArith : public CStreamMathsFixture, public ::testing::WithParamInterface<CDoubleCase>
{
};

TEST_P(DoubleArith, EveryLaneIsTheDoubleOperationOfItsInputs)
{
    const CDoubleCase& c = GetParam();
    // The last argument asks for double sources. SetDoubleLanes copies 32 bytes, which would run
    // past the 16-byte block of a single source.
    CInst* p = Wire(c.make(m_h, Kind(c.kindId)), 2, true);
    ASSERT_TRUE(m_h.Compile()) << c.name;
    // Lanes are written after Compile, through the offsets of the compiled layout, and before the
    // run that reads them. The source's own program leaves the block alone, so the values last
    // until the component reads them.
    SetDoubleLanes(0, c.in0);
    SetDoubleLanes(1, c.in1);
    RunOnce();
    const CDoubleLanes out = DoubleLanes(p);
    for (int k = 0; k < 4; k++)
        ExpectWithinOneUlp(out[size_t(k)], c.op(c.in0[size_t(k)], c.in1[size_t(k)]), c.name, k);
}

// Values a single-precision path would visibly lose (1 + 1e-12, 1e300).
const CDoubleCase s_doubleCases[] =
{
    { "Add", &Make<CInstDynDAdd>, 522, { 0.1, 1.0, 1e300, -2.5 }, { 0.2, 1e-12, 1e300, 2.5 },
      [](double a, double b) { return a + b; } },
    { "Subtract", &Make<CInstDynDSub>, 524, { 0.3, 1.0, -1e300, 7.0 }, { 0.1, 1e-12, 1e300, -0.125 },
      [](double a, double b) { return a - b; } },
    { "Multiply", &Make<CInstDynDMult>, 525, { 0.1, 1.0 + 1e-12, 1e200, -3.0 }, { 3.0, 1.0 - 1e-12, 1e200, 0.5 },
      [](double a, double b) { return a * b; } },
};

INSTANTIATE_TEST_SUITE_P(Members, DoubleArith, ::testing::ValuesIn(s_doubleCases), RowName());

TEST_F(CStreamMathsFixture, RoundNearestTiesToEvenAndKeepsTheSign)
{
    // Several lanes catch rounding done by adding 0.5 and truncating. 0.49999999999999994 is the
    // largest double below 0.5, and adding 0.5 gives 1.0 instead of 0. 4503599627370497 is 2^52 +
    // 1, where adding 0.5 makes a tie that goes to the even neighbour, one too high. At 1e15
    // doubles are 0.125 apart, so the .75 is held exactly.
    struct
    {
        CDoubleLanes in;
        CDoubleLanes expected;
    } const cases[] = {
        { { 2.5, 3.5, -0.5, 1e15 + 0.75 }, { 2.0, 4.0, -0.0, 1e15 + 1.0 } },
        { { -2.5, 0.49999999999999994, -1.5, 4503599627370497.0 }, { -2.0, 0.0, -2.0, 4503599627370497.0 } },
    };
    for (const auto& c : cases)
    {
        CStreamHarness& h = m_h;
        // Each pass adds a component to the same harness, since h is just another name for m_h.
        // Wire puts the new source in m_sources[0], so the lanes below feed this pass's component,
        // and the graph must be compiled again.
        CInst* p = AddWired<CInstD2I>(523, 1, true);
        ASSERT_TRUE(h.Compile());
        SetDoubleLanes(0, c.in);
        RunOnce();
        const CDoubleLanes out = DoubleLanes(p);
        for (size_t k = 0; k < 4; k++)
        {
            EXPECT_EQ(out[k], c.expected[k]) << "lane " << k << " of " << c.in[k];
            // -0.0 == 0.0 holds, so the value check alone would accept a lost sign. This one makes
            // -0.5 round to -0.0.
            EXPECT_EQ(std::signbit(out[k]), std::signbit(c.expected[k])) << "lane " << k << " of " << c.in[k];
        }
    }
}

// Source (single) -> Stream to Double -> Round -> Double to Stream -> sink:
// the outputs are laid out from the sink upstream.
TEST_F(CStreamMathsFixture, DoubleOutputsTakeThirtyTwoBytesAndSingleOnesSixteen)
{
    CInst* pToDouble = m_h.Add<CInstS2D>(Kind(520));
    m_sources[0] = AddSource();
    m_h.Link(m_sources[0], 0, pToDouble, 0);
    CInst* pRound = m_h.Add<CInstD2I>(Kind(523));
    CInst* pToStream = m_h.Add<CInstD2S>(Kind(521));
    m_h.Link(pToDouble, 0, pRound, 0);
    m_h.Link(pRound, 0, pToStream, 0);
    m_h.Link(pToStream, 0, m_h.AddSink(), 0);
    ASSERT_TRUE(m_h.Compile());
    // Each difference is the size of the block that lies first. The single output of pToStream
    // takes 4 * 4 = 16 bytes before pRound's block, and pRound's doubles take 4 * 8 = 32 before
    // pToDouble's.
    EXPECT_EQ(pRound->R2L_GetOffset(0) - pToStream->R2L_GetOffset(0), 16);
    EXPECT_EQ(pToDouble->R2L_GetOffset(0) - pRound->R2L_GetOffset(0), 32);

    // No lane spills into a neighbour's block.
    SetLanes(0, { 1.25f, -2.5f, 3.5f, 100.75f });
    RunOnce();
    EXPECT_EQ(DoubleLanes(pToDouble), (CDoubleLanes { 1.25, -2.5, 3.5, 100.75 }));
    EXPECT_EQ(DoubleLanes(pRound), (CDoubleLanes { 1.0, -2.0, 4.0, 101.0 }));
    EXPECT_EQ(m_h.OutputLanes(pToStream, 0), (CLanes { 1.0f, -2.0f, 4.0f, 101.0f }));
}

TEST_F(CStreamMathsFixture, SingleToDoubleAndBackIsTheIdentity)
{
    const float denormal = std::numeric_limits<float>::denorm_min();
    // These are values a lossy path would change: the negative float maximum, the smallest
    // denormal, a negative zero and an infinity. The literal 16777217.0f is already 16777216 as a
    // float, so that lane tests the rounded value.
    const CLanes cases[] = {
        { 0.1f, -3.4028235e38f, denormal, -0.0f },
        { 1.0f / 3.0f, std::numeric_limits<float>::infinity(), 16777217.0f, -1e-30f },
    };
    for (const CLanes& in : cases)
    {
        // AddWired has already linked this output to a sink, so it feeds both that sink and the
        // conversion back.
        CInst* pToDouble = AddWired<CInstS2D>(520, 1);
        CInst* pToStream = m_h.Add<CInstD2S>(Kind(521));
        m_h.Link(pToDouble, 0, pToStream, 0);
        m_h.Link(pToStream, 0, m_h.AddSink(), 0);
        ASSERT_TRUE(m_h.Compile());
        SetLanes(0, in);
        RunOnce();
        const CDoubleLanes wide = DoubleLanes(pToDouble);
        const CLanes back = m_h.OutputLanes(pToStream, 0);
        for (size_t k = 0; k < 4; k++)
        {
            EXPECT_EQ(wide[k], double(in[k])) << "lane " << k;
            // Comparing bytes also tells -0.0 from 0.0, which == would not.
            EXPECT_EQ(std::memcmp(&back[k], &in[k], sizeof(float)), 0) << "lane " << k << ": " << back[k];
        }
    }
}

TEST_F(CStreamMathsFixture, DoubleToStreamRoundsToNearestSingle)
{
    CInst* p = AddWired<CInstD2S>(521, 1, true);
    ASSERT_TRUE(m_h.Compile());
    // 1.0 + 1e-12 rounds to 1.0f, and 1e300 is beyond the float range and becomes infinity.
    // -16777217 lies halfway between two floats and goes to the even one, -16777216.
    const CDoubleLanes in = { 0.1, 1.0 + 1e-12, 1e300, -16777217.0 };
    SetDoubleLanes(0, in);
    RunOnce();
    const CLanes out = m_h.OutputLanes(p, 0);
    for (size_t k = 0; k < 4; k++)
        EXPECT_EQ(out[k], static_cast<float>(in[k])) << "lane " << k;
}

TEST_F(CStreamMathsFixture, HighPrecisionCounterHasNoProgramAndLeavesItsCells)
{
    CInst* p = AddWired<CInstDCounter>(519, 1);
    EXPECT_EQ(static_cast<CInstDynBase2*>(p)->GetCodeObject(), nullptr);
    m_h.Link(p, 1, m_h.AddSink(), 0);
    ASSERT_TRUE(m_h.Compile());
    SetLanes(0, { 5.0f, 6.0f, 7.0f, 8.0f });
    // Sixteen samples with nonzero input give a running counter time to show itself. Both outputs
    // must still hold their initial zeros.
    m_h.Run(16, 0);
    // Output 1 starts 16 bytes after output 0, so the first output takes a single-precision block
    // although the kind is registered with the double ones.
    EXPECT_EQ(p->R2L_GetOffset(1) - p->R2L_GetOffset(0), 16);
    EXPECT_EQ(m_h.OutputLanes(p, 0), (CLanes {}));
    EXPECT_EQ(m_h.OutputLanes(p, 1), (CLanes {}));
}

TEST_F(CStreamMathsFixture, ConversionsAndRoundingIgnoreNewLinks)
{
    EXPECT_FALSE(m_h.Add<CInstD2I>(Kind(523))->TriggerOnConnect(0));
    EXPECT_FALSE(m_h.Add<CInstS2D>(Kind(520))->TriggerOnConnect(0));
    EXPECT_FALSE(m_h.Add<CInstD2S>(Kind(521))->TriggerOnConnect(0));
    EXPECT_FALSE(m_h.Add<CInstDCounter>(Kind(519))->TriggerOnConnect(0));
    // The adder answers true, which shows that the false answers above are particular to those
    // kinds and not a default shared by the whole family.
    EXPECT_TRUE(m_h.Add<CInstDynDAdd>(Kind(522))->TriggerOnConnect(0));
}

TEST_F(CStreamMathsFixture, FactoryMakesEveryDoubleKind)
{
    // Registration comes first, because the loop creates its components by kind id and not by
    // class.
    RegisterStreamDoubleKinds(CInstFactory::Instance());
    struct
    {
        int id;
        const char* name;
    } const cases[] = {
        { 519, "HPCounter" }, { 520, "Stream to Double" }, { 521, "Double to Stream" },
        { 522, "Double Stream Add" }, { 523, "Double Round Nearest" }, { 524, "Double Stream Subtract" },
        { 525, "Double Stream Multiply" },
    };
    for (const auto& c : cases)
    {
        CInst* p = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), int16_t(c.id), 0, 0);
        ASSERT_NE(p, nullptr) << c.id;
        m_h.Module()->GetContents()->AddInstance(p);
        EXPECT_EQ(p->GetDisplayName(), CString(c.name)) << c.id;
    }
}

// ---- Drawing: the side that carries doubles shows the double glyphs

struct CGlyphCase
{
    // A row says which side must show the double glyph. The zoom is in pixels per grid unit.
    const char* name;
    int kindId;
    CMaker make;
    bool doubleInputs;
    bool doubleOutputs;
    int zoom;
};

void PrintTo(const CGlyphCase& c, std::ostream* os)
{
    PrintFields(os, c.name, c.kindId, c.zoom);
}

// The zoom is part of the name because the table repeats each component at two zooms and
// GoogleTest needs unique parameter names, such as AddAtZoom8 and AddAtZoom16.
std::string GlyphCaseName(const ::testing::TestParamInfo<CGlyphCase>& info)
{
    return std::string(info.param.name) + "AtZoom" + std::to_string(info.param.zoom);
}

class DoubleGlyphs : public CStreamMathsFixture, public ::testing::WithParamInterface<CGlyphCase>
{
protected:
    static constexpr int kMargin = 3;   // grid units around the box for the caption

    // Pixels of the square of half-side 0.4 grid units around the grid point
    // (gx, gy) that differ between the two pictures; the glyph discs are
    // opaque there, so what shows is the connector glyph alone.
    static int DiffersAround(const gfx::Bitmap& a, const gfx::Bitmap& b, float gx, float gy, int z)
    {
        // Grid units become pixels here, shifted by the margin. At zoom 8 a connector at grid x 0
        // has its centre at pixel 24, and r = int(3.2) = 3 gives a square of 7 by 7 pixels. At
        // zoom 16, r is 6 and the square is 13 by 13.
        const int cx = int((gx + kMargin) * z), cy = int((gy + kMargin) * z), r = int(0.4f * z);
        int n = 0;
        for (int y = cy - r; y <= cy + r; y++)
            for (int x = cx - r; x <= cx + r; x++)
                n += gfxtest::Near(gfxtest::Px(a, x, y), gfxtest::Px(b, x, y), 2) ? 0 : 1;
        return n;
    }

    // The glyph drawn alone at the connector's point on a white canvas.
    template <class TSymb>
    static std::unique_ptr<gfx::Bitmap> GlyphAlone(const TSymb* pGlyph, float gx, float gy, int z, int w, int h)
    {
        // The canvas has the size of the component's picture and the glyph gets the same margin,
        // so one pixel position means the same point in both pictures.
        auto canvas = gfxtest::Canvas(w, h);
        gfx::Graphics g(canvas.get());
        GraphicsQualityGuard quality(g);    // as the component draws
        pGlyph->Draw(&g, float(z), gx + kMargin, gy + kMargin);
        return canvas;
    }
};

TEST_P(DoubleGlyphs, OnlyTheDoubleSideShowsTheDoubleGlyphs)
{
    const CGlyphCase& c = GetParam();
    const int z = c.zoom;
    CInst* p = c.make(m_h, Kind(c.kindId));
    int bx = 0, by = 0, bw = 0, bh = 0;
    p->GetRect(&bx, &by, &bw, &bh, float(z));
    // The margin is added on both sides, 48 pixels in each direction at zoom 8.
    const int w = bw + 2 * kMargin * z, h = bh + 2 * kMargin * z;
    auto canvas = gfxtest::Canvas(w, h);
    {
        // The inner block ends the Graphics before the canvas is saved and its pixels are read.
        gfx::Graphics g(canvas.get());
        g.TranslateTransform(float(kMargin * z), float(kMargin * z));
        p->Draw(g, float(z), nullptr, nullptr);
    }
    EXPECT_EQ(gfx::Ok, canvas->Save(BuildFolderFile(std::string("double-glyphs-") + c.name + "-" +
                                                    std::to_string(z) + ".png").c_str(), "image/png"));

    // The lambda is generic because input and output connectors and their glyph templates differ
    // in type. A failed ASSERT in it leaves just this call, so the remaining connectors are still
    // checked.
    const auto check = [&](auto* pConnector, auto* pDoubleGlyph, bool doubled, const char* side) {
        ASSERT_NE(nullptr, pDoubleGlyph);
        // The connector's type is plain ConnStream even on a side that carries doubles, so the
        // type cannot tell the sides apart and the test has to compare pixels.
        ASSERT_EQ(ConnStream, pConnector->GetType());
        const float gx = float(pConnector->GetXOffset()), gy = float(pConnector->GetYOffset());
        const auto doubleAlone = GlyphAlone(pDoubleGlyph, gx, gy, z, w, h);
        const auto plainAlone = GlyphAlone(pConnector->GetDesc(), gx, gy, z, w, h);
        // Without a visible difference between the two glyphs inside the sampled square, the next
        // check would pass whichever one was drawn.
        ASSERT_GT(DiffersAround(*doubleAlone, *plainAlone, gx, gy, z), 0) << "the two glyphs look alike";
        EXPECT_EQ(0, DiffersAround(*canvas, doubled ? *doubleAlone : *plainAlone, gx, gy, z))
            << side << (doubled ? " should show the double glyph" : " should show the stream glyph");
    };
    for (int i = 0; i < p->GetInputCount(); i++)
        check(p->GetInputAt(short(i)), GetInputTemplate(ConnStreamDouble), c.doubleInputs, "input");
    for (int i = 0; i < p->GetOutputCount(); i++)
        check(p->GetOutputAt(short(i)), GetOutputTemplate(ConnStreamDouble), c.doubleOutputs, "output");
}

// The two conversions are mirror images, so glyphs swapped between inputs and outputs would fail
// both. Add expects the double glyph on both sides.
const CGlyphCase s_glyphCases[] =
{
    { "DoubleToStream", 521, &Make<CInstD2S>, true, false, 8 },
    { "DoubleToStream", 521, &Make<CInstD2S>, true, false, 16 },
    { "StreamToDouble", 520, &Make<CInstS2D>, false, true, 8 },
    { "StreamToDouble", 520, &Make<CInstS2D>, false, true, 16 },
    { "Add", 522, &Make<CInstDynDAdd>, true, true, 8 },
    { "Add", 522, &Make<CInstDynDAdd>, true, true, 16 },
};

INSTANTIATE_TEST_SUITE_P(Kinds, DoubleGlyphs, ::testing::ValuesIn(s_glyphCases), GlyphCaseName);

TEST_F(CStreamMathsFixture, DoubleComponentDrawnAtZoomZeroDrawsNothing)
{
    CInst* p = m_h.Add<CInstDynDAdd>(Kind(522));
    auto canvas = gfxtest::Canvas(64, 64);
    gfx::Graphics g(canvas.get());
    // At zoom 0 a grid unit has no pixels, so the canvas must stay white.
    p->DrawZoomed(g, 8, 8, 0.0f);
    EXPECT_EQ(0, gfxtest::CountWhere(*canvas, gfxtest::NotWhite));
}

}
