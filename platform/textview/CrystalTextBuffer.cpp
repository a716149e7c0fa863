// CCrystalTextBuffer: lines, raw edits, the undo list and the views told of
// changes.
#include "platform/textview/CrystalTextBuffer.h"

#include "platform/textview/CrystalTextView.h"

#include <algorithm>

namespace
{

// Holds the text as lines without their line ends and changes it through two raw edits, one
// inserting and one deleting. A recorded edit clamps its positions, applies the raw edit, stores
// an undo record and tells the views, in that order. m_undoPos divides the undo list: records
// before it are in the text, those from it on can be redone. Undo and Redo replay whole groups
// with the same raw edits and record nothing new. A group stays open until CloseUndoGroup, Undo or
// Redo ends it, so callers close it after their last step.
const std::string& EmptyLine()
{
    static const std::string s_empty;
    return s_empty;
}

// The text cut at its line ends (CR LF, CR or LF): one entry per line, at
// least one.
std::vector<std::string> SplitAtLineEnds(const std::string& text)
{
    // The one initial entry makes empty text a single empty line; "a\r\nb\n" gives "a", "b" and
    // "".
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); i++)
    {
        const char c = text[i];
        if (c == '\r' || c == '\n')
        {
            // CR LF is one line end, so its LF is skipped.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                i++;
            parts.emplace_back();
        }
        else
            parts.back() += c;
    }
    return parts;
}

}

CCrystalTextBuffer::~CCrystalTextBuffer()
{
    // Walks a copy, so a view that leaves m_views while unbinding does not upset the loop.
    for (CCrystalTextView* pView : std::vector<CCrystalTextView*>(m_views))
        pView->UnbindBuffer();
}

void CCrystalTextBuffer::ResetEmpty(int crlfStyle)
{
    // One empty line is the least an editable text has; with none, InsertText and DeleteText
    // refuse.
    m_lines.assign(1, std::string());
    m_undo.clear();
    m_undoPos = 0;
    m_groupOpen = false;
    m_modified = false;
    m_readOnly = false;
    m_crlfStyle = crlfStyle;
}

void CCrystalTextBuffer::FreeAllLines()
{
    m_lines.clear();
    m_undo.clear();
    m_undoPos = 0;
    m_groupOpen = false;
}

void CCrystalTextBuffer::ReplaceAll(CCrystalTextView* pSource, const CString& text)
{
    FreeAllLines();
    ResetEmpty(0);
    // Must follow ResetEmpty, which puts a single empty line in place.
    m_lines = SplitAtLineEnds(text.Std());
    for (CCrystalTextView* pView : m_views)
        pView->OnBufferReplaced();
}

CString CCrystalTextBuffer::GetAllText() const
{
    if (m_lines.empty())
        return CString();
    return CString(TextBetween(CTextPos(), CTextPos{ GetLineCount() - 1, GetLineLength(GetLineCount() - 1) }));
}

CString CCrystalTextBuffer::GetText(CTextPos start, CTextPos end) const
{
    // TextBetween indexes the lines unchecked, so positions from outside are clamped first.
    return CString(TextBetween(Clamp(start), Clamp(end)));
}

std::string CCrystalTextBuffer::TextBetween(CTextPos start, CTextPos end) const
{
    if (end < start)
        std::swap(start, end);
    if (start.line == end.line)
        return m_lines[size_t(start.line)].substr(size_t(start.col), size_t(end.col - start.col));
    size_t size = 0;
    // An upper bound for one allocation, with 2 for each CR LF. From column 1 of "ab" to column 1
    // of "cd" it reserves 8 for the four characters of "b\r\nc".
    for (int i = start.line; i <= end.line; i++)
        size += m_lines[size_t(i)].size() + 2;
    std::string text;
    text.reserve(size);
    text.append(m_lines[size_t(start.line)], size_t(start.col), std::string::npos);
    for (int i = start.line + 1; i < end.line; i++)
        text.append("\r\n").append(m_lines[size_t(i)]);
    text.append("\r\n").append(m_lines[size_t(end.line)], 0, size_t(end.col));
    return text;
}

int CCrystalTextBuffer::GetLineLength(int line) const
{
    return static_cast<int>(GetLineChars(line).size());
}

const std::string& CCrystalTextBuffer::GetLineChars(int line) const
{
    if (line < 0 || line >= GetLineCount())
        return EmptyLine();
    // A reference into m_lines, which an edit can invalidate.
    return m_lines[size_t(line)];
}

CTextPos CCrystalTextBuffer::Clamp(CTextPos pos) const
{
    if (m_lines.empty())
        return CTextPos();
    pos.line = std::clamp(pos.line, 0, GetLineCount() - 1);
    // Needs the line already clamped, since its length is the limit.
    pos.col = std::clamp(pos.col, 0, GetLineLength(pos.line));
    return pos;
}

// ---- Raw edits

CTextPos CCrystalTextBuffer::InsertRaw(CTextPos at, const std::string& text)
{
    // Needs a valid position. Inserting "X\r\nY" at column 2 of "abcd" leaves "abX" and "Ycd",
    // with the end at column 1 of the second line.
    std::vector<std::string> parts = SplitAtLineEnds(text);
    std::string& line = m_lines[size_t(at.line)];
    const std::string tail = line.substr(size_t(at.col));
    line.erase(size_t(at.col));
    line += parts.front();
    CTextPos end{ at.line, at.col + static_cast<int>(parts.front().size()) };
    if (parts.size() > 1)
    {
        // The last part's length is read before the parts are moved away.
        end = CTextPos{ at.line + static_cast<int>(parts.size()) - 1, static_cast<int>(parts.back().size()) };
        m_lines.insert(m_lines.begin() + at.line + 1, std::make_move_iterator(parts.begin() + 1),
                       std::make_move_iterator(parts.end()));
    }
    // Indexed again, because the insertion above may have moved the lines and left the reference
    // line dangling.
    m_lines[size_t(end.line)] += tail;
    m_modified = true;
    return end;
}

