// The Ruby code component's face and editor end to end under `runtime
// -edit` on the display (Xvfb): a file holding a script whose parse colours
// its lines blue. The face shows the dark red body, the code and "No Errors
// Found"; a press on the code (made by the X server) opens the editor there,
// typed text is coloured by the script's parse; a press outside commits and
// the code runs anew; a line that raises shows its error in red in the
// status area. Screens go to build/tests/ruby-e2e-<step>.png.
#include "app/DocumentStream.h"
#include "core/InstCustom.h"
#include "ruby/InstRubyEditE.h"

#include "ProgramOnDisplay.h"
#include "support/AppTestSupport.h"
#include "support/ExportedProgram.h"
#include "tests/components/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <X11/keysym.h>

namespace
{
constexpr int kRubyKind = 1110;
constexpr int kX = 4, kY = 4;
constexpr int kZoom = 8;
constexpr int kLine = 16;
// Every non-empty line wholly blue.
constexpr char kCode[] =
    "def parse t, f\r\n"
    "  t.each_line { |l| n = l.chomp.length; f.newLine; f.addSection(0, n - 1, [0, 0, 230]); f.endLine(n) }\r\n"
    "end\r\n";

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

template <typename Test>
int CountPixels(const gfx::Bitmap& picture, const CGeometry& r, Test test)
{
    int n = 0;
    for (int y = r.y; y < r.y + r.height; y++)
        for (int x = r.x; x < r.x + r.width; x++)
        {
            gfx::Color c;
            const_cast<gfx::Bitmap&>(picture).GetPixel(x, y, &c);
            n += test(int(c.GetR()), int(c.GetG()), int(c.GetB())) ? 1 : 0;
        }
    return n;
}

int Blue(const gfx::Bitmap& picture, const CGeometry& r)
{
    return CountPixels(picture, r, [](int red, int green, int blue) { return blue > 150 && red < 100 && green < 100; });
}

int Red(const gfx::Bitmap& picture, const CGeometry& r)
{
    return CountPixels(picture, r, [](int red, int green, int blue) { return red > 60 && green < 40 && blue < 40; });
}

class RubyFaceEndToEndTest : public CRuntimeOnDisplayTest
{
protected:
    void Type(const char* text)
    {
        for (const char* c = text; *c; c++)
        {
            if (*c == ' ')
                m_screen.Key(XK_space);
            else if (*c == '=')
                m_screen.Key(XK_equal);
            else
                m_screen.Key(static_cast<unsigned long>(*c));
            Pause(30);
        }
    }
};
}

TEST_F(RubyFaceEndToEndTest, TheFaceShowsTheEditorColoursByParseAndAnErrorShowsRed)
{
    const std::string path = m_folder / "ruby.kvb";
    {
        CSynth synth;
        CInstCustom* pTop = synth.GetRootModule();
        pTop->SetZoom(float(kZoom));
        auto* pScript = dynamic_cast<CInstRubyEditE*>(Place(pTop, kRubyKind, kX, kY));
        ASSERT_NE(nullptr, pScript);
        pScript->SetCode(kCode);
        pScript->Resize(44.0f, 27.0f);
        WriteBytes(path, ExportedStreamBytes(synth, *pTop, CDocumentStreamHeader(), CDocumentStreamFields()));
    }
    CProgramOnDisplay program(m_folder, m_runtime, nullptr, { "-edit", path });
    const ScreenWindow w = WaitForEditFrame(m_screen, program);
    ASSERT_NE(0u, w);
    const CGeometry g = m_screen.GeometryOf(w);
    // The schematic lies right of the 160-pixel toolbox, below the menu bar.
    const int left = g.x + 160;
    const int top = g.y + g.height - 640;
    // Width 40, height 25, status area 6: the code text region, the status
    // text region inside its margins.
    const CGeometry code = { left + (kX + 1) * kZoom + 2, top + kY * kZoom + 2, 40 * kZoom - 4, 19 * kZoom - 4 };
    const CGeometry status = { left + (kX + 1) * kZoom + 4, top + (kY + 19) * kZoom + 6, 36 * kZoom, 5 * kZoom - 8 };
    Pause(500);
    std::unique_ptr<gfx::Bitmap> pFace = m_screen.Save("ruby-e2e-face.png");
    ASSERT_TRUE(pFace);
    gfx::Color body;
    pFace->GetPixel(left + kX * kZoom + 3, top + (kY + 12) * kZoom, &body);
    EXPECT_EQ(0x60, int(body.GetR())) << "the dark red body";
    EXPECT_EQ(0, int(body.GetG()));
    EXPECT_GT(Blue(*pFace, code), 100) << "the code shows coloured by its parse";
    EXPECT_EQ(0, Red(*pFace, status)) << "no error";

    // A press on the empty fourth line opens the editor there; what is
    // typed is coloured by parse as it comes.
    m_screen.Click(1, code.x + 40, top + kY * kZoom + 1 + 3 * kLine + kLine / 2);
    Pause(400);
    Type("x = 1");
    Pause(400);
    std::unique_ptr<gfx::Bitmap> pTyped = m_screen.Save("ruby-e2e-typed.png");
    ASSERT_TRUE(pTyped);
    const CGeometry typedLine = { code.x, top + kY * kZoom + 1 + 3 * kLine, 20 * kZoom, kLine };
    EXPECT_GT(Blue(*pTyped, typedLine), 20) << "the typed line is coloured by parse";

    // A press on the empty board commits: the code runs anew.
    m_screen.Click(1, left + 600, top + 400);
    Pause(600);
    ASSERT_TRUE(m_screen.Save("ruby-e2e-committed.png"));

    // A line that raises: its error shows red in the status area.
    m_screen.Click(1, code.x + 40, top + kY * kZoom + 1 + 4 * kLine + kLine / 2);
    Pause(400);
    m_screen.Key(XK_End);
    m_screen.Key(XK_Return);
    Type("raise");
    m_screen.Click(1, left + 600, top + 400);
    Pause(800);
    std::unique_ptr<gfx::Bitmap> pError = m_screen.Save("ruby-e2e-error.png");
    ASSERT_TRUE(pError);
    EXPECT_GT(Red(*pError, status), 20) << "the error is written in red";
}
