// lv2_chain_bench: three stereo plug-in effects in a chain inside a
// schematic, Wave File -> three VST Plugin components -> ASIO Out, rendered
// offline. The chains: "mda" (LV2: mda Overdrive, mda Delay, swh DJ EQ;
// beside it lv2-chain.sh runs Debian's lv2apply over the same samples, one
// plug-in after the other), "vst2" (VST 2: DPF 3 Band EQ, ZaMaximX2, DPF
// MVerb) and "vst2-lv2" (the same three effects' LV2 builds, which
// vst2-chain.sh times beside "vst2").
//   lv2_chain_bench input <file.wav> [seconds]
//       the Wave File's loop repeated for that long (32-bit float, stereo,
//       44.1 kHz): lv2apply's input
//   lv2_chain_bench render <file.wav> [seconds] [block] [chain]
//       the schematic rendered by the offline driver (stereo) in blocks
//   lv2_chain_bench compare <ours.wav> <theirs.wav> <delay frames>
//       the largest difference between our file and theirs delayed; exits 1
//       when it is more than float rounding or the lengths disagree
#include "audio/Synth.h"
#include "bench/OfflineOutput.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/stream/InstVst2.h"
#include "components/wave/InstWaveFile.h"
#include "components/wave/InstWaveFileMem.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/base/Exception.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/ComponentKinds.h"
#include "tests/support/InterleavedWave.h"
#include "tests/support/WaveFileLoop.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace ComponentKinds;

constexpr int kWaveFileKind = 156;
constexpr int kPluginKind = 140;
constexpr int kRate = int(kBenchSampleRate);
constexpr int kLoop = CInstWaveFile::kFrames;
// The chains, in order; each plug-in is stereo in and out. A name ending in
// ".so" is a VST 2 shared object on the usual VST 2 path.
struct Chain
{
    const char* name;
    const char* plugins[3];
};
const Chain kChains[] = {
    { "mda", { "http://drobilla.net/plugins/mda/Overdrive", "http://drobilla.net/plugins/mda/Delay",
               "http://plugin.org.uk/swh-plugins/dj_eq" } },
    { "vst2", { "3BandEQ-vst.so", "ZaMaximX2-vst.so", "MVerb-vst.so" } },
    { "vst2-lv2", { "http://distrho.sf.net/plugins/3BandEQ", "urn:zamaudio:ZaMaximX2",
                    "http://distrho.sf.net/plugins/MVerb" } },
};

const Chain* FindChain(const std::string& name)
{
    for (const Chain& chain : kChains)
    {
        if (name == chain.name)
            return &chain;
    }
    throw CInvalidArgException("no chain named \"" + name + "\" (mda, vst2, vst2-lv2)");
}
// Float rounding of three effects' sums: their arithmetic is the same on
// both sides, only the order of a few additions may differ.
constexpr float kTolerance = 1e-5f;

// The Wave File's loop as it holds it: 16-bit samples over 32767. A chord
// of three sines, slowly beating on the right, with bursts of noise every
// quarter second so the overdrive, the delay's feedback and the EQ all
// have something to do.
void MakeLoop(std::vector<float>* pLeft, std::vector<float>* pRight)
{
    pLeft->resize(kLoop);
    pRight->resize(kLoop);
    uint32_t noise = 12345;
    for (int j = 0; j < kLoop; j++)
    {
        const double t = double(j) / kRate;
        noise = noise * 1664525u + 1013904223u;
        const double burst = (j % (kRate / 4)) < 2000 ? (double(noise >> 9) / double(1 << 23) - 0.5) : 0.0;
        const double l = 0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 277.2 * t) +
                         0.15 * std::sin(2 * M_PI * 329.6 * t) + 0.3 * burst;
        const double r = 0.4 * std::sin(2 * M_PI * 221.5 * t) + 0.25 * std::sin(2 * M_PI * 440 * t) + 0.2 * burst;
        const auto left = int16_t(std::lround(l * 32767.0));
        const auto right = int16_t(std::lround(r * 32767.0));
        (*pLeft)[size_t(j)] = static_cast<float>(left / 32767.0);
        (*pRight)[size_t(j)] = static_cast<float>(right / 32767.0);
    }
}

// Interleaved frames, empty when the file does not open or is not stereo.
std::vector<float> ReadStereo(const std::string& path)
{
    int channels = 0;
    std::vector<float> samples = ReadInterleavedWave(path, &channels);
    return channels == 2 ? samples : std::vector<float>();
}

