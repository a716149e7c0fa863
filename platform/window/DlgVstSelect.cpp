// CDlgVstSelect: the list, OK and Cancel.
#include "platform/window/DlgVstSelect.h"

#include <algorithm>

namespace
{
// Lets the user pick one of the entries added before the dialog opens. Those entries set the
// client width just before the window is created, and then fill the list once it exists. Each
// selection change is copied into m_selection and m_name, so the result is read from these two and
// not from the list control.
constexpr int kMargin = 10;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
}

CDlgVstSelect::CDlgVstSelect(CWnd* pParent) : CDialog("Select a plugin", kWidth, kHeight, pParent)
{
}

void CDlgVstSelect::AddEntry(const CString& text, const CString& value, const CString& alsoFoundAs)
{
    // An entry without a value stands for its own text, so GetValue needs no fallback.
    m_entries.push_back({ text, value.IsEmpty() ? text : value, alsoFoundAs });
}

int CDlgVstSelect::WidthForEntries() const
{
    int widest = 0;
    for (const Entry& entry : m_entries)
        widest = std::max(widest, CListBox::WidthForText(entry.text));
    // Room for the scroll bar that a long list shows.
    const int wanted = widest + CVScrollBar::kWidth + 2 * kMargin;
    // On a work area 400 wide, 400 - 80 = 320 is below kWidth, so the limit becomes 420.
    // std::clamp needs an upper bound that is not below the lower one.
    const int most = std::max(kWidth, GetWorkArea().Width() - 2 * kScreenMargin);
    return std::clamp(wanted, kWidth, most);
}

void CDlgVstSelect::OnBeforeCreate()
{
    SetClientSize(WidthForEntries(), kHeight);
}

bool CDlgVstSelect::OnInitDialog()
{
    const CRect client = GetClientRect();
    const int buttonTop = client.Height() - kMargin - kButtonHeight;
    m_list.CreateChild(this, kListId, CRect(kMargin, kMargin, client.Width() - kMargin, buttonTop - kMargin));
    // GetValue uses the list's index directly in m_entries, so the strings go in in entry order.
    for (const Entry& entry : m_entries)
        m_list.AddString(entry.text, entry.alsoFoundAs);
    CreateOkCancelButtons(this, m_ok, m_cancel, client.Width(), buttonTop, kButtonWidth, kButtonHeight, kMargin);
    OnSize(client.Width(), client.Height());
    CDialog::OnInitDialog();
    // The keys move through the list from the start (Return and Escape
    // still reach the dialog).
    m_list.SetFocus();
    return false;
}

void CDlgVstSelect::OnSize(int width, int height)
{
    // The list takes what the buttons below it leave; the buttons keep to
    // the bottom right corner.
    if (!m_list.IsCreated())
        return;
    // Below the minimum the layout keeps its size and the window cuts it off.
    width = std::max(width, kMinWidth);
    height = std::max(height, kMinHeight);
    const int buttonTop = height - kMargin - kButtonHeight;
    m_list.MoveWindow(CRect(kMargin, kMargin, width - kMargin, buttonTop - kMargin));
    PlaceOkCancelButtons(m_ok, m_cancel, width, buttonTop, kButtonWidth, kButtonHeight, kMargin);
}

bool CDlgVstSelect::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    if (id == unsigned(kListId) && code == CListBox::kSelChange)
    {
        OnSelChange(m_list.GetCurSel(), m_list.GetText(m_list.GetCurSel()));
        return true;
    }
    return CDialog::OnCommand(id, code, pFrom);
}

void CDlgVstSelect::OnSelChange(int index, const CString& text)
{
    m_selection = index;
    m_name = text;
}

CString CDlgVstSelect::GetValue() const
{
    // The index is -1 until the first selection change. An entry with an empty text also counts as
    // not picked.
    if (m_selection < 0 || m_selection >= int(m_entries.size()) || m_name.IsEmpty())
        return CString();
    return m_entries[size_t(m_selection)].value;
}
