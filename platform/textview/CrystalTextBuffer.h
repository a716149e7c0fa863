// CCrystalTextBuffer: the text of the multi-line text views, held as lines
// (no line ends stored), with grouped undo and redo. Views attach to a
// buffer and hear of every change so that their caret and painting follow.
// Main thread.
#pragma once
#include "platform/base/String.h"
#include "platform/window/TextCaret.h"

#include <string>
#include <vector>

class CCrystalTextView;

// What an edit was, as the undo record and OnEditDone carry it.
enum CrystalEditAction
{
    CE_ACTION_UNKNOWN = 0,
    CE_ACTION_PASTE = 1,
    CE_ACTION_DELSEL = 2,
    CE_ACTION_CUT = 3,
    CE_ACTION_TYPING = 4,
    CE_ACTION_BACKSPACE = 5,
    CE_ACTION_INDENT = 6,
    CE_ACTION_DRAGDROP = 7,
    CE_ACTION_REPLACE = 8,
    CE_ACTION_DELETE = 9,
};

class CCrystalTextBuffer
{
public:
    CCrystalTextBuffer() { ResetEmpty(0); }
    ~CCrystalTextBuffer();
    CCrystalTextBuffer(const CCrystalTextBuffer&) = delete;
    CCrystalTextBuffer& operator=(const CCrystalTextBuffer&) = delete;

    // One empty line, no undo history, not modified, editable. The line-end
    // style is kept only: the text always comes out with CR LF.
    void ResetEmpty(int crlfStyle);
    // Frees the lines and the undo records (no line at all until a reset).
    void FreeAllLines();
    // The whole text replaced: no undo record and no OnEditDone. A CR, a CR
    // LF pair or a lone LF ends a line.
    void ReplaceAll(CCrystalTextView* pSource, const CString& text);
    // Every line in order joined with CR LF, none after the last.
    CString GetAllText() const;
    // The text between two places (CR LF between lines).
    CString GetText(CTextPos start, CTextPos end) const;

    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    int GetLineLength(int line) const;
    // The line's characters (no line end); empty past the end.
    const std::string& GetLineChars(int line) const;
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    int GetCRLFMode() const { return m_crlfStyle; }

// ---- Edits (recorded for undo). The place is clamped into the text; the
// answer is where the inserted text ends, or false when nothing changed.
    bool InsertText(CCrystalTextView* pSource, CTextPos at, const CString& text, CTextPos* pEnd,
                    int action = CE_ACTION_UNKNOWN);
    bool DeleteText(CCrystalTextView* pSource, CTextPos start, CTextPos end, int action = CE_ACTION_UNKNOWN);

// ---- Undo. Edits between two CloseUndoGroup calls undo as one.
    // Closes the group; with a source view and an undo record, the view's
    // OnEditDone gets the last record's action and text.
    void CloseUndoGroup(CCrystalTextView* pSource);
    bool CanUndo() const { return m_undoPos > 0; }
    bool CanRedo() const { return m_undoPos < static_cast<int>(m_undo.size()); }
    // Undoes or redoes the last group; the answer is where the caret goes.
    bool Undo(CTextPos* pCaret);
    bool Redo(CTextPos* pCaret);

// ---- Views
    void AddView(CCrystalTextView* pView);
    void RemoveView(CCrystalTextView* pView);

    // Clamps a place into the text.
    CTextPos Clamp(CTextPos pos) const;

private:
    struct UndoRecord
    {
        bool insert;
        CTextPos start;
        CTextPos end;
        std::string text;
        int action;
        bool groupStart;
    };
    // The raw edits, no undo bookkeeping; tell the views.
    CTextPos InsertRaw(CTextPos at, const std::string& text);
    void DeleteRaw(CTextPos start, CTextPos end);
    void Record(UndoRecord record);
    void UpdateViews(CCrystalTextView* pSource, CTextPos start, CTextPos oldEnd, CTextPos newEnd);
    std::string TextBetween(CTextPos start, CTextPos end) const;

    std::vector<std::string> m_lines;
    std::vector<UndoRecord> m_undo;
    int m_undoPos = 0;
    bool m_groupOpen = false;
    bool m_modified = false;
    bool m_readOnly = false;
    int m_crlfStyle = 0;
    std::vector<CCrystalTextView*> m_views;
};
