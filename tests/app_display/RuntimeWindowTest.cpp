// The exported program's window end to end, as a process on the display
// (Xvfb under test.sh): a copy of the run-time carrying a top module with
// two Mono inputs and outputs and a front panel. Its window is found by
// its process id; input is made by the X server (XTest), as a user's; the
// screen is saved as PNGs in the build folder. Shows LOADING and the
// progress bar, the frame at the header size, the context menu's zoom,
// Ctrl+F, the Audio menu choosing a driver, full screen, Escape and the
// right click by option bits, and an empty payload's picture; and a golden
// input program exported by build_example, whose components report keys
// and button events into a file and whose held key plays into an offline
// render, and which hears releases but no presses while its engine is
// busy. Skipped without a display or without the built run-time.
#include <memory>

#include "app/DocumentStream.h"
#include "app/ExeDocument.h"
#include "app/PayloadFormat.h"
#include "app/SelfExtractor.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "editor/geometry/ZoomSlider.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Image.h"

#include "ProgramOnDisplay.h"
#include "support/AppTestSupport.h"
#include "support/BuiltPrograms.h"
#include "support/ComponentKinds.h"
#include "support/ExportedProgram.h"
#include "support/WaveAnalysis.h"
#include "tests/components/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include <X11/keysym.h>

namespace
{
// The golden input program (tests/data/programs/runtime-input.mod; not a
// seed of the loading fuzzer, whose mutations could fire its shell): a top
// module whose front panel holds one control, a Mouse Area over the grid
// rectangle 0,0,12,6 (filled green so that the pictures show it) with the
// six button components behind it, and the Key Down and Key Up listeners,
// enabled. Every event runs "sh", which appends a line to events.txt in the
// program's working folder: "mouse k" for the button component of event
// code k, "down c" and "up c" for a key of code c. So the test reads from
// outside what the components saw. A voice section plays the notes of the
// module's MIDI input.
// Places and links the input program's components in its top module.
class CInputProgramBuilder
{
public:
    explicit CInputProgramBuilder(CInstCustom* pModule) : m_pModule(pModule) {}

    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        EXPECT_NE(nullptr, m_pModule->AddLink(pFrom, pTo, outIndex, inIndex))
            << pFrom->GetDisplayName().GetString() << " to " << pTo->GetDisplayName().GetString();
    }
    CInst* Text(int x, int y, const char* value)
    {
        constexpr int kStringConstant = 88;
        CInst* p = Place(m_pModule, kStringConstant, x, y);
        TypeLine(p, value);
        return p;
    }

    // The panel's control: a Mouse Area and a filled rectangle over the
    // same area of the Module GUI's View. Answers the Mouse Area.
    CInst* AddControl(const char* area)
    {
        constexpr int kModuleGui = 16;
        constexpr int kMouseArea = 65;
        constexpr int kFilledRectangle = 218;
        CInst* pGui = Place(m_pModule, kModuleGui, 2, 2, "panel");
        CInst* pArea = Place(m_pModule, kMouseArea, 10, 2, "control");
        CInst* pFill = Place(m_pModule, kFilledRectangle, 10, 8, "body");
        CInst* pAreaText = Text(2, 10, area);
        Link(pGui, 0, pArea, 0);
        Link(pAreaText, 0, pArea, 1);
        Link(pGui, 0, pFill, 0);
        Link(pAreaText, 0, pFill, 1);
        Link(Text(2, 22, "(255:40:160:40)"), 0, pFill, 2);
        return pArea;
    }

    // The source's output runs "sh" with the arguments, which end with the
    // code output's value when there is one.
    void AddLogger(CInst* pSource, int outIndex, const char* arguments, CInst* pCode = nullptr)
    {
        constexpr int kStringAdd = 128;
        constexpr int kShellExecute = 286;
        if (m_pShell == nullptr)
            m_pShell = Text(2, 14, "sh");
        CInst* pExec = Place(m_pModule, kShellExecute, 50, m_row);
        CInst* pArgs = Text(30, m_row, arguments);
        Link(m_pShell, 0, pExec, 0);
        if (pCode != nullptr)
        {
            CInst* pJoin = Place(m_pModule, kStringAdd, 42, m_row);
            Link(pArgs, 0, pJoin, 0);
            Link(pCode, 0, pJoin, 1);
            Link(pJoin, 0, pExec, 1);
        }
        else
            Link(pArgs, 0, pExec, 1);
        Link(pSource, outIndex, pExec, 2);
        m_row += 6;
    }

    // The module's MIDI input (the run-time feeds it the PC keyboard)
    // through MIDI to Poly into a Sine at the note's frequency, out of the
    // module's Mono output (to the run-time's ASIO Out).
    void AddVoiceSection()
    {
        constexpr int kModuleMidiIn = 73;
        constexpr int kMidiToPoly = 13;
        constexpr int kSine = 33;
        constexpr int kPolyToMono = 8;
        constexpr int kModuleMonoOut = 76;
        CInst* pMidi = Place(m_pModule, kModuleMidiIn, 70, 2, "keys");
        CInst* pVoices = Place(m_pModule, kMidiToPoly, 76, 2, "voices");
        CInst* pSine = Place(m_pModule, kSine, 84, 2, "sine");
        CInst* pSection = Place(m_pModule, kPolyToMono, 92, 2, "section");
        Link(pMidi, 0, pVoices, 0);
        Link(pVoices, 0, pSine, 0);
        Link(pSine, 0, pSection, 0);
        Link(pSection, 0, Place(m_pModule, kModuleMonoOut, 100, 2, "out"), 0);
    }

    int Row() const { return m_row; }

private:
    CInstCustom* m_pModule;
    CInst* m_pShell = nullptr;
    int m_row = 2;
};

