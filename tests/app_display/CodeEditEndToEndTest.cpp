// The code editor end to end under `runtime -edit` on the display (Xvfb):
// a file holding DSP Code; a press on the code area
// (made by the X server) opens the editor with the caret there; a sine is
// typed and shows coloured; a press outside ends the edit, which the
// schematic records: the code is rebuilt and its connectors follow the new
// declarations; File > Save writes it and the file read back holds the
// same text. Screens go to build/tests/code-e2e-<step>.png.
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
#include "tests/components/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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
constexpr char kTyped[] = "streamout t;p=p+0.01;p=p-(p>1);s=sin1(p)*0.5;t=s;";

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

// Pixels of clear colour (neither grey nor white) in the rectangle.
int Coloured(const gfx::Bitmap& picture, const CGeometry& r)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.height; y++)
        for (int x = r.x; x < r.x + r.width; x++)
        {
            gfx::Color c;
            const_cast<gfx::Bitmap&>(picture).GetPixel(x, y, &c);
            n += std::max({ c.GetR(), c.GetG(), c.GetB() }) - std::min({ c.GetR(), c.GetG(), c.GetB() }) > 60 ? 1 : 0;
        }
    return n;
}

CInstCodeEdit* CodeOf(CInstCustom* pModule)
{
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        if (auto* p = dynamic_cast<CInstCodeEdit*>(pContents->GetInstAt(i)))
            return p;
    }
    return nullptr;
}

class CodeEditEndToEndTest : public CRuntimeOnDisplayTest
{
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
        WriteBytes(path, ExportedStreamBytes(synth, *pTop, CDocumentStreamHeader(), CDocumentStreamFields()));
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
    for (const char* c = kTyped; *c; c++)
    {
        const KeyStroke k = StrokeOf(*c);
        m_screen.Key(k.key, k.shift ? XK_Shift_L : 0);
    }
    Pause(500);
    std::unique_ptr<gfx::Bitmap> pTyped = m_screen.Save("code-e2e-typed.png");
    ASSERT_TRUE(pTyped);
    // The editor has scrolled right to the caret: the typed line shows,
    // coloured.
    EXPECT_GT(Coloured(*pTyped, codeArea), 50) << "the typed code is coloured";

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
    CInstCodeEdit* pCode = CodeOf(reopened.GetTopModule());
    ASSERT_NE(nullptr, pCode);
    EXPECT_EQ(std::string(kStart) + kTyped, pCode->GetSource().Std());
    EXPECT_EQ(3, pCode->GetOutputCount()) << "the text output, s and t";

    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.WaitForExit(10000)) << program.Errors();
}
