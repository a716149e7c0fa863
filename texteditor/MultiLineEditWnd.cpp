// CMultiLineEditWnd: the Text component's window and its painting.
#include "texteditor/MultiLineEditWnd.h"

int CMultiLineEditWnd::OnCreate()
{
    const int result = CInPlaceEdit::OnCreate();
    m_ending = 0;
    return result;
}

void CMultiLineEditWnd::DrawToGraphics(gfx::Graphics& graphics, const gfx::RectF& rect, float zoom)
{
    DrawTextTo(graphics, rect, zoom);
}

void CMultiLineEditWnd::OnTextChanged()
{
    if (m_owner && IsCreated())
        m_owner->OnTextChanged();
}

void CMultiLineEditWnd::EndEdit(uint8_t tabbed, uint8_t clickedOutside)
{
    if (m_ending == 0 && IsCreated())
    {
        m_ending = 1;
        if (m_owner)
            m_owner->NotifyEditChange(GetTextAtFocus(), GetText(), tabbed, clickedOutside);
    }
    CInPlaceEdit::EndEdit(tabbed, clickedOutside);
}
