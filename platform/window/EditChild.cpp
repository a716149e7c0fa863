// CEditChild: the text model, keys, mouse and drawing of the layer's edit
// control.
#include "platform/window/EditChild.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/LineFont.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "platform/window/Clipboard.h"
#include "platform/window/KeyState.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

// Holds the text as one string of characters and works out its lines again whenever they are
// needed. The caret and selection are line and column places in m_caret, while edits use character
// offsets; SplitLines gives the object that converts between the two. Typing, pasting, cutting and
// deleting all end in ReplaceSel, which changes the text, places the caret, scrolls it into view
// and reports the change. Drawing and mouse hits share the same margin, scroll position and text
// measuring, so these must change together.
constexpr float kMarginX = 2.0f;

gfx::ARGB ArgbOf(uint32_t colourRef)
{
    const uint32_t r = colourRef & 0xFF, g = (colourRef >> 8) & 0xFF, b = (colourRef >> 16) & 0xFF;
    // The colour value has red in its low byte and ARGB has it above green and blue, so 0x00FF8000
    // becomes 0xFF0080FF, fully opaque.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

bool ControlDown()
{
    // GetKeyState sets the top bit of its short while the key is down, which makes the result
    // negative.
    return GetKeyState(VK_CONTROL) < 0;
}

bool ShiftDown()
{
    return GetKeyState(VK_SHIFT) < 0;
}

}

// ---- Text

