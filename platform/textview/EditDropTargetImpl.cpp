// CEditDropTargetImpl: a dragged selection moved inside its view.
#include "platform/textview/EditDropTargetImpl.h"

#include "platform/textview/CrystalEditView.h"

bool CEditDropTargetImpl::Drop(CTextPos from, CTextPos to, CTextPos drop)
{
    CCrystalTextBuffer* pBuffer = m_pOwner->GetBuffer();
    if (!pBuffer || pBuffer->IsReadOnly() || !(from < to) || (!(drop < from) && !(to < drop)))
        return false;
    const CString text = pBuffer->GetText(from, to);
    // The drop place after the removed text moves up with it.
    if (to < drop)
    {
        if (drop.line == to.line)
            drop = CTextPos{ from.line, from.col + drop.col - to.col };
        else
            drop.line -= to.line - from.line;
    }
    pBuffer->DeleteText(m_pOwner, from, to, CE_ACTION_DRAGDROP);
    CTextPos end;
    pBuffer->InsertText(m_pOwner, drop, text, &end, CE_ACTION_DRAGDROP);
    m_pOwner->SetSelection(drop, end);
    pBuffer->CloseUndoGroup(m_pOwner);
    return true;
}
