// CCrystalTextView: a view of a CCrystalTextBuffer as a child window, or as
// a renderer without a window (PaintTo with m_viewRect). Shows the lines
// from the top line down in a fixed-pitch font, a selection margin, the
// caret and the selection; moves the caret with the mouse and the
// navigation keys (Shift extends the selection); copies to the clipboard.
// The one painter serves the live window and PaintTo. Main thread.
#pragma once
#include "platform/graphics/Types.h"
#include "platform/textview/CrystalTextBuffer.h"
#include "platform/window/ScrollBar.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <memory>

namespace gfx
{
class Font;
class Graphics;
}

// The font a view asks for: face, cell height in pixels, weight (400
// regular, 700 bold), slant.
struct CTextViewFont
{
    CString face = "Courier New";
    int height = 18;
    int weight = 400;
    bool italic = false;
};

// The drawing state of one line: the surface, the current text and
// background colours (the system's COLORREF, red in the low byte) and
// font, as line drawing sets them for the parts it draws.
struct CTextDC
{
    gfx::Graphics* graphics = nullptr;
    uint32_t textColour = 0;
    uint32_t backColour = 0xFFFFFF;
    gfx::Font* font = nullptr;
};

class CCrystalTextView : public CWnd, public ITextLines
{
public:
    // Colour indexes of ColourOf.
    enum
    {
        COLORINDEX_WHITESPACE = 0,
        COLORINDEX_BKGND = 1,
        COLORINDEX_NORMALTEXT = 2,
        COLORINDEX_SELMARGIN = 3,
        COLORINDEX_SELBKGND = 4,
        COLORINDEX_SELTEXT = 5,
    };
    // The edit commands' ids.
    static constexpr unsigned ID_EDIT_COPY = 57634;
    static constexpr unsigned ID_EDIT_CUT = 57635;
    static constexpr unsigned ID_EDIT_PASTE = 57637;
    static constexpr unsigned ID_EDIT_UNDO = 57643;
    static constexpr unsigned ID_EDIT_REDO = 57644;

