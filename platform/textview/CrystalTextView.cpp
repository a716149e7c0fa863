// CCrystalTextView: binding, metrics, scrolling, caret and selection, the
// one line painter and the navigation keys.
#include "platform/textview/CrystalTextView.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/LineFont.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "platform/window/Clipboard.h"
#include "platform/window/KeyState.h"

#include <algorithm>
#include <cctype>

namespace
{

// Shows a text buffer's lines and lets the user move through, select and copy them. Mouse and key
// handlers turn input into text places, hand them to the caret object, and pass a copy of the old
// caret to CaretMoved, which redraws the affected rows and scrolls the caret into view. Hit
// testing, caret placement and painting share DisplayColumn, GetCharWidth and the scroll state
// (m_topLine, m_offsetChar), so a change to one has to be made in the others. The buffer reports
// edits through OnBufferChanged, which moves caret and anchor along with the text. Metrics and
// fonts are made on first use and dropped when the font changes.
gfx::ARGB ArgbOf(uint32_t colourRef)
{
    // Red is in the low byte of the input but in the third byte of the result, and the alpha is
    // always opaque: 0xC36932 has r = 0x32, g = 0x69, b = 0xC3 and becomes 0xFF3269C3.
    const uint32_t r = colourRef & 0xFF, g = (colourRef >> 8) & 0xFF, b = (colourRef >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

const gfx::StringFormat& LineFormat()
{
    // Built once, on first use, and shared by measuring and drawing, so both lay text out by the
    // same rules. Without the trailing-spaces flag a run ending in blanks would measure too
    // narrow.
    static const gfx::StringFormat s_format = [] {
        gfx::StringFormat format(*gfx::StringFormat::GenericTypographic());
        format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormatFlagsNoWrap |
                              gfx::StringFormatFlagsMeasureTrailingSpaces);
        return format;
    }();
    return s_format;
}

}

CCrystalTextView::CCrystalTextView() = default;

// The buffer keeps plain pointers to its views, so the view has to leave the list before it goes.
CCrystalTextView::~CCrystalTextView()
{
    UnbindBuffer();
}

// ---- Buffer

void CCrystalTextView::BindBuffer(CCrystalTextBuffer* pBuffer)
{
    // When FindBuffer gives null as well, the view stays without a buffer and shows one empty
    // line.
    if (!pBuffer)
        pBuffer = FindBuffer();
    // Leaving the old buffer comes before the pointer is overwritten; binding the same buffer
    // again therefore removes the view and then adds it once more.
    if (m_pTextBuffer)
        m_pTextBuffer->RemoveView(this);
    m_pTextBuffer = pBuffer;
    if (m_pTextBuffer)
        m_pTextBuffer->AddView(this);
    ResetView();
}

void CCrystalTextView::UnbindBuffer()
{
    if (m_pTextBuffer)
        m_pTextBuffer->RemoveView(this);
    m_pTextBuffer = nullptr;
    ResetView();
}

// Unlike OnBufferReplaced, this also scrolls back to the first line, as the old position means
// nothing in another buffer.
void CCrystalTextView::ResetView()
{
    m_topLine = 0;
    m_offsetChar = 0;
    m_caret = CTextCaret();
    m_dragPending = false;
    SetScrollPos(1, 0, false);
    if (IsCreated())
        Invalidate();
}

void CCrystalTextView::OnBufferReplaced()
{
    m_caret = CTextCaret();
    m_offsetChar = 0;
    // A shorter text may end above the old top line: with the top at 40 and 10 new lines, the top
    // becomes 9.
    m_topLine = std::clamp(m_topLine, 0, std::max(LineCount() - 1, 0));
    if (IsCreated())
        Invalidate();
}

void CCrystalTextView::OnBufferChanged(CCrystalTextView*, CTextPos start, CTextPos oldEnd, CTextPos newEnd)
{
    // A place behind the change moves with the text after it; one inside the
    // removed part goes to its start.
    auto follow = [&](CTextPos p) {
        // Places count as line, then column. Deleting from (1,4) to (3,2) has newEnd (1,4): a
        // place at (1,2) stays, (2,0) goes to (1,4), (3,6) becomes (1, 4 + 6 - 2) = (1,8), and
        // (5,1) becomes (3,1). For an insertion start equals oldEnd, so a place exactly there
        // moves behind the new text.
        if (p < start)
            return p;
        if (p < oldEnd)
            return start;
        if (p.line == oldEnd.line)
            return CTextPos{ newEnd.line, newEnd.col + p.col - oldEnd.col };
        return CTextPos{ p.line + newEnd.line - oldEnd.line, p.col };
    };
    // The cursor is worked out before the anchor is placed, because placing without extend moves
    // the cursor too. The caret is set directly and not through SetCursorPos, so an edit made
    // elsewhere does not scroll this view to its caret.
    const CTextPos cursor = follow(m_caret.GetCursor());
    m_caret.Place(*this, follow(m_caret.GetAnchor()), false);
    m_caret.Place(*this, cursor, true);
    m_topLine = std::clamp(m_topLine, 0, std::max(LineCount() - 1, 0));
    if (!IsCreated())
        return;
    // The line count is unchanged here, so the rows below keep their place and only the edited one
    // is redrawn.
    if (oldEnd.line == newEnd.line)
    {
        InvalidateLines(start.line, start.line);
        return;
    }
    // Lines were added or removed, which shifts every row below the change.
    InvalidateLines(start.line, -1);
    // The thumb's size changes with the line count; the lines' width with
    // the bar's coming or going.
    const bool hadBar = LineCount() - (newEnd.line - oldEnd.line) > GetScreenLines();
    // hadBar takes the added lines off again to get the old count: 30 lines now with 2 added means
    // 28 before. With 29 lines on screen the bar has just appeared, and the whole view is redrawn.
    if (hadBar != HasScrollBar())
        Invalidate();
    else if (hadBar)
    {
        const CRect client = GetClientRect();
        InvalidateRect(CRect(client.right - kScrollBarWidth, 0, client.right, client.bottom), false);
    }
}

// ---- Lines

int CCrystalTextView::LineCount() const
{
    // Never less than 1, even while the buffer holds no lines. PositionAt relies on this: its
    // clamp to LineCount() - 1 needs an upper bound of at least 0.
    return m_pTextBuffer ? std::max(m_pTextBuffer->GetLineCount(), 1) : 1;
}

const std::string& CCrystalTextView::LineText(int line) const
{
    // A static string, so that a reference can be returned when there is no buffer.
    static const std::string s_empty;
    return m_pTextBuffer ? m_pTextBuffer->GetLineChars(line) : s_empty;
}

int CCrystalTextView::LineLength(int line) const
{
    return static_cast<int>(LineText(line).size());
}

// The pointer belongs to the buffer's own string, so it must not be kept across an edit.
const char* CCrystalTextView::LineChars(int line) const
{
    return LineText(line).c_str();
}

// ---- Look

void CCrystalTextView::SetFont(const CTextViewFont& font)
{
    m_font = font;
    // The cached fonts and the measured width come from the old font and must go before
    // EnsureVisible measures again.
    DropFonts();
    if (IsCreated())
    {
        // Another line height changes how many lines fit, which can leave the caret outside the
        // view.
        EnsureVisible(GetCursorPos());
        Invalidate();
    }
}

// Pointers that FontFor gave out earlier are invalid after this. A width of 0 makes GetCharWidth
// measure anew.
void CCrystalTextView::DropFonts()
{
    for (std::unique_ptr<gfx::Font>& pFont : m_fonts)
        pFont.reset();
    m_charWidth = 0;
}

gfx::Font* CCrystalTextView::FontFor(bool italic, bool bold)
{
    // Slots: 0 regular, 1 bold, 2 italic, 3 both.
    std::unique_ptr<gfx::Font>& pFont = m_fonts[(italic ? 2 : 0) + (bold ? 1 : 0)];
    if (!pFont)
    {
        // The view font's own weight and slant are added to the style asked for, so with weight
        // 700 the regular slot holds a bold font too.
        pFont = gfx::MakeLineFont(m_font.face, float(GetLineHeight()), bold || m_font.weight >= 700,
                                  italic || m_font.italic);
        // A face that cannot be made falls back to the window's own.
        if (pFont->GetLastStatus() != gfx::Ok)
            pFont = gfx::MakeLineFont("Monospace", float(GetLineHeight()), bold, italic);
    }
    return pFont.get();
}

float CCrystalTextView::GetCharWidth()
{
    if (m_charWidth <= 0)
    {
        // Averaging over ten characters keeps the fraction of a pixel: a box 96 wide gives 9.6.
        // The count passed below must match the sample's length.
        static const char kSample[] = "MMMMMMMMMM";
        gfx::RectF box;
        gfx::MeasuringGraphics().MeasureString(kSample, 10, FontFor(false, false), gfx::PointF(0, 0), &LineFormat(),
                                               &box);
        // An empty measurement falls back to 0.6 of the line height (18 gives 10.8), so that the
        // callers dividing by the width never divide by zero.
        m_charWidth = box.Width > 0 ? box.Width / 10 : GetLineHeight() * 0.6f;
    }
    return m_charWidth;
}

// Values have red in the low byte and pass through ArgbOf before drawing. The painter asks here
// for its colours, so an override recolours the view; an unknown index gives black.
uint32_t CCrystalTextView::ColourOf(int index) const
{
    switch (index)
    {
    case COLORINDEX_WHITESPACE:
    case COLORINDEX_BKGND:
    case COLORINDEX_SELTEXT:
        return 0xFFFFFF;
    case COLORINDEX_NORMALTEXT:
        return 0x000000;
    case COLORINDEX_SELMARGIN:
        return 0xF0F0F0;        // the button face
    case COLORINDEX_SELBKGND:
        return 0xC36932;
    default:
        return 0x000000;
    }
}

void CCrystalTextView::SetSelectionMargin(bool on)
{
    // The margin changes between 1 and 4 pixels, which shifts the text of every row.
    m_selMargin = on;
    if (IsCreated())
        Invalidate();
}

// ---- Scrolling

int CCrystalTextView::GetScreenLines() const
{
    const int height = IsCreated() ? GetClientRect().Height() : m_viewRect.Height();
    // A row that fits only in part is not counted: 100 pixels at height 18 give 5. A very low view
    // gives 0, so callers that need a page size raise it to 1.
    return std::max(height, 0) / GetLineHeight();
}

// The limit is the last line, not the last full page, so the text can be scrolled until just its
// final line shows. The second parameter has no effect.
void CCrystalTextView::SetTopLine(int line, bool, bool trackScrollBar)
{
    line = std::clamp(line, 0, std::max(LineCount() - 1, 0));
    if (line == m_topLine)
        return;
    m_topLine = line;
    if (trackScrollBar)
        SetScrollPos(1, line);
    if (IsCreated())
        Invalidate();
}

// Depends on the height alone, not on TextWidth, which itself asks for the bar.
bool CCrystalTextView::HasScrollBar() const
{
    return IsCreated() && m_viewRect.IsRectEmpty() && LineCount() > GetScreenLines();
}

int CCrystalTextView::GetMaxTopLine() const
{
    return std::max(LineCount() - std::max(GetScreenLines(), 1), 0);
}

int CCrystalTextView::TextWidth() const
{
    return GetClientRect().Width() - (HasScrollBar() ? kScrollBarWidth : 0);
}

// Built from the current state at each use, so it needs no updating. Only m_thumbGrab lasts from
// one mouse message to the next.
CVScrollBar CCrystalTextView::ScrollBar() const
{
    return CVScrollBar(GetClientRect(), LineCount(), std::max(GetScreenLines(), 1), m_topLine);
}

CRect CCrystalTextView::GetThumbRect() const
{
    return HasScrollBar() ? ScrollBar().ThumbRect() : CRect();
}

void CCrystalTextView::DrawScrollBar(gfx::Graphics& graphics)
{
    ScrollBar().Draw(graphics, ArgbOf(ColourOf(COLORINDEX_SELMARGIN)), 0xFF909090);
}

void CCrystalTextView::PressScrollBar(int y)
{
    // Press answers with the new top line and can set m_thumbGrab; while that is 0 or more,
    // OnMouseMove drags the thumb instead of selecting.
    SetTopLine(ScrollBar().Press(y, &m_thumbGrab));
}

void CCrystalTextView::InvalidateLines(int first, int last)
{
    if (!IsCreated())
        return;
    const CRect client = GetClientRect();
    if (last != -1 && last < first)
        std::swap(first, last);
    const int top = (first - m_topLine) * GetLineHeight();
    const int bottom = last == -1 ? client.bottom : (last - m_topLine + 1) * GetLineHeight();
    const CRect rows(0, std::max(top, 0), client.right, std::min(bottom, client.bottom));
    if (!rows.IsRectEmpty())
        InvalidateRect(rows, false);
}

void CCrystalTextView::EnsureVisible(CTextPos pos)
{
    if (!IsCreated())
        return;
    const int screen = std::max(GetScreenLines(), 1);
    if (pos.line < m_topLine)
        SetTopLine(pos.line);
    else if (pos.line >= m_topLine + screen)
        SetTopLine(pos.line - screen + 1);
    // m_offsetChar counts display columns, so the character index is converted first; a tab can
    // make the two differ.
    const int column = DisplayColumn(pos.line, pos.col);
    // One column less than fits, and at least 1: width 400, margin 4 and characters of 9.6 give 41
    // - 1 = 40.
    const int visibleChars =
        std::max(1, static_cast<int>((TextWidth() - GetMarginWidth()) / GetCharWidth()) - 1);
    if (column < m_offsetChar || column > m_offsetChar + visibleChars)
    {
        // Centres the caret instead of moving by one column, so that typing or holding an arrow
        // key does not scroll at each step. With 40 visible, column 50 gives an offset of 30.
        m_offsetChar = std::max(0, column - visibleChars / 2);
        Invalidate();
    }
}

// ---- Caret and selection

int CCrystalTextView::DisplayColumn(int line, int col) const
{
    const std::string& chars = LineText(line);
    int column = 0;
    // A tab goes to the next multiple of the tab size. With size 4, "a", tab, "b" gives columns 1,
    // 4 and 5. A col past the end counts as the end of the line.
    for (int i = 0; i < col && i < static_cast<int>(chars.size()); i++)
        column = chars[size_t(i)] == '\t' ? (column / m_tabSize + 1) * m_tabSize : column + 1;
    return column;
}

void CCrystalTextView::SetCursorPos(CTextPos pos, bool extend)
{
    // The copy is taken before the change, as CaretMoved needs the old selection to redraw the
    // rows it leaves.
    const CTextCaret before = m_caret;
    m_caret.Place(*this, pos, extend);
    CaretMoved(before);
}

void CCrystalTextView::CaretMoved(const CTextCaret& before)
{
    CTextPos oldStart, oldEnd, start, end;
    before.GetSelection(&oldStart, &oldEnd);
    m_caret.GetSelection(&start, &end);
    // One range spans the old and the new selection, so rows that lose their highlight are redrawn
    // as well as those that gain it.
    InvalidateLines(std::min(oldStart.line, start.line), std::max(oldEnd.line, end.line));
    EnsureVisible(m_caret.GetCursor());
}

void CCrystalTextView::SetSelection(CTextPos anchor, CTextPos cursor)
{
    // The first call drops any old selection and sets the anchor; the second keeps that anchor.
    // The cursor may lie before it.
    SetCursorPos(anchor);
    SetCursorPos(cursor, true);
}

CString CCrystalTextView::GetSelectedText() const
{
    CTextPos start, end;
    GetSelection(&start, &end);
    return m_pTextBuffer ? m_pTextBuffer->GetText(start, end) : CString();
}

int CCrystalTextView::CharLeft() const
{
    // PositionAt and PointOf measure from here, and PaintTo starts its text at the same margin;
    // all three have to agree.
    return GetMarginWidth();
}

CTextPos CCrystalTextView::PositionAt(CPoint point)
{
    CTextPos pos;
    // A point above the view gives the line before the top one, and a point below it a line
    // further down. Dragging past an edge therefore scrolls, since CaretMoved brings the new
    // cursor into view.
    pos.line = std::clamp(m_topLine + (point.y >= 0 ? point.y / GetLineHeight() : -1), 0, LineCount() - 1);
    // The target is a display column with its fraction, so it can be compared with the midpoints
    // below.
    const float target = (point.x - CharLeft()) / GetCharWidth() + m_offsetChar;
    const int length = LineLength(pos.line);
    // The character boundary nearest the point.
    pos.col = length;
    for (int i = 0; i < length; i++)
    {
        // For a tab covering columns 1 to 4 the middle is 2.5: a target of 2.4 lands before the
        // tab and 2.6 behind it.
        const float mid = (DisplayColumn(pos.line, i) + DisplayColumn(pos.line, i + 1)) / 2.0f;
        if (target < mid)
        {
            pos.col = i;
            break;
        }
    }
    return pos;
}

// The inverse of PositionAt for a character's left edge. The point lies outside the client area
// when the place is scrolled out of view.
CPoint CCrystalTextView::PointOf(CTextPos pos)
{
    const int x = CharLeft() + static_cast<int>((DisplayColumn(pos.line, pos.col) - m_offsetChar) * GetCharWidth());
    return CPoint(x, (pos.line - m_topLine) * GetLineHeight());
}

// ---- Painting

void CCrystalTextView::PaintTo(gfx::Graphics& graphics, int left, int top, int right, int bottom, bool freeBackBuffer)
{
    const float width = float(right - left);
    const float lineHeight = float(GetLineHeight());
    const float margin = float(GetMarginWidth());
    // Paired with Restore below, so that the clip does not stay on the caller's surface.
    const gfx::GraphicsState state = graphics.Save();
    graphics.IntersectClip(gfx::RectF(float(left), float(top), width, float(bottom - top)));
    gfx::SolidBrush marginBrush(ArgbOf(ColourOf(COLORINDEX_SELMARGIN)));
    gfx::SolidBrush lineBrush(ArgbOf(ColourOf(COLORINDEX_BKGND)));
    float y = float(top);
    // Runs until y reaches the bottom, so a last row that fits only in part is painted too.
    for (int line = m_topLine; line < LineCount() && y < bottom; line++, y += lineHeight)
    {
        const gfx::RectF row(float(left), y, width, lineHeight);
        graphics.FillRectangle(&marginBrush, row.X, y, margin, lineHeight);
        graphics.FillRectangle(&lineBrush, row.X + margin, y, width - margin, lineHeight);
        CTextDC dc;
        dc.graphics = &graphics;
        // Horizontal scrolling just starts the text further left: an offset of 30 at 9.6 per
        // character is 288 pixels.
        gfx::PointF origin(row.X + margin - m_offsetChar * GetCharWidth(), y);
        DrawLineText(dc, origin, row, line);
    }
    if (y < bottom)
    {
        gfx::SolidBrush whitespace(ArgbOf(ColourOf(COLORINDEX_WHITESPACE)));
        graphics.FillRectangle(&whitespace, float(left), y, width, float(bottom) - y);
    }
    graphics.Restore(state);
    // Has to follow the drawing, because each line's dc points at a cached font.
    if (freeBackBuffer)
        DropFonts();
}

// Draws the line as one part in the normal colour. An override can call DrawLinePart several times
// instead, as each call leaves the origin where the next part begins.
void CCrystalTextView::DrawLineText(CTextDC& dc, gfx::PointF& origin, const gfx::RectF& clip, int line)
{
    dc.backColour = ColourOf(COLORINDEX_BKGND);
    dc.textColour = ColourOf(COLORINDEX_NORMALTEXT);
    dc.font = FontFor(false, false);
    const std::string& chars = LineText(line);
    DrawLinePart(dc, origin, clip, COLORINDEX_NORMALTEXT, chars.data(), 0, static_cast<int>(chars.size()), 0, line);
}

// Splits the part into runs that are wholly selected or wholly not, and draws each in its own
// colours. textPos must be the line position of chars[first], since selection and tab stops are
// worked out from it.
void CCrystalTextView::DrawLinePart(CTextDC& dc, gfx::PointF& origin, const gfx::RectF& clip, int colourIndex,
                                    const char* chars, int first, int count, int textPos, int line)
{
    if (count <= 0 || !dc.graphics)
        return;
    if (!dc.font)
        dc.font = FontFor(false, false);
    // Only the parts inside the view are drawn; the origin still advances.
    const float charWidth = GetCharWidth();
    CTextPos selStart, selEnd;
    GetSelection(&selStart, &selEnd);
    // A renderer without a window draws no selection.
    const bool live = IsCreated() && m_viewRect.IsRectEmpty();
    const int lineLength = LineLength(line);
    const int selA = !live || selStart.line > line ? lineLength + 1 : selStart.line < line ? 0 : selStart.col;
    const int selB = !live || selEnd.line < line ? -1 : selEnd.line > line ? lineLength + 1 : selEnd.col;
    int i = 0;
    while (i < count)
    {
        const int pos = textPos + i;
        const bool selected = pos >= selA && pos < selB;
        int n = 1;
        // Extends the run while the state stays the same: ten characters with 3 to 6 selected make
        // the runs 0-2, 3-5 and 6-9.
        while (i + n < count && ((textPos + i + n >= selA && textPos + i + n < selB) == selected))
            n++;
        // Tabs expanded to the next stop.
        std::string text;
        // Counted from the start of the line, so tab stops stay right when a part begins in the
        // middle.
        int column = DisplayColumn(line, pos);
        const int startColumn = column;
        for (int k = 0; k < n; k++)
        {
            const char c = chars[first + i + k];
            if (c == '\t')
            {
                const int next = (column / m_tabSize + 1) * m_tabSize;
                text.append(size_t(next - column), ' ');
                column = next;
            }
            else
            {
                text += c;
                column++;
            }
        }
        // The width comes from columns and not from measuring the string, which keeps the text in
        // step with PositionAt and PointOf.
        const float w = (column - startColumn) * charWidth;
        if (origin.X + w >= clip.X && origin.X <= clip.X + clip.Width)
        {
            if (selected)
            {
                gfx::SolidBrush back(ArgbOf(ColourOf(COLORINDEX_SELBKGND)));
                dc.graphics->FillRectangle(&back, origin.X, origin.Y, w, float(GetLineHeight()));
            }
            // In the selection the part's own colour is ignored. Outside it the normal index takes
            // dc.textColour, so a DrawLineText override can set that colour freely.
            gfx::SolidBrush brush(ArgbOf(selected ? ColourOf(COLORINDEX_SELTEXT) : colourIndex == COLORINDEX_NORMALTEXT
                                                                                    ? dc.textColour
                                                                                    : ColourOf(colourIndex)));
            dc.graphics->DrawString(text.data(), static_cast<int>(text.size()), dc.font, origin, &LineFormat(),
                                    &brush);
        }
        origin.X += w;
        i += n;
    }
}

void CCrystalTextView::DrawCaret(gfx::Graphics& graphics)
{
    const CTextPos cursor = m_caret.GetCursor();
    // The extra line lets the caret show in a partly visible bottom row. Without focus no caret is
    // drawn.
    if (!HasFocus() || cursor.line < m_topLine || cursor.line >= m_topLine + GetScreenLines() + 1)
        return;
    const CPoint p = PointOf(cursor);
    gfx::Pen pen(ArgbOf(ColourOf(COLORINDEX_NORMALTEXT)), 2.0f);
    graphics.DrawLine(&pen, float(p.x), float(p.y + 1), float(p.x), float(p.y + GetLineHeight() - 1));
}

// ---- Window

int CCrystalTextView::OnCreate()
{
    // A buffer bound before the window was created is kept.
    if (!m_pTextBuffer)
        BindBuffer();
    return 0;
}

void CCrystalTextView::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    const CRect client = GetClientRect();
    // The text is clipped to the width left of the bar. The caret comes after it, or the line
    // backgrounds would cover it; PaintTo alone draws none.
    PaintTo(*g, 0, 0, TextWidth(), client.bottom, false);
    DrawCaret(*g);
    if (HasScrollBar())
        DrawScrollBar(*g);
}