Bytes InputProgramRecord()
{
    constexpr int kBooleanConstant = 406;
    constexpr int kKeyDown = 210;
    constexpr int kKeyUp = 211;
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    pTop->SetCaption("Input");
    CInputProgramBuilder b(pTop.get());
    CInst* pArea = b.AddControl("0,0,12,6");
    // The button components by type id, each with its event code.
    for (const auto& [typeId, arguments] : { std::pair { 89, "-c 'echo mouse 0 >> events.txt'" },
                                             std::pair { 213, "-c 'echo mouse 1 >> events.txt'" },
                                             std::pair { 209, "-c 'echo mouse 5 >> events.txt'" },
                                             std::pair { 333, "-c 'echo mouse 6 >> events.txt'" },
                                             std::pair { 334, "-c 'echo mouse 7 >> events.txt'" },
                                             std::pair { 335, "-c 'echo mouse 8 >> events.txt'" } })
    {
        CInst* pButton = Place(pTop.get(), typeId, 20, b.Row());
        b.Link(pArea, 0, pButton, 0);
        b.AddLogger(pButton, 2, arguments);
    }
    // The key code follows "_" in the same word (the constant's text keeps
    // no trailing space); the script drops the "_".
    CInst* pEnable = Place(pTop.get(), kBooleanConstant, 2, 18, "enable");
    TypeLine(pEnable, "True");
    for (const auto& [typeId, arguments] : { std::pair { kKeyDown, "-c 'echo down ${0#_} >> events.txt' _" },
                                             std::pair { kKeyUp, "-c 'echo up ${0#_} >> events.txt' _" } })
    {
        CInst* pKey = Place(pTop.get(), typeId, 20, b.Row());
        b.Link(pEnable, 0, pKey, 0);
        b.AddLogger(pKey, 0, arguments, pKey);
    }
    b.AddVoiceSection();
    // The panel covers the program's 200 x 100 client area (25 x 12.5 grid
    // units at the default zoom): the control fills its top left.
    pTop->Resize(27, 13);
    return WithHead(CurrentFileVersion(), SaveRecord(pTop.get()));
}

class RuntimeWindowTest : public CRuntimeOnDisplayTest
{
protected:
    void SetUp() override
    {
        CRuntimeOnDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The offline driver, when the Audio menu chooses it, renders a
        // second into the folder.
        const std::string settings = "[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"
                                     "\"File\" = sz:\"" + m_folder / "out.wav" + "\"\n"
                                     "\"Seconds\" = dword:0x00000001\n";
        WriteBytes(m_folder / "settings.ini", Bytes(settings.begin(), settings.end()));
    }

    // The run-time with this program's stream as its payload ("our writer").
    std::string Export(const CProgramShape& shape)
    {
        const std::string program = m_folder / "Panel.Test";
        if (!shape.payload)
        {
            std::filesystem::copy_file(m_runtime, program, std::filesystem::copy_options::overwrite_existing);
            return program;
        }
        CMemFile memFile(1024);
        const Bytes stream = Stream(shape);
        memFile.Write(stream.data(), unsigned(stream.size()));
        memFile.SeekToBegin();
        CSelfExtractor writer;
        writer.AddMemFile(&memFile, "mod.kvd");
        EXPECT_EQ(kPayloadSuccess, writer.Create(SystemPathFromPosix(m_runtime), m_folder.SystemPath("Panel.Test")));
        return program;
    }

    // The golden input program (checked against the code that builds it)
    // exported by build_example into *pPath; left empty when the test
    // cannot go on (skipped without build_example).
    void ExportInputProgram(std::string* pPath)
    {
        const std::filesystem::path golden = DataPath("programs/runtime-input.mod");
        ExpectMatchesFile(InputProgramRecord(), golden);
        const std::string buildExample = FindExecutable("SCHEMATIC_BUILD_EXAMPLE", "examples/build_example");
        if (!std::filesystem::exists(buildExample))
        {
            if (std::getenv("SCHEMATIC_BUILD_EXAMPLE") != nullptr)
                FAIL() << "missing " << buildExample;
            GTEST_SKIP() << "build_example is not built in this folder";
        }
        const std::string path = m_folder / "input";
        const CProcessResult built = RunCommand(ShellQuoted(buildExample) + " --runtime " + ShellQuoted(m_runtime) +
                                                " --module " + ShellQuoted(golden.string()) + " --out " +
                                                ShellQuoted(path) + " 2>&1");
        ASSERT_EQ(0, built.exitCode) << built.output;
        *pPath = path;
    }

    // The process's window once it is on the screen and the load ended (its
    // first report is out).
    ScreenWindow WaitForLoadedWindow(CProgramOnDisplay& program)
    {
        ScreenWindow w = 0;
        EXPECT_TRUE(WaitFor([&] { return (w = m_screen.FindWindowOf(program.Pid())) != 0; }, 20000))
            << program.Errors();
        EXPECT_TRUE(WaitFor([&] { return program.Errors().find("nothing plays") != std::string::npos; }, 20000))
            << program.Errors();
        // The panel's first paint after the load.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return w;
    }

    // The edit frame's window once the process says it is editing; 0 when
    // it never shows.
    ScreenWindow WaitForEditFrame(CProgramOnDisplay& program) { return ::WaitForEditFrame(m_screen, program); }

    // File > Save from the keyboard (the menu bar, its first menu's first
    // item) into a new file, which a second document then opens.
    void SaveNewFileByMenuAndReopen(const std::string& path, CEXEDoc& reopened)
    {
        m_screen.Key(XK_F10);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        m_screen.Key(XK_Down);
        m_screen.Key(XK_Return);
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(path); }, 5000)) << "File > Save wrote the file";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CString error;
        ASSERT_TRUE(reopened.OpenForEdit(path, &error)) << error.Std();
    }

    // The lines of the input program's events.txt once there are at least
    // count (all there are after the wait either way).
    std::vector<std::string> EventLines(size_t count, int timeoutMs = 5000)
    {
        std::vector<std::string> found;
        WaitFor([&] {
            found.clear();
            const Bytes bytes = ReadBytes(m_folder / "events.txt");
            std::string line;
            for (uint8_t c : bytes)
            {
                if (c != '\n')
                    line += char(c);
                else
                    found.push_back(std::exchange(line, std::string()));
            }
            return found.size() >= count;
        }, timeoutMs);
        return found;
    }

    // The top module "Song" at zoom 8 holding a Text component "notes".
    static std::unique_ptr<CInstCustom> SongWithNotes(CSynth& synth)
    {
        auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
        pTop->SetCaption("Song");
        pTop->SetZoom(8.0f);
        constexpr int kTextKind = 236;
        Place(pTop.get(), kTextKind, 4, 4, "notes");
        return pTop;
    }
};