CEditChild::CLines CEditChild::SplitLines() const
{
    // "ab\r\ncd" gives the lines {0, 2} and {4, 2}: the CR LF belongs to neither. A lone CR or LF
    // stays inside its line.
    std::vector<CLine> lines;
    const char* p = m_text.GetString();
    const int n = m_text.GetLength();
    int start = 0;
    for (int i = 0; i < n; i++)
    {
        if (IsMultiLine() && p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
        {
            lines.push_back({ start, i - start });
            start = i + 2;
            i++;
        }
    }
    // Added even when nothing follows the last CR LF, so there is at least one line and callers
    // may use the first or last without a check.
    lines.push_back({ start, n - start });
    return CLines(std::move(lines));
}

CTextPos CEditChild::CLines::PosOf(int offset) const
{
    for (size_t i = 0; i < m_lines.size(); i++)
    {
        // An offset between CR and LF lies past the end of one line and before the start of the
        // next. In "ab\r\ncd" offset 3 gives 3 - 4 = -1, which becomes column 0 of the second
        // line.
        if (offset <= m_lines[i].start + m_lines[i].length)
            return CTextPos{ static_cast<int>(i), std::max(offset - m_lines[i].start, 0) };
    }
    return CTextPos{ LineCount() - 1, m_lines.back().length };
}

int CEditChild::CLines::OffsetOf(CTextPos pos) const
{
    pos = ClampTextPos(*this, pos);
    return m_lines[size_t(pos.line)].start + pos.col;
}

int CEditChild::GetLineCount() const
{
    return SplitLines().LineCount();
}

int CEditChild::CaretOffset() const
{
    return SplitLines().OffsetOf(m_caret.GetCursor());
}

void CEditChild::PlaceAt(int offset, bool extend)
{
    const CLines lines = SplitLines();
    m_caret.Place(lines, lines.PosOf(std::clamp(offset, 0, m_text.GetLength())), extend);
}

void CEditChild::SetText(const CString& text)
{
    m_text = text;
    // After m_text is set, because PlaceAt splits and clamps against the current text.
    PlaceAt(0, false);
    m_scrollX = 0;
    Invalidate();
    if (!IsMultiLine())
        OnTextChanged();
}

void CEditChild::SetSel(int start, int end)
{
    const int n = m_text.GetLength();
    if (end < 0 || end > n)
        end = n;
    // The first call drops the old selection and fixes its anchor at start; the second moves only
    // the caret, so it ends at end.
    PlaceAt(start, false);
    PlaceAt(end, true);
    CaretMoved();
}

void CEditChild::GetSel(int* pStart, int* pEnd) const
{
    const CLines lines = SplitLines();
    CTextPos start, end;
    m_caret.GetSelection(&start, &end);
    if (pStart)
        *pStart = lines.OffsetOf(start);
    if (pEnd)
        *pEnd = lines.OffsetOf(end);
}

void CEditChild::ReplaceSel(const CString& text)
{
    CString insert = text;
    if (!IsMultiLine())
    {
        // One line keeps the first line of what is pasted.
        const int cut = insert.FindOneOf("\r\n");
        if (cut >= 0)
            insert = insert.Left(cut);
    }
    // The offsets are read before m_text changes, since the caret's line and column only make
    // sense against the old lines. With "abcd" selected from 1 to 3, inserting "X" gives "aXd" and
    // the caret at 2.
    int start, end;
    GetSel(&start, &end);
    m_text = m_text.Left(start) + insert + m_text.Mid(end);
    PlaceAt(start + insert.GetLength(), false);
    CaretMoved();
    // Last, so that an override finds the new text and caret in place.
    OnTextChanged();
}

void CEditChild::DeleteRange(int start, int end)
{
    if (start >= end)
        return;
    // Selects the range first, so that deletion takes the same path as typing and reports its
    // change there.
    PlaceAt(start, false);
    PlaceAt(end, true);
    ReplaceSel(CString());
}

void CEditChild::Copy()
{
    int start, end;
    GetSel(&start, &end);
    if (start < end)
        SetClipboardText(m_text.Mid(start, end - start));
}

void CEditChild::Cut()
{
    int start, end;
    GetSel(&start, &end);
    // Without a selection ReplaceSel would still report a change.
    if (start >= end)
        return;
    Copy();
    ReplaceSel(CString());
}

void CEditChild::Paste()
{
    CString text;
    if (GetClipboardText(&text))
        ReplaceSel(text);
}

// ---- Look

void CEditChild::SetFont(const CString& face, int pixelHeight, bool bold, bool italic)
{
    m_face = face.IsEmpty() ? CString("Arial") : face;
    // 0 makes LineHeight follow the client height, and negative heights are treated the same way.
    m_fontHeight = std::max(pixelHeight, 0);
    m_bold = bold;
    m_italic = italic;
    Invalidate();
}

void CEditChild::SetTextColour(uint32_t colourRef)
{
    m_textColour = colourRef & 0xFFFFFF;
    Invalidate();
}

void CEditChild::SetBackColour(uint32_t colourRef)
{
    m_backColour = colourRef & 0xFFFFFF;
    Invalidate();
}

void CEditChild::SetTopLine(int line)
{
    m_topLine = std::clamp(line, 0, std::max(GetLineCount() - 1, 0));
    Invalidate();
}

// ---- Measuring and drawing

float CEditChild::TextWidth(gfx::Graphics& graphics, const char* text, int length) const
{
    if (length <= 0)
        return 0;
    // Measures at the control's own LineHeight(), not at a height given to DrawLines. Only the
    // interactive drawing may rely on it, as OnPaint passes that same height.
    std::unique_ptr<gfx::Font> pFont = gfx::MakeLineFont(m_face, LineHeight(), m_bold, m_italic);
    gfx::RectF box;
    // Trailing blanks count: the caret stands after them.
    gfx::StringFormat format(*gfx::StringFormat::GenericTypographic());
    format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormatFlagsMeasureTrailingSpaces);
    graphics.MeasureString(text, length, pFont.get(), gfx::PointF(0, 0), &format, &box);
    return box.Width;
}

