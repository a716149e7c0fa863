#include "texteditor/IncrementalColouring.h"

#include "texteditor/CodeColouring.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kBlock = 256;

int CommonPrefix(const CString& a, const CString& b)
{
    const int limit = std::min(a.GetLength(), b.GetLength());
    const char* pA = a.GetString();
    const char* pB = b.GetString();
    // Blocks first: a keystroke leaves almost all of a long text as it was.
    int n = 0;
    while (n + kBlock <= limit && std::memcmp(pA + n, pB + n, kBlock) == 0)
        n += kBlock;
    while (n < limit && pA[n] == pB[n])
        n++;
    return n;
}

// The common end of a and b, no longer than limit.
int CommonSuffix(const CString& a, const CString& b, int limit)
{
    const char* pA = a.GetString() + a.GetLength();
    const char* pB = b.GetString() + b.GetLength();
    int n = 0;
    while (n + kBlock <= limit && std::memcmp(pA - n - kBlock, pB - n - kBlock, kBlock) == 0)
        n += kBlock;
    while (n < limit && pA[-1 - n] == pB[-1 - n])
        n++;
    return n;
}

int CountLineBreaks(const char* pFirst, const char* pLast)
{
    return static_cast<int>(std::count(pFirst, pLast, '\r'));
}

// The first character of the line holding offset: after the CR (and its
// LF) that ends the line before.
int LineStartOf(const CString& text, int offset)
{
    const char* pText = text.GetString();
    int i = offset;
    while (i > 0 && pText[i - 1] != '\r' && !(pText[i - 1] == '\n' && i >= 2 && pText[i - 2] == '\r'))
        i--;
    return i;
}

// The CR ending the line holding offset, or the text's last character.
int LineEndOf(const CString& text, int offset)
{
    const char* pText = text.GetString();
    const char* pCr = static_cast<const char*>(
        std::memchr(pText + offset, '\r', static_cast<size_t>(text.GetLength() - offset)));
    return pCr ? static_cast<int>(pCr - pText) : text.GetLength() - 1;
}

// Whether the character at offset ends a line already counted by its CR:
// the CR itself or the LF after it.
bool EndsLine(const CString& text, int offset)
{
    const char* pText = text.GetString();
    return pText[offset] == '\r' || (pText[offset] == '\n' && offset > 0 && pText[offset - 1] == '\r');
}

bool HasNul(const CString& text)
{
    return std::strlen(text.GetString()) != static_cast<size_t>(text.GetLength());
}

// The first mark at or after offset.
std::vector<CStatementMark>::const_iterator FirstMarkFrom(const std::vector<CStatementMark>& marks, int offset)
{
    return std::lower_bound(marks.begin(), marks.end(), offset,
                            [](const CStatementMark& m, int o) { return m.offset < o; });
}

int MaxEnd(CFormatList::const_iterator first, CFormatList::const_iterator last)
{
    int end = -1;
    for (auto it = first; it != last; ++it)
        end = std::max<int>(end, it->m_end);
    return end;
}
} // namespace

void CIncrementalColouring::Update(const CString& text, int kind, std::vector<LineColourRecord>* pRecords)
{
    m_lastPartial = kind == m_kind && kind == kColourDspCode && ColourFromEdit(text, pRecords);
    if (!m_lastPartial)
        ColourWhole(text, kind, pRecords);
    m_text = text;
}

void CIncrementalColouring::ColourWhole(const CString& text, int kind, std::vector<LineColourRecord>* pRecords)
{
    m_kind = kind;
    m_spans.clear();
    if (kind == kColourDspCode)
    {
        m_spans.reserve(static_cast<size_t>(text.GetLength() / 2));
        FormatEasyText(text, &m_spans, &m_state);
    }
    else
    {
        m_state = CEasyColourState{};
        m_spans = ColourCodeSpans(text, kind);
    }
    *pRecords = BuildLineColours(text, m_spans);
}

