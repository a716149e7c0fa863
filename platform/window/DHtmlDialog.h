// CVQDHtmlDialog: a modeless window showing a page given as a string.
// Stand-in for an HTML view: the text is shown as plain text, tags and
// all; nothing in it is run or loaded (the text may come from anywhere).
#pragma once
#include "platform/base/String.h"
#include "platform/window/Window.h"

// Main thread.
class CVQDHtmlDialog : public CWnd
{
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;

    ~CVQDHtmlDialog() override;
    // Makes the window (hidden) when it does not exist; false when it
    // cannot be made here.
    bool CreateDialog();
    // The page body becomes text; the window repaints.
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }

    void OnPaint() override;

private:
    CString m_text;
};
