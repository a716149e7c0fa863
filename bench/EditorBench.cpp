// editor_bench: the editor's delete, undo and redo on large schematics,
// headless. `editor_bench [components]` (default 10,000): half of them in
// stream chains of ten adders, half unlinked; select all, delete, undo,
// redo through the edit sequence, each with the engine's after-edit pass
// and recompile, in milliseconds with the part that pass took measured
// alone on the same state. `editor_bench --memory [components]` (default
// 500,000): resident size before the delete, after it (what the undo record
// adds, per component) and after the undo. `editor_bench --paint
// [components]`: repaint timings (EditorPaintBench.cpp).
#include "audio/Synth.h"
#include "bench/EditorPaintBench.h"
#include "catalogue/SymbolLibrary.h"
#include "components/stream/StreamMaths.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "editor/actions/ComponentActions.h"
#include "editor/actions/EditSequence.h"
#include "editor/actions/UndoStack.h"
#include "editor/modifier/SchematicModifier.h"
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

// n adders in the top module, the first half linked in chains.
std::vector<CInstRef> Build(CSynth& synth, int n)
{
    CInstCustom* pTop = synth.GetRootModule();
    std::vector<CInstRef> all;
    all.reserve(size_t(n));
    CInst* pPrevious = nullptr;
    for (int i = 0; i < n; i++)
    {
        CInst* p = pTop->NewInst(&synth, pTop, ComponentKinds::kAddKind, 4 + 8 * (i % 120), 4 + 4 * (i / 120 % 250));
        pTop->GetContents()->AddInstance(p);
        if (i < n / 2 && i % kChainLength != 0 && pPrevious)
            pTop->AddLink(pPrevious, p, 0, 0);
        pPrevious = p;
        all.emplace_back(p);
    }
    return all;
}

int Speed(int n)
{
    CSynth synth;
    CSchematicModifier modifier(nullptr);
    modifier.SetDocument(&synth);
    synth.SetCurrentModule(synth.GetRootModule());
    const std::vector<CInstRef> all = Build(synth, n);
    UndoStack stack;
    CEditSequence sequence(&modifier, stack);
    auto afterEdit = [&] { return Milliseconds([&] { synth.AfterEdit(true, false, true); }); };

    const double select = Milliseconds([&] { modifier.SelectItems(all, false); });
    std::printf("components %d (%d linked in chains of %d), links %d\n", n, n / 2, kChainLength,
                synth.GetRootModule()->GetContents()->GetLinkCount());
    std::printf("select all  %8.2f ms\n", select);
    const double del = Milliseconds([&] { sequence.Perform(std::make_unique<ActDeleteSelected>(&modifier)); });
    std::printf("delete      %8.2f ms   (after-edit pass alone %.2f ms)\n", del, afterEdit());
    const double undo = Milliseconds([&] { sequence.Undo(); });
    std::printf("undo        %8.2f ms   (after-edit pass alone %.2f ms)\n", undo, afterEdit());
    const double redo = Milliseconds([&] { sequence.Redo(); });
    std::printf("redo        %8.2f ms   (after-edit pass alone %.2f ms)\n", redo, afterEdit());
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
    if (argc > 1 && std::strcmp(argv[1], "--paint") == 0)
        return PaintBench(argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000);
    const bool memory = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
    const char* count = argc > (memory ? 2 : 1) ? argv[memory ? 2 : 1] : nullptr;
    const int n = count ? std::atoi(count) : (memory ? 500000 : 10000);
    if (n < 1)
    {
        std::fprintf(stderr, "usage: editor_bench [components] | editor_bench --memory [components]\n");
        return 2;
    }
    return memory ? Memory(n) : Speed(n);
}
