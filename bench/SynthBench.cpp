// synth_bench: the reference synth built in code and rendered offline as
// fast as the machine allows: 64 voices (notes 33 to 96) through Midi to
// Voices and Voices to Poly, each a band-limited saw -> Filter Coefficients
// (cutoff 2000/22050, Q 2) with Biquad Filter Coeff -> x ADSR (10 ms,
// 100 ms, 0.7, 200 ms), gates open from the start; Poly to Mono x 1/64 into
// an ASIO Out on the offline driver at 44.1 kHz. Prints the seconds taken
// and the instructions per voice-sample (from the processor's counter; "n/a"
// and why when the system refuses it), then checks the file. With
// --listing it first prints the code one voice group runs per sample; with
// --replace-section <code.bin> an edited copy of that code runs in its place
// (bench/rig-section.sh).
#include "audio/AsioDriverHost.h"
#include "audio/Synth.h"
#include "bench/OfflineOutput.h"
#include "catalogue/SymbolLibrary.h"
#include "components/data/InstMidiToVoices.h"
#include "components/io/AsioOut.h"
#include "components/stream/Biquad.h"
#include "components/stream/OscKinds.h"
#include "components/stream/PolyADSR.h"
#include "components/stream/StreamMaths.h"
#include "components/stream/VoicesToPoly.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstOptionSelector.h"
#include "core/InstFactory.h"
#include "core/MidiMessage.h"
#include "core/ModuleContents.h"
#include "components/stream/PolyToMono.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/base/Exception.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/ComponentKinds.h"
#include "tests/support/ConstantValue.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace ComponentKinds;

constexpr int kVoices = 64;
constexpr int kFirstNote = 33;
constexpr double kSampleRate = kBenchSampleRate;

class CSynthSchematic
{
public:
    CSynthSchematic()
    {
        CInstCustom* pRoot = m_synth.GetRootModule();
        m_pTop = static_cast<CInstCustom*>(pRoot->NewInst(&m_synth, pRoot, kModuleKind, 10, 10));
        pRoot->GetContents()->AddInstance(m_pTop);
    }
    CSynth& Synth() { return m_synth; }

    CInst* Place(int typeId)
    {
        CInst* pInst = m_pTop->NewInst(&m_synth, m_pTop, typeId, 0, 0);
        if (!pInst)
            throw CInvalidArgException("The component of type id " + std::to_string(typeId) + " is not available");
        m_pTop->GetContents()->AddInstance(pInst);
        return pInst;
    }
    CInst* Value(int kind, float value)
    {
        auto* pInst = new CConstantValue(&m_synth, m_pTop, GetSymbolByKind(kind), 0, 0, value);
        m_pTop->GetContents()->AddInstance(pInst);
        return pInst;
    }
    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        if (!m_pTop->AddLink(pFrom, pTo, outIndex, inIndex))
            throw CInvalidArgException("Cannot link output " + std::to_string(outIndex) + " of \"" +
                                       pFrom->GetDisplayName().Std() + "\" to input " + std::to_string(inIndex) +
                                       " of \"" + pTo->GetDisplayName().Std() + "\"");
    }

private:
    CSynth m_synth;
    CInstCustom* m_pTop = nullptr;
};

struct SynthParts
{
    CInst* pAllocator = nullptr;    // the notes go here
    CInst* pSection = nullptr;      // the Poly to Mono: its String output lists the section's code
};

SynthParts BuildSynth(CSynthSchematic& s)
{
    CInst* pOut = s.Place(kAsioOutKind);
    auto* pSelector = dynamic_cast<CInstOptionSelector*>(pOut);
    if (!pSelector || pSelector->GetOptionCount() < 1)
        throw CInvalidArgException("The ASIO Out component offers no driver");
    pSelector->SelectOption(0, true);

    CInst* pAllocator = s.Place(kMidiToVoicesKind);     // Max unlinked: no limit
    CInst* pVoices = s.Place(kVoicesToPolyKind);
    s.Link(pAllocator, 0, pVoices, 0);
    CInst* pSaw = s.Place(kSawKind);
    s.Link(pVoices, 0, pSaw, 0);
    CInst* pCoefs = s.Place(kCoefsKind);
    s.Link(s.Value(kFloatKind, float(2000.0 / 22050.0)), 0, pCoefs, 0);
    s.Link(s.Value(kFloatKind, 2.0f), 0, pCoefs, 1);
    CInst* pFilter = s.Place(kBiquadKind);
    s.Link(pSaw, 0, pFilter, 0);
    for (int i = 0; i < 5; i++)
        s.Link(pCoefs, i, pFilter, i + 1);
    CInst* pEnvelope = s.Place(kAdsrKind);
    const float stages[] = { 441.0f, 4410.0f, 0.7f, 8820.0f };
    for (int i = 0; i < 4; i++)
        s.Link(s.Value(i == 2 ? kFloatKind : kIntKind, stages[i]), 0, pEnvelope, i);
    CInst* pTimes = s.Place(kMultKind);
    s.Link(pFilter, 0, pTimes, 0);
    s.Link(pEnvelope, 0, pTimes, 1);
    CInst* pSection = s.Place(kPolyToMonoKind);
    s.Link(pTimes, 0, pSection, 0);
    CInst* pGain = s.Place(kMultKind);
    s.Link(pSection, 0, pGain, 0);
    s.Link(s.Value(kFloatKind, 1.0f / kVoices), 0, pGain, 1);
    s.Link(pGain, 0, pOut, 0);
    s.Synth().Recompile(true);
    return { pAllocator, pSection };
}

