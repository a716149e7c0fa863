// engine_bench: the engine's speed figures, measured as an outside program
// would: a bank of band-limited sawtooth voices and an empty schematic
// rendered by the offline driver, the load of a large schematic, the compile
// of many stream components, and a check of rendered wave files (ours and
// the peer's). Timing pairs and instruction counts are bench/run.sh's.
// With --listing a render first prints the per-sample program's code; with
// --replace-code it runs an edited copy of that code in its place.
#include "audio/QuietOutputView.h"
#include "audio/Synth.h"
#include "audio/SynthInterfaces.h"
#include "bench/OfflineOutput.h"
#include "catalogue/SymbolLibrary.h"
#include "codegen/DisassemblyListing.h"
#include "codegen/TableReadsAhead.h"
#include "components/io/AsioOut.h"
#include "components/stream/OscKinds.h"
#include "components/stream/StreamConvert.h"
#include "components/stream/StreamMaths.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/ComponentKinds.h"
#include "tests/support/ConstantValue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace ComponentKinds;

constexpr int kVoices = 64;
constexpr double kSampleRate = kBenchSampleRate;
// The version the exported document stream stores its modules in.
constexpr int kFileVersion = 131;

double CpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

// One engine whose root module holds a module the bench fills.
class CBenchSchematic
{
public:
    CBenchSchematic()
    {
        m_pTop = static_cast<CInstCustom*>(PlaceIn(m_synth.GetRootModule(), kModuleKind, 10, 10));
    }
    CBenchSchematic(const CBenchSchematic&) = delete;
    CBenchSchematic& operator=(const CBenchSchematic&) = delete;

    CSynth& Synth() { return m_synth; }
    CInstCustom* Top() { return m_pTop; }

    CInst* PlaceIn(CInstCustom* pModule, int typeId, int x, int y)
    {
        CInst* pInst = pModule->NewInst(&m_synth, pModule, typeId, x, y);
        if (!pInst)
            throw CInvalidArgException("The component of type id " + std::to_string(typeId) + " is not available");
        pModule->GetContents()->AddInstance(pInst);
        return pInst;
    }
    CInst* Place(int typeId, int x, int y) { return PlaceIn(m_pTop, typeId, x, y); }
    CInst* PlaceConstant(float value, int x, int y)
    {
        auto* pInst = new CConstantValue(&m_synth, m_pTop, GetSymbolByKind(kFloatKind), x, y, value);
        m_pTop->GetContents()->AddInstance(pInst);
        return pInst;
    }
    static void LinkIn(CInstCustom* pModule, CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        if (!pModule->AddLink(pFrom, pTo, outIndex, inIndex))
            throw CInvalidArgException("Cannot link output " + std::to_string(outIndex) + " of \"" +
                                       pFrom->GetDisplayName().Std() + "\" to input " + std::to_string(inIndex) +
                                       " of \"" + pTo->GetDisplayName().Std() + "\"");
    }
    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex) { LinkIn(m_pTop, pFrom, outIndex, pTo, inIndex); }

private:
    CSynth m_synth;
    CInstCustom* m_pTop = nullptr;
};

// An ASIO Out on the offline driver (one output).
CInst* PlaceOutput(CBenchSchematic& s, int x)
{
    CInst* pOut = s.Place(kAsioOutKind, x, 2);
    SelectOfflineDriver(pOut);
    return pOut;
}

// The bank: voice k at 55 * 2^(k/12) Hz, four voices to a register: 16
// chains Float constants -> Pack -> Sawtooth -> Unpack, all summed at one
// input of a Multiply by 1/64, into the ASIO Out. Answers the output.
CInst* BuildBank(CBenchSchematic& s)
{
    CInst* pGain = s.Place(kMultKind, 60, 2);
    s.Link(s.PlaceConstant(1.0f / kVoices, 50, 4), 0, pGain, 1);
    for (int chain = 0; chain < kVoices / 4; chain++)
    {
        const int y = 2 + 6 * chain;
        CInst* pPack = s.Place(kPackKind, 10, y);
        for (int lane = 0; lane < 4; lane++)
        {
            const int k = 4 * chain + lane;
            // Freq: 1 is half the sampling rate.
            const float freq = float(55.0 * std::pow(2.0, k / 12.0) / (kSampleRate / 2));
            s.Link(s.PlaceConstant(freq, 2, y + lane), 0, pPack, lane);
        }
        CInst* pSaw = s.Place(kSawKind, 20, y);
        s.Link(pPack, 0, pSaw, 0);
        CInst* pUnpack = s.Place(kUnpackKind, 30, y);
        s.Link(pSaw, 0, pUnpack, 0);
        for (int lane = 0; lane < 4; lane++)
            s.Link(pUnpack, lane, pGain, 0);
    }
    CInst* pOutput = PlaceOutput(s, 70);
    s.Link(pGain, 0, pOutput, 0);
    return pOutput;
}