void CCrystalTextBuffer::DeleteRaw(CTextPos start, CTextPos end)
{
    std::string& first = m_lines[size_t(start.line)];
    // Copied before the cut, since start and end may share a line. Deleting from column 1 of "abc"
    // to column 1 of "ghi" two lines below leaves "ahi".
    const std::string tail = m_lines[size_t(end.line)].substr(size_t(end.col));
    first.erase(size_t(start.col));
    first += tail;
    // Removes the lines after start up to and including end; within a single line the range is
    // empty.
    m_lines.erase(m_lines.begin() + start.line + 1, m_lines.begin() + end.line + 1);
    m_modified = true;
}

// ---- Recorded edits

bool CCrystalTextBuffer::InsertText(CCrystalTextView* pSource, CTextPos at, const CString& text, CTextPos* pEnd,
                                    int action)
{
    if (m_readOnly || m_lines.empty() || text.IsEmpty())
        return false;
    at = Clamp(at);
    const CTextPos end = InsertRaw(at, text.Std());
    // What was inserted, with its line ends as the buffer keeps them.
    Record({ true, at, end, TextBetween(at, end), action, false });
    // An insertion replaces the empty range at..at with at..end.
    UpdateViews(pSource, at, at, end);
    if (pEnd)
        *pEnd = end;
    return true;
}

bool CCrystalTextBuffer::DeleteText(CCrystalTextView* pSource, CTextPos start, CTextPos end, int action)
{
    if (m_readOnly || m_lines.empty())
        return false;
    start = Clamp(start);
    end = Clamp(end);
    if (end < start)
        std::swap(start, end);
    // An empty range leaves no record, so it cannot cost the user an undo step.
    if (start == end)
        return false;
    // Must be taken before DeleteRaw, as Undo inserts it again.
    std::string removed = TextBetween(start, end);
    DeleteRaw(start, end);
    Record({ false, start, end, std::move(removed), action, false });
    UpdateViews(pSource, start, end, start);
    return true;
}

void CCrystalTextBuffer::Record(UndoRecord record)
{
    // A new edit drops what could have been redone.
    m_undo.erase(m_undo.begin() + m_undoPos, m_undo.end());
    // Only the first record of a group is marked. Replacing a selection records the deletion as
    // the start and the insertion as its follower, and one Undo takes back both.
    record.groupStart = !m_groupOpen;
    m_groupOpen = true;
    m_undo.push_back(std::move(record));
    m_undoPos = static_cast<int>(m_undo.size());
}

void CCrystalTextBuffer::CloseUndoGroup(CCrystalTextView* pSource)
{
    m_groupOpen = false;
    if (pSource && m_undoPos > 0)
    {
        // Only the newest applied record is reported, so for a replaced selection the view hears
        // of the insertion.
        const UndoRecord& last = m_undo[size_t(m_undoPos - 1)];
        pSource->OnEditDone(last.action, CString(last.text));
    }
}

bool CCrystalTextBuffer::Undo(CTextPos* pCaret)
{
    // Undo and redo end the open group, whether or not they find one.
    m_groupOpen = false;
    if (!CanUndo())
        return false;
    CTextPos caret;
    do
    {
        // Newest first: a record's positions fit the text as it was right after that edit, which
        // undoing the later ones restores.
        const UndoRecord& r = m_undo[size_t(--m_undoPos)];
        if (r.insert)
        {
            DeleteRaw(r.start, r.end);
            UpdateViews(nullptr, r.start, r.end, r.start);
            caret = r.start;
        }
        else
        {
            caret = InsertRaw(r.start, r.text);
            UpdateViews(nullptr, r.start, r.start, caret);
        }
    } while (m_undoPos > 0 && !m_undo[size_t(m_undoPos)].groupStart);
    if (pCaret)
        *pCaret = caret;
    return true;
}

bool CCrystalTextBuffer::Redo(CTextPos* pCaret)
{
    // Undo and redo end the open group, whether or not they find one.
    m_groupOpen = false;
    if (!CanRedo())
        return false;
    CTextPos caret;
    do
    {
        // Oldest first, stopping before the next record that starts a group.
        const UndoRecord& r = m_undo[size_t(m_undoPos++)];
        if (r.insert)
        {
            caret = InsertRaw(r.start, r.text);
            UpdateViews(nullptr, r.start, r.start, caret);
        }
        else
        {
            DeleteRaw(r.start, r.end);
            UpdateViews(nullptr, r.start, r.end, r.start);
            caret = r.start;
        }
    } while (m_undoPos < static_cast<int>(m_undo.size()) && !m_undo[size_t(m_undoPos)].groupStart);
    if (pCaret)
        *pCaret = caret;
    return true;
}

// ---- Views

void CCrystalTextBuffer::AddView(CCrystalTextView* pView)
{
    // A view added twice would hear of each change twice.
    if (std::find(m_views.begin(), m_views.end(), pView) == m_views.end())
        m_views.push_back(pView);
}

void CCrystalTextBuffer::RemoveView(CCrystalTextView* pView)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
}

void CCrystalTextBuffer::UpdateViews(CCrystalTextView* pSource, CTextPos start, CTextPos oldEnd, CTextPos newEnd)
{
    // The source view is told too and can know its own edit by pSource, which is null for undo and
    // redo. Views must not be added or removed during this loop.
    for (CCrystalTextView* pView : m_views)
        pView->OnBufferChanged(pSource, start, oldEnd, newEnd);
}
