// COverwriteFileDlg: asks before an export replaces an existing file; its
// check box tells the exporter to stop asking ("Warn Overwrites" off).
// Main thread.
#pragma once
#include "app/ExportDlg.h"

class COverwriteFileDlg : public CDialog
{
public:
    static constexpr int kTemplateId = 133;
    static constexpr int kDontAskId = 1010;

    // path: the file that would be replaced (system form; shown as a POSIX
    // path).
    explicit COverwriteFileDlg(const CString& path, CWnd* pParent = nullptr);
    ~COverwriteFileDlg() override { DestroyWindow(); }

    // The modal run (or CScriptedAnswer<COverwriteFileDlg>): IDOK overwrites.
    intptr_t RunModal();

    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

    int m_dontAsk = 0;          // check box 1010: 1 ticked
    // The question as the dialog shows it (empty before it is created).
    const CString& GetQuestion() const { return m_text.GetText(); }

private:
    CString m_path;
    CStaticText m_text;
    CButton m_dontAskBox { CButton::Style::CheckBox };
    CButton m_ok;
    CButton m_cancel;
};
