// The overwrite question.
#include "app/OverwriteFileDlg.h"
#include "settings/AppFolders.h"

namespace
{
// Builds the question shown before a file is replaced, and reduces whatever closes it to IDOK or
// IDCANCEL. RunModal is the entry; OnInitDialog lays out the controls, and DoDataExchange carries
// the tick between the check box and m_dontAsk.
constexpr int kWidth = 400;
constexpr int kHeight = 150;
constexpr int kMargin = 12;
}

COverwriteFileDlg::COverwriteFileDlg(const CString& path, CWnd* pParent)
    : CDialog("Overwrite File", kWidth, kHeight, pParent), m_path(path)
{
}

bool COverwriteFileDlg::OnInitDialog()
{
    m_text.CreateChild(this, 0, CRect(kMargin, kMargin, kWidth - kMargin, 64));
    m_text.SetText("The file " + DisplayPath(m_path) + " already exists.\nDo you want to replace it?");
    m_dontAskBox.CreateChild(this, kDontAskId, CRect(kMargin, 72, kWidth - kMargin, 92));
    m_dontAskBox.SetText("Don't ask again");
    CreateOkCancelButtons(this, m_ok, m_cancel, kWidth, kHeight - kMargin - 26, 84, 26, kMargin / 2);
    m_ok.SetText("Overwrite");
    return CDialog::OnInitDialog();
}

void COverwriteFileDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_dontAsk = m_dontAskBox.GetCheck();
    else
        m_dontAskBox.SetCheck(m_dontAsk);
}

intptr_t COverwriteFileDlg::RunModal()
{
    // A scripted answer is taken before the display test, so it also works without a display. It
    // gets the dialog itself, and a result other than IDOK counts as cancel.
    if (const CScriptedAnswer<COverwriteFileDlg>::Answer& answer = CScriptedAnswer<COverwriteFileDlg>::Get())
        return answer(*this) == IDOK ? IDOK : IDCANCEL;
    // Nobody can answer without a display: the file is left alone.
    if (!HasDisplay())
        return IDCANCEL;
    return DoModal() == IDOK ? IDOK : IDCANCEL;
}
