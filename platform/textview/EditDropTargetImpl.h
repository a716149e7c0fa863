// CEditDropTargetImpl: where text dragged with the mouse in an edit view
// lands. Drags stay in the program: the source view moves its selection to
// the drop place in its own buffer as one undo group. Main thread.
#pragma once
#include "platform/textview/CrystalTextBuffer.h"

class CCrystalEditView;

class CEditDropTargetImpl
{
public:
    explicit CEditDropTargetImpl(CCrystalEditView* pOwner) : m_pOwner(pOwner) {}

    // Moves the text between from and to (the dragged selection) to drop;
    // a drop inside the dragged text does nothing. False when nothing moved.
    bool Drop(CTextPos from, CTextPos to, CTextPos drop);

private:
    CCrystalEditView* m_pOwner;
};
