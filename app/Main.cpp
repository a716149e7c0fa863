// Process entry of the run-time: start-up with the payload of its own file,
// the frame and its view (on the display when there is one, else
// headless), the document load on the view's first 200 ms tick, the engine
// playing on the driver the schematic chose, and the shutdown order. The
// classes are in the app library.
#include "app/CommandLineInfo.h"
#include "platform/file/PosixPath.h"
#include "app/EditFrame.h"
#include "app/Exporter.h"
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "app/ExeView.h"
#include "app/MainFrame.h"
#include "app/Splash.h"
#include "audio/OscTables.h"
#include "components/Registry.h"
#include "components/stream/InstVst2.h"
#include "core/InstFactory.h"
#include "core/SyncEvent.h"
#include "platform/settings/SettingsStore.h"
#include "settings/ProcessFlags.h"
#include "platform/thread/MainLoop.h"
#include "platform/thread/QuitSignals.h"
#include "platform/thread/Timers.h"
#include "platform/ui/MessageService.h"
#include "platform/webview/WebPageView.h"
#include "platform/window/Menu.h"
#include "platform/window/UserInterface.h"
#include "platform/window/Window.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace
{
// The exit status: whether the schematic played. A script that starts the
// program can tell a run that played from one where nothing did (no
// schematic, a damaged one, no driver running, a quit during the load) or
// where the sound stopped early (a full disk, a JACK server gone).
constexpr int kExitPlayed = 0;
constexpr int kExitFailed = 1;

bool IsTestHookSet(const char* pName)
{
    const char* pValue = std::getenv(pName);
    return pValue != nullptr && *pValue != '\0';
}

// One line for whoever started the run-time from a terminal.
void SayOnConsole(const CString& text)
{
    std::printf("%s\n", text.GetString());
    std::fflush(stdout);
}

// Test hooks that let a test signal a run at a known point of its load.
// With SCHEMATIC_TEST_HOLD_LOAD set in the environment, the load stops
// where the top module's record begins, says "Load held" on standard
// output and goes on once SIGINT or SIGTERM has arrived. With
// SCHEMATIC_TEST_HOLD_PLAY set, the load says "Loading" there and goes on
// at once; once it is done (its drivers opened) the run says "Play held"
// and waits for the signal before it plays: one signal sent in between
// lands while the drivers open, and the run ends quietly wherever it lands.
void HoldLoadForTest(CEXEView& view)
{
    const bool hold = IsTestHookSet("SCHEMATIC_TEST_HOLD_LOAD");
    const bool say = IsTestHookSet("SCHEMATIC_TEST_HOLD_PLAY");
    if (!hold && !say)
        return;
    view.SetStepObserver([hold, said = false]() mutable
    {
        if (said)
            return;
        said = true;
        SayOnConsole(hold ? "Load held" : "Loading");
        if (hold)
            WaitForQuitRequest();
    });
}

void HoldPlayForTest()
{
    if (!IsTestHookSet("SCHEMATIC_TEST_HOLD_PLAY"))
        return;
    SayOnConsole("Play held");
    WaitForQuitRequest();
}

// A test hook: with SCHEMATIC_TEST_HOLD_BUSY set in the environment, the
// engine stays busy once the load has ended, as during a long document
// operation, and the run says "Busy held" on standard output. The panel
// shows and hears input as usual, so a test can see which of it the busy
// rule lets through.
void HoldBusyForTest(CEXEDoc& doc)
{
    if (!IsTestHookSet("SCHEMATIC_TEST_HOLD_BUSY"))
        return;
    doc.GetSynth().SetBusy(true);
    SayOnConsole("Busy held");
}

// A test hook: with SCHEMATIC_TEST_HOLD_SHUTDOWN set in the environment,
// the shutdown stops once the run has ended (the document still open),
// says "Shutdown held" on standard output and never goes on, as a driver
// that does not close would hold it: only the quit signals end the process.
void HoldShutdownForTest()
{
    if (!IsTestHookSet("SCHEMATIC_TEST_HOLD_SHUTDOWN"))
        return;
    SayOnConsole("Shutdown held");
    for (;;)
        ::pause();
}

// The program's own file, where an export appended the payload.
CString OwnExecutablePath(const char* argv0)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? CString(buffer, static_cast<int>(length)) : CString(argv0);
}

