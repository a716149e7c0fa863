// libFuzzer target: any text through the three colouring grammars and the
// line records built from their spans. Every span must lie inside the text,
// and every record must be well formed: its runs cover the line's characters
// once, in order, neighbours differing in colour, and equal the record the
// line's own constructor builds from the whole span list. The code-language
// records kept up to date across an edit (a piece cut out, then put back)
// must equal the whole text's colouring.
#include "texteditor/CodeColouring.h"
#include "texteditor/IncrementalColouring.h"

#include <string>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRecord(const LineColourRecord& record, int length)
{
    int next = 0;
    for (size_t i = 0; i < record.Runs().size(); i++)
    {
        const ColourRun& run = record.Runs()[i];
        Require(run.start == next && run.end >= run.start);
        Require(i == 0 || record.Runs()[i - 1].colour != run.colour);
        next = run.end + 1;
    }
    Require(next == length);
}

void CheckKind(const CString& text, int kind)
{
    const CFormatList spans = ColourCodeSpans(text, kind);
    for (const CFormat& span : spans)
        Require(span.m_start >= 0 && span.m_start <= span.m_end && span.m_end <= text.GetLength());
    const std::vector<LineColourRecord> records = BuildLineColours(text, spans);
    Require(spans.empty() == records.empty() || text.IsEmpty());
    // The lines as the records split them: each ends at a CR (an LF right
    // after it belongs to no line) or at the text's end.
    size_t line = 0;
    int lineStart = 0;
    const int length = text.GetLength();
    for (int i = 0; i < length && !records.empty(); i++)
    {
        const bool lineBreak = text[i] == '\r';
        if (!lineBreak && i != length - 1)
            continue;
        const int lineEnd = lineBreak ? i - 1 : i;
        Require(line < records.size());
        CheckRecord(records[line], lineEnd - lineStart + 1);
        Require(records[line] == LineColourRecord(spans, lineStart, lineEnd));
        line++;
        if (lineBreak && i + 1 < length && text[i + 1] == '\n')
            i++;
        lineStart = i + 1;
    }
    Require(line == records.size());
}
// The input's first two bytes choose where a piece is cut and how long.
void CheckEdit(const std::string& text)
{
    if (text.size() < 3)
        return;
    const size_t at = static_cast<uint8_t>(text[0]) * text.size() / 256;
    const size_t count = static_cast<uint8_t>(text[1]) % 24 + 1;
    std::string cut = text;
    cut.erase(at, count);
    CIncrementalColouring colouring;
    std::vector<LineColourRecord> records;
    const std::string* const states[] = { &text, &cut, &text };
    for (const std::string* pState : states)
    {
        const CString state(pState->data(), static_cast<int>(pState->size()));
        colouring.Update(state, kColourDspCode, &records);
        Require(records == ColourCodeLines(state, kColourDspCode));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const CString text(reinterpret_cast<const char*>(pData), static_cast<int>(size));
    for (int kind : { kColourAssembly, kColourDspCode, kColourEventCode })
        CheckKind(text, kind);
    CheckEdit(std::string(reinterpret_cast<const char*>(pData), size));
    return 0;
}