// The output's per-sample program, or null before it is built.
const CStreamProgram* BuiltProgramOf(CInst* pOutput)
{
    auto* pAudioOutput = dynamic_cast<CAudioOutputInst*>(pOutput);
    const CQuietOutputView* pView = pAudioOutput ? pAudioOutput->GetQuietOutputView() : nullptr;
    return pView && pView->pProgram && pView->pProgram->IsBuilt() ? pView->pProgram : nullptr;
}

// The output's per-sample program as the code dump lists it, and its
// machine code in <file>.main.bin for a full disassembler (objdump -D -b
// binary -m i386:x86-64 -M intel <file>.main.bin).
void WriteListing(const std::string& path, CInst* pOutput)
{
    const CStreamProgram* pProgram = BuiltProgramOf(pOutput);
    if (!pProgram)
    {
        std::printf("listing: the output has no built program\n");
        return;
    }
    const CStreamProgram& program = *pProgram;
    // Every instruction, not only a code dump's first ones.
    std::printf("%s", DisassembleCode(program.GetMainCode(), program.GetMainSize(), std::numeric_limits<int>::max())
                          .GetString());
    const std::string binary = path + ".main.bin";
    std::ofstream out(binary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(program.GetMainCode()), program.GetMainSize());
    // The address maps a native profile's samples onto the listing; a
    // render builds the program once, so it stays there.
    std::printf("machine code: %s (%d bytes, at %p)\n", binary.c_str(), program.GetMainSize(),
                static_cast<const void*>(program.GetMainCode()));
}

// The per-sample program's machine code overwritten in place by the bytes of
// codePath (an edited copy of what --listing wrote: same address, same data,
// same process), after the build and before the render; the rest of the
// program's bytes become int3. The copy may be longer than the program up to
// the size the build measured: the build wrote its code into a block of that
// size and kept the block when the code shrank. Throws when the file cannot
// be read, is empty, or would run past that block.
struct CReplacedCode
{
    uint8_t* pCode = nullptr;
    std::vector<uint8_t> bytes;
};

CReplacedCode ReplaceMainCode(const std::string& codePath, CInst* pOutput)
{
    const CStreamProgram* pProgram = BuiltProgramOf(pOutput);
    if (!pProgram)
        throw CInvalidArgException("--replace-code: the output has no built program");
    const CStreamProgram& program = *pProgram;
    std::ifstream in(codePath, std::ios::binary);
    if (!in)
        throw CInvalidArgException("--replace-code: cannot read \"" + codePath + "\"");
    CReplacedCode replaced;
    replaced.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const size_t size = size_t(program.GetMainSize());
    const size_t room = std::max(size, size_t(program.GetMeasuredMainSize()));
    if (replaced.bytes.empty() || replaced.bytes.size() > room)
        throw CInvalidArgException("--replace-code: \"" + codePath + "\" holds " +
                                   std::to_string(replaced.bytes.size()) + " bytes; the program's block takes 1 to " +
                                   std::to_string(room));
    // The buffer is the engine's own, mapped writable and executable; the
    // driver is still held, so no thread runs it while it is written.
    replaced.pCode = const_cast<uint8_t*>(program.GetMainCode());
    std::memcpy(replaced.pCode, replaced.bytes.data(), replaced.bytes.size());
    if (replaced.bytes.size() < size)
        std::memset(replaced.pCode + replaced.bytes.size(), 0xCC, size - replaced.bytes.size());
    std::printf("replaced the per-sample program (%zu bytes at %p, block of %zu) with %s (%zu bytes)\n", size,
                static_cast<const void*>(replaced.pCode), room, codePath.c_str(), replaced.bytes.size());
    return replaced;
}

// A rebuild during the render would have put the engine's own code back (or
// moved it): then the timing was not of the replacement.
bool ReplacementHeld(const CReplacedCode& replaced, CInst* pOutput)
{
    const CStreamProgram* pProgram = BuiltProgramOf(pOutput);
    const bool held = pProgram && pProgram->GetMainCode() == replaced.pCode &&
                      std::memcmp(replaced.pCode, replaced.bytes.data(), replaced.bytes.size()) == 0;
    if (!held)
        std::fprintf(stderr, "engine_bench: the program was rebuilt during the render: the replacement did not run "
                             "throughout\n");
    return held;
}

