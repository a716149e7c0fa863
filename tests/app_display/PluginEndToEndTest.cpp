// `runtime -edit` with a schematic whose VST 2 plug-in is missing, on the
// display (Xvfb), driven by the X server: one message box after the load,
// titled with the editor's name; once the plug-in is put where VST_PATH
// points, a click on its box loads it and the board shows the loaded face at
// once (no second click), the navigator following. And a schematic whose
// plug-in loads: a row of its parameter list moved, File > Save, File > Quit
// quits without asking (the save is the plug-in's new baseline). Screens
// are saved as build/tests/plugin-e2e-<step>.png. Skipped without a display
// or without the built run-time.
#include "app/EditFrame.h"
#include "components/stream/InstVst2.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/vst/ParamListWindow.h"

#include "ProgramOnDisplay.h"
#include "core/ModuleTestSupport.h"
#include "support/ExportedProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <X11/keysym.h>

namespace
{
constexpr int kPluginKind = 140;
// The editor shows the file at zoom 8 from the origin; the frame's client
// area has the toolbox's 160 pixels at its left, then the board; the zoom
// bar and the navigator strip below the board, the status bar at the
// bottom.
constexpr int kZoom = 8;
constexpr int kClientWidth = 960;
constexpr int kClientHeight = 640;
constexpr int kToolboxWidth = 160;
constexpr int kStatusHeight = 20;
// The box at grid (4, 4).
constexpr int kBoxX = 4;
constexpr int kBoxY = 4;
const char* const kPluginFile = "componentvst.so";

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A schematic of one plug-in box as a schematic whose plug-in was missing
// saves it: the stored file name, no state, one placeholder each side.
Bytes SchematicWithMissingPlugin()
{
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    pTop->SetCaption("Song");
    auto* pPlugin = dynamic_cast<CInstVst2*>(Place(pTop.get(), kPluginKind, kBoxX, kBoxY, "effect"));
    EXPECT_NE(nullptr, pPlugin);
    if (!pPlugin)
        return {};
    CMemFile record;
    {
        CArchive out(&record, CArchive::store);
        out << int32_t(0) << CString(kPluginFile) << uint8_t(1) << uint8_t(1);
        out.Close();
    }
    record.SeekToBegin();
    {
        CArchive in(&record, CArchive::load);
        pPlugin->LoadData(in, 0);
    }
    EXPECT_TRUE(pPlugin->HasLoadFailed());
    CDocumentStreamHeader header;
    CDocumentStreamFields fields;
    fields.m_title = "Song";
    return ExportedStreamBytes(synth, *pTop, header, fields);
}

// The same box with the plug-in loaded from VST_PATH (its state saved).
Bytes SchematicWithPlugin()
{
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    pTop->SetCaption("Song");
    auto* pPlugin = dynamic_cast<CInstVst2*>(Place(pTop.get(), kPluginKind, kBoxX, kBoxY, "effect"));
    EXPECT_TRUE(pPlugin && pPlugin->LoadPlugin(kPluginFile)) << (pPlugin ? pPlugin->GetLoadError().Std() : "");
    if (!pPlugin || !pPlugin->GetPlugin())
        return {};
    CDocumentStreamHeader header;
    CDocumentStreamFields fields;
    fields.m_title = "Song";
    return ExportedStreamBytes(synth, *pTop, header, fields);
}

class PluginEndToEndTest : public CRuntimeOnDisplayTest
{
protected:
    void TearDown() override
    {
        if (m_hadPath)
            setenv("VST_PATH", m_savedPath.c_str(), 1);
        else
            unsetenv("VST_PATH");
    }

    // The program's windows other than the frame.
    std::vector<ScreenWindow> Others(CProgramOnDisplay& program, ScreenWindow frame)
    {
        std::vector<ScreenWindow> others;
        for (ScreenWindow w : m_screen.WindowsOf(program.Pid()))
            if (w != frame)
                others.push_back(w);
        return others;
    }

    bool m_hadPath = std::getenv("VST_PATH") != nullptr;
    std::string m_savedPath = m_hadPath ? std::getenv("VST_PATH") : "";
};
}

