// Haar Face Detect: cascades that give nothing (missing, damaged, empty
// path, a FIFO, a device) count 0 and still fire both outputs; a real cascade loads once and
// finds nothing on a blank frame; the flags of Prune and Single.
#include "components/io/vision/HaarCascade.h"
#include "tests/support/BuildFolder.h"
#include "tests/components/io/vision/VisionTestSupport.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace
{
// Where OpenCV's packages install their cascades on Linux. The damaged copy is cut from this file,
// and two tests load it whole.
const char* kFrontalFace = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

std::string DamagedCascade()
{
    const std::string path = BuildFolderFile("damaged-cascade.xml").string();
    std::ifstream whole(kFrontalFace);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream cut(path, std::ios::trunc);
    // The first third is real cascade text and then breaks off into text that is not XML, so a
    // reader gets well into the file before it fails.
    cut << text.substr(0, text.size() / 3) << "<<<garbage";
    return path;
}

// A FIFO nobody writes: opening it to read would wait for ever.
std::string FifoCascade()
{
    const std::string path = BuildFolderFile("fifo-cascade.xml").string();
    // mkfifo fails when the name already exists, as it does after an earlier run.
    std::remove(path.c_str());
    ::mkfifo(path.c_str(), 0600);
    return path;
}

struct CascadeCase
{
    const char* name;
    // A function and not a string, so the damaged file and the FIFO are made when their test runs,
    // not when the cases are registered.
    std::string (*path)();
};
void PrintTo(const CascadeCase& c, std::ostream* os) { *os << c.name; }

// Feeds the detector a plain grey square. In(0) is the path of the cascade; output 0 gives the
// area and output 1 the count, and both go to the sink.
class HaarCascadeTest : public CVisionTest
{
protected:
    void SetUp() override
    {
        CVisionTest::SetUp();
        m_pHaar = FedWithImage(596, { ConnString, ConnInt, ConnBoolean, ConnBoolean, ConnBoolean });
        m_pSink = Sink(2);
        Link(m_pHaar, 0, m_pSink, 0);
        Link(m_pHaar, 1, m_pSink, 1);
        m_pImage->Set(SquareFrame(120, 160, cv::Rect(40, 30, 50, 50), cv::Scalar(200, 200, 200)));
    }
    CInst* m_pHaar = nullptr;
    CTestSink* m_pSink = nullptr;
};

class HaarNoCascadeTest : public HaarCascadeTest, public ::testing::WithParamInterface<CascadeCase>
{
};

TEST_P(HaarNoCascadeTest, CountsZeroAnswersNoAreaAndStillFiresBothOutputs)
{
    In(0)->m_text = CString(GetParam().path().c_str());
    // Fired twice, because the second frame meets a cascade that has already failed to load and
    // must give the same answer: outputs 0 and 1 once per frame.
    m_pImage->Fire();
    m_pImage->Fire();
    EXPECT_EQ(0, PullInt(m_pHaar, 1));
    EXPECT_EQ(nullptr, m_pHaar->GetOutputAt(0)->R2L_GetArea(Id()));
    EXPECT_EQ((std::vector<int> { 0, 1, 0, 1 }), m_pSink->Inputs());
}

// Opening the FIFO would wait for a writer, and reading /dev/zero would never reach an end, so for
// these two the test finishing at all is part of the result.
INSTANTIATE_TEST_SUITE_P(
    Files, HaarNoCascadeTest,
    ::testing::Values(CascadeCase { "Missing", [] { return std::string("/nonexistent/cascade.xml"); } },
                      CascadeCase { "Damaged", &DamagedCascade },
                      CascadeCase { "EmptyPath", [] { return std::string(); } },
                      // Neither may hold the thread: refused as no regular file.
                      CascadeCase { "Fifo", &FifoCascade },
                      CascadeCase { "EndlessDevice", [] { return std::string("/dev/zero"); } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HaarCascadeTest, ARealCascadeFindsNoFaceInAGreySquare)
{
    In(0)->m_text = kFrontalFace;
    m_pImage->Fire();
    EXPECT_EQ(0, PullInt(m_pHaar, 1));
    EXPECT_EQ((std::vector<int> { 0, 1 }), m_pSink->Inputs());
}

TEST_F(HaarCascadeTest, NoFrameFiresNothing)
{
    // The path is a good one, so the absent image is the only reason for silence. That differs
    // from a bad cascade, where both outputs still fire.
    In(0)->m_text = kFrontalFace;
    m_pImage->m_hasImage = false;
    m_pImage->Fire();
    EXPECT_EQ(0, m_pSink->Count());
}

struct FlagsCase
{
    const char* name;
    bool prune, single;
    int flags;
};
void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

class HaarFlagsTest : public ::testing::TestWithParam<FlagsCase>
{
};

TEST_P(HaarFlagsTest, PruneAsksForRoughSearchTooAndSingleForTheBiggest)
{
    // FlagsOf is static, so this needs neither an instrument nor a frame.
    EXPECT_EQ(GetParam().flags, CInstHaarCascade::FlagsOf(GetParam().prune, GetParam().single));
}

// The values are sums of OpenCV's cascade flags: Prune is 1 (Canny pruning) + 8 (rough search) =
// 9, Single is 4 (biggest object), and both together give 13.
INSTANTIATE_TEST_SUITE_P(Inputs, HaarFlagsTest,
                         ::testing::Values(FlagsCase { "Neither", false, false, 0 },
                                           FlagsCase { "Prune", true, false, 9 },
                                           FlagsCase { "Single", false, true, 4 },
                                           FlagsCase { "Both", true, true, 13 }),
                         [](const auto& info) { return std::string(info.param.name); });
}
