// The library notice.
#include "core/DLLWarningDlg.h"

namespace
{
constexpr int kWidth = 380;
constexpr int kHeight = 170;
constexpr int kMargin = 12;
}

CDLLWarningDlg::CDLLWarningDlg(const CLibraryNotice& notice, CWnd* pParent)
    : CDialog(notice.title, kWidth, kHeight, pParent), m_notice(notice)
{
}

bool CDLLWarningDlg::OnInitDialog()
{
    // 380 - 2 * 12 leaves 356, so the text, link and check box all run from x = 12 to x = 368.
    const int inner = kWidth - 2 * kMargin;
    m_text.CreateChild(this, 0, CRect(kMargin, kMargin, kMargin + inner, 76));
    m_text.SetText(m_notice.text);
    m_link.CreateChild(this, kLinkId, CRect(kMargin, 80, kMargin + inner, 98));
    m_link.SetText(m_notice.linkText);
    m_link.SetAddress(m_notice.linkAddress);
    m_check.CreateChild(this, kDontShowAgainId, CRect(kMargin, 108, kMargin + inner, 126));
    m_check.SetText("Don't show this message again");
    // The button is placed from the right margin: x = 288 to 368, its right edge in line with the
    // controls above.
    m_ok.CreateChild(this, static_cast<int>(IDOK), CRect(kWidth - kMargin - 80, 136, kWidth - kMargin, 160));
    m_ok.SetText("OK");
    // The base comes last because the data exchange sets m_check, which must exist by then.
    return CDialog::OnInitDialog();
}

void CDLLWarningDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        dontShowAgain = m_check.GetCheck();
    else
        m_check.SetCheck(dontShowAgain);
}
