// CVQMLRichEdit: the plain multi-line view of the Text component: the
// kit's editing without colouring. Main thread.
#pragma once
#include "texteditor/VQEditView.h"

class ITextWindowOwner;

class CVQMLRichEdit : public CVQEditView
{
public:
    explicit CVQMLRichEdit(ITextWindowOwner* pOwner) : m_owner(pOwner) {}
    void SetOwner(ITextWindowOwner* pOwner) { m_owner = pOwner; }

protected:
    void NotifyOwner() override;
    // The top line may go down to the last line.
    int WheelTopLine(short delta) const override;

private:
    ITextWindowOwner* m_owner;
};
