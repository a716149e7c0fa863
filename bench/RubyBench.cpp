// ruby_bench: the Ruby code component beside the ruby program, headless.
//   ruby_bench [triggers] [pairs]
//       (200,000; 7) a component whose event method sends the value it
//       gets, plus one, out of its output; each trigger at its input is one
//       call of event on the interpreter thread and one output fired (one
//       work item). Triggers a second, the median of the pairs, beside the
//       same event method called as often by the ruby program alone, run in
//       alternation; exits 1 below the target (50,000 a second) or when the
//       output's value is wrong.
//   ruby_bench frames <file.wav> [blocks] [pairs]
//       (300; 7) Sine -> Mono to Frame -> a script halving the frame ->
//       Frame to Mono -> ASIO Out on the offline driver in 4,096-frame
//       blocks (the sine itself on the second channel); milliseconds a
//       block, the median of the pairs, beside the same method halving an
//       array of 4,096 floats in the ruby program alone; exits 1 above
//       1.2 x ruby's time plus 0.2 ms, or when the first channel is not the
//       second one block late, halved.
// Pin both to processors of their own (taskset -c 4,5: the poster and the
// interpreter thread hand work to each other).
#include "audio/Synth.h"
#include "bench/OfflineOutput.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/stream/FrameToMono.h"
#include "components/stream/MonoToFrame.h"
#include "components/stream/OscKinds.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/thread/MainLoop.h"
#include "ruby/InstRubyEditE.h"
#include "tests/support/ComponentKinds.h"
#include "tests/support/ConstantValue.h"
#include "tests/support/InterleavedWave.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace ComponentKinds;

constexpr double kTargetPerSecond = 50000.0;
constexpr int kSineKind = 33;
constexpr int kFrameToMonoKind = 1033;
constexpr int kMonoToFrameKind = 1034;
constexpr int kBlock = CInstMonoToRuby::kFrameLength;
// The frame half's bound: ruby's time for the loop times this, plus the
// allowance below.
constexpr double kFrameFactor = 1.2;
constexpr double kFrameAllowanceMs = 0.2;

const char* const kEvent = "def event i, v\n output 0, v + 1\nend";
const char* const kHalve = "def event i, v\n n = v.size\n k = 0\n while k < n\n  v[k] = v[k] * 0.5\n  k += 1\n end\n"
                           " output 0, v\nend";

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A component's record: the code, one input and one output of a type.
void Load(CInstRubyEditE* p, const char* code, int type)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << CString(code) << 30.0f << 20.0f << 6.0f << 0.5f << uint8_t(0) << int32_t(1) << int32_t(1);
        ar << int16_t(type) << CString("x") << int16_t(type) << CString("y") << int32_t(0);
        ar.Close();
    }
    CMemFile in(const_cast<uint8_t*>(file.GetData()), file.GetLength());
    CArchive ar(&in, CArchive::load);
    p->LoadData(ar, 120);
}

CInstRubyEditE* PlaceScript(CSynth& synth, CInstCustom* pModule, const char* code, int type)
{
    auto* p = dynamic_cast<CInstRubyEditE*>(PlaceComponent(synth, pModule, 1110, 40, 2));
    if (!p)
        throw CInvalidArgException("No Ruby component");
    Load(p, code, type);
    if (!p->GetErrorText().IsEmpty() || !p->HasEventMethod())
        throw CInvalidArgException("The script did not compile: " + p->GetErrorText().Std());
    return p;
}

void Link(CInstCustom* pModule, CInst* pFrom, int out, CInst* pTo, int in)
{
    if (!pModule->AddLink(pFrom, pTo, out, in))
        throw CInvalidArgException("Cannot link \"" + pFrom->GetDisplayName().Std() + "\" to \"" +
                                   pTo->GetDisplayName().Std() + "\"");
}

