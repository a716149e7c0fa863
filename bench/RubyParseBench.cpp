// ruby_parse_bench: a Ruby code component's 1,000-line script coloured by
// its own parse method, as its code view asks after every edit: the text
// posted to the interpreter thread, parse filling one line record per line
// through LineFormat (comments green, keywords blue), the records handed
// back. `ruby_parse_bench [lines] [runs]` (1,000, 21): prints the median and
// the slowest run in milliseconds and exits 1 above 50 ms or when a line
// was left without its record. Not a test.
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/thread/MainLoop.h"
#include "ruby/InstRubyEditE.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double kTargetMs = 50.0;

const char* const kParse =
    "def parse t, f\r\n"
    "  t.each_line do |l|\r\n"
    "    s = l.chomp\r\n"
    "    f.newLine\r\n"
    "    s.scan(/\\b(def|end|do|if)\\b/) { m = $~; f.addSection(m.begin(0), m.end(0) - 1, [0, 0, 255]) }\r\n"
    "    c = s.index('#')\r\n"
    "    f.addSection(c, s.length - 1, [0, 128, 0]) if c\r\n"
    "    f.endLine(s.length)\r\n"
    "  end\r\n"
    "end\r\n";

// The parse method, then plain statements with comments up to `lines`.
CString Script(int lines)
{
    std::string text = kParse;
    for (int i = 10; i < lines; i++)
        text += "v" + std::to_string(i) + " = " + std::to_string(i) + " * 2 # line " + std::to_string(i) +
                (i + 1 < lines ? "\r\n" : "");
    return CString(text.c_str());
}
}

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::max(11, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    InitMainThread();
    SymbolLibrary::Build();
    RegisterRubyKinds(CInstFactory::Instance());
    CSynth synth;
    CInstCustom* pTop = synth.GetRootModule();
    auto* p = dynamic_cast<CInstRubyEditE*>(pTop->NewInst(&synth, pTop, 1110, 0, 0));
    if (!p)
    {
        std::fprintf(stderr, "ruby_parse_bench: no Ruby component\n");
        return 1;
    }
    pTop->GetContents()->AddInstance(p);
    const CString text = Script(lines);
    CStringArray edit;
    edit.Add(text);
    p->SetEditText(&edit);
    if (!p->GetErrorText().IsEmpty())
    {
        std::fprintf(stderr, "ruby_parse_bench: %s\n", p->GetErrorText().GetString());
        return 1;
    }
    CCodeEditWndRubyE& view = p->GetRenderer();
    std::vector<double> ms;
    for (int run = 0; run < runs; run++)
    {
        const auto start = std::chrono::steady_clock::now();
        view.SetText(text, true);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        const size_t records = view.GetView().GetLineColours().size();
        if (records != size_t(lines))
        {
            std::fprintf(stderr, "ruby_parse_bench: %zu line records for %d lines (%s)\n", records, lines,
                         p->GetErrorText().GetString());
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("%d lines coloured by parse: median %.2f ms, slowest %.2f ms (target %.0f ms)\n", lines, median,
                ms.back(), kTargetMs);
    return median <= kTargetMs ? 0 : 1;
}
