// The graph displays: Wave Display's scaling to its peak, the FFT displays'
// bin counts, normalisation, grid positions and labels, silence and a peak
// in bin 0, the saved box size and its checks, and the drawn box.
#include "tests/core/SchematicTestSupport.h"

#include "catalogue/Symbol.h"
#include "components/gui/InstDispFFT.h"
#include "components/gui/InstDispWave.h"
#include "core/Graph.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Output 0: a float array; output 1: a float; output 2: a Graph.
class CValueSource : public CInst
{
public:
    using CInst::CInst;
    // The getters ignore their arguments and hand out the members themselves, so a test changes
    // what a display reads by writing to the source.
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_values; }
    float R2L_GetFloat(uint32_t, int) override { return m_max; }
    Graph* R2L_GetGraph(uint32_t, int) override { return &m_graph; }
    FloatVector m_values;
    float m_max = 0;
    Graph m_graph { 1 };
};

class DisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSource = s.Add<CValueSource>(s.MakeKind({}, { ConnFloatArray, ConnFloat, ConnGraph }, 950), 0, 0);
    }

    template <class T>
    T* Display(int typeId, int x = 2, int y = 4)
    {
        T* p = s.Add<T>(GetSymbolByKind(typeId), x, y);
        s.Link(m_pSource, 0, p, 0);
        return p;
    }

    void Feed(CInst* p, FloatVector values)
    {
        m_pSource->m_values = std::move(values);
        // The trigger carries only an id and an input number, so the values must be in the source
        // before it is sent.
        p->L2R_TriggerId(s.Synth().NewTriggerId(), 0);
    }

    CTestSchematic s;
    CValueSource* m_pSource = nullptr;
};

// The data can be longer than what is shown: 64 FFT inputs leave 64 values but 32 points.
std::vector<float> Shown(const CInstDispBase& d)
{
    return std::vector<float>(d.GetData().begin(), d.GetData().begin() + d.GetPointCount());
}
}

TEST_F(DisplayTest, WaveDisplayScalesToItsPeak)
{
    auto* p = Display<CInstDispWave>(51);
    Feed(p, { 0.5f, -2, 1 });
    // The peak is the largest magnitude, here 2 from the value -2, so signs survive: 0.5 / 2 =
    // 0.25 and -2 / 2 = -1.
    EXPECT_EQ((std::vector<float> { 0.25f, -1, 0.5f }), Shown(*p));

    s.Link(m_pSource, 1, p, 1);     // "Max"
    m_pSource->m_max = 4;
    Feed(p, { 1, 2 });
    // The linked maximum replaces the values' own peak: 1 / 4 and 2 / 4, where their own peak of 2
    // would give 0.5 and 1.
    EXPECT_EQ((std::vector<float> { 0.25f, 0.5f }), Shown(*p));

    // A peak not above 0 leaves the values as they are.
    m_pSource->m_max = 0;
    Feed(p, { 1, -3 });
    EXPECT_EQ((std::vector<float> { 1, -3 }), Shown(*p));
    m_pSource->m_max = -2;
    Feed(p, { 0.5f });
    EXPECT_EQ((std::vector<float> { 0.5f }), Shown(*p));
}

TEST_F(DisplayTest, WaveDisplayOfZerosStaysFinite)
{
    auto* p = Display<CInstDispWave>(51);
    // With a peak of 0, a plain division would give NaN, which compares unequal to 0 and would
    // fail the loop below.
    Feed(p, FloatVector(8, 0.0f));
    for (float v : Shown(*p))
        EXPECT_EQ(0.0f, v);
}

TEST_F(DisplayTest, FFTBinCountsFollowTheLargestPowerOfTwo)
{
    auto* p = Display<CInstDispFFT>(26);
    // Each case holds the input length, the power of two used and the points shown, which are half
    // of it: 1000 values are cut to 512 and show 256.
    struct Case { int count; int c; int n; } cases[] = { { 1000, 512, 256 }, { 3, 2, 1 }, { 2, 2, 1 }, { 64, 64, 32 } };
    for (const Case& c : cases)
    {
        FloatVector values(c.count);
        for (int i = 0; i < c.count; i++)
            values[i] = std::sin(0.3f * i);
        Feed(p, values);
        EXPECT_EQ(c.c, static_cast<int>(p->GetData().size())) << c.count;
        EXPECT_EQ(c.n, p->GetPointCount()) << c.count;
    }
    // One value: nothing changes.
    Feed(p, { 1 });
    // The 32 points are left over from the last case, 64 values, so this check depends on the
    // order of the cases.
    EXPECT_EQ(32, p->GetPointCount());
}

