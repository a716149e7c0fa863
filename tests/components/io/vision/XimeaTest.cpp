// Ximea Camera over the simulated camera: parameters sent after Open and
// when their inputs are linked or triggered, the values Sample and Format
// become, the view of each grab, and Close telling downstream.
#include "components/io/vision/Ximea.h"
#include "platform/devices/XimeaLink.h"
#include "settings/AppSettings.h"
#include "tests/components/io/vision/VisionTestSupport.h"

namespace
{
// Sends triggers to inputs 1 (open), 2 (close) and 3 (grab) of a Ximea component, then compares
// the parameters logged by the simulated camera and the triggers reaching a sink on output 0. The
// simulation and its setting are shared by the whole process, so both are put back after each
// test. Whether a source is linked before or after the open decides when its value is sent, which
// is why the tests differ in that order.
class XimeaTest : public CVisionTest
{
protected:
    void SetUp() override
    {
        CVisionTest::SetUp();
        // Read before it is overwritten; TearDown writes it back even if an ASSERT ends SetUp
        // early.
        m_savedSimulated = CAppSettings::Instance().m_simulatedDevices;
        CAppSettings::Instance().m_simulatedDevices = true;
        SimulatedXimea::Reset();
        m_pCam = dynamic_cast<CInstXimea*>(Make(1024));
        ASSERT_NE(nullptr, m_pCam);
        m_pSink = Sink();
        Link(m_pCam, 0, m_pSink, 0);
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_simulatedDevices = m_savedSimulated;
        SimulatedXimea::Reset();
    }
    // Links first and returns the source for the caller to fill in. On an open camera the link
    // itself sends the value, so tests that check such a value set it on a source of their own
    // before linking.
    CTestSource* Param(int inIndex, int type)
    {
        CTestSource* pSource = Source(type);
        Link(pSource, 0, m_pCam, inIndex);
        return pSource;
    }
    void Trigger(int inIndex) { m_pCam->L2R_TriggerId(Id(), inIndex); }
    std::vector<std::string> SentNames()
    {
        std::vector<std::string> names;
        for (const auto& p : SimulatedXimea::SentParams())
            names.push_back(p.name);
        return names;
    }