void CCrystalTextView::OnSize(int, int)
{
    // The number of lines that fit, and with it the bar, depends on the size.
    Invalidate();
}

void CCrystalTextView::OnSetFocus(CWnd*)
{
    InvalidateLines(m_caret.GetCursor().line, m_caret.GetCursor().line);
}

void CCrystalTextView::OnKillFocus(CWnd*)
{
    // The caret goes, the selection is drawn again, a drag ends.
    m_caret.EndMouseSelection();
    m_dragPending = false;
    m_thumbGrab = -1;
    if (GetCapture() == this)
        ReleaseCapture();
    if (IsCreated())
        Invalidate();
}

void CCrystalTextView::OnLButtonDown(unsigned flags, CPoint point)
{
    SetFocus();
    // The bar is tested first, so a press on it never moves the caret.
    if (HasScrollBar() && point.x >= TextWidth() && GetClientRect().PtInRect(point))
    {
        PressScrollBar(point.y);
        return;
    }
    const CTextPos pos = PositionAt(point);
    CTextPos selStart, selEnd;
    GetSelection(&selStart, &selEnd);
    // A place right at the selection's end counts as outside. With Shift the press extends the
    // selection instead.
    if (IsSelection() && !(flags & MK_SHIFT) && !(pos < selStart) && pos < selEnd)
    {
        // A press in the selection may start dragging its text.
        m_dragPending = true;
        m_dragFrom = pos;
        // The selection is left alone for now; OnLButtonUp puts the caret here if the press came
        // to nothing more.
        return;
    }
    const CTextCaret before = m_caret;
    m_caret.Press(*this, pos, (flags & MK_SHIFT) != 0);
    CaretMoved(before);
}

