// CMultiLineEditWnd: the end of a text edit.
#include "texteditor/MultiLineEditWnd.h"

// m_view is not yet constructed when the base takes its reference, so the base constructor may
// store it but not use it.
CMultiLineEditWnd::CMultiLineEditWnd(ITextWindowOwner* pOwner)
    : CTextEditFrame(m_view), m_view(pOwner), m_owner(pOwner)
{
}

void CMultiLineEditWnd::ForgetOwner()
{
    m_owner = nullptr;
    // The view notifies through its own pointer, so clearing m_owner alone would leave it calling
    // OnTextChanged.
    m_view.SetOwner(nullptr);
}

void CMultiLineEditWnd::TellOwnerEnded(const CString& before, const CString& after, uint8_t tabbed,
                                       uint8_t clickedOutside)
{
    if (m_owner)
        m_owner->NotifyEditChange(before, after, tabbed, clickedOutside);
}
