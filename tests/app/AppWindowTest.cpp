// The run-time's windows, headless: the frame's size at each zoom and in
// Fit Screen (outside-input header sizes included), its caption, the
// progress bar's steps, the view's first-tick load, its notifications,
// full screen, Escape and the context menu by option bits, an empty
// payload's picture, a close during the load; the command line and the
// splash; the control site and the plug-in dialog.
#include "app/AppResources.h"
#include "app/CommandLineInfo.h"
#include "app/ControlSite.h"
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "app/ExeView.h"
#include "app/MainFrame.h"
#include "app/SelfExtractor.h"
#include "app/Splash.h"
#include "audio/AsioDriverHost.h"
#include "components/Registry.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/WindowHeadless.h"
#include "settings/ProcessFlags.h"

#include "core/ModuleTestSupport.h"

#include "support/AppTestSupport.h"
#include "support/ExportedProgram.h"
#include "support/CaseNames.h"
#include "support/CountedSimulatedDriver.h"

#include <cmath>

namespace
{
// The start-up of an exported program (payload, header) and its frame and
// view, headless.
class AppWindowTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once for each suite, so also for FrameSizeTest and OptionBitsTest,
    // which inherit it. The calls must therefore bear being repeated in one process.
    static void SetUpTestSuite()
    {
        InitMainThread();
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }

    // The view goes first because it was built on references to the document and the frame, and
    // the audio stops before the document it plays is destroyed. The flags and the monitor list
    // belong to the process, not to this object, so they are put back for the tests that follow.
    void TearDown() override
    {
        m_pView.reset();
        m_pFrame.reset();
        StopDocumentAudio();
        m_pDoc.reset();
        m_app.ExitInstance();
        SetApplicationMode(false);
        SetStandAlone(false);
        HeadlessSetMonitors({});
    }

    // Builds a program file as an export would, a stub with the payload added by CSelfExtractor,
    // then lets the application load it and creates the windows. A fatal assertion leaves only
    // this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE where they must not go on with
    // null windows.
    void Start(const CProgramShape& shape)
    {
        // Noise serves as the stub, since the program is only read here and not run.
        WriteBytes(m_folder / "stub", NoiseBytes(300));
        if (shape.payload)
        {
            CSelfExtractor writer;
            CMemFile memFile(1024);
            const Bytes stream = Stream(shape);
            memFile.Write(stream.data(), unsigned(stream.size()));
            // Writing leaves the position at the end; the writer is to get the stream from its
            // first byte.
            memFile.SeekToBegin();
            writer.AddMemFile(&memFile, "mod.kvd");
            ASSERT_EQ(kPayloadSuccess,
                      writer.Create(m_folder.SystemPath("stub"), m_folder.SystemPath("My.Synth.exe")));
        }
        else
        {
            // Without a payload the program is the bare noise. LoadPayload must accept that too,
            // and the document then counts as empty.
            WriteBytes(m_folder / "My.Synth.exe", NoiseBytes(300));
        }
        ASSERT_TRUE(m_app.LoadPayload(m_folder.SystemPath("My.Synth.exe")));
        // As the program's start does: a right press off the panel's
        // controls goes on to the view.
        SetStandAlone(true);
        // The view takes references to the document and the frame, so both are made first, and the
        // frame is told of its view before either window is created.
        m_pDoc = std::make_unique<CEXEDoc>();
        m_pFrame = std::make_unique<CMainFrame>();
        m_pView = std::make_unique<CEXEView>(*m_pDoc, *m_pFrame);
        m_pFrame->SetView(m_pView.get());
        ASSERT_TRUE(m_pFrame->Create(WindowBackend::Headless));
        ASSERT_TRUE(m_pView->Create());
        SetSplashMainWindow(m_pFrame.get());
    }

    // Start, then the view's first tick.
    void Load(const CProgramShape& shape)
    {
        // Stops here if Start failed; otherwise the next line would use a view that may be null.
        ASSERT_NO_FATAL_FAILURE(Start(shape));
        m_pView->OnInitialUpdate();
        // OnInitialUpdate only begins the load. The work is done while the main loop runs, for at
        // most 5000 ms before the test fails.
        ASSERT_TRUE(RunMainLoopUntil([this] { return !m_pView->IsLoading(); }, 5000));
    }

