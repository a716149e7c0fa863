// CInstOptionSelector: selection, presses, geometry, the saved selection and
// the drawing of the option box. The option lists themselves (devices,
// split inputs) belong to the derived components.
#include "core/InstOptionSelector.h"

#include "audio/AsioDriverHost.h"
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "core/RecordChecks.h"
#include "drawing/LabelBubble.h"
#include "drawing/RoundRect.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "platform/graphics/Types.h"

#include <algorithm>
#include <cmath>

namespace
{
// Row geometry in grid units, relative to the component's origin.
constexpr float kRowTop = 2.2f;
// Rows are 1.6 high on a pitch of 2.0, which leaves a 0.4 gap under a row that belongs to no
// option. GetBoxHeight and the line centre in DrawOptionRow use the same pitch as a plain 2, so a
// change here must be made there too.
constexpr float kRowPitch = 2.0f;
constexpr float kRowHeight = 1.6f;
constexpr float kRowLeftInset = 0.5f;       // leftLayout
constexpr float kRowRightInset = 2.0f;      // right-aligned layout
// With a box width of 12 a row is 9.5 wide: it runs from 0.5 to 10 in the left layout and from 2
// to 11.5 in the other one, so the wide margin changes sides with the layout.
constexpr float kRowWidthLoss = 2.5f;
constexpr float kMinWidth = 6.0f;
// Larger than any schematic; keeps a damaged size from overflowing columns.
constexpr float kMaxBoxSize = 32767.0f;
// Files before this version carry no selector data.
constexpr int kFirstSelectorVersion = 13;
}

CInstOptionSelector::CInstOptionSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstOptionSelector::~CInstOptionSelector()
{
    m_flags.RemoveAll();
    m_names.RemoveAll();
}

// ---- Selection

void CInstOptionSelector::SetOption(int index)
{
    // The mode decides which member holds the selection: m_choice in single mode, m_flags in multi
    // mode. The index is not compared with the number of names in either mode.
    if (m_singleChoice)
    {
        m_choice = index;
        return;
    }
    // A negative index throws the array's invalid-argument error.
    m_flags.SetAtGrow(index, 1);
}

void CInstOptionSelector::SelectOption(int index, bool /*byUser*/)
{
    if (!m_singleChoice && index < 0)
        return;
    // The qualified call runs this class's SetOption even when a derived class overrides it. In
    // single mode a negative index gets this far and becomes the choice, so passing -1 deselects.
    CInstOptionSelector::SetOption(index);
}

void CInstOptionSelector::ClearOption(int index)
{
    if (m_singleChoice)
    {
        // The index plays no part in single mode: whichever option is named, the one choice is
        // dropped. ToggleOption calls this only after IsSelected has confirmed the index.
        m_choice = -1;
        return;
    }
    // An index outside the flags throws the array's invalid-argument error.
    m_flags.SetAt(index, 0);
}

CString CInstOptionSelector::GetEmptyText()
{
    return CString("<no options>");
}

int CInstOptionSelector::GetBoxHeight()
{
    // Three options give 9 units, while the last row ends at 7.8. No options would give 3, so the
    // minimum of 5 keeps room for the row that shows the empty text.
    return std::max(2 * GetOptionCount() + 3, 5);
}

bool CInstOptionSelector::IsSelected(int index) const
{
    if (m_singleChoice)
        return index == m_choice;
    // The flags grow only as far as the highest index ever set, so they can be shorter than the
    // list of names. An index beyond them counts as not selected instead of being read.
    return index >= 0 && index < m_flags.GetSize() && m_flags[index] == 1;
}

int CInstOptionSelector::GetFirstSelected() const
{
    if (m_singleChoice)
        return m_choice;
    for (int i = 0; i < m_flags.GetSize(); i++)
    {
        if (m_flags[i] == 1)
            return i;
    }
    return -1;
}

