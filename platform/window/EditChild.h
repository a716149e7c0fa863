// CEditChild: an edit control as a child window, drawn by the layer itself
// so that it looks and behaves alike on GTK and headless (keys reach it
// from GDK or from the headless script through the same delivery). One
// line or several (CR LF between lines), a caret, a selection made with
// Shift and the arrows or with the mouse, horizontal scrolling of one line,
// a first visible line for several, and the text clipboard. The caret,
// the selection and the keys are the layer's CTextCaret. Main thread.
#pragma once
#include "platform/window/TextCaret.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <utility>
#include <vector>

class CEditChild : public CWnd
{
public:
    // The system's edit styles that matter here.
    static constexpr unsigned kMultiLine = 0x0004;      // ES_MULTILINE
    static constexpr unsigned kAutoVScroll = 0x0040;    // ES_AUTOVSCROLL
    static constexpr unsigned kAutoHScroll = 0x0080;    // ES_AUTOHSCROLL

    explicit CEditChild(unsigned style = kAutoHScroll) : m_style(style) {}
    ~CEditChild() override { DestroyWindow(); }

    unsigned GetStyle() const { return m_style; }
    void SetStyle(unsigned style) { m_style = style; }
    bool IsMultiLine() const { return (m_style & kMultiLine) != 0; }

// ---- Text
    const CString& GetText() const { return m_text; }
    // Replaces the whole text; the caret goes to the start. A one-line
    // control reports the change (OnTextChanged), a multi-line one does not,
    // as the system's edit controls do.
    void SetText(const CString& text);
    // Selection from start to end (characters; -1 as end: to the end of the
    // text); the caret sits at end.
    void SetSel(int start, int end);
    void GetSel(int* pStart, int* pEnd) const;
    // Replaces the selection (typing, pasting); reports the change.
    void ReplaceSel(const CString& text);
    void Copy();
    void Cut();
    void Paste();

// ---- Look
    // Face, height in pixels of a line, weight and slant.
    void SetFont(const CString& face, int pixelHeight, bool bold, bool italic);
    const CString& GetFontFace() const { return m_face; }
    int GetFontHeight() const { return m_fontHeight; }
    bool IsBold() const { return m_bold; }
    bool IsItalic() const { return m_italic; }
    // The system's colour values (0x00BBGGRR).
    void SetTextColour(uint32_t colourRef);
    void SetBackColour(uint32_t colourRef);
    uint32_t GetTextColour() const { return m_textColour; }
    uint32_t GetBackColour() const { return m_backColour; }

// ---- Lines (several lines)
    int GetLineCount() const;
    // The first visible line (the scroll position).
    int GetTopLine() const { return m_topLine; }
    void SetTopLine(int line);
    // True when, at the last drawing, lines lay below the rectangle.
    bool OverflowsRect() const { return m_overflows; }
    // Draws the text as the control shows it into a rectangle of another
    // surface (no caret and no selection), at a line height of
    // lineHeight pixels; keeps whether it overflows.
    void DrawTextTo(gfx::Graphics& graphics, const gfx::RectF& rect, float lineHeight);

// ---- Window
    bool WantsAllKeys() const override { return true; }
    void OnPaint() override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnChar(unsigned ch, unsigned repeat, unsigned flags) override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;
    bool OnMouseWheel(unsigned flags, short delta, CPoint screenPoint) override;

protected:
    // The text changed by the user or by SetText of a one-line control (the
    // system's EN_CHANGE).
    virtual void OnTextChanged() {}

private:
    struct CLine
    {
        int start;
        int length;
    };
    // The text's lines as the caret sees them.
    class CLines : public ITextLines
    {
    public:
        explicit CLines(std::vector<CLine> lines) : m_lines(std::move(lines)) {}
        int LineCount() const override { return static_cast<int>(m_lines.size()); }
        int LineLength(int line) const override { return m_lines[size_t(line)].length; }
        const CLine& operator[](int line) const { return m_lines[size_t(line)]; }
        // Character offsets in the text against places.
        int OffsetOf(CTextPos pos) const;
        CTextPos PosOf(int offset) const;

    private:
        std::vector<CLine> m_lines;
    };
    CLines SplitLines() const;
    int CaretOffset() const;
    // The caret to a character offset (clamped).
    void PlaceAt(int offset, bool extend);
    float TextWidth(gfx::Graphics& graphics, const char* text, int length) const;
    // The character position nearest to a client point.
    int PositionAt(CPoint point);
    // After the caret moved: scrolled into view, drawn again.
    void CaretMoved();
    void DeleteRange(int start, int end);
    void ScrollToCaret();
    float LineHeight() const { return static_cast<float>(m_fontHeight > 0 ? m_fontHeight : GetClientRect().Height()); }
    void DrawLines(gfx::Graphics& graphics, const gfx::RectF& rect, float lineHeight, bool interactive);

    unsigned m_style;
    CString m_text;
    CTextCaret m_caret;
    int m_topLine = 0;
    float m_scrollX = 0;
    bool m_overflows = false;
    bool m_selecting = false;
    CString m_face = "Arial";
    int m_fontHeight = 0;       // 0: the client height
    bool m_bold = false;
    bool m_italic = false;
    uint32_t m_textColour = 0x000000;
    uint32_t m_backColour = 0xFFFFFF;
};
