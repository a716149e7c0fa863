// A plug-in's own editor through suil in a GTK 3 window on a real display
// (Xvfb in the suite): x42's fil4 UI (X11, drawn with GL, wrapped by suil
// into GTK 3) opens, shows and gives a picture, saved beside the tests; a
// UI that causes X errors on our connection is trapped, said once, and the
// window carries on.
// Runs in a child process: GTK and the UI's GL stay out of the others.
#include "platform/graphics/Image.h"
#include "platform/lv2/DlgLv2Gui.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/HeldDisplay.h"
#include "tests/support/SaidOnce.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

TEST(Lv2EditorDisplayTest, AnX11EditorOpensInsideTheWindowAndGivesAPicture)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    if (!HeldDisplayHas("GLX"))
        GTEST_SKIP() << "the display has no GLX: x42's editors draw with GL";
    const std::string png = BuildFolderFile("lv2_editor_fil4.png").string();
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            CLv2Plugin plugin(nullptr, CLv2World::ForFolder(""));
            if (plugin.Load("http://gareus.org/oss/lv2/fil4#stereo", 48000.0, 256) != CLv2Plugin::kLoaded)
                std::_Exit(11);
            CDlgLv2Gui editor(plugin);
            if (!editor.IsEditorOpen() || editor.GetUiType().find("X11UI") == std::string::npos)
                std::_Exit(12);
            editor.Show();
            for (int i = 0; i < 50; i++)
            {
                editor.Idle();
                RunMainLoopFor(20);
            }
            if (!editor.TakePicture() || editor.GetPictureWidth() < 100 || editor.GetPictureHeight() < 50)
                std::_Exit(13);
            const auto& pixels = editor.GetPicture();
            // Something was drawn: not every pixel is the same.
            bool varied = false;
            for (uint32_t p : pixels)
                varied = varied || p != pixels.front();
            if (!varied)
                std::_Exit(14);
            gfx::Bitmap picture(editor.GetPictureWidth(), editor.GetPictureHeight(), editor.GetPictureWidth() * 4,
                                gfx::PixelFormat32bppARGB, reinterpret_cast<const uint8_t*>(pixels.data()));
            picture.Save(png.c_str(), "image/png");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Lv2EditorDisplayTest, XErrorsOfAUiAreTrappedSaidOnceAndTheWindowCarriesOn)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    const std::string png = BuildFolderFile("lv2_editor_xerrors.png").string();
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            CLv2Plugin plugin(nullptr, CLv2World::ForFolder(LV2_TEST_BUNDLES));
            if (plugin.Load("urn:schematic:test:xerrorui", 48000.0, 256) != CLv2Plugin::kLoaded)
                std::_Exit(11);
            {
                CDlgLv2Gui editor(plugin);
                if (!editor.IsEditorOpen())
                    std::_Exit(12);
                editor.Show();
                // Its timer makes requests between the idle calls.
                for (int i = 0; i < 20; i++)
                {
                    editor.Idle();
                    RunMainLoopFor(30);
                }
                if (editor.GetXErrors().GetCount() < 3)
                    std::_Exit(13);
                // The UI still hears the plug-in's values.
                plugin.SetPortValue(2, 0.75f);
                editor.Idle();
                GtkWidget* pLabel = gtk_bin_get_child(GTK_BIN(editor.GetWindow()));
                while (pLabel && !GTK_IS_LABEL(pLabel) && GTK_IS_BIN(pLabel))
                    pLabel = gtk_bin_get_child(GTK_BIN(pLabel));
                if (!pLabel || !GTK_IS_LABEL(pLabel) || std::string(gtk_label_get_text(GTK_LABEL(pLabel))) != "Level 0.75")
                    std::_Exit(14);
                if (!editor.TakePicture() || editor.GetPictureWidth() < 240)
                    std::_Exit(15);
                gfx::Bitmap picture(editor.GetPictureWidth(), editor.GetPictureHeight(), editor.GetPictureWidth() * 4,
                                    gfx::PixelFormat32bppARGB,
                                    reinterpret_cast<const uint8_t*>(editor.GetPicture().data()));
                picture.Save(png.c_str(), "image/png");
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
        SaidOnce("Plug-in \"Test X Error UI\": its editor caused an X error while opening: BadWindow", "X error"));
}