using Lines = std::vector<std::string>;
}

TEST_F(RuntimeWindowTest, TheFirstExeBackgroundColourFillsTheWindowAroundThePanel)
{
    CProgramShape shape;
    shape.options = kOptionNoMenuBar;
    shape.background = 0x306090;
    const std::string path = Export(shape);
    CProgramOnDisplay program(m_folder, path, nullptr);
    ScreenWindow w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = m_screen.FindWindowOf(program.Pid())) != 0; }, 20000)) << program.Errors();
    const CGeometry g = m_screen.GeometryOf(w);
    // The bottom-right corner lies outside the small panel at the top left;
    // once the load has ended it shows the component's colour, not the
    // stream's white.
    uint32_t corner = 0;
    EXPECT_TRUE(WaitFor([&] {
        std::unique_ptr<gfx::Bitmap> pShot = m_screen.Capture();
        gfx::Color c;
        if (pShot)
            pShot->GetPixel(g.x + g.width - 4, g.y + g.height - 4, &c);
        corner = c.GetValue() & 0xffffff;
        return corner == 0x306090u;
    }, 20000)) << std::hex << corner;
    m_screen.Save("runtime-window-background.png");
    ::kill(program.Pid(), SIGTERM);
    program.WaitForExit(10000);
}

TEST_F(RuntimeWindowTest, LoadingShowsTheWordAndTheProgressBarBeforeThePanel)
{
    CProgramShape shape;
    shape.monoPairs = 2;
    shape.options = kOptionNoMenuBar;
    const std::string path = Export(shape);
    CProgramOnDisplay program(m_folder, path, "SCHEMATIC_TEST_HOLD_LOAD");
    // Held at the top module's record: the first step of three is drawn.
    ASSERT_TRUE(WaitFor([&] { return program.Output().find("Load held") != std::string::npos; }, 20000))
        << program.Errors();
    ScreenWindow w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = m_screen.FindWindowOf(program.Pid())) != 0; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const CGeometry g = m_screen.GeometryOf(w);
    EXPECT_EQ(200, g.width);
    EXPECT_EQ(100, g.height) << "no menu bar with option bit 0";
    std::unique_ptr<gfx::Bitmap> pShot = m_screen.Save("runtime-window-loading.png");
    ASSERT_TRUE(pShot);
    // The progress bar: the dark done part (grey 64) at y = (h - 4) / 2 + 8
    // from x = (w - 100) / 2, and the word above it.
    gfx::Color done;
    pShot->GetPixel(g.x + 50 + 1, g.y + 48 + 8 + 1, &done);
    EXPECT_EQ(0x404040u, done.GetValue() & 0xffffff);
    gfx::Color rest;
    pShot->GetPixel(g.x + 50 + 98, g.y + 48 + 8 + 1, &rest);
    EXPECT_EQ(0xc0c0c0u, rest.GetValue() & 0xffffff);
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(1, program.WaitForExit(10000)) << "a quit during the load: nothing played";
}

TEST_F(RuntimeWindowTest, FrameZoomFitAudioMenuAndFullScreenByUserInput)
{
    CProgramShape shape;
    shape.monoPairs = 2;
    const std::string path = Export(shape);
    CProgramOnDisplay program(m_folder, path, nullptr);
    const ScreenWindow w = WaitForLoadedWindow(program);
    ASSERT_NE(0u, w);
    CGeometry g = m_screen.GeometryOf(w);
    EXPECT_EQ(200, g.width);
    const int menuBar = g.height - 100;
    ASSERT_GT(menuBar, 0) << "the menu bar sits above the 200 x 100 client area";
    ASSERT_LT(menuBar, 60);
    m_screen.Save("runtime-window.png");

    // The right click opens the context menu; its first entry is 200 %.
    const int popups = m_screen.CountPopups();
    m_screen.Click(3, g.x + 100, g.y + menuBar + 50);
    ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() > popups; }, 5000));
    m_screen.Save("runtime-window-context-menu.png");
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return m_screen.GeometryOf(w).width == 400; }, 5000));
    g = m_screen.GeometryOf(w);
    EXPECT_EQ(200 + menuBar, g.height);
    m_screen.Save("runtime-window-zoom-200.png");

    // Ctrl+F: Fit Screen, the smaller ratio of the screen to 200 x 100.
    m_screen.MoveTo(g.x + 10, g.y + menuBar + 10);
    m_screen.Key(XK_f, XK_Control_L);
    const double fit = std::min(m_screen.Width() / 200.0, m_screen.Height() / 100.0);
    EXPECT_TRUE(WaitFor([&] { return m_screen.GeometryOf(w).width == int(200 * fit); }, 5000))
        << m_screen.GeometryOf(w).width;
    EXPECT_EQ(int(100 * fit) + menuBar, m_screen.GeometryOf(w).height);

    // Back to 100 % through the context menu (its fourth entry), once the
    // program has laid its window out at the new size (a press that comes
    // sooner may find the old layout).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_screen.Click(3, g.x + 100, g.y + menuBar + 50);
    ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() > popups; }, 5000));
    for (int i = 0; i < 4; i++)
        m_screen.Key(XK_Down);
    m_screen.Key(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return m_screen.GeometryOf(w).width == 200; }, 5000));
    g = m_screen.GeometryOf(w);

    // Alt+A opens the Audio menu; its last entry is the offline driver:
    // choosing it plays, and the entry is checked the next time.
    m_screen.MoveTo(g.x + 10, g.y + menuBar + 10);
    m_screen.Key(XK_a, XK_Alt_L);
    ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() > popups; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::unique_ptr<gfx::Bitmap> pBefore = m_screen.Save("runtime-window-audio-menu.png");
    m_screen.Key(XK_Up);
    m_screen.Key(XK_Return);
    EXPECT_TRUE(WaitFor([&] {
        return program.Output().find("on the audio driver \"Offline\"") != std::string::npos;
    }, 10000)) << program.Output() << program.Errors();
    ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() == popups; }, 5000));
    // This time a click on the menu's title.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_screen.Click(1, g.x + 20, g.y + menuBar / 2);
    const bool opened = WaitFor([&] { return m_screen.CountPopups() > popups; }, 5000);
    if (!opened)
        m_screen.Save("runtime-window-audio-menu-failed.png");
    ASSERT_TRUE(opened) << program.Errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::unique_ptr<gfx::Bitmap> pAfter = m_screen.Save("runtime-window-audio-menu-checked.png");
    ASSERT_TRUE(pBefore && pAfter);
    const CGeometry below = { g.x, g.y + menuBar, g.width + 150, 150 };
    EXPECT_GT(CountChanged(*pBefore, *pAfter, below), 0) << "the chosen driver's check mark";
    m_screen.Key(XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() == popups; }, 5000));

    // Full screen from the context menu (its ninth entry) covers the screen;
    // Escape without option bit 3 leaves the program running.
    m_screen.Click(3, g.x + 100, g.y + menuBar + 50);
    ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() > popups; }, 5000));
    for (int i = 0; i < 9; i++)
        m_screen.Key(XK_Down);
    m_screen.Key(XK_Return);
    EXPECT_TRUE(WaitFor([&] {
        const CGeometry f = m_screen.GeometryOf(w);
        return f.x == 0 && f.y == 0 && f.width == m_screen.Width() && f.height == m_screen.Height();
    }, 5000)) << m_screen.GeometryOf(w).width << " x " << m_screen.GeometryOf(w).height;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_screen.Save("runtime-window-full-screen.png");
    m_screen.MoveTo(m_screen.Width() / 2, m_screen.Height() / 2);
    m_screen.Key(XK_Escape);
    EXPECT_EQ(-1, program.WaitForExit(500)) << "Escape quits only with option bit 3";
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000)) << "the offline driver played";
}