    // Declared first and so destroyed last: the folder outlives the application object and the
    // windows that were started from its files.
    CAppTempFolder m_folder;
    CMessageRecorder m_messages;
    CEXEApp m_app;
    std::unique_ptr<CEXEDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<CEXEView> m_pView;
};
}

// ---- Frame size, zoom, Fit Screen

struct SizeCase
{
    // width and height go into the program's header, which is outside input; cx and cy are the
    // client area expected after the command.
    int32_t width;
    int32_t height;
    unsigned command;       // 0: the size at creation
    int cx;
    int cy;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    PrintFields(os, c.width, c.height, c.command, c.cx, c.cy);
}

class FrameSizeTest : public AppWindowTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FrameSizeTest, ClientAreaIsTheHeaderSizeTimesTheZoom)
{
    const SizeCase& c = GetParam();
    CProgramShape shape;
    shape.width = c.width;
    shape.height = c.height;
    Load(shape);
    if (c.command != 0)
        m_pFrame->OnCommand(c.command, 0, nullptr);
    EXPECT_EQ(c.cx, m_pFrame->GetClientRect().Width());
    EXPECT_EQ(c.cy, m_pFrame->GetClientRect().Height());
    EXPECT_EQ(m_pFrame->GetClientRect(), m_pView->GetPlacement()) << "the view fills the frame";
}

// Only an exact 0 takes the default size; a negative one ends at a single pixel, so -30 gives 1.
// At 25 % a width of 3 would be 0.75, which also ends at 1. At 125 % the usual size gives 200 x
// 1.25 = 250 and 100 x 1.25 = 125.
INSTANTIATE_TEST_SUITE_P(Table, FrameSizeTest, ::testing::Values(
    SizeCase{ 200, 100, 0, 200, 100 },
    SizeCase{ 0, 0, 0, 200, 100 },                           // 0 means 200 x 100
    SizeCase{ 200, 100, AppCommand::kZoom200, 400, 200 },
    SizeCase{ 200, 100, AppCommand::kZoom125, 250, 125 },
    SizeCase{ 200, 100, AppCommand::kZoom25, 50, 25 },
    SizeCase{ -30, 100, 0, 1, 100 },                         // outside input: never below a pixel
    SizeCase{ 3, -1, AppCommand::kZoom25, 1, 1 }), PrintedName());

TEST_F(AppWindowTest, FitScreenTakesTheSmallerRatioOfTheMonitor)
{
    HeadlessSetMonitors({ CRect(0, 0, 1600, 900) });
    CProgramShape shape;
    shape.width = 400;
    shape.height = 100;
    Load(shape);
    m_pFrame->OnCommand(AppCommand::kFitScreen, 0, nullptr);
    // The ratios are 1600 / 400 = 4 and 900 / 100 = 9. The smaller one keeps the whole panel on
    // the monitor, so the height becomes 400 and not 900.
    EXPECT_FLOAT_EQ(4.0f, m_pFrame->GetZoom());
    EXPECT_EQ(1600, m_pFrame->GetClientRect().Width());
    EXPECT_EQ(400, m_pFrame->GetClientRect().Height());
    EXPECT_TRUE(m_pFrame->IsCommandChecked(AppCommand::kFitScreen));
    EXPECT_FALSE(m_pFrame->IsCommandChecked(AppCommand::kZoom100));
    // The root module has zoom 8 when the frame is at 100 %, so a frame zoom of 4 gives 32.
    EXPECT_FLOAT_EQ(4.0f * 8.0f, m_pDoc->GetSynth().GetRootModule()->GetZoom()) << "the document follows";

    // A zoom level ends fit mode and is checked.
    m_pFrame->OnCommand(AppCommand::kZoom50, 0, nullptr);
    EXPECT_FALSE(m_pFrame->IsFitMode());
    EXPECT_TRUE(m_pFrame->IsCommandChecked(AppCommand::kZoom50));
    EXPECT_EQ(200, m_pFrame->GetClientRect().Width());
}

