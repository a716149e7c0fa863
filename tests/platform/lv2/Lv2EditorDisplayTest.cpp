// A plug-in's own editor through suil in a GTK 3 window on a real display
// (Xvfb in the suite): x42's fil4 UI (X11, drawn with GL, wrapped by suil
// into GTK 3) opens, shows and gives a picture, saved beside the tests; a
// UI that causes X errors on our connection is trapped, said once, and the
// window carries on. A plug-in without a UI this host can show gets its
// control ports as the parameter list, each moving as its port says (a
// toggle's box, an integer's steps, an enumeration's choices), with the
// reason first when its UI is of a kind suil cannot show; its picture is
// the list's.
// Runs in a child process: GTK and the UI's GL stay out of the others.
#include "platform/graphics/Image.h"
#include "platform/lv2/DlgLv2Gui.h"
#include "platform/vst/ParamListWindow.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/HeldDisplay.h"
#include "tests/support/SaidOnce.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

namespace
{
// A press of the left button at a point of the list's drawing area.
void PressAt(CParamList& list, double x, double y)
{
    GdkEventButton press {};
    press.type = GDK_BUTTON_PRESS;
    press.button = 1;
    press.x = x;
    press.y = y;
    list.OnPress(&press);
    GdkEventButton release = press;
    release.type = GDK_BUTTON_RELEASE;
    list.OnRelease(&release);
}

void Key(CParamList& list, unsigned keyval)
{
    GdkEventKey key {};
    key.type = GDK_KEY_PRESS;
    key.keyval = keyval;
    list.OnKey(&key);
}

// The list's picture, not one colour, saved under name; empty when it was.
std::string SaveListPicture(CDlgLv2Gui& editor, const std::string& name)
{
    if (!editor.TakePicture() || editor.GetPictureWidth() < CParamList::kListWidth)
        return "no picture of the list's width (" + std::to_string(editor.GetPictureWidth()) + ")";
    const auto& pixels = editor.GetPicture();
    int colours = 0;
    for (size_t i = 1; i < pixels.size() && colours < 3; i++)
        colours += pixels[i] != pixels[i - 1] ? 1 : 0;
    gfx::Bitmap picture(editor.GetPictureWidth(), editor.GetPictureHeight(), editor.GetPictureWidth() * 4,
                        gfx::PixelFormat32bppARGB, reinterpret_cast<const uint8_t*>(pixels.data()));
    picture.Save(BuildFolderFile(name).string().c_str(), "image/png");
    return colours < 3 ? "the picture is blank" : std::string();
}

std::string ControlsScenario()
{
    CLv2Plugin plugin(nullptr, CLv2World::ForFolder(LV2_TEST_BUNDLES));
    if (plugin.Load("urn:schematic:test:controls", 48000.0, 256) != CLv2Plugin::kLoaded)
        return "not loaded: " + plugin.GetError();
    CDlgLv2Gui editor(plugin);
    CParamList* pList = editor.GetList();
    if (editor.IsEditorOpen() || !pList || pList->GetCount() != 4)
        return "no list of the four controls";
    const std::string note = "The plug-in's editor is not shown: this host cannot show editors of its kind (WindowsUI)";
    if (pList->GetNote() != note)
        return "the note is \"" + pList->GetNote() + "\"";
    editor.Show();
    for (int i = 0; i < 10; i++)
    {
        editor.Idle();
        RunMainLoopFor(20);
    }
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(editor.GetWindow()), &w, &h);
    if (w < CParamList::kListWidth || h < 4 * CParamListGeometry::kRowHeight)
        return "the window is " + std::to_string(w) + " x " + std::to_string(h);
    const CParamListGeometry g = pList->Geometry();
    const double middle = CParamListGeometry::kRowHeight / 2.0;
    // Bypass (row 1): each press on its box turns it over.
    PressAt(*pList, g.ScaleLeft() + 4, g.RowTop(1) + middle);
    if (plugin.GetPortValue(8) != 1.0f || plugin.GetParamDisplay(1) != "on")
        return "the first press left Bypass at " + std::to_string(plugin.GetPortValue(8));
    PressAt(*pList, g.ScaleLeft() + 4, g.RowTop(1) + middle);
    if (plugin.GetPortValue(8) != 0.0f)
        return "the second press left Bypass at " + std::to_string(plugin.GetPortValue(8));
    PressAt(*pList, g.ScaleLeft() + 4, g.RowTop(1) + middle);
    // Voices (row 2, 1 to 8): a press between two whole numbers sets the
    // nearer one; Right steps by one.
    PressAt(*pList, g.KnobCentre(3.4 / 7.0), g.RowTop(2) + middle);
    if (plugin.GetPortValue(9) != 4.0f)
        return "the press set Voices to " + std::to_string(plugin.GetPortValue(9));
    Key(*pList, GDK_KEY_Right);
    if (plugin.GetPortValue(9) != 5.0f)
        return "Right set Voices to " + std::to_string(plugin.GetPortValue(9));
    // Mode (row 3, choices at 0, 5 and 10): a press sets the nearest choice.
    PressAt(*pList, g.KnobCentre(0.7), g.RowTop(3) + middle);
    if (plugin.GetPortValue(10) != 5.0f)
        return "the press set Mode to " + std::to_string(plugin.GetPortValue(10));
    Key(*pList, GDK_KEY_Right);
    editor.Idle();
    RunMainLoopFor(50);
    if (plugin.GetPortValue(10) != 10.0f || pList->GetShownDisplay(3) != "High pass ")
        return "Right set Mode to " + std::to_string(plugin.GetPortValue(10)) + ", shown as \"" +
               pList->GetShownDisplay(3) + "\"";
    if (pList->GetShownDisplay(1) != "on " || pList->GetShownDisplay(2) != "5 ")
        return "the rows show \"" + pList->GetShownDisplay(1) + "\" and \"" + pList->GetShownDisplay(2) + "\"";
    return SaveListPicture(editor, "lv2_paramlist_controls.png");
}

// MDA De-ess has no UI at all: its three controls without a note.
std::string MdaDeEssScenario()
{
    CLv2Plugin plugin(nullptr, CLv2World::ForFolder(""));
    if (plugin.Load("http://drobilla.net/plugins/mda/DeEss", 48000.0, 256) != CLv2Plugin::kLoaded)
        return "not loaded: " + plugin.GetError();
    CDlgLv2Gui editor(plugin);
    CParamList* pList = editor.GetList();
    if (!pList || pList->GetCount() != 3 || !pList->GetNote().empty())
        return "no list of its three controls without a note";
    editor.Show();
    for (int i = 0; i < 10; i++)
    {
        editor.Idle();
        RunMainLoopFor(20);
    }
    if (pList->GetShownDisplay(1) != "0.6 ")
        return "Freq shows \"" + pList->GetShownDisplay(1) + "\"";
    return SaveListPicture(editor, "lv2_paramlist_mda_deess.png");
}
}

TEST(Lv2EditorDisplayTest, WithoutAnEditorToShowTheControlsAreListedAsTheirPortsSay)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const bool mda = std::filesystem::exists("/usr/lib/lv2/mda.lv2/DeEss.so");
    EXPECT_EXIT(
        {
            std::string failure = InitUserInterface(true) ? ControlsScenario() : "no user interface";
            if (failure.empty() && mda)
                failure = MdaDeEssScenario();
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