TEST_F(RuntimeWindowTest, OptionBitsKeepTheContextMenuAwayAndLetEscapeQuit)
{
    CProgramShape shape;
    shape.monoPairs = 2;
    shape.options = kOptionNoContextMenu | kOptionEscapeQuits;
    const std::string path = Export(shape);
    CProgramOnDisplay program(m_folder, path, nullptr);
    const ScreenWindow w = WaitForLoadedWindow(program);
    ASSERT_NE(0u, w);
    const CGeometry g = m_screen.GeometryOf(w);
    const int popups = m_screen.CountPopups();
    m_screen.Click(3, g.x + 100, g.y + g.height - 50);
    EXPECT_FALSE(WaitFor([&] { return m_screen.CountPopups() > popups; }, 500)) << "no menu with option bit 1";
    m_screen.Key(XK_Escape);
    EXPECT_EQ(1, program.WaitForExit(10000)) << "Escape ends the run (nothing played)";
}

TEST_F(RuntimeWindowTest, RunTimeWithoutPayloadShowsTheEmptyPicture)
{
    CProgramShape shape;
    shape.payload = false;
    const std::string path = Export(shape);
    CProgramOnDisplay program(m_folder, path, nullptr);
    ScreenWindow w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = m_screen.FindWindowOf(program.Pid())) != 0; }, 20000))
        << program.Errors();
    ASSERT_TRUE(WaitFor([&] { return program.Errors().find("no schematic") != std::string::npos; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A busy machine may still be sizing the window after that pause: wait
    // for the width the program asks for rather than read it once.
    CGeometry g = m_screen.GeometryOf(w);
    EXPECT_TRUE(WaitFor([&] { return (g = m_screen.GeometryOf(w)).width == 200; }, 5000)) << "width " << g.width;
    // The picture is drawn in the client area (below the menu bar).
    std::unique_ptr<gfx::Bitmap> pShot;
    int drawn = 0;
    EXPECT_TRUE(WaitFor([&] {
        pShot = m_screen.Save("runtime-window-empty.png");
        const CGeometry client = { g.x, g.y + g.height - 100, 200, 100 };
        drawn = pShot ? CountOtherThan(*pShot, client, 0xffffff) : 0;
        return drawn > 200;
    }, 5000)) << drawn << " pixels of the picture drawn";
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(1, program.WaitForExit(10000));
}

TEST_F(RuntimeWindowTest, ExampleOpensItsPanelWindowAndPlays)
{
    const std::string buildExample = FindExecutable("SCHEMATIC_BUILD_EXAMPLE", "examples/build_example");
    if (!std::filesystem::exists(buildExample))
        GTEST_SKIP() << "build_example is not built in this folder";
    const std::string path = m_folder / "sine440";
    const CProcessResult built = RunCommand(ShellQuoted(buildExample) + " --runtime " + ShellQuoted(m_runtime) +
                                            " --driver Offline --out " + ShellQuoted(path) + " 2>&1");
    ASSERT_EQ(0, built.exitCode) << built.output;
    CProgramOnDisplay program(m_folder, path, nullptr);
    ScreenWindow w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = m_screen.FindWindowOf(program.Pid())) != 0; }, 20000))
        << program.Errors();
    ASSERT_TRUE(WaitFor([&] { return program.Output().find("Offline audio written to") != std::string::npos; },
                        20000)) << program.Output() << program.Errors();
    EXPECT_NE(std::string::npos, program.Output().find("Playing \"Sine 440\" on the audio driver \"Offline\""));
    // The window stays open on its (empty) panel once the sound has ended.
    EXPECT_EQ(-1, program.WaitForExit(300));
    EXPECT_EQ(200, m_screen.GeometryOf(w).width);
    m_screen.Save("runtime-window-example.png");
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000));
}

