// The plug-in component's trials as a schematic's load meets them: a load
// trial that hangs leaves the main loop running (its timers fire during
// the load) and its refusal is kept, so the next load of the same file
// takes no trial; an editor trial that hangs runs while the load goes on,
// and the next schematic holding the plug-in opens its editor (here: the
// list with the reason) at once; a component deleted from the main loop
// while its plug-in is tried is left alone by its load, whose trial's
// answer is still kept. A first load chosen by a click: its face says
// "Trying plugin..." from the trial's start, and a click during the trial
// is answered at once, in a window of its own that closes when the trial
// ends. The list that takes the place of an editor whose trial ran out is
// as large as once that answer is kept, the first time and every later
// time, also under a real window manager on a display of the test's own
// (with Debian's IEM plug-ins where installed). Each runs in a child process (GTK, the
// main thread and the trials stay out of the other tests).
#include "CodeEditFixture.h"
#include "PluginChangeHost.h"

#include "components/stream/InstVst2.h"
#include "core/MouseEvent.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/vst/DlgVstGui.h"
#include "platform/vst/ParamListWindow.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/window/UserInterface.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/CaseNames.h"
#include "tests/support/HeldDisplay.h"
#include "tests/support/ManagedDisplay.h"
#include "tests/support/TrialResultsFile.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
const std::string s_trialsFile = TestTrialResultsFile();
using Clock = std::chrono::steady_clock;

class Vst2TrialsComponentTest : public CodeEditFixture
{
protected:
    void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "threadsafe"; }

    // A plugins folder of its own holding a copy of a test plug-in (a new
    // file, so never tried before), and the record a schematic keeps of a
    // component hosting it.
    void PrepareFolder(const std::string& plugin, const std::string& file)
    {
        PrepareFolderWith(std::string(VST2_TEST_PLUGINS) + "/" + plugin + ".so", file);
    }

    void PrepareFolderWith(const std::string& source, const std::string& file)
    {
        std::string pattern = (fs::temp_directory_path() / "vst2-component-trials-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::_Exit(3);
        m_folder = pattern;
        fs::copy_file(source, m_folder + "/" + file);
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(m_folder);
        unsetenv("VST_PATH");
        CArchive out(&m_record, CArchive::store);
        out << int32_t(0) << CString(file.c_str()) << uint8_t(3) << uint8_t(3);
        out.Close();
    }

    // A component loaded from the record, as a schematic's load makes it;
    // *pTook: how long its load held the caller.
    CInstVst2* LoadFromRecord(Clock::duration* pTook)
    {
        CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 0, 0);
        m_h.Module()->GetContents()->AddInstance(pInst);
        auto* p = dynamic_cast<CInstVst2*>(pInst);
        s_loading = p;
        m_record.SeekToBegin();
        CArchive in(&m_record, CArchive::load);
        const auto start = Clock::now();
        p->LoadData(in, 0);
        *pTook = Clock::now() - start;
        return p;
    }

    // A GLib timer due in 200 ms: when it fired. It also notes whether the
    // component being loaded was trying its plug-in then, and saves its
    // face as it was (named face, when not empty).
    static Clock::time_point* StartTimer(const std::string& face)
    {
        static Clock::time_point s_fired;
        static std::string s_face;
        s_fired = Clock::time_point();
        s_face = face;
        s_sawTrying = false;
        g_timeout_add(
            200,
            [](gpointer) {
                s_fired = Clock::now();
                s_sawTrying = s_loading && s_loading->IsTrying();
                if (s_loading && !s_face.empty())
                    SaveFace(*s_loading, s_face);
                return G_SOURCE_REMOVE;
            },
            nullptr);
        return &s_fired;
    }

    static void SaveFace(CInstVst2& component, const std::string& name)
    {
        constexpr float kZoom = 12.0f;
        int x, y, w, h;
        component.GetRect(&x, &y, &w, &h, kZoom);
        auto canvas = gfxtest::Canvas(x + w + 24, y + h + 24, 0xFF505050);
        {
            gfx::Graphics g(canvas.get());
            component.Draw(g, kZoom, nullptr, nullptr);
        }
        canvas->Save(BuildFolderFile(name).c_str(), "image/png");
    }

    // A component placed on the board, empty.
    CInstVst2* Place(int y)
    {
        CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 0, y);
        m_h.Module()->GetContents()->AddInstance(pInst);
        return dynamic_cast<CInstVst2*>(pInst);
    }

    static void Click(CInstVst2& component)
    {
        MouseEvent click{};
        click.m_kind = MouseLDown;
        component.OnEditMouse(&click);
    }

    [[noreturn]] void CheckListSizesAfterAnEditorTrial(const std::string& file, const std::string& picture);

    static inline CInstVst2* s_loading = nullptr;
    static inline bool s_sawTrying = false;

    void TearDown() override
    {
        if (!m_folder.empty())
        {
            std::error_code ignored;
            fs::remove_all(m_folder, ignored);
        }
    }

    std::string m_folder;
    CMemFile m_record;
};

