// Video Save: the codec code of the Codec text, which paths record, the
// recorded file read back frame for frame, Start while recording, Start
// without a frame, and frames that do not fit the file.
#include "components/io/vision/VideoSave.h"
#include "platform/vision/VideoFileWriter.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/data/SystemTestSupport.h"
#include "tests/components/io/vision/FrameSourceSupport.h"

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The code packs four letters with the first in the lowest byte: XVID is 0x58, 0x56, 0x49, 0x44
// and so becomes 0x44495658.
struct CodecCase
{
    const char* name;
    const char* text;
    int32_t code;
};
void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

class VideoCodecTest : public ::testing::TestWithParam<CodecCase>
{
};

TEST_P(VideoCodecTest, ReadsTheCodecText)
{
    // Text shorter than four letters falls back to the same code as an empty one, longer text is
    // cut after four, and "-1" is taken as a number before any of that applies.
    EXPECT_EQ(GetParam().code, VideoCodecFromText(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoCodecTest,
                         ::testing::Values(CodecCase { "EmptyIsIYUV", "", 0x56555949 },
                                           CodecCase { "FourLetters", "XVID", 0x44495658 },
                                           CodecCase { "FirstFourOfMore", "MJPGX", 0x47504A4D },
                                           CodecCase { "TwoLettersIsIYUV", "DV", 0x56555949 },
                                           CodecCase { "MinusOneAsks", "-1", -1 }));

// The mean grey level of each frame of a video file; empty when it does
// not open.
std::vector<double> FrameLevels(const std::string& path)
{
    std::vector<double> levels;
    cv::VideoCapture capture(path, cv::CAP_FFMPEG);
    cv::Mat frame;
    // The frames written by these tests are grey, so the mean of the first channel stands for the
    // whole level. The read fails after the last frame, which ends the loop, so the vector's size
    // is also the number of frames in the file.
    while (capture.isOpened() && capture.read(frame))
        levels.push_back(cv::mean(frame)[0]);
    return levels;
}

class VideoSaveTest : public CVisionTest
{
protected:
    // m_settings is indexed by input number, so element 0 stays null: 1 is the path, 2 the codec
    // text and 3 a number. Inputs 4 and 5 are left unlinked because Start and Stop trigger them
    // directly.
    void SetUp() override
    {
        CVisionTest::SetUp();
        m_pSave = MakeAs<CInstVideoSave>(600);
        ASSERT_NE(nullptr, m_pSave);
        m_pFrames = ImageSource();
        Link(m_pFrames, 0, m_pSave, 0);
        for (int in = 1; in <= 3; in++)
        {
            m_settings[in] = Source(in == 3 ? ConnInt : ConnString);
            Link(m_settings[in], 0, m_pSave, in);
        }
        m_pSink = Sink(1, ConnBoolean);
        Link(m_pSave, 0, m_pSink, 0);
    }
    void SetPath(const std::string& path) { m_settings[1]->m_text = SystemPathFromPosix(path); }
    // Leaves the frame waiting upstream without a trigger, for Start to fetch; Send also delivers
    // it.
    void SetFrame(int level) { m_pFrames->Set(FrameOfLevel(level, 48, 64)); }
    void Send(const cv::Mat& frame) { SendFrame(m_pFrames, frame); }
    void Start() { m_pSave->L2R_TriggerId(Id(), 4); }
    void Stop() { m_pSave->L2R_TriggerId(Id(), 5); }
    void Record(std::initializer_list<int> levels)
    {
        for (int level : levels)
            Send(FrameOfLevel(level, 48, 64));
    }
    bool Rec() { return m_pSave->R2L_GetBoolean(Id(), 0); }

    CScratchFolder m_folder { "schematic-video-XXXXXX" };
    CInstVideoSave* m_pSave = nullptr;
    CTestImageSource* m_pFrames = nullptr;
    CTestSource* m_settings[4] = {};
    CTestSink* m_pSink = nullptr;
};

// The file keeps colour as luma and chroma in video range: a level comes
// back within a few steps.
void ExpectLevels(const std::vector<int>& expected, const std::vector<double>& got)
{
    // The sizes must match before the loop, which indexes expected by the length of got. ASSERT
    // leaves this helper alone; the calling test goes on.
    ASSERT_EQ(expected.size(), got.size());
    for (size_t k = 0; k < got.size(); k++)
        EXPECT_NEAR(expected[k], got[k], 6.0) << "frame " << k;
}

TEST_F(VideoSaveTest, RecordsTheStartFrameAndEachArrivingFrameUntilStop)
{
    const std::string path = m_folder / "clip.avi";
    SetPath(path);
    SetFrame(40);
    // Start fetches the waiting frame itself, which is why level 40 comes first in the file
    // although it was not sent.
    Start();
    EXPECT_TRUE(Rec());
    Record({ 80, 120, 160 });
    Stop();
    EXPECT_FALSE(Rec());
    Record({ 200 });    // not recording: not written
    // Four frames arrived in between, three of them recorded, and none of them fired the output.
    EXPECT_EQ(2, m_pSink->Count()) << "Start and Stop fire Rec";
    // Read after Stop, since a video file is complete once its writer has closed it.
    ExpectLevels({ 40, 80, 120, 160 }, FrameLevels(path));
}

// An empty written name means that the path must be refused, with no file of any name left behind.
struct PathCase
{
    const char* name;
    const char* given;      // inside the scratch folder
    const char* written;    // the file made; "" when none
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class VideoSavePathTest : public VideoSaveTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(VideoSavePathTest, RecordsOnlyToAviFiles)
{
    const PathCase& c = GetParam();
    SetPath(m_folder / c.given);
    SetFrame(90);
    Start();
    const bool expectFile = *c.written != '\0';
    EXPECT_EQ(expectFile, Rec());
    // Checked before Stop, whose own firing could otherwise be mistaken for Start's.
    EXPECT_EQ(1, m_pSink->Count()) << "Start fires Rec also when nothing records";
    Stop();
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        made.push_back(entry.path().filename().string());
    // Compares the whole folder, which is new for each test, so a stray file such as take.mp4 or
    // an extra take.avi fails the case as well.
    EXPECT_EQ(expectFile ? std::vector<std::string> { c.written } : std::vector<std::string> {}, made);
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoSavePathTest,
                         ::testing::Values(PathCase { "Avi", "take.avi", "take.avi" },
                                           PathCase { "NoExtensionGetsAvi", "take", "take.avi" },
                                           PathCase { "UpperCaseAviRecordsNothing", "take.AVI", "" },
                                           PathCase { "Mp4RecordsNothing", "take.mp4", "" }));

TEST_F(VideoSaveTest, RecordsNothingWithoutPathFolderOrFrameOrWithACodecOfNoOne)
{
    // Each attempt below spoils one thing and the next one mends it, so a refusal points to its
    // own cause: first the path, then the codec twice, then the folder, and last the frame.
    SetFrame(90);
    Start();    // no path
    EXPECT_FALSE(Rec());
    SetPath(m_folder / "take.avi");
    m_settings[2]->m_text = "-1";    // would ask for a compressor: no chooser here
    Start();
    EXPECT_FALSE(Rec());
    m_settings[2]->m_text = "ZZZZ";
    Start();
    EXPECT_FALSE(Rec());
    m_settings[2]->m_text = "";
    SetPath(m_folder / "no such folder/take.avi");
    Start();    // the file cannot be made
    EXPECT_FALSE(Rec());
    SetPath(m_folder / "take.avi");
    m_pFrames->m_hasImage = false;
    Start();    // no frame
    EXPECT_FALSE(Rec());
    // Five Starts, five firings: a refused Start still reports its state.
    EXPECT_EQ(5, m_pSink->Count());
    // The refused codecs were tried with a usable path, so this also shows that they leave no
    // empty file behind.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));
}

TEST_F(VideoSaveTest, StartWhileRecordingFinishesTheFirstFileAndOpensTheNext)
{
    const std::string first = m_folder / "first.avi";
    const std::string second = m_folder / "second.avi";
    SetPath(first);
    SetFrame(50);
    Start();
    Record({ 60 });
    SetPath(second);
    SetFrame(150);
    // No Stop comes before this. The first file must still be complete with its two frames, and
    // the waiting frame of level 150 must open the second file instead of ending the first.
    Start();
    Record({ 160, 170 });
    Stop();
    ExpectLevels({ 50, 60 }, FrameLevels(first));
    ExpectLevels({ 150, 160, 170 }, FrameLevels(second));
}

TEST_F(VideoSaveTest, FramesThatDoNotFitTheFileAreLeftOutAndOtherChannelCountsConverted)
{
    const std::string path = m_folder / "mixed.avi";
    SetPath(path);
    SetFrame(40);
    Start();
    // The start frame fixed the file's size at 64 by 48, so this one is left out; were it scaled
    // instead, a level near 250 would appear in the list.
    Send(FrameOfLevel(250, 24, 32));                     // another size
    Send(cv::Mat(48, 64, CV_8UC1, cv::Scalar(100)));     // grey
    Send(cv::Mat(48, 64, CV_8UC4, cv::Scalar::all(180)));
    Send(cv::Mat(48, 64, CV_16UC3, cv::Scalar::all(9)));  // another depth
    Stop();
    // Of the five frames offered, three remain: the start frame, the grey one and the four-channel
    // one. The order shows that a frame left out does not end the recording.
    ExpectLevels({ 40, 100, 180 }, FrameLevels(path));
}

TEST_F(VideoSaveTest, DeletingWhileRecordingFinishesTheFile)
{
    const std::string path = m_folder / "left.avi";
    SetPath(path);
    SetFrame(70);
    Start();
    Record({ 90 });
    // Taken out of the contents before it is deleted, so that they do not go on holding a deleted
    // instance. No Stop is sent: the destructor has to close the file, which is read back right
    // after.
    s.Contents()->RemoveInst(m_pSave);
    delete m_pSave;
    m_pSave = nullptr;
    ExpectLevels({ 70, 90 }, FrameLevels(path));
}

TEST_F(VideoSaveTest, TriggersOnInputsOtherThanSrcStartAndStopDoNothing)
{
    SetPath(m_folder / "take.avi");
    SetFrame(90);
    // Path and frame are both in place, so a Start would succeed here; that nothing records or
    // fires is due to the input numbers alone.
    for (int in : { 1, 2, 3 })
        m_pSave->L2R_TriggerId(Id(), in);
    EXPECT_FALSE(Rec());
    EXPECT_EQ(0, m_pSink->Count());
}
}
