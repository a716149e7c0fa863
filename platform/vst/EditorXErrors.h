// CEditorXErrors: the X errors a plug-in's editor causes on the display
// connection it shares with our windows, caught instead of ending the
// program. Used by both hosts' editor windows (this folder and lv2/).
#pragma once
#include <string>

// GDK ends the program on any X error nobody trapped, and editors cause
// them: one maps or resizes a window it has already destroyed, suil's X11
// wrapper reparents a window its UI has just dropped. So every editor call
// runs inside a GDK error trap (CCall), and while any editor is open one
// more trap lies under all the main loop's work, for the requests editors
// make between our calls (their timers on our loop, suil's wrapper
// answering GTK's signals); Collect hands those to an editor. The first
// error of each editor is written to standard error, with its plug-in's
// name and where it arose; later ones are only counted.
// Main thread only. Without an X11 display it does nothing.
class CEditorXErrors
{
public:
    explicit CEditorXErrors(std::string pluginName);
    ~CEditorXErrors();
    CEditorXErrors(const CEditorXErrors&) = delete;
    CEditorXErrors& operator=(const CEditorXErrors&) = delete;

    // How many of its calls, and of the stretches between them, raised X
    // errors (a trap keeps the last error of its stretch, not a count).
    int GetCount() const { return m_count; }
    // Takes the errors that arrived between editor calls as this editor's
    // (from the editor's idle work: a plug-in's timers raise them there).
    void Collect();

    // One editor call ("opening", "idling" ...) inside its own trap.
    class CCall
    {
    public:
        CCall(CEditorXErrors& errors, const char* what);
        ~CCall();
        CCall(const CCall&) = delete;
        CCall& operator=(const CCall&) = delete;

    private:
        CEditorXErrors& m_errors;
        const char* m_what;
    };

private:
    void Note(int errorCode, const char* what);

    std::string m_name;
    void* m_display = nullptr;      // the GdkDisplay the trap is held on
    int m_count = 0;
};