TEST_F(AppWindowTest, FitScreenNeverDividesByLessThanOne)
{
    HeadlessSetMonitors({ CRect(0, 0, 800, 600) });
    CProgramShape shape;
    // Taken as it stands, -4 would give the ratio 800 / -4 = -200, the smaller of the two, and so
    // a negative zoom. It counts as 1 instead, and the height of 0 becomes 100.
    shape.width = -4;
    shape.height = 0;            // 100
    Load(shape);
    m_pFrame->OnCommand(AppCommand::kFitScreen, 0, nullptr);
    EXPECT_FLOAT_EQ(6.0f, m_pFrame->GetZoom()) << "min(800 / 1, 600 / 100)";
    EXPECT_TRUE(std::isfinite(m_pFrame->GetZoom()));
}

TEST(FrameCaptionTest, IsTheFileNameUpToItsFirstDot)
{
    // The caption starts after the folder part and ends at the first dot, not the last:
    // My.Synth.exe gives My. Folders are split at backslashes, also for a path such as the next
    // one.
    EXPECT_EQ(CString("My"), CMainFrame::CaptionFromModulePath("C:\\apps\\My.Synth.exe"));
    EXPECT_EQ(CString("Drone"), CMainFrame::CaptionFromModulePath("\\home\\me\\Drone"));
    EXPECT_EQ(CString("Application"), CMainFrame::CaptionFromModulePath(""));
    // Without a backslash no file name is found, and the fallback caption is used even though the
    // text holds one.
    EXPECT_EQ(CString("Application"), CMainFrame::CaptionFromModulePath("Drone.exe"));
}

// ---- Progress bar

TEST(ProgressBarTest, DrawsCentredInGreysAndOnlyWhenThePercentGrows)
{
    int count = 0;
    CProgressBarRects rects;
    // Each call counts one more module through the count reference, then answers whether the bar
    // must be drawn again.
    ASSERT_TRUE(ProgressStepRects(4, count, 300, 200, rects));
    EXPECT_EQ(1, count);
    // x = (300 - 100) / 2, y = (200 - 4) / 2 + 8.
    EXPECT_EQ(CRect(100, 106, 125, 110), rects.done);
    // One module of 4 is 25 %. The bar is 100 pixels wide, a pixel for each percent, so 25 pixels
    // are done and 75 remain.
    EXPECT_EQ(CRect(125, 106, 200, 110), rects.rest);
    // Jumps to the last step: the next call makes it 4 of 4.
    count = 3;
    ASSERT_TRUE(ProgressStepRects(4, count, 300, 200, rects));
    EXPECT_TRUE(rects.rest.IsRectEmpty()) << "at 100 % no grey rest";
    EXPECT_FALSE(ProgressStepRects(4, count, 300, 200, rects)) << "count stays at the total";
    EXPECT_EQ(4, count);
}

TEST(ProgressBarTest, TotalZeroDrawsNothing)
{
    int count = 0;
    CProgressBarRects rects;
    // A percentage of zero modules would divide by zero, so the call must answer false before that
    // and leave count alone.
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(ProgressStepRects(0, count, 300, 200, rects));
    EXPECT_EQ(0, count);
}

TEST(ProgressBarTest, ThreeHundredModulesAdvanceAtEveryThirdStep)
{
    int count = 0;
    std::vector<int> drawnAt;
    CProgressBarRects rects;
    for (int step = 1; step <= 300; step++)
    {
        // count also grows on the calls that answer false; otherwise step 3 would never be
        // reached. The whole percent is what counts: steps 1 and 2 of 300 are still 0 %, step 3 is
        // 1 %.
        if (ProgressStepRects(300, count, 300, 200, rects))
            drawnAt.push_back(step);
    }
    ASSERT_EQ(100u, drawnAt.size());
    // The first entry is 3 and the hundredth is 300, so the bar ends full.
    for (size_t i = 0; i < drawnAt.size(); i++)
        EXPECT_EQ(int(3 * (i + 1)), drawnAt[i]);
}

