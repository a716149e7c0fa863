// CVQRichEdit: recolouring and the coloured line drawing.
#include "texteditor/VQRichEdit.h"

#include "settings/AppSettings.h"

#include <algorithm>

namespace
{
// A kind no grammar colours.
constexpr int kNoColouring = 1;
}

void CVQRichEdit::SetText(const CString& text, bool recolour)
{
    CVQEditView::SetText(text);
    // Without recolouring, the records of the previous text stay in place until the next
    // UpdateColouring; DrawLineText copes with records that no longer fit their lines.
    if (recolour)
        UpdateColouring();
}

void CVQRichEdit::UpdateColouring()
{
    // m_lineColours is handed over to be updated in place. Without an owner there is no code kind
    // to ask for, so the kind that no grammar colours stands in.
    m_colouring.Update(m_buffer.GetAllText(), m_owner ? m_owner->GetCodeKind() : kNoColouring, &m_lineColours);
    if (IsCreated())
        Invalidate();
}

void CVQRichEdit::DrawLineText(CTextDC& dc, gfx::PointF& origin, const gfx::RectF& clip, int line)
{
    if (line < 0 || line >= static_cast<int>(m_lineColours.size()))
    {
        CVQEditView::DrawLineText(dc, origin, clip, line);
        return;
    }
    dc.backColour = ColourOf(COLORINDEX_BKGND);
    dc.font = FontFor(false, false);
    const std::string& chars = LineText(line);
    const int length = static_cast<int>(chars.size());
    // A record made before the last edits may not fit the line: runs are
    // cut to it and what lies beyond them is drawn in the default colour.
    int drawn = 0;
    for (const ColourRun& run : m_lineColours[size_t(line)].Runs())
    {
        // Both ends of a run are inclusive. Overlapping runs never draw a character twice: after a
        // run 0..4 drawn is 5, so a following run 3..7 is drawn as 5..7, and a run 2..4 is
        // skipped.
        const int start = std::max(run.start, drawn);
        const int end = std::min(run.end, length - 1);
        if (end < start)
            continue;
        dc.textColour = run.colour;
        DrawLinePart(dc, origin, clip, COLORINDEX_NORMALTEXT, chars.data(), start, end - start + 1, start, line);
        drawn = end + 1;
    }
    if (drawn < length)
    {
        dc.textColour = DefaultTextColour();
        DrawLinePart(dc, origin, clip, COLORINDEX_NORMALTEXT, chars.data(), drawn, length - drawn, drawn, line);
    }
}

uint32_t CodeViewColour(int index, uint32_t kitColour)
{
    if (!CAppSettings::Instance().m_blackBackgroundInRubyEdit)
        return kitColour;
    switch (index)
    {
    case CCrystalTextView::COLORINDEX_WHITESPACE:
    case CCrystalTextView::COLORINDEX_BKGND:
        return 0x000000;
    case CCrystalTextView::COLORINDEX_NORMALTEXT:
        return 0xFFFFFF;
    default:
        return kitColour;
    }
}

int CodeViewWheelTopLine(int top, int lineCount, int screenLines, short delta)
{
    // The lower limit has to come last. With 100 lines and 30 on screen, a step down from 69 gives
    // 72 and is held at 70; with 10 lines the limit is -20, which the final max turns into 0.
    top += delta > 0 ? -3 : 3;
    top = std::min(top, lineCount - screenLines);
    return std::max(top, 0);
}

uint32_t CVQRichEdit::ColourOf(int index) const
{
    // The kit's colour is worked out first and passed in as the answer for every index that the
    // black background does not replace.
    return CodeViewColour(index, CVQEditView::ColourOf(index));
}

void CVQRichEdit::NotifyOwner()
{
    if (m_owner)
        m_owner->OnCodeEdited();
}

int CVQRichEdit::WheelTopLine(short delta) const
{
    return CodeViewWheelTopLine(GetTopLine(), LineCount(), GetScreenLines(), delta);
}
