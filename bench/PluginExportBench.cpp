// plugin_export_bench: the plug-in export of a large module, headless.
// `plugin_export_bench [components]` (10,000): a stereo effect whose two
// Mono inputs pass through chains of Stream Multiply components (a Float
// constant each, so half of the components are multiplies and half
// constants) to its two Mono outputs, exported as a bundle into a
// temporary "Plugins Folder" (document zipped, shell binary, descriptions);
// the median of 5 exports in milliseconds beside the target (1,000 ms).
// Exits 1 when the target is missed or an export is not written.
#include "app/PluginBundleExport.h"
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "settings/AppFolders.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kRuns = 5;
constexpr double kTargetMs = 1000.0;
constexpr int kModuleKind = 1;
constexpr int kMonoIn = 75;
constexpr int kMonoOut = 76;
constexpr int kFloatKind = 11;
constexpr int kStreamMultiply = 20;

CInst* Place(CSynth& synth, CInstCustom* pModule, int typeId, int x, int y)
{
    CInst* pInst = pModule->NewInst(&synth, pModule, typeId, x, y);
    if (pInst == nullptr)
    {
        std::fprintf(stderr, "plugin_export_bench: type id %d cannot be made\n", typeId);
        std::exit(1);
    }
    pModule->GetContents()->AddInstance(pInst);
    return pInst;
}

// Two chains of multiply + constant pairs, components in all.
CInstCustom* BuildModule(CSynth& synth, int components)
{
    auto* pTop = static_cast<CInstCustom*>(Place(synth, synth.GetRootModule(), kModuleKind, 10, 10));
    pTop->SetCaption("Big Effect");
    const int pairsPerChain = std::max(1, (components - 4) / 4);
    for (int c = 0; c < 2; c++)
    {
        CInst* pPrevious = Place(synth, pTop, kMonoIn, 0, 4 + c * 40);
        for (int i = 0; i < pairsPerChain; i++)
        {
            CInst* pGain = Place(synth, pTop, kFloatKind, 8 + 12 * (i % 200), 8 + c * 40 + 4 * (i / 200));
            CStringArray text;
            text.Add("1");
            pGain->SetEditText(&text);
            CInst* pMult = Place(synth, pTop, kStreamMultiply, 12 + 12 * (i % 200), 4 + c * 40 + 4 * (i / 200));
            pTop->AddLink(pPrevious, pMult, 0, 0);
            pTop->AddLink(pGain, pMult, 0, 1);
            pPrevious = pMult;
        }
        CInst* pOut = Place(synth, pTop, kMonoOut, 2420, 4 + c * 40);
        pTop->AddLink(pPrevious, pOut, 0, 0);
    }
    return pTop;
}
}

int main(int argc, char** argv)
{
    const int components = argc > 1 ? std::max(8, std::atoi(argv[1])) : 10000;
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CSynth synth;
    CInstCustom* pModule = BuildModule(synth, components);

    char pattern[] = "/tmp/plugin-export-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    CPluginExportChoices choices;
    choices.document.name = "Big Effect";
    choices.document.vendor = "Bench";
    choices.document.pluginId = "Bg1}";
    choices.document.versionText = "1";
    choices.folder = SystemPathFromPosix(folder);
    choices.compress = true;
    choices.shellPath = SystemPathFromPosix(LV2SHELL_PATH);

    std::vector<double> times;
    bool written = true;
    std::string bundle;
    for (int run = 0; run < kRuns; run++)
    {
        const auto start = std::chrono::steady_clock::now();
        written = written && ExportPluginBundle(pModule, choices, {}, &bundle) == PluginExportResult::written;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const uintmax_t size = written ? std::filesystem::file_size(bundle + "/Big Effect.so") : 0;
    std::printf("plug-in export of %d components: %.1f ms (median of %d; target %.0f ms); binary %ju bytes\n",
                pModule->GetContents()->GetInstCount(), median, kRuns, kTargetMs, size);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!written)
    {
        std::fprintf(stderr, "plugin_export_bench: the bundle was not written\n");
        return 1;
    }
    return median <= kTargetMs ? 0 : 1;
}
