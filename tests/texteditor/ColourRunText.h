// Colour runs written as text for the tables of the colouring tests:
// "0-6 mag, 7-10 blu" per line, with the colours of the grammars by name.
#pragma once
#include "texteditor/LineColourRecord.h"

#include <cstdio>
#include <string>
#include <vector>

inline std::string ColourName(uint32_t colour)
{
    switch (colour)
    {
    case 0xFF00FF: return "mag";
    case 0xFF0000: return "blu";
    case 0x008000: return "grn";
    case 0x000000: return "blk";
    case 0xFFFFFF: return "wht";
    case 0x008080: return "olv";
    case 0x000080: return "mar";
    case 0x0000FF: return "red";
    case 0x004040: return "dol";
    default:
    {
        char text[16];
        std::snprintf(text, sizeof text, "%06X", colour);
        return text;
    }
    }
}

inline std::string RunsText(const LineColourRecord& record)
{
    std::string text;
    for (const ColourRun& run : record.Runs())
    {
        if (!text.empty())
            text += ", ";
        text += std::to_string(run.start) + "-" + std::to_string(run.end) + " " + ColourName(run.colour);
    }
    return text;
}

inline std::vector<std::string> LinesText(const std::vector<LineColourRecord>& records)
{
    std::vector<std::string> lines;
    for (const LineColourRecord& record : records)
        lines.push_back(RunsText(record));
    return lines;
}
