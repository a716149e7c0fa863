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

constexpr float kMarginX = 2.0f;

gfx::ARGB ArgbOf(uint32_t colourRef)
{
    const uint32_t r = colourRef & 0xFF, g = (colourRef >> 8) & 0xFF, b = (colourRef >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

bool ControlDown()
{
    return GetKeyState(VK_CONTROL) < 0;
}

bool ShiftDown()
{
    return GetKeyState(VK_SHIFT) < 0;
}

}

// ---- Text

std::vector<CEditChild::CLine> CEditChild::SplitLines() const
{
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
    lines.push_back({ start, n - start });
    return lines;
}

int CEditChild::GetLineCount() const
{
    return static_cast<int>(SplitLines().size());
}

int CEditChild::LineOf(int pos) const
{
    const std::vector<CLine> lines = SplitLines();
    for (size_t i = 0; i < lines.size(); i++)
    {
        if (pos <= lines[i].start + lines[i].length)
            return static_cast<int>(i);
    }
    return static_cast<int>(lines.size()) - 1;
}

void CEditChild::SetText(const CString& text)
{
    m_text = text;
    m_caret = m_anchor = 0;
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
    start = std::clamp(start, 0, n);
    m_anchor = start;
    m_caret = end;
    ScrollToCaret();
    Invalidate();
}

void CEditChild::GetSel(int* pStart, int* pEnd) const
{
    if (pStart)
        *pStart = std::min(m_anchor, m_caret);
    if (pEnd)
        *pEnd = std::max(m_anchor, m_caret);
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
    int start, end;
    GetSel(&start, &end);
    m_text = m_text.Left(start) + insert + m_text.Mid(end);
    m_caret = m_anchor = start + insert.GetLength();
    ScrollToCaret();
    Invalidate();
    OnTextChanged();
}

void CEditChild::DeleteRange(int start, int end)
{
    if (start >= end)
        return;
    m_anchor = start;
    m_caret = end;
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
    const std::vector<CLine> lines = SplitLines();
    const char* p = m_text.GetString();
    int selStart, selEnd;
    GetSel(&selStart, &selEnd);
    const float scrollX = interactive ? m_scrollX : 0;
    const int first = IsMultiLine() ? std::min(m_topLine, static_cast<int>(lines.size()) - 1) : 0;
    // One line is centred vertically; several start at the top.
    float y = IsMultiLine() ? rect.Y : rect.Y + (rect.Height - lineHeight) / 2;
    m_overflows = false;
    for (int i = first; i < static_cast<int>(lines.size()); i++)
    {
        if (y + lineHeight > rect.Y + rect.Height + 0.5f && IsMultiLine())
        {
            m_overflows = true;
            break;
        }
        const CLine& line = lines[i];
        const float x0 = rect.X + kMarginX - scrollX;
        if (interactive && selStart < selEnd)
        {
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
        if (interactive && HasFocus() && m_caret >= line.start && m_caret <= line.start + line.length)
        {
            const float xc = x0 + TextWidth(graphics, p + line.start, m_caret - line.start);
            gfx::Pen caret(ArgbOf(m_textColour), 1.0f);
            graphics.DrawLine(&caret, xc, y + 1, xc, y + lineHeight - 1);
        }
        y += lineHeight;
    }
}

void CEditChild::DrawTextTo(gfx::Graphics& graphics, const gfx::RectF& rect, float lineHeight)
{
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
    const std::vector<CLine> lines = SplitLines();
    const int line = LineOf(m_caret);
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
    const float x = TextWidth(gfx::MeasuringGraphics(), m_text.GetString() + lines[line].start, m_caret - lines[line].start);
    if (x - m_scrollX > width)
        m_scrollX = x - width + width / 4;
    else if (x < m_scrollX)
        m_scrollX = std::max(0.0f, x - width / 4);
}

int CEditChild::PositionAt(CPoint point)
{
    const std::vector<CLine> lines = SplitLines();
    int index = 0;
    if (IsMultiLine())
        index = std::clamp(m_topLine + static_cast<int>(point.y / LineHeight()), 0, static_cast<int>(lines.size()) - 1);
    const CLine& line = lines[index];
    const float x = point.x - kMarginX + m_scrollX;
    gfx::Graphics& g = gfx::MeasuringGraphics();
    const char* p = m_text.GetString() + line.start;
    float before = 0;
    for (int i = 1; i <= line.length; i++)
    {
        const float w = TextWidth(g, p, i);
        if (x < (before + w) / 2)
            return line.start + i - 1;
        before = w;
    }
    return line.start + line.length;
}

// ---- Input

void CEditChild::MoveCaret(int pos, bool extend)
{
    m_caret = std::clamp(pos, 0, m_text.GetLength());
    if (!extend)
        m_anchor = m_caret;
    ScrollToCaret();
    Invalidate();
}

void CEditChild::OnSetFocus(CWnd*)
{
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
    const std::vector<CLine> lines = SplitLines();
    const int line = LineOf(m_caret);
    int start, end;
    GetSel(&start, &end);
    switch (vk)
    {
    case VK_LEFT:
        if (!shift && start < end)
            MoveCaret(start, false);
        else
            MoveCaret(m_caret > 1 && IsMultiLine() && m_text[m_caret - 1] == '\n' ? m_caret - 2 : m_caret - 1, shift);
        break;
    case VK_RIGHT:
        if (!shift && start < end)
            MoveCaret(end, false);
        else
            MoveCaret(IsMultiLine() && m_caret < m_text.GetLength() && m_text[m_caret] == '\r' ? m_caret + 2
                                                                                               : m_caret + 1, shift);
        break;
    case VK_HOME:
        MoveCaret(control ? 0 : lines[line].start, shift);
        break;
    case VK_END:
        MoveCaret(control ? m_text.GetLength() : lines[line].start + lines[line].length, shift);
        break;
    case VK_UP:
    case VK_DOWN:
        if (IsMultiLine())
        {
            const int target = vk == VK_UP ? line - 1 : line + 1;
            if (target >= 0 && target < static_cast<int>(lines.size()))
                MoveCaret(lines[target].start + std::min(m_caret - lines[line].start, lines[target].length), shift);
        }
        break;
    case VK_DELETE:
        if (shift)
            Cut();
        else if (start < end)
            DeleteRange(start, end);
        else if (m_caret < m_text.GetLength())
            DeleteRange(m_caret, IsMultiLine() && m_text[m_caret] == '\r' && m_caret + 1 < m_text.GetLength()
                                     ? m_caret + 2 : m_caret + 1);
        break;
    case VK_BACK:
        if (start < end)
            DeleteRange(start, end);
        else if (m_caret > 0)
            DeleteRange(IsMultiLine() && m_caret > 1 && m_text[m_caret - 1] == '\n' ? m_caret - 2 : m_caret - 1,
                        m_caret);
        break;
    case VK_INSERT:
        if (control)
            Copy();
        else if (shift)
            Paste();
        break;
    case VK_RETURN:
        if (IsMultiLine())
            ReplaceSel("\r\n");
        break;
    case 'A':
        if (control)
            SetSel(0, -1);
        break;
    case 'C':
        if (control)
            Copy();
        break;
    case 'X':
        if (control)
            Cut();
        break;
    case 'V':
        if (control)
            Paste();
        break;
    default:
        break;
    }
}

void CEditChild::OnChar(unsigned ch, unsigned, unsigned)
{
    // Control characters (Enter, Tab, Esc, Backspace) are keys, not text.
    if (ch < 0x20 || ch == 0x7F || ControlDown())
        return;
    const char c = static_cast<char>(ch);
    ReplaceSel(CString(&c, 1));
}

void CEditChild::OnLButtonDown(unsigned, CPoint point)
{
    SetFocus();
    MoveCaret(PositionAt(point), ShiftDown());
    m_selecting = true;
}

void CEditChild::OnMouseMove(unsigned, CPoint point)
{
    if (m_selecting)
        MoveCaret(PositionAt(point), true);
}

void CEditChild::OnLButtonUp(unsigned, CPoint point)
{
    if (m_selecting)
        MoveCaret(PositionAt(point), true);
    m_selecting = false;
}

bool CEditChild::OnMouseWheel(unsigned, short delta, CPoint)
{
    if (!IsMultiLine())
        return false;
    SetTopLine(m_topLine - delta / 40);
    return true;
}
