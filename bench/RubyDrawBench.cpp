// ruby_draw_bench: a Ruby code component painting a front-panel view,
// headless. `ruby_draw_bench [runs]` (50): the script's draw fills 1,000
// rectangles and ellipses, writes 100 strings and draws a 200 x 150 bitmap
// on an 800 x 600 view (grid step 8, anti-aliased); each run is one draw
// call as the panel makes it (posted to the interpreter thread, waited for).
// Beside it the same picture drawn by the ruby program with the cairo
// binding into an image surface (`ruby3.1`, `require 'cairo'`; ruby-draw.sh
// installs it). Then a mouse move through the script's mouseMove to the
// repaint of a knob. Prints medians and p99 in milliseconds; exits 1 when a
// target is missed (draw 16 ms and 1.5 times the peer, move to repaint 10 ms)
// or the picture is wrong.
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "core/MouseEvent.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "ruby/InstRubyEditE.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Paints one fixed picture through a script component, times it against the same picture from a
// separate ruby process, then times a mouse move with its repaint on a second component. Both
// components are fed their code through a memory archive and draw into one shared off-screen
// surface, so the picture has to be checked before the knob paints over it. The badge file has to
// be on disk before the scripts naming it start, and stays until both programs have drawn it.
constexpr double kDrawTargetMs = 16.0;
constexpr double kPeerRatioTarget = 1.5;
constexpr double kMoveTargetMs = 10.0;
// The scripts repeat these sizes as plain numbers: 800 / 8 = 100 and 600 / 8 = 75 give the
// background rectangle, and the peer opens an 800 x 600 surface. A change here or to kStep needs
// the same change in both scripts and in the pixels main checks.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr float kStep = 8.0f;

// The picture, in pixels: the script divides by the grid step.
std::string PictureScript(const std::string& badge)
{
    // Brushes, font and bitmap are made in init and kept, so draw only uses them. The moduli keep
    // every shape on the surface: x is at most 759 and the width at most 39, so the right edge
    // stays at 798 or less; the bottom edge likewise stays at 598 or less. The bitmap comes last,
    // at 75 x 8 = 600 and 50 x 8 = 400, so nothing covers it. The path sits in a single-quoted
    // Ruby string and must not contain a quote.
    return "def init\n"
           "  @badge = Bitmap.new('" + badge + "')\n"
           "  @font = Font.new('Arial', 1.5, '')\n"
           "  @format = StringFormat.new\n"
           "  @ink = Brush.new(Color.new(0, 0, 0))\n"
           "  @paper = Brush.new(Color.new(255, 255, 255))\n"
           "  @brushes = (0...16).map { |k| Brush.new(Color.new((k * 53) % 256, (k * 97) % 256, (k * 151) % 256)) }\n"
           "end\n"
           "def draw(v)\n"
           "  v.setSmoothingMode('on')\n"
           "  v.drawRectangle(@paper, [0, 0, 100, 75])\n"
           "  1000.times do |i|\n"
           "    r = [((i * 37) % 760) / 8.0, ((i * 53) % 560) / 8.0, (10 + i % 30) / 8.0, (10 + (i * 7) % 30) / 8.0]\n"
           "    i.even? ? v.drawRectangle(@brushes[i % 16], r) : v.drawEllipse(@brushes[i % 16], r)\n"
           "  end\n"
           "  100.times { |i| v.drawString(\"Label #{i}\", @font, @format,"
           " [((i * 71) % 700) / 8.0, ((i * 43) % 580) / 8.0], @ink) }\n"
           "  v.drawBitmap(@badge, [75, 50])\n"
           "end\n";
}

// The same picture with cairo; prints the median and p99 of runs draws in ms.
std::string PeerScript(const std::string& badge, int runs)
{
    // Positions, sizes and palette follow PictureScript's formulas, without the division by 8. An
    // ellipse is a unit circle under a scaled matrix; restore brings the matrix back but keeps the
    // path, which the common fill then paints. The 16 added to y is the font size, because
    // show_text places the baseline at the current point. The flush lies inside the timed part so
    // that pending drawing is counted. The last line prints the two numbers PeerFigures scans.
    return "require 'cairo'\n"
           "surface = Cairo::ImageSurface.new(:argb32, 800, 600)\n"
           "cr = Cairo::Context.new(surface)\n"
           "badge = Cairo::ImageSurface.from_png('" + badge + "')\n"
           "palette = (0...16).map { |k| [((k * 53) % 256) / 255.0, ((k * 97) % 256) / 255.0, ((k * 151) % 256) / 255.0] }\n"
           "times = []\n"
           + std::to_string(runs) + ".times do\n"
           "  t = Process.clock_gettime(Process::CLOCK_MONOTONIC)\n"
           "  cr.set_source_rgb(1, 1, 1); cr.paint\n"
           "  1000.times do |i|\n"
           "    x = (i * 37) % 760; y = (i * 53) % 560; w = 10 + i % 30; h = 10 + (i * 7) % 30\n"
           "    cr.set_source_rgb(*palette[i % 16])\n"
           "    if i.even?\n"
           "      cr.rectangle(x, y, w, h)\n"
           "    else\n"
           "      cr.save; cr.translate(x + w / 2.0, y + h / 2.0); cr.scale(w / 2.0, h / 2.0)\n"
           "      cr.arc(0, 0, 1, 0, 2 * Math::PI); cr.restore\n"
           "    end\n"
           "    cr.fill\n"
           "  end\n"
           "  cr.set_source_rgb(0, 0, 0); cr.select_font_face('Arial'); cr.set_font_size(16)\n"
           "  100.times { |i| cr.move_to((i * 71) % 700, (i * 43) % 580 + 16); cr.show_text(\"Label #{i}\") }\n"
           "  cr.set_source(badge, 600, 400); cr.paint\n"
           "  surface.flush\n"
           "  times << (Process.clock_gettime(Process::CLOCK_MONOTONIC) - t) * 1000\n"
           "end\n"
           "times.sort!\n"
           "puts \"#{times[times.size / 2]} #{times[(times.size * 99) / 100]}\"\n";
}

