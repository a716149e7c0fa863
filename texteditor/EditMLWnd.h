// CWndEditML: the multi-line edit control that the Multi-line Edit
// component places over its symbol while its module is shown. Every change
// the user makes goes to the owner; setting the text reports nothing.
// Main thread.
#pragma once
#include "platform/window/EditChild.h"

class IEditMLOwner
{
public:
    virtual void OnTextChanged(const CString& text) = 0;

protected:
    ~IEditMLOwner() = default;
};

class CWndEditML : public CEditChild
{
public:
    explicit CWndEditML(IEditMLOwner* pOwner)
        : CEditChild(kMultiLine | kAutoVScroll | kAutoHScroll), m_owner(pOwner)
    {
    }

protected:
    void OnTextChanged() override;

private:
    IEditMLOwner* m_owner;
};