TEST_F(Vst2TrialsComponentTest, ALoadTrialThatHangsLeavesTheMainLoopRunningAndItsRefusalIsKept)
{
    EXPECT_EXIT(
        {
            if (!InitMainThread())
                std::_Exit(10);
            PrepareFolder("hangprocess", "hangs.so");
            const Clock::time_point* pFired = StartTimer("vst2_component_trying.png");
            const auto before = Clock::now();
            Clock::duration took{};
            CInstVst2* p = LoadFromRecord(&took);
            // The trial hung for its whole time; the timer fired during it,
            // near its time, and saw the component trying its plug-in.
            if (took < std::chrono::seconds(4))
                std::_Exit(11);
            if (*pFired == Clock::time_point() || *pFired - before > std::chrono::milliseconds(2000) ||
                !s_sawTrying)
                std::_Exit(12);
            if (p->GetPlugin() || !p->HasLoadFailed() || p->IsTrying() ||
                std::string(p->GetLoadError().GetString()).find("hung") == std::string::npos)
            {
                std::fprintf(stderr, "error: %s\n", p->GetLoadError().GetString());
                std::_Exit(13);
            }
            if (p->GetInputCount() != 3 || p->GetOutputCount() != 3)
                std::_Exit(14);
            // The next schematic with the same file: the kept refusal,
            // without a trial (a trial would hang for seconds again).
            CInstVst2* q = LoadFromRecord(&took);
            if (took > std::chrono::milliseconds(2500))
                std::_Exit(15);
            if (q->GetPlugin() || q->GetLoadError() != p->GetLoadError())
                std::_Exit(16);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2TrialsComponentTest, ASchematicWhoseEditorTrialHangsOpensAgainWithoutWaitingForIt)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            PrepareFolder("editorhangs", "hangs.so");
            const auto before = Clock::now();
            const Clock::time_point* pFired = StartTimer("");
            Clock::duration took{};
            CInstVst2* p = LoadFromRecord(&took);
            // Loaded; its editor is on trial while the load has returned.
            auto* pEditor = dynamic_cast<CDlgVstGui*>(p->GetEditor());
            if (!p->GetPlugin() || !pEditor)
                std::_Exit(11);
            if (!pEditor->IsPending() || took > std::chrono::milliseconds(2500))
                std::_Exit(12);
            RunMainLoopUntil([&]() { return *pFired != Clock::time_point(); }, 2500);
            if (*pFired == Clock::time_point() || !pEditor->IsPending() ||
                *pFired - before > std::chrono::milliseconds(2500))
                std::_Exit(13);
            RunMainLoopUntil([&]() { return !pEditor->IsPending(); }, 15000);
            const std::string reason = pEditor->GetNoUiReason();
            if (pEditor->IsEditorOpen() || reason.find("hung") == std::string::npos)
            {
                std::fprintf(stderr, "reason: %s\n", reason.c_str());
                std::_Exit(14);
            }
            // The second opening: both trials' answers are kept; the editor
            // is refused with the same reason at once.
            CInstVst2* q = LoadFromRecord(&took);
            auto* pSecond = dynamic_cast<CDlgVstGui*>(q->GetEditor());
            if (!q->GetPlugin() || !pSecond || pSecond->IsPending() || pSecond->GetNoUiReason() != reason)
                std::_Exit(15);
            if (took > std::chrono::milliseconds(2500))
                std::_Exit(16);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2TrialsComponentTest, AComponentDeletedWhileItsPluginIsTriedIsLeftAlone)
{
    EXPECT_EXIT(
        {
            if (!InitMainThread())
                std::_Exit(10);
            PrepareFolder("hangprocess", "hangs.so");
            // The component goes from the main loop while its load waits
            // for the trial (as a person's delete would): the load then
            // returns without touching it.
            static CInstVst2* s_victim = nullptr;
            static CStreamHarness* s_harness = nullptr;
            s_harness = &m_h;
            g_timeout_add(
                200,
                [](gpointer) {
                    if (s_victim && s_victim->IsTrying())
                    {
                        s_harness->Module()->GetContents()->RemoveInst(s_victim);
                        delete s_victim;
                        s_victim = nullptr;
                    }
                    return G_SOURCE_REMOVE;
                },
                nullptr);
            CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 0, 0);
            m_h.Module()->GetContents()->AddInstance(pInst);
            s_victim = dynamic_cast<CInstVst2*>(pInst);
            m_record.SeekToBegin();
            CArchive in(&m_record, CArchive::load);
            pInst->LoadData(in, 0);
            if (s_victim)
                std::_Exit(11);     // the timer did not find it trying
            // The trial's answer was still kept for the next load.
            Clock::duration took{};
            CInstVst2* q = LoadFromRecord(&took);
            if (q->GetPlugin() || took > std::chrono::milliseconds(2500) ||
                std::string(q->GetLoadError().GetString()).find("hung") == std::string::npos)
                std::_Exit(12);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The schematic window as the component's load meets it: whether the
// component was being tried at each repaint of the board it asked for.
class CTryingWatchHost : public CChangeHost
{
public:
    using CChangeHost::CChangeHost;
    void RedrawAllNow() override
    {
        CChangeHost::RedrawAllNow();
        (m_pWatched && m_pWatched->IsTrying() ? m_whileTrying : m_after)++;
    }
    CInstVst2* m_pWatched = nullptr;
    int m_whileTrying = 0;
    int m_after = 0;
};

TEST_F(Vst2TrialsComponentTest, AFirstLoadSaysTryingAtOnceAndAClickDuringItIsAnsweredWithoutHoldingIt)
{
    EXPECT_EXIT(
        {
            if (!InitMainThread())
                std::_Exit(10);
            PrepareFolder("hangprocess", "hangs.so");
            CTryingWatchHost host(m_h.Synth());
            CMessageRecorder messages;
            CInstVst2* p = Place(0);
            host.m_pWatched = p;
            s_loading = p;
            // Two clicks during the trial (a user clicking again because
            // nothing seems to happen): each answered at once.
            static size_t s_saidAtFirst = 0;
            static size_t s_saidAtSecond = 0;
            static CMessageRecorder* s_pMessages = &messages;
            g_timeout_add(
                300,
                [](gpointer) {
                    if (!s_loading->IsTrying())
                        return G_SOURCE_REMOVE;
                    Click(*s_loading);
                    (s_saidAtFirst == 0 ? s_saidAtFirst : s_saidAtSecond) = s_pMessages->GetCount();
                    return s_saidAtSecond == 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
                },
                nullptr);
            const auto start = Clock::now();
            if (p->LoadPlugin("hangs.so"))
                std::_Exit(11);
            // The board was repainted as the trial began, showing
            // "Trying plugin...", and again once it ended.
            if (host.m_whileTrying < 1 || host.m_after < 1)
            {
                std::fprintf(stderr, "repaints while trying %d, after %d\n", host.m_whileTrying, host.m_after);
                std::_Exit(12);
            }
            // Each click was told, while the trial went on, what is under
            // way; the clicks held the trial up no longer than its limit.
            if (s_saidAtFirst != 1 || s_saidAtSecond != 2)
            {
                std::fprintf(stderr, "said %zu, then %zu\n", s_saidAtFirst, s_saidAtSecond);
                std::_Exit(13);
            }
            // It says the limits the trials keep: the load's, and, for an
            // editor never tried, the editor's after it.
            const std::string said = messages.GetMessages()[0].text.GetString();
            const std::string load = "The trial ends within " + std::to_string(CHostedPlugin::kProbeTimeoutMs / 1000) +
                                     " seconds; then the plugin is loaded and its window opens.";
            const std::string editor = "the window first tries it, for up to " +
                                       std::to_string(CDlgVstGui::kEditorTrialMs / 1000) + " seconds more";
            if (said.find("hangs.so is being tried") == std::string::npos || said.find(load) == std::string::npos ||
                said.find(editor) == std::string::npos)
            {
                std::fprintf(stderr, "said: %s\n", said.c_str());
                std::_Exit(14);
            }
            if (Clock::now() - start > std::chrono::milliseconds(CHostedPlugin::kProbeTimeoutMs + 3000))
                std::_Exit(15);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace
{
// The size of a window on the server.
std::pair<int, int> WindowSize(GtkWidget* pWindow)
{
    GdkWindow* pGdk = pWindow ? gtk_widget_get_window(pWindow) : nullptr;
    return pGdk ? std::make_pair(gdk_window_get_width(pGdk), gdk_window_get_height(pGdk)) : std::make_pair(0, 0);
}

std::string SizeText(std::pair<int, int> size)
{
    return std::to_string(size.first) + "x" + std::to_string(size.second);
}

const char* const kIemFolder = "/usr/lib/x86_64-linux-gnu/iem-plugin-suite/vst";
}

// In the child, after PrepareFolder: a first load chosen by a click, whose
// window opens with the trial's waiting line and shows the list when the
// editor is refused; the same window reopened by a click; the same plug-in
// in a second box, its refusal kept. Exits 0 when the three open at one
// size, wide enough for the list's columns.
void Vst2TrialsComponentTest::CheckListSizesAfterAnEditorTrial(const std::string& file, const std::string& picture)
{
    CInstVst2* p = Place(0);
    if (!p->LoadPlugin(file.c_str()))
    {
        std::fprintf(stderr, "not loaded: %s\n", p->GetLoadError().GetString());
        std::_Exit(11);
    }
    auto* pEditor = dynamic_cast<CDlgVstGui*>(p->GetEditor());
    if (!pEditor || !pEditor->IsPending() || !pEditor->IsVisible())
        std::_Exit(12);
    RunMainLoopUntil([&]() { return !pEditor->IsPending(); }, 15000);
    RunMainLoopFor(300);
    if (!pEditor->GetList() || !pEditor->IsVisible())
    {
        std::fprintf(stderr, "no list; the editor %s\n", pEditor->IsEditorOpen() ? "opened" : "did not open");
        std::_Exit(13);
    }
    const auto first = WindowSize(pEditor->GetWindow());
    if (pEditor->TakePicture())
    {
        gfx::Bitmap shot(pEditor->GetPictureWidth(), pEditor->GetPictureHeight(), pEditor->GetPictureWidth() * 4,
                         gfx::PixelFormat32bppARGB, reinterpret_cast<const uint8_t*>(pEditor->GetPicture().data()));
        shot.Save(BuildFolderFile(picture).c_str(), "image/png");
    }
    // Closed and opened again by a click on the box.
    pEditor->Hide();
    RunMainLoopFor(100);
    Click(*p);
    RunMainLoopFor(300);
    const auto again = WindowSize(pEditor->GetWindow());
    // The same plug-in in a second box: the editor's refusal is kept and
    // the list opens at once, at the size the list asks for.
    CInstVst2* q = Place(20);
    if (!q->LoadPlugin(file.c_str()))
        std::_Exit(14);
    auto* pKept = dynamic_cast<CDlgVstGui*>(q->GetEditor());
    if (!pKept || pKept->IsPending() || !pKept->GetList())
        std::_Exit(15);
    RunMainLoopFor(300);
    const auto kept = WindowSize(pKept->GetWindow());
    if (kept.first < CParamList::kListWidth || first != kept || again != kept)
    {
        std::fprintf(stderr, "after the trial %s, reopened %s, with the answer kept %s\n", SizeText(first).c_str(),
                     SizeText(again).c_str(), SizeText(kept).c_str());
        std::_Exit(16);
    }
    std::_Exit(0);
}

TEST_F(Vst2TrialsComponentTest, AListAfterAnEditorTrialRanOutOpensAtTheSizeOfItsKeptAnswer)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            PrepareFolder("editorhangs", "hangs.so");
            CheckListSizesAfterAnEditorTrial("hangs.so", "vst2_list_after_editor_trial.png");
        },
        ::testing::ExitedWithCode(0), "");
}

// The same on a display with a real window manager (openbox), which frames
// the window and answers its changes of size in its own order: the test
// plug-in whose editor hangs, and Debian's IEM plug-ins, whose editors this
// host refuses (their trials hang) and whose lists are tall, so that the
// window also moves to stay on the screen as it grows.
struct ManagedListCase
{
    const char* name;
    const char* folder;     // null: the test plug-ins'
    const char* file;       // without ".so"
};

void PrintTo(const ManagedListCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class Vst2ManagedListTest : public Vst2TrialsComponentTest, public ::testing::WithParamInterface<ManagedListCase>
{
};

TEST_P(Vst2ManagedListTest, TheListOpensAtItsFullSizeUnderAWindowManagerTheFirstTimeAndEveryTime)
{
    const ManagedListCase& c = GetParam();
    const std::string source = std::string(c.folder ? c.folder : VST2_TEST_PLUGINS) + "/" + c.file + ".so";
    if (!fs::exists(source))
        GTEST_SKIP() << source << " is not installed (Debian's iem-plugin-suite-vst)";
    CManagedDisplay display;
    if (!display.IsReady())
        GTEST_SKIP() << display.Why();
    EXPECT_EXIT(
        {
            setenv("DISPLAY", display.GetName().c_str(), 1);
            if (!InitUserInterface(true))
                std::_Exit(10);
            const std::string file = std::string(c.file) + ".so";
            PrepareFolderWith(source, file);
            CheckListSizesAfterAnEditorTrial(file, std::string("vst2_managed_list_") + c.name + ".png");
        },
        ::testing::ExitedWithCode(0), "");
}

const ManagedListCase kManagedListCases[] = {
    { "EditorHangs", nullptr, "editorhangs" },
    { "FdnReverb", kIemFolder, "libFdnReverb" },
    { "RoomEncoder", kIemFolder, "libRoomEncoder" },
    { "StereoEncoder", kIemFolder, "libStereoEncoder" },
};

INSTANTIATE_TEST_SUITE_P(WindowManager, Vst2ManagedListTest, ::testing::ValuesIn(kManagedListCases), RowName());

TEST_F(Vst2TrialsComponentTest, AClickDuringAFirstLoadOpensANoticeThatClosesWhenTheTrialEnds)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            PrepareFolder("hangprocess", "hangs.so");
            CInstVst2* p = Place(0);
            s_loading = p;
            // A click during the trial, and a look a second later: the
            // notice is on the screen while the trial goes on.
            static bool s_shown = false;
            g_timeout_add(
                300,
                [](gpointer) {
                    if (s_loading->IsTrying())
                        Click(*s_loading);
                    SaveFace(*s_loading, "vst2_component_trying_clicked.png");
                    return G_SOURCE_REMOVE;
                },
                nullptr);
            g_timeout_add(
                1300,
                [](gpointer) {
                    GtkWidget* pNotice = s_loading->GetTrialNotice().GetWindow();
                    s_shown = s_loading->IsTrying() && pNotice && gtk_widget_get_mapped(pNotice);
                    if (!s_shown)
                        return G_SOURCE_REMOVE;
                    GdkWindow* pWindow = gtk_widget_get_window(pNotice);
                    if (GdkPixbuf* pPicture = gdk_pixbuf_get_from_window(
                            pWindow, 0, 0, gdk_window_get_width(pWindow), gdk_window_get_height(pWindow)))
                    {
                        gdk_pixbuf_save(pPicture, BuildFolderFile("vst2_trying_notice.png").c_str(), "png", nullptr,
                                        nullptr);
                        g_object_unref(pPicture);
                    }
                    return G_SOURCE_REMOVE;
                },
                nullptr);
            if (p->LoadPlugin("hangs.so"))
                std::_Exit(11);
            if (!s_shown)
                std::_Exit(12);
            // The trial's end closed it.
            RunMainLoopFor(100);
            if (p->GetTrialNotice().GetWindow())
                std::_Exit(13);
            GList* pWindows = gtk_window_list_toplevels();
            bool dialogLeft = false;
            for (GList* pAt = pWindows; pAt; pAt = pAt->next)
                dialogLeft = dialogLeft || (GTK_IS_MESSAGE_DIALOG(pAt->data) && gtk_widget_get_mapped(GTK_WIDGET(pAt->data)));
            g_list_free(pWindows);
            if (dialogLeft)
                std::_Exit(14);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
}