// A knob that follows the mouse: mouseMove sets its value and asks for a repaint.
const char* const kKnobScript =
    "def init\n  @value = 0.0\n  @pen = Pen.new(Color.new(192, 0, 0), 0.4)\n"
    "  @font = Font.new('Arial', 1.2, 'Bold')\nend\n"
    "def isInMousePoint(x, y)\n  true\nend\n"
    "def mouseMove(x, y)\n  @value = (x / 20.0) % 1.0\n  redraw\nend\n"
    "def draw(v)\n  v.setSmoothingMode('on')\n  path = GraphicsPath.new\n  path.addEllipse([1, 1, 10, 10])\n"
    "  shade = PathGradientBrush.new(path)\n  shade.setCenterColor(Color.new(255, 255, 255))\n"
    "  shade.setSurroundColors([Color.new(40, 60, 160)])\n  v.drawPath(path, shade)\n"
    "  a = (@value * 270 - 225) * Math::PI / 180\n"
    "  v.drawLine(@pen, [6, 6], [6 + 4.5 * Math.cos(a), 6 + 4.5 * Math.sin(a)])\n"
    "  v.drawString(format('%.2f', @value), @font, StringFormat.new, [1.5, 11.2], Brush.new(Color.new(0, 0, 0)))\n"
    "end\n";

// A component with one View input and no output, running code.
CInstRubyEditE* ViewScript(CSynth& synth, const std::string& code)
{
    CInstCustom* pTop = synth.GetRootModule();
    // The cast gives null for a missing component as well as for one of another type; main reports
    // both and exits with 1.
    auto* p = dynamic_cast<CInstRubyEditE*>(pTop->NewInst(&synth, pTop, 1110, 0, 0));
    if (!p)
        return nullptr;
    pTop->GetContents()->AddInstance(p);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The fields are written in the order LoadData reads them back, so neither the order nor
        // the explicit integer widths may change on their own. The 1 and the 0 at the end are the
        // input and output counts, and the next line describes that one input.
        ar << CString(code.c_str()) << 30.0f << 20.0f << 6.0f << 0.5f << uint8_t(0) << int32_t(1) << int32_t(0);
        ar << int16_t(ConnView) << CString("view") << int32_t(0);
        // Closed before the bytes are taken below, so that nothing written is still held in the
        // archive's buffer.
        ar.Close();
    }
    CMemFile in(const_cast<uint8_t*>(file.GetData()), file.GetLength());
    CArchive ar(&in, CArchive::load);
    p->LoadData(ar, 120);
    return p;
}

struct Figures
{
    double median = 0;
    double p99 = 0;
};

// Needs at least one run, since an empty list has no element to pick. The indexes round down: 50
// runs give ms[25] and ms[49], so p99 is then the slowest run, while 200 runs give ms[100] and
// ms[198].
template <class Run>
Figures Time(int runs, Run run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        run(i);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return { ms[ms.size() / 2], ms[(ms.size() * 99) / 100] };
}

// The peer's figures; none when the ruby program or its cairo binding is missing.
bool PeerFigures(const std::string& badge, int runs, Figures* pFigures)
{
    const std::filesystem::path script = std::filesystem::temp_directory_path() / "ruby_draw_bench_peer.rb";
    if (FILE* pFile = std::fopen(script.c_str(), "w"))
    {
        const std::string text = PeerScript(badge, runs);
        std::fwrite(text.data(), 1, text.size(), pFile);
        std::fclose(pFile);
    }
    // The shell starts even when ruby3.1 does not exist, so popen alone proves nothing. A missing
    // program or binding shows up as no output, and its message is discarded here.
    const std::string command = "ruby3.1 " + script.string() + " 2>/dev/null";
    FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return false;
    char line[128] = "";
    const bool read = std::fgets(line, sizeof line, pPipe) != nullptr;
    // Waits for the peer to end, so the script file is removed only after ruby has finished with
    // it.
    pclose(pPipe);
    std::filesystem::remove(script);
    return read && std::sscanf(line, "%lf %lf", &pFigures->median, &pFigures->p99) == 2;
}