void CCrystalTextView::OnMouseMove(unsigned, CPoint point)
{
    if (m_thumbGrab >= 0)
    {
        // The grab point keeps the thumb under the mouse; caret and selection stay as they are.
        SetTopLine(ScrollBar().Drag(point.y, m_thumbGrab));
        return;
    }
    const CTextCaret before = m_caret;
    if (m_caret.Drag(*this, PositionAt(point)))
        CaretMoved(before);
}

void CCrystalTextView::OnLButtonUp(unsigned, CPoint point)
{
    if (m_thumbGrab >= 0)
    {
        m_thumbGrab = -1;
        return;
    }
    const CTextCaret before = m_caret;
    // Release is asked first. If it has nothing to finish and a press inside the selection is
    // still pending, it was a plain click, which drops the selection and places the caret.
    if (m_caret.Release(*this, PositionAt(point)))
        CaretMoved(before);
    else if (m_dragPending)
        SetCursorPos(PositionAt(point));
    m_dragPending = false;
}

void CCrystalTextView::OnLButtonDblClk(unsigned, CPoint point)
{
    const CTextCaret before = m_caret;
    m_caret.SelectWord(*this, PositionAt(point));
    CaretMoved(before);
}

bool CCrystalTextView::OnMouseWheel(unsigned, short delta, CPoint)
{
    // Three lines for each message, whatever the size of delta; a positive delta goes towards the
    // start. SetTopLine keeps the result in range, and the caret does not move.
    SetTopLine(m_topLine + (delta > 0 ? -3 : 3));
    return true;
}

