// Video Stream In on AVI files the test writes (OpenCV's writer): frames
// on Grab, the play states, the end, whole frames, and locations that do
// not play without holding the main thread.
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/video/VideoStreamIn.h"
#include "core/InstInput.h"
#include "core/LibraryChecks.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/vision/VisionModule.h"
#include "tests/components/io/DeviceTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/CaseNames.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace
{
constexpr int kVideoStreamInKind = 661;

// The colour of frame i: each frame one colour, each a different one.
cv::Scalar FrameColour(int i)
{
    // Blue runs from 40 to 211 and green from 200 down to 32, so neither leaves the byte range.
    // Frame 21, for example, gets blue 40 + 9 * 1 = 49 and green 200 - 7 * 21 = 53.
    return cv::Scalar(40 + 9 * (i % 20), 200 - 7 * (i % 25), 60);
}

// frames frames of width x height at 25 a second.
std::filesystem::path WriteAvi(const char* name, int frames, int width = 320, int height = 240)
{
    const std::filesystem::path path = BuildFolderFile(name);
    // A file left by an earlier run goes first; otherwise a writer that fails to open would leave
    // the old video to be played.
    std::filesystem::remove(path);
    cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25.0,
                           cv::Size(width, height));
    // EXPECT, not ASSERT: a fatal assertion returns without a value, and this function has to
    // return a path.
    EXPECT_TRUE(writer.isOpened());
    for (int i = 0; i < frames; i++)
        writer.write(cv::Mat(height, width, CV_8UC3, FrameColour(i)));
    // The writer is destroyed on return, which closes the AVI, so the caller gets the path of a
    // finished file.
    return path;
}

// Serves as the source of a string or of a boolean, depending on the connector kind it is added
// with. It sends no triggers: a test assigns the field, and the new value is seen when the linked
// instrument next asks for it.
class CSource : public CInst
{
public:
    using CInst::CInst;
    CString R2L_GetString(uint32_t, int, void*) override { return m_text; }
    bool R2L_GetBoolean(uint32_t, int) override { return m_on; }
    CString m_text;
    bool m_on = false;
};

// Counts Frame triggers and checks each frame whole: every pixel the
// colour of the first (a frame written while it was copied would mix two).
class CFrameProbe : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        // Counted before the image is pulled, so a trigger that brings no frame counts too. Such a
        // trigger leaves the size fields as they were.
        m_frames++;
        cv::Mat* pFrame = GetInputAt(0)->R2L_GetImage(triggerId);
        if (!pFrame || pFrame->empty())
            return;
        m_rows = pFrame->rows;
        m_cols = pFrame->cols;
        m_channels = pFrame->channels();
        // Reading four bytes per pixel relies on a four-channel frame, which is why m_channels is
        // recorded as well and checked by the grab test.
        const cv::Vec4b first = pFrame->at<cv::Vec4b>(0, 0);
        // A sample is enough to find a mixed frame and keeps the trigger short: 240 rows by 320
        // columns give 35 x 30 = 1050 pixels.
        for (int r = 0; r < pFrame->rows; r += 7)
        {
            for (int c = 0; c < pFrame->cols; c += 11)
            {
                const cv::Vec4b p = pFrame->at<cv::Vec4b>(r, c);
                // Only the three colour channels are compared; the fourth is left out.
                for (int k = 0; k < 3; k++)
                {
                    // The AVI holds lossy JPEG frames, so small differences within one colour are
                    // tolerated. m_torn counts differing channel values, not frames, and only its
                    // being 0 matters to the tests.
                    if (std::abs(int(p[k]) - int(first[k])) > 12)
                        m_torn++;
                }
            }
        }
    }
    int m_frames = 0;
    int m_torn = 0;
    int m_rows = 0;
    int m_cols = 0;
    int m_channels = 0;
};

class CIntProbe : public CInst
{
public:
    using CInst::CInst;
    // The value is pulled during the trigger itself, so m_values keeps what the output held at
    // that moment, in the order of the triggers. A change announced twice would appear twice.
    void L2R_TriggerId(uint32_t triggerId, int) override { m_values.push_back(GetInputAt(0)->R2L_GetInt(triggerId)); }
    std::vector<int> m_values;
};

