// ruby_bench: the Ruby code component's trigger round trip, headless.
// `ruby_bench [triggers]` (200,000): a component whose event method sends
// the value it gets, plus one, out of its output; each trigger at its input
// is one call of event on the interpreter thread and one output fired (two
// work items). Prints triggers a second, beside the same event method run
// the same number of times by the ruby program alone, and exits 1 below
// the target (50,000 a second) or when the output's value is wrong.
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/thread/MainLoop.h"
#include "ruby/InstRubyEditE.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double kTargetPerSecond = 50000.0;

const char* const kEvent = "def event i, v\n output 0, v + 1\nend";

// The component's record: the code, one Float input, one Float output.
void Load(CInstRubyEditE* p)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << CString(kEvent) << 30.0f << 20.0f << 6.0f << 0.5f << uint8_t(0) << int32_t(1) << int32_t(1);
        ar << int16_t(ConnFloat) << CString("x") << int16_t(ConnFloat) << CString("y") << int32_t(0);
        ar.Close();
    }
    CMemFile in(const_cast<uint8_t*>(file.GetData()), file.GetLength());
    CArchive ar(&in, CArchive::load);
    p->LoadData(ar, 120);
}

// The same method run by the ruby program: its own figure of calls a second.
double RubyAlone(long triggers)
{
    const std::string script =
        "def output(i, v); @outs[i] = v; end\n" + std::string(kEvent) +
        "\n@outs = [0.0]\nn = " + std::to_string(triggers) +
        "\nt = Process.clock_gettime(Process::CLOCK_MONOTONIC)\nn.times { event(0, 1.0) }\n"
        "puts n / (Process.clock_gettime(Process::CLOCK_MONOTONIC) - t)\n";
    const std::string command = "ruby3.1 -e '" + script + "'";
    FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return 0.0;
    char line[64] = "";
    const bool read = std::fgets(line, sizeof line, pPipe) != nullptr;
    pclose(pPipe);
    return read ? std::atof(line) : 0.0;
}
}

int main(int argc, char** argv)
{
    const long triggers = argc > 1 ? std::atol(argv[1]) : 200000;
    InitMainThread();
    SymbolLibrary::Build();
    RegisterRubyKinds(CInstFactory::Instance());
    CSynth synth;
    CInstCustom* pTop = synth.GetRootModule();
    auto* p = dynamic_cast<CInstRubyEditE*>(pTop->NewInst(&synth, pTop, 1110, 0, 0));
    if (!p)
    {
        std::fprintf(stderr, "ruby_bench: no Ruby component\n");
        return 1;
    }
    pTop->GetContents()->AddInstance(p);
    Load(p);
    if (!p->GetErrorText().IsEmpty() || !p->HasEventMethod())
    {
        std::fprintf(stderr, "ruby_bench: %s\n", p->GetErrorText().GetString());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < triggers; i++)
        p->L2R_TriggerId(p->NewTriggerId(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perSecond = triggers / seconds;
    // The input has no link: it reads 0, the output 1.
    const float value = p->R2L_GetFloat(0, 0);
    const double alone = RubyAlone(triggers);
    std::printf("trigger -> event -> output: %.0f a second (target %.0f); ruby alone: %.0f calls a second\n",
                perSecond, kTargetPerSecond, alone);
    if (value != 1.0f)
    {
        std::fprintf(stderr, "ruby_bench: the output holds %g, not 1\n", double(value));
        return 1;
    }
    return perSecond >= kTargetPerSecond ? 0 : 1;
}
