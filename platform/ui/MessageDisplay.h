// The display side of the message service: opening the display and the
// modal message dialog, reached through a table so that the service itself
// names no GTK function. A program that never asks for a display links and
// loads none of GTK; InitUserInterface(true) (platform/window/UserInterface.h)
// installs the GTK side. Only platform/ files include this.
#pragma once
#include <string>

// One message as the dialog shows it: text and caption in UTF-8 with LF line
// breaks, the style's icon bits, and the buttons in display order (the first
// is the default).
struct CMessageDialogRequest
{
    std::string text;
    std::string caption;
    unsigned style;
    const int* buttons;
    int count;
};

struct CMessageDisplay
{
    // Opens the display on the calling (main) thread, the process locale left
    // alone; false when there is none to open.
    bool (*open)();
    // Runs the modal dialog; the chosen button's answer, or any other value
    // when the dialog was closed without one.
    int (*runDialog)(const CMessageDialogRequest& request);
};

// The GTK side (MessageDisplayGtk.cpp).
const CMessageDisplay& GtkMessageDisplay();

// InitUserInterface's ui part: records the main thread, routes escaped
// exceptions to ShowMessage and, when pDisplay is given and no display runs
// yet, opens it and shows messages through it from then on. Answers
// HasDisplay(); false on a thread other than the main thread.
bool StartUserInterface(const CMessageDisplay* pDisplay);