TEST_F(DisplayTest, FFTNormalisesDecibelsToZeroOne)
{
    auto* p = Display<CInstDispFFTLog2>(48);
    FloatVector values(256);
    // Both sines make whole cycles in 256 values, 16 and 5, so each falls into a single bin; the
    // second is a hundred times weaker.
    for (int i = 0; i < 256; i++)
        values[i] = std::sin(2 * 3.14159265f * 16 * i / 256) + 0.01f * std::sin(2 * 3.14159265f * 5 * i / 256);
    Feed(p, values);
    const std::vector<float> shown = Shown(*p);
    EXPECT_EQ(1.0f, *std::max_element(shown.begin(), shown.end()));
    EXPECT_EQ(0.0f, *std::min_element(shown.begin(), shown.end()));
    EXPECT_EQ(1.0f, shown[16]);
    // The 128 points span 0 to Nyquist, so bin 16 lies at an eighth of it.
    EXPECT_NEAR(16.0 / 128 * p->GetNyquist(), p->GetPeakFrequency(), 1e-3);
    EXPECT_GT(p->GetLargest(), p->GetSmallest());
}

TEST_F(DisplayTest, SilenceDrawsFlatAndAPeakInBinZeroHasNoFrequency)
{
    auto* p = Display<CInstDispFFTLog2>(48);
    Feed(p, FloatVector(16, 0.0f));
    for (float v : Shown(*p))
        EXPECT_EQ(0.0f, v);
    // The logarithm of zero is minus infinity, so finite bounds show that silence is handled
    // apart.
    EXPECT_TRUE(std::isfinite(p->GetLargest()));
    EXPECT_TRUE(std::isfinite(p->GetSmallest()));

    // Eight ones: everything in bin 0.
    Feed(p, FloatVector(8, 1.0f));
    EXPECT_EQ(0.0f, p->GetPeakFrequency());
    EXPECT_EQ(1.0f, Shown(*p)[0]);

    auto canvas = gfxtest::Canvas(400, 200);
    gfx::Graphics g(canvas.get());
    p->Draw(g, 8, nullptr, nullptr);      // no peak line at minus infinity, nothing NaN
}

TEST_F(DisplayTest, LoggedGridLinesSitAtTheirOctavesWithTheirLabels)
{
    auto* p = Display<CInstDispFFTLog2>(48);
    ASSERT_TRUE(s.Synth().SetSampleRate(44100, true));
    // The expected numbers fit an axis of ten octaves ending at Nyquist: 440 Hz is 5.65 octaves
    // below 22050 Hz, and 1 - 5.65 / 10 = 0.435.
    EXPECT_NEAR(0.435, p->FrequencyFraction(440), 0.001);
    ASSERT_TRUE(s.Synth().SetSampleRate(96000, true));
    EXPECT_NEAR(0.823, p->FrequencyFraction(14080), 0.001);
    EXPECT_NEAR(0.023, p->FrequencyFraction(55), 0.001);
    s.Synth().SetSampleRate(44100, true);
    // From 1760 up the labels are in thousands, rounded to one decimal that stays even when it is
    // zero, as in 7.0K.
    struct Case { float f; const char* label; } cases[] = {
        { 55, "55" }, { 880, "880" }, { 1760, "1.8K" }, { 3520, "3.5K" }, { 7040, "7.0K" }, { 14080, "14.1K" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.label), CInstDispFFTLog2::FrequencyLabel(c.f));
}