// The ruby program's own figure for a script: it defines output as a store
// into @outs and prints what the timed part prints.
double RubyAlone(const std::string& body)
{
    const std::string script = "def output(i, v); @outs[i] = v; end\n@outs = [0.0]\n" + body;
    const std::string command = "ruby3.1 -e '" + script + "'";
    FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return 0.0;
    char line[64] = "";
    const bool read = std::fgets(line, sizeof line, pPipe) != nullptr;
    pclose(pPipe);
    return read ? std::atof(line) : 0.0;
}

// ---- Triggers

int Triggers(long triggers, int pairs)
{
    CSynth synth;
    CInstCustom* pTop = synth.GetRootModule();
    CInstRubyEditE* p = PlaceScript(synth, pTop, kEvent, ConnFloat);
    const std::string alone = std::string(kEvent) + "\nn = " + std::to_string(triggers) +
                              "\nt = Process.clock_gettime(Process::CLOCK_MONOTONIC)\nn.times { event(0, 1.0) }\n"
                              "puts n / (Process.clock_gettime(Process::CLOCK_MONOTONIC) - t)\n";
    std::vector<double> ours, theirs;
    for (int pair = 0; pair < pairs; pair++)
    {
        const auto start = Clock::now();
        for (long i = 0; i < triggers; i++)
            p->L2R_TriggerId(p->NewTriggerId(), 0);
        ours.push_back(triggers / SecondsSince(start));
        theirs.push_back(RubyAlone(alone));
    }
    // The input has no link: it reads 0, the output 1.
    const float value = p->R2L_GetFloat(0, 0);
    const double perSecond = Median(ours);
    std::printf("trigger -> event -> output: %.0f a second (median of %d; range %.0f to %.0f; target %.0f); "
                "ruby alone: %.0f calls a second\n",
                perSecond, pairs, *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()), kTargetPerSecond, Median(theirs));
    if (value != 1.0f)
    {
        std::fprintf(stderr, "ruby_bench: the output holds %g, not 1\n", double(value));
        return 1;
    }
    return perSecond >= kTargetPerSecond ? 0 : 1;
}

// ---- Frames

// Renders the chain for blocks blocks; milliseconds a block (the whole
// render, driver start included, over the blocks).
double RenderFrames(const std::string& path, int blocks)
{
    InstallOfflineDriver(path, double(blocks) * kBlock / kBenchSampleRate, kBlock, 2);
    CSynth synth;
    auto* pTop = static_cast<CInstCustom*>(PlaceComponent(synth, synth.GetRootModule(), kModuleKind, 10, 10));
    CInst* pOut = PlaceComponent(synth, pTop, kAsioOutKind, 90, 2);
    SelectOfflineDriver(pOut);
    CInst* pSine = PlaceComponent(synth, pTop, kSineKind, 10, 2);
    auto* pFreq = new CConstantValue(&synth, pTop, GetSymbolByKind(kFloatKind), 2, 2, 441.0f / 22050.0f);
    pTop->GetContents()->AddInstance(pFreq);
    CInst* pToFrame = PlaceComponent(synth, pTop, kMonoToFrameKind, 20, 2);
    CInstRubyEditE* pScript = PlaceScript(synth, pTop, kHalve, ConnValue);
    CInst* pToMono = PlaceComponent(synth, pTop, kFrameToMonoKind, 60, 2);
    Link(pTop, pFreq, 0, pSine, 0);
    Link(pTop, pSine, 0, pToFrame, 0);
    Link(pTop, pToFrame, 0, pScript, 0);
    Link(pTop, pScript, 0, pToMono, 0);
    Link(pTop, pToMono, 0, pOut, 0);
    Link(pTop, pSine, 0, pOut, 1);
    synth.Recompile(true);
    const auto start = Clock::now();
    if (!RenderOfflineToEnd())
        return -1.0;
    const double ms = SecondsSince(start) * 1000.0 / blocks;
    if (pScript->IsOff() || !pScript->GetErrorText().IsEmpty())
    {
        std::fprintf(stderr, "ruby_bench: the script went off or failed: %s\n", pScript->GetErrorText().GetString());
        return -1.0;
    }
    return ms;
}