int Render(const std::string& what, const std::string& path, double seconds, int blockSize, bool listing,
           const char* pReplaceCode)
{
    InstallOfflineDriver(path, seconds, blockSize);
    CBenchSchematic s;
    CInst* pOutput = what == "bank" ? BuildBank(s) : PlaceOutput(s, 10);    // empty: the engine's own work
    // The output built its program when its driver was chosen, before the
    // links: build it again over the whole schematic.
    s.Synth().Recompile(true);
    if (std::getenv("BENCH_REPORT"))
    {
        // The output's build report: sizes, offsets, both programs.
        for (int i = 0; i < s.Top()->GetContents()->GetInstCount(); i++)
        {
            CInst* pInst = s.Top()->GetContents()->GetInstAt(i);
            if (dynamic_cast<CAudioOutputInst*>(pInst))
                std::printf("%s\n", pInst->R2L_GetString(s.Synth().NewTriggerId(), 0, nullptr).GetString());
        }
    }
    if (listing)
        WriteListing(path, pOutput);
    CReplacedCode replaced;
    if (pReplaceCode)
        replaced = ReplaceMainCode(pReplaceCode, pOutput);
    if (!RenderOfflineToEnd())
        return 1;
    if (pReplaceCode && !ReplacementHeld(replaced, pOutput))
        return 1;
    std::printf("%s: %.0f s at %.0f Hz in blocks of %d frames -> %s\n", what.c_str(), seconds, kSampleRate,
                blockSize, path.c_str());
    return 0;
}

// ---- Large schematics: chains of stream components

// One chain of groups Pack -> Sawtooth -> Unpack -> Add (the four lanes
// summed) -> Multiply, each group's Multiply feeding the next group's Pack.
// Answers the last Multiply.
CInst* BuildChain(CBenchSchematic& s, CInstCustom* pModule, int groups, int y)
{
    CInst* pPrevious = nullptr;
    for (int g = 0; g < groups; g++)
    {
        const int x = 10 * g;
        CInst* pPack = s.PlaceIn(pModule, kPackKind, x, y);
        if (pPrevious)
            CBenchSchematic::LinkIn(pModule, pPrevious, 0, pPack, 0);
        CInst* pSaw = s.PlaceIn(pModule, kSawKind, x + 2, y);
        CBenchSchematic::LinkIn(pModule, pPack, 0, pSaw, 0);
        CInst* pUnpack = s.PlaceIn(pModule, kUnpackKind, x + 4, y);
        CBenchSchematic::LinkIn(pModule, pSaw, 0, pUnpack, 0);
        CInst* pAdd = s.PlaceIn(pModule, kAddKind, x + 6, y);
        for (int lane = 0; lane < 4; lane++)
            CBenchSchematic::LinkIn(pModule, pUnpack, lane, pAdd, 0);
        CInst* pMult = s.PlaceIn(pModule, kMultKind, x + 8, y);
        CBenchSchematic::LinkIn(pModule, pAdd, 0, pMult, 0);
        pPrevious = pMult;
    }
    return pPrevious;
}

constexpr int kGroupSize = 5;       // components of one group
constexpr int kChainGroups = 10;    // groups of one chain

// Components of the large schematic: modules of chainsPerModule chains.
void BuildLarge(CBenchSchematic& s, int components, int chainsPerModule)
{
    const int chains = std::max(1, components / (kGroupSize * kChainGroups));
    for (int first = 0; first < chains; first += chainsPerModule)
    {
        auto* pModule = static_cast<CInstCustom*>(s.Place(kModuleKind, 10, 10 + first));
        for (int c = first; c < std::min(chains, first + chainsPerModule); c++)
            BuildChain(s, pModule, kChainGroups, 2 + 4 * (c - first));
    }
}

void SaveTop(CInstCustom* pTop, CMemFile& file)
{
    CArchive ar(&file, CArchive::store);
    pTop->SaveBin(ar);
    ar.Close();
}