TEST_F(PluginEndToEndTest, AMissingPluginIsSaidOnceUnderATitleAndAClickLoadsItOnceItIsBack)
{
    // VST_PATH names a folder that does not exist yet: the plug-in is
    // missing in the test's own process as in the program's.
    const std::filesystem::path vstFolder = m_folder / "vst";
    setenv("VST_PATH", vstFolder.c_str(), 1);
    const Bytes schematic = SchematicWithMissingPlugin();
    ASSERT_FALSE(schematic.empty());
    const std::string path = m_folder / "song.kvb";
    WriteBytes(path, schematic);

    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    const ScreenWindow frame = WaitForEditFrame(m_screen, program);
    ASSERT_NE(0u, frame);

    // ---- the load's one message, over the frame, with a title.
    std::vector<ScreenWindow> boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = Others(program, frame)).empty(); }, 10000))
        << "no message after the load\n" << program.Errors();
    Pause(300);
    m_screen.Save("plugin-e2e-missing.png");
    ASSERT_EQ(1u, boxes.size()) << "one box for the whole schematic";
    EXPECT_EQ(CEditFrame::kEditorName, m_screen.TitleOf(boxes.front()));
    m_screen.Key(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return Others(program, frame).empty(); }, 5000)) << "the box stays";

    const CGeometry g = m_screen.GeometryOf(frame);
    const int boardX = g.x + kToolboxWidth;
    const int boardY = g.y + g.height - kClientHeight;
    // The box's face (its grey body, right of the placeholder inputs) and
    // the navigator's strip under the board, left of where the plug-in's
    // window opens.
    const CGeometry face { boardX + kBoxX * kZoom + kZoom, boardY + kBoxY * kZoom, 14 * kZoom, 8 * kZoom };
    const CGeometry navigator { boardX, g.y + g.height - kStatusHeight - CEditFrame::kNavigatorHeight, 200,
                                CEditFrame::kNavigatorHeight };
    Pause(300);
    const std::unique_ptr<gfx::Bitmap> pBefore = m_screen.Save("plugin-e2e-placeholder.png");
    ASSERT_TRUE(pBefore);

    // ---- put back, one click on the box loads it.
    std::filesystem::create_directories(vstFolder);
    std::filesystem::copy_file(std::filesystem::path(VST2_TEST_PLUGINS) / kPluginFile, vstFolder / kPluginFile);
    m_screen.Click(1, boardX + (kBoxX + 6) * kZoom, boardY + (kBoxY + 5) * kZoom);
    std::vector<ScreenWindow> opened;
    ASSERT_TRUE(WaitFor([&] { return !(opened = Others(program, frame)).empty(); }, 10000))
        << "the plug-in's window did not open\n" << program.Errors();
    Pause(800);
    const std::unique_ptr<gfx::Bitmap> pAfter = m_screen.Save("plugin-e2e-loaded.png");
    ASSERT_TRUE(pAfter);
    EXPECT_NE("Schematic Editor", m_screen.TitleOf(opened.front())) << "a message instead of the plug-in";
    // The face shows the loaded plug-in without another click.
    EXPECT_GT(CountChanged(*pBefore, *pAfter, face), 200) << "the board was not repainted after the load";
    EXPECT_GT(CountChanged(*pBefore, *pAfter, navigator), 0) << "the navigator kept the old picture";
}

TEST_F(PluginEndToEndTest, ASaveIsThePluginsNewBaselineSoQuitAfterItAsksNothing)
{
    setenv("VST_PATH", VST2_TEST_PLUGINS, 1);
    const Bytes schematic = SchematicWithPlugin();
    ASSERT_FALSE(schematic.empty());
    const std::string path = m_folder / "song.kvb";
    WriteBytes(path, schematic);

    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    ASSERT_NE(0u, WaitForEditFrame(m_screen, program));
    // The frame by its title: the plug-in's window may be up first.
    ScreenWindow frame = 0;
    for (ScreenWindow w : m_screen.WindowsOf(program.Pid()))
        if (m_screen.TitleOf(w) == "song.kvb - Schematic Editor")
            frame = w;
    ASSERT_NE(0u, frame) << program.Errors();
    const auto title = [&] { return m_screen.TitleOf(frame); };
    const CGeometry g = m_screen.GeometryOf(frame);
    const int boardX = g.x + kToolboxWidth;
    const int boardY = g.y + g.height - kClientHeight;

    // ---- the plug-in's parameter list (a click on the box opens it where
    // the load did not).
    std::vector<ScreenWindow> opened = Others(program, frame);
    // (The loaded box is two rows high.)
    if (opened.empty())
        m_screen.Click(1, boardX + (kBoxX + 6) * kZoom, boardY + (kBoxY + 2) * kZoom);
    ASSERT_TRUE(WaitFor([&] { return !(opened = Others(program, frame)).empty(); }, 10000))
        << "the plug-in's window did not open\n" << program.Errors();
    Pause(800);
    const CGeometry list = m_screen.GeometryOf(opened.front());
    m_screen.Save("plugin-e2e-list-open.png");

    // ---- its first row's scale moved: the document is changed.
    const int rowY = list.y + CParamListGeometry::kRowHeight / 2;
    const int scaleX = list.x + CParamListGeometry::kPad + CParamListGeometry::kNameWidth + CParamListGeometry::kPad;
    m_screen.Drag(1, scaleX + 60, rowY, scaleX + 20, rowY);
    ASSERT_TRUE(WaitFor([&] { return title() == "song.kvb * - Schematic Editor"; }, 5000))
        << title() << "\n" << program.Errors();
    m_screen.Save("plugin-e2e-list-moved.png");

    // ---- File > Save (the list still open): the mark goes. The list came
    // to the front with the keyboard; as a click on the schematic window
    // would under a window manager, the keys go back to the window under
    // the pointer: the board's empty top, right of the box.
    m_screen.KeysFollowPointer();
    m_screen.MoveTo(boardX + 400, boardY + 20);
    Pause(200);
    ASSERT_TRUE(SaveByMenu(path)) << program.Errors();
    EXPECT_TRUE(WaitFor([&] { return title() == "song.kvb - Schematic Editor"; }, 3000)) << title();
    const Bytes saved = ReadBytes(path);
    EXPECT_FALSE(saved == schematic) << "the moved row is in the file";
    m_screen.Save("plugin-e2e-saved.png");

    // ---- File > Quit: nothing changed since the save, no question.
    QuitByMenu();
    const int status = program.WaitForExit(5000);
    if (status != 0)
    {
        m_screen.Save("plugin-e2e-quit-asked.png");
        ADD_FAILURE() << "Quit did not end the program (status " << status << "): the window says \""
                      << title() << "\", other windows: " << Others(program, frame).size();
        ::kill(program.Pid(), SIGTERM);
        program.WaitForExit(10000);
    }
    EXPECT_TRUE(saved == ReadBytes(path)) << "the file stays as saved";
}