// The first channel is the second one block late, halved (float rounding
// of a halving is exact); the start before it is silent.
bool CheckFrames(const std::string& path, int blocks)
{
    int channels = 0;
    const std::vector<float> samples = ReadInterleavedWave(path, &channels);
    const size_t frames = channels == 2 ? samples.size() / 2 : 0;
    if (frames < size_t(blocks) * kBlock)
    {
        std::fprintf(stderr, "ruby_bench: %zu frames in %s, not %d\n", frames, path.c_str(), blocks * kBlock);
        return false;
    }
    size_t wrong = 0, firstWrong = 0;
    float peak = 0.0f;
    for (size_t i = 0; i < frames; i++)
    {
        const float expected = i < size_t(kBlock) ? 0.0f : samples[2 * (i - kBlock) + 1] * 0.5f;
        peak = std::max(peak, std::fabs(samples[2 * i]));
        if (samples[2 * i] != expected && wrong++ == 0)
            firstWrong = i;
    }
    if (wrong)
        std::fprintf(stderr, "ruby_bench: %zu of %zu frames are not the input one block late, halved (first at %zu)\n",
                     wrong, frames, firstWrong);
    return wrong == 0 && peak > 0.4f;
}

int Frames(const std::string& path, int blocks, int pairs)
{
    // The same method over an array of as many floats, called as often,
    // each call on a fresh copy of the samples as each block's frame is (a
    // value halved again and again leaves the range of immediate floats, and
    // every product becomes an allocation).
    const std::string alone = std::string(kHalve) + "\nv = Array.new(" + std::to_string(kBlock) +
                              ") { |k| Math.sin(k * 0.0628) }\nn = " + std::to_string(blocks) +
                              "\nt = Process.clock_gettime(Process::CLOCK_MONOTONIC)\nn.times { event(0, v.dup) }\n"
                              "puts (Process.clock_gettime(Process::CLOCK_MONOTONIC) - t) * 1000.0 / n\n";
    std::vector<double> ours, theirs;
    for (int pair = 0; pair < pairs; pair++)
    {
        const double ms = RenderFrames(path, blocks);
        if (ms < 0.0 || (pair == 0 && !CheckFrames(path, blocks)))
            return 1;
        ours.push_back(ms);
        theirs.push_back(RubyAlone(alone));
    }
    if (!CheckFrames(path, blocks))
        return 1;
    const double here = Median(ours), there = Median(theirs);
    const double bound = kFrameFactor * there + kFrameAllowanceMs;
    std::printf("a %d-sample frame through Mono to Frame -> script -> Frame to Mono: %.3f ms a block (median of %d; "
                "range %.3f to %.3f); ruby alone: %.3f ms a call; bound %.3f ms\n",
                kBlock, here, pairs, *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()), there, bound);
    return here <= bound ? 0 : 1;
}

int Run(int argc, char** argv)
{
    InitMainThread();
    SymbolLibrary::Build();
    RegisterRubyKinds(CInstFactory::Instance());
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "frames")
    {
        if (argc < 3)
        {
            std::fprintf(stderr, "usage: ruby_bench frames <file.wav> [blocks] [pairs]\n");
            return 2;
        }
        RegisterOscillatorKinds(CInstFactory::Instance());
        RegisterAsioOutKinds(CInstFactory::Instance());
        RegisterMonoToFrameKinds(CInstFactory::Instance());
        RegisterFrameToMonoKinds(CInstFactory::Instance());
        return Frames(argv[2], argc > 3 ? std::atoi(argv[3]) : 300, argc > 4 ? std::max(1, std::atoi(argv[4])) : 7);
    }
    return Triggers(argc > 1 ? std::atol(argv[1]) : 200000, argc > 2 ? std::max(1, std::atoi(argv[2])) : 7);
}
}

int main(int argc, char** argv)
{
    try
    {
        return Run(argc, argv);
    }
    catch (const CException& e)
    {
        std::fprintf(stderr, "ruby_bench: %s\n", e.what());
        return 1;
    }
}