int CInstOptionSelector::GetSelectedCount() const
{
    if (m_singleChoice)
        return m_choice != -1 ? 1 : 0;
    int count = 0;
    // The flags are counted, not the names, so a set flag whose index has no name at present still
    // counts. SaveData depends on this.
    for (int i = 0; i < m_flags.GetSize(); i++)
    {
        if (m_flags[i] == 1)
            count++;
    }
    return count;
}

void CInstOptionSelector::ToggleOption(int index)
{
    // The selected state is tested before the disabled one, so an option that was chosen and later
    // became disabled can still be cleared. In multi mode a selected index lies inside the flags,
    // which keeps ClearOption from throwing.
    if (IsSelected(index))
        ClearOption(index);
    else if (!IsOptionDisabled(index))
        SelectOption(index, true);
}

CString CInstOptionSelector::GetOptionName(int index) const
{
    if (index < 0 || index >= m_names.GetSize())
        return CString();
    return m_names[index];
}

void CInstOptionSelector::FillAsioDriverOptions()
{
    // Only the names are replaced. m_choice and m_flags hold indices, so a selection made earlier
    // now refers to whatever name stands at that position.
    ClearOptionNames();
    AsioGetDriverNames(m_names);
}

void CInstOptionSelector::LayoutOptions()
{
    // Rows are computed from the names whenever they are needed, so a new
    // layout only has to reach the screen.
    if (CSynth* pSynth = GetSynth())
        pSynth->RequestRedraw(this, false, 0, 0, 0, 0, false);
}

void CInstOptionSelector::ResetChoice()
{
    // Multi-choice flags are left as they are; only the single choice is reset.
    m_choice = -1;
}

// ---- Geometry

void CInstOptionSelector::GetOptionRect(int index, float& left, float& top, float& width, float& height) const
{
    left = m_leftLayout ? kRowLeftInset : kRowRightInset;
    // Option 2 starts at 2.2 + 4 = 6.2 and ends at 7.8. The index is not checked, and DrawRowText
    // relies on that when it asks for row 0 of an empty list.
    top = kRowTop + kRowPitch * static_cast<float>(index);
    width = m_width - kRowWidthLoss;
    height = kRowHeight;
}

// With x = 10, a width of 12 and a scale of 8, the result starts at pixel 72 and is 112 wide, one
// grid unit more than the box on either side. The height comes from GetBoxHeight, not from
// m_height.
void CInstOptionSelector::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    *pX = static_cast<int>((static_cast<float>(GetX()) - 1.0f) * scale);
    *pY = static_cast<int>(static_cast<float>(GetY()) * scale);
    *pW = static_cast<int>((m_width + 2.0f) * scale);
    *pH = static_cast<int>(static_cast<float>(GetBoxHeight()) * scale);
}

bool CInstOptionSelector::HitTestControl(float x, float y)
{
    const int count = GetOptionCount();
    if (count == 0)
        return false;
    float left, top, width, height;
    GetOptionRect(0, left, top, width, height);
    float lastLeft, lastTop, lastWidth, lastHeight;
    GetOptionRect(count - 1, lastLeft, lastTop, lastWidth, lastHeight);
    // The area is one block from the top of the first row to the bottom of the last, gaps
    // included. OnEditMouse tests the rows one by one, so a press in a gap lies inside the control
    // but toggles nothing.
    return x >= left && x < left + width && y >= top && y < lastTop + lastHeight;
}

void CInstOptionSelector::Resize(float w, float /*h*/)
{
    // The 2 units taken off match the margin that GetRect adds: a w of 14 gives a box of 12, and a
    // w of 7 gives the minimum of 6. The height argument is ignored because the box height follows
    // from the option count.
    m_width = std::max(kMinWidth, w - 2.0f);
    // The width is capped while it is still a float, since converting a float that does not fit an
    // int is undefined.
    const int column = static_cast<int>(std::min(m_width, kMaxBoxSize));
    for (int i = 0; i < m_outputs.GetSize(); i++)
    {
        auto* pOutput = static_cast<CInstOutput*>(m_outputs[i]);
        pOutput->SetIndex(i);
        // Only the column moves; the output keeps its own row.
        pOutput->SetOffset(column, pOutput->GetYOffset());
    }
}