bool CCrystalTextView::MoveByKey(unsigned vk, bool shift, bool control)
{
    const CTextCaret before = m_caret;
    // A page is one line less than the screen, so one line of the old page stays in view.
    if (!m_caret.MoveByKey(*this, vk, shift, control, GetScreenLines() - 1))
        return false;
    // The page keys scroll the view with the caret.
    if (vk == VK_PRIOR || vk == VK_NEXT)
        SetTopLine(m_topLine + m_caret.GetCursor().line - before.GetCursor().line);
    CaretMoved(before);
    return true;
}

void CCrystalTextView::OnKeyDown(unsigned vk, unsigned, unsigned)
{
    // GetKeyState sets the high bit of its signed result while the key is down, hence the test for
    // negative.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (MoveByKey(vk, shift, control))
        return;
    switch (EditKeyOf(vk, shift, control))
    {
    case EditKey::SelectAll:
    {
        const CTextCaret before = m_caret;
        m_caret.SelectAll(*this);
        CaretMoved(before);
        break;
    }
    case EditKey::Copy:
        // Sent as a command, so that the key takes the same way through OnCommand to OnEditCopy as
        // any other sender of that id.
        SendCommand(ID_EDIT_COPY);
        break;
    default:
        break;
    }
}

// ---- Commands

void CCrystalTextView::OnEditCopy()
{
    // Without a selection the clipboard keeps what it had.
    if (IsSelection())
        SetClipboardText(GetSelectedText());
}

bool CCrystalTextView::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    // Copy is the one edit command handled here; other ids go on to the base window.
    if (id == ID_EDIT_COPY)
    {
        OnEditCopy();
        return true;
    }
    return CWnd::OnCommand(id, code, pFrom);
}
