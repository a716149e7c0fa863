/*
 * Turns colour spans, given in offsets of the whole text, into one line's runs of equal colour,
 * counted from the line's start with inclusive ends. The constructor paints one colour per
 * character and lets FromColours join equal neighbours. The other way, AddRun collects runs in any
 * order until EndLine sorts them and fills the holes. Either way, characters without a colour of
 * their own get the default.
 */
#include "texteditor/LineColourRecord.h"

#include "settings/AppSettings.h"

#include <algorithm>

namespace
{
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
} // namespace

uint32_t DefaultTextColour()
{
    return CAppSettings::Instance().m_blackBackgroundInRubyEdit ? kWhite : kBlack;
}

LineColourRecord::LineColourRecord(const CFormatList& spans, int lineStart, int lineEnd)
{
    const int length = std::max(lineEnd - lineStart + 1, 0);
    std::vector<uint32_t> colours(static_cast<size_t>(length), DefaultTextColour());
    // Later spans overwrite earlier ones. For a line from 10 to 14, a span from 8 to 11 is clipped
    // to 10 to 11 and paints cells 0 and 1.
    for (const CFormat& span : spans)
    {
        const int first = std::max<int>(span.m_start, lineStart);
        const int last = std::min<int>(span.m_end, lineEnd);
        if (last >= first)
            std::fill(colours.begin() + (first - lineStart), colours.begin() + (last - lineStart + 1), span.m_colour);
    }
    *this = FromColours(colours.data(), length);
}

LineColourRecord LineColourRecord::FromColours(const uint32_t* pColours, int length)
{
    LineColourRecord record;
    for (int position = 0; position < length; position++)
    {
        if (position > 0 && pColours[position] == record.m_runs.back().colour)
            record.m_runs.back().end = position;
        else
            record.m_runs.push_back(ColourRun{ position, position, pColours[position] });
    }
    return record;
}

void LineColourRecord::AddRun(int start, int end, uint32_t colour)
{
    m_runs.push_back(ColourRun{ start, end, colour });
}

void LineColourRecord::SortRuns()
{
    std::stable_sort(m_runs.begin(), m_runs.end(),
                     [](const ColourRun& a, const ColourRun& b) { return a.start < b.start; });
}

// With length 10, runs 2 to 4 and 7 to 8 gain the gaps 0 to 1, 5 to 6 and 9 to 9; an empty line
// without runs stays without any.
void LineColourRecord::EndLine(int length)
{
    SortRuns();
    const uint32_t gap = DefaultTextColour();
    std::vector<ColourRun> runs;
    runs.reserve(m_runs.size() * 2 + 1);
    int next = 0;
    for (const ColourRun& run : m_runs)
    {
        if (run.start > next)
            runs.push_back(ColourRun{ next, run.start - 1, gap });
        runs.push_back(run);
        next = run.end + 1;
    }
    if (!runs.empty() && runs.back().end < length - 1)
        runs.push_back(ColourRun{ runs.back().end + 1, length - 1, gap });
    else if (runs.empty() && length > 0)
        runs.push_back(ColourRun{ 0, length - 1, gap });
    m_runs = std::move(runs);
}
