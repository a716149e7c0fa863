// export_bench: a module of many components (10,000 by default: Float
// constants, a tenth of them inside sub-modules of 100) exported as a
// program through the program exporter, as the export button does with the
// dialogs answered; wall milliseconds of each export (median of the runs)
// and of its parts: the document written into memory, and the whole export
// (document, stub copy, payload, file). Exits 1 when an export writes no
// program or the median misses the target (1 s).
#include "app/EXEDlg.h"
#include "app/Exporter.h"
#include "app/OverwriteFileDlg.h"
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/LibraryWarnings.h"
#include "core/ModuleContents.h"
#include "core/SaveProgress.h"
#include "platform/file/PosixPath.h"
#include "platform/thread/MainLoop.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kFloatKind = 11;
constexpr int kModuleKind = 1;
constexpr double kTargetMs = 1000.0;

CInst* Place(CInstCustom* pModule, int typeId, int x, int y)
{
    CInst* pInst = pModule->NewInst(pModule->GetSynth(), pModule, typeId, x, y);
    if (pInst != nullptr)
        pModule->GetContents()->AddInstance(pInst);
    return pInst;
}

// count components in the module: nine tenths directly, the rest in
// sub-modules of 100 (each sub-module counted as one of them).
CInstCustom* BuildModule(CSynth& synth, int count)
{
    auto* pTop = static_cast<CInstCustom*>(Place(synth.GetRootModule(), kModuleKind, 10, 10));
    pTop->SetCaption("Export Bench");
    int placed = 0;
    for (int i = 0; placed < count; i++, placed++)
    {
        if (i % 10 == 0 && count - placed > 100)
        {
            auto* pSub = static_cast<CInstCustom*>(Place(pTop, kModuleKind, (i % 100) * 4, (i / 100) * 4));
            for (int j = 0; j < 99 && placed + 1 < count; j++, placed++)
                Place(pSub, kFloatKind, (j % 10) * 4, (j / 10) * 4);
            continue;
        }
        Place(pTop, kFloatKind, (i % 100) * 4, (i / 100) * 4);
    }
    return pTop;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: export_bench <run-time> [components] [runs]\n");
        return 2;
    }
    const std::string runtime = std::filesystem::absolute(argv[1]).string();
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

    InitMainThread();
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CSynth synth;
    CInstCustom* pModule = BuildModule(synth, count);
    int modules = 0;
    int components = 0;
    CSaveProgress::CountTree(pModule, &modules, &components);

    std::string folder = (std::filesystem::temp_directory_path() / "export_bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        return 1;
    CExporter& exporter = InstallExporter();
    exporter.SetStubPath(SystemPathFromPosix(runtime));
    CAppSettings::Instance().m_warnOverwrites = false;
    CScriptedAnswer<CEXEDlg>::Set([&](CEXEDlg& dialog)
    {
        dialog.m_name = "Export Bench";
        dialog.m_folder = SystemPathFromPosix(folder);
        dialog.m_launch = 0;
        return intptr_t(IDOK);
    });
    SetLibraryNoticeShower([](LibraryFamily, const CLibraryNotice&) { return 0; });

    std::vector<double> times;
    uintmax_t size = 0;
    for (int run = 0; run < runs; run++)
    {
        const auto start = std::chrono::steady_clock::now();
        pModule->ExportExe();
        const auto end = std::chrono::steady_clock::now();
        if (exporter.GetLastTarget().IsEmpty())
        {
            std::fprintf(stderr, "export_bench: run %d wrote no program\n", run + 1);
            return 1;
        }
        size = std::filesystem::file_size(MapToPosixPath(exporter.GetLastTarget()));
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    const uintmax_t stub = std::filesystem::file_size(runtime);
    const double median = Median(times);
    std::printf("%d components (%d modules) exported as a program: median %.1f ms of %d runs"
                " (min %.1f, max %.1f); target %.0f ms\n",
                modules + components, modules, median, runs, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), kTargetMs);
    std::printf("program %.1f MB: run-time %.1f MB + payload %.1f KB\n", size / 1e6, stub / 1e6,
                (size - stub) / 1e3);
    return median <= kTargetMs ? 0 : 1;
}
