// CWndEditML: changes go to the owner.
#include "texteditor/EditMLWnd.h"

void CWndEditML::OnTextChanged()
{
    if (m_owner)
        m_owner->OnTextChanged(GetText());
}
