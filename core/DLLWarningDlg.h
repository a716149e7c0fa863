// CDLLWarningDlg: the notice the exporter shows once per family of external
// libraries an exported module needs: what to ship with it, a link to where
// the libraries come from (control 163) and a "don't show again" check box
// (control 1094) that the caller reads after the dialog closes. Main thread.
#pragma once
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

// What one library family's notice says (the notice's template). The
// exporter owns the texts of its families.
struct CLibraryNotice
{
    CString title;
    CString text;
    CString linkText;
    CString linkAddress;        // empty: the link text is the address
};

class CDLLWarningDlg : public CDialog
{
public:
    static constexpr int kLinkId = 163;
    static constexpr int kDontShowAgainId = 1094;

    CDLLWarningDlg(const CLibraryNotice& notice, CWnd* pParent = nullptr);
    ~CDLLWarningDlg() override { DestroyWindow(); }

    // Makes the text, the link, the check box and OK; then the data out.
    bool OnInitDialog() override;
    // dontShowAgain with the check box.
    void DoDataExchange(bool saveAndValidate) override;

    // 1 when the user asked not to see this notice again (read after the
    // dialog closed with OK).
    int dontShowAgain = 0;

private:
    CLibraryNotice m_notice;
    CStaticText m_text;
    CStaticLink m_link;
    CButton m_check { CButton::Style::CheckBox };
    CButton m_ok;
};