// Puts a Video Stream In between sources and probes. Input 0 takes the location and input 7 the
// manual flag; the tests trigger input 3 to start, 5 to pause or play, 6 to stop and 8 to grab.
// Output 0 goes to the frame probe and output 1 to the state probe. Results from playback arrive
// through the main loop, so tests drain it before they look.
class VideoStreamInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        ResetLibraryCheckWarnings();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use the
        // pointers and links made here without checking them again.
        ASSERT_TRUE(vision::IsVisionModuleLoaded()) << vision::VisionModuleError();
        m_pIn = h.Add<CInstVideoStreamIn>(GetSymbolByKind(kVideoStreamInKind));
        m_pSource = h.Add<CSource>(h.MakeKind({}, { ConnString }, 901));
        m_pManual = h.Add<CSource>(h.MakeKind({}, { ConnBoolean }, 902));
        m_pFrames = h.Add<CFrameProbe>(h.MakeKind({ ConnBitmap }, {}, 903));
        m_pState = h.Add<CIntProbe>(h.MakeKind({ ConnInt }, {}, 904));
        ASSERT_NE(nullptr, h.Link(m_pSource, 0, m_pIn, 0));
        ASSERT_NE(nullptr, h.Link(m_pManual, 0, m_pIn, 7));
        ASSERT_NE(nullptr, h.Link(m_pIn, 0, m_pFrames, 0));
        ASSERT_NE(nullptr, h.Link(m_pIn, 1, m_pState, 0));
    }
    void Trigger(int input) { m_pIn->L2R_TriggerId(h.Synth().NewTriggerId(), input); }
    void Start(const std::string& location, bool manual)
    {
        // Both fields are set before the trigger, because the sources announce nothing: a value
        // assigned afterwards would miss this start.
        m_pSource->m_text = location.c_str();
        m_pManual->m_on = manual;
        Trigger(3);
    }
    // A new location is probed on another thread, so state 1 comes some time after Start returns.
    // The result is false when the limit passes first, and callers assert on it.
    bool WaitPlaying() { return DrainUntil([&] { return m_pIn->GetState() == 1; }, 20000); }

    CStreamHarness h;
    CInstVideoStreamIn* m_pIn = nullptr;
    CSource* m_pSource = nullptr;
    CSource* m_pManual = nullptr;
    CFrameProbe* m_pFrames = nullptr;
    CIntProbe* m_pState = nullptr;
};

TEST_F(VideoStreamInTest, KindTexts)
{
    EXPECT_STREQ("Video Stream In", m_pIn->GetDisplayName().GetString());
    EXPECT_EQ(10, m_pIn->GetInputCount());
    EXPECT_EQ(3, m_pIn->GetOutputCount());
    EXPECT_FALSE(m_pIn->TriggerOnConnect(0));
    // Before the first Start there is no frame, and both ways of pulling one answer null.
    EXPECT_EQ(nullptr, m_pIn->R2L_GetImage(0, 0));
    EXPECT_EQ(nullptr, m_pIn->R2L_GetBitmap(0, 0));
}

// Manual: each Grab while playing gives exactly one Frame, of the media's
// size, whole; nothing comes between grabs.
TEST_F(VideoStreamInTest, EachGrabGivesOneWholeFrameOfTheMediasSize)
{
    const std::filesystem::path path = WriteAvi("video-stream-in-grab.avi", 250);
    Start(path.string(), true);
    ASSERT_TRUE(WaitPlaying());
    EXPECT_EQ(320, m_pIn->GetWidth());
    EXPECT_EQ(240, m_pIn->GetHeight());
    // The stream is already playing here, so this wait gives an unrequested frame time to show
    // itself.
    DrainFor(300);
    EXPECT_EQ(0, m_pFrames->m_frames) << "no frame without a grab";
    for (int grab = 1; grab <= 3; grab++)
    {
        Trigger(8);
        // Two steps: waiting for at least the expected count ends as soon as the frame is there,
        // and the drain after it lets a surplus frame arrive, which the equality check would then
        // catch.
        ASSERT_TRUE(DrainUntil([&] { return m_pFrames->m_frames >= grab; }, 5000)) << grab;
        DrainFor(200);
        EXPECT_EQ(grab, m_pFrames->m_frames);
    }
    EXPECT_EQ(240, m_pFrames->m_rows);
    EXPECT_EQ(320, m_pFrames->m_cols);
    EXPECT_EQ(4, m_pFrames->m_channels);
    EXPECT_EQ(0, m_pFrames->m_torn);
    gfx::Bitmap* pView = m_pIn->R2L_GetBitmap(0, 0);
    ASSERT_NE(nullptr, pView);
    EXPECT_EQ(320u, pView->GetWidth());
    EXPECT_EQ(240u, pView->GetHeight());

    Trigger(6);
    // Taken after Stop, so the comparison below concerns only what follows the Grab.
    const int frames = m_pFrames->m_frames;
    Trigger(8);
    DrainFor(300);
    EXPECT_EQ(frames, m_pFrames->m_frames) << "Grab while stopped gives none";
}

