// The code editor end to end under `runtime -edit` on the display (Xvfb):
// a file holding DSP Code feeding ASIO Out; a press on the code area
// (made by the X server) opens the editor with the caret there; a 440 Hz
// sine is typed and shows coloured; a statement using an undeclared name
// stops the colouring there (it and the rest stay in the plain text
// colour) and is taken back with Backspace; a press outside ends the edit,
// which the schematic records: the code is rebuilt and its connectors
// follow the new declarations; File > Save writes it, the file read back
// holds the same text, and rendered on the offline driver it sounds at
// 440 Hz. Screens go to build/tests/code-e2e-<step>.png.
#include "app/DocumentStream.h"
#include "app/ExeDocument.h"
#include "components/Registry.h"
#include "components/stream/InstCodeEdit.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/graphics/Image.h"

#include "ProgramOnDisplay.h"
#include "support/AppTestSupport.h"
#include "support/BuiltPrograms.h"
#include "support/ComponentKinds.h"
#include "support/ExportedProgram.h"
#include "support/OfflineAsioRender.h"
#include "tests/components/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <X11/keysym.h>

namespace
{

using namespace ComponentKinds;

// The DSP code's grid place; the editor shows a file at zoom 8 from the
// origin, a code line is 16 pixels high.
constexpr int kCodeX = 4, kCodeY = 4;
constexpr int kZoom = 8;
constexpr int kLine = 16;
constexpr char kStart[] = "streamout s;\r\nfloat p;\r\n";
// One period of sin1 is a unit of its argument: 440 / 48000 a frame.
constexpr char kTyped[] = "streamout t;p=p+0.0091667;p=p-((p>1)&1);s=sin1(p)*0.5;t=s;";
// A statement on a line of its own whose name was never declared, and a
// good statement after it.
constexpr char kUndeclared[] = "q=s;t=s;";
constexpr int kAsioX = 34, kAsioY = 4;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The key of a character on the US layout the server uses, and whether
// Shift makes it.
struct KeyStroke
{
    unsigned long key;
    bool shift;
};

KeyStroke StrokeOf(char c)
{
    switch (c)
    {
    case '(':
        return { XK_9, true };
    case ')':
        return { XK_0, true };
    case '*':
        return { XK_8, true };
    case '+':
        return { XK_equal, true };
    case '>':
        return { XK_period, true };
    case '&':
        return { XK_7, true };
    case '=':
        return { XK_equal, false };
    case ';':
        return { XK_semicolon, false };
    case '.':
        return { XK_period, false };
    case '-':
        return { XK_minus, false };
    case ' ':
        return { XK_space, false };
    default:
        return { static_cast<unsigned long>(c), false };   // letters and digits: their own key symbols
    }
}

// Pixels in the rectangle of which the test holds.
template <typename Test>
int CountPixels(const gfx::Bitmap& picture, const CGeometry& r, Test test)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.height; y++)
        for (int x = r.x; x < r.x + r.width; x++)
        {
            gfx::Color c;
            const_cast<gfx::Bitmap&>(picture).GetPixel(x, y, &c);
            const int high = std::max({ c.GetR(), c.GetG(), c.GetB() });
            n += test(high, std::min({ c.GetR(), c.GetG(), c.GetB() })) ? 1 : 0;
        }
    return n;
}

// Pixels of clear colour (neither grey nor white).
int Coloured(const gfx::Bitmap& picture, const CGeometry& r)
{
    return CountPixels(picture, r, [](int high, int low) { return high - low > 60; });
}

// Pixels of dark text (all three channels below 90).
int Dark(const gfx::Bitmap& picture, const CGeometry& r)
{
    return CountPixels(picture, r, [](int high, int) { return high < 90; });
}

// The module's first component of a class.
template <typename T>
T* FirstOf(CInstCustom* pModule)
{
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        if (auto* p = dynamic_cast<T*>(pContents->GetInstAt(i)))
            return p;
    }
    return nullptr;
}

// The offline driver is this process's only audio driver (chosen on ASIO
// Out it renders a second into build/tests).
class CodeEditEndToEndTest : public CRuntimeOnDisplayTest
{
protected:
    void SetUp() override
    {
        CRuntimeOnDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_render.SetPath(BuildFolderFile("code-e2e-links.wav"));
        m_render.Install();
    }
    void TearDown() override { m_render.Uninstall(); }

    // ASIO Out, beside the code, takes both its inputs from the code's
    // output 1 (s); the driver is chosen for the links and let go before
    // the file is written, so that the program on the display plays nothing.
    void FeedAsioOut(CInstCustom* pTop, CInstCodeEdit* pCode)
    {
        auto* pOut = dynamic_cast<CInstAsioOut*>(Place(pTop, kAsioOutKind, kAsioX, kAsioY));
        ASSERT_NE(nullptr, pOut);
        pOut->RefreshOptions();
        pOut->SelectOption(0, true);
        ASSERT_EQ(2, pOut->GetInputCount());
        for (int in = 0; in < 2; in++)
        {
            CLink* pLink = pTop->AddLink(pCode, pOut, 1, in);
            ASSERT_NE(nullptr, pLink);
            pLink->GetOutput()->LinksChanged();
            pLink->GetInput()->LinksChanged();
        }
        ASSERT_NE(nullptr, m_render.Driver());
        m_render.Driver()->Release();
        pOut->ClearOption(0);
    }

    // Each character through its key on the X server.
    void Type(const char* text)
    {
        for (const char* c = text; *c; c++)
        {
            const KeyStroke k = StrokeOf(*c);
            m_screen.Key(k.key, k.shift ? XK_Shift_L : 0);
        }
    }

    COfflineAsioRender m_render;
};

}

