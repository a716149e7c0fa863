// colour_bench: a code text coloured whole, as a code view recolours it
// after every edit. `colour_bench [lines] [runs]` (10,000 lines of the code
// language, 21 runs): medians of the grammar's spans alone, of the line
// records built from them, and of the whole computation (ColourCodeLines),
// in milliseconds of wall time and of the thread's CPU time (the one to read
// on a busy machine). The text is checked to be coloured to its last line.
#include "texteditor/CodeColouring.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// Declarations, then stage blocks of assignments, hop and loop blocks and
// comments, lines joined with CR LF as the view's text is.
std::string DspText(int lines)
{
    std::string text = "streamin in;\r\nstreamout out;\r\nstreamin cutoff;\r\n"
                       "float gain = 0.5, level, phase = 0, t[16] = rand(0, 1);\r\n"
                       "float fb[4] = 0.25, delta_1 = 1.0e-3;\r\n";
    int written = 5;
    int block = 0;
    while (written < lines - 1)
    {
        text += "stage(" + std::to_string(block % 4) + "){\r\n";
        written++;
        for (int i = 0; i < 30 && written < lines - 1; i++, written++)
        {
            switch (i % 6)
            {
            case 0: text += "  phase = phase + delta_1 * (in + 1.5) % 1;   // advance\r\n"; break;
            case 1: text += "  level = sqrt(abs(phase - 0.5)) * gain + sin1(phase * 2);\r\n"; break;
            case 2: text += "  t[int(phase * 16)] = max(level, -1) <= min(cutoff, 1) & (level != 0);\r\n"; break;
            case 3: text += "  hop(8){gain = pow(gain, 0.99) + rndint(level);}\r\n"; break;
            case 4: text += "  /* mixed */ out = level * (1 - gain) + fb[2] * exp(0 - phase) / log10(10 + in);\r\n"; break;
            default: text += "  loop(4){fb[1] = fb[1] * 0.5 + t[3] >= sign(tan1(level));}\r\n"; break;
            }
        }
        text += "}\r\n";
        written++;
        block++;
    }
    return text;
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double CpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    if (lines < 10 || runs < 1)
    {
        std::fprintf(stderr, "usage: colour_bench [lines >= 10] [runs >= 1]\n");
        return 2;
    }
    const CString text(DspText(lines));

    std::vector<double> spansTimes, recordsTimes, wholeTimes, wholeCpuTimes;
    size_t spanCount = 0;
    std::vector<LineColourRecord> records;
    for (int run = 0; run < runs; run++)
    {
        const auto t0 = std::chrono::steady_clock::now();
        const CFormatList spans = ColourCodeSpans(text, kColourDspCode);
        const auto t1 = std::chrono::steady_clock::now();
        records = BuildLineColours(text, spans);
        const auto t2 = std::chrono::steady_clock::now();
        const double cpu = CpuMilliseconds();
        records = ColourCodeLines(text, kColourDspCode);
        wholeCpuTimes.push_back(CpuMilliseconds() - cpu);
        const auto t3 = std::chrono::steady_clock::now();
        spansTimes.push_back(Milliseconds(t1 - t0));
        recordsTimes.push_back(Milliseconds(t2 - t1));
        wholeTimes.push_back(Milliseconds(t3 - t2));
        spanCount = spans.size();
    }

    // Coloured to the end: a record per line, the closing brace of the last
    // block magenta.
    const bool whole = static_cast<int>(records.size()) == lines && !records.back().Runs().empty()
                    && records.back().Runs().back().colour == 0xFF00FF;
    std::printf("text: %d lines, %d bytes, %zu spans, %s\n", lines, text.GetLength(), spanCount,
                whole ? "coloured to its end" : "NOT coloured to its end");
    std::printf("median of %d runs: spans %.2f ms, records %.2f ms, whole %.2f ms, whole in CPU time %.2f ms "
                "(target 50)\n",
                runs, Median(spansTimes), Median(recordsTimes), Median(wholeTimes), Median(wholeCpuTimes));
    if (!whole)
    {
        // Where it stopped: the text around the furthest span.
        int furthest = 0;
        for (const CFormat& span : ColourCodeSpans(text, kColourDspCode))
            furthest = std::max<int>(furthest, span.m_end);
        const std::string around = text.Std().substr(static_cast<size_t>(std::max(furthest - 40, 0)), 80);
        std::printf("stopped at offset %d: ...%s...\n", furthest, around.c_str());
    }
    return whole ? 0 : 1;
}
