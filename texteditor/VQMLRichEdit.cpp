// CVQMLRichEdit: the owner's notification and the wheel rule.
#include "texteditor/VQMLRichEdit.h"

#include "texteditor/MultiLineEditWnd.h"

#include <algorithm>

void CVQMLRichEdit::NotifyOwner()
{
    if (m_owner)
        m_owner->OnTextChanged();
}

int CVQMLRichEdit::WheelTopLine(short delta) const
{
    int top = std::max(GetTopLine() + (delta > 0 ? -3 : 3), 0);
    if (top >= LineCount())
        top = LineCount() - 1;
    return top;
}