// ---- Presses

void CInstOptionSelector::OnEditMouse(MouseEvent* pEvent)
{
    if (!pEvent || pEvent->m_kind != MouseLDown)
        return;
    // The event's point is in the module's grid units; rows are relative.
    const float x = pEvent->m_x - static_cast<float>(GetX());
    // The component's origin is taken off here because GetOptionRect answers relative to it.
    const float y = pEvent->m_y - static_cast<float>(GetY());
    for (int i = 0; i < GetOptionCount(); i++)
    {
        float left, top, width, height;
        GetOptionRect(i, left, top, width, height);
        if (x < left || x >= left + width || y < top || y >= top + height)
            continue;
        ToggleOption(i);
        // The press counts as handled once it lands on a row, even when ToggleOption left a
        // disabled option alone.
        pEvent->m_handled = 1;
        if (CSynth* pSynth = GetSynth())
            pSynth->RedrawNow(RedrawRequest());
        // Rows do not overlap: one press toggles at most one option.
        return;
    }
}

// ---- Saved selection

void CInstOptionSelector::SaveData(CArchive& ar)
{
    // LoadData reads these values in the same order. The mode itself is not written, so a
    // component must have the same m_singleChoice when loading as it had when saving.
    ar << m_width << m_height;
    if (m_singleChoice)
    {
        ar << m_choice;
        return;
    }
    // The count and the loop below both test for a flag equal to 1, so the number written matches
    // the indices that follow. Flags 1, 0, 1 are saved as 2, 0, 2.
    ar << static_cast<int32_t>(GetSelectedCount());
    for (int i = 0; i < m_flags.GetSize(); i++)
    {
        if (m_flags[i] == 1)
            ar << static_cast<int32_t>(i);
    }
}

void CInstOptionSelector::LoadData(CArchive& ar, int version)
{
    // Nothing is read for an older file, so the size and the selection keep the values they had.
    if (version < kFirstSelectorVersion)
        return;
    // The size is read into locals so that the members stay unchanged until it has passed the
    // check below.
    float width = 0.0f;
    float height = 0.0f;
    ar >> width >> height;
    // The finite tests are needed because a NaN compares false with the limit and would pass it.
    // Negative sizes within the limit are let through; Resize raises such a width to the minimum.
    if (!std::isfinite(width) || !std::isfinite(height) || std::fabs(width) > kMaxBoxSize ||
        std::fabs(height) > kMaxBoxSize)
        ThrowRecordError("Schematic Load: option box size %g x %g of \"%s\" is out of range",
                         static_cast<double>(width), static_cast<double>(height), GetCaption().GetString());
    if (m_singleChoice)
    {
        int32_t choice = -1;
        ar >> choice;
        ApplyLoadedIndex(choice);
    }
    else
    {
        int32_t count = 0;
        ar >> count;
        // The count is checked before the loop relies on it, with four bytes given as the size of
        // one saved index.
        CheckRecordCount(ar, count, static_cast<int>(sizeof(int32_t)), "option selector count", GetParent());
        for (int32_t i = 0; i < count; i++)
        {
            int32_t index = 0;
            ar >> index;
            // Flags grow to the index: a damaged file must not make them huge.
            if (index > kMaxRecordCount)
                ThrowRecordError("Schematic Load: option index %d of \"%s\" is out of range", index,
                                 GetCaption().GetString());
            // A negative index is below the limit above and gets here; the base SelectOption
            // ignores it in multi mode.
            ApplyLoadedIndex(index);
        }
    }
    // Resize takes 2 off again, so a saved width of 12 comes back as 12. Going through Resize also
    // applies the minimum width and moves the outputs to the right column.
    Resize(width + 2.0f, height);
    // Set directly, because Resize does not use its height argument.
    m_height = height;
}