// Compares all four channels exactly, so a pixel expected to match should lie inside a flat area,
// away from anti-aliased edges.
bool SameColour(const gfx::Bitmap& bitmap, int x, int y, gfx::ARGB expected)
{
    gfx::Color c;
    bitmap.GetPixel(x, y, &c);
    return c.GetValue() == expected;
}
}

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, which keeps the list in Time from
    // being empty.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    InitMainThread();
    SymbolLibrary::Build();
    RegisterRubyKinds(CInstFactory::Instance());
    CSynth synth;

    const std::string badge = (std::filesystem::temp_directory_path() / "ruby_draw_bench_badge.png").string();
    {
        gfx::Bitmap picture(200, 150);
        std::unique_ptr<gfx::Graphics> g(gfx::Graphics::FromImage(&picture));
        g->Clear(gfx::Color(32, 160, 32));
        picture.Save(badge.c_str(), "image/png");
    }
    gfx::Bitmap surface(kWidth, kHeight);
    std::unique_ptr<gfx::Graphics> g(gfx::Graphics::FromImage(&surface));

    CInstRubyEditE* pPicture = ViewScript(synth, PictureScript(badge));
    CInstRubyEditE* pKnob = ViewScript(synth, kKnobScript);
    if (!pPicture || !pKnob || !pPicture->GetErrorText().IsEmpty() || !pKnob->GetErrorText().IsEmpty())
    {
        std::fprintf(stderr, "ruby_draw_bench: %s %s\n", pPicture ? pPicture->GetErrorText().GetString() : "",
                     pKnob ? pKnob->GetErrorText().GetString() : "");
        return 1;
    }
    auto drawPicture = [&](int) { pPicture->L2R_Draw(synth.NewTriggerId(), g.get(), 0, 0, kStep, 0, nullptr, nullptr); };
    // This first draw stays out of the figures and supplies the picture checked next.
    drawPicture(0);
    // Pixel (700, 500) lies in the middle of the bitmap, which covers 600 to 800 by 400 to 550,
    // and must have its colour: 32, 160, 32 is 20A020 in hex. Pixel (5, 5) lies in the first
    // shape, a black 10 x 10 rectangle at the origin, so plain white there means the shapes are
    // missing.
    const bool pictureRight = pPicture->GetErrorText().IsEmpty() && SameColour(surface, 700, 500, 0xFF20A020)
                              && !SameColour(surface, 5, 5, 0xFFFFFFFF);
    const Figures draw = Time(runs, drawPicture);

    Figures peer;
    const bool hasPeer = PeerFigures(badge, runs, &peer);

    const Figures move = Time(runs * 4, [&](int i) {
        MouseEvent e {};
        e.m_kind = MouseMove;
        // Consecutive moves differ, so the needle has a new place each time. In the script an x of
        // 5 gives the value 0.25 and the angle 0.25 x 270 - 225 = -157.5 degrees.
        e.m_x = float(i % 20);
        e.m_y = 6;
        e.m_zoom = kStep;
        pKnob->L2R_Mouse(synth.NewTriggerId(), &e, 0);
        // The loop makes the repaint itself right after the move, so one timed run covers both
        // calls.
        pKnob->L2R_Draw(synth.NewTriggerId(), g.get(), 0, 0, kStep, 0, nullptr, nullptr);
    });
    std::filesystem::remove(badge);

    std::printf("draw of 1,000 shapes, 100 strings and a bitmap on 800 x 600: median %.2f ms, p99 %.2f ms "
                "(target %.0f ms)\n", draw.median, draw.p99, kDrawTargetMs);
    if (hasPeer)
        std::printf("ruby3.1 with cairo, the same picture: median %.2f ms, p99 %.2f ms; ours / peer %.2f "
                    "(target %.1f or less)\n", peer.median, peer.p99, draw.median / peer.median, kPeerRatioTarget);
    else
        std::printf("ruby3.1 with cairo: not available (bench/ruby-draw.sh installs ruby-cairo)\n");
    std::printf("mouse move -> mouseMove -> repaint of a knob: median %.2f ms, p99 %.2f ms (target %.0f ms)\n",
                move.median, move.p99, kMoveTargetMs);
    // Tested after the figures are printed, so they appear even for a wrong picture, which fails
    // whatever the times were.
    if (!pictureRight)
    {
        std::fprintf(stderr, "ruby_draw_bench: the picture is wrong (%s)\n", pPicture->GetErrorText().GetString());
        return 1;
    }
    // Only medians decide; p99 is just printed. With a peer both draw limits hold: a peer median
    // of 8 ms lowers the limit from 16 to 12 ms. Without one the ratio is skipped and does not
    // fail the run.
    const bool met = draw.median < kDrawTargetMs && move.median < kMoveTargetMs
                     && (!hasPeer || draw.median <= kPeerRatioTarget * peer.median);
    return met ? 0 : 1;
}