// The processor's instruction counter for this process and the threads it
// starts from now on; -1 with the reason when the system refuses it.
class CInstructionCounter
{
public:
    CInstructionCounter()
    {
        perf_event_attr attr {};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.inherit = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (m_fd < 0)
            m_error = std::string("perf_event_open: ") + std::strerror(errno);
    }
    ~CInstructionCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    void Start()
    {
        if (m_fd >= 0)
            ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    // Counted instructions (threads that ended included, with inherit).
    long long Stop()
    {
        if (m_fd < 0)
            return -1;
        ioctl(m_fd, PERF_EVENT_IOC_DISABLE, 0);
        long long count = 0;
        if (read(m_fd, &count, sizeof count) != sizeof count)
        {
            m_error = "the counter could not be read";
            return -1;
        }
        return count;
    }
    const std::string& Error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

// The section's code dump, and its machine code in <file>.section.bin for a
// full disassembler (objdump -D -b binary -m i386:x86-64 <file>.section.bin).
void WriteListing(const std::string& path, CInst* pSection)
{
    std::printf("%s\n", pSection->R2L_GetString(0, 1, nullptr).GetString());
    auto* pPolyToMono = dynamic_cast<CInstPolyToMono*>(pSection);
    if (!pPolyToMono || !pPolyToMono->GetSectionCode())
        return;
    const std::string binary = path + ".section.bin";
    std::ofstream out(binary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pPolyToMono->GetSectionCode()), pPolyToMono->GetSectionCodeSize());
    std::printf("machine code: %s (%d bytes)\n", binary.c_str(), pPolyToMono->GetSectionCodeSize());
}

// The section's code replaced by the bytes of codePath after the build
// (an edited schedule of it: bench/rig-section.sh); empty when not asked.
std::vector<uint8_t> ReplaceSection(const std::string& codePath, CInst* pSection)
{
    std::vector<uint8_t> bytes;
    if (codePath.empty())
        return bytes;
    std::ifstream in(codePath, std::ios::binary);
    if (!in)
        throw CInvalidArgException("--replace-section: cannot read \"" + codePath + "\"");
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto* pPolyToMono = dynamic_cast<CInstPolyToMono*>(pSection);
    if (!pPolyToMono || !pPolyToMono->ReplaceSectionCode(bytes.data(), int(bytes.size())))
        throw CInvalidArgException("--replace-section: \"" + codePath + "\" (" + std::to_string(bytes.size()) +
                                   " bytes) cannot replace the section's code (none built, empty or too large)");
    std::printf("replaced the section's code with %s (%zu bytes)\n", codePath.c_str(), bytes.size());
    return bytes;
}

// False when the section was rebuilt during the render: then the timing
// was not of the replacement.
bool ReplacementHeld(const std::vector<uint8_t>& bytes, CInst* pSection)
{
    if (bytes.empty())
        return true;
    auto* pPolyToMono = dynamic_cast<CInstPolyToMono*>(pSection);
    const bool held = pPolyToMono->GetSectionCodeSize() == int(bytes.size()) &&
                      std::memcmp(pPolyToMono->GetSectionCode(), bytes.data(), bytes.size()) == 0;
    if (!held)
        std::fprintf(stderr, "synth_bench: the section was rebuilt during the render: the replacement did not run "
                             "throughout\n");
    return held;
}

double CpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// What the check needs of the 32-bit float file the offline driver writes
// (44-byte header, one channel): its samples counted, the non-finite ones,
// the peak. Read in blocks: a 60 s render is 10 MB, and reading it whole
// byte by byte into a growing vector, then copying it into another, cost
// the process more CPU time (page faults mostly) than its start-up.
struct CRenderSummary
{
    size_t samples = 0;
    size_t nonFinite = 0;
    double peak = 0.0;
};

CRenderSummary SummariseRender(const std::string& path)
{
    CRenderSummary summary;
    std::FILE* pFile = std::fopen(path.c_str(), "rb");
    if (!pFile)
        return summary;
    if (std::fseek(pFile, 44, SEEK_SET) == 0)
    {
        std::vector<float> block(16384);
        size_t count;
        while ((count = std::fread(block.data(), sizeof(float), block.size(), pFile)) > 0)
        {
            summary.samples += count;
            for (size_t i = 0; i < count; i++)
            {
                if (!std::isfinite(block[i]))
                    summary.nonFinite++;
                else
                    summary.peak = std::max(summary.peak, double(std::fabs(block[i])));
            }
        }
    }
    std::fclose(pFile);
    return summary;
}

int Render(const std::string& path, double seconds, bool listing, const std::string& replacement)
{
    InstallOfflineDriver(path, seconds, 64);     // held until the notes are playing
    CSynthSchematic s;
    const SynthParts parts = BuildSynth(s);
    CInst* pAllocator = parts.pAllocator;
    for (int k = 0; k < kVoices; k++)
    {
        MidiMessage on(144, 1, int16_t(kFirstNote + k), 100);
        pAllocator->L2R_MidiEvent(pAllocator->NewTriggerId(), &on, 0);
    }
    if (listing)
        WriteListing(path, parts.pSection);
    const std::vector<uint8_t> replaced = ReplaceSection(replacement, parts.pSection);
    auto* pDriver = dynamic_cast<CAudioDriverOffline*>(CAsioDriverHost::Instance().GetDriver());
    if (!pDriver)
    {
        std::fprintf(stderr, "synth_bench: the offline driver did not start\n");
        return 1;
    }
    CInstructionCounter counter;
    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    counter.Start();
    pDriver->Release();
    while (!pDriver->IsFinished())
        RunMainLoopFor(5);
    const long long instructions = counter.Stop();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = CpuSeconds() - cpu0;
    const double voiceSamples = double(kVoices) * seconds * kSampleRate;
    std::printf("synth: %d voices, %.0f s at %.0f Hz -> %s\n", kVoices, seconds, kSampleRate, path.c_str());
    std::printf("seconds: %.3f wall, %.3f CPU\n", wall, cpu);
    if (instructions >= 0)
        std::printf("instructions per voice-sample: %.2f\n", double(instructions) / voiceSamples);
    else
        std::printf("instructions per voice-sample: n/a (%s)\n", counter.Error().c_str());

    // Not silent, nothing but finite samples, the whole length.
    const CRenderSummary render = SummariseRender(path);
    const size_t expected = size_t(std::llround(seconds * kSampleRate));
    const bool ok = render.samples == expected && render.nonFinite == 0 && render.peak > 1e-3 &&
                    ReplacementHeld(replaced, parts.pSection);
    std::printf("check: %zu frames (expected %zu), peak %.4f, %zu not finite: %s\n", render.samples, expected,
                render.peak, render.nonFinite, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    // --listing first prints the poly section's code as the Poly to Mono
    // lists it (what one voice group runs per sample).
    bool listing = false;
    std::string replacement;
    for (;;)
    {
        if (argc > 1 && std::strcmp(argv[1], "--listing") == 0)
        {
            listing = true;
            argv++;
            argc--;
        }
        else if (argc > 2 && std::strcmp(argv[1], "--replace-section") == 0)
        {
            replacement = argv[2];
            argv += 2;
            argc -= 2;
        }
        else
            break;
    }
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: synth_bench [--listing] [--replace-section <code.bin>] <file.wav> [seconds]\n");
        return 2;
    }
    InitMainThread();
    SymbolLibrary::Build();
    // Only the families the synth places, as engine_bench does: the program
    // then links none of the others, nor the shared libraries only they
    // need, which the dynamic loader would map and relocate at every start.
    CInstFactory& factory = CInstFactory::Instance();
    RegisterStreamMathsKinds(factory);
    RegisterOscillatorKinds(factory);
    RegisterBiquadKinds(factory);
    RegisterEnvelopeKinds(factory);
    RegisterVoiceSourceKinds(factory);
    RegisterPolySectionKinds(factory);
    RegisterMidiToVoicesKinds(factory);
    RegisterAsioOutKinds(factory);
    try
    {
        return Render(argv[1], argc > 2 ? std::atof(argv[2]) : 60.0, listing, replacement);
    }
    catch (const CException& e)
    {
        std::fprintf(stderr, "synth_bench: %s\n", e.GetErrorMessage());
        return 1;
    }
}