// Automatic: frames flow and every one is whole; State goes 1, 2, 1, 0
// through Start, Pause/Play twice and Stop, each change once; Pos is 0
// after Stop.
TEST_F(VideoStreamInTest, FramesFlowWholeAndTheStateFollowsTheTriggers)
{
    // 250 frames at 25 a second last 10 seconds, which leaves room for the triggers below before
    // the media's end could add a state change of its own.
    const std::filesystem::path path = WriteAvi("video-stream-in-states.avi", 250);
    Start(path.string(), false);
    ASSERT_TRUE(WaitPlaying());
    ASSERT_TRUE(DrainUntil([&] { return m_pFrames->m_frames >= 10; }, 5000)) << m_pFrames->m_frames;
    EXPECT_EQ(0, m_pFrames->m_torn);
    Trigger(5);
    // Read with no drain in between: the state has to change inside the trigger call. The second
    // look, after a drain, shows that nothing arriving later from playback puts it back to 1.
    EXPECT_EQ(2, m_pIn->GetState());
    DrainFor(300);
    EXPECT_EQ(2, m_pIn->GetState());
    Trigger(5);
    EXPECT_EQ(1, m_pIn->GetState());
    DrainFor(300);
    Trigger(6);
    EXPECT_EQ(0, m_pIn->GetState());
    // Compared straight after Stop, so the trigger for the final 0 must already have been sent by
    // then.
    EXPECT_EQ((std::vector<int> { 1, 2, 1, 0 }), m_pState->m_values);
    // The position, unlike the state, is given a moment to return to 0.
    DrainFor(100);
    EXPECT_FLOAT_EQ(0.0f, m_pIn->GetPosition());
}

TEST_F(VideoStreamInTest, AtTheMediasEndStateIsZeroAndPosIsAHundred)
{
    // Ten frames last 0.4 seconds, so most of the time limit below is there for the probe and the
    // start of playback.
    const std::filesystem::path path = WriteAvi("video-stream-in-end.avi", 10);
    Start(path.string(), false);
    // Both values have to hold in the same look. State 0 alone is also true before playback
    // begins, and would end the wait too early.
    ASSERT_TRUE(DrainUntil([&] { return m_pIn->GetPosition() == 100.0f && m_pIn->GetState() == 0; }, 20000))
        << m_pIn->GetPosition() << " " << m_pIn->GetState();
    EXPECT_GT(m_pFrames->m_frames, 0);
}

// Each dimension is limited on its own: 1920 x 1080 arrives as 1600 x 1080.
TEST_F(VideoStreamInTest, ALargeVideoArrivesLimitedTo1600Columns)
{
    const std::filesystem::path path = WriteAvi("video-stream-in-large.avi", 50, 1920, 1080);
    Start(path.string(), true);
    ASSERT_TRUE(WaitPlaying());
    Trigger(8);
    ASSERT_TRUE(DrainUntil([&] { return m_pFrames->m_frames >= 1; }, 5000));
    EXPECT_EQ(1600, m_pFrames->m_cols);
    EXPECT_EQ(1080, m_pFrames->m_rows);
    // The whole-frame check still works after the size is limited, since resizing a frame of one
    // colour leaves it one colour.
    EXPECT_EQ(0, m_pFrames->m_torn);
    Trigger(6);
}

// VlcBitmap: the URL input's location, a frame only on request.
TEST_F(VideoStreamInTest, VlcBitmapPlaysItsUrlAndGivesAFramePerRequest)
{
    const std::filesystem::path path = WriteAvi("video-stream-in-bitmap.avi", 250);
    // A second instrument with its own source and probe; the fixture's stream is never started
    // here. Its input 2 takes the location, and the test triggers 0 to start, 5 to request a frame
    // and 1 to stop.
    auto* pBitmap = h.Add<CInstVlcBitmap>(GetSymbolByKind(660));
    auto* pUrl = h.Add<CSource>(h.MakeKind({}, { ConnString }, 905));
    pUrl->m_text = path.string().c_str();
    auto* pFrames = h.Add<CFrameProbe>(h.MakeKind({ ConnBitmap }, {}, 906));
    ASSERT_NE(nullptr, h.Link(pUrl, 0, pBitmap, 2));
    ASSERT_NE(nullptr, h.Link(pBitmap, 0, pFrames, 0));
    pBitmap->L2R_TriggerId(h.Synth().NewTriggerId(), 0);
    // The player appears only after the start has returned, so the request for a frame has to wait
    // for it.
    ASSERT_TRUE(DrainUntil([&] { return pBitmap->HasPlayer(); }, 20000));
    DrainFor(300);
    EXPECT_EQ(0, pFrames->m_frames);
    pBitmap->L2R_TriggerId(h.Synth().NewTriggerId(), 5);
    ASSERT_TRUE(DrainUntil([&] { return pFrames->m_frames == 1; }, 5000));
    DrainFor(200);
    EXPECT_EQ(1, pFrames->m_frames);
    EXPECT_EQ(320, pFrames->m_cols);
    pBitmap->L2R_TriggerId(h.Synth().NewTriggerId(), 1);
}