void CEditChild::DrawLines(gfx::Graphics& graphics, const gfx::RectF& rect, float lineHeight, bool interactive)
{
    std::unique_ptr<gfx::Font> pFont = gfx::MakeLineFont(m_face, lineHeight, m_bold, m_italic);
    gfx::SolidBrush textBrush(ArgbOf(m_textColour));
    gfx::SolidBrush selectionBrush(0xFF3399FF);
    const CLines lines = SplitLines();
    const char* p = m_text.GetString();
    int selStart, selEnd;
    GetSel(&selStart, &selEnd);
    const int caret = lines.OffsetOf(m_caret.GetCursor());
    const float scrollX = interactive ? m_scrollX : 0;
    // m_topLine may lie past the end after the text got shorter, so it is limited here to the last
    // line.
    const int first = IsMultiLine() ? std::min(m_topLine, lines.LineCount() - 1) : 0;
    // One line is centred vertically; several start at the top.
    float y = IsMultiLine() ? rect.Y : rect.Y + (rect.Height - lineHeight) / 2;
    m_overflows = false;
    for (int i = first; i < lines.LineCount(); i++)
    {
        // Several lines are drawn only whole, with half a pixel allowed for rounding. In a height
        // of 50 with lines of 20, the third would end at 60, so two are drawn and m_overflows is
        // set. A single line is drawn even when it is too tall.
        if (y + lineHeight > rect.Y + rect.Height + 0.5f && IsMultiLine())
        {
            m_overflows = true;
            break;
        }
        const CLine& line = lines[i];
        const float x0 = rect.X + kMarginX - scrollX;
        if (interactive && selStart < selEnd)
        {
            // Cuts the selection down to this line. With lines {0, 2} and {4, 2}, a selection from
            // 1 to 5 gives 1 to 2 and 4 to 5; a line outside it gives a == b and no bar.
            const int a = std::clamp(selStart, line.start, line.start + line.length);
            const int b = std::clamp(selEnd, line.start, line.start + line.length);
            if (a < b)
            {
                const float xa = x0 + TextWidth(graphics, p + line.start, a - line.start);
                const float xb = x0 + TextWidth(graphics, p + line.start, b - line.start);
                graphics.FillRectangle(&selectionBrush, xa, y, xb - xa, lineHeight);
            }
        }
        gfx::StringFormat format(*gfx::StringFormat::GenericTypographic());
        format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormatFlagsNoWrap);
        graphics.DrawString(p + line.start, line.length, pFont.get(), gfx::PointF(x0, y), &format, &textBrush);
        if (interactive && HasFocus() && m_caret.GetCursor().line == i)
        {
            // Worked out before the pen below, whose name hides the caret offset from there on.
            const float xc = x0 + TextWidth(graphics, p + line.start, caret - line.start);
            gfx::Pen caret(ArgbOf(m_textColour), 1.0f);
            graphics.DrawLine(&caret, xc, y + 1, xc, y + lineHeight - 1);
        }
        y += lineHeight;
    }
}

void CEditChild::DrawTextTo(gfx::Graphics& graphics, const gfx::RectF& rect, float lineHeight)
{
    // The clip belongs to the caller's surface, so it is narrowed only for this drawing and then
    // put back.
    const gfx::GraphicsState state = graphics.Save();
    graphics.SetClip(rect, gfx::CombineModeIntersect);
    DrawLines(graphics, rect, lineHeight, false);
    graphics.Restore(state);
}

void CEditChild::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    const CRect client = GetClientRect();
    gfx::SolidBrush back(ArgbOf(m_backColour));
    g->FillRectangle(&back, 0.0f, 0.0f, float(client.Width()), float(client.Height()));
    DrawLines(*g, gfx::RectF(0, 0, float(client.Width()), float(client.Height())), LineHeight(), true);
}

void CEditChild::ScrollToCaret()
{
    if (!IsCreated())
        return;
    const CTextPos caret = m_caret.GetCursor();
    const int line = caret.line;
    if (IsMultiLine())
    {
        const int visible = std::max(1, static_cast<int>(GetClientRect().Height() / LineHeight()));
        if (line < m_topLine)
            m_topLine = line;
        else if (line >= m_topLine + visible)
            m_topLine = line - visible + 1;
        return;
    }
    const float width = GetClientRect().Width() - 2 * kMarginX;
    const float x = TextWidth(gfx::MeasuringGraphics(), m_text.GetString() + SplitLines()[line].start, caret.col);
    // Jumps a quarter of the width further than needed, so that typing on does not scroll at each
    // character. With a width of 100 and the caret at 130, the scroll becomes 55 and the caret
    // shows at 75.
    if (x - m_scrollX > width)
        m_scrollX = x - width + width / 4;
    else if (x < m_scrollX)
        m_scrollX = std::max(0.0f, x - width / 4);
}