// ---- The view's load and notifications

TEST_F(AppWindowTest, FirstTickLoadsShowsThePanelAndBuildsTheMenus)
{
    CProgramShape shape;
    Start(shape);
    // Before the tick: LOADING on the background, no panel.
    m_pView->OnInitialUpdate();
    // Nothing has loaded yet, because the main loop has not run since the call.
    EXPECT_TRUE(m_pView->IsLoading());
    EXPECT_FALSE(m_pView->GetSchematicWnd().IsWindowVisible());
    ASSERT_TRUE(RunMainLoopUntil([this] { return !m_pView->IsLoading(); }, 5000));
    ASSERT_FALSE(m_pDoc->IsEmpty());
    EXPECT_TRUE(m_pView->GetSchematicWnd().IsWindowVisible());
    // In an exported program the panel is for use only: the schematic can be neither edited nor
    // entered.
    EXPECT_FALSE(m_pView->GetSchematicWnd().CanEdit());
    EXPECT_FALSE(m_pView->GetSchematicWnd().CanNavigate());
    EXPECT_GT(m_pView->GetProgressCount(), 0) << "a step per module loaded";
    EXPECT_LE(m_pView->GetProgressCount(), 3) << "never past the total";
    // The Mono connectors brought the audio devices: the MIDI menus went.
    const CMenu* pBar = m_pFrame->GetMenuBar();
    ASSERT_NE(nullptr, pBar);
    ASSERT_EQ(2, pBar->GetItemCount());
    EXPECT_EQ(CString("&Audio"), pBar->GetItem(0).text);
    EXPECT_EQ(CString("Zoom"), pBar->GetItem(1).text);
}

TEST_F(AppWindowTest, NotificationsZoomGoFullScreenAndQuit)
{
    // Set before the load because the sizes below are taken from this monitor.
    HeadlessSetMonitors({ CRect(0, 0, 1280, 720) });
    Load(CProgramShape());
    // The records carry the notification's number: 6 asks for 25 %, so 200 pixels become 50; 12
    // asks for 200 %, so they become 400; 13 is Fit Screen.
    CNotifyRecord zoom25(6);
    CWnd::SendNotify(m_pView.get(), 1, zoom25);
    EXPECT_EQ(50, m_pFrame->GetClientRect().Width());
    CNotifyRecord zoom200(12);
    CWnd::SendNotify(m_pView.get(), 1, zoom200);
    EXPECT_EQ(400, m_pFrame->GetClientRect().Width());
    CNotifyRecord fit(13);
    CWnd::SendNotify(m_pView.get(), 1, fit);
    EXPECT_FALSE(m_pFrame->IsFitMode()) << "Fit Screen by notification only in full screen";

    CNotifyRecord full(5);
    CWnd::SendNotify(m_pView.get(), 1, full);
    EXPECT_TRUE(m_pView->IsFullScreen());
    EXPECT_TRUE(m_pFrame->IsFullScreen());
    EXPECT_EQ(CRect(0, 0, 1280, 720), m_pFrame->GetPlacement()) << "the frame's monitor, covered";
    EXPECT_EQ(CRect(0, 0, 1280, 720), m_pView->GetPlacement());
    // Centred: the 400 x 200 panel in the middle.
    EXPECT_EQ(CPoint(440, 260), CPoint(m_pView->GetSchematicWnd().GetPlacement().left,
                                       m_pView->GetSchematicWnd().GetPlacement().top));
    // The same record that was ignored in the window now takes effect.
    CWnd::SendNotify(m_pView.get(), 1, fit);
    EXPECT_TRUE(m_pFrame->IsFitMode());
    // The command works as a switch: given in full screen, it returns to the window.
    m_pView->OnCommand(AppCommand::kFullScreen, 0, nullptr);
    EXPECT_FALSE(m_pFrame->IsFullScreen());
    EXPECT_FALSE(m_pFrame->IsFitMode()) << "leaving full screen ends fit mode";

    CNotifyRecord quit(999);
    CWnd::SendNotify(m_pView.get(), 1, quit);
    EXPECT_TRUE(m_pFrame->IsCreated()) << "the quit is posted";
    // The result is not used, since the check that follows fails in any case if the frame is still
    // there after 2000 ms.
    RunMainLoopUntil([this] { return !m_pFrame->IsCreated(); }, 2000);
    EXPECT_FALSE(m_pFrame->IsCreated());
}

