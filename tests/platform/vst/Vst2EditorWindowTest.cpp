// VST 2 editors on a real display (Xvfb in the suite): a Debian plug-in's
// own editor opens in our X11 window at the size it asks for, draws, gives
// a picture (saved beside the tests) and closes; an editor that never
// returns is refused with its reason and the parameters are listed instead;
// a plug-in without an editor gets the list, whose scales set it. The
// list's own cases are in ParamListWindowTest.cpp.
// Each runs in a child process: GTK and the editors stay out of the others.
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/vst/DlgVstGui.h"
#include "platform/vst/ParamListWindow.h"
#include "platform/vst/VSTPlugin.h"
#include "platform/window/UserInterface.h"
#include "tests/support/BuildFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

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

class Vst2EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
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
