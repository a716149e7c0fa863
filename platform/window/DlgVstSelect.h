// CDlgVstSelect: the plug-in selection dialog of the plug-in hosting
// components: a list to pick one entry from. The run-time carries no
// layout for it (template 173), so its modal run fails at once with -1,
// before any window exists, and the caller goes on as after a cancel.
#pragma once
#include "platform/base/String.h"

class CWnd;

// Main thread.
class CDlgVstSelect
{
public:
    static constexpr int kTemplateId = 173;
    static constexpr int kListId = 1043;

    explicit CDlgVstSelect(CWnd* pParent) : m_pParent(pParent) {}

    // 1 for OK, -1 when the dialog's layout cannot be found (always here).
    int DoModal() { return -1; }
    // The list's selection changed to index with that text.
    void OnSelChange(int index, const CString& text)
    {
        m_selection = index;
        m_name = text;
    }
    int GetSelection() const { return m_selection; }
    // Empty unless an entry was picked: callers use a name only after OK
    // and when it is not empty.
    const CString& GetName() const { return m_name; }

private:
    CWnd* m_pParent;        // not owned
    int m_selection = -1;
    CString m_name;
};
