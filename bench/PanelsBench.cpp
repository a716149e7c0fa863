// editor_bench --panels: the navigator strip over 8 nested levels of 2,000
// adders each (headless window 960 x 100: all 8 items shown), the whole
// render and the current level's refresh (what a scroll or zoom of the
// schematic costs), each with the kept thumbnails and with them drawn again
// (after an edit; after the current module changed); then Shift+D in a headless schematic window of
// 2100 x 2100 pixels whose selection spans about 2000 x 2000: the snapshot
// to a PNG file and to the clipboard. Medians of 20 runs, in milliseconds.
// `--picture <file>` also writes the navigator's picture as a PNG file (to
// compare the thumbnails of two builds).
#include "bench/PanelsBench.h"

#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "editor/modifier/SchematicModifier.h"
#include "editor/panels/NavigatorWnd.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Clipboard.h"
#include "platform/window/KeyState.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"
#include "tests/support/ComponentKinds.h"
#include "window/SchematicWnd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int kLevels = 8;
constexpr int kPerLevel = 2000;
constexpr int kRuns = 20;

double MedianOf(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void FillWithAdders(CSynth& synth, CInstCustom* pModule, int n, int columns, int dx, int dy)
{
    for (int i = 0; i < n; i++)
    {
        CInst* p = pModule->NewInst(&synth, pModule, ComponentKinds::kAddKind, 2 + dx * (i % columns),
                                    2 + dy * (i / columns));
        pModule->GetContents()->AddInstance(p);
    }
}

void NavigatorTimes(const char* picture)
{
    CSynth synth;
    CSchematicModifier modifier(nullptr);
    modifier.SetDocument(&synth);
    CInstCustom* pModule = synth.GetRootModule();
    for (int level = 0; level < kLevels; level++)
    {
        FillWithAdders(synth, pModule, kPerLevel, 50, 10, 8);
        if (level + 1 == kLevels)
            break;
        auto* pInner = new CInstCustom(&synth, pModule, nullptr, 520, 10);
        pModule->GetContents()->AddInstance(pInner);
        pModule = pInner;
    }
    synth.SetCurrentModule(pModule);
    CWnd host;
    host.CreateTopLevel("bench", CRect(0, 0, 960, 100), WindowBackend::Headless);
    CNavigatorWnd navigator;
    navigator.CreateChild(&host, 1, CRect(0, 0, 960, 100));
    navigator.SetModifier(&modifier);
    modifier.RebuildModulePath();
    std::printf("navigator: %zu levels of %d adders, %d shown\n", navigator.GetModulePath().size(), kPerLevel,
                navigator.GetVisibleCount());
    std::printf("  whole render: %.2f ms\n", MedianOf([&] { navigator.Render(false); }));
    std::printf("  current level refresh: %.2f ms\n", MedianOf([&] { navigator.Refresh(true); }));
    // After an edit every thumbnail is drawn again; after a component of
    // the shown module redrew itself, the current one.
    std::printf("  whole render after an edit: %.2f ms\n", MedianOf([&] {
                    modifier.ModuleContentsChanged(nullptr);
                    navigator.Render(false);
                }));
    std::printf("  current level refresh after its module changed: %.2f ms\n", MedianOf([&] {
                    modifier.ModuleContentsChanged(pModule);
                    navigator.Refresh(true);
                }));
    if (picture && navigator.GetPicture())
        navigator.GetPicture()->Save(picture, "image/png");
    navigator.SetModifier(nullptr);
}

void SnapshotTimes()
{
    const std::filesystem::path documents =
        std::filesystem::temp_directory_path() / ("panels-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(documents);
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    CSynth synth;
    CInstCustom* pTop = synth.GetRootModule();
    pTop->SetZoom(8.0f);
    FillWithAdders(synth, pTop, 625, 25, 10, 10);
    CWnd host;
    host.CreateTopLevel("bench", CRect(0, 0, 2100, 2100), WindowBackend::Headless);
    CSchematicWnd wnd(&MakeSchematicModifier);
    wnd.Create(&host, 1, CRect(0, 0, 2100, 2100));
    wnd.SetEditingAllowed(true);
    wnd.SetNavigationAllowed(true);
    wnd.AttachDocument(&synth);
    synth.SetCurrentModule(pTop);
    auto& modifier = dynamic_cast<CSchematicModifier&>(wnd.GetModifier());
    std::vector<CInstRef> all;
    for (int i = 0; i < pTop->GetContents()->GetInstCount(); i++)
        all.emplace_back(pTop->GetContents()->GetInstAt(i));
    modifier.SelectItems(all, false);
    wnd.RedrawAllNow();
    wnd.SetFocus();
    HeadlessSetModifiers(true, false, false);
    const double median = MedianOf([&] {
        HeadlessKey(&wnd, 'D', true);
        HeadlessKey(&wnd, 'D', false);
    });
    HeadlessSetModifiers(false, false, false);
    const auto picture = GetClipboardBitmap();
    std::printf("snapshot (Shift+D, file and clipboard) of %u x %u pixels: %.2f ms\n",
                picture ? picture->GetWidth() : 0u, picture ? picture->GetHeight() : 0u, median);
    wnd.DestroyWindow();
    wnd.AttachDocument(nullptr);
    std::filesystem::remove_all(documents);
}
}

int PanelsBench(const char* picture)
{
    InitUserInterface(false);
    NavigatorTimes(picture);
    SnapshotTimes();
    PanelDragTimes();
    return 0;
}
