// The buffering and tracking kinds while the image library is missing:
// nothing is computed, one warning per run, and only the outputs a kind
// fires whatever happens still fire.
#include "core/LibraryChecks.h"
#include "tests/components/io/vision/FrameSourceSupport.h"

#include <vector>

namespace
{
struct MissingCase
{
    const char* name;
    int typeId;
    int input;                  // the trigger that would start the work
    std::vector<int> fired;     // the sink inputs (outputs 0, 1, 2) that fire per trigger
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class TrackingLibraryTest : public CVisionTest, public ::testing::WithParamInterface<MissingCase>
{
protected:
    void TearDown() override
    {
        SetLibraryLoader(nullptr);
        ResetLibraryCheckWarnings();
    }
};

TEST_P(TrackingLibraryTest, DoesNothingButWarnOnce)
{
    const MissingCase& c = GetParam();
    ResetLibraryCheckWarnings();
    SetLibraryLoader([](const char*) { return false; });
    CInst* p = Make(c.typeId);
    ASSERT_NE(nullptr, p);
    CTestImageSource* pFrames = ImageSource();
    pFrames->Set(FrameWithSquare(60, 80, 10, 10, 20, cv::Scalar(0, 0, 255)));
    Link(pFrames, 0, p, 0);
    CTestAreaSource* pRect = s.Add<CTestAreaSource>(s.MakeKind({}, { ConnArea }, 904));
    pRect->Set(Area { 10, 10, 20, 20 });
    if (c.typeId == 597)
        Link(pRect, 0, p, 1);
    CTestSink* pSink = Sink(3);
    for (int out = 0; out < 3 && out < p->GetOutputCount(); out++)
        Link(p, out, pSink, out);

    p->L2R_TriggerId(Id(), c.input);
    p->L2R_TriggerId(Id(), c.input);

    std::vector<int> expected = c.fired;
    expected.insert(expected.end(), c.fired.begin(), c.fired.end());
    EXPECT_EQ(expected, pSink->Inputs());
    EXPECT_EQ(nullptr, p->R2L_GetImage(Id(), 0));
    EXPECT_FALSE(p->R2L_GetBoolean(Id(), c.typeId == 597 ? 2 : 0)) << "neither tracking nor recording";
    EXPECT_EQ(1u, s.Messages().GetCount());
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackingLibraryTest,
                         ::testing::Values(MissingCase { "VideoDelay", 602, 0, { 0 } },
                                           MissingCase { "MotionDetect", 599, 0, { 0 } },
                                           MissingCase { "CamShiftStart", 597, 2, {} },
                                           MissingCase { "VideoSaveStart", 600, 4, {} }));
}