    CCrystalTextView();
    ~CCrystalTextView() override;

// ---- Buffer
    // Null: the view's FindBuffer. Detaches from the old buffer, registers
    // with the new one and resets the view.
    void BindBuffer(CCrystalTextBuffer* pBuffer = nullptr);
    void UnbindBuffer();
    CCrystalTextBuffer* GetBuffer() const { return m_pTextBuffer; }
    // Which buffer BindBuffer(null) takes; the kit has none.
    virtual CCrystalTextBuffer* FindBuffer() { return nullptr; }
    // The buffer changed between start and oldEnd, which now ends at newEnd.
    virtual void OnBufferChanged(CCrystalTextView* pSource, CTextPos start, CTextPos oldEnd, CTextPos newEnd);
    // The whole text was replaced: the caret goes to the start, the top
    // line stays where it can.
    void OnBufferReplaced();
    // After each completed edit (CCrystalTextBuffer::CloseUndoGroup).
    virtual void OnEditDone(int action, const CString& text) {}

// ---- Lines (1 line without a buffer)
    int LineCount() const override;
    const std::string& LineText(int line) const;
    int LineLength(int line) const override;
    const char* LineChars(int line) const override;
    // The screen column of a character (tabs expanded).
    int DisplayColumn(int line, int col) const override;

// ---- Look
    void SetFont(const CTextViewFont& font);
    const CTextViewFont& GetFont() const { return m_font; }
    // The view font with those styles, made once per style.
    gfx::Font* FontFor(bool italic, bool bold);
    int GetLineHeight() const { return m_font.height > 0 ? m_font.height : 1; }
    // The advance of one character of the fixed-pitch font.
    float GetCharWidth();
    virtual uint32_t ColourOf(int index) const;
    int GetTabSize() const { return m_tabSize; }
    void SetSelectionMargin(bool on);
    int GetMarginWidth() const { return m_selMargin ? 4 : 1; }

// ---- Scrolling
    // Whole lines that fit the client height, or m_viewRect's without a
    // window.
    int GetScreenLines() const;
    int GetTopLine() const { return m_topLine; }
    void SetTopLine(int line, bool noSmoothScroll = true, bool trackScrollBar = true);
    // Invalidates the rows of the lines between the two (either order);
    // last -1: down to the bottom of the view.
    void InvalidateLines(int first, int last);
    // A live view whose lines do not all fit shows a vertical scroll bar
    // this wide at its right: a press above or below the thumb pages, the
    // thumb drags.
    static constexpr int kScrollBarWidth = CVScrollBar::kWidth;
    bool HasScrollBar() const;
    // The thumb in client coordinates (empty without a bar).
    CRect GetThumbRect() const;

// ---- Caret and selection
    CTextPos GetCursorPos() const { return m_caret.GetCursor(); }
    // The caret; extend keeps the anchor (the selection grows).
    void SetCursorPos(CTextPos pos, bool extend = false);
    void SetSelection(CTextPos anchor, CTextPos cursor);
    // Start before end.
    void GetSelection(CTextPos* pStart, CTextPos* pEnd) const { m_caret.GetSelection(pStart, pEnd); }
    bool IsSelection() const { return m_caret.IsSelection(); }
    const CTextCaret& Caret() const { return m_caret; }
    CString GetSelectedText() const;
    // The text place under a client point.
    CTextPos PositionAt(CPoint point);
    // The client point of a text place (top-left of its character cell).
    CPoint PointOf(CTextPos pos);

// ---- Painting
    // Paints from the top line into the rectangle: per line the margin, the
    // line's background and its text (DrawLineText); below the last line
    // the whitespace colour. freeBackBuffer drops the cached fonts after.
    void PaintTo(gfx::Graphics& graphics, int left, int top, int right, int bottom, bool freeBackBuffer);
    // The characters of one line, from origin (advanced past them).
    virtual void DrawLineText(CTextDC& dc, gfx::PointF& origin, const gfx::RectF& clip, int line);
    // count characters of chars from first, at text position textPos of
    // the line; the part inside the selection in the selection colours.
    void DrawLinePart(CTextDC& dc, gfx::PointF& origin, const gfx::RectF& clip, int colourIndex, const char* chars,
                      int first, int count, int textPos, int line);
    // Where a renderer without a window paints (empty otherwise).
    CRect m_viewRect;

// ---- Commands
    virtual void OnEditCopy();
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;

// ---- Window
    bool WantsAllKeys() const override { return true; }
    int OnCreate() override;
    void OnPaint() override;
    void OnSize(int width, int height) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnLButtonDblClk(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;
    bool OnMouseWheel(unsigned flags, short delta, CPoint screenPoint) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;

protected:
    // Moves the caret by a navigation key; false for other keys.
    bool MoveByKey(unsigned vk, bool shift, bool control);
    void EnsureVisible(CTextPos pos);
    // A press inside the selection may become a drag of the text.
    bool m_dragPending = false;
    CTextPos m_dragFrom;

private:
    void ResetView();
    void DropFonts();
    void DrawCaret(gfx::Graphics& graphics);
    CVScrollBar ScrollBar() const;
    void DrawScrollBar(gfx::Graphics& graphics);
    // The top line that shows the last line at the bottom.
    int GetMaxTopLine() const;
    // The width the lines may use (without the bar).
    int TextWidth() const;
    void PressScrollBar(int y);
    int CharLeft() const;
    // Draws the lines the selection covered before and covers now, and
    // brings the caret into view.
    void CaretMoved(const CTextCaret& before);

    CCrystalTextBuffer* m_pTextBuffer = nullptr;
    CTextViewFont m_font;
    std::unique_ptr<gfx::Font> m_fonts[4];
    float m_charWidth = 0;
    int m_topLine = 0;
    int m_offsetChar = 0;
    int m_tabSize = 4;
    bool m_selMargin = true;
    CTextCaret m_caret;
    // While the thumb is dragged: where in it the press was (-1: no drag).
    int m_thumbGrab = -1;
};