int WriteInput(const std::string& path, double seconds)
{
    std::vector<float> left, right;
    MakeLoop(&left, &right);
    const size_t frames = size_t(std::lround(seconds * kRate));
    std::vector<float> interleaved(frames * 2);
    for (size_t i = 0; i < frames; i++)
    {
        interleaved[2 * i] = left[i % kLoop];
        interleaved[2 * i + 1] = right[i % kLoop];
    }
    if (!WriteInterleavedWave(path, interleaved, 2, kRate))
    {
        std::fprintf(stderr, "lv2_chain_bench: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

void LinkStereo(CInstCustom* pModule, CInst* pFrom, CInst* pTo)
{
    for (int c = 0; c < 2; c++)
    {
        if (!pModule->AddLink(pFrom, pTo, c, c))
            throw CInvalidArgException("Cannot link \"" + pFrom->GetDisplayName().Std() + "\" to \"" +
                                       pTo->GetDisplayName().Std() + "\"");
    }
}

int Render(const std::string& path, double seconds, int block, const Chain& chain)
{
    InstallOfflineDriver(path, seconds, block, 2);
    CSynth synth;
    auto* pTop = static_cast<CInstCustom*>(PlaceComponent(synth, synth.GetRootModule(), kModuleKind, 10, 10));
    // The output first: choosing its driver sets the engine's rate, at which
    // the plug-ins are instantiated.
    CInst* pOut = PlaceComponent(synth, pTop, kAsioOutKind, 90, 2);
    SelectOfflineDriver(pOut);
    CInst* pWave = PlaceComponent(synth, pTop, kWaveFileKind, 2, 2);
    std::vector<float> left, right;
    MakeLoop(&left, &right);
    LoadWaveFileLoop(pWave, left, right);
    CInst* pPrevious = pWave;
    int x = 20;
    for (const char* uri : chain.plugins)
    {
        auto* pPlugin = static_cast<CInstVst2*>(PlaceComponent(synth, pTop, kPluginKind, x, 2));
        if (!pPlugin->LoadPlugin(uri))
            throw CInvalidArgException(std::string(uri) + " did not load: " + pPlugin->GetLoadError().Std());
        LinkStereo(pTop, pPrevious, pPlugin);
        pPrevious = pPlugin;
        x += 20;
    }
    LinkStereo(pTop, pPrevious, pOut);
    synth.Recompile(true);
    if (!RenderOfflineToEnd())
        return 1;
    std::printf("chain \"%s\" of %zu plug-ins: %.0f s at %d Hz in blocks of %d frames -> %s\n", chain.name,
                std::size(chain.plugins), seconds, kRate, block, path.c_str());
    return 0;
}

int Compare(const std::string& oursPath, const std::string& theirsPath, int delay)
{
    const std::vector<float> ours = ReadStereo(oursPath), theirs = ReadStereo(theirsPath);
    if (ours.empty() || ours.size() != theirs.size())
    {
        std::fprintf(stderr, "lv2_chain_bench: %zu frames here, %zu from lv2apply\n", ours.size() / 2,
                     theirs.size() / 2);
        return 1;
    }
    const size_t frames = ours.size() / 2;
    float worst = 0.0f, peak = 0.0f;
    size_t worstAt = 0;
    bool silentStart = true;
    for (size_t i = 0; i < frames; i++)
    {
        for (size_t c = 0; c < 2; c++)
        {
            const float here = ours[2 * i + c];
            if (i < size_t(delay))
            {
                silentStart = silentStart && here == 0.0f;
                continue;
            }
            const float there = theirs[2 * (i - size_t(delay)) + c];
            peak = std::max(peak, std::fabs(there));
            const float d = std::fabs(here - there);
            if (!(d <= worst))
            {
                worst = d;
                worstAt = i;
            }
        }
    }
    std::printf("compare: %zu frames, delay %d, largest difference %.3g at frame %zu (peak %.3f), %s start\n",
                frames, delay, double(worst), worstAt, double(peak), silentStart ? "silent" : "sounding");
    const bool equal = worst <= kTolerance && silentStart && peak > 0.01f;
    if (!equal)
        std::fprintf(stderr, "lv2_chain_bench: the renders differ (tolerance %g)\n", double(kTolerance));
    return equal ? 0 : 1;
}

int Run(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "input" && argc > 2)
        return WriteInput(argv[2], argc > 3 ? std::atof(argv[3]) : 60.0);
    if (what == "render" && argc > 2)
        return Render(argv[2], argc > 3 ? std::atof(argv[3]) : 60.0, argc > 4 ? std::atoi(argv[4]) : 64,
                      *FindChain(argc > 5 ? argv[5] : "mda"));
    if (what == "compare" && argc > 4)
        return Compare(argv[2], argv[3], std::atoi(argv[4]));
    if (what == "uris")
    {
        for (const char* uri : FindChain(argc > 2 ? argv[2] : "mda")->plugins)
            std::printf("%s\n", uri);
        return 0;
    }
    std::fprintf(stderr, "usage: lv2_chain_bench input <file.wav> [seconds] | render <file.wav> [seconds] [block] "
                         "[chain] | compare <ours.wav> <theirs.wav> <delay> | uris [chain]\n");
    return 2;
}
}

int main(int argc, char** argv)
{
    InitMainThread();
    SymbolLibrary::Build();
    RegisterAsioOutKinds(CInstFactory::Instance());
    RegisterVst2Kinds(CInstFactory::Instance());
    RegisterWaveFileKinds(CInstFactory::Instance());
    try
    {
        return Run(argc, argv);
    }
    catch (const CException& e)
    {
        std::fprintf(stderr, "lv2_chain_bench: %s\n", e.GetErrorMessage());
        return 1;
    }
}