// The run after start-up, on the main thread: the view loads on its first
// tick and calls LoadAndPlay, then a watch every 10 ms for a quit signal, the end of an offline render
// and a driver that stopped by itself (a JACK server gone, an offline file
// that could not be written: the driver host has said why). Without a
// display nothing is left to show once the sound ends, so the run ends
// there, with status 1 when the sound did not end as it should.
// The plug-ins of the loaded schematic that could not be loaded, in one
// message; nothing when every one loaded (the editor's frame says it in
// its own box).
void ReportMissingPlugins(CEXEDoc& doc)
{
    const CString text = CInstVst2::MissingPluginsReport(doc.GetTopModule());
    if (!text.IsEmpty())
        ShowMessage(text, MB_OK | MB_ICONWARNING);
}

class CPlayer
{
public:
    static constexpr TimerId kWatchTimer = 2;
    // Short: a console render ends this long after its file is written at most.
    static constexpr unsigned kWatchPeriodMs = 10;

    // hasAudioMenu: whether the window offers the drivers (a run that
    // plays nothing then says so on the console and leaves the choice to
    // the user instead of stopping the window with a message box).
    CPlayer(CEXEDoc& doc, std::function<bool()> hasAudioMenu) : m_doc(doc), m_hasAudioMenu(std::move(hasAudioMenu)) {}
    ~CPlayer() { KillTimers(this); }
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    void Start()
    {
        SetTimer(this, kWatchTimer, kWatchPeriodMs, [this](TimerId) { Watch(); });
    }

    // kExitPlayed once the schematic played, else kExitFailed.
    int GetExitCode() const { return m_exitCode; }

    // The view has loaded the document (a damaged stream is reported).
    void LoadAndPlay()
    {
        if (IsQuitRequested())
        {
            // Asked to end while it loaded: nothing has played, and what the
            // drivers did meanwhile is no news to whoever ended the run.
            End();
            return;
        }
        if (!m_doc.HasTopModule())
        {
            EndWithoutDisplay(kExitFailed);
            return;
        }
        ReportMissingPlugins(m_doc);
        // After what the load posted: a driver that failed to open has
        // posted its report, which comes first.
        PostToMainThread([this] { ReportPlayback(); });
    }

    void ReportPlayback()
    {
        m_reported = true;
        if (GetPlayback() == EPlayback::stopped)
        {
            // A driver chosen later in the Audio menu plays at once.
            StartHeldAudio();
            CString text;
            text.Format("The schematic \"%s\" is loaded, but no audio driver runs: nothing plays.",
                        m_doc.GetTitle().GetString());
            if (HasDisplay() && m_hasAudioMenu())
                std::fprintf(stderr, "%s Choose a driver in the Audio menu.\n", text.GetString());
            else if (HasDisplay() && m_doc.IsControlPanel())
                // A control or data panel has nothing to play: its window
                // opens without a box to dismiss.
                std::fprintf(stderr, "The schematic \"%s\" has no audio output: nothing plays.\n",
                             m_doc.GetTitle().GetString());
            else
                ShowMessage(text, MB_OK | MB_ICONWARNING);
            EndWithoutDisplay(kExitFailed);
            return;
        }
        StartPlaying();
    }

private:
    void StartPlaying()
    {
        m_playing = true;
        m_exitCode = kExitPlayed;
        CString text;
        text.Format("Playing \"%s\" on the audio driver \"%s\"", m_doc.GetTitle().GetString(),
                    GetPlayingDriverName().GetString());
        SayOnConsole(text + (IsOfflineDriverLoaded() ? CString("") : CString("; Ctrl+C ends it")));
        // The schematic is loaded and compiled: a held offline render may
        // begin, and whatever it reports comes after the line above.
        StartHeldAudio();
    }

