// VST 2 editors on a real display (Xvfb in the suite): a Debian plug-in's
// own editor opens in our X11 window at the size it asks for, draws, gives
// a picture (saved beside the tests) and closes; an editor that never
// returns is refused with its reason and the parameters are listed instead;
// a plug-in without an editor gets the list, whose scales set it (the
// list's own cases are in ParamListWindowTest.cpp); sizes an editor asks
// for from its own threads reach the window on the main thread only; X
// errors an editor causes are trapped, said once, and the program carries
// on.
// Each runs in a child process: GTK and the editors stay out of the others.
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/vst/DlgVstGui.h"
#include "platform/vst/ParamListWindow.h"
#include "platform/vst/VSTPlugin.h"
#include "platform/window/UserInterface.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/HeldDisplay.h"
#include "tests/support/SaidOnce.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace
{
std::string TestPlugin(const std::string& name)
{
    return std::string(VST2_TEST_PLUGINS) + "/" + name + ".so";
}

void SavePicture(const CDlgVstGui& editor, const std::string& name)
{
    gfx::Bitmap picture(editor.GetPictureWidth(), editor.GetPictureHeight(), editor.GetPictureWidth() * 4,
                        gfx::PixelFormat32bppARGB, reinterpret_cast<const uint8_t*>(editor.GetPicture().data()));
    picture.Save(BuildFolderFile(name).string().c_str(), "image/png");
}

// Where the editor's area had its size set: on the main thread or not.
struct SizeWatch
{
    std::atomic<int> onMain{ 0 };
    std::atomic<int> elsewhere{ 0 };
};

void SizeRequested(GObject*, GParamSpec*, gpointer data)
{
    auto* pWatch = static_cast<SizeWatch*>(data);
    (IsMainThread() ? pWatch->onMain : pWatch->elsewhere)++;
}

// The plug-in's run, as the audio thread calls it, until stopped.
class AudioThread
{
public:
    explicit AudioThread(CVSTPlugin& plugin)
        : m_thread([this, &plugin]() {
              float in[64] = {};
              float out[64];
              float* pIns[] = { in };
              float* pOuts[] = { out };
              while (!m_stop)
              {
                  plugin.Process(pIns, pOuts, 64);
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          })
    {
    }
    ~AudioThread()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

class Vst2EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    }
};
}