struct WindowOptionCase
{
    // The option bits stored in the header, then what they must lead to: whether Escape ends the
    // program and whether a right click opens the menu.
    int32_t options;
    bool escapeQuits;
    bool contextMenu;
};

void PrintTo(const WindowOptionCase& c, std::ostream* os)
{
    PrintFields(os, c.options, c.escapeQuits, c.contextMenu);
}

class OptionBitsTest : public AppWindowTest, public ::testing::WithParamInterface<WindowOptionCase> {};

TEST_P(OptionBitsTest, EscapeAndTheContextMenuFollowTheOptionBits)
{
    const WindowOptionCase& c = GetParam();
    CProgramShape shape;
    shape.options = c.options;
    Load(shape);
    // The counter is not reset between tests, so the menu is judged by the difference.
    const int shown = HeadlessMenusShown();
    // Queued before the press, so that a menu opened by it finds its answer waiting.
    HeadlessQueueMenuChoice(0);
    // A right click reaches the view only because Start set the stand-alone flag; without it the
    // schematic window would not pass the press to its parent.
    HeadlessMouseButton(&m_pView->GetSchematicWnd(), 3, true, CPoint(20, 20));
    HeadlessMouseButton(&m_pView->GetSchematicWnd(), 3, false, CPoint(20, 20));
    EXPECT_EQ(c.contextMenu ? shown + 1 : shown, HeadlessMenusShown());
    if (c.contextMenu)
    {
        // Looked at only when a menu was opened by this click; otherwise the last menu could be
        // another test's.
        EXPECT_EQ(CString("100%"), HeadlessLastMenu()->GetItem(3).text);
    }

    // Escape that does not quit belongs to the panel: its key components
    // get it.
    struct CKeyLog : CKeyListener
    {
        void OnKey(int keyCode, int, int) override { keys.push_back(keyCode); }
        std::vector<int> keys;
    } downs;
    // The engine is given the address of a local object, so it must be taken off again before this
    // test returns: the document lives on until TearDown.
    m_pDoc->GetSynth().AddKeyDownInst(&downs);
    HeadlessKey(&m_pView->GetSchematicWnd(), VK_ESCAPE, true);
    HeadlessKey(&m_pView->GetSchematicWnd(), VK_ESCAPE, false);
    m_pDoc->GetSynth().RemoveKeyDownInst(&downs);
    // An Escape that quits must not reach the panel's components as well; one that does not quit
    // arrives once, on the press and not on the release.
    EXPECT_EQ(c.escapeQuits ? std::vector<int> {} : std::vector<int> { VK_ESCAPE }, downs.keys);
    // Gives the close that Escape asked for time to happen, and shows that no close comes when the
    // bit is off.
    RunMainLoopFor(20);
    EXPECT_EQ(!c.escapeQuits, m_pFrame->IsCreated());
}

// The first row has no bits, and each other row sets just one, so an effect can be traced to its
// bit. The context menu is on unless its bit forbids it, while quitting is off unless its bit
// allows it.
INSTANTIATE_TEST_SUITE_P(Table, OptionBitsTest, ::testing::Values(
    WindowOptionCase{ 0, false, true },
    WindowOptionCase{ kOptionEscapeQuits, true, true },
    WindowOptionCase{ kOptionNoContextMenu, false, false }), PrintedName());