// Loads the module record into a fresh engine as the run-time loads its
// document's top module; answers the CPU seconds it took.
double LoadOnce(const uint8_t* pData, size_t size)
{
    CSynth synth;
    CMemFile file(const_cast<uint8_t*>(pData), size);
    CArchive ar(&file, CArchive::load);
    const double start = CpuSeconds();
    CInstCustom* pRoot = synth.GetRootModule();
    auto* pTop = new CInstCustom(&synth, pRoot, nullptr, 10, 10);
    int16_t typeId = 0;                 // the module's record starts with it
    ar >> typeId;
    synth.SetLoading(true);
    pTop->LoadBin(ar, kFileVersion);
    pRoot->GetContents()->AddInstance(pTop);
    synth.SetLoading(false);
    synth.RunAfterLoad();
    const double seconds = CpuSeconds() - start;
    ar.Close();
    return seconds;
}

int Load(int components, int repeats)
{
    CMemFile file(1 << 20);
    {
        CBenchSchematic s;
        BuildLarge(s, components, 100);
        SaveTop(s.Top(), file);
    }
    const size_t size = size_t(file.GetLength());
    std::vector<uint8_t> bytes(file.GetData(), file.GetData() + size);
    std::vector<double> times;
    for (int i = 0; i < repeats; i++)
        times.push_back(LoadOnce(bytes.data(), bytes.size()));
    const double median = Median(times);
    std::printf("load: %d components, %.1f MB: %.1f ms CPU (median of %d), %.0f ns per component\n", components,
                double(size) / 1e6, median * 1e3, repeats, median * 1e9 / components);
    return 0;
}

int Compile(int components, int repeats)
{
    // A driver that never renders: only the build is timed. The program of
    // 2,000 oscillators is larger than the default working size.
    InstallOfflineDriver("/dev/null", 1, 64);
    SetMaxCodeSize(64 << 20);
    CBenchSchematic s;
    CInst* pOut = PlaceOutput(s, 10);
    CInst* pSum = s.Place(kAddKind, 8, 2);
    s.Link(pSum, 0, pOut, 0);
    const int chains = std::max(1, components / (kGroupSize * kChainGroups));
    for (int c = 0; c < chains; c++)
        s.Link(BuildChain(s, s.Top(), kChainGroups, 10 + 4 * c), 0, pSum, 0);
    auto* pOutput = dynamic_cast<CAudioOutputInst*>(pOut);
    std::vector<double> times;
    for (int i = 0; i < repeats; i++)
    {
        const double start = CpuSeconds();
        pOutput->Build();
        times.push_back(CpuSeconds() - start);
    }
    const double median = Median(times);
    std::printf("compile: %d components: %.1f ms CPU (median of %d), %.0f ns per component%s\n",
                chains * kGroupSize * kChainGroups + 1, median * 1e3, repeats,
                median * 1e9 / (chains * kGroupSize * kChainGroups), pOutput->IsBuilt() ? "" : " (NOT BUILT)");
    return pOutput->IsBuilt() ? 0 : 1;
}

// ---- Checking a rendered file (ours or the peer's)

struct CWave
{
    int channels = 0;
    double rate = 0;
    std::vector<float> mono;        // channel 0
};

// A 32-bit float wave file (format 3, or extensible), channel 0.
bool ReadFloatWave(const std::string& path, CWave* pWave, std::string* pError)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t p) { return uint32_t(d[p]) | uint32_t(d[p + 1]) << 8 | uint32_t(d[p + 2]) << 16 |
                                      uint32_t(d[p + 3]) << 24; };
    auto u16 = [&](size_t p) { return uint16_t(d[p] | d[p + 1] << 8); };
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return *pError = "not a wave file", false;
    size_t p = 12;
    int bits = 0;
    int format = 0;
    while (p + 8 <= d.size())
    {
        const uint32_t size = u32(p + 4);
        const size_t body = p + 8;
        if (std::memcmp(&d[p], "fmt ", 4) == 0 && body + 16 <= d.size())
        {
            format = u16(body);
            pWave->channels = u16(body + 2);
            pWave->rate = u32(body + 4);
            bits = u16(body + 14);
        }
        else if (std::memcmp(&d[p], "data", 4) == 0)
        {
            if ((format != 3 && format != 0xFFFE) || bits != 32 || pWave->channels < 1)
                return *pError = "not 32-bit float", false;
            const size_t bytes = std::min<size_t>(size, d.size() - body);
            const size_t frames = bytes / (4 * size_t(pWave->channels));
            pWave->mono.resize(frames);
            for (size_t f = 0; f < frames; f++)
                std::memcpy(&pWave->mono[f], &d[body + 4 * f * size_t(pWave->channels)], 4);
            return true;
        }
        p = body + size + (size & 1);
    }
    return *pError = "no data chunk", false;
}

