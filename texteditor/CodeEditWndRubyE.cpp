// CCodeEditWndRubyE and its view: colouring by the owner's parse, the line
// drawing from those records, the edit's end.
#include "texteditor/CodeEditWndRubyE.h"

#include "texteditor/VQRichEdit.h"

#include <algorithm>

namespace
{
// The kit's action code of a deletion.
constexpr int kDeleteAction = 9;
}

// ---- CVQRichEditRubyE

void CVQRichEditRubyE::SetText(const CString& text, bool recolour)
{
    CVQEditView::SetText(text);
    if (recolour)
        RequestColouring();
}

void CVQRichEditRubyE::RequestColouring()
{
    m_lineColours.clear();
    const CString text = m_buffer.GetAllText();
    if (m_owner && !text.IsEmpty())
        m_owner->PostParseText(text, &m_lineColours);
    if (IsCreated())
        Invalidate();
}

void CVQRichEditRubyE::DrawLineText(CTextDC& dc, gfx::PointF& origin, const gfx::RectF& clip, int line)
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
    // A script's runs may reach past the line, start before it or end
    // before they start: only the part inside the line is drawn.
    for (const ColourRun& run : m_lineColours[size_t(line)].Runs())
    {
        const int start = std::max(run.start, 0);
        const int end = std::min(run.end, length - 1);
        if (end < start)
            continue;
        dc.textColour = run.colour;
        DrawLinePart(dc, origin, clip, COLORINDEX_NORMALTEXT, chars.data(), start, end - start + 1, start, line);
    }
}

uint32_t CVQRichEditRubyE::ColourOf(int index) const
{
    return CodeViewColour(index, CVQEditView::ColourOf(index));
}

int CVQRichEditRubyE::WheelTopLine(short delta) const
{
    return CodeViewWheelTopLine(GetTopLine(), LineCount(), GetScreenLines(), delta);
}

void CVQRichEditRubyE::NotifyOwner()
{
    if (m_owner)
        m_owner->OnCodeEdited();
}

void CVQRichEditRubyE::OnEditDone(int action, const CString& text)
{
    CVQEditView::OnEditDone(action, text);
    // A deletion moves every line below it up.
    if (action == kDeleteAction && IsCreated())
        InvalidateLines(GetTopLine(), -1);
}

bool CVQRichEditRubyE::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    // A copy changes nothing: the script is not run again for it.
    const bool handled = CCrystalEditView::OnCommand(id, code, pFrom);
    switch (id)
    {
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
        NotifyOwner();
        if (IsCreated())
            InvalidateLines(GetTopLine(), -1);
        break;
    default:
        break;
    }
    return handled;
}

void CVQRichEditRubyE::OnKeyDown(unsigned vk, unsigned repeat, unsigned flags)
{
    // Tab and Esc are the script's text, not the end of the edit.
    CCrystalEditView::OnKeyDown(vk, repeat, flags);
}

void CVQRichEditRubyE::OnRButtonDown(unsigned flags, CPoint point)
{
    // The view holds the mouse for its frame: a right press outside ends
    // the edit as a left one does.
    auto* pFrame = dynamic_cast<CTextEditFrame*>(GetParent());
    if (pFrame && !GetClientRect().PtInRect(point))
        pFrame->EndEdit(0, 1);
    else
        CVQEditView::OnRButtonDown(flags, point);
}

// ---- CCodeEditWndRubyE

CCodeEditWndRubyE::CCodeEditWndRubyE(IRubyCodeEditOwner* pOwner)
    : CTextEditFrame(m_view), m_view(pOwner), m_owner(pOwner)
{
}

void CCodeEditWndRubyE::EndEdit(uint8_t a, uint8_t b)
{
    if (!IsCreated())
        return;
    CWnd* pParent = GetParent();
    CRect covered = GetPlacement();
    CTextEditFrame::EndEdit(a, b);
    // What the frame covered shows the schematic again, its border too.
    if (pParent && pParent->IsCreated() && !IsCreated())
    {
        covered.InflateRect(2, 2);
        pParent->InvalidateRect(covered, true);
    }
}

void CCodeEditWndRubyE::OnRButtonDown(unsigned, CPoint point)
{
    if (!GetClientRect().PtInRect(point))
        EndEdit(0, 1);
}

void CCodeEditWndRubyE::ForgetOwner()
{
    m_owner = nullptr;
    m_view.SetOwner(nullptr);
}

void CCodeEditWndRubyE::TellOwnerEnded(const CString& before, const CString& after, uint8_t a, uint8_t b)
{
    if (m_owner)
        m_owner->CommitCodeEdit(before, after, a, b);
}
