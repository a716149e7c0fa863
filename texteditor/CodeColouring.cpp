#include "texteditor/CodeColouring.h"

#include "codegen/CodeFormats.h"
#include "codegen/CompileEntry.h"

#include <algorithm>

CFormatList ColourCodeSpans(const CString& text, int kind)
{
    CFormatList spans;
    // Room for the spans of a typical text (about one per two characters,
    // failed attempts included), so the list seldom grows while parsing.
    spans.reserve(static_cast<size_t>(text.GetLength() / 2));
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

// Every line's record comes from one painting of the text: each span
// colours its characters in list order (later spans win), exactly what
// building each line from the whole list gives, without walking the list
// once per line.
std::vector<LineColourRecord> BuildLineColours(const CString& text, const CFormatList& spans)
{
    std::vector<LineColourRecord> records;
    const int length = text.GetLength();
    if (spans.empty() || length == 0)
        return records;
    AppendLineColours(text, spans, 0, length - 1, &records);
    return records;
}

void AppendLineColours(const CString& text, const CFormatList& spans, int first, int last,
                       std::vector<LineColourRecord>* pRecords)
{
    const int length = text.GetLength();
    // The painting's buffer stays from call to call (colouring runs on the
    // main thread only): a fresh one of a large text costs more in first
    // touches of its pages than the painting itself.
    static std::vector<uint32_t> colours;
    colours.assign(static_cast<size_t>(last - first + 1), DefaultTextColour());
    for (const CFormat& span : spans)
    {
        const int from = std::max<int>(span.m_start, first);
        const int to = std::min<int>(span.m_end, last);
        if (to >= from)
            std::fill(colours.begin() + (from - first), colours.begin() + (to - first) + 1, span.m_colour);
    }
    const char* pText = text.GetString();
    int lineStart = first;
    for (int i = first; i <= last; i++)
    {
        const bool lineBreak = pText[i] == '\r';
        if (!lineBreak && i != length - 1)
            continue;
        const int lineEnd = lineBreak ? i - 1 : i;
        pRecords->push_back(LineColourRecord::FromColours(colours.data() + (lineStart - first), lineEnd - lineStart + 1));
        if (lineBreak && i + 1 < length && pText[i + 1] == '\n')
            i++;
        lineStart = i + 1;
    }
}

std::vector<LineColourRecord> ColourCodeLines(const CString& text, int kind)
{
    return BuildLineColours(text, ColourCodeSpans(text, kind));
}