// The same location again starts without a probe; a new one is probed.
TEST_F(VideoStreamInTest, OnlyANewLocationIsProbed)
{
    const std::filesystem::path path = WriteAvi("video-stream-in-again.avi", 250);
    Start(path.string(), false);
    // Checked before the main loop is drained, while the probe that Start began is still pending.
    EXPECT_TRUE(m_pIn->IsProbing());
    ASSERT_TRUE(WaitPlaying());
    // The source still holds the same location, so this start goes straight to a player: HasPlayer
    // is true without a drain.
    Trigger(3);
    EXPECT_FALSE(m_pIn->IsProbing());
    EXPECT_TRUE(m_pIn->HasPlayer());
    Trigger(6);
}

// A listening socket that never answers: the probe waits on its own
// thread; the start returns at once and Stop abandons it.
TEST_F(VideoStreamInTest, ASilentServerDoesNotHoldTheMainThread)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The zeroed address leaves the port at 0, which lets the system pick a free one; getsockname
    // reads it back for the URL.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // Nothing ever calls accept. The system still completes the connection from the backlog, so a
    // client connects and then waits for an answer, unlike with a refused port.
    ASSERT_EQ(0, listen(listener, 4));
    socklen_t length = sizeof address;
    ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/video.avi";

    auto before = std::chrono::steady_clock::now();
    Start(url, false);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_TRUE(m_pIn->IsProbing());
    // Still probing after this wait shows that the server really does hold the probe, so the quick
    // return of Start was not due to a quick failure.
    DrainFor(500);
    EXPECT_TRUE(m_pIn->IsProbing());
    before = std::chrono::steady_clock::now();
    // Stop, a new start and a direct Stop follow one another while a probe hangs. The limit of 5
    // seconds covers the three together, so none of them may wait for the server to answer.
    Trigger(6);
    Trigger(3);         // a new start stops the probe too
    m_pIn->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(m_pIn->IsProbing());
    EXPECT_FALSE(m_pIn->HasPlayer());
    EXPECT_EQ(0, m_pIn->GetState());
    // Closed only after the last check, since closing it earlier would end the silence the probe
    // is waiting on.
    close(listener);
}

struct BadVideo
{
    const char* name;
    const char* location;       // "" : a damaged file the test writes
};
// GoogleTest finds this function by its name and prints the case with it instead of dumping the
// struct's bytes.
void PrintTo(const BadVideo& c, std::ostream* os) { *os << c.name; }

class VideoStreamBadMediaTest : public VideoStreamInTest, public ::testing::WithParamInterface<BadVideo> {};

TEST_P(VideoStreamBadMediaTest, NothingPlaysAndNothingHangs)
{
    std::string location = GetParam().location;
    if (location.empty())
    {
        location = BuildFolderFile("video-stream-in-damaged.avi").string();
        // The stream closes at the end of this block, so the file is complete before Start is
        // given its path.
        std::ofstream file(location, std::ios::binary);
        file << "RIFF\x20\x00\x00\x00" "AVI LIST not really a video at all";
    }
    Start(location, false);
    // There is no playing state to wait for, so the end of the probe marks the end of the attempt.
    // The limit is longer than that of WaitPlaying, to leave room for slow failures.
    ASSERT_TRUE(DrainUntil([&] { return !m_pIn->IsProbing(); }, 35000));
    EXPECT_FALSE(m_pIn->HasPlayer());
    EXPECT_EQ(0, m_pIn->GetState());
    EXPECT_EQ(0, m_pFrames->m_frames);
    EXPECT_EQ(nullptr, m_pIn->R2L_GetImage(0, 0));
    EXPECT_TRUE(m_pIn->GetLastSource().empty()) << "a failed probe is probed again next time";
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
// The refused URL expects no server on that local port, which makes the connection fail rather
// than hang.
INSTANTIATE_TEST_SUITE_P(Media, VideoStreamBadMediaTest, ::testing::Values(
    BadVideo { "MissingFile", "/nonexistent/none.avi" },
    BadVideo { "DamagedFile", "" },
    BadVideo { "RefusedUrl", "http://127.0.0.1:9/none.avi" }),
    [](const ::testing::TestParamInfo<BadVideo>& info) { return std::string(info.param.name); });
}
