// editor_bench: the editor's delete, undo and redo on large schematics,
// headless. `editor_bench [components]` (default 10,000): half of them in
// stream chains of ten adders, each chain's end mixed into an ASIO Out on
// the offline driver, half unlinked; select all (the adders: the output and
// its mixers stay), delete, undo, redo through the edit sequence, each with the
// engine's after-edit pass, which rebuilds the output's per-sample program,
// in milliseconds, with the part that pass took measured alone on the same
// state and the program's size. `editor_bench --memory [components]`
// (default 500,000; no output): resident size before the delete, after it
// (what the undo record adds, per component) and after the undo.
// `editor_bench --paint [components]`: repaint timings (EditorPaintBench.cpp).
// `editor_bench --panels`: navigator and snapshot timings (PanelsBench.cpp).
#include "audio/QuietOutputView.h"
#include "audio/Synth.h"
#include "audio/SynthInterfaces.h"
#include "bench/EditorPaintBench.h"
#include "bench/PanelsBench.h"
#include "bench/OfflineOutput.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/stream/StreamMaths.h"
#include "core/InstConnector.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "editor/actions/ComponentActions.h"
#include "editor/actions/EditSequence.h"
#include "editor/actions/UndoStack.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/base/Exception.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/ComponentKinds.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int kChainLength = 10;

double Milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the process holds: memory freed to the allocator is handed back to
// the system first, so only live allocations count.
long ResidentBytes()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

CInst* Place(CSynth& synth, int kind, int x, int y)
{
    CInstCustom* pTop = synth.GetRootModule();
    CInst* p = pTop->NewInst(&synth, pTop, kind, x, y);
    if (!p)
        throw CInvalidArgException("The component of type id " + std::to_string(kind) + " is not available");
    pTop->GetContents()->AddInstance(p);
    return p;
}

// n adders in the top module, the first half linked in chains; with an
// output, each chain's end feeds it through a mixing adder for every
// kMaxLinks chains (a connector takes no more links). The mixers stay with
// the output: the adders answered are the ones the bench selects.
std::vector<CInstRef> Build(CSynth& synth, int n, CInst* pOutput = nullptr)
{
    CInstCustom* pTop = synth.GetRootModule();
    std::vector<CInstRef> all;
    all.reserve(size_t(n));
    CInst* pPrevious = nullptr;
    CInst* pMixer = nullptr;
    int mixed = 0;
    for (int i = 0; i < n; i++)
    {
        CInst* p = Place(synth, ComponentKinds::kAddKind, 4 + 8 * (i % 120), 4 + 4 * (i / 120 % 250));
        const bool chained = i < n / 2;
        if (chained && i % kChainLength != 0 && pPrevious)
            pTop->AddLink(pPrevious, p, 0, 0);
        if (chained && pOutput && (i % kChainLength == kChainLength - 1 || i == n / 2 - 1))
        {
            if (!pMixer || mixed == CInstConnector::kMaxLinks)
            {
                pMixer = Place(synth, ComponentKinds::kAddKind, 990, 4 + 4 * (i / 1000));
                pTop->AddLink(pMixer, pOutput, 0, 0);
                mixed = 0;
            }
            pTop->AddLink(p, pMixer, 0, 0);
            mixed++;
        }
        pPrevious = p;
        all.emplace_back(p);
    }
    return all;
}

// The bytes of the output's per-sample program, or -1 when none is built:
// what shows that a pass compiled the schematic.
int ProgramBytes(CInst* pOutput)
{
    auto* pAudioOutput = dynamic_cast<CAudioOutputInst*>(pOutput);
    const CQuietOutputView* pView = pAudioOutput ? pAudioOutput->GetQuietOutputView() : nullptr;
    return pView && pView->pProgram && pView->pProgram->IsBuilt() ? pView->pProgram->GetMainSize() : -1;
}