TEST_F(AppWindowTest, EmptyPayloadShowsTheEmptyPicture)
{
    CProgramShape shape;
    shape.payload = false;
    Load(shape);
    EXPECT_TRUE(m_pDoc->IsEmpty());
    EXPECT_FALSE(m_pView->GetSchematicWnd().IsWindowVisible());
    // Forces a fresh paint after the load, so the surface compared below does not still show the
    // loading text.
    m_pView->Invalidate(true);
    m_pView->UpdateWindow();
    const gfx::Bitmap* pScreen = m_pView->GetScreenSurface();
    ASSERT_NE(nullptr, pScreen);
    auto pPicture = LoadAppBitmap(kEmptyDocumentBitmap);
    // Picture and screen are read at the same coordinates, so the picture must be drawn unscaled
    // from the view's top left corner.
    for (CPoint p : { CPoint(20, 20), CPoint(100, 50), CPoint(5, 95) })
    {
        gfx::Color expected;
        gfx::Color shown;
        pPicture->GetPixel(p.x, p.y, &expected);
        pScreen->GetPixel(p.x, p.y, &shown);
        EXPECT_EQ(expected.GetValue(), shown.GetValue()) << p.x << "," << p.y;
    }
    const CMenu* pBar = m_pFrame->GetMenuBar();
    // With no document there is nothing to play, so the Audio menu is gone as well.
    ASSERT_EQ(1, pBar->GetItemCount()) << "only Zoom stays";
}

TEST_F(AppWindowTest, PanelLessSchematicStillLoadsButShowsThePicture)
{
    CProgramShape shape;
    shape.panel = false;
    Load(shape);
    // IsEmpty tells whether there is a panel to show, not whether something was loaded: here the
    // module is present and the document still counts as empty.
    EXPECT_TRUE(m_pDoc->HasTopModule());
    EXPECT_TRUE(m_pDoc->IsEmpty());
    EXPECT_FALSE(m_pView->GetSchematicWnd().IsWindowVisible());
}

TEST_F(AppWindowTest, CloseDuringTheLoadWaitsForItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(Start(CProgramShape()));
    m_pView->OnInitialUpdate();
    // The close is remembered, not refused. The view needs the document until the load ends, and
    // the frame goes then without a second request.
    m_pFrame->OnClose();
    EXPECT_TRUE(m_pFrame->IsCreated()) << "the loader still needs the document";
    ASSERT_TRUE(RunMainLoopUntil([this] { return !m_pView->IsLoading(); }, 5000));
    // Checked without another run of the loop, so the frame must already be gone when loading is
    // reported as over.
    EXPECT_FALSE(m_pFrame->IsCreated());
    EXPECT_TRUE(m_pDoc->HasTopModule());
}

// ---- The driver's reset request

TEST_F(AppWindowTest, DriverResetRequestRestartsTheAsioDriverThroughTheMainWindow)
{
    // One simulated driver that counts how often it is made.
    auto pMade = std::make_shared<int>(0);
    // The host is one object for the whole process, so the driver table set here must be put back
    // at the end of the test.
    InstallAsioDriverHost();
    CAsioDriverHost& host = CAsioDriverHost::Instance();
    host.SetDriverTable(CountedSimulatedDriver(pMade));
    ASSERT_NO_FATAL_FAILURE(Load(CProgramShape()));

    // Nothing selected: the request is answered and does nothing.
    EXPECT_EQ(1, host.Message(3, 0));
    RunMainLoopFor(50);
    EXPECT_EQ(0, *pMade);

    // The Audio menu's first ASIO entry opens the driver; a reset request
    // from the driver closes it and opens it again.
    m_pFrame->SendCommand(33100);
    // Exactly one driver: choosing the entry must not open it twice.
    ASSERT_EQ(1, *pMade);
    ASSERT_TRUE(host.IsOpen());
    // The restart makes the driver a second time, which is why the count is 2 from here on.
    ExpectResetRequestRestartsTheDriver(host, *pMade, m_pDoc->GetSynth());

    // Once the window has gone nobody answers the request.
    m_pView.reset();
    m_pFrame.reset();
    host.Message(3, 0);
    RunMainLoopFor(50);
    // A third driver would mean that the request was still carried out without a main window.
    EXPECT_EQ(2, *pMade);
    // Closes the audio before the table is replaced, so that no driver from the counting table is
    // still in use. TearDown calls it again, which must do no harm.
    StopDocumentAudio();
    host.SetDriverTable(DefaultAudioDrivers());
}