// The golden input program exported by build_example: keys reach Key Down
// and Key Up with their codes; on the control a left double click gives
// codes 0, 1, 0, 7, 1 and a right one 5, 6, 5, 8, 6, Mouse RUp fires on the
// release (not before), and no press on the control opens the context menu
// (the stand-alone program keeps it from the parent); off the control the
// right click still opens it.
TEST_F(RuntimeWindowTest, TheExportedInputProgramHearsKeysAndEveryButtonOnItsControl)
{
    std::string path;
    ExportInputProgram(&path);
    if (path.empty())
        return;
    CProgramOnDisplay program(m_folder, path, nullptr);
    const ScreenWindow w = WaitForLoadedWindow(program);
    ASSERT_NE(0u, w);
    const CGeometry g = m_screen.GeometryOf(w);
    const int top = g.y + g.height - 100;       // the client area, below the menu bar
    const std::string events = m_folder / "events.txt";

    // Without a window manager the keyboard follows the pointer.
    m_screen.MoveTo(g.x + 150, top + 80);
    for (unsigned long key : { XK_a, XK_Home, XK_Escape })
        m_screen.Key(key);
    EXPECT_EQ((Lines { "down 65", "up 65", "down 36", "up 36", "down 27", "up 27" }), EventLines(6))
        << program.Errors();
    std::filesystem::remove(events);

    const int popups = m_screen.CountPopups();
    struct Gesture
    {
        int button;
        Lines codes;
    };
    for (const Gesture& gesture : { Gesture { 1, { "mouse 0", "mouse 1", "mouse 0", "mouse 7", "mouse 1" } },
                                    Gesture { 3, { "mouse 5", "mouse 6", "mouse 5", "mouse 8", "mouse 6" } } })
    {
        m_screen.Click(gesture.button, g.x + 20, top + 15);
        m_screen.Click(gesture.button, g.x + 20, top + 15);
        EXPECT_EQ(gesture.codes, EventLines(gesture.codes.size())) << "button " << gesture.button;
        std::filesystem::remove(events);
    }
    EXPECT_EQ(popups, m_screen.CountPopups()) << "a right press on the control never reaches the parent";

    // Held, then let go: Mouse RUp answers the release alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    m_screen.Button(3, true);
    EXPECT_EQ((Lines { "mouse 5" }), EventLines(2, 500));
    m_screen.Save("runtime-input-held.png");
    m_screen.Button(3, false);
    EXPECT_EQ((Lines { "mouse 5", "mouse 6" }), EventLines(2));
    std::filesystem::remove(events);

    // Off the control the right click opens the context menu.
    m_screen.Click(3, g.x + 150, top + 80);
    EXPECT_TRUE(WaitFor([&] { return m_screen.CountPopups() > popups; }, 5000));
    m_screen.Save("runtime-input-menu.png");
    EXPECT_TRUE(EventLines(1, 300).empty()) << "no component under the point";
    m_screen.Key(XK_Escape);
    EXPECT_TRUE(WaitFor([&] { return m_screen.CountPopups() == popups; }, 5000));
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(1, program.WaitForExit(10000)) << "nothing played";
}

// While the engine is busy (held so by the run-time's test hook once the
// panel shows) a press does nothing but a release still reaches the
// engine: a key pressed and let go fires Key Up alone, and a right click
// off the control opens no menu.
TEST_F(RuntimeWindowTest, TheBusyInputProgramHearsKeyReleasesButNoPresses)
{
    std::string path;
    ExportInputProgram(&path);
    if (path.empty())
        return;
    CProgramOnDisplay program(m_folder, path, "SCHEMATIC_TEST_HOLD_BUSY");
    const ScreenWindow w = WaitForLoadedWindow(program);
    ASSERT_NE(0u, w);
    ASSERT_NE(std::string::npos, program.Output().find("Busy held")) << program.Output();
    const CGeometry g = m_screen.GeometryOf(w);
    const int top = g.y + g.height - 100;
    const int popups = m_screen.CountPopups();

    // Without a window manager the keyboard follows the pointer.
    m_screen.MoveTo(g.x + 150, top + 80);
    m_screen.KeyAction(XK_a, true);
    m_screen.KeyAction(XK_a, false);
    EXPECT_EQ((Lines { "up 65" }), EventLines(1)) << program.Errors();
    // Had the press gone through, its line would come before the release's.
    EXPECT_EQ((Lines { "up 65" }), EventLines(2, 500));

    m_screen.Click(3, g.x + 150, top + 80);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(popups, m_screen.CountPopups()) << "the right press opened the context menu";
    m_screen.Save("runtime-input-busy.png");
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(1, program.WaitForExit(10000)) << "nothing played";
}

// The offline render streamed into a pipe that the test reads, so that the
// test sets its pace: frames are made only as fast as they are read.
class CPipeReader
{
public:
    // Opened before the driver opens it (a render refuses a pipe nobody
    // reads).
    explicit CPipeReader(const std::string& path)
    {
        if (::mkfifo(path.c_str(), 0600) == 0)
            m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~CPipeReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CPipeReader(const CPipeReader&) = delete;
    CPipeReader& operator=(const CPipeReader&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    const Bytes& Read() const { return m_bytes; }

    // Reads until the stream holds count bytes or has ended (the writer
    // came and went); false when timeoutMs passed first.
    bool ReadUpTo(size_t count, int timeoutMs)
    {
        return WaitFor([&] {
            uint8_t buffer[16384];
            while (m_bytes.size() < count)
            {
                const size_t want = std::min(sizeof buffer, count - m_bytes.size());
                const ssize_t got = ::read(m_fd, buffer, want);
                if (got > 0)
                    m_bytes.insert(m_bytes.end(), buffer, buffer + got);
                else
                    return got == 0 && !m_bytes.empty();      // no writer any more
            }
            return true;
        }, timeoutMs);
    }

private:
    int m_fd = -1;
    Bytes m_bytes;
};

// The held key plays: with the offline driver chosen in the Audio menu and
// its render streamed into a pipe, Y (the PC keyboard's A4) is held from
// half a second of sound to two: the voice section's 440 Hz sounds in
// between and not before, and has ended a while after the release.
TEST_F(RuntimeWindowTest, TheExportedInputProgramPlaysAHeldKeyThroughThePcKeyboard)
{
    std::string path;
    ExportInputProgram(&path);
    if (path.empty())
        return;
    constexpr int kSeconds = 3;
    const std::string settings = "[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"
                                 "\"File\" = sz:\"" + m_folder / "out.wav" + "\"\n"
                                 "\"Seconds\" = dword:0x0000000" + std::to_string(kSeconds) + "\n";
    WriteBytes(m_folder / "settings.ini", Bytes(settings.begin(), settings.end()));
    CPipeReader pipe(m_folder / "out.wav");
    ASSERT_TRUE(pipe.IsOpen());
    CProgramOnDisplay program(m_folder, path, nullptr);
    const ScreenWindow w = WaitForLoadedWindow(program);
    ASSERT_NE(0u, w);
    const CGeometry g = m_screen.GeometryOf(w);
    m_screen.MoveTo(g.x + 150, g.y + g.height - 20);

    // Alt+A opens the Audio menu; its last entry is the offline driver.
    const int popups = m_screen.CountPopups();
    m_screen.Key(XK_a, XK_Alt_L);
    ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() > popups; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_screen.Key(XK_Up);
    m_screen.Key(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return m_screen.CountPopups() == popups; }, 5000));