int Speed(int n)
{
    // A driver that never renders: the output is compiled for, not played.
    InstallOfflineDriver("/dev/null", 1, 64);
    CSynth synth;
    CSchematicModifier modifier(nullptr);
    modifier.SetDocument(&synth);
    synth.SetCurrentModule(synth.GetRootModule());
    CInst* pOutput = Place(synth, ComponentKinds::kAsioOutKind, 1000, 2);
    SelectOfflineDriver(pOutput);
    const std::vector<CInstRef> all = Build(synth, n, pOutput);
    // The output built its program when its driver was chosen, before the
    // adders: build it over the whole schematic.
    synth.Recompile(true);
    UndoStack stack;
    CEditSequence sequence(&modifier, stack);
    auto afterEdit = [&] { return Milliseconds([&] { synth.AfterEdit(true, false, true); }); };
    auto report = [&](const char* step, double ms) {
        const double pass = afterEdit();
        std::printf("%-10s %8.2f ms   (after-edit pass alone %.2f ms; program %d bytes)\n", step, ms, pass,
                    ProgramBytes(pOutput));
    };

    const CModuleContents* pContents = synth.GetRootModule()->GetContents();
    std::printf("components %d (%d linked in chains of %d), an ASIO Out and %d mixing adders, which stay; links %d; "
                "program %d bytes\n",
                n, n / 2, kChainLength, pContents->GetInstCount() - n - 1, pContents->GetLinkCount(),
                ProgramBytes(pOutput));
    std::printf("select all %8.2f ms\n", Milliseconds([&] { modifier.SelectItems(all, false); }));
    report("delete", Milliseconds([&] { sequence.Perform(std::make_unique<ActDeleteSelected>(&modifier)); }));
    report("undo", Milliseconds([&] { sequence.Undo(); }));
    report("redo", Milliseconds([&] { sequence.Redo(); }));
    stack.Clear();
    return 0;
}

int Memory(int n)
{
    CSynth synth;
    CSchematicModifier modifier(nullptr);
    modifier.SetDocument(&synth);
    synth.SetCurrentModule(synth.GetRootModule());
    std::vector<CInstRef> all = Build(synth, n);
    UndoStack stack;
    const long before = ResidentBytes();
    auto action = std::make_unique<ActDeleteSelected>(&modifier);
    action->items = std::move(all);     // the selection of every component
    stack.PushAndRun(std::move(action));
    const long deleted = ResidentBytes();
    stack.Undo();
    const long undone = ResidentBytes();
    std::printf("components %d\n", n);
    std::printf("resident before delete %ld KB, after %ld KB (%+.1f bytes a component), after undo %ld KB "
                "(%+.2f %% of before)\n",
                before / 1024, deleted / 1024, double(deleted - before) / n, undone / 1024,
                100.0 * double(undone - before) / double(before));
    stack.Clear();
    return 0;
}
}

int main(int argc, char** argv)
{
    InitMainThread();
    SymbolLibrary::Build();
    RegisterStreamMathsKinds(CInstFactory::Instance());
    RegisterAsioOutKinds(CInstFactory::Instance());
    if (argc > 1 && std::strcmp(argv[1], "--paint") == 0)
        return PaintBench(argc - 2, argv + 2);
    if (argc > 1 && std::strcmp(argv[1], "--panels") == 0)
        return PanelsBench(argc > 3 && std::strcmp(argv[2], "--picture") == 0 ? argv[3] : nullptr);
    const bool memory = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
    const char* count = argc > (memory ? 2 : 1) ? argv[memory ? 2 : 1] : nullptr;
    const int n = count ? std::atoi(count) : (memory ? 500000 : 10000);
    if (n < 1)
    {
        std::fprintf(stderr, "usage: editor_bench [components] | editor_bench --memory [components]\n");
        return 2;
    }
    try
    {
        return memory ? Memory(n) : Speed(n);
    }
    catch (const CException& e)
    {
        std::fprintf(stderr, "editor_bench: %s\n", e.GetErrorMessage());
        return 1;
    }
}
