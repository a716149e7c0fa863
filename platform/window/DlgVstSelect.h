// CDlgVstSelect: the plug-in selection dialog of the plug-in hosting
// components: a list to pick one entry from. The caller fills the list
// (each entry a text shown and a value it stands for); OK hands back the
// picked entry's text and value. It opens wide enough for its longest
// entry, as far as the work area lets it (a longer one ends in "..." and
// shows whole on hover). The dialog may be resized: the list follows.
#pragma once
#include "platform/base/String.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

#include <vector>

// Main thread.
class CDlgVstSelect : public CDialog
{
public:
    static constexpr int kListId = 1043;
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 360;
    // Smaller than this, the layout stops shrinking.
    static constexpr int kMinWidth = 240;
    static constexpr int kMinHeight = 120;
    // The widest dialog keeps this far inside the work area at each side.
    static constexpr int kScreenMargin = 40;

    explicit CDlgVstSelect(CWnd* pParent);
    ~CDlgVstSelect() override { DestroyWindow(); }

    // Before DoModal. value: what the entry stands for (its text when empty);
    // alsoFoundAs: another name type-ahead finds it by (its file's name).
    void AddEntry(const CString& text, const CString& value = CString(), const CString& alsoFoundAs = CString());
    int GetEntryCount() const { return int(m_entries.size()); }

    // The width that shows every entry whole: at least kWidth, at most the
    // work area's less kScreenMargin at each side.
    int WidthForEntries() const;

    void OnBeforeCreate() override;
    bool OnInitDialog() override;
    // The list grows and shrinks with the dialog.
    void OnSize(int width, int height) override;
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    // The list's selection changed to index with that text.
    void OnSelChange(int index, const CString& text);
    int GetSelection() const { return m_selection; }
    // Empty unless an entry was picked: callers use a name only after OK
    // and when it is not empty.
    const CString& GetName() const { return m_name; }
    // The picked entry's value; empty when none was picked.
    CString GetValue() const;

private:
    struct Entry
    {
        CString text;
        CString value;
        CString alsoFoundAs;
    };
    std::vector<Entry> m_entries;
    CListBox m_list;
    CButton m_ok;
    CButton m_cancel;
    int m_selection = -1;
    CString m_name;
};
