// param_list_bench: opening the parameter list of a plug-in without an
// editor, on a display (run it under xvfb-run). `param_list_bench [runs]`
// (9): for the test plug-ins of 2,000 and 20,000 parameters, the window made
// and shown until it has drawn, and the same followed by the picture the
// plug-in component takes for its face when a schematic loads (then hidden);
// median, fastest and slowest in milliseconds. Exits 1 when the 2,000
// parameters' median opening is over the target (100 ms). Not a test.
#include "platform/vst/DlgVstGui.h"
#include "platform/vst/VSTPlugin.h"
#include "platform/window/UserInterface.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double kTargetMs = 100.0;

struct Figures
{
    double median, fastest, slowest;
};

Figures Time(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // What the last run left for the main loop (the window's going)
        // is not the next one's.
        while (gtk_events_pending())
            gtk_main_iteration_do(false);
    }
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2], times.front(), times.back() };
}

gboolean Drawn(GtkWidget*, cairo_t*, gpointer data)
{
    *static_cast<bool*>(data) = true;
    return FALSE;
}

// The editor window made and shown, until its first drawing is done.
void OpenUntilDrawn(CVSTPlugin& plugin, bool takePicture)
{
    CDlgVstGui editor(plugin);
    bool drawn = false;
    g_signal_connect_after(editor.GetWindow(), "draw", G_CALLBACK(Drawn), &drawn);
    editor.Show();
    while (!drawn)
        gtk_main_iteration_do(true);
    if (takePicture)
    {
        editor.TakePicture();
        editor.Hide();
    }
}
}

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (!InitUserInterface(true))
    {
        std::fprintf(stderr, "param_list_bench: no display (run it under xvfb-run)\n");
        return 1;
    }
    bool missed = false;
    std::printf("parameters  opening: median (fastest-slowest) ms  with the face's picture: median (fastest-slowest) ms\n");
    for (const int count : { 2000, 20000 })
    {
        CVSTPlugin plugin(nullptr);
        const std::string path = std::string(VST2_TEST_PLUGINS) + "/paramlist" + std::to_string(count) + ".so";
        if (plugin.Load(path, 44100.0, 512) != CVSTPlugin::kLoaded || plugin.GetNumParams() != count)
        {
            std::fprintf(stderr, "param_list_bench: %s did not load: %s\n", path.c_str(), plugin.GetError().c_str());
            return 1;
        }
        const Figures open = Time(runs, [&]() { OpenUntilDrawn(plugin, false); });
        const Figures picture = Time(runs, [&]() { OpenUntilDrawn(plugin, true); });
        std::printf("%10d  %8.1f (%.1f-%.1f)  %8.1f (%.1f-%.1f)\n", count, open.median, open.fastest, open.slowest,
                    picture.median, picture.fastest, picture.slowest);
        if (count == 2000 && open.median > kTargetMs)
            missed = true;
    }
    std::printf("target: 2,000 parameters open in under %.0f ms: %s\n", kTargetMs, missed ? "missed" : "met");
    return missed ? 1 : 0;
}
