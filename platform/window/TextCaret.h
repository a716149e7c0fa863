// CTextCaret: the caret and selection every text control of the layer
// keeps, as places in a text of lines; the navigation keys that move it and
// the edit keys that act on it. The edit control (CEditChild) and the text
// views (platform/textview) both hold one, so that they move, select and
// read keys alike whatever they store the text in. Main thread.
#pragma once

// A place in the text: line from 0, column = characters into the line.
struct CTextPos
{
    int line = 0;
    int col = 0;
    bool operator==(const CTextPos& o) const { return line == o.line && col == o.col; }
    bool operator!=(const CTextPos& o) const { return !(*this == o); }
    bool operator<(const CTextPos& o) const { return line < o.line || (line == o.line && col < o.col); }
};

// What the caret moves over: how many lines (at least one) and how long
// each is, and the screen column a character stands in (tabs may widen it).
class ITextLines
{
public:
    virtual ~ITextLines() = default;
    virtual int LineCount() const = 0;
    virtual int LineLength(int line) const = 0;
    virtual int DisplayColumn(int line, int col) const { return col; }
};

// The place itself clamped into the text; one character before or after it
// (a line end counts as one), or the place itself at either end.
CTextPos ClampTextPos(const ITextLines& text, CTextPos pos);
CTextPos CharBefore(const ITextLines& text, CTextPos pos);
CTextPos CharAfter(const ITextLines& text, CTextPos pos);
CTextPos TextEnd(const ITextLines& text);

// The edit commands the keys ask for, with the modifiers held.
enum class EditKey
{
    None,
    SelectAll,      // Ctrl+A
    Copy,           // Ctrl+C, Ctrl+Insert
    Cut,            // Ctrl+X, Shift+Delete
    Paste,          // Ctrl+V, Shift+Insert
    Undo,           // Ctrl+Z
    Redo,           // Ctrl+Y
    Backspace,
    Delete,
    Overwrite,      // Insert alone
};
EditKey EditKeyOf(unsigned vk, bool shift, bool control);
// Whether a character message is text to insert: control characters (Enter,
// Tab, Esc, Backspace) arrive as keys, and nothing typed with Control held
// is text.
bool IsTypedChar(unsigned ch, bool control);

class CTextCaret
{
public:
    CTextPos GetCursor() const { return m_cursor; }
    CTextPos GetAnchor() const { return m_anchor; }
    bool IsSelection() const { return m_anchor != m_cursor; }
    // Start before end.
    void GetSelection(CTextPos* pStart, CTextPos* pEnd) const;

    // The caret to pos (clamped); extend keeps the anchor, so that the
    // selection grows. Up and Down later keep pos's screen column.
    void Place(const ITextLines& text, CTextPos pos, bool extend);
    void SelectAll(const ITextLines& text);
    // Moves by a navigation key (arrows, Home, End and the page keys, which
    // step pageLines; Control takes Home and End to the text's ends); Shift
    // extends the selection, Left and Right without it collapse one to its
    // side. False, and nothing moved, for any other key.
    bool MoveByKey(const ITextLines& text, unsigned vk, bool shift, bool control, int pageLines);
    // What Backspace (backwards) or Delete removes: the selection, else the
    // character on that side of the caret. False when there is nothing.
    bool DeletionRange(const ITextLines& text, bool backwards, CTextPos* pStart, CTextPos* pEnd) const;

private:
    CTextPos m_cursor;
    CTextPos m_anchor;
    // The screen column the caret keeps on Up and Down over shorter lines.
    int m_idealColumn = 0;
};
