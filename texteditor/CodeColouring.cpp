#include "texteditor/CodeColouring.h"

#include "codegen/CodeFormats.h"
#include "codegen/CompileEntry.h"

#include <algorithm>

CFormatList ColourCodeSpans(const CString& text, int kind)
{
    CFormatList spans;
    switch (kind)
    {
    case kColourAssembly:
    {
        // Jumps to labels defined further down are known too: the measuring
        // pass lists every label of the text first. A text it refuses still
        // lists the labels it read up to there, which is all colouring needs.
        CStringArray labelNames;
        CDWordArray labelOffsets;
        int counts[4] = {};
        (void)MeasureCodeText(text, &counts[0], &counts[1], &counts[2], &counts[3], &labelNames, &labelOffsets);
        FormatAssText(text, &spans, &labelNames, &labelOffsets);
        break;
    }
    case kColourDspCode:
        FormatEasyText(text, &spans);
        break;
    case kColourEventCode:
        FormatEventText(text, &spans);
        break;
    default:
        break;
    }
    return spans;
}

// Every line's record comes from one painting of the whole text: each span
// colours its characters in list order (later spans win), exactly what
// building each line from the whole list gives, without walking the list
// once per line.
std::vector<LineColourRecord> BuildLineColours(const CString& text, const CFormatList& spans)
{
    std::vector<LineColourRecord> records;
    const int length = text.GetLength();
    if (spans.empty() || length == 0)
        return records;
    std::vector<uint32_t> colours(static_cast<size_t>(length), DefaultTextColour());
    for (const CFormat& span : spans)
    {
        const int first = std::max<int>(span.m_start, 0);
        const int last = std::min<int>(span.m_end, length - 1);
        if (last >= first)
            std::fill(colours.begin() + first, colours.begin() + last + 1, span.m_colour);
    }
    const char* pText = text.GetString();
    int lineStart = 0;
    for (int i = 0; i < length; i++)
    {
        const bool lineBreak = pText[i] == '\r';
        if (!lineBreak && i != length - 1)
            continue;
        const int lineEnd = lineBreak ? i - 1 : i;
        records.push_back(LineColourRecord::FromColours(colours.data() + lineStart, lineEnd - lineStart + 1));
        if (lineBreak && i + 1 < length && pText[i + 1] == '\n')
            i++;
        lineStart = i + 1;
    }
    return records;
}

std::vector<LineColourRecord> ColourCodeLines(const CString& text, int kind)
{
    return BuildLineColours(text, ColourCodeSpans(text, kind));
}