    // The stream: a header, then two float channels.
    constexpr int kRate = 44100;
    constexpr size_t kFrameBytes = 8;
    constexpr size_t kHeaderRoom = 100;
    const auto at = [&](double seconds) { return kHeaderRoom + size_t(seconds * kRate) * kFrameBytes; };
    ASSERT_TRUE(pipe.ReadUpTo(at(0.5), 20000)) << program.Errors();
    m_screen.KeyAction(XK_y, true);
    ASSERT_TRUE(pipe.ReadUpTo(at(2.0), 20000));
    m_screen.Save("runtime-input-held-key.png");
    m_screen.KeyAction(XK_y, false);
    ASSERT_TRUE(pipe.ReadUpTo(size_t(-1), 20000)) << "the render ends";
    const std::string copy = m_folder / "out-copy.wav";
    WriteBytes(copy, pipe.Read());
    CFloatWave wave;
    ASSERT_TRUE(ReadFloatWave(copy, &wave));
    ASSERT_EQ(2, wave.channels);
    const std::vector<float>& left = wave.samples[0];
    ASSERT_EQ(size_t(kSeconds * kRate), left.size());
    const auto tone = [&](double from, double to) {
        const std::vector<float> part(left.begin() + long(from * kRate), left.begin() + long(to * kRate));
        return ToneMagnitude(part, 440.0, kRate);
    };
    EXPECT_LT(tone(0.0, 0.4), 0.01) << "before the press";
    EXPECT_NEAR(0.5, tone(1.0, 1.8), 0.05) << "held";
    EXPECT_LT(tone(2.6, 3.0), 0.01) << "let go";
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000)) << "the offline driver played";
}

// `runtime -edit <file>` on the display: the frame opens the file's top
// module for editing; a code edit typed into a Text component is one edit
// that Ctrl+Z takes back and Ctrl+Y makes again; File > Save writes it.
TEST_F(RuntimeWindowTest, EditOpensTheFileAndEditsUndoesRedoesAndSaves)
{
    const std::string path = m_folder / "song.kvb";
    {
        CSynth synth;
        std::unique_ptr<CInstCustom> pTop = SongWithNotes(synth);
        WriteBytes(path, ExportedStreamBytes(synth, *pTop, CDocumentStreamHeader(), CDocumentStreamFields()));
    }
    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    const ScreenWindow w = WaitForEditFrame(program);
    ASSERT_NE(0u, w);
    const CGeometry g = m_screen.GeometryOf(w);
    // The client area is 960 x 640 below the menu bar; the schematic lies
    // right of the 160-pixel toolbox, the status bar below it.
    const int top = g.y + g.height - 640;
    const int left = g.x + 160;
    std::unique_ptr<gfx::Bitmap> pOpen = m_screen.Save("edit-open.png");
    ASSERT_TRUE(pOpen);
    const CGeometry textArea = { left + 48, top + 36, 40, 16 };
    const auto textPixels = [&](const gfx::Bitmap& shot) { return CountOtherThan(shot, textArea, 0xffffff); };

    // Into the Text component, two letters, then a click on the empty board
    // ends the edit.
    m_screen.Click(1, left + 56, top + 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_screen.Key(XK_h);
    m_screen.Key(XK_i);
    m_screen.Click(1, left + 600, top + 400);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::unique_ptr<gfx::Bitmap> pTyped = m_screen.Save("edit-typed.png");
    ASSERT_TRUE(pTyped);

    m_screen.Key(XK_z, XK_Control_L);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::unique_ptr<gfx::Bitmap> pUndone = m_screen.Save("edit-undone.png");
    ASSERT_TRUE(pUndone);
    m_screen.Key(XK_y, XK_Control_L);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::unique_ptr<gfx::Bitmap> pRedone = m_screen.Save("edit-redone.png");
    ASSERT_TRUE(pRedone);
    EXPECT_GT(textPixels(*pTyped), textPixels(*pOpen)) << "the letters are drawn";
    EXPECT_EQ(textPixels(*pOpen), textPixels(*pUndone)) << "undo took them back";
    EXPECT_EQ(textPixels(*pTyped), textPixels(*pRedone)) << "redo wrote them again";

    // File > Save from the keyboard: the menu bar, its first menu's first item.
    const Bytes before = ReadBytes(path);
    m_screen.Key(XK_F10);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    m_screen.Save("edit-menu.png");
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return !(ReadBytes(path) == before); }, 5000)) << "File > Save wrote the file";
    m_screen.Save("edit-saved.png");
    CEXEDoc reopened;
    CString error;
    ASSERT_TRUE(reopened.OpenForEdit(path, &error)) << error.Std();
    CInst* pText = reopened.GetTopModule()->GetContents()->GetInstAt(0);
    ASSERT_NE(nullptr, pText);
    const std::unique_ptr<CStringArray> pSaved(pText->GetEditText());
    ASSERT_NE(nullptr, pSaved);
    EXPECT_EQ(CString("hi"), pSaved->GetAt(0)) << "the saved file holds the edit";

    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000)) << program.Errors();
}


// Where the selection's action button of a kind lies on the screen, for a
// single component of the kind at the grid point in a module shown at zoom 8
// from the origin: the same model the editor uses, asked in this process.
struct ScreenPoint
{
    int x = -1;
    int y = -1;
};

static ScreenPoint ActionButtonOnScreen(int typeId, int gridX, int gridY, int actionKind, ScreenPoint schematicOnScreen)
{
    CSynth synth;
    CInstCustom* pTop = synth.GetRootModule();
    pTop->SetZoom(8.0f);
    CInst* pItem = Place(pTop, typeId, gridX, gridY);
    CSchematicModifier model(nullptr);
    model.SetDocument(&synth);
    model.SetItemSelected(CInstRef(pItem), true);
    for (int16_t i = 0; i < model.GetItemCount(); i++)
    {
        if (model.GetItemAt(i) != actionKind)
            continue;
        const gfx::RectF b = model.GetActionButtonRect(i);
        return ScreenPoint { schematicOnScreen.x + int(b.X + b.Width / 2), schematicOnScreen.y + int(b.Y + b.Height / 2) };
    }
    return ScreenPoint();
}