TEST_F(DisplayTest, BoxSizeIsSavedAndABadSizeFailsTheLoad)
{
    auto* p = Display<CInstDispWave>(51);
    p->Resize(30, 10);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        p->SaveData(ar);
        // The archive is closed before the bytes are copied, so nothing it may still buffer is
        // missed.
        ar.Close();
    }
    std::vector<uint8_t> bytes(file.GetData(), file.GetData() + file.GetLength());
    auto* q = Display<CInstDispWave>(51);
    {
        CMemFile in(bytes.data(), bytes.size());
        CArchive ar(&in, CArchive::load);
        q->LoadData(ar, 131);
    }
    EXPECT_EQ(30, q->GetBoxWidth());
    EXPECT_EQ(10, q->GetBoxHeight());

    // NaN is false in every ordered comparison, so a check that only asks whether a size is too
    // small or too large would let it through.
    for (float bad : { NAN, INFINITY, 0.5f, 2000.0f, -4.0f })
    {
        // The good width comes first: a loader that stored it before checking the height would
        // leave 20 where the old 30 is expected.
        float pair[2] = { 20, bad };
        CMemFile in(reinterpret_cast<uint8_t*>(pair), sizeof pair);
        CArchive ar(&in, CArchive::load);
        EXPECT_THROW(q->LoadData(ar, 131), CArchiveException) << bad;
        EXPECT_EQ(30, q->GetBoxWidth());
        EXPECT_EQ(10, q->GetBoxHeight());
    }
}

TEST_F(DisplayTest, WaveBoxDrawsBodyCurveAndDots)
{
    auto* p = Display<CInstDispWave>(51, 2, 4);
    FloatVector sine(64);
    // Dividing by 63 puts the last of the 64 values at the end of the full cycle.
    for (int i = 0; i < 64; i++)
        sine[i] = std::sin(2 * 3.14159265f * i / 63);
    Feed(p, sine);
    auto canvas = gfxtest::Canvas(360, 240);
    {
        gfx::Graphics g(canvas.get());
        p->Draw(g, 8, nullptr, nullptr);
    }
    // Box from (16, 32) to (16 + 38 * 8, 32 + 160); the plot from x = 56.
    EXPECT_EQ(0xFF000000u, gfxtest::Px(*canvas, 30, 60));
    EXPECT_EQ(0xFFFFFFFFu, gfxtest::Px(*canvas, 340, 100));
    // The blue curve runs across the plot (x from 56 to 56 + 29 * 8).
    const gfx::Rect lit = gfxtest::BoundsWhere(*canvas, [](gfx::ARGB c) {
        // High blue with low red leaves out both the white background and the black body.
        return (c & 0xFF) > 0xA0 && ((c >> 16) & 0xFF) < 0x80;
    });
    EXPECT_LE(lit.X, 58);
    EXPECT_GE(lit.X + lit.Width, 56 + 29 * 8 - 2);
    canvas->Save(BuildFolderFile("wave-display.png").c_str(), "image/png");
}

TEST_F(DisplayTest, EnvelopeKeepsACopyAndDrawsItsFirstQuarter)
{
    auto* p = s.Add<CInstDispEnvelope>(GetSymbolByKind(49), 2, 4);
    s.Link(m_pSource, 2, p, 0);
    m_pSource->m_graph = Graph(400);
    for (int i = 0; i < 400; i++)
        m_pSource->m_graph.m_values[i] = i < 100 ? 1.0f : -1.0f;
    p->L2R_TriggerId(1, 0);
    ASSERT_NE(nullptr, p->GetCopy());
    EXPECT_EQ(400, p->GetCopy()->GetCount());
    // The source is changed after the trigger, so a display that kept only a pointer to its graph
    // would now read 7.
    m_pSource->m_graph.m_values[0] = 7;
    EXPECT_EQ(1.0f, p->GetCopy()->GetValues()[0]);
    auto canvas = gfxtest::Canvas(800, 120);
    {
        gfx::Graphics g(canvas.get());
        p->Draw(g, 8, nullptr, nullptr);
    }
    // Only values 1 (the first quarter): the line runs at the band's top,
    // y = s + s y + 3 s - 3 s = 40, from x = 24 across 80 grid units.
    const auto yellow = [&](int x, int y) {
        const gfx::ARGB c = gfxtest::Px(*canvas, x, y);
        return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) < 0x90;
    };
    int onTop = 0;
    // This takes 61 samples, and either of two rows counts because the line may fall on both; up
    // to five may miss.
    for (int x = 30; x < 640; x += 10)
        onTop += yellow(x, 39) || yellow(x, 40);
    EXPECT_GT(onTop, 55);
    // Were all 400 values spread over the 640 pixels, the ones would end at x = 184 and the curve
    // would be low at x = 300.
    EXPECT_FALSE(yellow(300, 88));
}
