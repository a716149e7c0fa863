// editor_bench --paint [components]: the editor's repaint of a large view
// (default 10,000 adders, half linked in chains, zoom 1, 1280 x 800 pixels)
// on an image surface: the whole view once (content and schematic layer),
// then each frame while 100 selected components are dragged one grid unit
// at a time (content cache presented, selection drawn on top). Median and
// 99th percentile of 200 frames, in milliseconds. `--picture <prefix>`
// also writes the whole view and the last drag frame as <prefix>-view.png
// and <prefix>-drag.png, to compare the pictures of two builds.
// `--window`: the same schematic in a schematic window (editor mode) in a
// GTK top-level window on the display (run it under Xvfb): the whole view
// is `RedrawAllNow` (both pictures dropped, content and schematic layer
// rendered into the back buffer and put on the screen); a drag frame moves
// the 100 selected components one grid unit and `RedrawRectNow` repaints
// the union of their areas before and after, as a move step of the window
// does, with the module content taken from the content cache.
#include "bench/EditorPaintBench.h"

#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/Window.h"
#include "settings/ProcessFlags.h"
#include "window/SchematicWnd.h"
#include "tests/support/ComponentKinds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * double(values.size() - 1) + 0.5));
    return values[i];
}

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kFrames = 200;
constexpr int kDragged = 100;

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* where, int n, int dragged, const std::vector<double>& whole, const std::vector<double>& frames)
{
    std::printf("components %d, view %d x %d at zoom 1, %s\n", n, kWidth, kHeight, where);
    std::printf("whole view      median %7.2f ms   p99 %7.2f ms\n", Percentile(whole, 0.5), Percentile(whole, 0.99));
    std::printf("drag %d frame  median %7.2f ms   p99 %7.2f ms\n", dragged, Percentile(frames, 0.5),
                Percentile(frames, 0.99));
}

// The adders: half in chains of ten, ten grid units apart in rows of 100.
std::vector<CInstRef> PlaceAdders(CSynth& synth, int n)
{
    CInstCustom* pTop = synth.GetRootModule();
    synth.SetCurrentModule(pTop);
    pTop->SetZoom(1.0f);
    std::vector<CInstRef> all;
    CInst* pPrevious = nullptr;
    for (int i = 0; i < n; i++)
    {
        CInst* p = pTop->NewInst(&synth, pTop, ComponentKinds::kAddKind, 4 + 10 * (i % 100), 4 + 8 * (i / 100 % 125));
        pTop->GetContents()->AddInstance(p);
        if (i < n / 2 && i % 10 != 0 && pPrevious)
            pTop->AddLink(pPrevious, p, 0, 0);
        pPrevious = p;
        all.emplace_back(p);
    }
    return all;
}

int WindowBench(int n)
{
    if (!InitUserInterface(true))
    {
        std::fprintf(stderr, "editor_bench --paint --window: no display (run it under xvfb-run)\n");
        return 1;
    }
    SetApplicationMode(false);
    SetStandAlone(false);
    CSynth synth;
    const std::vector<CInstRef> all = PlaceAdders(synth, n);
    CWnd frame;
    CSchematicWnd wnd(&MakeSchematicModifier);
    if (!frame.CreateTopLevel("editor_bench", CRect(0, 0, kWidth, kHeight), WindowBackend::Gtk)
        || !wnd.Create(&frame, 1, CRect(0, 0, kWidth, kHeight)))
    {
        std::fprintf(stderr, "editor_bench --paint --window: the window could not be made\n");
        return 1;
    }
    wnd.AttachDocument(&synth);
    frame.ShowWindow(true);
    RunMainLoopFor(500);

    std::vector<double> whole;
    for (int i = 0; i < 20; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        wnd.RedrawAllNow();
        whole.push_back(Since(start));
        RunMainLoopFor(5);
    }
    const int dragged = std::min(kDragged, n);
    CSchematicModel& model = wnd.GetModifier();
    for (int i = 0; i < dragged; i++)
        model.SetItemSelected(all[size_t(i)], true);
    wnd.RedrawAllNow();
    std::vector<double> frames;
    for (int i = 0; i < kFrames; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        CRect area = wnd.GetSelectionClientRect(true);
        model.OffsetItems(model.GetSelection(), i % 2 ? -1.0f : 1.0f, 0.0f);
        area.UnionRect(area, wnd.GetSelectionClientRect(true));
        wnd.RedrawRectNow(area);
        frames.push_back(Since(start));
        RunMainLoopFor(1);
    }
    Report("GTK window", n, dragged, whole, frames);
    wnd.DestroyWindow();
    frame.DestroyWindow();
    return 0;
}
}

int PaintBench(int argc, char** argv)
{
    int n = 10000;
    const char* picture = nullptr;
    bool window = false;
    for (int i = 0; i < argc; i++)
    {
        if (std::strcmp(argv[i], "--window") == 0)
            window = true;
        else if (std::strcmp(argv[i], "--picture") == 0 && i + 1 < argc)
            picture = argv[++i];
        else if (std::atoi(argv[i]) >= 1)
            n = std::atoi(argv[i]);
        else
        {
            std::fprintf(stderr, "usage: editor_bench --paint [components] [--picture <prefix>] [--window]\n");
            return 2;
        }
    }
    if (window)
        return WindowBench(n);
    CSynth synth;
    CSchematicModifier modifier(nullptr);
    modifier.SetDocument(&synth);
    const std::vector<CInstRef> all = PlaceAdders(synth, n);
    const gfx::RectF view(0, 0, kWidth, kHeight);
    gfx::Bitmap surface(kWidth, kHeight, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&surface);

    std::vector<double> whole;
    for (int i = 0; i < 20; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        modifier.DrawModuleView(g, view);
        modifier.DrawSchematic(g, view, true, false, true, false);
        whole.push_back(Since(start));
    }
    if (picture)
        surface.Save((std::string(picture) + "-view.png").c_str(), "image/png");

    // The drag: the content below the moving items is cached once, as the
    // window's content cache is; each frame presents it, moves the items
    // and draws them with the selection on top.
    const int dragged = std::min(kDragged, n);
    modifier.SelectItems(std::vector<CInstRef>(all.begin(), all.begin() + dragged), false);
    gfx::Bitmap cache(kWidth, kHeight, gfx::PixelFormat32bppPARGB);
    {
        gfx::Graphics c(&cache);
        modifier.DrawRegion(c, view, 0);
    }
    std::vector<double> frames;
    for (int i = 0; i < kFrames; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        modifier.OffsetItems(modifier.GetSelection(), i % 2 ? -1.0f : 1.0f, 0.0f);
        g.DrawImage(&cache, 0.0f, 0.0f);
        modifier.DrawSchematic(g, view, true, false, false, false);
        frames.push_back(Since(start));
    }
    if (picture)
        surface.Save((std::string(picture) + "-drag.png").c_str(), "image/png");
    Report("image surface", n, dragged, whole, frames);
    return 0;
}