// The colouring of the text before an edit is resumed at a statement mark
// before it and stopped at the first mark in the unchanged end of the text
// that the earlier colouring had too: from a mark on, the colouring depends
// only on the text from there and the declared names. The restart keeps one
// statement's distance from the edit (what a statement reads to decide may
// run past its end) and never touches the first statement (which the
// declarations read ahead into). False: the caller colours the whole text.
bool CIncrementalColouring::ColourFromEdit(const CString& text, std::vector<LineColourRecord>* pRecords)
{
    const CString& old = m_text;
    const int oldLength = old.GetLength();
    const int length = text.GetLength();
    std::vector<LineColourRecord>& records = *pRecords;
    if (length == 0 || HasNul(text) || HasNul(old))
        return false;
    const int prefix = CommonPrefix(old, text);
    if (prefix == oldLength && prefix == length)
        return true;
    const int suffix = CommonSuffix(old, text, std::min(oldLength, length) - prefix);
    const int delta = length - oldLength;
    const std::vector<CStatementMark>& marks = m_state.marks;
    const auto after = FirstMarkFrom(marks, prefix);
    // Before the second statement the colouring starts over from the top:
    // the declarations read ahead into the first statement.
    const int restartIndex = std::max(static_cast<int>(after - marks.begin()) - 2, 0);
    const CStatementMark restart = restartIndex > 0 ? marks[size_t(restartIndex)] : CStatementMark{ 0, 0 };
    CEasyColourState restarted;

    // Stop at a mark in the unchanged end that the old colouring also had,
    // with the same names declared.
    const int unchangedFrom = length - suffix;
    int syncIndex = -1;
    const auto stop = [&](int offset) {
        if (offset < unchangedFrom || offset <= restart.offset)
            return false;
        if (restartIndex == 0 && restarted.names != m_state.names)
            return false;
        const auto it = FirstMarkFrom(marks, offset - delta);
        if (it == marks.end() || it->offset != offset - delta)
            return false;
        syncIndex = static_cast<int>(it - marks.begin());
        return true;
    };
    CFormatList middle;
    std::vector<CStatementMark> middleMarks;
    if (restartIndex > 0)
        FormatEasyStatements(text, restart.offset, m_state.names, &middle, &middleMarks, stop);
    else
    {
        FormatEasyText(text, &middle, &restarted, stop);
        middleMarks = restarted.marks;
    }

    const bool synced = syncIndex >= 0;
    const int oldMiddleEnd = synced ? marks[size_t(syncIndex)].spanCount : static_cast<int>(m_spans.size());
    // The lines recoloured: from the restart's line to the line of the
    // mark where the colourings met again (or the text's end).
    const int regionStart = LineStartOf(text, restart.offset);
    const int regionEnd = synced ? LineEndOf(text, marks[size_t(syncIndex)].offset + delta) : length - 1;
    const int oldRegionEnd = synced ? regionEnd - delta : oldLength - 1;
    const auto spansBegin = m_spans.cbegin();
    // Spans of the statements before the restart or between it and the
    // meeting mark reaching past the region would colour lines kept as
    // they were: not the case in this grammar, but checked.
    const int reach = std::max(MaxEnd(spansBegin, spansBegin + restart.spanCount),
                               MaxEnd(spansBegin + restart.spanCount, spansBegin + oldMiddleEnd) + delta);
    if (synced && (std::max(reach, MaxEnd(middle.cbegin(), middle.cend())) > regionEnd
                   || MaxEnd(spansBegin, spansBegin + restart.spanCount) > oldRegionEnd))
        return false;

    // The spans: the old ones before the restart, the new middle, the old
    // ones after the meeting mark moved by the edit's length.
    const int countChange = static_cast<int>(middle.size()) - (oldMiddleEnd - restart.spanCount);
    // One move of the spans after the middle at most (none when the count
    // stays), then the middle copied over.
    if (countChange > 0)
        m_spans.insert(m_spans.begin() + oldMiddleEnd, static_cast<size_t>(countChange), middle.front());
    else if (countChange < 0)
        m_spans.erase(m_spans.begin() + oldMiddleEnd + countChange, m_spans.begin() + oldMiddleEnd);
    std::copy(middle.begin(), middle.end(), m_spans.begin() + restart.spanCount);
    if (delta != 0)
        for (auto it = m_spans.begin() + restart.spanCount + static_cast<int>(middle.size()); it != m_spans.end(); ++it)
        {
            it->m_start += delta;
            it->m_end += delta;
        }
    std::vector<CStatementMark> newMarks(marks.begin(), marks.begin() + restartIndex);
    // The middle's marks count the spans of its own list.
    for (const CStatementMark& mark : middleMarks)
        newMarks.push_back(CStatementMark{ mark.offset, mark.spanCount + restart.spanCount });
    if (synced)
        for (auto it = marks.begin() + syncIndex; it != marks.end(); ++it)
            newMarks.push_back(CStatementMark{ it->offset + delta, it->spanCount + countChange });
    m_state.marks = std::move(newMarks);
    if (restartIndex == 0)
        m_state.names = std::move(restarted.names);

    // The records: none for a text without spans (as for the whole
    // colouring), else those of the region's lines replaced.
    if (m_spans.empty())
    {
        records.clear();
        return true;
    }
    const int firstLine = CountLineBreaks(text.GetString(), text.GetString() + regionStart);
    const int oldLines = CountLineBreaks(old.GetString() + regionStart, old.GetString() + oldRegionEnd + 1)
                       + (EndsLine(old, oldRegionEnd) ? 0 : 1);
    std::vector<LineColourRecord> region;
    AppendLineColours(text, m_spans, regionStart, regionEnd, &region);
    if (firstLine + oldLines > static_cast<int>(records.size()))
        return false;
    records.erase(records.begin() + firstLine, records.begin() + firstLine + oldLines);
    records.insert(records.begin() + firstLine, std::make_move_iterator(region.begin()),
                     std::make_move_iterator(region.end()));
    return true;
}
