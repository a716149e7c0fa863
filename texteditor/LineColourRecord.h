// LineColourRecord: the coloured runs of one text line, as the code views
// draw them. Built from a grammar's colour spans (every character of the
// line in exactly one run, neighbours differing in colour), or filled run
// by run and completed with EndLine by a caller that colours by itself.
#pragma once
#include "asm/Format.h"

#include <cstdint>
#include <vector>

// One run of a line: characters start..end (both inclusive, from 0 at the
// line's first character) in colour (red | green << 8 | blue << 16).
struct ColourRun
{
    int32_t start;
    int32_t end;
    uint32_t colour;

    bool operator==(const ColourRun& other) const = default;
};
static_assert(sizeof(ColourRun) == 12);

class LineColourRecord
{
public:
    LineColourRecord() = default;
    // The runs of the line from text offset lineStart to lineEnd (both
    // inclusive; lineEnd = lineStart - 1 for an empty line). Each span
    // colours its characters start..end, the end included (the character
    // after a token takes its colour unless a later span covers it); later
    // spans win; what no span covers takes the default text colour.
    LineColourRecord(const CFormatList& spans, int lineStart, int lineEnd);

    // Appends exactly this run; nothing is checked.
    void AddRun(int start, int end, uint32_t colour);
    // Stable sort of the runs by start.
    void SortRuns();
    // Completes the record of a line of length characters: sorted, every gap
    // before, between and after the runs filled with the default text
    // colour (overlapping runs stay as they are).
    void EndLine(int length);

    const std::vector<ColourRun>& Runs() const { return m_runs; }
    bool operator==(const LineColourRecord& other) const = default;

    // The runs of length characters coloured pColours[0..length-1]: one run
    // per stretch of equal colour.
    static LineColourRecord FromColours(const uint32_t* pColours, int length);

private:
    std::vector<ColourRun> m_runs;
};

// The colour of text that nothing coloured: white while "Black Background
// in Ruby Edit" is on, else black. Read from the settings at each call.
uint32_t DefaultTextColour();
