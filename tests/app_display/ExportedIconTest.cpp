// An exported program's windows show the icon it was exported with: a
// module exported by the program exporter with a six-picture icon file (PNG
// pictures, or bitmaps), the program started on the display, and its
// window's icon read back from the X server.
#include "app/EXEDlg.h"
#include "app/Exporter.h"
#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/LibraryWarnings.h"
#include "settings/AppSettings.h"

#include "ProgramOnDisplay.h"
#include "support/BuildFolder.h"
#include "core/ModuleTestSupport.h"
#include "tests/app/IconTestSupport.h"

#include <csignal>

namespace
{
constexpr int kModuleGuiKind = 16;

struct IconFormCase
{
    const char* name;
    bool bitmaps;
    const char* screenshot;
};
void PrintTo(const IconFormCase& c, std::ostream* os) { *os << c.name; }

class ExportedIconTest : public CRuntimeOnDisplayTest, public ::testing::WithParamInterface<IconFormCase> {};

TEST_P(ExportedIconTest, TheProgramsWindowShowsTheExportedIcon)
{
    // A front panel: the program keeps its window open without sound.
    CSynth synth;
    CInstCustom* pModule = PlaceModule(synth.GetRootModule(), 10, 10, "Icon Test");
    static_cast<CInstGuiObject*>(Place(pModule, kModuleGuiKind, 2, 2, "Panel"))->SetPanelSize(30, 20);
    WriteBytes(m_folder / "six.ico", SixImageIconFile(GetParam().bitmaps));
    CExporter exporter;
    exporter.SetStubPath(SystemPathFromPosix(m_runtime));
    // A packer that leaves the program as it is: no notice about packing
    // waits for an answer on the display.
    exporter.GetPacker().SetProgram("/bin/true");
    SetModuleExporter(&exporter);
    CAppSettings::Instance().m_warnOverwrites = false;
    SetLibraryNoticeShower([](LibraryFamily, const CLibraryNotice&) { return 0; });
    const CString folder = m_folder.SystemPath();
    const CString iconPath = m_folder.SystemPath("six.ico");
    CScriptedAnswer<CEXEDlg>::Set([&](CEXEDlg& dialog)
    {
        dialog.m_name = "IconTest";
        dialog.m_folder = folder;
        dialog.m_launch = 0;
        dialog.m_iconPath = iconPath;
        return intptr_t(IDOK);
    });
    pModule->ExportExe();
    CScriptedAnswer<CEXEDlg>::Set(nullptr);
    SetLibraryNoticeShower(nullptr);
    SetModuleExporter(nullptr);
    ASSERT_FALSE(exporter.GetLastTarget().IsEmpty());
    EXPECT_TRUE(std::filesystem::exists(m_folder / "IconTest.png"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "IconTest.desktop"));

    CProgramOnDisplay program(m_folder, m_folder / "IconTest", nullptr);
    ScreenWindow w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = m_screen.FindWindowOf(program.Pid())) != 0; }, 20000))
        << program.Errors();
    std::vector<std::unique_ptr<gfx::Bitmap>> pictures;
    ASSERT_TRUE(WaitFor([&] { return (pictures = m_screen.IconOf(w)).size() == 6; }, 5000))
        << pictures.size() << " pictures";
    for (size_t i = 0; i < pictures.size(); i++)
    {
        EXPECT_EQ(16u * (i + 1), pictures[i]->GetWidth());
        gfx::Color colour;
        pictures[i]->GetPixel(5, 5, &colour);
        EXPECT_EQ(SixImageColour(i), colour.GetValue()) << "picture " << i;
    }
    // The screenshot once the window has drawn itself, with the largest
    // picture read back drawn right of the window, as a task bar would
    // show it beside the window.
    const CGeometry window = m_screen.GeometryOf(w);
    EXPECT_TRUE(WaitFor([&] {
        const std::unique_ptr<gfx::Bitmap> screen = m_screen.Capture();
        return screen && CountOtherThan(*screen, window, 0x000000u) > 0;
    }, 5000)) << "the window stays black";
    std::unique_ptr<gfx::Bitmap> shot = m_screen.Save(std::string(GetParam().screenshot) + ".png");
    ASSERT_NE(nullptr, shot);
    const std::unique_ptr<gfx::Bitmap>& largest = pictures.back();
    for (unsigned y = 0; y < largest->GetHeight(); y++)
        for (unsigned x = 0; x < largest->GetWidth(); x++)
        {
            gfx::Color colour;
            largest->GetPixel(int(x), int(y), &colour);
            shot->SetPixel(window.x + window.width + 16 + int(x), window.y + int(y), colour);
        }
    EXPECT_EQ(gfx::Ok, shot->Save(BuildFolderFile(std::string(GetParam().screenshot) + "-with-icon.png").c_str(),
                                  "image/png"));
    ::kill(program.Pid(), SIGTERM);
    program.WaitForExit(10000);
}

INSTANTIATE_TEST_SUITE_P(Forms, ExportedIconTest, ::testing::Values(
    IconFormCase { "PngPictures", false, "exported-icon-window" },
    IconFormCase { "Bitmaps", true, "exported-bitmap-icon-window" }),
    ::testing::PrintToStringParamName());
}