TEST_F(Vst2EditorWindowTest, ADebianEditorOpensInOurWindowDrawsAndCloses)
{
    const std::string path = "/usr/lib/vst/lsp-plugins/comp-delay-mono.so";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed";
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            CVSTPlugin plugin(nullptr);
            if (plugin.Load(path, 48000.0, 512) != CVSTPlugin::kLoaded)
                std::_Exit(11);
            {
                CDlgVstGui editor(plugin);
                RunMainLoopUntil([&]() { return !editor.IsPending(); }, 15000);
                if (!editor.IsEditorOpen())
                {
                    std::fprintf(stderr, "no editor: %s\n", editor.GetNoUiReason().c_str());
                    std::_Exit(12);
                }
                if (editor.GetEditorWidth() < 100 || editor.GetEditorHeight() < 50)
                    std::_Exit(13);
                editor.Show();
                for (int i = 0; i < 50; i++)
                    RunMainLoopFor(20);     // the window's own timer idles the editor
                if (!editor.TakePicture())
                    std::_Exit(14);
                // The window is the editor's size, and the editor drew in it.
                if (editor.GetPictureWidth() != editor.GetEditorWidth() ||
                    editor.GetPictureHeight() != editor.GetEditorHeight())
                {
                    std::fprintf(stderr, "window %dx%d, editor %dx%d\n", editor.GetPictureWidth(),
                                 editor.GetPictureHeight(), editor.GetEditorWidth(), editor.GetEditorHeight());
                    std::_Exit(15);
                }
                const auto& pixels = editor.GetPicture();
                size_t differing = 0;
                for (uint32_t p : pixels)
                    differing += p != pixels.front();
                if (differing < pixels.size() / 20)
                    std::_Exit(16);
                SavePicture(editor, "vst2_editor_lsp_comp_delay.png");
                editor.Hide();
            }
            // Closed with the window: the plug-in still runs and closes after.
            float in[64] = {};
            float out[64];
            float* pIns[] = { in };
            float* pOuts[] = { out };
            plugin.Process(pIns, pOuts, 64);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2EditorWindowTest, AnEditorThatNeverReturnsIsRefusedAndTheParametersAreListed)
{
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            CVSTPlugin plugin(nullptr);
            if (plugin.Load(TestPlugin("editorhangs"), 48000.0, 512) != CVSTPlugin::kLoaded)
                std::_Exit(11);
            const auto start = std::chrono::steady_clock::now();
            CDlgVstGui editor(plugin);
            // The trial runs off the main thread: its answer arrives
            // through the main loop.
            RunMainLoopUntil([&]() { return !editor.IsPending(); }, 15000);
            const auto waited = std::chrono::steady_clock::now() - start;
            if (editor.IsEditorOpen())
                std::_Exit(12);
            if (editor.GetNoUiReason().find("hung") == std::string::npos)
            {
                std::fprintf(stderr, "reason: %s\n", editor.GetNoUiReason().c_str());
                std::_Exit(13);
            }
            if (waited > std::chrono::seconds(8))
                std::_Exit(14);
            // The list says once, above its rows, why the editor is not shown.
            if (!editor.GetList() || editor.GetList()->GetCount() != 2 ||
                editor.GetList()->GetNote() != "The plug-in's editor is not shown: " + editor.GetNoUiReason())
                std::_Exit(15);
            editor.Show();
            RunMainLoopFor(100);
            if (!editor.TakePicture())
                std::_Exit(16);
            SavePicture(editor, "vst2_editor_refused_list.png");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2EditorWindowTest, WithoutAnEditorTheListsScalesSetTheParameters)
{
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            CVSTPlugin plugin(nullptr);
            if (plugin.Load(TestPlugin("good"), 48000.0, 512) != CVSTPlugin::kLoaded)
                std::_Exit(11);
            CDlgVstGui editor(plugin);
            if (editor.IsEditorOpen() || editor.GetNoUiReason() != "the plug-in has no editor")
                std::_Exit(12);
            CParamList* pList = editor.GetList();
            if (!pList || pList->GetCount() != 2 || !pList->GetNote().empty())
                std::_Exit(13);
            editor.Show();
            RunMainLoopFor(50);
            if (pList->GetShownValue(0) != double(plugin.GetParameter(0)))
                std::_Exit(14);
            // A press on row 1's scale, a quarter along, as GTK delivers it.
            const CParamListGeometry g = pList->Geometry();
            GdkEvent* pPress = gdk_event_new(GDK_BUTTON_PRESS);
            pPress->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(pList->GetArea())));
            pPress->button.button = 1;
            pPress->button.x = g.KnobCentre(0.25);
            pPress->button.y = g.RowTop(1) + CParamListGeometry::kRowHeight / 2.0;
            gdk_event_set_device(pPress, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
            gtk_widget_event(pList->GetArea(), pPress);
            gdk_event_free(pPress);
            if (std::fabs(plugin.GetParameter(1) - 0.25f) > 1e-6f)
                std::_Exit(15);
            // A change the plug-in makes shows in the list at idle time.
            plugin.SetParameter(0, 0.75f);
            editor.Idle();
            if (pList->GetShownValue(0) != 0.75)
                std::_Exit(16);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2EditorWindowTest, SizesAskedFromThePluginsThreadsReachTheWindowOnTheMainThreadOnly)
{
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            CVSTPlugin plugin(nullptr);
            if (plugin.Load(TestPlugin("hostileeditor_size"), 48000.0, 512) != CVSTPlugin::kLoaded)
                std::_Exit(11);
            {
                CDlgVstGui editor(plugin);
                // The editor opens once its trial, on a worker, has passed.
                RunMainLoopUntil([&]() { return !editor.IsPending(); }, 15000);
                if (!editor.IsEditorOpen())
                    std::_Exit(12);
                SizeWatch watch;
                GtkWidget* pArea = gtk_bin_get_child(GTK_BIN(editor.GetWindow()));
                g_signal_connect(pArea, "notify::width-request", G_CALLBACK(SizeRequested), &watch);
                g_signal_connect(pArea, "notify::height-request", G_CALLBACK(SizeRequested), &watch);
                editor.Show();
                {
                    // The editor's thread asks without pause, the run every block.
                    AudioThread audio(plugin);
                    if (!RunMainLoopUntil([&]() { return plugin.GetParameter(0) == 1.0f; }, 20000))
                        std::_Exit(13);
                }
                // The last size asked for is the one the window takes.
                if (!RunMainLoopUntil([&]() { return editor.GetEditorWidth() == 260 && editor.GetEditorHeight() == 170; },
                                      5000))
                    std::_Exit(14);
                if (watch.elsewhere > 0)
                {
                    std::fprintf(stderr, "sized %d times off the main thread\n", watch.elsewhere.load());
                    std::_Exit(15);
                }
                if (watch.onMain == 0)
                    std::_Exit(16);
                if (!editor.TakePicture() || editor.GetPictureWidth() != 260 || editor.GetPictureHeight() != 170)
                    std::_Exit(17);
            }
            // Sizes still on their way when the editor, and then the plug-in,
            // go: the posted work finds neither.
            auto second = std::make_unique<CVSTPlugin>(nullptr);
            if (second->Load(TestPlugin("hostileeditor_size"), 48000.0, 512, false) != CVSTPlugin::kLoaded)
                std::_Exit(18);
            {
                auto editor = std::make_unique<CDlgVstGui>(*second);
                AudioThread audio(*second);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                editor.reset();
            }
            second.reset();
            RunMainLoopFor(100);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2EditorWindowTest, XErrorsOfAnEditorAreTrappedSaidOnceAndTheWindowCarriesOn)
{
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            CVSTPlugin plugin(nullptr);
            if (plugin.Load(TestPlugin("hostileeditor_xerror"), 48000.0, 512) != CVSTPlugin::kLoaded)
                std::_Exit(11);
            {
                CDlgVstGui editor(plugin);
                // The editor opens once its trial, on a worker, has passed.
                RunMainLoopUntil([&]() { return !editor.IsPending(); }, 15000);
                if (!editor.IsEditorOpen())
                    std::_Exit(12);
                // Its requests when opening are trapped before the window shows.
                if (editor.GetXErrors().GetCount() != 1)
                    std::_Exit(13);
                editor.Show();
                // Its timer on our loop and its idle calls make theirs.
                if (!RunMainLoopUntil(
                        [&]() { return plugin.GetParameter(0) == 1.0f && plugin.GetParameter(1) == 1.0f; }, 5000))
                    std::_Exit(14);
                RunMainLoopFor(200);
                if (editor.GetXErrors().GetCount() < 3)
                    std::_Exit(15);
                if (!editor.TakePicture() || editor.GetPictureWidth() != 200)
                    std::_Exit(16);
            }
            // Closing made one more; our own windows still work after.
            GtkWidget* pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_widget_show_all(pWindow);
            RunMainLoopFor(100);
            gtk_widget_destroy(pWindow);
            RunMainLoopFor(50);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        SaidOnce("Plug-in \"Hostile Editor\": its editor caused an X error while opening: BadWindow", "X error"));
}