TEST_F(RuntimeWindowTest, EditKeysAndActionButtonsByUserInput)
{
    constexpr int kButtonKind = 17;        // the letter Z inserts it
    const std::string path = m_folder / "keys.kvb";
    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    const ScreenWindow w = WaitForEditFrame(program);
    ASSERT_NE(0u, w);
    const CGeometry g = m_screen.GeometryOf(w);
    const ScreenPoint board { g.x + 160, g.y + g.height - 640 };
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };

    // Quick insert: Z at two pointer places (a click on the empty board, above
    // the zoom bar and the navigator, in between leaves nothing selected, so
    // the second goes to the pointer).
    m_screen.MoveTo(board.x + 80, board.y + 80);
    pause();
    m_screen.Key(XK_z);
    m_screen.Click(1, board.x + 600, board.y + 400);
    m_screen.MoveTo(board.x + 240, board.y + 80);
    pause();
    m_screen.Key(XK_z);
    pause();
    m_screen.Save("cmds-1-inserted.png");

    // The second one's "Set Name" button, then a caption typed in place;
    // Tab takes the editor to the other component.
    const ScreenPoint setName = ActionButtonOnScreen(kButtonKind, 30, 10, 1, board);
    ASSERT_NE(-1, setName.x);
    m_screen.MoveTo(setName.x, setName.y);
    pause();
    m_screen.Save("cmds-2-button-hovered.png");
    m_screen.Click(1, setName.x, setName.y);
    pause();
    m_screen.Key(XK_G, XK_Shift_L);
    m_screen.Key(XK_o);
    m_screen.Key(XK_Tab);
    pause();
    m_screen.Key(XK_U, XK_Shift_L);
    m_screen.Key(XK_p);
    m_screen.Save("cmds-3-caption-typed.png");
    m_screen.Key(XK_Return);
    pause();
    m_screen.Save("cmds-4-captions.png");

    // Delete the selection by key, then Ctrl+Z brings it back.
    m_screen.MoveTo(board.x + 600, board.y + 400);
    pause();
    m_screen.Key(XK_Delete);
    pause();
    m_screen.Save("cmds-5-deleted.png");
    m_screen.Key(XK_z, XK_Control_L);
    pause();
    m_screen.Save("cmds-6-undone.png");

    // File > Save; the file holds both components with their captions.
    CEXEDoc reopened;
    SaveNewFileByMenuAndReopen(path, reopened);
    if (HasFatalFailure())
        return;
    std::vector<std::string> captions;
    CModuleContents* pContents = reopened.GetTopModule()->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
        captions.push_back(CInstRef(pContents->GetInstAt(i)).GetCaption().Std());
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ((std::vector<std::string> { "Go", "Up" }), captions);

    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000)) << program.Errors();
}

