// CTrialNotice: what a click on a plug-in's component is told while the
// plug-in is tried in its child process: a window of its own that waits for
// no answer (the trial, and the load behind it, go on; a modal box would
// hold the load until it was closed), one per component, shown again in
// front on a second click and closed when the trial ends. Without a display
// the text goes where messages go (ShowMessage: standard error, or a test's
// recorder).
#pragma once
#include <string>

typedef struct _GtkWidget GtkWidget;

// Main thread only.
class CTrialNotice
{
public:
    CTrialNotice() = default;
    ~CTrialNotice();
    CTrialNotice(const CTrialNotice&) = delete;
    CTrialNotice& operator=(const CTrialNotice&) = delete;

    // caption and text in UTF-8.
    void Show(const std::string& caption, const std::string& text);
    void Close();
    // The window while it is open (null without a display or once closed).
    GtkWidget* GetWindow() const { return m_window; }

private:
    static void OnResponse(GtkWidget* pDialog, int response, void* pSelf);

    GtkWidget* m_window = nullptr;
};