TEST_F(CodeEditEndToEndTest, ASineTypedIntoTheCodeAreaIsColouredRecompiledSavedAndReadBack)
{
    const std::string path = m_folder / "code.kvb";
    {
        CSynth synth;
        CInstCustom* pTop = synth.GetRootModule();
        pTop->SetZoom(float(kZoom));
        auto* pCode = dynamic_cast<CInstCodeEdit*>(Place(pTop, kDspCodeKind, kCodeX, kCodeY));
        ASSERT_NE(nullptr, pCode);
        pCode->SetCode(kStart);
        FeedAsioOut(pTop, pCode);
        if (HasFatalFailure())
            return;
        // Room for the code, as an export writes it: the file is rendered
        // after the edit.
        CDocumentStreamFields fields;
        fields.m_codeBufferSize = GetMaxCodeSize();
        WriteBytes(path, ExportedStreamBytes(synth, *pTop, CDocumentStreamHeader(), fields));
    }
    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    const ScreenWindow w = WaitForEditFrame(m_screen, program);
    ASSERT_NE(0u, w);
    const CGeometry g = m_screen.GeometryOf(w);
    // The schematic lies right of the 160-pixel toolbox, below the menu bar.
    const int left = g.x + 160;
    const int top = g.y + g.height - 640;
    const CGeometry codeArea = { left + (kCodeX + 1) * kZoom + 6, top + kCodeY * kZoom + 2, 20 * kZoom - 10,
                                 18 * kZoom - 4 };
    std::unique_ptr<gfx::Bitmap> pOpen = m_screen.Save("code-e2e-open.png");
    ASSERT_TRUE(pOpen);

    // A press on the third (empty) line of the code area: the editor opens
    // with the caret there.
    m_screen.Click(1, left + (kCodeX + 1) * kZoom + 60, top + kCodeY * kZoom + 1 + 2 * kLine + kLine / 2);
    Pause(400);
    Type(kTyped);
    Pause(500);
    std::unique_ptr<gfx::Bitmap> pTyped = m_screen.Save("code-e2e-typed.png");
    ASSERT_TRUE(pTyped);
    // The editor has scrolled right to the caret: the typed line shows,
    // coloured.
    EXPECT_GT(Coloured(*pTyped, codeArea), 50) << "the typed code is coloured";

    // A new line with a name never declared: the colouring stops at its
    // statement, so that it and the good statement after it are plain text,
    // while the line above stays coloured.
    m_screen.Key(XK_Return);
    Type(kUndeclared);
    Pause(500);
    std::unique_ptr<gfx::Bitmap> pStopped = m_screen.Save("code-e2e-undeclared.png");
    ASSERT_TRUE(pStopped);
    const CGeometry typedLine = { codeArea.x, top + kCodeY * kZoom + 1 + 2 * kLine, codeArea.width, kLine };
    const CGeometry badLine = { codeArea.x, top + kCodeY * kZoom + 1 + 3 * kLine, 12 * kZoom, kLine };
    EXPECT_GT(Coloured(*pStopped, typedLine), 50) << "the line above is still coloured";
    EXPECT_GT(Dark(*pStopped, badLine), 30) << "the undeclared line shows";
    EXPECT_EQ(0, Coloured(*pStopped, badLine)) << "nothing from the undeclared name on is coloured";
    // Backspace takes the line back, its line break included.
    for (size_t i = 0; i <= std::strlen(kUndeclared); i++)
        m_screen.Key(XK_BackSpace);
    Pause(300);

    // A press on the empty board ends the edit: the change is recorded and
    // the code's new output shows.
    m_screen.Click(1, left + 600, top + 400);
    Pause(600);
    std::unique_ptr<gfx::Bitmap> pEnded = m_screen.Save("code-e2e-ended.png");
    ASSERT_TRUE(pEnded);
    // Output k lies 2k + 1 grid units below the component's row, right of
    // the code area; t is output 2.
    const CGeometry secondOutput = { left + (kCodeX + 22) * kZoom - kZoom, top + (kCodeY + 5) * kZoom - kZoom,
                                     2 * kZoom, 2 * kZoom };
    EXPECT_GT(CountChanged(*pTyped, *pEnded, secondOutput), 10) << "output t appeared";

    // File > Save from the keyboard, then the file read back.
    const Bytes before = ReadBytes(path);
    m_screen.Key(XK_F10);
    Pause(300);
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return !(ReadBytes(path) == before); }, 5000)) << "File > Save wrote the file";
    m_screen.Save("code-e2e-saved.png");
    CEXEDoc reopened;
    CString error;
    ASSERT_TRUE(reopened.OpenForEdit(path, &error)) << error.Std();
    CInstCodeEdit* pCode = FirstOf<CInstCodeEdit>(reopened.GetTopModule());
    ASSERT_NE(nullptr, pCode);
    EXPECT_EQ(std::string(kStart) + kTyped, pCode->GetSource().Std());
    EXPECT_EQ(3, pCode->GetOutputCount()) << "the text output, s and t";

    // The saved schematic sounds: s reaches ASIO Out, a 440 Hz sine at half
    // scale.
    CFloatWave wave;
    m_render.Render(FirstOf<CInstAsioOut>(reopened.GetTopModule()), "code-e2e-render.wav", &wave);
    if (HasFatalFailure())
        return;
    const CTone loudest = LoudestTone(wave.samples[0], 48000.0, 100.0, 2000.0, 1.0);
    EXPECT_NEAR(440.0, loudest.frequency, 1.0);
    EXPECT_NEAR(0.25, loudest.magnitude, 0.02);
    EXPECT_EQ(wave.samples[0], wave.samples[1]) << "both inputs hear s";

    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000)) << program.Errors();
}