void CInstOptionSelector::ApplyLoadedIndex(int index)
{
    // A saved single choice of -1 also passes through here, so an override of IsOptionDisabled
    // must cope with a negative index. A disabled option is skipped and the selection stays as it
    // was.
    if (!IsOptionDisabled(index))
        SelectOption(index, false);
}

// ---- Drawing

CString CInstOptionSelector::ShortenName(const CString& name, float maxWidth,
                                         const std::function<float(const CString&)>& measure)
{
    if (measure(name) <= maxWidth)
        return name;
    static const CString kEllipsis("...");
    // The widths of prefixes grow with their length: find the longest prefix
    // that still fits with the ellipsis behind it.
    int fits = 0;
    // The search keeps two bounds: fits is a length accepted so far, tooLong one known not to fit.
    // The full length starts as too long because the test above failed, and 0 is accepted
    // unmeasured, so the result is never less than the dots.
    int tooLong = name.GetLength();
    while (tooLong - fits > 1)
    {
        // For ten characters of width 1 and a limit of 8, the lengths tried are 5 (fits), 7 and 6
        // (both too wide), which leaves five characters and the dots. The middle lies strictly
        // between the bounds, so the loop ends.
        const int middle = fits + (tooLong - fits) / 2;
        if (measure(name.Left(middle) + kEllipsis) <= maxWidth)
            fits = middle;
        else
            tooLong = middle;
    }
    return name.Left(fits) + kEllipsis;
}

namespace
{
constexpr float kCornerSize = 1.0f;         // arc box of the body's and the title bar's corners
// Equal to kRowHeight, so the two quarter arcs of a tab meet and form a half circle.
constexpr float kTabEndSize = 1.6f;         // arc box of a tab's rounded end
constexpr float kShadowOffset = 0.4f;
constexpr float kTitleHeight = 1.5f;
constexpr float kTextSize = 1.1f;
constexpr float kChoiceLineWidth = 0.4f;
constexpr float kOutlineWidth = 0.25f;
// Colours carry alpha in the top byte, so 0x80 makes the shadow about half transparent.
constexpr uint32_t kShadowColour = 0x80808080;
constexpr uint32_t kBodyColour = 0xFF606060;
constexpr uint32_t kTabColour = 0xFF808080;
constexpr uint32_t kDisabledTabColour = 0xFF737373;
constexpr uint32_t kTextColour = 0xFFFFFFFF;
constexpr uint32_t kDisabledTextColour = 0xFFC0C0C0;
constexpr uint32_t kTitleBarColour = 0xFFFFFFFF;
constexpr uint32_t kTitleTextColour = 0xFF000000;
constexpr uint32_t kCaptionColour = 0x80FFFFFF;



// A row's tab: square on the inner end, the outer end rounded by two
// quarter arcs (pixel arguments).
void AddTab(gfx::GraphicsPath& path, const gfx::RectF& r, float end, bool roundRight)
{
    const float right = r.X + r.Width;
    const float bottom = r.Y + r.Height;
    if (roundRight)
    {
        // The top edge stops half an arc box before the corner, exactly where the first arc
        // begins.
        path.AddLine(r.X, r.Y, right - end / 2, r.Y);
        path.AddArc(right - end, r.Y, end, end, 270, 90);
        path.AddArc(right - end, bottom - end, end, end, 0, 90);
        path.AddLine(right - end / 2, bottom, r.X, bottom);
    }
    else
    {
        // This shape starts at the bottom of the rounded end and goes round by the left to the
        // top. The straight inner edge comes from the path joining the end of the top line to the
        // start of the bottom line.
        path.AddArc(r.X, bottom - end, end, end, 90, 90);
        path.AddArc(r.X, r.Y, end, end, 180, 90);
        path.AddLine(r.X + end / 2, r.Y, right, r.Y);
        path.AddLine(right, bottom, r.X + end / 2, bottom);
    }
    // For a tab rounded on the right, closing draws the inner edge on the left, which no call
    // above adds. In the other shape the ends already meet.
    path.CloseFigure();
}

// One line of text: no wrapping, no clipping, centred vertically.
gfx::StringFormat LineFormat(gfx::StringAlignment alignment)
{
    gfx::StringFormat format;
    format.SetAlignment(alignment);
    format.SetLineAlignment(gfx::StringAlignmentCenter);
    format.SetFormatFlags(format.GetFormatFlags() | gfx::StringFormatFlagsNoWrap | gfx::StringFormatFlagsNoClip);
    return format;
}

float MeasureWidth(const gfx::Graphics& graphics, const gfx::Font& font, const gfx::StringFormat& format,
                   const CString& text)
{
    gfx::RectF box;
    graphics.MeasureString(text.GetString(), text.GetLength(), &font, gfx::PointF(0, 0), &format, &box);
    return box.Width;
}

void DrawText(gfx::Graphics& graphics, const CString& text, const gfx::Font& font, const gfx::RectF& layout,
              const gfx::StringFormat& format, uint32_t argb)
{
    gfx::SolidBrush brush { gfx::Color(argb) };
    graphics.DrawString(text.GetString(), text.GetLength(), &font, layout, &format, &brush);
}

}