    void Watch()
    {
        if (IsQuitRequested())
        {
            End();
            return;
        }
        // A window left open without sound plays once the user has chosen
        // a driver in its menu.
        if (m_reported && !m_playing && GetPlayback() != EPlayback::stopped)
            StartPlaying();
        if (!m_playing || m_ended)
            return;
        const EPlayback playback = GetPlayback();
        if (playback == EPlayback::playing)
            return;
        m_ended = true;
        if (playback != EPlayback::offlineFinished)
        {
            EndWithoutDisplay(kExitFailed);
            return;
        }
        CString text;
        text.Format("Offline audio written to %s", PathForDisplay(ReadOfflineDriverSetup().filePath.c_str()).c_str());
        SayOnConsole(text);
        EndWithoutDisplay(kExitPlayed);
    }

    // The status is kept either way: a window left open ends with it later.
    void EndWithoutDisplay(int exitCode)
    {
        m_exitCode = exitCode;
        if (!HasDisplay())
            End();
    }

    // Work posted before (messages above all) still runs.
    void End()
    {
        KillTimers(this);
        PostToMainThread([] { QuitMainLoop(); });
    }

    CEXEDoc& m_doc;
    std::function<bool()> m_hasAudioMenu;
    bool m_reported = false;            // the load's report is done
    bool m_playing = false;
    bool m_ended = false;               // the playback ended by itself
    int m_exitCode = kExitFailed;
};

// The window, its view and the run; the exit status.
int RunDocument(CEXEDoc& doc)
{
    CMainFrame frame;
    CEXEView view(doc, frame);
    frame.SetView(&view);
    if (!frame.Create() || !view.Create())
    {
        ShowMessage("The application window could not be created.", MB_OK | MB_ICONERROR);
        return kExitFailed;
    }
    SetSplashMainWindow(&frame);
    frame.SetClosedCallback([] { QuitMainLoop(); });
    HoldLoadForTest(view);
    CPlayer player(doc, [&frame]
    {
        const CMenu* pBar = frame.GetMenuBar();
        for (int i = 0; pBar != nullptr && i < pBar->GetItemCount(); i++)
        {
            if (pBar->GetItem(i).text == "&Audio")
                return true;
        }
        return false;
    });
    view.SetLoadedCallback([&player, &doc]
    {
        HoldBusyForTest(doc);
        HoldPlayForTest();
        player.LoadAndPlay();
    });
    view.OnInitialUpdate();
    // As a frame activates its view: the keyboard goes to the view, and
    // from it to the panel once the panel is shown.
    frame.SetFocus();
    player.Start();
    RunMainLoop();
    SetSplashMainWindow(nullptr);
    return player.GetExitCode();
}

