// FFT, iFFT and the magnitude/phase converters: the Part's spectra, the
// power-of-two truncation and zero padding, triggers and their order,
// bit-exact save and load, and saved counts checked against the bytes left.
#include "DataTestSupport.h"

#include "components/data/InstSpectrumArrays.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <cmath>
#include <cstring>

namespace
{

class SpectrumArraysTest : public CDataTest
{
protected:
    // The cast is unchecked, so typeId must be one of the kinds with two result arrays, such as
    // 479, 480, 503 or 504.
    CInstTwoArrayResult* Spectrum(int typeId, FloatVector first, FloatVector second, bool secondArray = true)
    {
        auto* p = static_cast<CInstTwoArrayResult*>(Fed(typeId, { ConnFloatArray, ConnFloatArray }));
        In(0)->m_floats = std::move(first);
        In(1)->m_floats = std::move(second);
        In(1)->m_hasArray = secondArray;
        return p;
    }
    static void ExpectNear(const FloatVector& expected, const FloatVector& got, const char* what)
    {
        // A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop
        // from reading past a shorter expected vector.
        ASSERT_EQ(expected.size(), got.size()) << what;
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_NEAR(expected[i], got[i], 1e-6f) << what << " [" << i << "]";
    }
};

// Record after the type id: (0, 0), no caption, then the data.
Bytes RecordWith(const Bytes& data)
{
    CBytes b;
    b.I16(0).I16(0).Str("").Append(data);
    return b.Get();
}

}

TEST_F(SpectrumArraysTest, FFTAndInverseOfThePartsSpectra)
{
    // The forward transform divides by the number of points: a single 1 in four points gives 0.25
    // everywhere. The sine { 0, 1, 0, -1 } gives (-i - i) / 4 = -0.5i in bin 1 and +0.5i in bin 3,
    // which settles the sign of the exponent. In the last case the 3 lies beyond the two points
    // kept and has no effect.
    struct
    {
        FloatVector re, im;
        FloatVector outRe, outIm;
    } cases[] = {
        { { 1, 0, 0, 0 }, {}, { 0.25f, 0.25f, 0.25f, 0.25f }, { 0, 0, 0, 0 } },
        { { 0, 1, 0, -1 }, {}, { 0, 0, 0, 0 }, { 0, -0.5f, 0, 0.5f } },
        { { 1, 1, 1, 1, 1 }, {}, { 1, 0, 0, 0 }, { 0, 0, 0, 0 } },          // the fifth is dropped
        { { 2 }, { 0, 0, 3 }, { 1, 1 }, { 0, 0 } },                           // padded to 3, then 2 points
    };
    for (const auto& c : cases)
    {
        CInstTwoArrayResult* pFFT = Spectrum(479, c.re, c.im);
        CTestSink* pSink = Sink(2, ConnFloatArray);
        Link(pFFT, 0, pSink, 0);
        Link(pFFT, 1, pSink, 1);
        pFFT->L2R_TriggerId(Id(), 1);       // the Img input alone runs it too
        ExpectNear(c.outRe, pFFT->First(), "FFT real");
        ExpectNear(c.outIm, pFFT->Second(), "FFT imaginary");
        EXPECT_EQ((std::vector<int>{ 0, 1 }), pSink->Inputs()) << "real first";

        // The inverse gives the (truncated, padded) input back.
        CInstTwoArrayResult* pInverse = Spectrum(480, pFFT->First(), pFFT->Second());
        // The scaling is all in the forward direction, so the inverse adds up without dividing.
        pInverse->L2R_TriggerId(Id(), 0);
        FloatVector re = c.re, im = c.im;
        const size_t n = std::max(re.size(), im.size());
        // Finds the largest power of two not above n: 5 gives 4, and 3 gives 2.
        size_t count = 1;
        while (count * 2 <= n)
            count *= 2;
        // Both parts are first padded with zeros to the longer length and then cut, so they end up
        // equally long.
        re.resize(n);
        im.resize(n);
        re.resize(count);
        im.resize(count);
        ExpectNear(re, pInverse->First(), "iFFT real");
        ExpectNear(im, pInverse->Second(), "iFFT imaginary");
    }
}

TEST_F(SpectrumArraysTest, EmptyInputsChangeNothingAndSendNothing)
{
    CInstTwoArrayResult* pFFT = Spectrum(479, { 1, 0 }, {});
    pFFT->L2R_TriggerId(Id(), 0);
    const FloatVector before = pFFT->First();
    // Linked only after the first trigger, so the count covers the second one alone.
    CTestSink* pSink = Sink(1, ConnFloatArray);
    Link(pFFT, 0, pSink, 0);
    In(0)->m_hasArray = false;
    In(1)->m_hasArray = false;
    pFFT->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(before, pFFT->First());
    EXPECT_EQ(0, pSink->Count());
}