void CInstOptionSelector::DrawZoomed(gfx::Graphics& graphics, float px, float py, float s)
{
    const float width = m_width * s;
    const float height = static_cast<float>(GetBoxHeight()) * s;
    // The order of painting matters: the shadow lies under the body, the body under the rows, and
    // the title bar goes on last, over the upper edge.
    FillRoundRectColor(graphics, kShadowColour, px + kShadowOffset * s, py + kShadowOffset * s, width, height,
                  kCornerSize * s);
    FillRoundRectColor(graphics, kBodyColour, px, py, width, height, kCornerSize * s);

    for (int i = 0; i < GetOptionCount(); i++)
        DrawOptionRow(graphics, i, px, py, s);
    if (GetOptionCount() == 0)
        DrawRowText(graphics, GetEmptyText(), 0, false, false, px, py, s);

    // The glyph drawing takes its origin in grid units and scales it itself, so the pixel origin
    // is divided by the scale first.
    DrawConnectorGlyphs(graphics, px / s, py / s, s);

    FillRoundRectColor(graphics, kTitleBarColour, px, py, width, kTitleHeight * s, kCornerSize * s);
    if (CSymbol* pSymbol = GetSymbol())
    {
        const gfx::Font font("Arial", kTextSize * s, gfx::FontStyleRegular, gfx::UnitPixel);
        DrawText(graphics, pSymbol->m_title, font, gfx::RectF(px, py + 0.125f * s, width, kTitleHeight * s),
                 LineFormat(gfx::StringAlignmentCenter), kTitleTextColour);
    }
}

void CInstOptionSelector::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    const float x = static_cast<float>(GetX());
    const float y = static_cast<float>(GetY());
    DrawZoomed(graphics, x * scale, y * scale, scale);
    // The caption is placed one title height, 1.5 units, above the top of the box.
    DrawLabelBubble(graphics, kCaptionColour, GetCaption(), x * scale, (y - kTitleHeight) * scale, kTextSize * scale,
                    static_cast<int>(m_width * scale));
}

gfx::RectF CInstOptionSelector::RowPixels(int index, float px, float py, float s) const
{
    float left, top, width, height;
    GetOptionRect(index, left, top, width, height);
    return gfx::RectF(px + left * s, py + top * s, width * s, height * s);
}

