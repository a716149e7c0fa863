// CTextCaret: moving the caret over lines, and the edit keys.
#include "platform/window/TextCaret.h"

#include "platform/window/WindowTypes.h"

#include <algorithm>

// Moves a caret and its anchor through lines that the caller hands in on each call; nothing of the
// text is kept between calls. Place is the single way to set the cursor, and it clamps and
// remembers the screen column, so vertical moves have to put that column back afterwards. The key
// functions only name a command, and DeletionRange only names a range: the owner changes the text.
// A column may equal the line's length, which is the place after the last character.
CTextPos ClampTextPos(const ITextLines& text, CTextPos pos)
{
    pos.line = std::clamp(pos.line, 0, std::max(text.LineCount() - 1, 0));
    // The line is clamped first, since the column's limit is that line's length.
    pos.col = std::clamp(pos.col, 0, text.LineLength(pos.line));
    return pos;
}

CTextPos CharBefore(const ITextLines& text, CTextPos pos)
{
    if (pos.col > 0)
        return CTextPos{ pos.line, pos.col - 1 };
    if (pos.line > 0)
        return CTextPos{ pos.line - 1, text.LineLength(pos.line - 1) };
    return pos;
}

CTextPos CharAfter(const ITextLines& text, CTextPos pos)
{
    if (pos.col < text.LineLength(pos.line))
        return CTextPos{ pos.line, pos.col + 1 };
    if (pos.line + 1 < text.LineCount())
        return CTextPos{ pos.line + 1, 0 };
    return pos;
}

CTextPos TextEnd(const ITextLines& text)
{
    const int last = std::max(text.LineCount() - 1, 0);
    return CTextPos{ last, text.LineLength(last) };
}

EditKey EditKeyOf(unsigned vk, bool shift, bool control)
{
    switch (vk)
    {
    case VK_BACK:
        return EditKey::Backspace;
    case VK_DELETE:
        return shift ? EditKey::Cut : EditKey::Delete;
    case VK_INSERT:
        // Control is tested before Shift, so Ctrl+Shift+Insert copies.
        return control ? EditKey::Copy : shift ? EditKey::Paste : EditKey::Overwrite;
    default:
        break;
    }
    if (!control)
        return EditKey::None;
    switch (vk)
    {
    case 'A':
        return EditKey::SelectAll;
    case 'C':
        return EditKey::Copy;
    case 'X':
        return EditKey::Cut;
    case 'V':
        return EditKey::Paste;
    case 'Z':
        return EditKey::Undo;
    case 'Y':
        return EditKey::Redo;
    default:
        return EditKey::None;
    }
}

bool IsTypedChar(unsigned ch, bool control)
{
    return ch >= 0x20 && ch != 0x7F && !control;
}

void CTextCaret::GetSelection(CTextPos* pStart, CTextPos* pEnd) const
{
    const bool ordered = m_anchor < m_cursor;
    if (pStart)
        *pStart = ordered ? m_anchor : m_cursor;
    if (pEnd)
        *pEnd = ordered ? m_cursor : m_anchor;
}

void CTextCaret::Place(const ITextLines& text, CTextPos pos, bool extend)
{
    m_cursor = ClampTextPos(text, pos);
    if (!extend)
        m_anchor = m_cursor;
    m_idealColumn = text.DisplayColumn(m_cursor.line, m_cursor.col);
}

void CTextCaret::SelectAll(const ITextLines& text)
{
    // The anchor drops at the start, then the extending move carries the caret to the end.
    Place(text, CTextPos(), false);
    Place(text, TextEnd(text), true);
}

bool CTextCaret::MoveByKey(const ITextLines& text, unsigned vk, bool shift, bool control, int pageLines)
{
    CTextPos start, end;
    GetSelection(&start, &end);
    CTextPos pos = m_cursor;
    switch (vk)
    {
    case VK_LEFT:
        // Collapsing a selection uses up the key press: the caret goes to its edge and no
        // character further.
        pos = !shift && IsSelection() ? start : CharBefore(text, pos);
        break;
    case VK_RIGHT:
        pos = !shift && IsSelection() ? end : CharAfter(text, pos);
        break;
    case VK_HOME:
        pos = control ? CTextPos() : CTextPos{ pos.line, 0 };
        break;
    case VK_END:
        pos = control ? TextEnd(text) : CTextPos{ pos.line, text.LineLength(pos.line) };
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    {
        const int step = vk == VK_UP || vk == VK_DOWN ? 1 : std::max(pageLines, 1);
        // Place below overwrites m_idealColumn with the column reached. With 20 kept, a line of 5
        // plain characters stops the caret at 5, and a longer line after it brings 20 back.
        const int keepColumn = m_idealColumn;
        pos.line = std::clamp(pos.line + (vk == VK_UP || vk == VK_PRIOR ? -step : step), 0,
                              std::max(text.LineCount() - 1, 0));
        // The column nearest the one the caret came from.
        pos.col = 0;
        while (pos.col < text.LineLength(pos.line) && text.DisplayColumn(pos.line, pos.col + 1) <= keepColumn)
            pos.col++;
        Place(text, pos, shift);
        m_idealColumn = keepColumn;
        return true;
    }
    default:
        return false;
    }
    Place(text, pos, shift);
    return true;
}

bool CTextCaret::DeletionRange(const ITextLines& text, bool backwards, CTextPos* pStart, CTextPos* pEnd) const
{
    if (IsSelection())
    {
        GetSelection(pStart, pEnd);
        return true;
    }
    const CTextPos other = backwards ? CharBefore(text, m_cursor) : CharAfter(text, m_cursor);
    *pStart = backwards ? other : m_cursor;
    *pEnd = backwards ? m_cursor : other;
    return other != m_cursor;
}