TEST_F(SpectrumArraysTest, RectangularAndPolarConvertElementByElement)
{
    CInstTwoArrayResult* pPolar = Spectrum(503, { 0, 0, -1, 3, 1 }, { 1, -1, 0, 4 });
    CTestSink* pSink = Sink(2, ConnFloatArray);
    Link(pPolar, 0, pSink, 0);
    Link(pPolar, 1, pSink, 1);
    pPolar->L2R_TriggerId(Id(), 0);
    // The fifth real value has no imaginary partner, which counts as 0: magnitude 1, phase 0. The
    // pair (3, 4) gives 5.
    ExpectNear({ 1, 1, 1, 5, 1 }, pPolar->First(), "magnitude");
    // Negative angles are lifted by 2 pi, so the pair (0, -1) gives about 4.712 and not -pi/2.
    ExpectNear({ float(M_PI / 2), float(-M_PI / 2 + 6.283185307), 3.1415926f, std::atan(4.0f / 3.0f), 0.0f },
               pPolar->Second(), "phase");
    EXPECT_EQ(2, pSink->Count());

    CInstTwoArrayResult* pRect = Spectrum(504, pPolar->First(), pPolar->Second());
    pRect->L2R_TriggerId(Id(), 1);
    const FloatVector re = pRect->First(), im = pRect->Second();
    ASSERT_EQ(5u, re.size());
    const float expectedRe[] = { 0, 0, -1, 3, 1 }, expectedIm[] = { 1, -1, 0, 4, 0 };
    for (size_t i = 0; i < 5; i++)
    {
        // The tolerance is wider than in ExpectNear, as float rounding adds up over both
        // conversions.
        EXPECT_NEAR(expectedRe[i], re[i], 1e-5f) << i;
        EXPECT_NEAR(expectedIm[i], im[i], 1e-5f) << i;
    }

    // 0/0 has no phase; both inputs missing: empty outputs, still sent.
    CInstTwoArrayResult* pZero = Spectrum(503, { 0 }, { 0 });
    pZero->L2R_TriggerId(Id(), 0);
    EXPECT_TRUE(std::isnan(pZero->Second()[0]));
    CInstTwoArrayResult* pNone = Spectrum(503, {}, {}, false);
    // Spectrum can withhold only the second array, so the first is switched off here.
    In(0)->m_hasArray = false;
    CTestSink* pNoneSink = Sink(2, ConnFloatArray);
    Link(pNone, 0, pNoneSink, 0);
    Link(pNone, 1, pNoneSink, 1);
    pNone->L2R_TriggerId(Id(), 0);
    EXPECT_TRUE(pNone->First().empty());
    // There is one send per output, although the FFT sends nothing when both its inputs are
    // missing.
    EXPECT_EQ(2, pNoneSink->Count());
}

// Saved results come back bit for bit before any trigger; a saved count no
// record of this size can hold fails the load cleanly.
TEST_F(SpectrumArraysTest, ResultsSaveAndLoadExactly)
{
    for (int typeId : { 479, 480, 503, 504 })
    {
        CInstTwoArrayResult* p = Spectrum(typeId, { 0.1f, -3.0e-30f, 7.5f, 1e20f }, { 0.3f, 0.0f, -2.0f, 1.0f });
        p->L2R_TriggerId(Id(), 0);
        const Bytes record = SaveRecord(p);
        auto* pCopy = static_cast<CInstTwoArrayResult*>(Make(typeId));
        // The copy has no links and gets no trigger, so its results can only come from the record.
        // The two bytes left out are the type id.
        LoadRecord(pCopy, Bytes(record.begin() + 2, record.end()), 131);
        // The memcmp calls take their length from p, so a shorter copy must end the test before
        // they read it.
        ASSERT_EQ(p->First().size(), pCopy->First().size()) << typeId;
        EXPECT_EQ(0, std::memcmp(p->First().data(), pCopy->First().data(), 4 * p->First().size())) << typeId;
        EXPECT_EQ(0, std::memcmp(p->Second().data(), pCopy->Second().data(), 4 * p->Second().size())) << typeId;

        // The three damaged records are 1000 floats announced with one present, a good first array
        // followed by a count of 3 with one float, and a count of 1 << 25 floats (128 MiB) with no
        // data at all.
        for (const Bytes& data : { CBytes().I32(1000).F32(1).Get(), CBytes().I32(1).F32(1).I32(3).F32(2).Get(),
                                   CBytes().I32(1 << 25).Get() })
        {
            auto* pDamaged = static_cast<CInstTwoArrayResult*>(Make(typeId));
            EXPECT_THROW(LoadRecord(pDamaged, RecordWith(data), 131), CArchiveException) << typeId;
        }
    }
}
