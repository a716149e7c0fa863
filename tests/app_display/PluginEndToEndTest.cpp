// `runtime -edit` with a schematic whose VST 2 plug-in is missing, on the
// display (Xvfb), driven by the X server: one message box after the load,
// titled with the editor's name; once the plug-in is put where VST_PATH
// points, a click on its box loads it and the board shows the loaded face at
// once (no second click), the navigator following. Screens are saved as
// build/tests/plugin-e2e-<step>.png. Skipped without a display or without the
// built run-time.
#include "app/EditFrame.h"
#include "components/stream/InstVst2.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"

#include "ProgramOnDisplay.h"
#include "core/ModuleTestSupport.h"
#include "support/ExportedProgram.h"

#include <gtest/gtest.h>

#include <chrono>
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
