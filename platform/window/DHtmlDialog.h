// CVQDHtmlDialog: a modeless window whose face is a page given as a string.
// On a display, with a page view brought in (HtmlPageView.h), the page is
// shown as HTML: its markup, style and scripts, and nothing beyond it (no
// network, no files); a click on the element "ButtonOK" or "ButtonCancel"
// ends the dialog as OK or Cancel do. Without one (headless, or a program
// that brings none in) the page shows as plain text, tags and all.
#pragma once
#include "platform/base/String.h"
#include "platform/window/Window.h"

#include <memory>

class CHtmlPageView;

// Main thread.
class CVQDHtmlDialog : public CWnd
{
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;
    // How the dialog ended (GetEndCode); 0 while it has not.
    static constexpr int kEndedOK = 1;
    static constexpr int kEndedCancel = 2;

    CVQDHtmlDialog();
    ~CVQDHtmlDialog() override;
    // Makes the window (hidden) when it does not exist, with the page view
    // when one can be made; false when the window cannot be made here.
    bool CreateDialog();
    // The whole page becomes the text (the dialog has not ended on it);
    // kept when the window does not exist yet, and shown once it does.
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }
    // The page is shown as HTML (not as plain text).
    bool HasPageView() const { return m_pView != nullptr; }

    // The dialog's end: the window hides; the end code stays until the
    // next page.
    void OnOK();
    void OnCancel();
    int GetEndCode() const { return m_endCode; }

    void OnPaint() override;
    void OnSize(int width, int height) override;
    void OnClose() override;

private:
    void EndDialog(int code);
    void OnPageButton(const CString& elementId);

    CString m_text;
    std::unique_ptr<CHtmlPageView> m_pView;
    int m_endCode = 0;
};