// The toolbox panel on the display: "add" typed into its filter box puts
// the Add entry in the first row; pressed there and dragged into the
// schematic window, it is placed where it is let go (one edit), the entry
// becomes the first recently used one in recent.dat, and File > Save
// writes the component. The panel's layout is fixed (CToolboxList): the
// filter box from (4, 4) to (156, 24) and rows of 18 pixels from y = 30.
TEST_F(RuntimeWindowTest, EditToolboxEntryDraggedIntoTheSchematic)
{
    const std::string path = m_folder / "drag.kvb";
    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    const ScreenWindow w = WaitForEditFrame(program);
    ASSERT_NE(0u, w);
    const CGeometry g = m_screen.GeometryOf(w);
    const ScreenPoint panel { g.x, g.y + g.height - 640 };
    const ScreenPoint board { panel.x + 160, panel.y };
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };

    m_screen.Click(1, panel.x + 60, panel.y + 14);
    pause();
    m_screen.Key(XK_a);
    m_screen.Key(XK_d);
    m_screen.Key(XK_d);
    pause();
    m_screen.Save("toolbox-1-filtered.png");

    // A press on the first row, then the pointer moves in steps onto the
    // board and lets go at (200, 160) of the schematic window.
    m_screen.MoveTo(panel.x + 40, panel.y + 39);
    pause();
    m_screen.Button(1, true);
    for (int step = 1; step <= 10; step++)
    {
        m_screen.MoveTo(panel.x + 40 + (board.x + 200 - panel.x - 40) * step / 10,
                        panel.y + 39 + (160 - 39) * step / 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    pause();
    m_screen.Save("toolbox-2-dragging.png");
    m_screen.Button(1, false);
    pause();
    // The filter emptied shows the recent section over the whole list.
    m_screen.Click(1, panel.x + 60, panel.y + 14);
    pause();
    m_screen.Key(XK_Escape);
    m_screen.MoveTo(panel.x + 80, panel.y + 300);
    pause();
    m_screen.Save("toolbox-3-placed.png");

    const std::string recent = m_folder / "home/data/schematic/recent.dat";
    ASSERT_TRUE(std::filesystem::exists(recent)) << "the use rewrote recent.dat" << program.Errors();
    const Bytes recentBytes = ReadBytes(recent);
    ASSERT_EQ(2u + 12u + 4u, recentBytes.size()) << "one entry";
    EXPECT_EQ(ComponentKinds::kAddKind, recentBytes[10]) << "kind 1, its type id";

    m_screen.MoveTo(board.x + 600, board.y + 500);
    pause();
    CEXEDoc reopened;
    SaveNewFileByMenuAndReopen(path, reopened);
    if (HasFatalFailure())
        return;
    CModuleContents* pContents = reopened.GetTopModule()->GetContents();
    ASSERT_EQ(1, pContents->GetInstCount());
    CInst* pAdd = pContents->GetInstAt(0);
    EXPECT_EQ(ComponentKinds::kAddKind, CInstRef(pAdd).GetTypeId());
    // Zoom 8 from the origin: let go at (200, 160) is grid (25, 20); the
    // drag moves by whole units from where the pointer entered the window.
    EXPECT_NEAR(25, pAdd->GetX(), 1);
    EXPECT_NEAR(20, pAdd->GetY(), 1);
}

// `runtime -edit <file>` with the navigator and the zoom bar below the
// schematic (its levels: the engine's "Top", the file's module, the module
// inside): into a module, to "Top" and back by thumbnail clicks, the
// zoom set by dragging the bar's thumb, Shift+D writing "<file> clip.png"
// (the margin only, 8 Z square) and then "<file> clip-1.png" at the new zoom.
TEST_F(RuntimeWindowTest, EditNavigatorZoomBarAndSnapshotByUserInput)
{
    constexpr int kTextKind = 236;
    const std::string path = m_folder / "song.kvb";
    {
        CSynth synth;
        std::unique_ptr<CInstCustom> pTop = SongWithNotes(synth);
        auto* pInner = new CInstCustom(&synth, pTop.get(), GetSymbolByKind(1), 30, 4);
        pTop->GetContents()->AddInstance(pInner);
        pInner->SetCaption("Inner");
        pInner->SetZoom(8.0f);
        Place(pInner, kTextKind, 6, 6, "inside");
        WriteBytes(path, ExportedStreamBytes(synth, *pTop, CDocumentStreamHeader(), CDocumentStreamFields()));
    }
    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    const ScreenWindow w = WaitForEditFrame(program);
    ASSERT_NE(0u, w);
    const CGeometry g = m_screen.GeometryOf(w);
    // Client 960 x 640: toolbox 160 wide at the left, status bar 20 high at
    // the bottom, above it the navigator (100) and the zoom bar (24).
    const int top = g.y + g.height - 640;
    const int left = g.x + 160;
    const int navigatorTop = top + 520;
    const int barTop = top + 496;
    const int barWidth = 800;
    const int itemWidth = 120;
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
    // The current level's frame tints its item's left edge blue.
    const auto framed = [&](const gfx::Bitmap& shot, int item) {
        gfx::Color c;
        shot.GetPixel(left + item * itemWidth + 2, navigatorTop + 50, &c);
        return int(c.GetB()) - int(c.GetR()) > 30;
    };
    // The zoom bar's blue part, from the track's left end to the thumb.
    const auto filledTrack = [&](const gfx::Bitmap& shot) {
        int n = 0;
        for (int x = left; x < left + barWidth; x++)
        {
            gfx::Color c;
            shot.GetPixel(x, barTop + 12, &c);
            n += c.GetB() > 0xE0 && c.GetR() < 0x60;
        }
        return n;
    };

    // Into the inner module: select it, Page Down.
    m_screen.Click(1, left + 30 * 8 + 12, top + 4 * 8 + 12);
    pause();
    m_screen.Key(XK_Next);
    pause();
    const std::unique_ptr<gfx::Bitmap> pInner = m_screen.Save("nav-1-inner.png");
    ASSERT_TRUE(pInner);
    EXPECT_TRUE(framed(*pInner, 2)) << "the third level is current";
    EXPECT_FALSE(framed(*pInner, 1));

    // Back to Top by its thumbnail.
    m_screen.Click(1, left + 40, navigatorTop + 40);
    pause();
    const std::unique_ptr<gfx::Bitmap> pBack = m_screen.Save("nav-2-top-by-thumbnail.png");
    ASSERT_TRUE(pBack);
    EXPECT_TRUE(framed(*pBack, 0)) << "the top is current";
    EXPECT_FALSE(framed(*pBack, 2));

    // The file's module again, by its thumbnail.
    m_screen.Click(1, left + itemWidth + 40, navigatorTop + 40);
    pause();
    const std::unique_ptr<gfx::Bitmap> pSong = m_screen.Save("nav-3-song-by-thumbnail.png");
    ASSERT_TRUE(pSong);
    EXPECT_TRUE(framed(*pSong, 1));

    // Shift+D with nothing selected: the margin only at zoom 8.
    m_screen.Click(1, left + 600, top + 400);
    pause();
    m_screen.Key(XK_d, XK_Shift_L);
    const std::filesystem::path clippings = m_folder / "home/documents/Clippings";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(clippings / "song clip.png"); }, 5000));
    std::unique_ptr<gfx::Bitmap> pClip(gfx::Bitmap::FromFile((clippings / "song clip.png").c_str()));
    ASSERT_TRUE(pClip);
    EXPECT_EQ(64u, pClip->GetWidth());

    // The zoom bar's thumb dragged from zoom 8 to about a hundred.
    CZoomSlider slider;
    slider.SetRange(1, 200, 0.01);
    const int trackLeft = left + 10;
    const int trackSpan = barWidth - 20;
    const int from = trackLeft + int(std::lround(slider.ZoomToPosition(8) * trackSpan));
    const int to = trackLeft + int(std::lround(0.852 * trackSpan));
    const int filledBefore = filledTrack(*pSong);
    m_screen.MoveTo(from, barTop + 12);
    pause();
    m_screen.Button(1, true);
    for (int x = from; x <= to; x += 40)
    {
        m_screen.MoveTo(x, barTop + 12);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    m_screen.MoveTo(to, barTop + 12);
    pause();
    m_screen.Button(1, false);
    pause();
    const std::unique_ptr<gfx::Bitmap> pZoomed = m_screen.Save("nav-4-zoomed-by-bar.png");
    ASSERT_TRUE(pZoomed);
    EXPECT_NEAR(filledBefore + (to - from), filledTrack(*pZoomed), 12) << "the thumb followed the pointer";

    // The zoom the bar set: Shift+D's margin is 8 of its units.
    m_screen.Key(XK_d, XK_Shift_L);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(clippings / "song clip-1.png"); }, 5000));
    pause();
    std::unique_ptr<gfx::Bitmap> pZoomedClip(gfx::Bitmap::FromFile((clippings / "song clip-1.png").c_str()));
    ASSERT_TRUE(pZoomedClip);
    const double zoom = std::floor(slider.PositionToZoom(double(to - trackLeft) / trackSpan) + 0.5);
    EXPECT_NEAR(8 * zoom, double(pZoomedClip->GetWidth()), 8 * 2);

    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000)) << program.Errors();
}