// `runtime -edit <file>`: the file opened in the editor's frame; the run
// ends when the frame closes (or at a quit signal, which keeps unsaved
// changes out of the file as a quit without saving would).
int RunEditor(const CString& path)
{
    SetDefaultMessageCaption(CEditFrame::kEditorName);
    CEXEDoc doc;
    RegisterSineTable();
    CString error;
    if (!doc.OpenForEdit(path.Std(), &error))
    {
        ShowMessage(error, MB_OK | MB_ICONERROR);
        return kExitFailed;
    }
    if (!HasDisplay())
    {
        ShowMessage("Editing needs a display: nothing was opened.", MB_OK | MB_ICONERROR);
        return kExitFailed;
    }
    // A held offline render begins now: the schematic runs as it is edited.
    StartHeldAudio();
    CEditFrame frame(doc);
    if (!frame.Create())
    {
        ShowMessage("The editor's window could not be created.", MB_OK | MB_ICONERROR);
        return kExitFailed;
    }
    frame.SetClosedCallback([] { QuitMainLoop(); });
    frame.SetFocus();
    // Once the frame shows: one box over it for the whole schematic.
    PostToMainThread([&frame] { frame.ReportMissingPlugins(); });
    struct CQuitWatch
    {
        ~CQuitWatch() { KillTimers(this); }
    } watch;
    SetTimer(&watch, CPlayer::kWatchTimer, CPlayer::kWatchPeriodMs, [](TimerId) {
        if (IsQuitRequested())
            QuitMainLoop();
    });
    SayOnConsole("Editing " + path);
    RunMainLoop();
    return kExitPlayed;
}
}

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread inherits the mask.
    InstallQuitSignals();
    // A file-size limit makes a write fail (and the writer say so) instead
    // of killing the process mid-render.
    std::signal(SIGXFSZ, SIG_IGN);
    // The main thread first: GTK, timers and posted work all belong to it.
    InitMainThread();
    // The window goes to the display when there is one; without one the
    // run is headless and plays as a console program.
    const char* pDisplay = std::getenv("DISPLAY");
    const char* pWayland = std::getenv("WAYLAND_DISPLAY");
    InitUserInterface((pDisplay && *pDisplay) || (pWayland && *pWayland));
    // Headless, the window is never seen: it paints nothing. On a display
    // the HTML dialog shows its page in WebKit (loaded with its first page).
    if (!HasDisplay())
        SetHeadlessPicturesKept(false);
    else
        InstallWebPageView();
    // `runtime -edit <file>` leaves the application-mode and stand-alone
    // flags clear for good: the schematic window edits.
    CCommandLineInfoEx commandLine;
    commandLine.ParseCommandLine(argc, argv);
    CString editPath;
    const bool editing = commandLine.HasOption("edit");
    if (editing && !commandLine.GetOptionValue("edit", editPath))
    {
        std::fprintf(stderr, "Usage: %s -edit <schematic file>\n", argv[0]);
        return kExitFailed;
    }
    if (!editing)
        SetStandAlone(true);
    // A damaged settings file is set aside and reported once, in a message box.
    CSettingsStore::Instance().SetReportHook([](const std::string& text)
    {
        ShowMessage(CString(text.c_str()), MB_OK | MB_ICONWARNING);
    });

    // Every component family with the factory, before anything is loaded;
    // the main thread's services the components rely on.
    RegisterAllKinds(CInstFactory::Instance());
    SyncEventQueue::Instance().Start();
    InstallRunTimeAudio();
    // The export buttons of the editor's schematic window reach it.
    InstallExporter();

    CEXEApp app;
    if (!app.InitInstance(OwnExecutablePath(argv[0]), editing))
    {
        app.ExitInstance();
        return kExitFailed;
    }
    int exitCode = kExitFailed;
    if (editing)
    {
        // The file named is the document, not the schematic this program
        // may carry.
        FreeSchematicFile();
        exitCode = RunEditor(editPath);
    }
    else if (IsSchematicRefused())
    {
        // Reported by the start-up, in one message.
    }
    else if (GetSchematicFile() == nullptr && !HasDisplay())
    {
        ShowMessage("This run-time carries no schematic yet: there is nothing to load or play.",
                    MB_OK | MB_ICONINFORMATION);
    }
    else
    {
        // The document exists before the first tick, as the framework makes
        // it; code loaded with the schematic may name the sine table, so its
        // address is registered with the engine's tables. On a display a
        // run-time without a schematic opens its window on the empty
        // picture.
        if (GetSchematicFile() == nullptr)
            std::fprintf(stderr, "This run-time carries no schematic yet: there is nothing to load or play.\n");
        CEXEDoc doc;
        RegisterSineTable();
        SetSplashCommandLine(commandLine);
        exitCode = RunDocument(doc);
        HoldShutdownForTest();
        // The document (its audio stopped and its MIDI ports closed first)
        // goes before the application's shutdown.
    }
    app.ExitInstance();
    return exitCode;
}