    bool m_savedSimulated = false;
    CInstXimea* m_pCam = nullptr;
    CTestSink* m_pSink = nullptr;
};

TEST_F(XimeaTest, OpenSendsTheLinkedParametersInOrderAndOnlyThose)
{
    // Linked in the order 9, 4, 7 but expected as 4, 7, 9: the order of linking must not matter.
    Param(9, ConnFloat)->m_float = 6.5f;
    Param(4, ConnInt)->m_int = 32;
    Param(7, ConnInt)->m_int = 25;
    SimulatedXimea::Reset();    // linking a closed camera's inputs sent nothing
    Trigger(1);
    EXPECT_EQ((std::vector<std::string> { "width", "framerate", "gain" }), SentNames());
    const auto sent = SimulatedXimea::SentParams();
    EXPECT_EQ(32, sent[0].intValue);
    // The frame rate comes in as the integer 25 and goes out as the float 25.0; width stays an
    // integer.
    EXPECT_TRUE(sent[1].isFloat);
    EXPECT_EQ(25.0f, sent[1].floatValue);
    EXPECT_EQ(6.5f, sent[2].floatValue);
}

TEST_F(XimeaTest, LinkingGainToAnOpenCameraSendsItAndLinkingGrabDoesNothing)
{
    Trigger(1);
    CTestSource* pGain = Source(ConnFloat);
    pGain->m_float = 3.0f;
    Link(pGain, 0, m_pCam, 9);
    EXPECT_EQ(std::vector<std::string> { "gain" }, SentNames());
    Link(Source(ConnTrigger), 0, m_pCam, 3);
    EXPECT_EQ(0, m_pSink->Count());
}

struct ValueCase
{
    const char* name;
    int input;
    int value;
    int sent;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class XimeaValueTest : public XimeaTest, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(XimeaValueTest, SendsTheValueTheCameraTakes)
{
    const ValueCase& c = GetParam();
    Trigger(1);
    // Drops whatever the open sent, so that the log holds only what the link causes.
    SimulatedXimea::Reset();
    CTestSource* pSource = Source(ConnInt);
    pSource->m_int = c.value;
    Link(pSource, 0, m_pCam, c.input);
    const auto sent = SimulatedXimea::SentParams();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(c.sent, sent.back().intValue);
}

// Sample 0 rises to 1, 3 falls to 2 and 9 to 4; Format is held to 0..3, so -5 gives 0 and 7 gives
// 3.
INSTANTIATE_TEST_SUITE_P(Inputs, XimeaValueTest,
                         ::testing::Values(ValueCase { "SampleThreeIsTwo", 10, 3, 2 },
                                           ValueCase { "SampleNineIsFour", 10, 9, 4 },
                                           ValueCase { "SampleZeroIsOne", 10, 0, 1 },
                                           ValueCase { "SampleTwoStays", 10, 2, 2 },
                                           ValueCase { "FormatMinusFiveIsZero", 6, -5, 0 },
                                           ValueCase { "FormatSevenIsThree", 6, 7, 3 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XimeaTest, AFormatIsSentOnlyAsPartOfAReopen)
{
    Trigger(1);
    // The link to the open camera closes and reopens it, hence two opens and one close. It happens
    // before the 2 is stored, so only the name is checked.
    Param(6, ConnInt)->m_int = 2;
    EXPECT_EQ(2, SimulatedXimea::Opens());
    EXPECT_EQ(1, SimulatedXimea::Closes());
    EXPECT_EQ(std::vector<std::string> { "imgdataformat" }, SentNames());
}

TEST_F(XimeaTest, EachGrabOffersAViewOfTheImageAndFiresOutputZero)
{
    Param(4, ConnInt)->m_int = 20;
    Param(5, ConnInt)->m_int = 10;
    Trigger(1);
    Trigger(3);
    gfx::Bitmap* pView = m_pCam->R2L_GetBitmap(Id(), 0);
    ASSERT_NE(nullptr, pView);
    EXPECT_EQ(20u, pView->GetWidth());
    EXPECT_EQ(10u, pView->GetHeight());
    gfx::Color colour;
    // Level 7 + 3 = 10 in each colour channel.
    pView->GetPixel(7, 3, &colour);
    EXPECT_EQ(gfx::Color(255, 10, 10, 10).GetValue(), colour.GetValue()) << "mono level x + y";
    EXPECT_EQ(1, m_pSink->Count());
}

TEST_F(XimeaTest, AGrabThatTimesOutKeepsTheViewAndStillFires)
{
    Trigger(1);
    Trigger(3);
    gfx::Bitmap* pFirst = m_pCam->R2L_GetBitmap(Id(), 0);
    SimulatedXimea::TimeOutNextImage();
    Trigger(3);
    EXPECT_EQ(pFirst, m_pCam->R2L_GetBitmap(Id(), 0));
    EXPECT_EQ(2, m_pSink->Count());
}

// Downstream hears once that the image is gone, and finds no view then.
class CViewProbe : public CInst
{
public:
    using CInst::CInst;
    bool TriggerOnConnect(int) override { return false; }
    void L2R_TriggerId(uint32_t triggerId, int) override
    {
        // Pulls while the trigger is still running, so the entry shows what a consumer finds at
        // that very moment.
        m_views.push_back(GetInputConnector(0)->R2L_GetBitmap(triggerId));
    }
    std::vector<gfx::Bitmap*> m_views;
};

TEST_F(XimeaTest, ClosingAfterAnImageFiresOnceWithTheViewAlreadyGone)
{
    auto* pProbe = s.Add<CViewProbe>(s.MakeKind({ ConnBitmap }, {}, 907));
    Link(m_pCam, 0, pProbe, 0);
    Trigger(1);
    Trigger(3);
    // Forgets the grab's entry; what follows counts the close alone.
    pProbe->m_views.clear();
    Trigger(2);
    EXPECT_EQ(std::vector<gfx::Bitmap*> { nullptr }, pProbe->m_views);
    EXPECT_FALSE(m_pCam->IsOpen());
    Trigger(2);
    EXPECT_EQ(1u, pProbe->m_views.size());
}

TEST_F(XimeaTest, WithoutTheSimulationNoCameraOpens)
{
    // Cleared after the component was made: the setting has to count at the open.
    CAppSettings::Instance().m_simulatedDevices = false;
    Trigger(1);
    EXPECT_FALSE(m_pCam->IsOpen());
    // Unlike a grab that times out, a grab on a closed camera fires nothing.
    Trigger(3);
    EXPECT_EQ(0, m_pSink->Count());
}
}