// Power of the signal at hz (Goertzel over the whole signal under a Hann
// window, so that neighbouring lines do not leak into it), per sample.
double LinePower(const std::vector<float>& x, double rate, double hz)
{
    const double w = 2.0 * M_PI * hz / rate;
    const double c = 2.0 * std::cos(w);
    const double n = double(x.size());
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = 0; i < x.size(); i++)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / n);
        const double s0 = window * x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return power / (double(x.size()) * double(x.size()));
}

// Frames, not silent, finite, and voice 0's 55 Hz line standing well above
// the spectrum between the voices (52 Hz lies between no harmonics).
int Check(const std::string& path, double seconds)
{
    CWave wave;
    std::string error;
    if (!ReadFloatWave(path, &wave, &error))
    {
        std::printf("check %s: FAILED: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    const size_t expected = size_t(std::llround(seconds * wave.rate));
    size_t nonFinite = 0;
    double peak = 0.0;
    for (float v : wave.mono)
    {
        if (!std::isfinite(v))
            nonFinite++;
        else
            peak = std::max(peak, double(std::fabs(v)));
    }
    const double line = LinePower(wave.mono, wave.rate, 55.0);
    const double floor = LinePower(wave.mono, wave.rate, 52.0);
    // The peer writes whole 64-frame blocks: it may stop short of the end.
    const bool framesOk = wave.mono.size() <= expected && wave.mono.size() + 64 > expected;
    const bool ok = framesOk && peak > 1e-3 && nonFinite == 0 && line > 100.0 * floor;
    std::printf("check %s: %zu frames (expected %zu), peak %.3f, %zu not finite, 55 Hz line %.1f dB over 52 Hz: %s\n",
                path.c_str(), wave.mono.size(), expected, peak, nonFinite, 10.0 * std::log10(line / floor),
                ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: engine_bench [--listing] [--replace-code <code.bin>] [--ahead <depth>] bank|empty <file.wav> [seconds] "
                 "[block frames]\n"
                 "       engine_bench load [components] [repeats]\n"
                 "       engine_bench compile [components] [repeats]\n"
                 "       engine_bench check <file.wav> <seconds>\n");
}

int Run(int argc, char** argv)
{
    // --listing first prints the per-sample program a render runs;
    // --replace-code <file> runs the file's code in its place; --ahead n
    // builds it with table reads scheduled n groups ahead (0: not at all).
    bool listing = false;
    const char* pReplaceCode = nullptr;
    while (argc > 1 && (std::strcmp(argv[1], "--listing") == 0 || std::strcmp(argv[1], "--replace-code") == 0
                        || std::strcmp(argv[1], "--ahead") == 0))
    {
        const bool replace = std::strcmp(argv[1], "--replace-code") == 0;
        const bool ahead = std::strcmp(argv[1], "--ahead") == 0;
        if ((replace || ahead) && argc < 3)
        {
            PrintUsage();
            return 2;
        }
        if (ahead)
            SetTableReadsAhead(std::atoi(argv[2]));
        listing = listing || !(replace || ahead);
        pReplaceCode = replace ? argv[2] : pReplaceCode;
        argv += replace || ahead ? 2 : 1;
        argc -= replace || ahead ? 2 : 1;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    auto number = [&](int index, double fallback) { return argc > index ? std::atof(argv[index]) : fallback; };
    if ((mode == "bank" || mode == "empty") && argc > 2)
        return Render(mode, argv[2], number(3, 60.0), int(number(4, 64)), listing, pReplaceCode);
    if (mode == "load")
        return Load(int(number(2, 500000)), int(number(3, 5)));
    if (mode == "compile")
        return Compile(int(number(2, 10000)), int(number(3, 5)));
    if (mode == "check" && argc > 3)
        return Check(argv[2], number(3, 0));
    PrintUsage();
    return 2;
}
}

int main(int argc, char** argv)
{
    InitMainThread();
    SymbolLibrary::Build();
    // Only the families the bench places: the program then links none of
    // the others, nor the shared libraries only they need (HTTP, database,
    // wave files), which the dynamic loader would map and relocate at every
    // start (about a third of a short run's CPU time on the build machine).
    RegisterStreamMathsKinds(CInstFactory::Instance());
    RegisterStreamConvertKinds(CInstFactory::Instance());
    RegisterOscillatorKinds(CInstFactory::Instance());
    RegisterAsioOutKinds(CInstFactory::Instance());
    try
    {
        return Run(argc, argv);
    }
    catch (const CException& e)
    {
        std::fprintf(stderr, "engine_bench: %s\n", e.GetErrorMessage());
        return 1;
    }
}