// ---- Command line and splash

TEST(CommandLineTest, OptionsTakeTheirValues)
{
    // An option takes the next argument as its value unless that one is an option itself: -a is
    // followed by -b and gets TRUE, -b gets 5. A slash starts an option just as a dash does.
    const char* argv[] = { "prog", "-nologo", "-a", "-b", "5", "/Size", "file.txt" };
    CCommandLineInfoEx info;
    info.ParseCommandLine(7, argv);
    CString value;
    ASSERT_TRUE(info.GetOption("nologo", value));
    EXPECT_EQ(CString("TRUE"), value);
    ASSERT_TRUE(info.GetOption("a", value));
    EXPECT_EQ(CString("TRUE"), value);
    ASSERT_TRUE(info.GetOption("b", value));
    EXPECT_EQ(CString("5"), value);
    ASSERT_TRUE(info.GetOption("Size", value));
    EXPECT_EQ(CString("file.txt"), value);
    EXPECT_FALSE(info.HasOption("NoLogo")) << "names are case-sensitive";
    EXPECT_FALSE(info.HasOption("size"));
    EXPECT_EQ(CString("5"), info.GetFileName()) << "the shell reads plain parameters too: the first is its file";
}

TEST_F(AppWindowTest, NologoKeepsTheSplashAway)
{
    ASSERT_NO_FATAL_FAILURE(Start(CProgramShape()));
    const char* plain[] = { "prog" };
    CCommandLineInfoEx none;
    none.ParseCommandLine(1, plain);
    // The splash keeps the command line it was last given, so one without options is set first.
    SetSplashCommandLine(none);
    CSplashWnd* pSplash = StartSplash(kSplashBitmap, 100, 0, "Hello");
    ASSERT_NE(nullptr, pSplash);
    EXPECT_EQ(pSplash, GetShownSplash());
    EXPECT_TRUE(RunMainLoopUntil([] { return GetShownSplash() == nullptr; }, 2000)) << "gone after its time";

    const char* nologo[] = { "prog", "-nologo" };
    CCommandLineInfoEx info;
    info.ParseCommandLine(2, nologo);
    SetSplashCommandLine(info);
    // The same call as before but for the text, so the null result comes from -nologo.
    EXPECT_EQ(nullptr, StartSplash(kSplashBitmap, 100, 0, ""));
    // kIgnoreCommandLine sets -nologo aside, so here the null result can only come from the
    // unknown picture number.
    EXPECT_EQ(nullptr, StartSplash(12345, 100, CSplashWnd::kIgnoreCommandLine, "")) << "no such picture";
    // Put back because the setting outlives the test and would suppress later splashes.
    SetSplashCommandLine(CCommandLineInfoEx());
}

// ---- Control site and plug-in dialog

TEST(ControlSiteTest, LeavesTheBrowsersMenuAndSwallowsItsMessages)
{
    // Any address will do as a container, since the test only compares the pointer that the
    // manager remembers.
    int container = 0;
    std::unique_ptr<ROleControlSite> pSite = ROccManager::Instance().CreateSite(&container);
    // The caller owns the site; the manager only remembers which one it made last.
    EXPECT_EQ(pSite.get(), ROccManager::Instance().GetLastSite());
    EXPECT_EQ(&container, ROccManager::Instance().GetLastContainer());
    // The two answers work in opposite ways: "false" says the host showed no menu, so the browser
    // shows its own, while "ok" to a message or a help request says it was dealt with, so the
    // browser shows nothing.
    EXPECT_EQ(kSiteFalse, pSite->ShowContextMenu());
    CDocHostInfo info;
    EXPECT_EQ(kSiteOk, pSite->GetHostInfo(info));
    EXPECT_EQ(20u, info.size);
    EXPECT_EQ(0u, info.flags);
    EXPECT_EQ(kSiteOk, pSite->ShowMessage());
    EXPECT_EQ(kSiteOk, pSite->ShowHelp());
    EXPECT_EQ(kSiteNotImplemented, pSite->Unanswered());
}