void CInstOptionSelector::DrawOptionRow(gfx::Graphics& graphics, int index, float px, float py, float s)
{
    const bool chosen = IsSelected(index);
    const bool disabled = IsOptionDisabled(index);
    const gfx::RectF row = RowPixels(index, px, py, s);

    if (chosen && m_showChoiceLine && m_singleChoice)
    {
        gfx::Pen line(gfx::Color(m_highlightColour), kChoiceLineWidth * s);
        // This is the middle of the row: 2.2 plus half of 1.6 is 3, and 2 more for each row
        // further down. The line runs from there to the right edge of the box at the height of the
        // first row, so for option 2 it goes from 7 up to 3.
        const float centre = py + (3.0f + 2.0f * static_cast<float>(index)) * s;
        graphics.DrawLine(&line, row.X + row.Width - 0.25f * s, centre, px + m_width * s, py + 3.0f * s);
    }

    gfx::GraphicsPath tab;
    AddTab(tab, row, kTabEndSize * s, m_leftLayout != 0);
    // The selected colour wins over the disabled one, so a chosen option that is disabled still
    // looks chosen.
    gfx::SolidBrush fill { gfx::Color(chosen ? m_selectedColour : disabled ? kDisabledTabColour : kTabColour) };
    graphics.FillPath(&fill, &tab);

    DrawRowText(graphics, GetOptionName(index), index, chosen, disabled, px, py, s);

    if (chosen)
    {
        // Drawn after the fill and the text so that neither covers the outline.
        gfx::Pen outline(gfx::Color(m_highlightColour), kOutlineWidth * s);
        graphics.DrawPath(&outline, &tab);
    }
}

void CInstOptionSelector::DrawRowText(gfx::Graphics& graphics, const CString& text, int index, bool chosen,
                                      bool disabled, float px, float py, float s)
{
    gfx::RectF layout = RowPixels(index, px, py, s);
    const float inset = (m_indent + (chosen ? 0.5f : 0.25f)) * s;
    layout.Y += 0.1f * s;
    // Narrowing alone is enough for right-aligned text, as it pulls the right edge inwards.
    // Left-aligned text also needs its start moved by the same inset.
    layout.Width -= inset;
    if (m_leftLayout)
        layout.X += inset;

    const gfx::Font font("Arial", kTextSize * s, chosen ? gfx::FontStyleBold : gfx::FontStyleRegular,
                         gfx::UnitPixel);
    const gfx::StringFormat format = LineFormat(m_leftLayout ? gfx::StringAlignmentNear : gfx::StringAlignmentFar);
    // Names are measured with the same font and format they are drawn with, since bold text is
    // wider and a chosen name may need to be cut shorter. A quarter unit is held back as spare
    // room.
    const CString shown = ShortenName(text, layout.Width - 0.25f * s, [&](const CString& candidate) {
        return MeasureWidth(graphics, font, format, candidate);
    });
    DrawText(graphics, shown, font, layout, format, !chosen && disabled ? kDisabledTextColour : kTextColour);
}

void CInstOptionSelector::DrawConnectorGlyphs(gfx::Graphics& graphics, float gx, float gy, float s)
{
    for (int i = 0; i < m_inputs.GetSize(); i++)
    {
        const auto* pInput = static_cast<CInstInput*>(m_inputs[i]);
        // A connector without a template has no glyph and is skipped.
        if (pInput->GetDesc())
            pInput->GetDesc()->Draw(&graphics, s, gx + static_cast<float>(pInput->GetXOffset()),
                                    gy + static_cast<float>(pInput->GetYOffset()));
    }
    for (int i = 0; i < m_outputs.GetSize(); i++)
    {
        const auto* pOutput = static_cast<CInstOutput*>(m_outputs[i]);
        if (pOutput->GetDesc())
            pOutput->GetDesc()->Draw(&graphics, s, gx + static_cast<float>(pOutput->GetXOffset()),
                                     gy + static_cast<float>(pOutput->GetYOffset()));
    }
}
