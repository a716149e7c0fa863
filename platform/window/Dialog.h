// CDialog: a top-level window run modally (the system's dialog box). The
// dialog's layout is code (OnInitDialog makes its controls) where the system
// loads a template; DoModal shows it above its parent's top level and serves
// the main loop until EndDialog. While it runs, mouse and keys reach only the
// dialog's own windows (GTK also marks it modal for the window manager).
// Main thread only; runs may nest.
#pragma once
#include "platform/ui/MessageService.h"
#include "platform/window/Window.h"

#include <cstdint>

// The answers of a modal run are the message boxes' (IDOK, IDCANCEL), so a
// dialog and a message box can be asked in one place.

class CDialog : public CWnd
{
public:
    // title and the client size stand in for the template; pParent is the
    // window the dialog belongs to (null: none).
    CDialog(const CString& title, int width, int height, CWnd* pParent = nullptr);
    ~CDialog() override;

    // Shows the dialog on pParent's back end (or the automatic one), runs it
    // until EndDialog and destroys its window. Answers EndDialog's value;
    // IDCANCEL when the user closes the window; -1 (the failure value) when
    // the window cannot be made, the dialog runs already, or off the main
    // thread.
    intptr_t DoModal(WindowBackend backend = WindowBackend::Automatic);
    // Ends the modal run with result once the current handler returns.
    void EndDialog(intptr_t result);
    bool IsRunning() const { return m_running; }
    // EndDialog was called in this run (the run returns next).
    bool IsEnded() const { return m_ended; }
    // The client size the window opens with; before DoModal.
    void SetClientSize(int width, int height);
    void SetTitle(const CString& title) { m_title = title; }
    CWnd* GetDialogParent() const { return m_pDialogParent; }

    // Before the window is made: a dialog sized by what it will show sets
    // its client size here (SetClientSize). The default does nothing.
    virtual void OnBeforeCreate() {}
    // After the window exists, before the run: make controls here. The
    // default moves the data into the controls (UpdateData(false)); true.
    // True gives the dialog the keyboard focus; false keeps the focus where
    // the override put it.
    virtual bool OnInitDialog();
    // Between the members and the controls: into the members when
    // saveAndValidate, else out to the controls.
    virtual void DoDataExchange(bool saveAndValidate) {}
    bool UpdateData(bool saveAndValidate = true);
    // The defaults: take the data, end with IDOK; end with IDCANCEL.
    virtual void OnOK();
    virtual void OnCancel();

    // Closing the window cancels; commands IDOK and IDCANCEL (buttons with
    // those ids, Return, Escape) call OnOK and OnCancel.
    void OnClose() override { OnCancel(); }
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;

private:
    CString m_title;
    int m_width;
    int m_height;
    CWnd* m_pDialogParent;
    bool m_running = false;
    bool m_ended = false;
    intptr_t m_result = IDCANCEL;
};
