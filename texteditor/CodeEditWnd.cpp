// CCodeEditWnd: text, colouring and the end of a code edit.
#include "texteditor/CodeEditWnd.h"

// The base is built before m_view, so it receives a reference to a view not yet constructed.
CCodeEditWnd::CCodeEditWnd(ICodeEditOwner* pOwner) : CTextEditFrame(m_view), m_view(pOwner), m_owner(pOwner)
{
}

void CCodeEditWnd::SetText(const CString& text, bool recolour)
{
    m_view.SetText(text, false);
    if (recolour)
        UpdateColouring();
}

void CCodeEditWnd::UpdateColouring()
{
    if (m_colouring == 1)
        m_view.UpdateColouring();
}

void CCodeEditWnd::ForgetOwner()
{
    // The owner is held here and in the view; both are cleared together so neither calls it
    // afterwards.
    m_owner = nullptr;
    m_view.SetOwner(nullptr);
}

void CCodeEditWnd::TellOwnerEnded(const CString& before, const CString& after, uint8_t tabbed, uint8_t clickedOutside)
{
    if (m_owner)
        m_owner->NotifyCodeChange(before, after, tabbed, clickedOutside);
}