int CEditChild::PositionAt(CPoint point)
{
    const CLines lines = SplitLines();
    int index = 0;
    if (IsMultiLine())
        index = std::clamp(m_topLine + static_cast<int>(point.y / LineHeight()), 0, lines.LineCount() - 1);
    const CLine& line = lines[index];
    // Undoes the shift that DrawLines gives its text.
    const float x = point.x - kMarginX + m_scrollX;
    gfx::Graphics& g = gfx::MeasuringGraphics();
    const char* p = m_text.GetString() + line.start;
    float before = 0;
    for (int i = 1; i <= line.length; i++)
    {
        const float w = TextWidth(g, p, i);
        // The middle of each character decides. With character ends at 10 and 20, x = 4 gives
        // position 0 and x = 6 gives position 1.
        if (x < (before + w) / 2)
            return line.start + i - 1;
        before = w;
    }
    return line.start + line.length;
}

// ---- Input

void CEditChild::CaretMoved()
{
    ScrollToCaret();
    Invalidate();
}

void CEditChild::OnSetFocus(CWnd*)
{
    // The caret is drawn only with the focus, so gaining or losing it needs a new drawing.
    Invalidate();
}

void CEditChild::OnKillFocus(CWnd*)
{
    Invalidate();
}

void CEditChild::OnKeyDown(unsigned vk, unsigned, unsigned)
{
    const bool shift = ShiftDown();
    const bool control = ControlDown();
    const CLines lines = SplitLines();
    const bool vertical = vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT;
    if (vertical && !IsMultiLine())
        return;
    // One line less than fits, so a page step keeps a line in common, but at least 1 so that the
    // key still moves.
    const int page = std::max(1, static_cast<int>(GetClientRect().Height() / LineHeight()) - 1);
    if (m_caret.MoveByKey(lines, vk, shift, control, page))
    {
        CaretMoved();
        return;
    }
    if (vk == VK_RETURN && IsMultiLine())
    {
        ReplaceSel("\r\n");
        return;
    }
    CTextPos start, end;
    switch (EditKeyOf(vk, shift, control))
    {
    case EditKey::SelectAll:
        SetSel(0, -1);
        break;
    case EditKey::Copy:
        Copy();
        break;
    case EditKey::Cut:
        Cut();
        break;
    case EditKey::Paste:
        Paste();
        break;
    case EditKey::Backspace:
    case EditKey::Delete:
        // lines still matches the text here, as nothing has changed it since the key arrived, so
        // both places convert to correct offsets.
        if (m_caret.DeletionRange(lines, vk == VK_BACK, &start, &end))
            DeleteRange(lines.OffsetOf(start), lines.OffsetOf(end));
        break;
    default:
        // No undo and no overwrite mode in the edit control.
        break;
    }
}

void CEditChild::OnChar(unsigned ch, unsigned, unsigned)
{
    if (!IsTypedChar(ch, ControlDown()))
        return;
    const char c = static_cast<char>(ch);
    ReplaceSel(CString(&c, 1));
}

void CEditChild::OnLButtonDown(unsigned, CPoint point)
{
    SetFocus();
    // With Shift the old anchor stays and the click extends the selection; without it the click
    // starts a new one.
    PlaceAt(PositionAt(point), ShiftDown());
    CaretMoved();
    m_selecting = true;
}

void CEditChild::OnMouseMove(unsigned, CPoint point)
{
    if (m_selecting)
    {
        PlaceAt(PositionAt(point), true);
        CaretMoved();
    }
}

void CEditChild::OnLButtonUp(unsigned, CPoint point)
{
    // A release without a press in this control leaves the caret alone.
    if (m_selecting)
    {
        PlaceAt(PositionAt(point), true);
        CaretMoved();
    }
    m_selecting = false;
}

bool CEditChild::OnMouseWheel(unsigned, short delta, CPoint)
{
    if (!IsMultiLine())
        return false;
    // One wheel notch is 120, which gives 3 lines; a positive delta scrolls towards the start.
    // SetTopLine keeps the result within the text.
    SetTopLine(m_topLine - delta / 40);
    return true;
}
