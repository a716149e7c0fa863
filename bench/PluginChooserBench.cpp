// plugin_chooser_bench: the first opening of the plug-in chooser in a fresh
// process, as a click on an empty VST Plugin component makes it, with
// whatever plug-ins this machine has installed.
// `plugin_chooser_bench [runs] [--window]` (5): each run a child process
// of its own (nothing of a run stays cached in the next but the system's
// file cache) that times the VST 2 folder scan alone, the LV2 world's
// making alone, then the chooser's whole list (the scan again and the
// names), then the dialog filled with it and its list painted (headless, or
// with --window in a GTK window on the display), then the second opening in
// the same process (the list made again and the dialog). Prints each run
// and the medians; the first opening is the world, the list and the dialog.
// Exits 1 when its median is over the target (1,000 ms) or the second
// opening's is over 100 ms.
#include "components/stream/InstVst2.h"
#include "platform/file/PosixPath.h"
#include "platform/thread/MainLoop.h"
#include "platform/vst/Vst2Folders.h"
#include "platform/window/Controls.h"
#include "platform/window/DlgVstSelect.h"
#include "platform/window/UserInterface.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double kTargetMs = 1000.0;
constexpr double kAgainTargetMs = 100.0;
constexpr int kFigures = 6;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The dialog filled with the list and its list painted once, on the back
// end asked for; the milliseconds it took.
double OpenDialog(bool window, const std::vector<PluginChoice>& choices)
{
    const Clock::time_point start = Clock::now();
    CDlgVstSelect dialog(nullptr);
    for (const PluginChoice& choice : choices)
        dialog.AddEntry(choice.text, choice.value, choice.file);
    Clock::time_point shown;
    PostToMainThread([&] {
        // The dialog is made and its list filled; its first picture next.
        if (CWnd* pList = dialog.GetDlgItem(CDlgVstSelect::kListId))
        {
            pList->Invalidate();
            pList->UpdateWindow();
        }
        shown = Clock::now();
        dialog.EndDialog(IDCANCEL);
    });
    dialog.DoModal(window ? WindowBackend::Gtk : WindowBackend::Headless);
    return Ms(start, shown);
}

// One run: scan, world, list, dialog, first opening, then the second
// opening's list and dialog, in milliseconds.
int RunOnce(bool window, int outFd)
{
    if (!InitUserInterface(window) && window)
    {
        std::fprintf(stderr, "plugin_chooser_bench: no display for --window\n");
        return 1;
    }
    const std::string folder = MapToPosixPath(CAppSettings::Instance().m_pluginsFolder.GetString());
    const Clock::time_point t0 = Clock::now();
    const size_t vst2 = ListVst2Plugins(folder).size();
    const Clock::time_point t1 = Clock::now();
    CInstVst2::PluginWorld();
    const Clock::time_point t2 = Clock::now();
    const std::vector<PluginChoice> choices = CInstVst2::PluginChoices();
    const Clock::time_point t3 = Clock::now();
    const double dialogMs = OpenDialog(window, choices);
    // The same chooser opened again in this process, as a second click on
    // an empty component opens it.
    const Clock::time_point t4 = Clock::now();
    const std::vector<PluginChoice> again = CInstVst2::PluginChoices();
    const Clock::time_point t5 = Clock::now();
    const double againDialogMs = OpenDialog(window, again);
    const double figures[kFigures] = { Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), dialogMs,
                                       Ms(t1, t3) + dialogMs, Ms(t4, t5) + againDialogMs };
    std::printf("scan %7.1f ms (%zu VST 2)  world %7.1f ms  list %7.1f ms (%zu entries)  dialog %7.1f ms  "
                "first opening %7.1f ms  second opening %6.1f ms\n",
                figures[0], vst2, figures[1], figures[2], choices.size(), figures[3], figures[4], figures[5]);
    std::fflush(stdout);
    return write(outFd, figures, sizeof figures) == ssize_t(sizeof figures) ? 0 : 1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}
}

int main(int argc, char** argv)
{
    int runs = 5;
    bool window = false;
    for (int i = 1; i < argc; i++)
    {
        if (std::strcmp(argv[i], "--window") == 0)
            window = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    std::vector<std::vector<double>> columns(kFigures);
    for (int run = 0; run < runs; run++)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
        {
            close(fds[0]);
            std::_Exit(RunOnce(window, fds[1]));
        }
        close(fds[1]);
        double figures[kFigures];
        const bool got = read(fds[0], figures, sizeof figures) == ssize_t(sizeof figures);
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            std::fprintf(stderr, "plugin_chooser_bench: run %d failed\n", run + 1);
            return 1;
        }
        for (int f = 0; f < kFigures; f++)
            columns[size_t(f)].push_back(figures[f]);
    }
    const double first = Median(columns[4]);
    const double again = Median(columns[5]);
    std::printf("medians of %d: scan %.1f ms, world %.1f ms, list %.1f ms, dialog %.1f ms; first opening %.1f ms "
                "(target %.0f ms); second opening %.1f ms (target %.0f ms)\n",
                runs, Median(columns[0]), Median(columns[1]), Median(columns[2]), Median(columns[3]), first, kTargetMs,
                again, kAgainTargetMs);
    return first <= kTargetMs && again <= kAgainTargetMs ? 0 : 1;
}
