// preset_bench: program changes and preset text files at scale, headless.
// `preset_bench [parameters] [programs]` (1,000 and 128): a Preset Manager
// driving that many Preset Parameters (through Preset Sections of 250),
// Opts 7 (no mute, no voice kill, no recompile); the median of 21 program changes, and of 21 saves and
// loads of every program to a text file, in milliseconds, beside the
// targets (5 ms; 100 ms). Exits 1 when a target is missed or a load does
// not bring the saved values back.
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/data/InstAllEdit.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"
#include "components/data/InstPresetRouting.h"
#include "components/data/InstPresetSave.h"
#include "components/data/InstTextFile.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "platform/base/Exception.h"
#include "platform/thread/MainLoop.h"
#include "settings/AppFolders.h"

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

constexpr int kRuns = 21;
constexpr double kChangeTargetMs = 5.0;
constexpr double kFileTargetMs = 100.0;

double Median(const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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

void Link(CSynth& synth, CInst* pFrom, int out, CInst* pTo, int in)
{
    CLink* pLink = synth.GetRootModule()->AddLink(pFrom, pTo, out, in);
    if (!pLink)
        throw CInvalidArgException("A link was refused");
    pLink->GetOutput()->LinksChanged();
    pLink->GetInput()->LinksChanged();
}

// A constant of that kind showing text, linked to input `in` of pTo.
void Constant(CSynth& synth, int kind, const char* text, CInst* pTo, int in)
{
    CInst* p = Place(synth, kind, 0, 0);
    CStringArray lines;
    lines.Add(text);
    p->SetEditText(&lines);
    Link(synth, p, 0, pTo, in);
}

// Values "%f" writes exactly.
float Value(int parameter, int program)
{
    return float((parameter * 7 + program) % 1000) * 0.125f;
}

bool Report(const char* what, double ms, double target)
{
    std::printf("%-40s %8.3f ms (target under %.0f ms) %s\n", what, ms, target, ms < target ? "ok" : "MISSED");
    return ms < target;
}

}

int main(int argc, char** argv)
{
    const int parameters = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int programs = argc > 2 ? std::atoi(argv[2]) : 128;
    InitMainThread();
    SymbolLibrary::Build();
    RegisterDataEditKinds(CInstFactory::Instance());
    RegisterPresetParamKinds(CInstFactory::Instance());
    RegisterPresetManagerKinds(CInstFactory::Instance());
    RegisterPresetSaveKinds(CInstFactory::Instance());
    RegisterPresetRoutingKinds(CInstFactory::Instance());

    CSynth synth;
    auto* pManager = static_cast<CInstPresetManager*>(Place(synth, 190, 0, 0));
    // The text file has no Preset input: it reaches the parameters through
    // its own Preset output, linked to the same sections as the manager.
    auto* pFile = static_cast<CInstPresetSave*>(Place(synth, 191, 20, 0));
    // An output takes at most 256 links: the parameters hang on Preset
    // Sections of 250 each, which pass collection, count and program on.
    std::vector<CInstPreset*> params;
    CInst* pSection = nullptr;
    for (int i = 0; i < parameters; i++)
    {
        if (i % 250 == 0)
        {
            pSection = Place(synth, 192, 5, i);
            Link(synth, pManager, 0, pSection, 0);
            Link(synth, pFile, 0, pSection, 0);
        }
        auto* p = static_cast<CInstPreset*>(Place(synth, 189, 10, i));
        Link(synth, pSection, 0, p, 0);
        Constant(synth, 88, ("P" + std::to_string(i)).c_str(), p, 2);
        params.push_back(p);
    }
    Constant(synth, 29, "7", pManager, 6);
    Constant(synth, 29, std::to_string(programs).c_str(), pManager, 0);
    for (int i = 0; i < parameters; i++)
    {
        for (int p = 0; p < programs; p++)
            params[size_t(i)]->SetProgramValue(p, Value(i, p));
    }

    int next = 0;
    const double change = Median([&] { pManager->ChangeProgram(next = (next + 1) % programs, true, false); });
    bool changed = true;
    for (int i = 0; i < parameters; i++)
        changed = changed && params[size_t(i)]->GetValue() == Value(i, next);

    const std::filesystem::path path = std::filesystem::temp_directory_path() / "preset_bench.txt";
    Constant(synth, 88, SystemPathFromPosix(path.string()).GetString(), pFile, 0);
    const double save = Median([&] { pFile->L2R_TriggerId(synth.NewTriggerId(), 1); });
    for (CInstPreset* p : params)
        p->SetProgramValue(programs - 1, -1.0f);
    const double load = Median([&] { pFile->L2R_TriggerId(synth.NewTriggerId(), 2); });
    std::filesystem::remove(path);
    bool same = true;
    for (int i = 0; i < parameters; i++)
        same = same && params[size_t(i)]->GetProgramValue(programs - 1) == Value(i, programs - 1);

    std::printf("%d parameters x %d programs\n", parameters, programs);
    bool ok = Report("program change (NoRecompile)", change, kChangeTargetMs);
    ok = Report("save all programs to a text file", save, kFileTargetMs) && ok;
    ok = Report("load all programs from a text file", load, kFileTargetMs) && ok;
    std::printf("values after a change: %s\n", changed ? "as set" : "DIFFERENT");
    std::printf("values after the load: %s\n", same ? "as saved" : "DIFFERENT");
    return ok && changed && same ? 0 : 1;
}
